/*
 * Checks the open-file list without widgets: adding and filtering files, paging, navigation, the
 * filmstrip range, closing and folder listing. Many cases attach a Recorder after the setup, act
 * on the manager and compare the exact order of signals, so a reordered or extra signal fails even
 * when the final state is right. Cases that need real content write small files into a temporary
 * folder; the others use documents with no file behind them. Supported types, pixmap and aspect
 * caches and the picture handoff are shared by the whole process, so tests that change them must
 * not rely on what an earlier one left.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QPixmapCache>
#include <QTemporaryDir>

#include "Environment.h"
#include "OpenFileManager.h"
#include "SourceHandoff.h"
#include "openfiles_support.h"

using openfiles_test::makeImages;
using openfiles_test::Recorder;

namespace {

class OpenFiles : public ::testing::Test {
protected:
    // The supported types are global, so TearDown empties them again for the tests that follow.
    void SetUp() override {
        Environment::setSupportedFileTypes({QStringLiteral("jpg"), QStringLiteral("png")});
    }
    void TearDown() override { Environment::setSupportedFileTypes({}); }

    // The format is passed explicitly, so the content is JPEG whatever the name says; QImage would
    // otherwise choose it from the suffix. A folder in the name must already exist.
    QString writeJpeg(const QString& name) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "JPEG")) << path.toStdString();
        return path;
    }
    // Plain text under any name: only the suffix can make such a file look like a picture.
    QString writeText(const QString& name) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture at all\n");
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(OpenFiles, OpeningAnnouncesInOrderAndMakesTheFirstCurrent) {
    OpenFileManager m(nullptr, 1);
    Recorder r(m);
    // The list signals come first, then the page, and the index last, so a listener told of an
    // index already has the list and the page it refers to.
    m.addFiles({writeJpeg("a.jpg"), writeJpeg("b.jpg"), writeJpeg("c.jpg")}, true, false);
    EXPECT_EQ(r.take(), QStringList({"images(a.jpg,b.jpg,c.jpg)", "files(a.jpg,b.jpg,c.jpg,1)",
                                     "page(a.jpg)", "willChange", "index(0,0,0)"}));
    ASSERT_EQ(m.images().size(), 3);
    EXPECT_TRUE(m.images()[0]->detector()) << "each new document gets a detection record";

    m.addFiles({dir.filePath("b.jpg")}, true, false);
    EXPECT_TRUE(r.take().isEmpty()) << "an open path is dropped";
    EXPECT_EQ(m.images().size(), 3);

    // Adding without making the first current moves neither page nor index, so only the two list
    // signals come. The files signal carries just the new file, with 1 for append.
    m.addFiles({writeJpeg("d.jpg")}, false, false);
    EXPECT_EQ(r.take(), QStringList({"images(a.jpg,b.jpg,c.jpg,d.jpg)", "files(d.jpg,1)"}));
    EXPECT_EQ(m.currentFileIndex(), 0);
}

TEST_F(OpenFiles, ContentDecidesBeforeTheExtension) {
    OpenFileManager m(nullptr, 1);
    // Four combinations: picture content with an unsupported suffix is taken, text with a
    // supported suffix is taken too, and text with an unsupported suffix and a missing file are
    // dropped.
    const QString jpegAsText = writeJpeg("picture.txt");
    const QString textAsPng = writeText("fake.png");
    const QString text = writeText("notes.txt");
    const QString missing = dir.filePath("gone.gif");
    m.addFiles({jpegAsText, textAsPng, text, missing}, false, false);
    EXPECT_EQ(m.files(), QStringList({jpegAsText, textAsPng}));
    EXPECT_EQ(m.currentFileIndex(), -1) << "makeFirstCurrent false leaves no current image";
}

TEST_F(OpenFiles, SetFilesRebuildsOnlyForOtherPaths) {
    OpenFileManager m(nullptr, 1);
    const QStringList paths = {writeJpeg("a.jpg"), writeJpeg("b.jpg")};
    m.setFiles(paths);
    EXPECT_EQ(m.files(), paths);
    // Holding this pointer keeps the old document alive, so a new one cannot get the same address
    // and the inequality below means something.
    const SharedLmvImage first = m.images()[0];
    Recorder r(m);
    m.setFiles(paths);
    EXPECT_TRUE(r.take().isEmpty());
    EXPECT_EQ(m.images()[0], first);
    // The same paths in another order count as another list.
    m.setFiles({paths[1], paths[0]});
    EXPECT_EQ(m.files(), QStringList({paths[1], paths[0]}));
    EXPECT_EQ(m.currentFileIndex(), 0);
    EXPECT_NE(m.images()[1], first) << "the list is rebuilt with new documents";
}

TEST_F(OpenFiles, PageArithmetic) {
    OpenFileManager m(nullptr, 4);
    m.addImages(makeImages(10), false);
    struct Row {
        int index, page, onPage;
    };
    // Page numbers round down while the position keeps the sign of the C++ remainder. Index 9
    // gives page 2, position 1; index -5 gives page -2 and position -1, so for negative indexes
    // the two cannot be combined back into the index.
    for (const Row& row : {Row{-1, -1, -1}, Row{0, 0, 0}, Row{3, 0, 3}, Row{4, 1, 0}, Row{9, 2, 1},
                           Row{-5, -2, -1}}) {
        EXPECT_EQ(m.pageNumber(row.index), row.page) << row.index;
        EXPECT_EQ(m.indexOnPage(row.index), row.onPage) << row.index;
    }
    EXPECT_EQ(m.lastPageNumber(), 2);
    // Page 2 covers 8 to 11 by arithmetic although the last index is 9. Callers must cut the range
    // themselves, as filesOnCurrentPage does below.
    EXPECT_EQ(m.pageIndexRange(2), qMakePair(8, 11)) << "not clamped to the list";
    m.setCurrentFileIndex(9);
    EXPECT_EQ(m.filesOnCurrentPage(), QStringList({"/photos/8.jpg", "/photos/9.jpg"}));
    OpenFileManager empty(nullptr, 4);
    // An empty list still has last page 0, not -1.
    EXPECT_EQ(empty.lastPageNumber(), 0);
    EXPECT_TRUE(empty.imagesOnCurrentPage().isEmpty());
}

TEST_F(OpenFiles, MovingToTheNextPageAnnouncesThePage) {
    OpenFileManager m(nullptr, 4);
    m.addImages(makeImages(10), false);
    m.setCurrentFileIndex(3);
    Recorder r(m);
    // Going from 3 to 4 leaves page 0, so the page signal comes between willChange and index. The
    // three numbers are the index, its page and its position on that page.
    m.setCurrentFileIndex(4);
    EXPECT_EQ(r.take(),
              QStringList({"willChange", "page(4.jpg,5.jpg,6.jpg,7.jpg)", "index(4,1,0)"}));
    m.setCurrentFileIndex(4);
    EXPECT_TRUE(r.take().isEmpty());
    m.setCurrentFileIndex(100);
    EXPECT_EQ(r.take(), QStringList({"willChange", "page(8.jpg,9.jpg)", "index(9,2,1)"}));
    // Only asking for the current index itself is silent. 50 differs from 9 and is then limited to
    // 9, so it is announced again, without a page signal because the page stays.
    m.setCurrentFileIndex(50);
    EXPECT_EQ(r.take(), QStringList({"willChange", "index(9,2,1)"}))
        << "past the end selects the last image and still announces it";
}

TEST_F(OpenFiles, PageSizeChangeAlwaysAnnounces) {
    OpenFileManager m(nullptr, 1);
    m.addImages(makeImages(3), true);
    Recorder r(m);
    m.setPageSize(1);
    EXPECT_TRUE(r.take().isEmpty());
    // The index is announced though it stays 0, because its page and position may have changed;
    // willChange does not come, as the image is the same.
    m.setPageSize(2);
    EXPECT_EQ(r.take(), QStringList({"page(0.jpg,1.jpg)", "index(0,0,0)"}));
}

// Each row: the command, the index before, the index after it.
TEST_F(OpenFiles, NavigationCommandsSwitchAtOnce) {
    struct Row {
        const char* name;
        std::function<void(OpenFileManager&)> command;
        int from, to;
    };
    // Ten images in pages of four: 0 to 3, 4 to 7, 8 and 9. Next page lands on the first image of
    // the page (1 to 4), previous page on the last one (5 to 3), and last page on its first image,
    // 8. Position 3 on page 2 would be index 11 and is limited to 9.
    const std::vector<Row> rows = {
        {"next page wraps", [](OpenFileManager& m) { m.selectNextPage(); }, 9, 0},
        {"previous page wraps", [](OpenFileManager& m) { m.selectPreviousPage(); }, 0, 9},
        {"previous page", [](OpenFileManager& m) { m.selectPreviousPage(); }, 5, 3},
        {"next page", [](OpenFileManager& m) { m.selectNextPage(); }, 1, 4},
        {"last page", [](OpenFileManager& m) { m.selectLastPage(); }, 1, 8},
        {"first page", [](OpenFileManager& m) { m.selectFirstPage(); }, 6, 0},
        {"last file", [](OpenFileManager& m) { m.selectLastFile(); }, 2, 9},
        {"next file wraps", [](OpenFileManager& m) { m.selectNextFile(); }, 9, 0},
        {"previous file wraps", [](OpenFileManager& m) { m.selectPreviousFile(); }, 0, 9},
        {"on page past the end", [](OpenFileManager& m) { m.selectFileByIndexOnCurrentPage(3); }, 8,
         9},
        {"by index", [](OpenFileManager& m) { m.selectFileByIndex(7); }, 2, 7},
    };
    for (const Row& row : rows) {
        // A fresh manager for each row, because a command given soon after another may count from
        // the earlier index.
        OpenFileManager m(nullptr, 4);
        m.addImages(makeImages(10), false);
        m.setCurrentFileIndex(row.from);
        row.command(m);
        EXPECT_EQ(m.currentFileIndex(), row.to) << row.name;
    }
}

TEST_F(OpenFiles, QuickCommandsStartFromTheSameIndex) {
    OpenFileManager m(nullptr, 1);
    m.addImages(makeImages(5), true);
    Recorder r(m);
    // Both calls start from index 0 and both aim at 1. The second still reports next(1) but
    // switches nothing, so no willChange, page or index follows it.
    m.selectNextFile();
    m.selectNextFile();
    EXPECT_EQ(m.currentFileIndex(), 1) << "two quick commands move one step";
    EXPECT_EQ(r.take(),
              QStringList({"next(1)", "willChange", "page(1.jpg)", "index(1,1,0)", "next(1)"}));
    m.selectPreviousFile();
    EXPECT_EQ(m.currentFileIndex(), 0) << "another quick command counts from the one shown";
    r.take();
    // Waits until the commands no longer belong together; without it the step below would not test
    // a fresh start.
    ASSERT_TRUE(openfiles_test::waitUntil([&] { return !m.isNavigating(); }));
    m.selectNextFile();
    EXPECT_EQ(m.currentFileIndex(), 1) << "later, from the current index again";

    OpenFileManager single(nullptr, 1);
    single.addImages(makeImages(1), true);
    Recorder s(single);
    // With one image both directions wrap round to index 0, which is already current: the command
    // is reported, the switch is not.
    single.selectNextFile();
    single.selectPreviousFile();
    EXPECT_TRUE(openfiles_test::holdsFor([&] { return s.lines.size() == 2; }, 150))
        << "past the time in which commands count from one index, nothing switches later";
    EXPECT_EQ(s.take(), QStringList({"next(0)", "previous(0)"})) << "one image: no switch";
}

TEST_F(OpenFiles, TheTimerDiesWithTheManager) {
    // Allocated by hand so that it can be deleted right after a command, while the time that
    // command started is still running.
    auto* m = new OpenFileManager(nullptr, 1);
    m->addImages(makeImages(3), true);
    m->selectLastFile();
    delete m;
    // Past the time in which commands count from one index: a late switch of the deleted
    // manager would touch freed memory.
    EXPECT_TRUE(openfiles_test::holdsFor([] { return true; }, 200));
    SUCCEED();
}

TEST_F(OpenFiles, FilmstripRangeIsLimitedAndAddsTheCurrentNeighbourhood) {
    OpenFileManager m(nullptr, 1);
    m.addImages(makeImages(50), false);
    m.setCurrentFileIndex(30);
    EXPECT_EQ(m.imagesVisibleOnFilmstrip().size(), 50) << "every image before the first report";
    Recorder r(m);
    // Two missing ends carry no range, so nothing is stored and nothing is preloaded.
    m.setFilmstripVisibleRange(-1, -1);
    EXPECT_TRUE(r.take().isEmpty());
    // The range is limited to 21 images counted from its first: 5 to 100 becomes 5 to 25.
    m.setFilmstripVisibleRange(5, 100);
    EXPECT_EQ(m.filmstripRange(), qMakePair(5, 25));
    QStringList expected;
    // The preload leaves out both ends of the range, giving 6 to 24, and adds nine images on each
    // side of the current one, 21 to 39 around 30. Together that is 6 to 39 with no image twice.
    for (int i = 6; i <= 39; ++i) expected << QStringLiteral("%1.jpg").arg(i);
    EXPECT_EQ(r.take(), QStringList({QStringLiteral("preload(%1)").arg(expected.join(','))}));
    // With the first end missing, the range is counted back from the last: 45 - 20 = 25.
    m.setFilmstripVisibleRange(-1, 45);
    EXPECT_EQ(m.filmstripRange(), qMakePair(25, 45));
    // Both ends lie past the list and fall on its last index, 49.
    m.setFilmstripVisibleRange(60, 90);
    EXPECT_EQ(m.filmstripRange(), qMakePair(49, 49));

    OpenFileManager empty(nullptr, 1);
    empty.setFilmstripVisibleRange(3, 8);
    EXPECT_EQ(empty.filmstripRange(), qMakePair(0, 0));
}

TEST_F(OpenFiles, ClosingTheCurrentImage) {
    OpenFileManager m(nullptr, 1);
    m.addImages(makeImages(3), false);
    m.setCurrentFileIndex(2);
    Recorder r(m);
    // The name is sent before the list changes and closed comes last. Index 2 no longer exists, so
    // the new last image, 1, becomes current.
    m.removeCurrentImage();
    EXPECT_EQ(r.take(),
              QStringList({"closedName(2.jpg)", "willChange", "images(0.jpg,1.jpg)",
                           "files(0.jpg,1.jpg,0)", "page(1.jpg)", "index(1,1,0)", "closed"}));
    // Removing an earlier image shifts the rest: 1.jpg is now at index 0.
    m.removeByIndex(0);
    EXPECT_EQ(m.files(), QStringList({"/photos/1.jpg"}));
    r.take();
    // Closing the last image announces an empty page and index -1; with nothing current, the next
    // call sends no signal.
    m.removeCurrentImage();
    EXPECT_EQ(r.take(), QStringList({"closedName(1.jpg)", "willChange", "images()", "files(,0)",
                                     "page()", "index(-1,-1,0)", "closed"}));
    m.removeCurrentImage();
    EXPECT_TRUE(r.take().isEmpty());
}

TEST_F(OpenFiles, ClosingImagesAfterTheCurrentOneKeepsThePage) {
    OpenFileManager m(nullptr, 2);
    QList<SharedLmvImage> images = makeImages(6);
    m.addImages(images, true);
    Recorder r(m);
    // The current image 0 and its page of two are not touched, so neither page nor index is
    // announced.
    m.removeImages({images[4], images[5]});
    EXPECT_EQ(r.take(), QStringList({"willChange", "images(0.jpg,1.jpg,2.jpg,3.jpg)",
                                     "files(0.jpg,1.jpg,2.jpg,3.jpg,0)", "closed"}));
    // The index stays 0 but now stands for 1.jpg, so page and index are announced although the
    // number is the same.
    m.removeImages({images[0]});
    EXPECT_EQ(r.take(),
              QStringList({"willChange", "images(1.jpg,2.jpg,3.jpg)", "files(1.jpg,2.jpg,3.jpg,0)",
                           "page(1.jpg,2.jpg)", "index(0,0,0)", "closed"}))
        << "the closed current image hands over to the one that followed it";
    // A document that is not in the list. willChange has gone out before this is found, so a
    // listener must not count on a closed signal after every willChange.
    m.removeImages(makeImages(1, 99));
    EXPECT_EQ(r.take(), QStringList({"willChange"})) << "nothing removed stops after announcing";
    // An empty list, and paths that match no open file, end before willChange.
    m.removeImages({});
    m.removeFiles({"/photos/none.jpg"});
    EXPECT_TRUE(r.take().isEmpty());
    m.removeFiles({"/photos/3.jpg", "/photos/2.jpg"});
    EXPECT_EQ(m.files(), QStringList({"/photos/1.jpg"}));
}

TEST_F(OpenFiles, ClosingDropsThePictureKeptForTheSave) {
    const QString path = writeJpeg(QStringLiteral("kept.jpg"));
    // The budget is process-wide and is set before the offer so that there is room for the
    // picture: 1048576 bytes against the 256 needed. It goes back to 0 at the end for the other
    // tests.
    SourceHandoff::setBudget(1 << 20);
    SourceHandoff::Picture picture;
    // The path is in native form and the stamp is taken from the file on disk, so the file has to
    // exist before the picture is offered.
    picture.path = QDir::toNativeSeparators(path).toStdString();
    picture.stamp = SourceHandoff::stampOf(picture.path);
    picture.width = picture.height = 8;
    picture.pixels = std::make_shared<std::vector<uint8_t>>(8 * 8 * 4, uint8_t(0));
    SourceHandoff::offer(picture);
    // Without this check the zero at the end would also pass if the picture had never been kept.
    ASSERT_EQ(SourceHandoff::heldBytes(), size_t(8 * 8 * 4));
    OpenFileManager m(nullptr, 1);
    m.addImages({SharedLmvImage::create(path)}, true);
    m.removeAllImages();
    EXPECT_EQ(SourceHandoff::heldBytes(), 0u) << "a closed photograph's picture is not kept";
    SourceHandoff::setBudget(0);
}

TEST_F(OpenFiles, ClosingForgetsThePathButKeepsThePreview) {
    OpenFileManager m(nullptr, 1);
    m.addImages(makeImages(2), true);
    const QString path = QStringLiteral("/photos/0.jpg");
    QPixmap pixmap(4, 4);
    pixmap.fill(Qt::blue);
    // The same pixmap goes in under two keys, the plain path and the preview key. Closing removes
    // the first and leaves the second, so reopening can still find a preview.
    QPixmapCache::insert(path, pixmap);
    QPixmapCache::insert(LmvImage::previewCacheKey(path), pixmap);
    Environment::aspectsCache.insert(path, 1.5);
    m.removeAllImages();
    QPixmap found;
    EXPECT_FALSE(QPixmapCache::find(path, &found));
    EXPECT_TRUE(QPixmapCache::find(LmvImage::previewCacheKey(path), &found));
    EXPECT_FALSE(Environment::aspectsCache.contains(path));
    EXPECT_TRUE(m.images().isEmpty());
    EXPECT_EQ(m.currentFileIndex(), -1);
}

TEST_F(OpenFiles, FolderListingAndFilters) {
    writeJpeg("a.jpg");
    writeText("b.sorvel");
    // The suffix is a supported one, so only the leading dot can keep this file out of the
    // listings.
    writeText(".hidden.jpg");
    // The folder must exist before the picture is saved into it.
    QDir(dir.path()).mkdir("sub");
    writeJpeg("sub/c.JPG");
    QStringList flat = OpenFileManager::getFilesFromPath(dir.path(), false);
    // Sorted because the order in which a folder is read is not part of the contract.
    flat.sort();
    EXPECT_EQ(flat, QStringList({dir.filePath("a.jpg"), dir.filePath("b.sorvel")}));
    QStringList deep = OpenFileManager::getFilesFromPath(dir.path(), true);
    deep.sort();
    EXPECT_EQ(deep, QStringList({dir.filePath("a.jpg"), dir.filePath("b.sorvel"),
                                 dir.filePath("sub/c.JPG")}));
    // The listing itself does not filter by type; this step drops b.sorvel and keeps the
    // upper-case JPG.
    EXPECT_EQ(OpenFileManager::supportedFileList(deep),
              QStringList({dir.filePath("a.jpg"), dir.filePath("sub/c.JPG")}));
    // Only the exact lower-case suffix at the very end counts. The files do not exist, so the
    // names alone decide.
    EXPECT_EQ(OpenFileManager::sidecarFormatFileList({"x.sorvel", "y.SORVEL", "z.sorvel.jpg"}),
              QStringList({"x.sorvel"}));
}

}  // namespace
