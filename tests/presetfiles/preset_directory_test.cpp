/*
 * Checks the classes that save, load and delete a folder of preset files, one file per group, and
 * the limits on file names. The saver and the deleter choose the path alike: a group's own file
 * name if it has one, otherwise its cleaned name inside the given folder. Each test that writes
 * works in a temporary folder. The loader only collects groups, so a test that loads some has to
 * delete them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "PresetDirectorySaver.h"
#include "PresetFileNameSanitizer.h"
#include "PresetGroup.h"
#include "presetfiles_support.h"

namespace {

SharedPreset namedPreset(const QString& name) {
    SharedPreset preset(new Preset, &QObject::deleteLater);
    preset->initializeParams();
    preset->setName(name, "en");
    return preset;
}

// Groups made by the test and deleted with it.
struct Groups {
    // Keeps the order of adding, which tests rely on when they pass the whole list or pick a group
    // by index.
    QList<PresetGroup*> all;
    ~Groups() { qDeleteAll(all); }
    PresetGroup* add(const QString& name, bool readOnly = false, const QStringList& presets = {}) {
        auto* group = new PresetGroup;
        group->setName(name, "user");
        group->setReadOnly(readOnly);
        for (const QString& preset : presets) group->appendPreset(namedPreset(preset));
        all << group;
        return group;
    }
};

// Sorted by name and without subfolders, so results can be compared with a fixed list.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

}  // namespace

TEST(PresetDirectorySaver, WritesEachWritableGroupToItsOwnFile) {
    QTemporaryDir dir;
    Groups groups;
    // The colon cannot stay in the file name, but the group name inside the file keeps it, as the
    // reading back below shows.
    PresetGroup* mine = groups.add("My: Group", false, {"A"});
    groups.add("Built In", true, {"S"});
    PresetGroup* read = groups.add("Renamed Since", false, {"B"});
    const QString readPath = dir.filePath("original.preset");
    // No such file exists yet: setting the file name is enough to make it the target.
    read->setFileName(readPath);

    PresetDirectorySaver saver({mine, groups.all[1], read});
    EXPECT_TRUE(saver.save(dir.path()));
    // A group read from a file stays in that file; the read-only group is not written.
    EXPECT_EQ(entries(dir.path()), QStringList({"My Group.preset", "original.preset"}));

    ReadFile back(dir.filePath("My Group.preset"), false);
    ASSERT_EQ(back.file.groups().size(), 1);
    EXPECT_EQ(back.group(0)->name(QString()), "My: Group");
    ASSERT_EQ(back.group(0)->presets().size(), 1);
    EXPECT_EQ(back.group(0)->presets()[0]->name("en"), "A");
}

TEST(PresetDirectorySaver, NothingToWriteSucceeds) {
    QTemporaryDir dir;
    Groups groups;
    groups.add("Built In", true);
    // An empty list and a list with only read-only groups both count as success, and neither
    // creates a file.
    EXPECT_TRUE(PresetDirectorySaver({}).save(dir.path()));
    EXPECT_TRUE(PresetDirectorySaver(groups.all).save(dir.path()));
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

TEST(PresetDirectorySaver, AFailedWriteIsReportedAndTheRestWritten) {
    QTemporaryDir dir;
    Groups groups;
    PresetGroup* lost = groups.add("Lost");
    // The parent folder does not exist, so this write must fail. The group comes first in the
    // list, so a saver that stopped at the first failure would never write "Kept".
    lost->setFileName(dir.filePath("missing/folder/Lost.preset"));
    groups.add("Kept");
    EXPECT_FALSE(PresetDirectorySaver(groups.all).save(dir.path()));
    EXPECT_EQ(entries(dir.path()), QStringList({"Kept.preset"}));
}

TEST(PresetDirectorySaver, GroupFilePathAlwaysAddsTheSeparator) {
    Groups groups;
    // The outer spaces, the leading dot and the slash all go, which leaves "ab".
    PresetGroup* group = groups.add(" .a/b ");
    EXPECT_EQ(PresetDirectorySaver::getPresetGroupFilePath(group, "/tmp/presets"),
              "/tmp/presets/ab.preset");
    EXPECT_EQ(PresetDirectorySaver::getPresetGroupFilePath(group, "/tmp/presets/"),
              "/tmp/presets//ab.preset");
}

TEST(PresetDirectoryLoader, ReadsOnlyPresetFilesAndAppendsOnEachLoad) {
    QTemporaryDir dir;
    {
        // The written groups are deleted at the end of this block, so everything found later was
        // read from the files.
        Groups groups;
        groups.add("First", false, {"Same", "Only First"});
        groups.add("Second", false, {"Same"});
        ASSERT_TRUE(PresetDirectorySaver(groups.all).save(dir.path()));
    }
    // Three entries the loader must pass over: an upper-case extension, another extension, and a
    // folder named like a preset file.
    QFile::copy(dir.filePath("First.preset"), dir.filePath("Upper.PRESET"));
    writeFile(dir, "notes.txt", "not a preset");
    QDir(dir.path()).mkdir("sub.preset");

    PresetDirectoryLoader loader(dir.path());
    EXPECT_TRUE(loader.groups().isEmpty());  // nothing read before load
    loader.load();
    QList<PresetGroup*> groups = loader.groups();
    QStringList names;
    for (PresetGroup* group : groups) names << group->name(QString());
    EXPECT_EQ(names, QStringList({"First", "Second"}));

    // The first file read wins for a name both files have.
    const SharedPreset same = loader.preset("Same");
    ASSERT_TRUE(same);
    EXPECT_EQ(same->group.data(), groups[0]);
    EXPECT_TRUE(loader.preset("Only First"));
    EXPECT_FALSE(loader.preset("Nowhere"));

    // A second load adds to the first: two groups and two more make four, and the earlier pointers
    // stay valid.
    loader.load();
    const QList<PresetGroup*> twice = loader.groups();
    EXPECT_EQ(twice.size(), 4);
    // This list also holds the groups of the first load, so deleting both lists would free those
    // twice.
    qDeleteAll(twice);
}

TEST(PresetDirectoryLoader, MissingFolderGivesNothing) {
    PresetDirectoryLoader loader("/nonexistent/presets/folder");
    loader.load();
    EXPECT_TRUE(loader.groups().isEmpty());
    EXPECT_FALSE(loader.preset("Any"));
}

TEST(PresetGroupDeleter, RemovesTheGroupsFile) {
    QTemporaryDir dir;
    Groups groups;
    PresetGroup* group = groups.add("My/Group");
    const QString path = dir.filePath("MyGroup.preset");
    // The folder is given with and without a trailing slash. The file is written anew in each pass
    // because the previous pass removed it.
    for (const QString& folder : {dir.path(), dir.path() + "/"}) {
        writeFile(dir, "MyGroup.preset", "x");
        EXPECT_TRUE(PresetGroupDeleter(group).deleteGroup(folder)) << folder.toStdString();
        EXPECT_FALSE(QFile::exists(path));
    }
    // The file is already gone, and having nothing to delete is reported as false.
    EXPECT_FALSE(PresetGroupDeleter(group).deleteGroup(dir.path()));

    // A group with a file of its own loses that file, not the one its name would give.
    const QString own = writeFile(dir, "original.preset", "x");
    writeFile(dir, "MyGroup.preset", "x");
    group->setFileName(own);
    EXPECT_TRUE(PresetGroupDeleter(group).deleteGroup(dir.path()));
    EXPECT_FALSE(QFile::exists(own));
    EXPECT_TRUE(QFile::exists(path));
}

TEST(PresetFileNames, DialogLimits) {
    // This list is wider than the dialog's pattern: it holds ";" and "!", while the pattern
    // accepts "a.b; c!" below.
    EXPECT_EQ(PresetFileNameSanitizer::illegalCharacters(), QString("'!*,?|\u00A1\u00BF<>\\/:;"));
    EXPECT_EQ(PresetFileNameSanitizer::maxLength(), 255);
    // Anchored so that the whole text must match; otherwise a legal part of a refused name would
    // be enough for a match.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        PresetFileNameSanitizer::regularExpression().pattern()));
    for (const char* accepted : {"", "My Group", "a.b; c!", "Grüße ^"})
        EXPECT_TRUE(pattern.match(QString::fromUtf8(accepted)).hasMatch()) << accepted;
    for (const char* refused : {"a\\b", "a/b", "a?", "*", "<", ">", "\"x\"", "c:"})
        EXPECT_FALSE(pattern.match(QString::fromUtf8(refused)).hasMatch()) << refused;
    // The sanitizer cuts nothing.
    EXPECT_EQ(PresetFileNameSanitizer::sanitizeFileName(QString(300, 'x')).size(), 300);
}
