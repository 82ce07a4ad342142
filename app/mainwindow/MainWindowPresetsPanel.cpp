// The main window and its presets panel: the panel shows the registry and the current image's
// presets; picking a preset applies it to the current image (one undo step) and starring one
// makes it the default of the image's scene.
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "PresetActions.h"
#include "PresetManager.h"
#include "PresetWidget.h"
#include "SceneDetectionWidget.h"
#include "SceneDetectionWidgetMenu.h"
#include "Startup.h"

void MainWindow::connectPresetsPanel() {
    // Every AI-model panel of the program gets the preset library's AI-model menu.
    SceneDetectionWidgetMenu::installInSceneDetectionWidget();
    PresetWidget* panel = ui->presetWidget;
    if (!panel)
        return;
    panel->setShowExportToApi(m_options->showExportToApi);
    panel->setPresetManager(m_presetManager);
    connect(panel, &PresetWidget::exportPresetToApi, this, [this](QSharedPointer<Preset> preset) {
        if (m_presetActions)
            m_presetActions->onExportToAPI(preset);
    });
}

void MainWindow::connectPresetsPanelToImage(const SharedLmvImage& image) {
    PresetWidget* panel = ui->presetWidget;
    if (!panel || !image)
        return;
    m_currentImageConnections.append(connect(
        panel, &PresetWidget::defaultPresetChanged, this, [this](QSharedPointer<Preset> preset) {
            if (!m_currentImage || !preset)
                return;
            if (const SharedPreset scene = m_currentImage->categoryPreset())
                m_presetManager->setDefaultPresetForCategoryPreset(scene, preset);
            m_currentImage->setDefaultPreset(preset, QStringLiteral("presetWidget"), PushNew);
        }));
    m_currentImageConnections.append(connect(panel, &PresetWidget::groupCloned, this,
                                             [this](PresetGroup* group) {
                                                 if (ui->sceneWidget)
                                                     ui->sceneWidget->setCurrentModel(group);
                                             }));
    m_currentImageConnections.append(
        connect(panel, &PresetWidget::updatePreset, this, [this](QSharedPointer<Preset> preset) {
            if (m_presetActions)
                m_presetActions->updatePreset(preset);
        }));
    m_currentImageConnections.append(connect(
        panel, &PresetWidget::requestActivatePreset, this, [this](QSharedPointer<Preset> preset) {
            if (!m_currentImage || !preset)
                return;
            m_currentImage->setPreset(preset, QStringLiteral("presetWidget"), PushNew);
            deactivateCurrentToolPresets();
        }));
    showImagePresetsInPanel();
}

void MainWindow::showImagePresetsInPanel() {
    PresetWidget* panel = ui->presetWidget;
    if (!panel || !m_currentImage)
        return;
    panel->setCurrentPreset(m_currentImage->preset());
    panel->setBasePreset(m_currentImage->basePreset());
    panel->setDefaultPreset(m_currentImage->defaultPreset());
}
