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

// Truncated, foreign, empty and missing files keep the item without a thumbnail; the row
// leaves the pending set, so a later paint asks again.
TEST_F(ThumbsCache, UnreadableFilesGiveNoThumbnailAndMayBeAskedAgain) {
    const QDir folder(dir.path());
    const QString paths[] = {
        copyFixture(folder, "malformed/jpeg-cut-in-scan-without-eoi.jpg", "cut.jpg"),
        copyFixture(folder, "malformed/jpeg-scan-cut-short-with-eoi.jpg", "short.jpg"),
        writeBytes(folder, "text.jpg", "this is no picture\n"),
        writeBytes(folder, "empty.png", QByteArray()),
        folder.filePath("missing.tif"),
    };
    QSignalSpy cached(cache.data(), &FilmStripThumbsCache::imageCached);
    QSignalSpy obtained(cache.data(), &FilmStripThumbsCache::thumbObtained);
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QModelIndex index = addRow(path);
        cache->cacheImageAsync(key(path), index);
        ASSERT_TRUE(waitUntil([&] { return !cache->isPending(index); }));
        settle();
        QPixmap none;
        EXPECT_FALSE(QPixmapCache::find(key(path), &none));
        EXPECT_FALSE(Environment::aspectsCache.contains(key(path)));
        cache->cacheImageAsync(key(path), index);
        EXPECT_TRUE(cache->isPending(index)) << "a new request starts a new task";
        ASSERT_TRUE(waitUntil([&] { return !cache->isPending(index); }));
    }
    EXPECT_EQ(cached.size(), 0);
    EXPECT_EQ(obtained.size(), 0);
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
        spin();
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
