// The main window's preset commands on a real document and registry, with test doubles for
// the presets panel's dialogs and signals: saving over the base or under a new name, updating
// with and without the scene question, root and sub-category switches, and the code export.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUndoStack>

#include "../../support/file_dialogs.h"
#include "LmvImage.h"
#include "MessageBoxDialog.h"
#include "ParamCodeExport.h"
#include "PresetActions.h"
#include "QLMVParams.h"
#include "periphery_support.h"

namespace {

// Runs PresetActions on a real registry and image, while lambdas play the panel's dialogs and
// signals. They read answer and overwriteAccepted when called, so tests set these after SetUp.
// Signals are only recorded: an activation request does not itself put the preset on the image.
class PresetActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        registry = makeRegistry({{"Mine", false, false, {"Warm", "Cool"}}});
        image = SharedLmvImage::create("/photos/one.jpg");
        PresetActions::Host host;
        host.presetManager = registry.get();
        // Read at each call, so resetting image later acts like having no document open.
        host.currentImage = [this] { return image; };
        host.savePresetDialog = [this](SharedPreset start, const QString& title) {
            dialogStart = start;
            dialogTitle = title;
            return answer;
        };
        host.overwritePresetDialog = [this](SharedPreset, const QString& title) {
            overwriteAsked = title;
            return overwriteAccepted;
        };
        host.deactivateToolPresets = [this] { ++deactivated; };
        host.requestActivatePreset = [this](SharedPreset p) { activated << p; };
        host.defaultPresetChanged = [this](SharedPreset p) { defaults << p; };
        actions = std::make_unique<PresetActions>(host);
    }

    // Hands out the registry's own shared object, so comparing two results tests identity and not
    // equal contents.
    SharedPreset registryPreset(const QString& name) {
        return registry->presetInGroup(PresetType::custom, "Mine", name);
    }

    // The image starts on `name` and is then edited: its base is that preset.
    void editFrom(const QString& name, int exposure) {
        // NoPush keeps this preparation off the undo stack, so that later counts show only the
        // steps of the command under test.
        image->setPreset(registryPreset(name), QString(), NoPush);
        // The parameters are copied before the edit. Writing through the pointer would change the
        // preset itself and hide whether a command saved anything.
        LMVParams edited = *image->preset()->params(0);
        edited.governor = exposure;
        image->setCorrectionParams(edited, "settings", NoPush);
        ASSERT_EQ(image->basePreset(), registryPreset(name));
    }

    // Declared before the image and actions so that it is destroyed after both; the host keeps a
    // raw pointer to it.
    std::unique_ptr<PresetManager> registry;
    SharedLmvImage image;
    std::unique_ptr<PresetActions> actions;
    PresetActions::SaveAnswer answer;
    SharedPreset dialogStart;
    QString dialogTitle, overwriteAsked;
    bool overwriteAccepted = false;
    int deactivated = 0;
    QList<SharedPreset> activated, defaults;
};

TEST_F(PresetActionsTest, SavingOverTheBaseUpdatesItInPlace) {
    editFrom("Warm", 37);
    // Same group and name as the base, so this overwrites. The last flag makes the saved preset
    // the default, which is why defaults is expected to hold it.
    answer = {true, "Mine", "Warm", "desc", true};
    const int steps = image->undoStack()->count();
    actions->savePreset();
    const SharedPreset warm = registryPreset("Warm");
    EXPECT_EQ(dialogStart, warm);
    EXPECT_EQ(dialogTitle, "Save preset");
    EXPECT_EQ(warm->params(0)->governor, 37);
    EXPECT_EQ(image->preset(), warm);
    // Saving over the base puts the preset on the image as exactly one undoable step.
    EXPECT_EQ(image->undoStack()->count(), steps + 1);
    // Tool presets are deactivated when an existing preset is overwritten; saving under a new name
    // leaves them, as the next test shows.
    EXPECT_EQ(deactivated, 1);
    EXPECT_EQ(activated, QList<SharedPreset>({warm}));
    EXPECT_EQ(defaults, QList<SharedPreset>({warm}));
}

TEST_F(PresetActionsTest, SavingUnderANewNameLeavesTheBase) {
    editFrom("Warm", 37);
    const int before = registryPreset("Warm")->params(0)->governor;
    answer = {true, "Mine", "Warmer", QString(), false};
    actions->savePreset();
    const SharedPreset created = registryPreset("Warmer");
    ASSERT_FALSE(created.isNull());
    EXPECT_EQ(created->params(0)->governor, 37);
    EXPECT_EQ(registryPreset("Warm")->params(0)->governor, before);
    // The new preset is only requested through the signal. Saving does not move the image to it.
    EXPECT_EQ(image->basePreset(), registryPreset("Warm"));
    EXPECT_EQ(deactivated, 0);
    EXPECT_EQ(activated, QList<SharedPreset>({created}));
    EXPECT_TRUE(defaults.isEmpty());
}

TEST_F(PresetActionsTest, ACancelledSaveOrNoImageChangesNothing) {
    editFrom("Warm", 37);
    // Everything but accepted is filled in as for a real save, so only that flag can hold the save
    // back.
    answer = {false, "Mine", "Warm", QString(), true};
    actions->savePreset();
    EXPECT_NE(registryPreset("Warm")->params(0)->governor, 37);
    EXPECT_TRUE(activated.isEmpty());
    image.reset();
    // Now the answer would allow saving, which leaves the missing image as the only reason to
    // stop. The title is cleared because the cancelled save may have set it; if it stays empty,
    // the dialog was not opened at all.
    answer.accepted = true;
    dialogTitle.clear();
    actions->savePreset();
    EXPECT_TRUE(dialogTitle.isEmpty());
    EXPECT_TRUE(activated.isEmpty());
}

TEST_F(PresetActionsTest, UpdatingAsksOnlyForTheDefaultOfScenes) {
    editFrom("Cool", 12);
    actions->updatePreset(registryPreset("Cool"));
    EXPECT_TRUE(overwriteAsked.isEmpty());
    EXPECT_EQ(registryPreset("Cool")->params(0)->governor, 12);
    EXPECT_EQ(image->preset(), registryPreset("Cool"));
    EXPECT_EQ(deactivated, 1);

    // A scene whose default is "Warm": updating "Warm" asks first, and Cancel keeps it.
    QList<PresetGroup*> groups{makeGroup({"Scenes", true, false, {"Portrait"}})};
    PresetGroup* scenes = groups.first();
    // Until this point the registry had no scenes, so the update above had nothing to ask about.
    registry->insertGroup(scenes, 1);
    // Set again after inserting, because the registry derives the flag from the group's uuid and
    // this group has none.
    scenes->setCategoryGroup(true);
    SharedPreset portrait = scenes->presets().first();
    // The default is a reference by type, group name and preset name, not a pointer to the preset.
    portrait->defaultPreset = {PresetType::custom, "Mine", "Warm"};
    editFrom("Warm", 55);
    const int before = registryPreset("Warm")->params(0)->governor;
    overwriteAccepted = false;
    actions->updatePreset(registryPreset("Warm"));
    EXPECT_EQ(overwriteAsked, "Update preset");
    EXPECT_EQ(registryPreset("Warm")->params(0)->governor, before);
    overwriteAccepted = true;
    // No new edit is needed: the refused update left the image's value of 55 in place, and this
    // call now stores it.
    actions->updatePreset(registryPreset("Warm"));
    EXPECT_EQ(registryPreset("Warm")->params(0)->governor, 55);
}

TEST_F(PresetActionsTest, APresetWithoutGroupIsIgnored) {
    editFrom("Cool", 12);
    // This preset was never appended to a group. The image still carries an edit, so a change to
    // "Cool" would show if the call fell back to the image's own preset.
    actions->updatePreset(makePreset("Loose"));
    EXPECT_NE(registryPreset("Cool")->params(0)->governor, 12);
    EXPECT_EQ(deactivated, 0);
}

TEST_F(PresetActionsTest, RootAndSubCategories) {
    PresetGroup* scenes = makeGroup({"Scenes", true, false, {}});
    // The uids follow one scheme: the last three digits name the root and the thousands the
    // sub-category. So 2005 and 3005 belong to root 5, and 2007 to root 7, which has no third
    // sub-category.
    for (int uid : {5, 2005, 3005, 7, 2007})
        scenes->appendPreset(makePreset(QString("uid %1").arg(uid), uid));
    registry->insertGroup(scenes, 1);
    scenes->setCategoryGroup(true);  // the registry sets the flag from the uuid
    registry->setCategoryPresetGroup(scenes);
    // Gives a null preset for an unknown uid; the cases use only uids from the list above.
    auto byUid = [scenes](int uid) {
        for (const SharedPreset& p : scenes->presets())
            if (p->uid == uid) return p;
        return SharedPreset();
    };
    struct Case {
        int current;
        bool root;
        int sub;
        int expected;
    } cases[] = {
        {2005, true, 0, 5},     {2005, false, 3, 3005},
        {2007, false, 3, 2007},  // no uid 3007: the current preset stays
        {5, false, 2, 2005},    {7, true, 0, 7},
    };
    // From 2005, root gives 2005 % 1000 = 5, and sub-category 3 gives 3 * 1000 + 5 = 3005. From
    // 2007, sub-category 3 would need 3007, which does not exist.
    for (const Case& c : cases) {
        image->setPreset(byUid(c.current), QString(), NoPush);
        const int steps = image->undoStack()->count();
        actions->requestRootOrSubcategoryPreset(c.root, c.sub);
        EXPECT_EQ(image->preset()->uid, c.expected) << c.current << " " << c.root << " " << c.sub;
        // A step is expected only when the preset really changes. Asking for the root while on uid
        // 7 leaves the undo stack as it was.
        EXPECT_EQ(image->undoStack()->count(), steps + (c.expected == c.current ? 0 : 1));
    }
    // Without a category group nothing happens.
    registry->setCategoryPresetGroup(nullptr);
    image->setPreset(byUid(2005), QString(), NoPush);
    actions->requestRootOrSubcategoryPreset(true, 0);
    EXPECT_EQ(image->preset()->uid, 2005);
}

TEST_F(PresetActionsTest, ExportNames) {
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"/d/code", "/d/code.txt"},
        {"/d/code.txt", "/d/code.txt"},
        {"/d/code.TXT", "/d/code.TXT.txt"},
        {"/d/code.txt.bak", "/d/code.txt.bak.txt"},
    };
    // Only a name ending in exactly ".txt" is kept. The comparison minds case, so "code.TXT" gets
    // a second ending, and a ".txt" in the middle does not count.
    for (const auto& c : cases)
        EXPECT_EQ(PresetActions::exportFileName(c.chosen), c.written) << c.chosen;
    EXPECT_TRUE(PresetActions::defaultExportPath().endsWith("/LM_API_param.txt"));
}

// Chooses `file` in the save dialog and returns the message of the box that follows.
QString exportThrough(PresetActions& actions, SharedPreset preset, const QString& file) {
    QString message, title;
    // The poller for the message box is set while the file dialog is still open, since the box
    // appears within the same export call. Capturing the locals by reference works because
    // onExportToAPI returns only after both have been answered.
    whenModal<QFileDialog>([&](QFileDialog* dialog) {
        whenModal<MessageBoxDialog>([&](MessageBoxDialog* box) {
            message = box->message();
            box->buttonTypeToButton(MessageBoxDialog::Ok)->click();
        });
        testsupport::choosePath(dialog, file);
        // QFileDialog declares accept as protected, while it is public in QDialog. Through the
        // base pointer the virtual call still reaches the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
    });
    actions.onExportToAPI(preset);
    return message;
}

TEST_F(PresetActionsTest, ExportWritesBothFormsAndReplacesAnOldFile) {
    QTemporaryDir dir;
    const QString target = dir.path() + "/params.txt";
    {
        // The inner block closes the old file, and so writes it out, before the export replaces
        // it.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents that are longer than nothing");
    }
    const SharedPreset preset = registryPreset("Warm");
    // Chosen without an ending: the export adds ".txt" and so hits the old file. The message shows
    // only the file name, not its folder.
    const QString message = exportThrough(*actions, preset, dir.path() + "/params");
    EXPECT_EQ(message, "API parameters successfully exported to:\nparams.txt");
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly | QIODevice::Text));
    // The form for false comes first, then the one for true, closed by an empty line. Comparing
    // the whole file also catches old text left before or after it.
    const QString expected = getAPIStringV10(preset->paramsStack(), false) + "\n" +
                             getAPIStringV10(preset->paramsStack(), true) + "\n\n";
    EXPECT_EQ(QString::fromUtf8(written.readAll()), expected);
    EXPECT_FALSE(expected.contains("old contents"));
}

TEST_F(PresetActionsTest, AnExportThatCannotBeWrittenIsReported) {
    // A kernel folder takes no new file, not even from the superuser.
    const QString message =
        exportThrough(*actions, registryPreset("Warm"), "/proc/self/fdinfo/params.txt");
    EXPECT_EQ(message, "Failed to export API to:\nparams.txt");
}

TEST_F(PresetActionsTest, ACancelledExportShowsNothing) {
    bool shown = false;
    whenModal<QFileDialog>([&](QFileDialog* dialog) {
        // Waits for a box that should not come. If one does, rejecting it lets the test fail on
        // its check instead of hanging.
        whenModal<MessageBoxDialog>([&](MessageBoxDialog* box) {
            shown = true;
            box->reject();
        });
        dialog->reject();
    });
    actions->onExportToAPI(registryPreset("Warm"));
    QApplication::processEvents();
    EXPECT_FALSE(shown);
}

}  // namespace
