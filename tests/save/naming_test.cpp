// Output naming of the interactive save: folders, names, taken names and their counters.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "LmvSaveFilesTask.h"
#include "Preset.h"
#include "save_fixtures.h"

namespace {

// An ASSERT in a helper returns from the helper alone, so after a failed open the calling test
// still goes on. An existing file is emptied, because WriteOnly truncates.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Answers the collision dialog from a script.
class ScriptedTask : public LmvSaveFilesTask {
public:
    using LmvSaveFilesTask::LmvSaveFilesTask;
    // Mutable because the override that consumes the list is const. Each question takes one entry,
    // so the script must hold at least as many answers as the test provokes.
    mutable QList<QPair<int, QString>> answers;
    mutable int asked = 0;

protected:
    // The first half of an answer is the choice code and the second a replacement path. An empty
    // second half leaves the caller's path as it came in.
    int askAboutCollision(QString& path) const override {
        ++asked;
        const auto answer = answers.takeFirst();
        if (!answer.second.isEmpty()) path = answer.second;
        return answer.first;
    }
};

SaveDialogOptions options(int naming, int saveType, const QString& custom = QString()) {
    SaveDialogOptions o;
    o.fileNameOption = naming;
    o.saveType = saveType;
    o.customName = custom;
    return o;
}

}  // namespace

// The naming option picks the stem and the save type the suffix. With option 1, "Wedding" and
// sequence 2 give Wedding2, and the source name drops out. Only the last suffix of a source is
// cut, so a.b.PNG keeps "a.b".
TEST(SaveNaming, NamesByOptionSourceAndCustomName) {
    struct Case {
        int naming;
        int saveType;
        const char* source;
        const char* custom;
        int sequence;
        const char* preset;
        const char* expected;
    };
    const Case cases[] = {
        {0, 2, "/photos/IMG_1.CR2", "", 1, "", "IMG_1_Lumora.tif"},
        {0, 5, "/photos/a.b.PNG", "", 1, "", "a.b_Lumora.png"},
        {1, 0, "/photos/x.jpg", "Wedding", 2, "", "Wedding2.jpg"},
        {2, 4, "/photos/x.jpg", "_web", 1, "", "x_web.png"},
        {3, 0, "/photos/x.tif", "", 1, "Warm", "x_Warm.jpg"},
        {4, 1, "/photos/x.jpg", "", 1, "", "x_display.tif"},
    };
    // The task holds no images, since getNewFileName works from its arguments alone.
    LmvSaveFilesTask task({}, SaveDialogOptions(), false);
    for (const Case& c : cases)
        EXPECT_EQ(task.getNewFileName(options(c.naming, c.saveType, c.custom), c.source, c.sequence,
                                      c.preset),
                  QLatin1String(c.expected))
            << c.source;
}

// Two overloads are used: the one taking a document and its index returns folder plus file name,
// the one taking options returns the folder with a trailing slash. Both are expected to create the
// folders they name.
TEST(SaveNaming, DestinationMakesFolderAndSubfolder) {
    QTemporaryDir dir;
    const QString source = dir.filePath("photos/IMG_1.CR2");
    touch(source);
    SaveDialogOptions o = options(0, 2);
    o.bSubFolder = true;
    o.subfolder = "Corrected";
    auto images = save_test::documentsFor({source});
    auto task = QSharedPointer<LmvSaveFilesTask>::create(images, o, false);
    EXPECT_EQ(task->getDestinationPath(images.first(), 0),
              dir.filePath("photos/Corrected/IMG_1_Lumora.tif"));
    EXPECT_TRUE(QFileInfo(dir.filePath("photos/Corrected")).isDir());

    // The task was built with the earlier options, so the changed ones are passed in directly.
    o.saveLocation = 1;
    o.customSaveLocation = dir.filePath("deep/new/folder");
    o.bSubFolder = false;
    EXPECT_EQ(task->getDestinationPath(o, source), dir.filePath("deep/new/folder") + "/");
    touch(dir.filePath("blocker"));
    o.customSaveLocation = dir.filePath("blocker/sub");  // a file stands in the way
    // An empty path is how the task reports a folder it could not make.
    EXPECT_TRUE(task->getDestinationPath(o, source).isEmpty());
}

// The index counts from 0 and the number in the name from 1, so index 2 gives Wedding3. The last
// image is asked for first: a number drawn from a running call counter would give Wedding1 here.
TEST(SaveNaming, SequenceIsThePositionInTheSave) {
    QTemporaryDir dir;
    QStringList paths;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        paths << dir.filePath(name);
        touch(paths.last());
    }
    auto images = save_test::documentsFor(paths);
    auto task = QSharedPointer<LmvSaveFilesTask>::create(images, options(1, 0, "Wedding"), false);
    EXPECT_EQ(QFileInfo(task->getDestinationPath(images.at(2), 2)).fileName(), "Wedding3.jpg");
    EXPECT_EQ(QFileInfo(task->getDestinationPath(images.at(0), 0)).fileName(), "Wedding1.jpg");
}

// The preset name becomes part of a file name, where a slash would start another folder. The test
// fixes which characters must go and that the name begins with x_Warm, but leaves the replacement
// characters open.
TEST(SaveNaming, PresetNamesAreMadeSafe) {
    QTemporaryDir dir;
    const QString source = dir.filePath("x.jpg");
    touch(source);
    auto images = save_test::documentsFor({source});
    images.first()->preset()->setName("Warm/Cold: v2?");
    auto task = QSharedPointer<LmvSaveFilesTask>::create(images, options(3, 0), false);
    const QString name = QFileInfo(task->getDestinationPath(images.first(), 0)).fileName();
    EXPECT_FALSE(name.contains('/'));
    EXPECT_FALSE(name.contains(':'));
    EXPECT_FALSE(name.contains('?'));
    EXPECT_TRUE(name.startsWith("x_Warm"));
}

// Overwrite mode 1 keeps existing files by counting up. With a.jpg and a-1.jpg present the first
// free name is a-2.jpg; once a folder takes that name, the answer moves on to a-3.jpg. A path
// nobody uses comes back unchanged.
TEST(SaveNaming, CountersSkipFilesAndFolders) {
    QTemporaryDir dir;
    touch(dir.filePath("a.jpg"));
    touch(dir.filePath("a-1.jpg"));
    SaveDialogOptions o = options(0, 0);
    o.overwriteMode = 1;
    LmvSaveFilesTask task({}, o, false);
    EXPECT_EQ(task.getFilePathAfterResolvingConflicts(o, dir.filePath("a.jpg")),
              dir.filePath("a-2.jpg"));
    QDir(dir.path()).mkdir("a-2.jpg");
    EXPECT_EQ(task.getFilePathAfterResolvingConflicts(o, dir.filePath("a.jpg")),
              dir.filePath("a-3.jpg"));
    EXPECT_EQ(task.getFilePathAfterResolvingConflicts(o, dir.filePath("free.jpg")),
              dir.filePath("free.jpg"));
    touch(dir.filePath("noext"));
    EXPECT_EQ(task.addCounterToFileName(dir.filePath("noext")), dir.filePath("noext-1."));

    o.overwriteMode = 0;  // replace
    EXPECT_EQ(task.getFilePathAfterResolvingConflicts(o, dir.filePath("a.jpg")),
              dir.filePath("a.jpg"));
}

// Even in replace mode, a target that is itself a source of this save gets a counter: x.jpg would
// be written over x.jpg, so the result is x-1.jpg.
TEST(SaveNaming, OutputsAndSourcesOfTheSaveAreNeverReplaced) {
    QTemporaryDir dir;
    // Naming option 2 without a name gives the source's own name.
    touch(dir.filePath("x.jpg"));
    // Both documents name the same file, the second through a different spelling of the path.
    auto images = save_test::documentsFor({dir.filePath("x.jpg"), dir.filePath("./x.jpg")});
    SaveDialogOptions o = options(2, 0);
    o.overwriteMode = 0;
    auto task = QSharedPointer<LmvSaveFilesTask>::create(images, o, false);
    EXPECT_EQ(task->getDestinationPath(images.at(0), 0), dir.filePath("x-1.jpg"));
}

// The script runs in order: 0 gives an empty path, 1 adds a counter, 3 keeps the taken path, and 2
// uses the path supplied with the answer.
TEST(SaveNaming, StopModeAsksAndFollowsTheAnswer) {
    QTemporaryDir dir;
    touch(dir.filePath("a.jpg"));
    SaveDialogOptions o = options(0, 0);
    o.overwriteMode = 2;
    ScriptedTask task({}, o, false);
    task.answers = {{0, QString()}, {1, QString()}, {3, QString()}, {2, dir.filePath("new.jpg")}};
    EXPECT_TRUE(task.getFilePathAfterResolvingConflicts(o, dir.filePath("a.jpg")).isEmpty());
    EXPECT_EQ(task.getFilePathAfterResolvingConflicts(o, dir.filePath("a.jpg")),
              dir.filePath("a-1.jpg"));
    EXPECT_EQ(task.getFilePathAfterResolvingConflicts(o, dir.filePath("a.jpg")),
              dir.filePath("a.jpg"));
    EXPECT_EQ(task.getFilePathAfterResolvingConflicts(o, dir.filePath("a.jpg")),
              dir.filePath("new.jpg"));
    EXPECT_EQ(task.asked, 4);
    // The script is used up by now, and a free path must not ask, so the count stays at 4.
    EXPECT_EQ(task.getFilePathAfterResolvingConflicts(o, dir.filePath("free.jpg")),
              dir.filePath("free.jpg"));
    EXPECT_EQ(task.asked, 4);
}

TEST(SaveNaming, SubfolderAndCustomNameStaySingleComponents) {
    SaveDialogOptions o;
    o.subfolder = "../../etc";
    o.customName = "a/b";
    const SaveDialogOptions safe = LmvSaveFilesTask::withSafeNames(o);
    EXPECT_FALSE(safe.subfolder.contains('/'));
    EXPECT_FALSE(safe.customName.contains('/'));
    // ".." holds no slash yet still leads to the parent folder, so removing separators is not
    // enough.
    o.subfolder = "..";
    EXPECT_NE(LmvSaveFilesTask::withSafeNames(o).subfolder, "..");
    o.subfolder = "My, edits!";  // a plain name is left alone
    o.customName = "";
    EXPECT_EQ(LmvSaveFilesTask::withSafeNames(o).subfolder, "My, edits!");
    EXPECT_EQ(LmvSaveFilesTask::withSafeNames(o).customName, "");
}

// Types 1 to 3 must yield bit depth 1 although the document holds 0, and the other types must
// leave 0. The differing pointers and the final check show that the change lands on a copy, so
// saving does not alter the document's own settings.
TEST(SaveNaming, TiffChoicesDecodeRawAtSixteenBitsOnACopy) {
    auto images = save_test::documentsFor({"/p/x.cr2"});
    images.first()->rawParams()->iBitDepth = 0;
    for (int type : {0, 1, 2, 3, 4, 5}) {
        LmvSaveFilesTask task(images, options(0, type), false);
        const auto raw = task.getRawParams(images.first());
        EXPECT_EQ(raw->iBitDepth, (type >= 1 && type <= 3) ? 1 : 0) << type;
        EXPECT_NE(raw.data(), images.first()->rawParams().data());
    }
    EXPECT_EQ(images.first()->rawParams()->iBitDepth, 0);
}
