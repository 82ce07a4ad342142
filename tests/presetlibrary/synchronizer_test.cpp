// The presets-folder synchronizer over a temporary folder with short delays.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "Environment.h"
#include "PresetFile.h"
#include "PresetFileSystemSynchronizer.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "QLMVParams.h"
#include "presetfiles_support.h"
#include "presetlibrary_support.h"

namespace {

// Each test gets a new fixture, so folders and registry start empty. A test fills the folders,
// calls start(), adds any built-in files and then calls watch(), which loads the registry before
// it returns. Registry edits reach the disk within the call that makes them, so files are read
// back at once. Changes made through writeBytes() come in by way of the watcher and need a running
// event loop. The synchronizer is a local of the test body and so goes before the registry it is
// connected to.
class SynchronizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(builtIns.isValid());
        // Settings outlive a single test. A model name stored by a category test would otherwise
        // still steer the choice in the next one.
        QSettings().remove(QStringLiteral("lastSdGroupName"));
    }

    QString folderFile(const QString& name) const { return QDir(presets.path()).filePath(name); }
    QStringList folderEntries() const { return QDir(presets.path()).entryList(QDir::Files); }
    QString builtInFile(const QString& name) const { return QDir(builtIns.path()).filePath(name); }

    // A synchronizer on the temporary folder with the registry connected.
    std::unique_ptr<PresetFileSystemSynchronizer> start(int startupDelay = 0) {
        // Loading is left to the caller's watch(), so that built-in files can still be set and a
        // signal spy attached before the first load.
        auto sync = std::make_unique<PresetFileSystemSynchronizer>();
        sync->setWatchedDirectory(presets.path());
        sync->setStartupDelay(startupDelay);
        // A small value keeps settle() quick, because each of the synchronizer's own writes starts
        // a wait of this length before the watcher is open again.
        sync->setReopenDelay(20);
        sync->setSynchronizedPresetManager(&registry);
        return sync;
    }

    // Delivers the watcher's notices of what was written so far and waits for the delayed steps
    // they and the synchronizer's own writes start (the watcher's reopening).
    static bool settle(const QObject* sync) {
        // Pending notices have to arrive first, since they start the timers looked at below.
        // Without this round the wait could find no active timer and end at once.
        QCoreApplication::processEvents();
        const bool done = QTest::qWaitFor(
            [sync] {
                // Timers count only when they are children of the synchronizer, at any depth. A
                // delayed step run by a timer without that parent would not be waited for.
                for (const QTimer* timer : sync->findChildren<QTimer*>())
                    if (timer->isActive()) return false;
                return true;
            },
            10000);
        // The last timer may have queued further events, which are delivered here. The result is
        // false when a timer was still active after ten seconds, so callers assert on it.
        QCoreApplication::processEvents();
        return done;
    }

    // Parses the file from disk, independent of what the registry holds. The groups in the result
    // belong to the caller, which is why the tests end with qDeleteAll() on them.
    static PresetFile read(const QString& path) {
        return PresetFile::fromFile(path, false, false, false);
    }

    // The presets location, which the registry's own file moves use too.
    PresetsFolder presets;
    // Kept apart from the watched folder, so that built-in files are not loaded a second time as
    // folder groups and do not show up in folderEntries().
    QTemporaryDir builtIns;
    PresetManager registry;
};

// Built-in groups keep the order of the file list, here b before a, while folder groups are sorted
// over all their files. The suffix is matched by case, so both .PRESET files are left out, as is
// the .xml file.
TEST_F(SynchronizerTest, BuiltInGroupsComeFirstThenFolderGroupsSortedByCodeUnit) {
    writeBytes(builtInFile("b.preset"), presetFileText({{"Zeta", {"Z1"}}}, {"Loose"}));
    writeBytes(builtInFile("a.preset"), presetFileText({{"Alpha", {"A1", "A2"}}}));
    writeBytes(builtInFile("caps.PRESET"), presetFileText({{"Caps", {"C"}}}));
    writeBytes(folderFile("one.preset"), presetFileText({{"beta", {"b"}}, {"Delta", {"d"}}}));
    writeBytes(folderFile("two.preset"), presetFileText({{"Charlie", {"c"}}, {"Delta", {"d2"}}}));
    writeBytes(folderFile("ignored.xml"), presetFileText({{"Xml", {"x"}}}));
    writeBytes(folderFile("upper.PRESET"), presetFileText({{"Upper", {"u"}}}));

    auto sync = start();
    sync->setBuiltInPresetFiles(
        {builtInFile("b.preset"), builtInFile("a.preset"), builtInFile("caps.PRESET")});
    QSignalSpy loaded(sync.get(), &PresetFileSystemSynchronizer::presetsLoaded);
    sync->watch();
    // The signal is already there without any event processing: the first load happens inside
    // watch().
    ASSERT_EQ(loaded.count(), 1);

    const QStringList names = groupNames(registry.groups());
    // Two built-in groups and four folder groups. "Loose" is a preset outside any group and adds
    // none. The assertion also protects the mid() calls below from a short list.
    ASSERT_EQ(names.size(), 6) << names.join(", ").toStdString();
    EXPECT_EQ(names.mid(0, 2), (QStringList{"Zeta", "Alpha"}));
    // Upper case before lower case; two groups of one name stay two groups.
    EXPECT_EQ(names.mid(2), (QStringList{"Charlie", "Delta", "Delta", "beta"}));

    // Built-in groups are locked at both levels, the group and each preset in it, so neither kind
    // of edit can lead to a write into a built-in file.
    for (PresetGroup* group : registry.groups().mid(0, 2)) {
        EXPECT_TRUE(group->system);
        EXPECT_TRUE(group->isReadOnly());
        EXPECT_FALSE(group->isErasable());
        for (const SharedPreset& preset : group->presets()) EXPECT_TRUE(preset->readonly);
    }
    for (PresetGroup* group : registry.groups().mid(2)) {
        EXPECT_FALSE(group->system);
        EXPECT_TRUE(group->isErasable());
        EXPECT_FALSE(group->isReadOnly());
    }
}

// No file list is set here, so the single group shows two things: the directory is searched, and
// no built-in files are loaded unless they are asked for.
TEST_F(SynchronizerTest, BuiltInDirectoryAddsFurtherFiles) {
    writeBytes(builtInFile("extra.preset"), presetFileText({{"Extra", {"e"}}}));
    auto sync = start();
    sync->setBuiltInPresetDirectory(builtIns.path());
    sync->watch();
    ASSERT_EQ(registry.groups().size(), 1);
    EXPECT_TRUE(registry.groups().first()->isReadOnly());
}

// Filling the registry changes it, and registry changes are what the synchronizer writes out.
// During a load that must stay silent, or each start would rewrite the user's files.
TEST_F(SynchronizerTest, TheRegistryTakingOverALoadWritesNothing) {
    const QByteArray original = presetFileText({{"Mine", {"p"}}});
    writeBytes(folderFile("Mine.preset"), original);
    auto sync = start();
    sync->watch();
    ASSERT_EQ(registry.groups().size(), 1);
    // Comparing bytes rather than parsed groups also catches a rewrite that keeps the content but
    // changes the formatting.
    EXPECT_EQ(readFile(folderFile("Mine.preset")), original);
    EXPECT_EQ(folderEntries(), QStringList{"Mine.preset"});
}

// One file can hold several groups and loose presets, and a write replaces the whole file. Writing
// only the changed group would lose "Second" and "Loose one".
TEST_F(SynchronizerTest, AChangedPresetRewritesItsGroupTogetherWithItsFileMates) {
    writeBytes(folderFile("shared.preset"),
               presetFileText({{"First", {"f1"}}, {"Second", {"s1"}}}, {"Loose one"}));
    auto sync = start();
    sync->watch();
    ASSERT_EQ(registry.groups().size(), 2);
    PresetGroup* first = registry.group(QStringLiteral("First"));
    ASSERT_TRUE(first);
    SharedPreset preset = first->presets().first();
    preset->setName(QStringLiteral("Renamed"), QStringLiteral("user"));
    // The notice the synchronizer acts on. The write is finished when the emit returns, so the
    // file can be read on the next line without running the event loop.
    emit preset->changed();

    PresetFile file = read(folderFile("shared.preset"));
    ASSERT_EQ(file.groups().size(), 2);
    EXPECT_EQ(groupNames(file.groups()), (QStringList{"First", "Second"}));
    EXPECT_EQ(file.groups().first()->presets().first()->name(), QStringLiteral("Renamed"));
    ASSERT_EQ(file.ungroupedPresets().size(), 1);
    EXPECT_EQ(file.ungroupedPresets().first()->name(), QStringLiteral("Loose one"));
    qDeleteAll(file.groups());
}

// File names are compared without regard to case, as some file systems do. "Mine" finds
// mine.preset taken and moves on to "Mine 2.preset".
TEST_F(SynchronizerTest, AGroupWithoutAFileGetsAFreeFileName) {
    // "mine.preset" belongs to a group of another name; the new group must not take it.
    writeBytes(folderFile("mine.preset"), presetFileText({{"Other", {"o"}}}));
    auto sync = start();
    sync->watch();
    PresetGroup* created = makeGroup(QStringLiteral("Mine"), {"n"});
    // Adding the group makes the synchronizer choose a file name, store it in the group and write
    // the file, all before the call returns.
    registry.sortedAddGroup(created);

    EXPECT_EQ(QFileInfo(created->fileName()).fileName(), QStringLiteral("Mine 2.preset"));
    // The file with the similar name must still hold its own group, which shows that it was
    // neither overwritten nor merged with the new one.
    PresetFile other = read(folderFile("mine.preset"));
    EXPECT_EQ(groupNames(other.groups()), QStringList{"Other"});
    PresetFile mine = read(folderFile("Mine 2.preset"));
    EXPECT_EQ(groupNames(mine.groups()), QStringList{"Mine"});
    qDeleteAll(other.groups());
    qDeleteAll(mine.groups());

    // A second new group of the same name avoids the first one's file as well.
    PresetGroup* again = makeGroup(QStringLiteral("MINE"), {"m"});
    registry.sortedAddGroup(again);
    // For "MINE" both mine.preset and "Mine 2.preset" are taken when case is ignored, so the next
    // free number is 3.
    EXPECT_EQ(QFileInfo(again->fileName()).fileName(), QStringLiteral("MINE 3.preset"));
}

// What happens to the file depends on who else lives in it: a file with no other group is deleted,
// a shared one is rewritten without the removed group. The file is found by the name stored in the
// group, not by one built from the group's name.
TEST_F(SynchronizerTest, RemovingAGroupDeletesItsOwnFileOnly) {
    writeBytes(folderFile("a.preset"), presetFileText({{"Alone", {"a"}}}));
    writeBytes(folderFile("pair.preset"), presetFileText({{"Left", {"l"}}, {"Right", {"r"}}}));
    // A file of the sanitized name that is not the group's own file stays.
    writeBytes(folderFile("Left.preset"), presetFileText({{"Unrelated", {"u"}}}));
    auto sync = start();
    sync->watch();

    registry.removeGroup(registry.group(QStringLiteral("Alone")));
    EXPECT_FALSE(QFileInfo::exists(folderFile("a.preset")));

    // "Left" came from pair.preset. Left.preset only looks like its file and holds another group,
    // so it must survive.
    registry.removeGroup(registry.group(QStringLiteral("Left")));
    EXPECT_TRUE(QFileInfo::exists(folderFile("Left.preset")));
    PresetFile pair = read(folderFile("pair.preset"));
    EXPECT_EQ(groupNames(pair.groups()), QStringList{"Right"});
    qDeleteAll(pair.groups());

    // A group whose file lies outside the folder never removes it.
    QTemporaryDir elsewhere;
    const QString outside = QDir(elsewhere.path()).filePath("out.preset");
    writeBytes(outside, presetFileText({{"Out", {"o"}}}));
    PresetGroup* foreign = makeGroup(QStringLiteral("Out"), {"o"});
    // Gives the group a file of its own outside the watched folder, which is the one thing that
    // should keep the removal below from deleting it.
    foreign->setFileName(outside);
    foreign->setReadOnly(true);  // keeps the add from writing
    registry.sortedAddGroup(foreign);
    registry.removeGroup(foreign);
    EXPECT_TRUE(QFileInfo::exists(outside));
}

// Two separate locks are tried: the flag of a single group, then the mode of the whole
// synchronizer.
TEST_F(SynchronizerTest, ReadOnlyFolderGroupsAndReadOnlyModeWriteNothing) {
    auto sync = start();
    sync->watch();
    PresetGroup* locked = makeGroup(QStringLiteral("Locked"), {"l"});
    locked->setReadOnly(true);
    registry.sortedAddGroup(locked);
    EXPECT_TRUE(folderEntries().isEmpty());

    sync->setReadOnly(true);
    // This group is writable itself, so only the synchronizer's mode can be what holds the write
    // back.
    registry.sortedAddGroup(makeGroup(QStringLiteral("Quiet"), {"q"}));
    EXPECT_TRUE(folderEntries().isEmpty());
}

// A preset without a group has no file to go to, so the call has to return without creating one.
TEST_F(SynchronizerTest, SaveParentPresetGroupIgnoresAPresetWithoutGroup) {
    auto sync = start();
    sync->watch();
    // With deleteLater as the deleter, dropping the last reference hands the object to the event
    // loop instead of destroying it on the spot.
    SharedPreset loose(new Preset, &QObject::deleteLater);
    sync->saveParentPresetGroup(loose);
    EXPECT_TRUE(folderEntries().isEmpty());
}

// The delay puts off watching, not loading: the first load comes at once, and files that appear
// before watching begins wait for the next reload.
TEST_F(SynchronizerTest, OutsideChangesReloadAfterTheStartupDelayOnly) {
    writeBytes(folderFile("a.preset"), presetFileText({{"A", {"a"}}}));
    auto sync = start(400);
    QSignalSpy loaded(sync.get(), &PresetFileSystemSynchronizer::presetsLoaded);
    sync->watch();
    ASSERT_EQ(loaded.count(), 1);

    // Within the start-up delay: not noticed, also once watching.
    writeBytes(folderFile("b.preset"), presetFileText({{"B", {"b"}}}));
    QCoreApplication::processEvents();
    EXPECT_EQ(loaded.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sync->isWatching(); }, 5000));
    // Watching has just begun with b.preset already in the folder. It must count as part of the
    // starting state and not as news, so the count stays at one after everything has settled.
    ASSERT_TRUE(settle(sync.get()));
    EXPECT_EQ(loaded.count(), 1);

    // Later the same kind of change reloads.
    writeBytes(folderFile("c.preset"), presetFileText({{"C", {"c"}}}));
    // One write can bring several notices, such as the new entry and then its content, so more
    // than one reload is allowed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() >= 2; }, 3000));
    // B is here as well, although its arrival went unnoticed, because a reload reads the whole
    // folder again.
    EXPECT_EQ(groupNames(registry.groups()), (QStringList{"A", "B", "C"}));

    // A rewrite of a watched file by someone else reloads too.
    const int before = loaded.count();
    writeBytes(folderFile("a.preset"), presetFileText({{"A", {"a", "a2"}}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() > before; }, 3000));
    EXPECT_EQ(registry.group(QStringLiteral("A"))->presets().size(), 2);
}

// The watcher sees the synchronizer's own writes like any others. If they caused a reload, every
// edit would replace the registry's content under the user's hands.
TEST_F(SynchronizerTest, OwnWritesNeverReloadAndAReloadKeepsOpenGroups) {
    writeBytes(folderFile("a.preset"), presetFileText({{"A", {"a"}}}));
    writeBytes(folderFile("b.preset"), presetFileText({{"B", {"b"}}}));
    auto sync = start();
    QSignalSpy loaded(sync.get(), &PresetFileSystemSynchronizer::presetsLoaded);
    sync->watch();
    // The writes below prove something only while the folder is being watched.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sync->isWatching(); }, 5000));

    // A new group file, a changed file and a deleted one, all written by the synchronizer.
    registry.sortedAddGroup(makeGroup(QStringLiteral("New"), {"n"}));
    SharedPreset preset = registry.group(QStringLiteral("A"))->presets().first();
    preset->setName(QStringLiteral("a-renamed"), QStringLiteral("user"));
    emit preset->changed();
    registry.removeGroup(registry.group(QStringLiteral("B")));
    ASSERT_TRUE(settle(sync.get()));
    // Notices after the re-open delay find nothing new either.
    SharedPreset added(new Preset, &QObject::deleteLater);
    added->setName(QStringLiteral("x"), QStringLiteral("en"));
    // Another write of its own, made after the watcher has been through its pause and is open
    // again.
    registry.group(QStringLiteral("New"))->appendPreset(added);
    ASSERT_TRUE(settle(sync.get()));
    EXPECT_EQ(loaded.count(), 1);

    // A registry rename moves the file; that is no outside change either.
    registry.renameGroup(registry.group(QStringLiteral("New")), QStringLiteral("Newer"));
    ASSERT_TRUE(settle(sync.get()));
    EXPECT_EQ(loaded.count(), 1);

    registry.group(QStringLiteral("A"))->expand();
    writeBytes(folderFile("c.preset"), presetFileText({{"C", {"c"}}}));
    // The one outside change brings exactly one further load, so none of the earlier own writes
    // was still waiting to be noticed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() == 2; }, 3000));
    // An open group stays open across the reload, while a group seen for the first time starts
    // closed.
    EXPECT_TRUE(registry.group(QStringLiteral("A"))->isExpanded());
    EXPECT_FALSE(registry.group(QStringLiteral("C"))->isExpanded());
    // This list was read back from disk, so it also confirms that B's file is gone and that the
    // rename reached the files.
    EXPECT_EQ(groupNames(registry.groups()), (QStringList{"A", "C", "Newer"}));
}

TEST_F(SynchronizerTest, StopSilencesTheWatcherOnceWatching) {
    auto sync = start();
    QSignalSpy loaded(sync.get(), &PresetFileSystemSynchronizer::presetsLoaded);
    sync->watch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sync->isWatching(); }, 5000));
    // Called only after watching has begun, so this covers closing a live watcher and not
    // cancelling the start-up delay.
    sync->stop();
    EXPECT_FALSE(sync->isWatching());
    writeBytes(folderFile("x.preset"), presetFileText({{"X", {"x"}}}));
    // Gives a notice every chance to arrive. Without it the unchanged count would only show that
    // no event had been processed yet.
    ASSERT_TRUE(settle(sync.get()));
    EXPECT_EQ(loaded.count(), 1);
}

// Adds built-in groups that carry a model id, from which the registry's category group is chosen.
class CategoryGroupTest : public SynchronizerTest {
protected:
    void writeModels() {
        // "Plain" stands first but has no model id, so picking simply the first group would be
        // noticed. The other two share one id, so only their names tell them apart.
        writeBytes(builtInFile("models.preset"), presetFileText({{"Plain", {"p"}},
                                                                 {"Universal", {"u"}, "20211221"},
                                                                 {"Pro", {"q"}, "20211221"}}));
    }
};

TEST_F(CategoryGroupTest, TheStoredModelIsFoundIgnoringCaseElseTheFirstInstalled) {
    // Has to be alive before watch(), because the choice is made during the load and no model is
    // chosen without an engine.
    SceneEngine engine;
    ASSERT_TRUE(engine.loaded()) << "the scene engine of the AI engine library did not load";
    writeModels();
    {
        // The inner block ends this synchronizer before a second one is connected to the same
        // registry, so that two never act on it at once.
        auto sync = start();
        sync->setBuiltInPresetFiles({builtInFile("models.preset")});
        sync->watch();
        ASSERT_TRUE(registry.categoryPresetGroup());
        // SetUp() removed the stored name, so this is the fallback: the first group that has an
        // installed model.
        EXPECT_EQ(registry.categoryPresetGroup()->name(QString()), QStringLiteral("Universal"));
    }
    QSettings().setValue(QStringLiteral("lastSdGroupName"), QStringLiteral("pRO"));
    auto sync = start();
    sync->setBuiltInPresetFiles({builtInFile("models.preset")});
    sync->watch();
    ASSERT_TRUE(registry.categoryPresetGroup());
    EXPECT_EQ(registry.categoryPresetGroup()->name(QString()), QStringLiteral("Pro"));

    // A name that is gone falls back to the first installed model.
    QSettings().setValue(QStringLiteral("lastSdGroupName"), QStringLiteral("Gone"));
    // Reloads directly, without the watcher, and reads the stored name anew.
    sync->loadPresets();
    ASSERT_TRUE(registry.categoryPresetGroup());
    EXPECT_EQ(registry.categoryPresetGroup()->name(QString()), QStringLiteral("Universal"));
}

// The files are those of the previous test and only the engine is absent, so the null result comes
// from that alone.
TEST_F(CategoryGroupTest, WithoutASceneEngineNoModelIsChosen) {
    writeModels();
    auto sync = start();
    sync->setBuiltInPresetFiles({builtInFile("models.preset")});
    sync->watch();
    EXPECT_FALSE(registry.categoryPresetGroup());
}

}  // namespace

namespace {

// The program's own built-in files: the groups, their models and preset counts.
TEST(BuiltInPresets, TheNineFilesLoadInOrderWithTheirModels) {
    SceneEngine engine;
    ASSERT_TRUE(engine.loaded()) << "the scene engine of the AI engine library did not load";
    // An empty folder of its own, so that each group counted below comes from the built-in files.
    PresetsFolder presets;
    PresetManager registry;
    PresetFileSystemSynchronizer sync;
    sync.setWatchedDirectory(presets.path());
    sync.setBuiltInPresetFiles(PresetFileSystemSynchronizer::defaultBuiltInPresetFiles());
    sync.setSynchronizedPresetManager(&registry);
    sync.watch();

    // One row for each group in load order. The loop compares by position, so reordering the
    // built-in files means reordering the rows.
    struct Expected {
        const char* name;
        const char* uuid;
        int presets;
    };
    const Expected expected[] = {{"Universal", "20211221", 52},
                                 {"Pro", "20211221", 45},
                                 {"School and Sports", "5000200", 24},
                                 {"Attractions and Cruise Lines", "5000300", 20},
                                 {"Landscapes", "", 7},
                                 {"Objects", "", 4},
                                 {"People", "", 17},
                                 {"Other", "", 8},
                                 {"Retouching 2.0", "", 2}};
    // Ends the test on a mismatch, since the loops below index the groups up to 8.
    ASSERT_EQ(registry.groups().size(), 9);
    for (int i = 0; i < 9; ++i) {
        PresetGroup* group = registry.groups()[i];
        EXPECT_EQ(group->name(QStringLiteral("en")), QLatin1String(expected[i].name)) << i;
        EXPECT_EQ(group->uuid(), QLatin1String(expected[i].uuid)) << i;
        EXPECT_EQ(group->presets().size(), expected[i].presets) << i;
        EXPECT_TRUE(group->system && group->isReadOnly()) << i;
    }
    // The scene classes of our engine each have a root preset in the AI-model groups.
    for (int i = 0; i < 3; ++i)
        for (int sceneClass = 0; sceneClass < 4; ++sceneClass)
            EXPECT_TRUE(registry.groups()[i]->presetByGuid(sceneClass)) << i << " " << sceneClass;
    ASSERT_TRUE(registry.categoryPresetGroup());
    EXPECT_EQ(registry.categoryPresetGroup()->name(QString()), QStringLiteral("Universal"));
    // The start preset that the main window asks for is there.
    const SharedPreset start = registry.preset(QStringLiteral("Vivra '21"));
    // A null pointer here means that no preset of that name exists, so the test stops before
    // following it.
    ASSERT_TRUE(start);
    EXPECT_EQ(start->group->name(QString()), QStringLiteral("Other"));

    // The Retouching 2.0 pair differs only in the switch; repeated keys read as one.
    PresetGroup* retouching = registry.groups()[8];
    ASSERT_EQ(retouching->presets().size(), 2);
    const SharedPreset fresh = retouching->presets()[0];
    const SharedPreset current = retouching->presets()[1];
    EXPECT_EQ(fresh->name(QString()), "Default New");
    EXPECT_EQ(current->name(QString()), "Default Current");
    const LMVParams& n = *fresh->params(0);
    const LMVParams& c = *current->params(0);
    EXPECT_TRUE(n.bComplexionAdjustment);
    EXPECT_FALSE(c.bComplexionAdjustment);
    for (const LMVParams* p : {&n, &c}) {
        EXPECT_TRUE(p->bGroupFace && p->fbTeethOn && p->fbDepthVolumeOn);
        EXPECT_EQ(p->fbTeeth, 60);
        EXPECT_EQ(p->fbDepthVolume, 70);
        // The file counts this choice from one and the field from zero, so the stored 1 reads as
        // 0.
        EXPECT_EQ(p->fbLipSharpType, 0);  // stored as 1
        EXPECT_EQ(p->fbCatchlightMode, 1);
        EXPECT_EQ(p->fbSmooth, 40);
        EXPECT_EQ(p->fbBlemish, 80);
        EXPECT_EQ(p->fbEyeCircles, 50);
        EXPECT_FALSE(p->bGroupMakeup);
        // The value is above 2147483647, so it survives only in an unsigned 32-bit field.
        EXPECT_EQ(p->colorBlush, 4294799729u);
        EXPECT_EQ(p->redeye, 0);
    }
    EXPECT_EQ(fresh->paramsStack()->params[2].iFinishExposure, -25);
    EXPECT_TRUE(fresh->paramsStack()->masks[2].invert);
    EXPECT_FALSE(fresh->paramsStack()->masks[1].invert);
}

}  // namespace

TEST_F(SynchronizerTest, UnreadableFilesAreNamedWithTheirReasonAtStartAndWhenTheyArrive) {
    writeBytes(folderFile("good.preset"), presetFileText({{"Good", {"g"}}}));
    QByteArray cut = presetFileText({{"Cut", {"c1"}}, {"Lost", {"l"}}});
    // Cuts the text twenty bytes before the second group's name. What is left ends in the middle
    // of the document with elements still open, which no XML reader accepts.
    cut.truncate(cut.indexOf("Lost") - 20);
    writeBytes(folderFile("cut.preset"), cut);
    auto sync = start(0);
    // Attached before watch(), because the first list of problems is sent during that call.
    QSignalSpy problems(sync.get(), &PresetFileSystemSynchronizer::readProblemsChanged);
    sync->watch();
    ASSERT_EQ(problems.count(), 1);
    // The signal carries the complete current list and not just what was added, so its last
    // emission can be compared with readProblems().
    QStringList named = problems.last().at(0).toStringList();
    ASSERT_EQ(named.size(), 1) << named.join('\n').toStdString();
    // The file, where its text breaks off, and why; the rest loads as ever.
    EXPECT_TRUE(named.first().startsWith(folderFile("cut.preset") + ", line "))
        << named.first().toStdString();
    EXPECT_TRUE(named.first().contains("column"));
    EXPECT_EQ(sync->readProblems(), named);
    EXPECT_NE(registry.group(QStringLiteral("Good")), nullptr);

    // A file that arrives later while the folder is watched.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sync->isWatching(); }, 3000));
    writeBytes(folderFile("text.preset"), "this is no preset file");
    // The size is checked as well as the count, because a notice may come before the new file has
    // been read in its final form.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return problems.count() >= 2 && problems.last().at(0).toStringList().size() == 2; },
        3000));
    named = problems.last().at(0).toStringList();
    EXPECT_TRUE(named.at(1).startsWith(folderFile("text.preset") + ", line 1"))
        << named.join('\n').toStdString();

    // Mended files are named no more.
    writeBytes(folderFile("cut.preset"), presetFileText({{"Cut", {"c1"}}}));
    QFile::remove(folderFile("text.preset"));
    // Mending one file and deleting the other may be seen by separate reloads, so the wait is for
    // the list to become empty and not for a number of signals.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sync->readProblems().isEmpty(); }, 3000));
    EXPECT_TRUE(problems.last().at(0).toStringList().isEmpty());
}
