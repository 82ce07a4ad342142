// The current image as the window shows it: when an image becomes current, what the window wires
// to it and shows of it; its edits are ImageEditing's.
#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QUndoGroup>
#include <QUndoStack>
#include <algorithm>

#include "AicolorWidget.h"
#include "CategoryBroadcaster.h"
#include "CropWidgetV2.h"
#include "FaceSelectionWidget.h"
#include "FloatingWidget.h"
#include "GenericToolWidget.h"
#include "ImageEditing.h"
#include "ImageLoader.h"
#include "JobPostprocessingWidget.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "MainWindow_p.h"
#include "OpenFileManager.h"
#include "PageItemWidget.h"
#include "ParamFunctions.h"
#include "PresetManager.h"
#include "PresetModel.h"
#include "PresetWidget.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "QuickCorrectWidget.h"
#include "RAWAdjustmentsWidget.h"
#include "RetouchingWidget.h"
#include "SceneDetectionWidget.h"
#include "SelectiveColorWidget.h"
#include "StrengthWidget.h"
#include "ToolPresetWidget.h"
#include "UberSettings.h"

// The strength is kept within 0 to 200, and 100 stands in when there is no image or it has no
// settings: a stored 250 shows as 200, a null image as 100.
int MainWindow::uberShown(const SharedLmvImage& image) const {
    const QSharedPointer<UberSettings> uber = image ? image->uber() : nullptr;
    return std::clamp(uber ? uber->strength : 100, 0, 200);
}

// Takes the manager's current image into the window. The full wiring of panels, undo and crop
// needs an image that is both shown and Synced; one that is shown but not yet Synced only becomes
// the grid's current image, and one not shown yet is waited for.
void MainWindow::setCurrentImage() {
    const SharedLmvImage image = d->openFileManager->currentImage();
    if (!image) {
        // Without a current image the empty state appears only when no photograph is open at all;
        // while others are open, the window keeps what it shows.
        if (d->openFileManager->images().isEmpty()) showEmptyState();
        return;
    }
    d->editing->setImage(image);
    // Loaded or not, the panels that follow the current image get it.
    d->ui->panelContext->setImage(image);
    if (image->visibilityStatus() == LmvImage::ShownLoaded) {
        d->ui->pageGridView->setCurrentImage(d->editing->image());
        if (image->loadStatus() == LmvImage::Synced) {
            applyUberToControls(uberShown(image));
            // From here the undo group's undo and redo act on this photograph's own history.
            d->undoGroup->setActiveStack(image->undoStack());
            startThumbnailsProcessing();
            if (d->ui->cropWidgetV2) {
                // The carrier is asked for again after the grid has taken the image, and before
                // the crop panel learns of it, so the frame is placed on the view now active.
                d->ui->cropWidgetV2->setOverlayTarget(cropFrameCarrier());
                d->ui->cropWidgetV2->imageChanged(image);
            }
            // The AI white balance learns the photograph's detected values before the panels
            // read its parameters.
            if (d->ui->aicolorWidget) d->ui->aicolorWidget->imageChanged(d->editing->image());
            // Comes after the crop and white-balance panels have the image, because it ends up
            // reading the parameters into all panels through updateControls.
            connectCurrentImage();
            updateRawWidget();
            d->ui->quickCorrectWidget->setImage(d->editing->image());
        }
        d->editing->stopWaiting();
    } else {
        d->editing->waitUntilShown();
    }
    // The pickers get the image whether it is loaded or still waited for.
    for (ToolPresetWidget* widget : d->toolPresetWidgets)
        widget->setCurrentImage(d->editing->image());
}

// Takes a snapshot of each panel and strength row for showEmptyState to put back. It has to run
// before a photograph changes the controls, or that photograph's values would count as the empty
// state. Clearing first lets a repeated call replace the snapshot rather than add to it.
void MainWindow::rememberEmptyState() {
    d->emptyControls.clear();
    for (ParameterPanel* panel : d->ui->parameterPanels) d->emptyControls.emplace_back(panel);
    // The casts give the three rows one common type for the list; a row that does not exist is
    // skipped.
    for (QWidget* row :
         {static_cast<QWidget*>(d->ui->RawAdjustmentsWidget),
          static_cast<QWidget*>(d->ui->strengthWidget), static_cast<QWidget*>(d->floatingWidget)})
        if (row) d->emptyControls.emplace_back(row);
    if (SceneDetectionWidget* scenes = d->ui->sceneWidget) {
        d->emptyScene = scenes->currentScene();
        d->emptySceneRow = scenes->sceneComboBox()->currentIndex();
    }
    d->emptyZoomText = d->ui->zoomIcon->text();
}

void MainWindow::showEmptyState() {
    // Nothing has been remembered yet, so there is no state to return to.
    if (d->emptyControls.empty()) return;
    // The panels that keep the photograph let the closed one go.
    if (d->ui->quickCorrectWidget) d->ui->quickCorrectWidget->setImage(nullptr);
    d->ui->panelContext->setImage(nullptr);
    if (d->ui->aicolorWidget) d->ui->aicolorWidget->imageChanged(nullptr);
    updateLooksStrengthRow();
    // Restored after the panels have let the photograph go, so whatever they write into their
    // controls on losing it is overwritten by the remembered values.
    for (const FreshControls& controls : d->emptyControls) controls.restore();
    if (PresetWidget* presets = d->ui->presetWidget) {
        // Null presets clear the current, base and default marks.
        presets->setCurrentPreset(SharedPreset());
        presets->setBasePreset(SharedPreset());
        presets->setDefaultPreset(SharedPreset());
        presets->model()->clearCurrentPresets();
    }
    if (SceneDetectionWidget* scenes = d->ui->sceneWidget) {
        scenes->setDetectedCategoryPreset(SharedPreset());
        scenes->updateSdButton(SharedPreset(), SharedPreset());
        QComboBox* list = scenes->sceneComboBox();
        // With its signals blocked the list can be set back without anyone taking it for the
        // user's choice of a scene.
        const QSignalBlocker blocker(list);
        scenes->setCurrentScene(d->emptyScene);
        // The list may have become shorter since the row was remembered: row 5 of a list that now
        // has 4 entries is left alone, since an index out of range would clear the selection.
        if (d->emptySceneRow < list->count()) list->setCurrentIndex(d->emptySceneRow);
        list->update();
    }
    d->ui->zoomIcon->setText(d->emptyZoomText);
}

void MainWindow::deactivateCurrentToolPresets() {
    for (ToolPresetWidget* widget : d->toolPresetWidgets) widget->deactivateCurrentPreset();
}

// Binds the panels to the current image, then fills them: the crop first, then presets and
// parameters, and the detected values last, because postApply works on panels that have already
// read the stack.
void MainWindow::connectCurrentImage() {
    // An image still being followed is released first, so its signals are not handled twice.
    if (d->editing->isFollowing()) {
        disconnectCurrentImage();
        qDebug() << "MainWindow::connectCurrentImage : Already connected";
    }
    const SharedLmvImage image = d->editing->image();
    // Checked after the release above, so a call without an image leaves nothing followed.
    if (!image) return;
    connectFaceSelectionToImage(image);
    applyCropSettings();
    d->editing->followState();
    connectPresetsPanelToImage(image);
    broadcastCurrentPresets();
    updateControls();
    d->editing->followPictures();
    doLowResPostApply(image);
    // Progress is followed only for a photograph that is at least decoded and has a platform.
    if ((image->loadStatus() == LmvImage::Decoded || image->loadStatus() == LmvImage::Synced) &&
        image->platform())
        d->editing->followProgress();
}

// Needs a current image, which both callers in this file make sure of. Nothing is sent when the
// detected class has no category preset or that preset names no default.
void MainWindow::broadcastCurrentPresets() {
    // The default preset named by the category preset of the image's detected scene class.
    const SharedPreset category =
        d->presetManager->categoryPreset(d->editing->image()->detectedClass().classId);
    if (!category) return;
    if (SharedPreset defaultPreset = d->presetManager->defaultPresetForCategoryPreset(category))
        CategoryBroadcaster::instance()->setCurrentImagePresets(d->editing->image()->preset(),
                                                                defaultPreset);
}

// Empties the panels that show data of the photograph, its faces, face counts and job parameters,
// before its signals are let go. Each panel is optional, and unfollow() runs even when the form no
// longer exists.
void MainWindow::disconnectCurrentImage() {
    // The window's teardown disconnects after its form is gone.
    if (d->ui && d->ui->faceSelectionWidget) d->ui->faceSelectionWidget->setSFBFacesModel(nullptr);
    if (d->ui && d->ui->retouchingWidget)
        d->ui->retouchingWidget->setFaceCounts(RetouchFaceCounts());
    if (d->ui && d->ui->jobPostprocessingWidget)
        d->ui->jobPostprocessingWidget->readParams(nullptr);
    d->editing->unfollow();
}

// For signals that carry no flag: the change counts as finished. The call stays inside the running
// slot, so sender() in the other overload still gives the panel that emitted.
void MainWindow::on_settingsChanged() {
    on_settingsChanged(false);
}

void MainWindow::on_settingsChanged(bool moving) {
    // sender() is null outside a slot run by a signal, so code that calls directly should pass its
    // panel to storePanelSettings instead.
    storePanelSettings(sender(), moving);
}

// A source that is not a parameter panel becomes null in the cast, and storePanel receives that
// null.
void MainWindow::storePanelSettings(QObject* source, bool moving) {
    d->editing->storePanel(qobject_cast<ParameterPanel*>(source), moving);
}

void MainWindow::connectPanels() {
    // Every panel that edits layers has its changes stored.
    for (ParameterPanel* panel : d->ui->parameterPanels) {
        // Panels whose place is NoLayers are left out, so their changes do not come through this
        // slot.
        if (panel->place().layers != PanelPlace::NoLayers)
            connect(panel, &ParameterPanel::changed, this,
                    qOverload<bool>(&MainWindow::on_settingsChanged));
    }
    if (d->ui->selectiveColorWidget)
        connect(d->ui->selectiveColorWidget, &SelectiveColorWidget::eyedropperclicked, this,
                [this](bool checked) { selectColor(checked); });
    // A tool panel's shortcuts work anywhere in the window; an opened panel is brought into view.
    for (GenericToolWidget* tool : d->ui->toolTabWidget->findChildren<GenericToolWidget*>()) {
        for (QAction* action : tool->actions()) {
            if (!action->shortcut().isEmpty()) addAction(action);
        }
        connect(tool, &GenericToolWidget::toolOpenChanged, this, [this, tool](bool open) {
            if (open) showToolPanel(tool);
        });
    }
}

void MainWindow::showToolPanel(QWidget* tool) {
    // A tool that lies in none of the tabs leaves the current tab as it is.
    for (int i = 0; i < d->ui->toolTabWidget->count(); ++i) {
        if (d->ui->toolTabWidget->widget(i)->isAncestorOf(tool))
            d->ui->toolTabWidget->setCurrentIndex(i);
    }
    // Once the opened content is laid out.
    QTimer::singleShot(0, tool, [tool] {
        // Climbs from the tool to the nearest scroll area and stops there, so outer ones do not
        // move; 50 pixels of margin are kept around the tool. The tool is also the timer's
        // context, so if it is deleted before the timer fires, this does not run.
        for (QWidget* w = tool->parentWidget(); w; w = w->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                area->ensureWidgetVisible(tool, 50, 50);
                return;
            }
        }
    });
}

void MainWindow::on_uberChanged(int value, bool moving) {
    d->editing->setUber(value, moving);
}

void MainWindow::applyUberToControls(int value) {
    // Both strength controls are optional and show the same value, held to their range: 230
    // becomes 200 and -5 becomes 0.
    if (d->floatingWidget) d->floatingWidget->setUber(std::clamp(value, 0, 200));
    if (d->ui->strengthWidget) d->ui->strengthWidget->setValue(std::clamp(value, 0, 200));
}

void MainWindow::on_looksStrengthChanged(int value, bool moving) {
    d->editing->setLooksStrength(value, moving);
}

void MainWindow::updateLooksStrengthRow() {
    if (!d->floatingWidget) return;
    // Null without an image or a preset; the look row is then hidden and keeps its last strength.
    const LMVParams* layer = d->editing->image() && d->editing->image()->preset()
                                 ? d->editing->image()->preset()->params(0)
                                 : nullptr;
    const bool hasLook = layer && !(layer->outLUT == zeroGuid());
    d->floatingWidget->setLooksVisible(hasLook);
    // The strength is set even while the row is hidden, so it is right as soon as a look makes the
    // row appear.
    if (layer) d->floatingWidget->setLooks(layer->iOutLUTstrength);
    // Showing or hiding the row can change the panel's size, so it is placed again.
    positionFloatingStrengthWidget();
}

void MainWindow::updateControls() {
    // Comes before the check, so that the look row is hidden even when there is no image to read.
    updateLooksStrengthRow();
    if (!d->editing->image() || !d->editing->image()->preset()) return;
    // The RAW values belong to the image itself, while the panels below read the layers of its
    // preset.
    if (d->ui->RawAdjustmentsWidget)
        d->ui->RawAdjustmentsWidget->readParamsRaw(d->editing->image()->rawParams());
    const QLMVParams* stack = d->editing->image()->preset()->paramsStack();
    for (ParameterPanel* panel : d->ui->parameterPanels) panel->readParams(stack);
    // The active cell of the page shows the colour balance and exposure as the panels do.
    d->ui->pageGridView->readParams(stack);
}

// The new state is not taken from the argument but read again from the current image. Presets and
// panel values are refreshed on each change; strength and crop only when their flag is set, as
// refreshing the crop also asks for a new histogram.
void MainWindow::onImageStateChanged(SharedLmvImageState state, LmvImage::StateProperties props) {
    if (!d->editing->image()) return;
    Q_UNUSED(state);
    showImagePresetsInPanel();
    broadcastCurrentPresets();
    if (props.testFlag(LmvImage::UBER)) applyUberToControls(uberShown(d->editing->image()));
    if (props.testFlag(LmvImage::CROP)) applyCropSettings();
    updateControls();
}

void MainWindow::onImageChanged(LmvImage::ImageTypes changes) {
    // Other picture types, and images not yet Synced, change neither the detected values nor the
    // histogram.
    if (d->editing->image() && d->editing->image()->loadStatus() == LmvImage::Synced &&
        changes.testFlag(LmvImage::LowResCorrected)) {
        doLowResPostApply(d->editing->image());
        fillHistogram();
    }
}

// Shows what detection found. The image takes over the detector's parameters first, even if
// nothing can be shown afterwards; the panels follow only with a preset and a finished detector.
// While bDone is false they keep their values, and a later low-resolution picture brings the next
// try.
void MainWindow::doLowResPostApply(SharedLmvImage image) {
    if (!image) return;
    image->updateParamsFromDetector();
    LMVDetector* detector = image->detector();
    if (!image->preset() || !detector || !detector->bDone) return;
    QLMVParams* stack = image->preset()->paramsStack();
    for (ParameterPanel* panel : d->ui->parameterPanels) {
        // Only panels that declare showsDetected are given the results; the page grid gets them as
        // well.
        if (panel->place().showsDetected) panel->postApply(stack, detector);
    }
    d->ui->pageGridView->postApply(stack, detector);
}

void MainWindow::setCurrentParams(QLMVParams* p) {
    d->editing->setParams(p);
}

void MainWindow::on_histogramClippingChanged(bool bShowWhitesClipping, bool bShowBlacksClipping) {
    // Each cell of the page gets the setting, not just the active one.
    for (ImageArea* area : d->ui->pageGridView->imageAreas())
        area->setWhitesBlacksClipping(bShowWhitesClipping, bShowBlacksClipping);
    // Each page shown applies the stored values again: only a change is written, so the GUI
    // thread does not write and sync the settings file for values it has just read from it.
    QSettings settings;
    const auto store = [&settings](const QString& key, bool value) {
        // A missing key is written even when the value is the default: with nothing stored, false
        // is written once, and a second false is skipped.
        if (!settings.contains(key) || settings.value(key).toBool() != value)
            settings.setValue(key, value);
    };
    store(QStringLiteral("ShowBlacksClipping"), bShowBlacksClipping);
    store(QStringLiteral("ShowWhitesClipping"), bShowWhitesClipping);
}

void MainWindow::activeImageAreaChanged(int, ImageArea* newArea, ImageArea* oldArea) {
    // The old area is let go so that its zooming no longer changes the label, and the unique
    // connection below keeps an area that is activated twice from reporting twice.
    if (oldArea)
        disconnect(oldArea, &ImageArea::zoomChanged, this,
                   &MainWindow::on_activeImageArea_zoomChanged);
    if (newArea)
        connect(newArea, &ImageArea::zoomChanged, this, &MainWindow::on_activeImageArea_zoomChanged,
                Qt::UniqueConnection);
    // zoomChanged tells only of later changes, so the label is set at once for the newly active
    // area.
    on_activeImageArea_zoomChanged(activeArea()->zoom());
    updateQuickCorrectButtonVisibility();
}

// The zoom is multiplied by the device pixel ratio, so the label counts screen pixels: a zoom of
// 0.5 at a ratio of 2 gives 0.5 * 2 * 100, shown as 100%.
void MainWindow::on_activeImageArea_zoomChanged(float zoom) {
    // The scale drawn, to the nearest percent: 0.9f * 100 is 89.99…
    d->ui->zoomIcon->setText(
        QStringLiteral("%1%").arg(qRound(double(zoom) * d->devicePixelRatio * 100)));
}

void MainWindow::mainCancelClicked() {
    emit cancelActivated();
}

void MainWindow::mainApplyClicked() {
    emit applyActivated();
}
