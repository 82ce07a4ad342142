// The main window and its presets panel: the panel shows the registry and the current image's
// presets; picking a preset applies it to the current image (one undo step) and starring one
// makes it the default of the image's scene.
#include "ImageEditing.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "MainWindow_p.h"
#include "OpenFileManager.h"
#include "PresetActions.h"
#include "PresetFileSystemSynchronizer.h"
#include "PresetManager.h"
#include "PresetWidget.h"
#include "SceneDetectionWidget.h"
#include "SceneDetectionWidgetMenu.h"
#include "Startup.h"

// Connects the scene and presets panels to the window in two stages. connectPresetsPanel and
// connectScenePanel make the connections that do not depend on an image, while the two ToImage
// methods make those that edit the current image and hand them to d->editing->keep. The handlers
// capture no image but ask d->editing for it when they run, and give up if there is none. The show
// methods carry state the other way, from the image to the panels. Either panel may be missing
// without stopping the other.
void MainWindow::connectPresetsPanel() {
    // Every AI-model panel of the program gets the preset library's AI-model menu.
    SceneDetectionWidgetMenu::installInSceneDetectionWidget();
    // Comes before the test for the presets panel, so that the scene panel is connected even when
    // there is no presets panel.
    connectScenePanel();
    PresetWidget* panel = d->ui->presetWidget;
    if (!panel) return;
    panel->setShowExportToApi(d->options->showExportToApi);
    panel->setPresetManager(d->presetManager);
    // The folder's unreadable files, at start and whenever the folder is read again.
    connect(d->presetSynchronizer, &PresetFileSystemSynchronizer::readProblemsChanged, panel,
            &PresetWidget::showReadProblems);
    panel->showReadProblems(d->presetSynchronizer->readProblems());
    connect(panel, &PresetWidget::exportPresetToApi, this, [this](QSharedPointer<Preset> preset) {
        if (d->presetActions) d->presetActions->onExportToAPI(preset);
    });
    // The panel's usage events (import, export) reach the analytics handler.
    connect(panel, &PresetWidget::appEventGenerated, this,
            [this](const QByteArray& category, const QByteArray& name) {
                appEventTriggered(category.toStdString(), name.toStdString());
            });
}

// The image passed in serves only as a test for null here. The handlers and the display at the end
// read d->editing->image(), so the image must already be the current one when this is called.
void MainWindow::connectPresetsPanelToImage(const SharedLmvImage& image) {
    connectScenePanelToImage(image);
    PresetWidget* panel = d->ui->presetWidget;
    if (!panel || !image) return;
    d->editing->keep(connect(
        panel, &PresetWidget::defaultPresetChanged, this, [this](QSharedPointer<Preset> preset) {
            if (!d->editing->image() || !preset) return;
            // Two defaults are set. The scene's entry in the preset manager changes only if the
            // image has a scene preset; the image's own default changes in either case.
            if (const SharedPreset scene = d->editing->image()->categoryPreset())
                d->presetManager->setDefaultPresetForCategoryPreset(scene, preset);
            d->editing->image()->setDefaultPreset(preset, QStringLiteral("presetWidget"), PushNew);
        }));
    d->editing->keep(connect(panel, &PresetWidget::groupCloned, this, [this](PresetGroup* group) {
        if (d->ui->sceneWidget) d->ui->sceneWidget->setCurrentModel(group);
    }));
    d->editing->keep(
        connect(panel, &PresetWidget::updatePreset, this, [this](QSharedPointer<Preset> preset) {
            if (d->presetActions) d->presetActions->updatePreset(preset);
        }));
    d->editing->keep(connect(
        panel, &PresetWidget::requestActivatePreset, this, [this](QSharedPointer<Preset> preset) {
            if (!d->editing->image() || !preset) return;
            // setupPeriphery repeats these two steps for a preset saved while there is no presets
            // panel, so a change to how a preset is activated belongs in both places.
            d->editing->image()->setPreset(preset, QStringLiteral("presetWidget"), PushNew);
            deactivateCurrentToolPresets();
        }));
    // The connections are live by now. A panel setter that emitted requestActivatePreset would
    // turn merely showing an image into an undo step.
    showImagePresetsInPanel();
}

void MainWindow::connectScenePanel() {
    SceneDetectionWidget* scenes = d->ui->sceneWidget;
    if (!scenes) return;
    scenes->setPresetManager(d->presetManager);
    // The model changed: every open image's scene class is stale.
    connect(scenes, &SceneDetectionWidget::requestResetSDdetectionAll, this, [this] {
        // Covers all open images, not just the current page. Each gets a default-constructed
        // detection in place of its old class.
        for (const SharedLmvImage& image : d->openFileManager->images())
            image->setDetectedClass(LMVAIDetection{});
    });
    connect(scenes, &SceneDetectionWidget::appEventGenerated, this, &MainWindow::appEventTriggered);
    connect(scenes, &SceneDetectionWidget::requestCategoryPreset, this,
            &MainWindow::applyDetectedCategoryPreset);
}

void MainWindow::applyDetectedCategoryPreset() {
    if (!d->editing->image()) return;
    // If the manager has no preset for the detected class, the image keeps the scene preset it
    // has.
    if (const SharedPreset preset =
            d->presetManager->categoryPreset(d->editing->image()->detectedClass().classId))
        d->editing->image()->setCategoryPreset(preset, QString(), PushNew);
}

void MainWindow::connectScenePanelToImage(const SharedLmvImage& image) {
    SceneDetectionWidget* scenes = d->ui->sceneWidget;
    if (!scenes || !image) return;
    d->editing->keep(connect(scenes, &SceneDetectionWidget::requestActivatePreset, this,
                             [this](QSharedPointer<Preset> preset) {
                                 if (!d->editing->image() || !preset) return;
                                 // A dark-skinned subject takes the scene's dark-skin variant.
                                 PresetGroup* categories = d->presetManager->categoryPresetGroup();
                                 const LMVDetector* detector = d->editing->image()->detector();
                                 // The picked preset is replaced only if the category group
                                 // exists, the image has a detector result, that result reports
                                 // dark skin and the group holds a variant. If one of these is
                                 // missing, the preset is applied as picked. The parameter is a
                                 // copy, so reassigning it leaves the caller's preset alone.
                                 if (categories && detector && detector->isDarkSkin)
                                     if (const SharedPreset variant =
                                             categories->subCategoryPreset(preset, 1))
                                         preset = variant;
                                 d->editing->image()->setCategoryPreset(
                                     preset, QStringLiteral("sceneDetectionWidget"), PushNew);
                             }));
}

void MainWindow::showImageScenesInPanel() {
    SceneDetectionWidget* scenes = d->ui->sceneWidget;
    if (!scenes || !d->editing->image()) return;
    if (const SharedPreset detected =
            d->presetManager->categoryPreset(d->editing->image()->detectedClass().classId))
        scenes->setDetectedCategoryPreset(detected);
    // Unlike the detected scene above, the current one is passed on even if the image has none.
    scenes->setCurrentCategoryPreset(d->editing->image()->categoryPreset());
}

void MainWindow::showImagePresetsInPanel() {
    // Runs before the presets panel is tested, so the scene panel is filled without it too.
    showImageScenesInPanel();
    PresetWidget* panel = d->ui->presetWidget;
    if (!panel || !d->editing->image()) return;
    panel->setCurrentPreset(d->editing->image()->preset());
    panel->setBasePreset(d->editing->image()->basePreset());
    panel->setDefaultPreset(d->editing->image()->defaultPreset());
}
