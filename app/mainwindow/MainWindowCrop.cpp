// The crop panel in the window: its crop presets with their folder, the crop it shows and
// stores, crop mode, the histogram and the actions on all open photos.
#include <QAbstractScrollArea>
#include <QMessageBox>
#include <QSettings>

#include "CropPresetFileSystemSynchronizer.h"
#include "CropPresetManager.h"
#include "CropWidgetV2.h"
#include "ImageArea.h"
#include "ImageEditing.h"
#include "ImageModel.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "MainWindow_p.h"
#include "OpenFileManager.h"
#include "PageGridView.h"

// Called while the window is being wired. Without a crop panel in the form it returns at once, so
// neither the crop preset manager nor its synchronizer is created here, and the other crop methods
// test the panel pointer for the same reason.
void MainWindow::setupCropPanel() {
    CropWidgetV2* crop = d->ui->cropWidgetV2;
    if (!crop) return;
    crop->setGlobalOpsManager(d->globalOpsManager);
    crop->setUndoGroup(d->undoGroup);
    connect(d->ui->devViewButton, &QPushButton::toggled, crop, &CropWidgetV2::enableDevParams);
    connect(d->ui->SaveCropPresetButton, &QPushButton::clicked, crop,
            &CropWidgetV2::saveCropPreset);

    d->cropPresetManager = new CropPresetManager(this);
    d->cropPresetSynchronizer = new CropPresetFileSystemSynchronizer(this);
    // The synchronizer has its built-in files, its manager and the failure handler before watch()
    // is called, so a write failure reported from then on reaches the user.
    d->cropPresetSynchronizer->setBuiltInPresetFiles(
        CropPresetFileSystemSynchronizer::defaultBuiltInPresetFiles());
    d->cropPresetSynchronizer->setSynchronizedPresetManager(d->cropPresetManager);
    connect(d->cropPresetSynchronizer, &CropPresetFileSystemSynchronizer::writeFailed, this,
            [this](const QString& message) {
                QMessageBox box(QMessageBox::Warning, tr("Crop presets"),
                                tr("A crop preset could not be saved; its previous file is kept."),
                                QMessageBox::Ok, this);
                box.setDetailedText(message);
                box.exec();
            });
    d->cropPresetSynchronizer->watch();
    crop->setCropPresetManager(d->cropPresetManager);

    // An action added to the window as well keeps its default-context shortcut working while the
    // panel itself is hidden, for instance behind another tab.
    for (QAction* action : crop->actions())
        if (!action->shortcut().isEmpty()) addAction(action);

    // Changes to one photograph come back to the window, while the three requests for all
    // photographs go straight to the open-file manager.
    connect(crop, &CropWidgetV2::requestSettingsChange, this, &MainWindow::onCropSettingsRequest);
    connect(crop, &CropWidgetV2::requestCropModeChange, this, &MainWindow::onCropModeChange);
    connect(crop, &CropWidgetV2::requestHeadCropToAll, d->openFileManager,
            &OpenFileManager::setHeadCropToAll);
    connect(crop, &CropWidgetV2::requestApplyCropToAll, d->openFileManager,
            &OpenFileManager::setCropToAll);
    connect(crop, &CropWidgetV2::requestResetCropToAll, d->openFileManager,
            &OpenFileManager::resetCropToAll);
    connect(crop, &CropWidgetV2::changed, this, &MainWindow::on_histogramClippingChanged);
    // This handler only switches the button on: (true, true) checks it, while (true, false) leaves
    // it as it was.
    connect(crop, &CropWidgetV2::changed, this, [this](bool whites, bool blacks) {
        if (whites && blacks) d->ui->clippingWarningButton->setChecked(true);
    });
    connect(crop, &CropWidgetV2::cropWidgetShown, this,
            [this](bool shown) { showEditModeTools(!shown); });
    connect(d->openFileManager, &OpenFileManager::currentFileWillChange, crop,
            &CropWidgetV2::imageWillChange);
    // The frame lies on the inner view of the active area, which a change of view mode
    // replaces: it follows the active area and each view the area shows.
    auto followArea = [this, crop](ImageArea* area) {
        // The previous area's connection is dropped first; otherwise each activation would add one
        // more, and areas no longer active would go on resetting the overlay target.
        disconnect(d->cropCarrierConnection);
        if (area)
            d->cropCarrierConnection =
                connect(area, &ImageArea::viewModeChanged, crop,
                        [this, crop] { crop->setOverlayTarget(cropFrameCarrier()); });
        crop->setOverlayTarget(cropFrameCarrier());
    };
    connect(d->ui->pageGridView, &PageGridView::activeImageAreaChanged, crop,
            [followArea](int, ImageArea* area, ImageArea*) { followArea(area); });
    // The signal tells only of later changes, so the area that is active now is followed by hand.
    followArea(activeArea());

    // Restored after both handlers of changed are connected, so a signal raised by setting the
    // buttons is not lost. Missing keys count as off.
    QSettings settings;
    crop->setClippingButtonsState(
        settings.value(QStringLiteral("ShowWhitesClipping"), false).toBool(),
        settings.value(QStringLiteral("ShowBlacksClipping"), false).toBool());
}

// A scroll area shows its content on its viewport, so the frame has to lie there. Any other inner
// view is used itself, an area without an inner view stands in for it, and without an active area
// the result is null.
QWidget* MainWindow::cropFrameCarrier() const {
    ImageArea* area = activeArea();
    QWidget* inner = area ? area->imageArea() : nullptr;
    if (auto* scroll = qobject_cast<QAbstractScrollArea*>(inner)) return scroll->viewport();
    return inner ? inner : area;
}

// Copies the image's crop into the panel without storing anything, so it adds no undo step.
void MainWindow::applyCropSettings() {
    if (d->ui->cropWidgetV2 && d->editing->image())
        d->ui->cropWidgetV2->setCropSettings(d->editing->image()->cropSettings());
    fillHistogram();
}

void MainWindow::onCropSettingsRequest(const CropSettings& settings, bool userTriggered) {
    if (!d->editing->image() || !d->ui->cropWidgetV2) return;
    // A request that is not the user's, or that equals the stored crop, goes to the panel, the
    // histogram and the image model but is not stored. Dragging the frame back to where it was
    // therefore leaves no undo step.
    if (!userTriggered || settings == d->editing->image()->cropSettings()) {
        d->ui->cropWidgetV2->setCropSettings(settings);
        fillHistogram();
        if (ImageModel* model = d->editing->image()->imageModel()) model->applyCrop(settings);
        return;
    }
    // The panel is not touched on this road; onImageStateChanged refreshes it when a state change
    // carries the CROP flag.
    d->editing->image()->setCropSettings(settings, PushNew);
}

void MainWindow::fillHistogram() {
    // The local shared pointer keeps the photograph alive during the call, and the checks below
    // let callers ask for a histogram without testing for an image first.
    const SharedLmvImage image = d->editing->image();
    if (!d->ui->cropWidgetV2 || !image || !image->platform()) return;
    LMVCropSettings crop = image->cropSettings().toLMVSettings();
    // The document stays while its platform gives the histogram on the panel's worker.
    d->ui->cropWidgetV2->fill(image->platform(), false, &crop,
                              std::make_shared<SharedLmvImage>(image));
}
