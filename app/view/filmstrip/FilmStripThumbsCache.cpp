#include "FilmStripThumbsCache.h"

#include <QDir>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QScreen>
#include <QSvgRenderer>
#include <functional>

#include "Environment.h"
#include "ExecutorTask.h"
#include "LmvImage.h"
#include "OpenFileManager.h"
#include "ProgramSetup.h"
#include "QLMVPlatform.h"

namespace {

// The manager's range test leaves out both ends of the range the strip reported, yet those
// items are on screen too and need their thumbnails.
bool shownOnFilmstrip(const FilmstripVisibility& visibility, int row) {
    return visibility.isVisible(row) || row == visibility.left.load() ||
           row == visibility.right.load();
}

}  // namespace

FilmStripThumbsCache::FilmStripThumbsCache() {
    connect(this, &FilmStripThumbsCache::thumbObtained, this,
            &FilmStripThumbsCache::onThumbObtained);
    connect(this, &FilmStripThumbsCache::thumbFailed, this, &FilmStripThumbsCache::onThumbFailed);
}

FilmStripThumbsCache::~FilmStripThumbsCache() = default;

bool FilmStripThumbsCache::isPending(const QModelIndex& index) const {
    return m_pending.contains(QPersistentModelIndex(index));
}

void FilmStripThumbsCache::cacheImageAsync(QString filePath, const QModelIndex& index) {
    const QPersistentModelIndex persistent(index);
    if (m_pending.contains(persistent)) return;

    // The task gets only values, shared state and weak references: the documents, the model,
    // the manager and this object belong to the GUI thread. A photograph's corrected thumbnail
    // is prepared here from its picture and crop and only drawn on the pool.
    QWeakPointer<LmvImage> photo;
    std::function<LmvImage::ThumbnailImages()> render;
    std::shared_ptr<const FilmstripVisibility> visibility;
    if (OpenFileManager* manager = getFileManager()) {
        visibility = manager->filmstripVisibility();
        for (const SharedLmvImage& image : manager->images()) {
            if (QDir::toNativeSeparators(image->filePath()) == filePath) {
                photo = image;
                render = image->thumbnailRenderer();
                break;
            }
        }
    }
    // A file that could not be read is not read again; a corrected picture is drawn all the same.
    if (!render && m_failures.contains(filePath)) return;
    // A photograph being loaded gets its thumbnail from its load, without a second decode.
    if (const SharedLmvImage loading = photo.toStrongRef())
        if (!render && loading->isDecoding()) return;
    m_pending.insert(persistent);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpr = screen ? screen->devicePixelRatio() : 1.0;
    const int row = index.row();
    const QWeakPointer<FilmStripThumbsCache> self = sharedFromThis();

    const QFuture<void> task = ExecutorTask<void>::run(
        kTaskPriority, CancellationToken(),
        [self, row, filePath, index, photo, render, dpr, visibility] {
            const QSharedPointer<FilmStripThumbsCache> cache = self.toStrongRef();
            if (!cache) return;
            // Rows scrolled out of view while the task waited make no thumbnail.
            if (!visibility || !shownOnFilmstrip(*visibility, row)) return;
            if (render) {
                const LmvImage::ThumbnailImages images = render();
                QMetaObject::invokeMethod(
                    cache.data(),
                    [photo, images] {
                        if (const SharedLmvImage image = photo.toStrongRef())
                            image->storeThumbnail(images);
                    },
                    Qt::QueuedConnection);
                return;
            }
            QLMVPlatform platform(programPlatformSetup());
            const QSize size = Environment::thumbnailSize();
            QImage thumb;
            if (platform.getThumbnail(
                    thumb, filePath,
                    QSize(qRound(size.width() * dpr), qRound(size.height() * dpr))) != 0) {
                QString reason = platform.loadError();
                if (reason.isEmpty())
                    reason = filePath + QStringLiteral(": the picture cannot be read");
                emit cache->thumbFailed(filePath, reason);
                return;
            }
            thumb.setDevicePixelRatio(dpr);
            emit cache->thumbObtained(filePath, thumb, index);
        });

    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, persistent] {
        watcher->deleteLater();
        // The watcher also reports finished after a cancel; a cancelled row stays pending.
        if (watcher->future().isCanceled()) return;
        finishTask(persistent);
    });
    watcher->setFuture(task);
}

void FilmStripThumbsCache::finishTask(const QPersistentModelIndex& index) {
    // A persistent index hashes by its current position, which changes when its model goes:
    // entries of a model that is gone are dropped with it.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (*it == index || !it->isValid())
            it = m_pending.erase(it);
        else
            ++it;
    }
}

void FilmStripThumbsCache::onThumbObtained(QString filepath, QImage thumb, QModelIndex index) {
    QPixmap existing;
    if (QPixmapCache::find(filepath, &existing)) return;
    QPixmap pixmap = QPixmap::fromImage(thumb);
    const qreal dpr = pixmap.devicePixelRatio();
    const qreal logicalWidth = pixmap.width() / dpr;
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer sign(QStringLiteral(":/Style/Images/warning-on.svg"));
        sign.render(&painter, QRectF(logicalWidth - 10, 0, 10, 10));
    }
    Environment::aspectsCache.insert(filepath, double(pixmap.width()) / pixmap.height());
    QPixmapCache::insert(filepath, pixmap);
    emit imageCached(index);
}

void FilmStripThumbsCache::onThumbFailed(QString filepath, QString reason) {
    if (m_failures.value(filepath) == reason) return;
    m_failures.insert(filepath, reason);
    emit thumbUnreadable(filepath, reason);
}

void FilmStripThumbsCache::keepFailuresOf(const QSet<QString>& filePaths) {
    for (auto it = m_failures.begin(); it != m_failures.end();)
        it = filePaths.contains(it.key()) ? std::next(it) : m_failures.erase(it);
}
