/*
 * Checks how PresetManager brings old presets up to version 6: dark-skin settings fold into the
 * skin tone fields, a variant merges into its base, and an old group of category presets is turned
 * into links plus a copied group. The helpers build presets and groups in memory. Part of the
 * manager's work is posted to the event loop, so a test checks the immediate state first, then
 * runs the loop and looks at signals or at the caught dialog. Groups given to a manager are left
 * to it, while groups that were never handed over are deleted by the test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include "Environment.h"
#include "MessageBoxDialog.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "QLMVParams.h"
#include "presetfiles_support.h"

namespace {

// Version 5 is the default because it still needs migration; tests pass 6 for a preset that is
// already current. With deleteLater as the deleter, dropping the last reference only posts the
// deletion. Params are initialized here so that params(0) can be changed without a file behind it.
SharedPreset legacyPreset(const QString& name, int uid, int version = 5) {
    SharedPreset preset(new Preset, &QObject::deleteLater);
    preset->initializeParams();
    preset->setName(name, "en");
    preset->uid = uid;
    preset->version = version;
    return preset;
}

// Returns a plain pointer: the caller either hands the group to a manager or deletes it.
PresetGroup* groupOf(const QString& name, const QList<SharedPreset>& presets, bool system = false) {
    auto* group = new PresetGroup;
    group->setName(name, "en");
    group->system = system;
    group->setPresets(presets);
    return group;
}

// Closes the next migration message and keeps its text.
struct MessageCatcher {
    QString text;
    int shown = 0;
    // The timer fires once, so one arm() covers one dialog. It runs inside the dialog's own event
    // loop, which is what lets the test answer a call that is blocked on that dialog. The lambda
    // keeps a pointer to the catcher, which must therefore outlive the timer.
    void arm() {
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<MessageBoxDialog*>(QApplication::activeModalWidget());
            if (!box) return;
            ++shown;
            text = box->message();
            // The click ends the dialog's event loop; without it the blocked call would never
            // return.
            box->buttonTypeToButton(MessageBoxDialog::Ok)->click();
        });
    }
};

// Several passes, because handling one posted event may post another.
void processPosted() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

}  // namespace

TEST(PresetMigrations, DarkSkinPreset) {
    PresetManager manager;
    struct Case {
        bool darkSkin, groupSkin, skinCorrection, groupTone, skinDepth;
        bool groupSkintone, skintone, skinCorrectionAfter, skinDepthAfter;
        int autoStrength;
    };
    // The columns are five inputs, four expected switches and the strength. A switch survives only
    // if its group was on: row three has skinDepthOn without bGroupTone and loses it, row four has
    // both and keeps it. A dark preset turns bSkintone on and gets strength 100.
    const Case cases[] = {
        {true, false, false, false, false, true, true, false, false, 100},
        {false, true, true, false, false, true, false, true, false, 7},
        {false, false, false, false, true, false, false, false, false, 7},
        {false, false, false, true, true, true, false, false, true, 7},
        {true, true, true, true, true, true, true, true, true, 100},
    };
    for (const Case& c : cases) {
        const SharedPreset preset = legacyPreset("P", 3);
        LMVParams& p = *preset->params(0);
        // Set in every row, also where the darkSkin argument is false. Those rows still expect
        // bSkintone off, so the argument decides and the field is merely cleared.
        p.bDarkSkin = true;
        // A marker value: 7 afterwards means the strength was left alone.
        p.iSkintoneAutoStrength = 7;
        p.bGroupSkin = c.groupSkin;
        p.skinToneCorrectionOn = c.skinCorrection;
        p.bGroupTone = c.groupTone;
        p.skinDepthOn = c.skinDepth;
        manager.migrateDarkSkinPreset(preset, c.darkSkin);
        EXPECT_EQ(p.bGroupSkintone, c.groupSkintone);
        EXPECT_EQ(p.bSkintone, c.skintone);
        EXPECT_TRUE(p.bSkintoneAuto);
        EXPECT_FALSE(p.bDarkSkin);
        EXPECT_EQ(p.skinToneCorrectionOn, c.skinCorrectionAfter);
        EXPECT_EQ(p.skinDepthOn, c.skinDepthAfter);
        EXPECT_EQ(p.iSkintoneAutoStrength, c.autoStrength);
        EXPECT_EQ(preset->version, 6);
    }
}

TEST(PresetMigrations, VariantsMergeIntoTheirBase) {
    PresetManager manager;
    const SharedPreset base = legacyPreset("Base", 3);
    // A variant's uid is its base's plus 1000, so 1003 belongs to 3. The orphan 1500 would need a
    // preset 500, which the group lacks, and the pair 4 and 1004 is already at version 6.
    const SharedPreset variant = legacyPreset("Base dark", 1003);
    variant->params(0)->bDarkSkin = true;
    const SharedPreset orphan = legacyPreset("Orphan", 1500);
    const SharedPreset current = legacyPreset("Current", 4, 6);
    const SharedPreset currentVariant = legacyPreset("Current dark", 1004, 6);
    PresetGroup* group = groupOf("Old", {base, variant, orphan, current, currentVariant});
    ASSERT_TRUE(manager.containsLegacyDarkSkinPresets(group));

    GroupAndPresetNames names;
    manager.migrateDarkSkinPresets(group, names);
    EXPECT_EQ(group->presets(), (QList<SharedPreset>{base, orphan, current, currentVariant}));
    // Only a base that took in a variant is reported. The orphan is raised to version 6 as well,
    // but its name does not appear.
    EXPECT_EQ(names, (GroupAndPresetNames{{"Old", {"Base"}}}));
    EXPECT_TRUE(base->params(0)->bSkintone);
    EXPECT_EQ(base->params(0)->iSkintoneAutoStrength, 100);
    EXPECT_EQ(base->version, 6);
    EXPECT_EQ(orphan->version, 6);
    EXPECT_FALSE(orphan->params(0)->bSkintone);

    // The spy is made after the migration call and still counts one signal, so the signal comes
    // from the event loop and not from the call itself.
    QSignalSpy changed(&manager, &PresetManager::presetGroupChanged);
    processPosted();
    EXPECT_EQ(changed.count(), 1);

    // The uids 1 and 1001 are spaced like a base and its variant, but version 6 keeps them from
    // counting as legacy.
    PresetGroup* modern = groupOf("Modern", {legacyPreset("A", 1, 6), legacyPreset("B", 1001, 6)});
    EXPECT_FALSE(manager.containsLegacyDarkSkinPresets(modern));
    PresetGroup empty;
    EXPECT_FALSE(manager.containsLegacyDarkSkinPresets(&empty));
    delete group;
    delete modern;
}

TEST(PresetMigrations, SubCategoryPresetsOfCurrentScenesStay) {
    PresetManager manager;
    PresetGroup* scenes =
        groupOf("Scenes", {legacyPreset("Portrait", 0, 6), legacyPreset("Portrait 2", 1000, 5)});
    scenes->setCategoryGroup(true);
    GroupAndPresetNames names;
    manager.migrateDarkSkinPresets(scenes, names);
    EXPECT_EQ(scenes->presets().size(), 2);
    EXPECT_TRUE(names.isEmpty());
    // Runs posted work before the group is deleted, so that none of it can meet a dead group.
    processPosted();
    delete scenes;
}

TEST(PresetMigrations, MessageListsGroupsInOrderWithEscapedNames) {
    PresetsFolder folder;
    // Zeta is passed first, yet Alpha is expected first in the text. The visible name is
    // HTML-escaped, while the file name in the link drops the angle brackets: "Alpha <b>" becomes
    // "Alpha b.preset".
    const QString message = PresetManager::darkSkinMigrationMessage(
        {{"Zeta", {"One"}}, {"Alpha <b>", {"Two & Three", "Four"}}});
    const QString location = Environment::presetsLocation();
    const QString expectedList =
        "<a href=\"" + location +
        "/Alpha b.preset\"><span style=\"color:#03C7A7;\">Alpha &lt;b&gt;:</span></a><br>"
        "  \u2022 Two &amp; Three<br>  \u2022 Four<br><br>"
        "<a href=\"" +
        location +
        "/Zeta.preset\"><span style=\"color:#03C7A7;\">Zeta:</span></a><br>"
        "  \u2022 One<br>";
    EXPECT_TRUE(
        message.startsWith("<html><body style='text-align: left;'>The following presets used"));
    EXPECT_TRUE(message.endsWith(expectedList + "</body></html>")) << message.toStdString();

    // The location already ends with a separator, so this file and the link below with its doubled
    // slash are the same file.
    QFile file(location + "Zeta.preset");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(PresetManager::isOpenableMigrationLink(location + "/Zeta.preset"));
    EXPECT_FALSE(PresetManager::isOpenableMigrationLink(location + "/../presets/Missing.preset"));
    EXPECT_FALSE(PresetManager::isOpenableMigrationLink("/etc/passwd"));
    // This file really exists, so the refusal can only come from its place outside the presets
    // folder.
    QFile outside(location + "../Outside.preset");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    EXPECT_FALSE(PresetManager::isOpenableMigrationLink(location + "../Outside.preset"));
}

TEST(PresetMigrations, SetPresetGroupsPostsOneMessage) {
    PresetsFolder folder;
    PresetManager manager;
    MessageCatcher catcher;
    manager.setPresetGroups(
        {groupOf("Beta", {legacyPreset("B", 2), legacyPreset("B dark", 1002)}),
         groupOf("Alpha", {legacyPreset("A", 1), legacyPreset("A dark", 1001)})});
    EXPECT_EQ(catcher.shown, 0);  // posted, not shown at once
    // Arming after the call is enough here, because the dialog opens only when the posted event is
    // handled.
    catcher.arm();
    processPosted();
    EXPECT_EQ(catcher.shown, 1);
    const int alpha = catcher.text.indexOf("Alpha:");
    const int beta = catcher.text.indexOf("Beta:");
    EXPECT_TRUE(alpha >= 0 && beta > alpha);
    EXPECT_TRUE(catcher.text.contains("<br><br><a href"));
}

TEST(PresetMigrations, LegacyCategoryGroup) {
    PresetManager manager;
    SharedPreset systemTwin = legacyPreset("Bright", 0, 6);
    // TCC tells the presets apart: 12 in both "Bright" and "Portrait" makes them twins in spite of
    // their names, while "Night" with 50 has no twin.
    systemTwin->params(0)->TCC = 12;
    PresetGroup* looks = groupOf("Looks", {systemTwin}, true);

    SharedPreset matching = legacyPreset("Portrait", 0, 6);
    matching->params(0)->TCC = 12;
    SharedPreset own = legacyPreset("Night", 2, 6);
    own->params(0)->TCC = 50;
    PresetGroup* scenes = groupOf("Scenes", {matching, own}, true);
    scenes->setUuid("20211221");
    manager.setPresetGroups({looks, scenes});
    ASSERT_TRUE(scenes->isCategoryGroup());

    EXPECT_EQ(matching->defaultPreset.type, PresetType::system);
    EXPECT_EQ(matching->defaultPreset.groupName, "Looks");
    EXPECT_EQ(matching->defaultPreset.presetName, "Bright");
    EXPECT_EQ(own->defaultPreset.type, PresetType::custom);
    // The link already names the new group, although that group is added only when posted events
    // run.
    EXPECT_EQ(own->defaultPreset.groupName, "Scenes - presets");
    EXPECT_EQ(own->defaultPreset.presetName, "Night");
    EXPECT_FALSE(manager.isLegacyCategoryGroup(scenes));

    QSignalSpy added(&manager, &PresetManager::presetGroupAdded);
    processPosted();
    ASSERT_EQ(added.count(), 1);
    PresetGroup* copy = added[0][0].value<PresetGroup*>();
    EXPECT_EQ(copy->name(QString()), "Scenes - presets");
    // The copy is an ordinary user group: no uuid, not built in, and its uids start afresh, so the
    // 2 of "Night" becomes 0.
    EXPECT_TRUE(copy->uuid().isEmpty());
    EXPECT_FALSE(copy->system);
    ASSERT_EQ(copy->presets().size(), 1);
    EXPECT_EQ(copy->presets()[0]->name(), "Night");
    EXPECT_EQ(copy->presets()[0]->uid, 0);
    // With the copied group in place, the custom link can be resolved to a preset.
    EXPECT_EQ(manager.defaultPresetForCategoryPreset(own), copy->presets()[0]);

    // Every scene preset has a system twin: no new group.
    PresetManager second;
    SharedPreset twin = legacyPreset("Bright", 0, 6);
    SharedPreset scene = legacyPreset("Portrait", 0, 6);
    PresetGroup* onlyTwins = groupOf("Scenes", {scene}, true);
    onlyTwins->setUuid("7");
    second.setPresetGroups({groupOf("Looks", {twin}, true), onlyTwins});
    QSignalSpy none(&second, &PresetManager::presetGroupAdded);
    processPosted();
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(second.groups().size(), 2);

    // Only the first preset decides.
    SharedPreset first = legacyPreset("A", 0, 6);
    first->defaultPreset.type = PresetType::system;
    PresetGroup* partly = groupOf("Partly", {first, legacyPreset("B", 1, 6)});
    partly->setCategoryGroup(true);
    EXPECT_FALSE(manager.isLegacyCategoryGroup(partly));
    delete partly;
}

TEST(PresetMigrations, InsertGroupShowsTheMessageAtOnce) {
    PresetsFolder folder;
    PresetManager manager;
    MessageCatcher catcher;
    // Must come before insertGroup, which blocks in the dialog; armed later, the test would hang.
    catcher.arm();
    QSignalSpy added(&manager, &PresetManager::presetGroupAdded);
    PresetGroup* group = groupOf("Old", {legacyPreset("A", 1), legacyPreset("A dark", 1001)});
    manager.insertGroup(group, 5);
    EXPECT_EQ(catcher.shown, 1);  // the dialog ran inside the call
    EXPECT_TRUE(catcher.text.contains("Old:"));
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added[0][1].toInt(), 5);  // the position as given
    EXPECT_EQ(manager.groups(), QList<PresetGroup*>{group});
    EXPECT_EQ(group->presets().size(), 1);
    processPosted();
}
