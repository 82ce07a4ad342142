// The crop panel in the window: its crop presets with their folder, the crop it shows and
// stores, crop mode, the histogram and the actions on all open photos.
#include <QAbstractScrollArea>
#include <QMessageBox>
#include <QSettings>

#include "CropPresetFileSystemSynchronizer.h"
#include "CropPresetManager.h"
#include "CropWidgetV2.h"
#include "ImageArea.h"
#include "ImageModel.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "OpenFileManager.h"
#include "PageGridView.h"

void MainWindow::setupCropPanel() {
    CropWidgetV2* crop = ui->cropWidgetV2;
    if (!crop) return;
    crop->setGlobalOpsManager(m_globalOpsManager);
    connect(ui->devViewButton, &QPushButton::toggled, crop, &CropWidgetV2::enableDevParams);
    connect(ui->SaveCropPresetButton, &QPushButton::clicked, crop, &CropWidgetV2::saveCropPreset);

    m_cropPresetManager = new CropPresetManager(this);
    m_cropPresetSynchronizer = new CropPresetFileSystemSynchronizer(this);
    m_cropPresetSynchronizer->setBuiltInPresetFiles(
        CropPresetFileSystemSynchronizer::defaultBuiltInPresetFiles());
    m_cropPresetSynchronizer->setSynchronizedPresetManager(m_cropPresetManager);
    connect(m_cropPresetSynchronizer, &CropPresetFileSystemSynchronizer::writeFailed, this,
            [this](const QString& message) {
                QMessageBox box(QMessageBox::Warning, tr("Crop presets"),
                                tr("A crop preset could not be saved; its previous file is kept."),
                                QMessageBox::Ok, this);
                box.setDetailedText(message);
                box.exec();
            });
    m_cropPresetSynchronizer->watch();
    crop->setCropPresetManager(m_cropPresetManager);

    for (QAction* action : crop->actions())
        if (!action->shortcut().isEmpty()) addAction(action);

    connect(crop, &CropWidgetV2::requestSettingsChange, this, &MainWindow::onCropSettingsRequest);
    connect(crop, &CropWidgetV2::requestCropModeChange, this, &MainWindow::onCropModeChange);
    connect(crop, &CropWidgetV2::requestHeadCropToAll, m_openFileManager,
            &OpenFileManager::setHeadCropToAll);
    connect(crop, &CropWidgetV2::requestApplyCropToAll, m_openFileManager,
            &OpenFileManager::setCropToAll);
    connect(crop, &CropWidgetV2::requestResetCropToAll, m_openFileManager,
            &OpenFileManager::resetCropToAll);
    connect(crop, &CropWidgetV2::changed, this, &MainWindow::on_histogramClippingChanged);
    connect(crop, &CropWidgetV2::changed, this, [this](bool whites, bool blacks) {
        if (whites && blacks) ui->clippingWarningButton->setChecked(true);
    });
    connect(crop, &CropWidgetV2::cropWidgetShown, this, [this](bool shown) {
        ui->toolTabWidget->setVisible(!shown);
        ui->savePresetButton->setVisible(!shown);
        ui->SaveCropPresetButton->setVisible(shown);
    });
    connect(m_openFileManager, &OpenFileManager::currentFileWillChange, crop,
            &CropWidgetV2::imageWillChange);
    connect(
        ui->pageGridView, &PageGridView::activeImageAreaChanged, crop,
        [this, crop](int, ImageArea*, ImageArea*) { crop->setOverlayTarget(cropFrameCarrier()); });
    crop->setOverlayTarget(cropFrameCarrier());

    QSettings settings;
    crop->setClippingButtonsState(
        settings.value(QStringLiteral("ShowWhitesClipping"), false).toBool(),
        settings.value(QStringLiteral("ShowBlacksClipping"), false).toBool());
}

QWidget* MainWindow::cropFrameCarrier() const {
    ImageArea* area = activeArea();
    QWidget* inner = area ? area->imageArea() : nullptr;
    if (auto* scroll = qobject_cast<QAbstractScrollArea*>(inner)) return scroll->viewport();
    return inner ? inner : area;
}

void MainWindow::applyCropSettings() {
    if (ui->cropWidgetV2 && m_currentImage)
        ui->cropWidgetV2->setCropSettings(m_currentImage->cropSettings());
    fillHistogram();
}

void MainWindow::onCropSettingsRequest(const CropSettings& settings, bool userTriggered) {
    if (!m_currentImage || !ui->cropWidgetV2) return;
    if (!userTriggered || settings == m_currentImage->cropSettings()) {
        ui->cropWidgetV2->setCropSettings(settings);
        fillHistogram();
        if (ImageModel* model = m_currentImage->imageModel()) model->applyCrop(settings);
        return;
    }
    m_currentImage->setCropSettings(settings, PushNew);
}

void MainWindow::fillHistogram() {
    if (!ui->cropWidgetV2 || !m_currentImage || !m_currentImage->platform()) return;
    LMVCropSettings crop = m_currentImage->cropSettings().toLMVSettings();
    ui->cropWidgetV2->fill(m_currentImage->platform(), false, &crop);
}
