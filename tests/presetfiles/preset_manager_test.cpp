/*
 * Checks PresetManager's lookups, category group, signals, file handling and saving against small
 * groups built in memory. A test builds presets and groups with the helpers and passes the raw
 * group pointers to setPresetGroups. It then compares what the manager returns with those same
 * pointers, so identity is tested and not just equal content. Signals are counted with QSignalSpy,
 * which sees only what is emitted after it is constructed, so its position in a test matters. Some
 * tests also touch state shared by the whole process: QSettings, the skin tone flag in
 * Environment, and HOME by way of PresetsFolder.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QMetaMethod>
#include <QSettings>
#include <QSignalSpy>

#include "Environment.h"
#include "PresetDirectorySaver.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "QLMVParams.h"
#include "presetfiles_support.h"

namespace {

// The deleter is deleteLater, so dropping the last reference queues the deletion for the event
// loop instead of destroying the QObject at once. initializeParams comes before params(0) is
// touched, and tcc reaches layer 0 alone.
SharedPreset makePreset(const QString& name, int uid = 0, int tcc = 0) {
    SharedPreset preset(new Preset, &QObject::deleteLater);
    preset->initializeParams();
    preset->setName(name, "en");
    preset->uid = uid;
    preset->params(0)->TCC = tcc;
    return preset;
}

// Returns a bare pointer that nothing owns yet. Handing it to a manager settles its lifetime, as
// setPresetGroups deletes the groups it replaces.
PresetGroup* makeGroup(const QString& name, QList<SharedPreset> presets = {}, bool system = false,
                       bool readOnly = false) {
    auto* group = new PresetGroup;
    group->setName(name, "en");
    group->system = system;
    group->setReadOnly(readOnly);
    group->setPresets(presets);
    return group;
}

// The second pass picks up events that handlers left queued during the first.
void processPosted() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Asking with a null language still yields the name that makeGroup stored under "en". The list
// keeps the manager's order, so comparing it checks order as well as content.
QStringList names(const QList<PresetGroup*>& groups) {
    QStringList result;
    for (PresetGroup* group : groups) result << group->name(QString());
    return result;
}

}  // namespace

// Pins the position of each listed method in the meta-object. Inserting or moving a declaration
// among them shifts the indexes behind it and fails here.
TEST(PresetManager, SignalsAndSlotsInOrder) {
    const QMetaObject& meta = PresetManager::staticMetaObject;
    // These are signatures as moc normalizes them: a const reference parameter appears as a plain
    // value, while a non-const one keeps its "&", as in GroupAndPresetNames&.
    const char* const expected[] = {
        "activePresetChanged(Preset*)",
        "presetGroupsChanged(QList<PresetGroup*>)",
        "presetsAdded(PresetGroup*,QList<QSharedPointer<Preset> >)",
        "presetAdded(QSharedPointer<Preset>)",
        "presetChanged(QSharedPointer<Preset>)",
        "presetAboutToBeRemoved(QSharedPointer<Preset>)",
        "presetRemoved(QSharedPointer<Preset>)",
        "presetGroupAdded(PresetGroup*,int)",
        "presetGroupsAdded(QList<PresetGroup*>,int)",
        "presetGroupAboutToBeRemoved(PresetGroup*)",
        "presetGroupsAboutToBeRemoved(int,int)",
        "presetGroupChanged(PresetGroup*)",
        "categoryPresetGroupChanged(PresetGroup*)",
        "sortedAddGroup(PresetGroup*)",
        "insertGroup(PresetGroup*,int)",
        "removeGroup(PresetGroup*)",
        "renameGroup(PresetGroup*,QString)",
        "cloneGroup(PresetGroup*,QString)",
        "containsLegacyDarkSkinPresets(PresetGroup*)",
        "isLegacyDarkSkinPreset(QSharedPointer<Preset>)",
        "isLegacyCategoryGroup(PresetGroup*)",
        "migrateLegacyCategoryGroup(PresetGroup*)",
        "migrateDarkSkinPreset(QSharedPointer<Preset>,bool)",
        "migrateDarkSkinPresets(PresetGroup*,GroupAndPresetNames&)",
        "showDarkSkinPresetMigrationMessage(GroupAndPresetNames)",
    };
    // methodOffset skips the methods inherited from QObject, so i counts PresetManager's own. An
    // index past the end gives an invalid QMetaMethod with an empty signature, which fails the
    // comparison without crashing.
    for (int i = 0; i < int(std::size(expected)); ++i) {
        const QMetaMethod method = meta.method(meta.methodOffset() + i);
        EXPECT_EQ(method.methodSignature().toStdString(), expected[i]) << i;
        // The first 13 entries, 0 to 12, are signals; sortedAddGroup at index 13 is the first
        // slot. A new signal in the table means raising this number too.
        EXPECT_EQ(method.methodType(), i < 13 ? QMetaMethod::Signal : QMetaMethod::Slot) << i;
    }
}

TEST(PresetManager, Lookups) {
    PresetManager manager;
    const SharedPreset vivra = makePreset("Vivra '21", 3);
    // Each group serves a case below: an empty one in front, a system group holding the largest
    // uid, and two custom groups whose names differ only in case.
    manager.setPresetGroups({makeGroup("Empty", {}, true),
                             makeGroup("Lumora Minaro", {vivra, makePreset("Other", 1005)}, true),
                             makeGroup("Mine", {makePreset("Twin", 1)}),
                             makeGroup("MINE", {makePreset("Only Here", 2)})});
    // The mixed case matters: group names are matched without regard to case, while a uuid has to
    // match exactly.
    manager.groups()[1]->setUuid("Abc");
    EXPECT_EQ(manager.group("lumora minaro"), manager.groups()[1]);
    EXPECT_EQ(manager.groupByUuid("abc"), nullptr);
    EXPECT_EQ(manager.groupByUuid("Abc"), manager.groups()[1]);
    EXPECT_EQ(manager.preset("twin"), manager.groups()[2]->presets()[0]);
    EXPECT_EQ(manager.presetInGroup("LUMORA MINARO", "Vivra '21"), vivra);
    // With PresetType::none this lookup finds nothing, although the same value lets findGroup
    // return a custom group further down.
    EXPECT_EQ(manager.presetInGroup(PresetType::none, "Lumora Minaro", "Vivra '21"), nullptr);
    EXPECT_EQ(manager.presetInGroup(PresetType::system, "Lumora Minaro", "Vivra '21"), vivra);
    EXPECT_EQ(manager.presetInGroup(PresetType::custom, "Lumora Minaro", "Vivra '21"), nullptr);
    // Only the first custom group of that name is searched.
    EXPECT_EQ(manager.presetInGroup(PresetType::custom, "mine", "Only Here"), nullptr);
    // The first group whose name matches regardless of case wins, even over a later exact match:
    // "MINE" leads to "Mine" at index 2, where Twin is, and not to index 3.
    EXPECT_EQ(manager.presetInGroup(PresetType::custom, "MINE", "Twin"),
              manager.groups()[2]->presets()[0]);
    EXPECT_EQ(manager.theVeryFirstPreset(), nullptr);  // the first group is empty
    EXPECT_EQ(manager.defaultPresetForProduct("Lumora Kestrum v5"), nullptr);
    EXPECT_EQ(manager.defaultPresetForProduct("Lumora Kestrum v3"), vivra);
    EXPECT_EQ(manager.findGroup("mine", false, PresetType::system), nullptr);
    EXPECT_EQ(manager.findGroup("mine", false, PresetType::none), manager.groups()[2]);
    // The uids in use are 3, 1005, 1 and 2, so the next one is 1006, one above the largest. A
    // manager without presets starts at 1.
    EXPECT_EQ(manager.generatePresetUid(), 1006);
    EXPECT_EQ(PresetManager().generatePresetUid(), 1);

    // The parameters come from "Only Here", but all these presets have equal parameters, so the
    // search returns the first preset of the wanted type: Twin among the custom ones, vivra among
    // the system ones.
    QLMVParams stack(4);
    stack.CopyParams(manager.groups()[3]->presets()[0]->paramsStack());
    EXPECT_EQ(manager.findMatchingToParams(&stack, PresetType::custom),
              manager.groups()[2]->presets()[0]);
    EXPECT_EQ(manager.findMatchingToParams(&stack, PresetType::system), vivra);
    // Every preset above was made with TCC 0, so 99 with its flags set matches none of them.
    stack.params[0].TCC = 99;
    stack.params[0].bGroupColor = stack.params[0].TCCOn = true;
    EXPECT_EQ(manager.findMatchingToParams(&stack, PresetType::none), nullptr);
}

TEST(PresetManager, CategoryGroupAndItsSettings) {
    PresetManager manager;
    // The uids 0 and 1 are what categoryPreset searches for later, and the uuid set next is the
    // value expected under lastSdModelUid.
    auto* scenes =
        makeGroup("Scenes", {makePreset("Portrait", 0), makePreset("Landscape", 1)}, true);
    scenes->setUuid("20211221");
    scenes->resetMap(0);
    scenes->resetMap(1);
    // A reference on the first preset: not a legacy scene group.
    scenes->presets()[0]->defaultPreset = {PresetType::system, "Looks", "Bright"};
    auto* looks = makeGroup("Looks", {makePreset("Bright", 0, 40)}, true);
    manager.setPresetGroups({looks, scenes});
    ASSERT_TRUE(scenes->isCategoryGroup());  // no engine holder: every model counts as installed
    // The count taken after posted events have run shows that nothing queued by setPresetGroups
    // added or dropped a group.
    processPosted();
    ASSERT_EQ(manager.groups().size(), 2);

    QSignalSpy changed(&manager, &PresetManager::categoryPresetGroupChanged);
    manager.setCategoryPresetGroup(scenes);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<PresetGroup*>(), scenes);
    QSettings settings;
    // Choosing a category group has two effects outside the manager: its name and uuid go to the
    // settings, and skin tone detection is switched on.
    EXPECT_EQ(settings.value("lastSdGroupName").toString(), "Scenes");
    EXPECT_EQ(settings.value("lastSdModelUid").toString(), "20211221");
    EXPECT_TRUE(Environment::needSkintoneDetection());
    // The argument is compared with preset uids: 1 is Landscape, while no scene has uid 5, so the
    // call falls back.
    EXPECT_EQ(manager.categoryPreset(1), scenes->presets()[1]);
    EXPECT_EQ(manager.categoryPreset(5), looks->presets()[0]);  // the product's default preset
    EXPECT_EQ(manager.defaultPresetForCategoryPreset(scenes->presets()[0]), looks->presets()[0]);
    // Landscape holds no reference yet, so there is nothing to resolve and the result is null.
    EXPECT_EQ(manager.defaultPresetForCategoryPreset(scenes->presets()[1]), nullptr);
    EXPECT_EQ(manager.categoryPresetsForDefaultPresets(looks),
              QList<SharedPreset>{scenes->presets()[0]});

    QSignalSpy presetChanged(scenes->presets()[1].data(), &Preset::changed);
    // Assigning a default copies its parameters into the scene preset, taking TCC from 0 to 40,
    // and stores the reference. Listeners get a single changed signal for the whole operation.
    manager.setDefaultPresetForCategoryPreset(scenes->presets()[1], looks->presets()[0]);
    EXPECT_EQ(presetChanged.count(), 1);
    EXPECT_EQ(scenes->presets()[1]->params(0)->TCC, 40);
    EXPECT_EQ(scenes->presets()[1]->defaultPreset.type, PresetType::system);
    EXPECT_EQ(scenes->presets()[1]->defaultPreset.groupName, "Looks");
    // Both scene presets now refer to "Looks", so the reverse lookup returns two where it returned
    // one before.
    EXPECT_EQ(manager.categoryPresetsForDefaultPresets(looks).size(), 2);

    // Null is a valid argument: it clears the choice, turns detection off and is still announced
    // to listeners.
    manager.setCategoryPresetGroup(nullptr);
    EXPECT_FALSE(Environment::needSkintoneDetection());
    EXPECT_EQ(changed.last()[0].value<PresetGroup*>(), nullptr);

    // Selected again so that the manager holds a pointer to clear when the groups are replaced.
    // Neither scenes nor looks may be used after the next call.
    manager.setCategoryPresetGroup(scenes);
    manager.setPresetGroups({makeGroup("Fresh")});  // the old groups are deleted
    EXPECT_EQ(manager.categoryPresetGroup(), nullptr);
}

TEST(PresetManager, SortedAddGroup) {
    struct Case {
        const char* name;
        bool readOnly;
        int index;
    };
    // The starting order is Category 0, read-only Z 1, A 2, C 3. A writable B goes between A and
    // C, at 3, while a read-only B goes straight behind Z, at 2. Case counts, so "a" follows "C"
    // and lands at 4; "0" precedes "A" at 2; a second "C" goes behind the first.
    const Case cases[] = {
        {"B", false, 3}, {"B", true, 2}, {"a", false, 4}, {"0", false, 2}, {"C", false, 4}};
    for (const Case& c : cases) {
        // A fresh manager for each row keeps the starting order the same, since every call adds a
        // group.
        PresetManager manager;
        auto* category = makeGroup("Category");
        manager.setPresetGroups(
            {category, makeGroup("Z", {}, false, true), makeGroup("A"), makeGroup("C")});
        manager.setCategoryPresetGroup(category);
        QSignalSpy added(&manager, &PresetManager::presetGroupAdded);
        PresetGroup* group = makeGroup(c.name, {}, false, c.readOnly);
        manager.sortedAddGroup(group);
        EXPECT_EQ(manager.groups().indexOf(group), c.index) << c.name << c.readOnly;
        ASSERT_EQ(added.count(), 1);
        EXPECT_EQ(added[0][1].toInt(), c.index);
    }
}

// Changes are made on the group alone. The manager must have connected to it in setPresetGroups
// for any spy to count.
TEST(PresetManager, RelaysGroupSignals) {
    PresetManager manager;
    auto* group = makeGroup("G");
    manager.setPresetGroups({group});
    QSignalSpy added(&manager, &PresetManager::presetAdded);
    QSignalSpy manyAdded(&manager, &PresetManager::presetsAdded);
    QSignalSpy aboutToRemove(&manager, &PresetManager::presetAboutToBeRemoved);
    QSignalSpy removed(&manager, &PresetManager::presetRemoved);
    const SharedPreset preset = makePreset("P");
    group->appendPreset(preset);
    // A list announces itself through presetsAdded even when it holds one preset. The presetAdded
    // count of 1 below shows that it is not also reported singly.
    group->appendPresets({makePreset("Q")});
    group->removePreset(preset);
    EXPECT_EQ(added.count(), 1);
    ASSERT_EQ(manyAdded.count(), 1);
    EXPECT_EQ(manyAdded[0][0].value<PresetGroup*>(), group);
    EXPECT_EQ(aboutToRemove.count(), 1);
    EXPECT_EQ(removed.count(), 1);
}

TEST(PresetManager, RemoveRenameAndClone) {
    // Declared before the manager, so HOME already points to the temporary folder when paths are
    // built and is restored only after the manager is gone.
    PresetsFolder folder;
    PresetManager manager;
    auto* mine = makeGroup("Mine", {makePreset("P")});
    auto* builtIn = makeGroup("Built In", {makePreset("S")}, true, true);
    auto* other = makeGroup("Other");
    manager.setPresetGroups({builtIn, mine, other});
    for (PresetGroup* group : {mine, builtIn, other}) {
        const QString path = PresetDirectorySaver::getPresetGroupFilePath(group, folder.path());
        PresetFile file;
        // The PresetFile goes out of scope in each pass while its group lives on in the manager,
        // so it must not own the groups it is given.
        file.setGroups({group});
        ASSERT_TRUE(file.save(path, true));
        // canonicalFilePath returns an empty string for a file that does not exist, so this has to
        // follow the save.
        group->setFileName(QFileInfo(path).canonicalFilePath());
    }
    const QString minePath = mine->fileName();

    // Rename: listeners see the new name with the old file name; the file follows.
    QString seenName, seenFile;
    QObject::connect(&manager, &PresetManager::presetGroupChanged, [&](PresetGroup* group) {
        seenName = group->name(QString());
        seenFile = group->fileName();
    });
    EXPECT_FALSE(manager.renameGroup(mine, "OTHER"));  // its file name is taken
    EXPECT_EQ(mine->name(QString()), "Mine");
    // The signal is emitted before the file moves, which is why seenFile still ends in
    // Mine.preset. By the time the call returns, the old path is gone and fileName() gives the new
    // one.
    EXPECT_TRUE(manager.renameGroup(mine, "Renamed"));
    EXPECT_EQ(seenName, "Renamed");
    EXPECT_EQ(QFileInfo(seenFile).fileName(), "Mine.preset");
    EXPECT_FALSE(QFile::exists(minePath));
    EXPECT_TRUE(QFile::exists(mine->fileName()));

    // Remove: only a user group's own file in the presets folder goes.
    PresetManager unrelated;
    QSignalSpy none(&unrelated, &PresetManager::presetGroupAboutToBeRemoved);
    // This manager does not hold the group, so the call must neither signal nor touch the file.
    unrelated.removeGroup(mine);
    EXPECT_EQ(none.count(), 0);
    EXPECT_TRUE(QFile::exists(mine->fileName()));

    QSignalSpy aboutToRemove(&manager, &PresetManager::presetGroupAboutToBeRemoved);
    const QString builtInPath = builtIn->fileName();
    builtIn->setErasable(false);
    // The group still leaves the list and is announced, making up the count of 2 together with
    // mine, but its file stays on disk.
    manager.removeGroup(builtIn);
    EXPECT_TRUE(QFile::exists(builtInPath));
    // The path is read beforehand so that the check after removal need not touch the group.
    const QString renamedPath = mine->fileName();
    manager.removeGroup(mine);
    EXPECT_EQ(aboutToRemove.count(), 2);
    EXPECT_FALSE(QFile::exists(renamedPath));
    EXPECT_EQ(names(manager.groups()), QStringList{"Other"});

    // Clone: a writable copy with clear marks, sorted in.
    other->appendPreset(makePreset("R"));
    // Marks the source preset so that the clone has something to clear.
    other->presets()[0]->readonly = true;
    PresetGroup* copy = manager.cloneGroup(other, "Copy");
    EXPECT_EQ(copy->name(QString()), "Copy");
    EXPECT_FALSE(copy->isReadOnly());
    EXPECT_FALSE(copy->presets()[0]->readonly);
    EXPECT_TRUE(manager.groups().contains(copy));
}

TEST(PresetManager, SavePreset) {
    PresetManager manager;
    auto* system = makeGroup("Shared", {makePreset("Base")}, true);
    auto* custom = makeGroup("Mine", {makePreset("Kept", 0, 5)});
    custom->presets()[0]->descriptions.insert("user", "old description");
    auto* scenes = makeGroup("Scenes", {makePreset("Night", 2)});
    scenes->setUuid("42");
    manager.setPresetGroups({system, custom, scenes});
    // Ties Night to "Kept", so that overwriting Kept below must carry over to the scene preset.
    scenes->presets()[0]->defaultPreset = {PresetType::custom, "Mine", "Kept"};

    const SharedPreset source = makePreset("Source", 0, 33);
    source->version = 6;
    QSignalSpy groupAdded(&manager, &PresetManager::presetGroupAdded);
    // A system group is no target for saving, so the name "Shared" leads to a new custom group
    // beside it. The added signal is how the test gets hold of that group.
    manager.savePreset(source, "Shared", "New", "");  // only a system group has that name
    ASSERT_EQ(groupAdded.count(), 1);
    PresetGroup* created = groupAdded[0][0].value<PresetGroup*>();
    EXPECT_FALSE(created->system);
    ASSERT_EQ(created->presets().size(), 1);
    // Saved names and descriptions are stored under the "user" key rather than a language code.
    EXPECT_EQ(created->presets()[0]->names.value("user"), "New");
    EXPECT_EQ(created->presets()[0]->descriptions.value("user"), "");
    EXPECT_EQ(created->presets()[0]->params(0)->TCC, 33);

    // "mine" finds "Mine" regardless of case, and the preset named Kept is overwritten in place,
    // with TCC going from 5 to 33. An empty description leaves the stored one alone instead of
    // erasing it.
    manager.savePreset(source, "mine", "Kept", "");
    const SharedPreset kept = custom->presets()[0];
    EXPECT_EQ(kept->params(0)->TCC, 33);
    EXPECT_EQ(kept->descriptions.value("user"), "old description");
    EXPECT_EQ(scenes->presets()[0]->params(0)->TCC, 33);  // the scene preset follows its default
}

TEST(PresetManager, SidecarOperationsDoNothing) {
    PresetManager manager;
    QString group = "g", name = "n", description = "d";
    int uid = 5;
    // The first four arguments are passed as variables so that a write through them would show;
    // group and uid are checked to be as before.
    manager.getDataToSavePreset(group, uid, name, description, makePreset("x"));
    EXPECT_EQ(group, "g");
    EXPECT_EQ(uid, 5);
    // The result is a new blank preset, never null, and the arguments are ignored: uid stays 0
    // although 1 was passed.
    const SharedPreset preset = manager.recreatePresetFromSavedData("g", 1, "n", "d", nullptr);
    ASSERT_TRUE(preset);
    EXPECT_TRUE(preset->names.isEmpty());
    EXPECT_EQ(preset->uid, 0);
}
