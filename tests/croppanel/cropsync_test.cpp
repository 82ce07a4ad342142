// The crop preset registry and the folder synchronizer, in a temporary folder with short delays.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "CropPresetFileSystemSynchronizer.h"
#include "CropPresetManager.h"
#include "crop_test_support.h"

namespace {

// Exercises the synchronizer in both directions. A change in the registry reaches the folder
// before the call returns, so files can be checked on the next line. A change in the folder
// reaches the registry through a watcher and timers, so those tests wait in the event loop with a
// time limit. Loading replaces the whole list and shows up as presetsChanged, which the tests
// count to tell a reload from silence.
QStringList names(const QList<SharedCropPreset>& presets) {
    QStringList out;
    for (const SharedCropPreset& p : presets) out << p->name();
    return out;
}

// Lists plain files only, sorted by name: subfolders and hidden files do not appear, even if their
// name ends in .crop.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Returns void because ASSERT_TRUE needs it. The file is flushed and closed when f goes out of
// scope, so the content is on disk once the call returns.
void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// The smallest preset used here: a name and nothing else. The name goes in unescaped, so it must
// not contain characters that are special in XML.
QByteArray presetXml(const QString& name) {
    return "<cropPreset><names><name locale=\"user\">" + name.toUtf8() +
           "</name></names></cropPreset>";
}

// Registry order, which is the order of the built-in files. Presets from the folder follow after
// these six.
const QStringList kBuiltInNames = {"4x5 Full body pose",         "4x5 Headshot",
                                   "4x5 Portrait crop centered", "Square low crop",
                                   "3x4 Default crop",           "2x3 Default crop"};

// The watched folder is a subfolder that does not exist yet, so a test can see it being created
// and can look beside it for stray files. The synchronizer is declared last and so goes first,
// while registry and folder still exist.
struct Synced {
    QTemporaryDir dir;
    QString folder = dir.filePath("crop");
    CropPresetManager registry;
    CropPresetFileSystemSynchronizer sync;
    explicit Synced(bool watchNow = true) {
        sync.setWatchedDirectory(folder);
        sync.setBuiltInPresetFiles(CropPresetFileSystemSynchronizer::defaultBuiltInPresetFiles());
        sync.setSynchronizedPresetManager(&registry);
        // Milliseconds: the wait before watching starts, then the quiet period after own writes.
        // Set before watch(), which loads the presets at once but begins to observe the folder
        // only after the first delay.
        sync.setDelays(150, 100);
        if (watchNow) sync.watch();
    }
    QStringList userNames() const {
        QStringList out;
        for (const SharedCropPreset& p : registry.presets())
            if (!p->builtIn) out << p->name();
        return out;
    }
};

TEST(CropPresetManager, SignalsOfEachChange) {
    CropPresetManager registry;
    QSignalSpy all(&registry, &CropPresetManager::presetsChanged);
    QSignalSpy added(&registry, &CropPresetManager::presetAdded);
    QSignalSpy removed(&registry, &CropPresetManager::presetRemoved);
    QSignalSpy changed(&registry, &CropPresetManager::presetChanged);
    SharedCropPreset a = named("A"), b = named("B"), stray = named("S");
    registry.setPresets({a});
    EXPECT_EQ(all.count(), 1);
    // Replacing the list is reported once as a whole, not as single additions and removals.
    EXPECT_EQ(added.count() + removed.count(), 0);
    registry.appendPreset(b);
    EXPECT_EQ(added.count(), 1);
    a->setName("A2", "user");
    EXPECT_EQ(changed.count(), 1);
    // Removing a preset that is not in the registry, or a null one, is silently ignored.
    registry.removePreset(stray);
    registry.removePreset({});
    EXPECT_EQ(removed.count(), 0);
    registry.removePreset(b);
    EXPECT_EQ(removed.count(), 1);
    b->setName("B2", "user");  // no longer relayed
    EXPECT_EQ(changed.count(), 2 - 1);
    registry.setPresets({});
    a->setName("A3", "user");  // the old connections are gone
    EXPECT_EQ(changed.count(), 1);
    // The preset a was last renamed to A3, so two entries now share that name and the lookup has
    // to pick by position.
    registry.setPresets({a, named("A3")});
    EXPECT_EQ(registry.preset("A3"), a);  // the first match
    // The lookup distinguishes upper and lower case.
    EXPECT_FALSE(registry.preset("a3"));
}

TEST(CropPresetSync, NoFolderGivesTheSixBuiltInsInOrder) {
    Synced s;
    EXPECT_EQ(names(s.registry.presets()), kBuiltInNames);
    for (const SharedCropPreset& p : s.registry.presets()) {
        EXPECT_TRUE(p->builtIn);
        EXPECT_EQ(p->kind, CropPreset::HeadCropKind);
    }
    // One built-in is checked value by value, to show that the numbers come from its file and are
    // not defaults.
    SharedCropPreset two = s.registry.preset("2x3 Default crop");
    EXPECT_EQ(two->headCropProperties.type, 3);
    EXPECT_DOUBLE_EQ(two->headCropProperties.headSize, 2.1375);
    EXPECT_DOUBLE_EQ(two->headCropProperties.offY, 13.8);
    EXPECT_EQ(two->headCropProperties.uiAR, 10);
    EXPECT_TRUE(QFileInfo(s.folder).isDir());  // made before it is watched
}

TEST(CropPresetSync, LoadSortsFolderPresetsAndSkipsBadFiles) {
    // Built without Synced, since the files have to lie in the folder before the first load.
    QTemporaryDir dir;
    const QString folder = dir.filePath("crop");
    QDir().mkpath(folder);
    writeFile(folder + "/b.crop", presetXml("B"));
    writeFile(folder + "/a.crop", presetXml("a"));
    writeFile(folder + "/c.crop", presetXml("C"));
    writeFile(folder + "/h.crop", presetXml("4x5 Headshot"));
    // Bad candidates, each for a reason of its own: cut off XML, a wrong root element, a wrong
    // extension, a hidden file and a folder with a matching name. None may stop the others from
    // loading.
    writeFile(folder + "/broken.crop", "<cropPreset><names>");
    writeFile(folder + "/root.crop", "<preset/>");
    writeFile(folder + "/notes.txt", presetXml("Text"));
    writeFile(folder + "/.hidden.crop", presetXml("Hidden"));
    QDir().mkpath(folder + "/sub.crop");
    CropPresetManager registry;
    CropPresetFileSystemSynchronizer sync;
    sync.setWatchedDirectory(folder);
    sync.setBuiltInPresetFiles(CropPresetFileSystemSynchronizer::defaultBuiltInPresetFiles());
    sync.setSynchronizedPresetManager(&registry);
    sync.loadPresets();
    // Sorted by preset name and by character code: digits, then capitals, then small letters. By
    // file name, a would have come first and the headshot last.
    EXPECT_EQ(names(registry.presets()),
              kBuiltInNames + QStringList({"4x5 Headshot", "B", "C", "a"}));
    // The folder preset of the same name is kept too, but the built-ins stand first, so the lookup
    // returns the built-in.
    EXPECT_TRUE(registry.preset("4x5 Headshot")->builtIn);
    EXPECT_TRUE(QFile::exists(folder + "/broken.crop"));  // left on disk
    for (const SharedCropPreset& p : registry.presets()) EXPECT_TRUE(p);
}

TEST(CropPresetSync, OneFilePerPreset) {
    Synced s;
    SharedCropPreset a = named("Alpha");
    s.registry.appendPreset(a);
    EXPECT_EQ(filesIn(s.folder), QStringList{"Alpha.crop"});
    // Saving writes the path back into the preset; later renames and removals use it to find the
    // old file.
    EXPECT_EQ(QDir::cleanPath(a->filePath), s.folder + "/Alpha.crop");

    // A name change deletes the old file.
    a->setName("Beta", "user");
    EXPECT_EQ(filesIn(s.folder), QStringList{"Beta.crop"});

    // Another preset whose name sanitises to the same file name gets " 2".
    SharedCropPreset b = named("Beta?");
    s.registry.appendPreset(b);
    // The question mark is dropped from the file name, which would give Beta.crop, already held by
    // a.
    EXPECT_EQ(filesIn(s.folder), (QStringList{"Beta 2.crop", "Beta.crop"}));
    EXPECT_EQ(QFileInfo(b->filePath).fileName(), "Beta 2.crop");
    // Saving again keeps each preset on its file.
    a->setName("Beta", "user");
    EXPECT_EQ(QFileInfo(a->filePath).fileName(), "Beta.crop");
    EXPECT_EQ(QFileInfo(b->filePath).fileName(), "Beta 2.crop");

    // Deletion removes the remembered file only.
    s.registry.removePreset(b);
    EXPECT_EQ(filesIn(s.folder), QStringList{"Beta.crop"});

    // Built-ins are never written, the others are all rewritten.
    s.registry.preset("Square low crop")->setName("Changed built-in", "user");
    EXPECT_EQ(filesIn(s.folder), QStringList{"Beta.crop"});

    // A rename through removal and append leaves only the new file.
    s.registry.removePreset(a);
    // Outside the registry the rename is not relayed and nothing is written. The removal has
    // already deleted Beta.crop, and the append writes Gamma.crop.
    a->setName("Gamma", "user");
    s.registry.appendPreset(a);
    EXPECT_EQ(filesIn(s.folder), QStringList{"Gamma.crop"});
    s.registry.removePreset(a);
    EXPECT_TRUE(filesIn(s.folder).isEmpty());
}

TEST(CropPresetSync, FileNamesStayInTheFolder) {
    EXPECT_EQ(cropPresetFileBaseName("...hidden"), "hidden");
    // Without the slashes the text is ....etcpasswd, and its leading dots go as in the case above.
    // The result is a single name that can neither climb out of the folder nor be hidden.
    EXPECT_EQ(cropPresetFileBaseName("../../etc/passwd"), "etcpasswd");
    // Nothing is left after the dots, so a fixed name stands in.
    EXPECT_EQ(cropPresetFileBaseName(".."), "preset");
    EXPECT_EQ(cropPresetFileBaseName("  a   b "), "a b");
    const QString longName = QString(150, QChar(0x00E9));  // two bytes each
    // The limit counts UTF-8 bytes, not characters: 150 characters take 300 bytes, and 100 of them
    // fit into 200.
    EXPECT_EQ(cropPresetFileBaseName(longName).toUtf8().size(), 200);
    const QString emoji =
        QString(60, QChar('x')) + QString::fromUtf8("\xF0\x9F\x98\x80").repeated(50);
    // 60 bytes of x plus 50 emoji of four bytes make 260. The 140 bytes left after the x hold 35
    // whole emoji. Each is a surrogate pair in a QString, and a cut between its halves would leave
    // a high surrogate at the end.
    const QString cut = cropPresetFileBaseName(emoji);
    EXPECT_LE(cut.toUtf8().size(), 200);
    EXPECT_FALSE(cut.back().isHighSurrogate());
    // Doubled and trailing slashes do not matter, but .. is resolved first, and only direct
    // children of the folder count.
    EXPECT_TRUE(isFileInFolder("/a/crop/x.crop", "/a//crop/"));
    EXPECT_FALSE(isFileInFolder("/a/crop/../x.crop", "/a/crop"));
    EXPECT_FALSE(isFileInFolder("/a/crop/sub/x.crop", "/a/crop"));

    Synced s;
    s.registry.appendPreset(named(".../..//x"));
    EXPECT_EQ(filesIn(s.folder), QStringList{"x.crop"});
    // Looks at the parent folder, where a name that escaped would have left its file.
    EXPECT_TRUE(filesIn(s.dir.path()).isEmpty());
}

TEST(CropPresetSync, AFailedWriteIsReportedAndKeepsThePreviousFile) {
    Synced s;
    SharedCropPreset a = named("Kept");
    s.registry.appendPreset(a);
    QFile f(s.folder + "/Kept.crop");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    QSignalSpy failed(&s.sync, &CropPresetFileSystemSynchronizer::writeFailed);
    // The new name's file cannot be written (a folder holds its place): the old file stays.
    QDir().mkpath(s.folder + "/Blocked.crop");
    a->setName("Blocked", "user");
    // The write is tried within setName, so the failure is already reported here. The preset keeps
    // its new name in memory while its path still points to the old file.
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.first().first().toString().contains("Blocked"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();
    EXPECT_EQ(QFileInfo(a->filePath).fileName(), "Kept.crop");
    // Once the place is free, the next save moves the preset to its new file.
    QDir(s.folder + "/Blocked.crop").removeRecursively();
    // The signal alone causes a save, with no new name needed. Kept.crop is deleted only now that
    // the new file exists.
    emit a->changed();
    EXPECT_EQ(filesIn(s.folder), QStringList{"Blocked.crop"});
}

TEST(CropPresetSync, ReadOnlyTouchesNoFile) {
    Synced s;
    s.sync.setReadOnly(true);
    QSignalSpy added(&s.registry, &CropPresetManager::presetAdded);
    SharedCropPreset a = named("R");
    s.registry.appendPreset(a);
    a->setName("R2", "user");
    s.registry.removePreset(a);
    // The registry works as usual in read-only mode; append, rename and removal just leave the
    // folder alone.
    EXPECT_EQ(added.count(), 1);
    EXPECT_TRUE(filesIn(s.folder).isEmpty());
}

// Delivers the watcher's notices of what was written so far and waits for the quiet period after
// the synchronizer's own writes to end.
bool settle(const CropPresetFileSystemSynchronizer& sync) {
    // Takes in pending notices while the quiet period still runs; delivered after it, they would
    // look like edits from outside.
    QCoreApplication::processEvents();
    const bool done = QTest::qWaitFor(
        [&sync] {
            // The delays run on timers that are children of the synchronizer, so no active timer
            // means that no delay is pending.
            for (const QTimer* timer : sync.findChildren<QTimer*>())
                if (timer->isActive()) return false;
            return true;
        },
        10000);
    // One more pass, so that a reload that became due with the last timer is counted before the
    // caller checks.
    QCoreApplication::processEvents();
    return done;
}

TEST(CropPresetSync, OutsideEditsReloadOnlyWhileWatching) {
    Synced s;
    QSignalSpy reloaded(&s.registry, &CropPresetManager::presetsChanged);
    // Holding the old presets keeps their memory in use, so the pointer comparison at the end
    // cannot meet a reused address.
    const QList<SharedCropPreset> first = s.registry.presets();
    // Before the start delay a change is lost.
    writeFile(s.folder + "/early.crop", presetXml("Early"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.sync.isWatching(); }, 2000));
    EXPECT_EQ(reloaded.count(), 0);
    writeFile(s.folder + "/outside.crop", presetXml("Outside"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloaded.count() > 0; }, 3000));
    // One notice reloads the whole folder, so the file missed during the start delay turns up as
    // well.
    EXPECT_EQ(s.userNames(), (QStringList{"Early", "Outside"}));
    EXPECT_NE(s.registry.presets().first(), first.first());  // new objects
}

TEST(CropPresetSync, OwnWritesAreNotReloaded) {
    Synced s;
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.sync.isWatching(); }, 2000));
    // A quiet period long enough that a loaded machine still writes the next file inside it.
    s.sync.setDelays(150, 1000);
    QSignalSpy reloaded(&s.registry, &CropPresetManager::presetsChanged);
    s.registry.appendPreset(named("Own"));
    // A quiet period cannot tell who wrote a file: an outside edit that falls inside it is ignored
    // until something else causes a reload.
    writeFile(s.folder + "/within-quiet.crop", presetXml("Quiet"));  // lost as well
    ASSERT_TRUE(settle(s.sync));
    EXPECT_EQ(reloaded.count(), 0);
    // Shows that watching resumes after the quiet period, so the silence above was not simply a
    // dead watcher.
    writeFile(s.folder + "/later.crop", presetXml("Later"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloaded.count() > 0; }, 3000));
}

TEST(CropPresetSync, StopDuringTheStartDelayChangesNothingAndWatchLoadsAgain) {
    Synced s;
    // Comes before the start delay has run out and does not cancel it: watching still begins. Only
    // the second stop, made while watching, takes effect.
    s.sync.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.sync.isWatching(); }, 2000));
    s.sync.stop();
    EXPECT_FALSE(s.sync.isWatching());
    QSignalSpy reloaded(&s.registry, &CropPresetManager::presetsChanged);
    writeFile(s.folder + "/x.crop", presetXml("X"));
    ASSERT_TRUE(settle(s.sync));
    EXPECT_EQ(reloaded.count(), 0);
    s.sync.watch();
    // No waiting is needed, because watch() loads before it returns.
    EXPECT_EQ(reloaded.count(), 1);
    EXPECT_EQ(s.userNames(), QStringList{"X"});
}

TEST(CropPresetSync, PresetsSurviveARestart) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("crop");
    {
        // The first pair is destroyed at the end of this block, so the second can know the preset
        // only from the folder. No built-in files are set, which leaves the user preset alone in
        // the list.
        CropPresetManager registry;
        CropPresetFileSystemSynchronizer sync;
        sync.setWatchedDirectory(folder);
        sync.setSynchronizedPresetManager(&registry);
        sync.watch();
        SharedCropPreset p = named("Kept across");
        p->cropSettings.cropRect = QRectF(0.25, 0.25, 0.5, 0.5);
        registry.appendPreset(p);
    }
    CropPresetManager registry;
    CropPresetFileSystemSynchronizer sync;
    sync.setWatchedDirectory(folder);
    sync.setSynchronizedPresetManager(&registry);
    sync.watch();
    ASSERT_EQ(names(registry.presets()), QStringList{"Kept across"});
    // The geometry has to come back too, not just the name; quarters and halves are exact in
    // binary and lose nothing when written as text.
    EXPECT_EQ(registry.presets().first()->cropSettings.cropRect, QRectF(0.25, 0.25, 0.5, 0.5));
}

}  // namespace
