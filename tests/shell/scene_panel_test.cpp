// The AI-model panel on a registry of hand-made groups and the scene-model holder with scripted
// models of our engine library.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWriteLocker>
#include <memory>

#include "Environment.h"
#include "PresetFile.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "SDEngineHolder.h"
#include "SceneDetectionWidget.h"

namespace {

void writeModel(const QString& path, int uid) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(QStringLiteral("LMVAIMODEL 1\nmodel double\ninfo 4 224 1 0 1 %1\nembedded\nm")
                   .arg(uid)
                   .toUtf8());
}

// The panel with the user's answers scripted.
class ScriptedPanel : public SceneDetectionWidget {
public:
    bool answer = true;
    int questions = 0;
    QStringList failures;
    QString chosenPath;

protected:
    bool confirmModelChange() override {
        ++questions;
        return answer;
    }
    void reportModelLoadFailure(const QString& name) override { failures << name; }
    QString exportPath(const QString&, const QString&) override { return chosenPath; }
};

class ScenePanel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(resources.isValid());
        Environment::setBinDirectory(QStringLiteral(KESTRUM_ENGINE_LIB_DIR));
        Environment::setResourcesDirectory(resources.path());
        QSettings().remove(QStringLiteral("lastSdModelUid"));
        writeModel(resources.path() + "/pro_and_universal_20211221.pnn", 20211221);
        writeModel(resources.path() + "/x.pnn", 5000200);
        writeModel(resources.path() + "/gone.pnn", 4242);  // found by the scan, removed later
        holder = std::make_unique<SDEngineHolder>(true, QString());
        Environment::setSDEngineHolder(holder.get());
    }
    void TearDown() override {
        Environment::setSDEngineHolder(nullptr);
        holder.reset();
        QSettings().remove(QStringLiteral("lastSdModelUid"));
        Environment::setImagesNeedCategoryPresetOnLoad(false);
    }

    // A category group with root scenes 1 and 2 and a sub-category preset of scene 1.
    PresetGroup* model(const QString& name, const QString& uuid, int version,
                       bool builtIn = false) {
        auto* group = new PresetGroup(name);
        group->setUuid(uuid);
        group->system = builtIn;
        for (int uid : {1, 2, 1001}) {
            SharedPreset preset(new Preset);
            preset->setName(QStringLiteral("%1 scene %2").arg(name).arg(uid), "user");
            preset->uid = uid;
            preset->version = version;
            // Scene presets that name their default preset are no legacy group to migrate.
            preset->defaultPreset.type = PresetType::custom;
            preset->defaultPreset.groupName = name;
            preset->defaultPreset.presetName = preset->name();
            group->appendPreset(preset);
        }
        group->setCategoryGroup(true);
        return group;
    }
    void registry(const QList<PresetGroup*>& groups, PresetGroup* current) {
        QMap<PresetGroup*, QList<int>> versions;
        for (PresetGroup* group : groups)
            for (const SharedPreset& preset : group->presets()) versions[group] << preset->version;
        presets.setPresetGroups(groups);
        // The registry brings presets of older versions up to date; the older model kinds
        // are put back afterwards.
        for (PresetGroup* group : groups)
            for (int i = 0; i < group->presets().size(); ++i)
                group->presets().at(i)->version = versions[group].at(i);
        presets.setCategoryPresetGroup(current);
    }

    QTemporaryDir resources;
    std::unique_ptr<SDEngineHolder> holder;
    PresetManager presets;
};

}  // namespace

TEST_F(ScenePanel, ListsCategoryGroupsAndTheirRootScenes) {
    PresetGroup* a = model("Universal", "20211221", 6, true);
    PresetGroup* b = model("Mine", "5000200", 6);
    registry({a, new PresetGroup("Plain"), b}, b);
    ScriptedPanel panel;
    panel.setPresetManager(&presets);

    QComboBox* groups = panel.groupComboBox();
    ASSERT_EQ(groups->count(), 2) << "only category groups";
    EXPECT_EQ(groups->itemText(0), "Universal");
    EXPECT_EQ(groups->itemData(0, SceneDetectionWidget::GroupRole).value<PresetGroup*>(), a);
    EXPECT_EQ(groups->currentIndex(), 1) << "the registry's current group";
    EXPECT_FALSE(groups->itemIcon(0).isNull());
    EXPECT_EQ(panel.categoryGroup(), b);
    EXPECT_TRUE(b->isExpanded());
    ASSERT_EQ(panel.sceneComboBox()->count(), 2) << "no sub-category preset";
    EXPECT_EQ(panel.sceneComboBox()->itemText(1), "Mine scene 2");
    EXPECT_EQ(panel.questions, 0);
    EXPECT_FALSE(panel.presetMenuButton()->isVisibleTo(&panel)) << "no menu registered";

    PresetManager empty;
    ScriptedPanel bare;
    bare.setPresetManager(&empty);
    EXPECT_EQ(bare.groupComboBox()->count(), 0);
    EXPECT_EQ(bare.sceneComboBox()->count(), 0);
    EXPECT_EQ(bare.categoryGroup(), nullptr);
}

TEST_F(ScenePanel, DetectButtonFollowsTheBroadcastPresets) {
    ScriptedPanel panel;
    SharedPreset current(new Preset), other(new Preset);
    QPushButton* button = panel.detectButton();
    QSignalSpy asked(&panel, &SceneDetectionWidget::requestCategoryPreset);

    EXPECT_EQ(button->text(), "Detect");
    EXPECT_FALSE(button->isEnabled());

    panel.updateSdButton(current, current);
    EXPECT_EQ(button->text(), "Detected");
    EXPECT_TRUE(button->isChecked());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(button->toolTip().isEmpty());

    panel.updateSdButton(current, other);
    EXPECT_EQ(button->text(), "Detect");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->toolTip().isEmpty());
    button->click();
    EXPECT_FALSE(button->isChecked()) << "the press is undone";
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(ScenePanel, ChoosingAnotherSceneAsksForItsPresetOnly) {
    PresetGroup* a = model("Universal", "20211221", 6);
    registry({a}, a);
    ScriptedPanel panel;
    panel.setPresetManager(&presets);
    QSignalSpy activate(&panel, &SceneDetectionWidget::requestActivatePreset);

    panel.setCurrentCategoryPreset(a->presets().at(1));  // scene 2
    EXPECT_EQ(panel.currentScene(), 2);
    EXPECT_EQ(panel.sceneComboBox()->currentIndex(), 1);
    EXPECT_TRUE(activate.isEmpty()) << "the photograph's own scene";

    panel.sceneComboBox()->setCurrentIndex(0);
    ASSERT_EQ(activate.size(), 1);
    EXPECT_EQ(activate.first().at(0).value<SharedPreset>(), a->presets().at(0));
    EXPECT_EQ(panel.currentScene(), 2) << "the window reports the new scene";

    panel.setCurrentScene(1001);  // a sub-category preset is not listed
    EXPECT_EQ(panel.sceneComboBox()->currentIndex(), 0);
}

// Switching the model: the question, the engine load, skin-tone detection and the reset.
TEST_F(ScenePanel, ModelSwitches) {
    struct Case {
        const char* name;
        QString fromUuid, toUuid;
        int fromVersion, toVersion;
        bool answer;
        bool switched, reset, failure;
    };
    const Case cases[] = {
        {"refused", "20211221", "5000200", 6, 6, false, false, false, false},
        {"same model, same version class", "5000200", "5000200", 5, 4, true, true, false, false},
        {"same model, other version class", "5000200", "5000200", 5, 6, true, true, true, false},
        {"other model", "20211221", "5000200", 6, 5, true, true, true, false},
        {"model that does not load", "20211221", "4242", 6, 6, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PresetGroup* from = model("From", c.fromUuid, c.fromVersion);
        PresetGroup* to = model("To", c.toUuid, c.toVersion);
        registry({from, to}, from);
        holder->loadSDEngine(c.fromUuid.toInt());
        ScriptedPanel panel;
        panel.answer = c.answer;
        panel.setPresetManager(&presets);
        bool lockedDuringReset = false;
        QObject::connect(&panel, &SceneDetectionWidget::requestResetSDdetectionAll, [&] {
            lockedDuringReset = !Environment::m_sdEngineReloadLock.tryLockForRead();
            if (!lockedDuringReset) Environment::m_sdEngineReloadLock.unlock();
        });
        QSignalSpy reset(&panel, &SceneDetectionWidget::requestResetSDdetectionAll);
        Environment::setImagesNeedCategoryPresetOnLoad(false);

        if (c.failure) ASSERT_TRUE(QFile::remove(resources.path() + "/gone.pnn"));
        panel.groupComboBox()->setCurrentIndex(1);
        EXPECT_EQ(panel.questions, 1);
        EXPECT_EQ(presets.categoryPresetGroup(), c.switched ? to : from);
        EXPECT_EQ(panel.categoryGroup(), c.switched ? to : from) << "the list follows";
        EXPECT_EQ(reset.size(), c.reset ? 1 : 0);
        EXPECT_EQ(lockedDuringReset, c.reset);
        EXPECT_EQ(panel.failures.size(), c.failure ? 1 : 0);
        if (c.switched) {
            EXPECT_TRUE(Environment::imagesNeedCategoryPresetOnLoad());
            EXPECT_EQ(Environment::needSkintoneDetection(), c.toVersion > 5);
            EXPECT_EQ(holder->currentUid(), c.toUuid.toInt()) << "the new model's engine";
        } else {
            EXPECT_EQ(holder->currentUid(), c.fromUuid.toInt()) << "the old engine stays";
        }
        EXPECT_EQ(panel.detectButton()->text(), "Detect");
    }
}

TEST_F(ScenePanel, RemovingTheCurrentModelMovesToTheFirstWithoutAsking) {
    PresetGroup* a = model("A", "20211221", 6);
    PresetGroup* b = model("B", "20211221", 6);
    registry({a, b}, b);
    ScriptedPanel panel;
    panel.setPresetManager(&presets);
    emit presets.presetGroupAboutToBeRemoved(b);
    EXPECT_EQ(panel.questions, 0);
    EXPECT_EQ(panel.groupComboBox()->count(), 1);
    EXPECT_EQ(presets.categoryPresetGroup(), a);
}

TEST_F(ScenePanel, ExportAppendsTheExactExtension) {
    QTemporaryDir out;
    PresetGroup* a = model("Universal", "20211221", 6);
    registry({a}, a);
    ScriptedPanel panel;
    panel.setPresetManager(&presets);
    qRegisterMetaType<std::string>("std::string");
    QSignalSpy events(&panel, &SceneDetectionWidget::appEventGenerated);

    panel.chosenPath.clear();
    panel.exportSdPresetGroup();
    EXPECT_TRUE(events.isEmpty()) << "a cancelled dialog";

    panel.chosenPath = out.filePath("models.PRESET");
    panel.exportSdPresetGroup();
    ASSERT_TRUE(QFile::exists(out.filePath("models.PRESET.preset")));
    EXPECT_EQ(events.size(), 1);
    PresetFile back =
        PresetFile::fromFile(out.filePath("models.PRESET.preset"), false, false, false);
    ASSERT_EQ(back.groups().size(), 1);
    EXPECT_EQ(back.groups().first()->name(), "Universal");
    EXPECT_EQ(back.groups().first()->presets().size(), 3);
    qDeleteAll(back.groups());
}
