#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <algorithm>
#include <iterator>

#include "FilmStripThumbsCache.h"
#include "ImageLoader.h"
#include "filmstrip_support.h"

using namespace filmstrip_test;

namespace {

qreal screenRatio() {
    return QGuiApplication::primaryScreen()->devicePixelRatio();
}

class ThumbsCache : public FilmStripTest {
protected:
    void SetUp() override {
        FilmStripTest::SetUp();
        cache->setFileManager(&files);
    }
    // One model row per path, as the film strip makes them.
    QModelIndex addRow(const QString& path) {
        model.appendRow(new QStandardItem(key(path)));
        return model.index(model.rowCount() - 1, 0);
    }

    QStandardItemModel model;
    QSharedPointer<FilmStripThumbsCache> cache{new FilmStripThumbsCache, &QObject::deleteLater};
};

}  // namespace

// A photograph without a corrected picture gets its file's thumbnail at the screen's density,
// with the warning sign in its top right 10 x 10 logical pixels; two requests make one task.
TEST_F(ThumbsCache, FileThumbnailIsReadOnceAtScreenDensityAndCarriesTheSign) {
    const QColor red(200, 40, 30);
    const QString path = writePhoto(QDir(dir.path()), "red.jpg", red);
    const QModelIndex index = addRow(path);
    QSignalSpy cached(cache.data(), &FilmStripThumbsCache::imageCached);
    {
        PoolLatch latch;
        cache->cacheImageAsync(key(path), index);
        cache->cacheImageAsync(key(path), index);
        EXPECT_TRUE(cache->isPending(index));
    }
    ASSERT_TRUE(waitUntil([&] { return !cache->isPending(index); }));
    settle();
    ASSERT_EQ(cached.size(), 1) << "the second request joined the first";
    EXPECT_EQ(cached.first().first().toModelIndex(), index);

    const qreal d = screenRatio();
    QPixmap thumb;
    ASSERT_TRUE(QPixmapCache::find(key(path), &thumb));
    EXPECT_EQ(thumb.size(), QSize(qRound(112 * d), qRound(112 * d)));
    EXPECT_EQ(thumb.devicePixelRatio(), d);
    EXPECT_DOUBLE_EQ(Environment::aspectsCache.value(key(path)), 1.0);

    const QImage pixels = thumb.toImage();
    const int sign = qRound(10 * d);
    int marked = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const bool inSign = x >= pixels.width() - sign && y < sign;
            if (!inSign)
                ASSERT_TRUE(nearColour(pixels.pixel(x, y), red)) << x << "," << y;
            else if (!nearColour(pixels.pixel(x, y), red))
                ++marked;
        }
    }
    EXPECT_GT(marked, sign) << "the sign is drawn inside its corner";
}

// Truncated, foreign, empty, missing and folder "files" give no thumbnail: each is reported once
// with a reason that names it, and it is not read again until the failure is forgotten.
TEST_F(ThumbsCache, UnreadableFilesAreReportedOnceWithTheirReasonAndNotReadAgain) {
    const QDir folder(dir.path());
    ASSERT_TRUE(folder.mkpath("folder.jpg"));
    struct Case {
        QString path;
        const char* reason;
    };
    const Case cases[] = {
        {copyFixture(folder, "malformed/jpeg-cut-in-scan-without-eoi.jpg", "cut.jpg"), "JPEG"},
        {copyFixture(folder, "malformed/jpeg-scan-cut-short-with-eoi.jpg", "short.jpg"), "JPEG"},
        {writeBytes(folder, "text.jpg", "this is no picture\n"), "unsupported image type"},
        {writeBytes(folder, "empty.png", QByteArray()), "empty"},
        {folder.filePath("missing.tif"), "No such file"},
        {folder.filePath("folder.jpg"), "folder"},
    };
    QSignalSpy cached(cache.data(), &FilmStripThumbsCache::imageCached);
    QSignalSpy obtained(cache.data(), &FilmStripThumbsCache::thumbObtained);
    QSignalSpy unreadable(cache.data(), &FilmStripThumbsCache::thumbUnreadable);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QModelIndex index = addRow(c.path);
        const int before = unreadable.size();
        cache->cacheImageAsync(key(c.path), index);
        ASSERT_TRUE(waitUntil([&] { return !cache->isPending(index); }));
        settle();
        QPixmap none;
        EXPECT_FALSE(QPixmapCache::find(key(c.path), &none));
        EXPECT_FALSE(Environment::aspectsCache.contains(key(c.path)));
        ASSERT_EQ(unreadable.size(), before + 1);
        EXPECT_EQ(unreadable.last().at(0).toString(), key(c.path));
        const QString reason = unreadable.last().at(1).toString();
        EXPECT_TRUE(reason.contains(key(c.path))) << reason.toStdString();
        EXPECT_TRUE(reason.contains(c.reason)) << reason.toStdString();
        EXPECT_EQ(cache->failure(key(c.path)), reason);

        cache->cacheImageAsync(key(c.path), index);
        EXPECT_FALSE(cache->isPending(index)) << "not read again";
        cache->forgetFailure(key(c.path));
        cache->cacheImageAsync(key(c.path), index);
        EXPECT_TRUE(cache->isPending(index)) << "forgotten, it is read again";
        ASSERT_TRUE(waitUntil([&] { return !cache->isPending(index); }));
        settle();
        EXPECT_EQ(unreadable.size(), before + 2);
    }
    EXPECT_EQ(cached.size(), 0);
    EXPECT_EQ(obtained.size(), 0);
    // Files that are not open any more are forgotten.
    cache->keepFailuresOf({key(cases[0].path)});
    EXPECT_FALSE(cache->failure(key(cases[0].path)).isEmpty());
    EXPECT_TRUE(cache->failure(key(cases[1].path)).isEmpty());
}

// The task asks the open-file list at run time: a row scrolled away while it waited makes no
// thumbnail, a row still in view does, the items at both ends of the range included.
TEST_F(ThumbsCache, RowsScrolledOutOfViewBeforeTheTaskRunsMakeNone) {
    const QStringList paths = writePhotos(QDir(dir.path()), "p", 30);
    files.addFiles(paths, false, false);
    ASSERT_EQ(files.images().size(), 30);
    for (const QString& path : paths) addRow(path);
    const int rows[] = {0, 3, 5, 6, 20};
    {
        PoolLatch latch;
        for (int row : rows) cache->cacheImageAsync(key(paths[row]), model.index(row, 0));
        files.setFilmstripVisibleRange(0, 5);
    }
    ASSERT_TRUE(waitUntil([&] {
        return std::none_of(std::begin(rows), std::end(rows),
                            [&](int row) { return cache->isPending(model.index(row, 0)); });
    }));
    settle();
    for (int row : rows) {
        QPixmap thumb;
        EXPECT_EQ(QPixmapCache::find(key(paths[row]), &thumb), row <= 5) << row;
    }
}

// A loaded photograph's thumbnail is drawn on the pool from its corrected picture; the pixmap
// cache and the aspect table are written only when the GUI thread takes the result, and the
// photograph announces it (no sign, no imageCached).
TEST_F(ThumbsCache, CorrectedThumbnailIsStoredOnTheGuiThreadWithoutTheSign) {
    const QString path = writePhoto(QDir(dir.path()), "loaded.jpg", QColor(60, 90, 160));
    files.addFiles({path}, true, false);
    ASSERT_EQ(files.images().size(), 1);
    const SharedLmvImage image = files.images().first();
    ImageLoader loader(true);
    const QFuture<void> shown = loader.loadForDisplay(image);
    ASSERT_TRUE(waitUntil([&] { return shown.isFinished(); }));
    ASSERT_EQ(image->loadStatus(), LmvImage::Synced);
    settle();
    QPixmapCache::remove(key(path));
    Environment::aspectsCache.remove(key(path));

    const QModelIndex index = addRow(path);
    QSignalSpy cached(cache.data(), &FilmStripThumbsCache::imageCached);
    QSignalSpy announced(image.data(), &LmvImage::requestThumbChanged);
    cache->cacheImageAsync(key(path), index);
    QThreadPool::globalInstance()->waitForDone();
    QPixmap thumb;
    EXPECT_FALSE(QPixmapCache::find(key(path), &thumb)) << "no pixmap-cache write from the pool";
    EXPECT_FALSE(Environment::aspectsCache.contains(key(path)));

    ASSERT_TRUE(waitUntil([&] { return !cache->isPending(index); }));
    ASSERT_TRUE(QPixmapCache::find(key(path), &thumb));
    EXPECT_TRUE(QPixmapCache::find(LmvImage::previewCacheKey(key(path)), &thumb));
    ASSERT_TRUE(QPixmapCache::find(key(path), &thumb));
    EXPECT_TRUE(Environment::aspectsCache.contains(key(path)));
    EXPECT_EQ(announced.size(), 1);
    EXPECT_EQ(cached.size(), 0);
    const QImage pixels = thumb.toImage();
    const QColor centre = pixels.pixelColor(pixels.width() / 2, pixels.height() / 2);
    EXPECT_TRUE(nearColour(pixels.pixel(pixels.width() - 3, 2), centre, 12))
        << "the corner shows the picture, no sign";
}

// A photograph being loaded is not decoded a second time for its thumbnail: its load ends with
// one. A load that ends without one (declined for want of memory) announces it, and the file's
// thumbnail is read then.
TEST_F(ThumbsCache, APhotographBeingLoadedIsNotDecodedAgainForItsThumbnail) {
    const QString path = writePhoto(QDir(dir.path()), "loading.jpg", QColor(60, 90, 160));
    files.addFiles({path}, true, false);
    ASSERT_EQ(files.images().size(), 1);
    const SharedLmvImage image = files.images().first();
    const QModelIndex index = addRow(path);
    ImageLoader loader(true);
    QFuture<void> shown;
    {
        PoolLatch latch;
        shown = loader.loadForDisplay(image);
        ASSERT_TRUE(image->isDecoding());
        cache->cacheImageAsync(key(path), index);
        EXPECT_FALSE(cache->isPending(index)) << "no decode of its own";
    }
    ASSERT_TRUE(waitUntil([&] { return shown.isFinished(); }));
    EXPECT_FALSE(image->isDecoding());
    QPixmap thumb;
    EXPECT_TRUE(QPixmapCache::find(key(path), &thumb)) << "the load's thumbnail";
    loader.unloadForDisplay(image);
    settle();

    QPixmapCache::clear();
    loader.setMemoryBudget(std::make_shared<MemoryBudget>(1024));
    QSignalSpy announced(image.data(), &LmvImage::requestThumbChanged);
    const QFuture<void> declined = loader.loadForDisplay(image);
    ASSERT_TRUE(waitUntil([&] { return declined.isFinished(); }));
    EXPECT_FALSE(image->isDecoding());
    EXPECT_EQ(announced.size(), 1);
    cache->cacheImageAsync(key(path), index);
    EXPECT_TRUE(cache->isPending(index));
    ASSERT_TRUE(waitUntil([&] { return QPixmapCache::find(key(path), &thumb); }));
}

// A render taken before the picture or crop changed is dropped: it would put the old look
// back over the newer thumbnail.
TEST_F(ThumbsCache, RendersOverTakenByANewerThumbnailAreDropped) {
    const QString path = writePhoto(QDir(dir.path()), "stale.jpg");
    files.addFiles({path}, true, false);
    const SharedLmvImage image = files.images().first();
    ImageLoader loader(true);
    const QFuture<void> shown = loader.loadForDisplay(image);
    ASSERT_TRUE(waitUntil([&] { return shown.isFinished(); }));
    ASSERT_EQ(image->loadStatus(), LmvImage::Synced);

    const auto before = image->thumbnailRenderer();
    ASSERT_TRUE(before);
    ASSERT_TRUE(image->createAndCacheThumbnail());
    QSignalSpy announced(image.data(), &LmvImage::requestThumbChanged);
    EXPECT_FALSE(image->storeThumbnail(before()));
    EXPECT_EQ(announced.size(), 0);
    const auto after = image->thumbnailRenderer();
    EXPECT_TRUE(image->storeThumbnail(after()));
    EXPECT_EQ(announced.size(), 1);

    LmvImage unloaded(path);
    EXPECT_FALSE(unloaded.thumbnailRenderer()) << "nothing to draw without a corrected picture";
}

// A file thumbnail is stored only while nothing is cached under its path.
TEST_F(ThumbsCache, FileThumbnailArrivingAfterTheCorrectedOneIsDropped) {
    const QString path = dir.filePath("both.jpg");
    const QModelIndex index = addRow(path);
    QImage file(112, 112, QImage::Format_RGB32);
    file.fill(Qt::green);
    QSignalSpy cached(cache.data(), &FilmStripThumbsCache::imageCached);

    QPixmap corrected(112, 112);
    corrected.fill(Qt::blue);
    QPixmapCache::insert(key(path), corrected);
    cache->onThumbObtained(key(path), file, index);
    QPixmap found;
    ASSERT_TRUE(QPixmapCache::find(key(path), &found));
    EXPECT_EQ(found.cacheKey(), corrected.cacheKey());
    EXPECT_EQ(cached.size(), 0);

    QPixmapCache::remove(key(path));
    cache->onThumbObtained(key(path), file, index);
    ASSERT_TRUE(QPixmapCache::find(key(path), &found));
    EXPECT_NE(found.cacheKey(), corrected.cacheKey());
    EXPECT_EQ(cached.size(), 1);
}

// Tasks that outlive the cache end without effect.
TEST_F(ThumbsCache, TasksOfADestroyedCacheDoNothing) {
    const QString path = writePhoto(QDir(dir.path()), "orphan.jpg");
    const QModelIndex index = addRow(path);
    {
        PoolLatch latch;
        cache->cacheImageAsync(key(path), index);
        cache.reset();
        processQueued();
    }
    settle();
    QPixmap none;
    EXPECT_FALSE(QPixmapCache::find(key(path), &none));
}

// Tasks read the strip's visible range from state they share, so they may outlive the
// open-file list (the window deletes it before its widgets).
TEST_F(ThumbsCache, TasksOutliveTheOpenFileList) {
    const QString path = writePhoto(QDir(dir.path()), "late.jpg");
    auto* manager = new OpenFileManager(nullptr, 1);
    manager->addFiles({path}, true, false);
    cache->setFileManager(manager);
    const QModelIndex index = addRow(path);
    {
        PoolLatch latch;
        cache->cacheImageAsync(key(path), index);
        delete manager;
    }
    ASSERT_TRUE(waitUntil([&] { return !cache->isPending(index); }));
    settle();
    QPixmap thumb;
    EXPECT_TRUE(QPixmapCache::find(key(path), &thumb)) << "the row was visible when it ran";
    Environment::aspectsCache.remove(key(path));
}

// A picture many times wider than high gets a hover preview at most 16 times wider than high:
// a 4000 x 2 picture does not ask for a preview hundreds of thousands of pixels wide.
TEST_F(ThumbsCache, AThinPicturesPreviewStaysSmall) {
    const QString path = dir.filePath("thin.png");
    QImage thin(4000, 2, QImage::Format_RGB888);
    thin.fill(qRgb(90, 120, 150));
    ASSERT_TRUE(thin.save(path));
    files.addFiles({path}, true, false);
    const SharedLmvImage image = files.images().first();
    ImageLoader loader(true);
    const QFuture<void> shown = loader.loadForDisplay(image);
    ASSERT_TRUE(waitUntil([&] { return shown.isFinished(); }));
    ASSERT_EQ(image->loadStatus(), LmvImage::Synced);
    const auto render = image->thumbnailRenderer();
    ASSERT_TRUE(render);
    const LmvImage::ThumbnailImages made = render();
    const qreal dpr = made.preview.devicePixelRatio();
    EXPECT_LE(made.preview.width(), qRound(16 * Environment::previewHeight() * dpr));
    EXPECT_GE(made.preview.height(), 1);
    EXPECT_FALSE(made.thumbnail.isNull());
}
