// File utilities: renames that replace atomically, checked copies, tree copies, containment,
// home expansion and the archive tools.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "FileUtils.h"
#include "save_fixtures.h"

using save_test::readFile;
using save_test::writeFile;

namespace {

// Gives the number of the file system that holds the path, or 0 when stat fails. Comparing two of
// them tells whether a plain rename between the paths can work.
dev_t deviceOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_dev : dev_t(0);
}

}  // namespace

TEST(FileUtilsRename, ReplacesTheTargetInOneStep) {
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.filePath("src"), "new"));
    ASSERT_TRUE(writeFile(dir.filePath("dst"), "old"));
    // The target already exists here, which QFile::rename would refuse; forceRename has to replace
    // it.
    EXPECT_TRUE(FileUtils::forceRename(dir.filePath("src"), dir.filePath("dst")));
    EXPECT_EQ(readFile(dir.filePath("dst")), "new");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("src")));
}

TEST(FileUtilsRename, AMissingSourceLeavesTheTarget) {
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.filePath("dst"), "keep"));
    // A version that removed the target before looking at the source would lose "keep" here.
    EXPECT_FALSE(FileUtils::forceRename(dir.filePath("missing"), dir.filePath("dst")));
    EXPECT_EQ(readFile(dir.filePath("dst")), "keep");
    EXPECT_FALSE(FileUtils::forceRename(dir.filePath("missing"), dir.filePath("nothing")));
}

TEST(FileUtilsRename, TheSameFileIsANoOp) {
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.filePath("a/f.txt"), "data"));
    // The two spellings differ as text but name one file, so comparing strings would not be enough
    // to notice it.
    EXPECT_TRUE(FileUtils::forceRename(dir.filePath("a/f.txt"), dir.filePath("a/../a/f.txt")));
    EXPECT_EQ(readFile(dir.filePath("a/f.txt")), "data");
    ASSERT_TRUE(QFile::link(dir.filePath("a/f.txt"), dir.filePath("link")));
    // The source is a symbolic link to the target. Renaming the link over the file would leave a
    // link pointing at itself and lose the data, so the call must succeed without moving anything.
    EXPECT_TRUE(FileUtils::forceRename(dir.filePath("link"), dir.filePath("a/f.txt")));
    EXPECT_EQ(readFile(dir.filePath("a/f.txt")), "data");
}

TEST(FileUtilsRename, AcrossFileSystemsCopiesThenRemoves) {
    QTemporaryDir here;
    QTemporaryDir there(QStringLiteral("/dev/shm/kestrum-save-XXXXXX"));
    ASSERT_TRUE(there.isValid());
    // Without two distinct devices the rename would take the ordinary path, and the test would
    // pass without exercising the copy.
    ASSERT_NE(deviceOf(here.path()), deviceOf(there.path()))
        << "the test needs two file systems: /dev/shm and the temporary folder";
    ASSERT_TRUE(writeFile(here.filePath("src"), QByteArray(100000, 'x')));
    ASSERT_TRUE(writeFile(there.filePath("dst"), "old"));
    EXPECT_TRUE(FileUtils::forceRename(here.filePath("src"), there.filePath("dst")));
    EXPECT_EQ(readFile(there.filePath("dst")), QByteArray(100000, 'x'));
    EXPECT_FALSE(QFileInfo::exists(here.filePath("src")));
    // Hidden entries are listed too, so that a temporary file left beside the target would show
    // up.
    EXPECT_EQ(QDir(there.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"dst"});
}

TEST(FileUtilsCopy, RobustCopyNeverReplaces) {
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.filePath("a"), "abc"));
    EXPECT_TRUE(FileUtils::robustCopy(dir.filePath("a"), dir.filePath("b")));
    EXPECT_EQ(readFile(dir.filePath("b")), "abc");
    ASSERT_TRUE(writeFile(dir.filePath("c"), "other"));
    // An existing target makes the copy fail with its content untouched, unlike forceRename, which
    // replaces it.
    EXPECT_FALSE(FileUtils::robustCopy(dir.filePath("a"), dir.filePath("c")));
    EXPECT_EQ(readFile(dir.filePath("c")), "other");
    EXPECT_FALSE(FileUtils::robustCopy(dir.filePath("missing"), dir.filePath("d")));
}

TEST(FileUtilsFolders, MkdirAndMoveIntoNewFolders) {
    QTemporaryDir dir;
    // An empty path has no folder to make and fails, while the next call succeeds although the
    // folder is already there.
    EXPECT_FALSE(FileUtils::mkdirForFile(QString()));
    EXPECT_TRUE(FileUtils::mkdirForFile(dir.filePath("x.txt")));
    EXPECT_TRUE(FileUtils::mkdirForFile(dir.filePath("deep/er/x.txt")));
    EXPECT_TRUE(QFileInfo(dir.filePath("deep/er")).isDir());

    ASSERT_TRUE(writeFile(dir.filePath("f"), "f"));
    // Neither "new" nor "new/place" exists yet; the move creates both before it places the file.
    EXPECT_TRUE(FileUtils::forcedMoveFile(dir.filePath("f"), dir.filePath("new/place/f")));
    EXPECT_EQ(readFile(dir.filePath("new/place/f")), "f");
    // A failed move takes back the folder it made.
    EXPECT_FALSE(FileUtils::forcedMoveFile(dir.filePath("gone"), dir.filePath("made/g")));
    // The source "gone" does not exist, so the folder "made", created for the move, has to
    // disappear again.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("made")));
    EXPECT_FALSE(FileUtils::forcedMoveFile(dir.filePath("gone"), dir.filePath("new/place/g")));
    // The cleanup after a failed move must stop at a folder that holds something, here the file f
    // moved in earlier.
    EXPECT_TRUE(QFileInfo(dir.filePath("new/place")).isDir());  // not empty: stays
}

TEST(FileUtilsFolders, CpCopiesFilesAndTrees) {
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.filePath("tree/a.txt"), "a"));
    // A dot file is part of the tree, and a directory listing without the hidden flag would skip
    // it.
    ASSERT_TRUE(writeFile(dir.filePath("tree/.h"), "h"));
    ASSERT_TRUE(writeFile(dir.filePath("tree/sub/b.txt"), "b"));
    // The source folder itself is recreated below the destination: tree/a.txt becomes
    // out/tree/a.txt, not out/a.txt.
    EXPECT_TRUE(FileUtils::cp(dir.filePath("tree"), dir.filePath("out")));
    EXPECT_EQ(readFile(dir.filePath("out/tree/a.txt")), "a");
    EXPECT_EQ(readFile(dir.filePath("out/tree/.h")), "h");
    EXPECT_EQ(readFile(dir.filePath("out/tree/sub/b.txt")), "b");
    EXPECT_FALSE(FileUtils::cp(dir.filePath("tree"), dir.filePath("out")));  // files exist
    // For a single file the destination is a folder as well: "single/x" is created and a.txt goes
    // inside it under its own name.
    EXPECT_TRUE(FileUtils::cp(dir.filePath("tree/a.txt"), dir.filePath("single/x")));
    EXPECT_EQ(readFile(dir.filePath("single/x/a.txt")), "a");
    EXPECT_FALSE(FileUtils::cp(dir.filePath("nothing"), dir.filePath("out")));
}

TEST(FileUtilsFolders, CopyDirReportsEveryFailedFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.filePath("src/a.txt"), "a"));
    ASSERT_TRUE(writeFile(dir.filePath("src/b.txt"), "b"));
    // Placed where src/a.txt will land, so exactly one of the two files clashes.
    ASSERT_TRUE(writeFile(dir.filePath("out/src/a.txt"), "old"));
    // With false as the third argument an existing file is kept and makes the result false; with
    // true, further down, it is replaced.
    EXPECT_FALSE(FileUtils::copyDir(dir.filePath("src"), dir.filePath("out"), false, false));
    EXPECT_EQ(readFile(dir.filePath("out/src/a.txt")), "old");
    EXPECT_EQ(readFile(dir.filePath("out/src/b.txt")), "b");  // the walk went on
    EXPECT_TRUE(FileUtils::copyDir(dir.filePath("src"), dir.filePath("out"), true, false));
    EXPECT_EQ(readFile(dir.filePath("out/src/a.txt")), "a");
    // This variant copies what is inside the folder, without adding the folder's own name to the
    // destination.
    EXPECT_TRUE(FileUtils::copyDirContents(dir.filePath("out/src"), dir.filePath("fresh/x")));
    EXPECT_FALSE(FileUtils::copyDirContents(dir.filePath("no-such"), dir.filePath("y")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("empty")));
    // An empty source has nothing to copy and succeeds; only a missing one, as above, is a
    // failure.
    EXPECT_TRUE(FileUtils::copyDirContents(dir.filePath("empty"), dir.filePath("y")));
}

TEST(FileUtilsFolders, DirectoryContainsComparesCanonicalPaths) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("photos/2024")));
    // The name starts with "photos" but is a sibling, which a plain prefix comparison would take
    // for a subfolder.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("photos-old")));
    ASSERT_TRUE(writeFile(dir.filePath("photos/f.jpg"), "x"));
    // Reached through the link, "photos/2024" still counts as inside "alias", because both sides
    // are resolved before they are compared.
    ASSERT_TRUE(QFile::link(dir.filePath("photos"), dir.filePath("alias")));
    struct Case {
        const char* outer;
        const char* inner;
        bool contained;
    };
    // A folder contains itself, but a file inside it does not count, nor does a path that does not
    // exist.
    const Case cases[] = {
        {"photos", "photos", true},        {"photos", "photos/2024", true},
        {"photos", "photos-old", false},   {"photos/2024", "photos", false},
        {"photos", "photos/f.jpg", false}, {"alias", "photos/2024", true},
        {"photos", "missing", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileUtils::directoryContains(dir.filePath(c.outer), dir.filePath(c.inner)),
                  c.contained)
            << c.outer << " " << c.inner;
    EXPECT_FALSE(FileUtils::directoryContains(QString(), dir.path()));
}

TEST(FileUtilsText, HomeExpansionAndShellLiterals) {
    EXPECT_EQ(FileUtils::expandHome("~/Pictures"), QDir::homePath() + "/Pictures");
    // Only a leading "~/" is expanded: a bare "~", another user's home and a "~" in the middle
    // come back unchanged.
    EXPECT_EQ(FileUtils::expandHome("~"), "~");
    EXPECT_EQ(FileUtils::expandHome("~user/x"), "~user/x");
    EXPECT_EQ(FileUtils::expandHome("/a/~/b"), "/a/~/b");
    // Inside a single-quoted PowerShell string a quote is written twice, so it's becomes it''s.
    EXPECT_EQ(FileUtils::pathForPowerShell("/a/it's"), "'/a/it''s'");
    EXPECT_EQ(FileUtils::relativePath("/a/b", "/a/b/c/d.jpg"), "c/d.jpg");
}

TEST(FileUtilsText, TouchCreatesAndKeepsContent) {
    QTemporaryDir dir;
    // The parent folder "new" is missing and is created along with the file.
    EXPECT_TRUE(FileUtils::touchFile(dir.filePath("new/t.txt")));
    EXPECT_EQ(readFile(dir.filePath("new/t.txt")), "");
    ASSERT_TRUE(writeFile(dir.filePath("kept.txt"), "content"));
    // An existing file must be opened without truncation, or its content would be gone.
    EXPECT_TRUE(FileUtils::touchFile(dir.filePath("kept.txt")));
    EXPECT_EQ(readFile(dir.filePath("kept.txt")), "content");
}

TEST(FileUtilsArchives, ZipAndUnzipIntoAFreshFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.filePath("in/top/x.txt"), "x"));
    ASSERT_TRUE(writeFile(dir.filePath("in/y.txt"), "y"));
    // Entries are stored relative to the packed folder, so they unpack as out/top/x.txt with no
    // "in" level between.
    EXPECT_TRUE(FileUtils::zip(dir.filePath("in"), dir.filePath("a.zip")));
    EXPECT_TRUE(FileUtils::unzip(dir.filePath("a.zip"), dir.filePath("out")));
    EXPECT_EQ(readFile(dir.filePath("out/top/x.txt")), "x");
    EXPECT_EQ(readFile(dir.filePath("out/y.txt")), "y");
    // Only into a fresh folder: an existing one with content is refused.
    EXPECT_FALSE(FileUtils::unzip(dir.filePath("a.zip"), dir.filePath("out")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("empty")));
    // A destination that exists but is empty is accepted; content is what makes the call above
    // fail.
    EXPECT_TRUE(FileUtils::unzip(dir.filePath("a.zip"), dir.filePath("empty")));
    EXPECT_FALSE(FileUtils::unzip(dir.filePath("missing.zip"), dir.filePath("other")));
    // A relative archive name lands in the packed folder; one beginning with "-" is a name.
    EXPECT_TRUE(FileUtils::zip(dir.filePath("in"), "-r.zip"));
    // Passed to the tool as it stands, "-r.zip" would be read as an option and no such file would
    // appear.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("in/-r.zip")));
}
