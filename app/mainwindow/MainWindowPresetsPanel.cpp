// The main window and its presets panel: the panel shows the registry and the current image's
// presets; picking a preset applies it to the current image (one undo step) and starring one
// makes it the default of the image's scene.
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "OpenFileManager.h"
#include "PresetActions.h"
#include "PresetManager.h"
#include "PresetWidget.h"
#include "SceneDetectionWidget.h"
#include "SceneDetectionWidgetMenu.h"
#include "Startup.h"

void MainWindow::connectPresetsPanel() {
    // Every AI-model panel of the program gets the preset library's AI-model menu.
    SceneDetectionWidgetMenu::installInSceneDetectionWidget();
    connectScenePanel();
    PresetWidget* panel = ui->presetWidget;
    if (!panel) return;
    panel->setShowExportToApi(m_options->showExportToApi);
    panel->setPresetManager(m_presetManager);
    connect(panel, &PresetWidget::exportPresetToApi, this, [this](QSharedPointer<Preset> preset) {
        if (m_presetActions) m_presetActions->onExportToAPI(preset);
    });
}

void MainWindow::connectPresetsPanelToImage(const SharedLmvImage& image) {
    connectScenePanelToImage(image);
    PresetWidget* panel = ui->presetWidget;
    if (!panel || !image) return;
    m_currentImageConnections.append(connect(
        panel, &PresetWidget::defaultPresetChanged, this, [this](QSharedPointer<Preset> preset) {
            if (!m_currentImage || !preset) return;
            if (const SharedPreset scene = m_currentImage->categoryPreset())
                m_presetManager->setDefaultPresetForCategoryPreset(scene, preset);
            m_currentImage->setDefaultPreset(preset, QStringLiteral("presetWidget"), PushNew);
        }));
    m_currentImageConnections.append(
        connect(panel, &PresetWidget::groupCloned, this, [this](PresetGroup* group) {
            if (ui->sceneWidget) ui->sceneWidget->setCurrentModel(group);
        }));
    m_currentImageConnections.append(
        connect(panel, &PresetWidget::updatePreset, this, [this](QSharedPointer<Preset> preset) {
            if (m_presetActions) m_presetActions->updatePreset(preset);
        }));
    m_currentImageConnections.append(connect(
        panel, &PresetWidget::requestActivatePreset, this, [this](QSharedPointer<Preset> preset) {
            if (!m_currentImage || !preset) return;
            m_currentImage->setPreset(preset, QStringLiteral("presetWidget"), PushNew);
            deactivateCurrentToolPresets();
        }));
    showImagePresetsInPanel();
}

void MainWindow::connectScenePanel() {
    SceneDetectionWidget* scenes = ui->sceneWidget;
    if (!scenes) return;
    scenes->setPresetManager(m_presetManager);
    // The model changed: every open image's scene class is stale.
    connect(scenes, &SceneDetectionWidget::requestResetSDdetectionAll, this, [this] {
        for (const SharedLmvImage& image : m_openFileManager->images())
            image->setDetectedClass(LMVAIDetection{});
    });
    connect(scenes, &SceneDetectionWidget::appEventGenerated, this, &MainWindow::appEventTriggered);
    connect(scenes, &SceneDetectionWidget::requestCategoryPreset, this,
            &MainWindow::applyDetectedCategoryPreset);
}

void MainWindow::applyDetectedCategoryPreset() {
    if (!m_currentImage) return;
    if (const SharedPreset preset =
            m_presetManager->categoryPreset(m_currentImage->detectedClass().classId))
        m_currentImage->setCategoryPreset(preset, QString(), PushNew);
}

void MainWindow::connectScenePanelToImage(const SharedLmvImage& image) {
    SceneDetectionWidget* scenes = ui->sceneWidget;
    if (!scenes || !image) return;
    m_currentImageConnections.append(
        connect(scenes, &SceneDetectionWidget::requestActivatePreset, this,
                [this](QSharedPointer<Preset> preset) {
                    if (!m_currentImage || !preset) return;
                    // A dark-skinned subject takes the scene's dark-skin variant.
                    PresetGroup* categories = m_presetManager->categoryPresetGroup();
                    const LMVDetector* detector = m_currentImage->detector();
                    if (categories && detector && detector->isDarkSkin)
                        if (const SharedPreset variant = categories->subCategoryPreset(preset, 1))
                            preset = variant;
                    m_currentImage->setCategoryPreset(
                        preset, QStringLiteral("sceneDetectionWidget"), PushNew);
                }));
}

void MainWindow::showImageScenesInPanel() {
    SceneDetectionWidget* scenes = ui->sceneWidget;
    if (!scenes || !m_currentImage) return;
    if (const SharedPreset detected =
            m_presetManager->categoryPreset(m_currentImage->detectedClass().classId))
        scenes->setDetectedCategoryPreset(detected);
    scenes->setCurrentCategoryPreset(m_currentImage->categoryPreset());
}

void MainWindow::showImagePresetsInPanel() {
    showImageScenesInPanel();
    PresetWidget* panel = ui->presetWidget;
    if (!panel || !m_currentImage) return;
    panel->setCurrentPreset(m_currentImage->preset());
    panel->setBasePreset(m_currentImage->basePreset());
    panel->setDefaultPreset(m_currentImage->defaultPreset());
}
