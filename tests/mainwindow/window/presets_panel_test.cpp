// The presets panel in the program's window: it lists the registry, marks the current image's
// preset, and a preset picked in it becomes the image's preset in one undo step.
#include <QComboBox>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>
#include <QUndoStack>

#include "Environment.h"
#include "OpenFileManager.h"
#include "PresetGroup.h"
#include "PresetModel.h"
#include "PresetWidget.h"
#include "SDEngineHolder.h"
#include "SceneDetectionWidget.h"
#include "window_support.h"

TEST_F(WindowTest, ThePresetsPanelAppliesThePickedPresetAsOneUndoStep) {
    LMVMainWindow* window = makeWindow({writePhoto(QDir(m_dir.path()), "panel.jpg")});
    window->show();
    auto* panel = window->findChild<PresetWidget*>(QStringLiteral("presetWidget"));
    ASSERT_TRUE(panel);
    ASSERT_FALSE(panel->model()->presetGroups().isEmpty());
    const SharedLmvImage image = window->openFileManager()->images().first();
    ASSERT_TRUE(waitForShown(image));
    ASSERT_TRUE(waitFor([&] { return window->currentImage() == image; }));
    EXPECT_EQ(panel->currentPreset(), image->preset());

    // The first built-in group's second preset, picked in the System tree.
    PresetGroup* group = nullptr;
    for (PresetGroup* candidate : panel->model()->presetGroups())
        if (candidate->system && !candidate->isCategoryGroup() && candidate->presets().size() > 1) {
            group = candidate;
            break;
        }
    ASSERT_TRUE(group);
    const SharedPreset chosen = group->presets()[1];
    ASSERT_NE(chosen, image->preset());
    QUndoStack* stack = image->undoStack();
    const int before = stack->count();
    panel->systemTree()->selectionModel()->setCurrentIndex(panel->model()->indexFor(chosen),
                                                           QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(image->preset(), chosen);
    EXPECT_EQ(stack->count(), before + 1);
    EXPECT_EQ(panel->currentPreset(), chosen);
    stack->undo();
    EXPECT_NE(image->preset(), chosen);
    EXPECT_EQ(panel->currentPreset(), image->preset());
}

// The AI-model panel above the presets: it lists the built-in models with the AI-model menu,
// shows the current image's scene, and a scene picked in it becomes the image's scene preset.
TEST_F(WindowTest, TheAiModelPanelShowsAndSetsTheImagesScene) {
    // The scene models of our engine library, as start-up registers them.
    SDEngineHolder holder(true, QString());
    Environment::setSDEngineHolder(&holder);
    struct Unregister {
        ~Unregister() { Environment::setSDEngineHolder(nullptr); }
    } unregister;
    LMVMainWindow* window = makeWindow({writePhoto(QDir(m_dir.path()), "scene.jpg")});
    window->show();
    auto* scenes = window->findChild<SceneDetectionWidget*>(QStringLiteral("sceneWidget"));
    ASSERT_TRUE(scenes);
    EXPECT_GE(scenes->groupComboBox()->count(), 1) << "the built-in AI models";
    EXPECT_TRUE(scenes->presetMenuButton()->menu()) << "the AI-model menu";
    EXPECT_FALSE(scenes->presetMenuButton()->isHidden());
    const SharedLmvImage image = window->openFileManager()->images().first();
    ASSERT_TRUE(waitForShown(image));
    ASSERT_TRUE(waitFor([&] { return window->currentImage() == image; }));

    QComboBox* list = scenes->sceneComboBox();
    ASSERT_GE(list->count(), 2);
    const int other = list->currentIndex() == 0 ? 1 : 0;
    const SharedPreset chosen =
        list->itemData(other, SceneDetectionWidget::PresetRole).value<SharedPreset>();
    list->setCurrentIndex(other);
    EXPECT_EQ(image->categoryPreset(), chosen);
    EXPECT_TRUE(waitFor([&] { return scenes->currentScene() == chosen->uid; }))
        << "the panel follows the image";
}
