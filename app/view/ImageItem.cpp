/*
 * Draws a picture over a checkerboard and swaps in a smaller copy, scaled by a worker, while
 * zoomed out. A new picture or an accepted zoom runs updateCachedScaledImage, which drops an unfit
 * copy, gives the request a number and starts the scaling. The worker uses only what it captured
 * and posts its result to the application object's thread, where it is taken if the item still
 * exists and the number is still the latest. Painting never waits: it takes the copy if one is
 * held and the picture otherwise.
 */
#include "ImageItem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QThreadPool>
#include <algorithm>

#include "StageTimes.h"

// What a scaling on the worker shares with its item: the item (null once it is gone) and the
// number of the latest request, so that only the latest result is taken. Both are read and
// written on the item's thread only.
struct ImageItem::Scaling {
    ImageItem* item = nullptr;
    quint64 latest = 0;
    bool pending = false;
    // The picture and pixel size of the copy held or asked for.
    qint64 imageKey = 0;
    QSize size;
    double ratio = 0;
};

namespace {

// The scalings' own threads: the shared pool may be busy with a job's photographs.
QThreadPool& scalingPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return *pool;
}

}  // namespace

ImageItem::ImageItem(QGraphicsItem* parent)
    : QGraphicsItem(parent), m_scaling(std::make_shared<Scaling>()) {
    m_scaling->item = this;
}

ImageItem::~ImageItem() {
    // A running worker keeps the shared state alive through its own pointer. Clearing the item
    // here makes a result that arrives later return without touching the destroyed item.
    m_scaling->item = nullptr;
}

bool ImageItem::scalingPending() const {
    return m_scaling->pending;
}

void ImageItem::waitForScaling() {
    scalingPool().waitForDone();
}

void ImageItem::setImage(const QImage& image) {
    // Images that share their pixels have the same cache key, so setting the same picture again
    // costs neither a scaling nor a repaint.
    if (image.cacheKey() == m_image.cacheKey()) return;
    m_image = image;
    updateCachedScaledImage();
    update();
}

void ImageItem::setTargetSize(const QSizeF& size) {
    if (size == m_targetSize) return;
    // The scene indexes items by their bounding rectangle and must be told before boundingRect
    // starts to return another one.
    prepareGeometryChange();
    m_targetSize = size;
}

void ImageItem::setImageOverlays(const QList<QImage>& overlays) {
    m_overlays = overlays;
    update();
}

void ImageItem::setMask(const QList<QImage>& mask) {
    if (!mask.isSharedWith(m_mask)) m_mask = mask;
    update();
}

void ImageItem::setZoomForCheckers(double zoom) {
    // Written as a negated range so that NaN is refused too. A refused zoom leaves the last
    // accepted one in force, which keeps m_zoom above zero for the divisions below.
    if (!(zoom > 0.05 && zoom < 10)) return;
    m_zoom = zoom;
    updateCachedScaledImage();
}

void ImageItem::updateCachedScaledImage() {
    Scaling& s = *m_scaling;
    if (m_image.isNull() || m_zoom > 0.5) {
        m_cachedScaledImage = QImage();
        // Raising the number makes a scaling that is still running arrive outdated, so it cannot
        // bring a copy back.
        ++s.latest;
        s.pending = false;
        s.imageKey = 0;
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpr = screen ? screen->devicePixelRatio() : 1.0;
    const int w = qRound(m_targetSize.width());
    const int h = qRound(m_targetSize.height());
    // For a target of 4000 x 3000 at zoom 0.25 and pixel ratio 2 this gives 1000 x 750 logical and
    // 2000 x 1500 device pixels. The copy's ratio is 0.5, so its logical width is 2000 / 0.5 =
    // 4000 again.
    const int sw = qRound(w * m_zoom);
    const int sh = qRound(h * m_zoom);
    const int pw = qRound(sw * dpr);
    const int ph = qRound(sh * dpr);
    const double ratio = m_zoom * dpr;
    if ((s.pending || !m_cachedScaledImage.isNull()) && s.imageKey == m_image.cacheKey() &&
        s.size == QSize(pw, ph) && s.ratio == ratio)
        return;
    m_cachedScaledImage = QImage();
    const quint64 request = ++s.latest;
    s.pending = true;
    s.imageKey = m_image.cacheKey();
    s.size = QSize(pw, ph);
    s.ratio = ratio;
    std::shared_ptr<Scaling> scaling = m_scaling;
    QImage source = m_image;  // shared, not copied
    scalingPool().start([scaling, source, pw, ph, ratio, request]() mutable {
        QImage scaled = source.scaled(pw, ph, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        // Releases the worker's hold on the large picture before the result waits in the event
        // queue; the lambda is mutable for this.
        source = QImage();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [scaling, scaled, request] {
                ImageItem* item = scaling->item;
                if (!item || scaling->latest != request) return;
                scaling->pending = false;
                item->m_cachedScaledImage = scaled;
                item->update();
            },
            Qt::QueuedConnection);
    });
}

int ImageItem::checkerCellSize() const {
    // Dividing by the zoom keeps a cell about 4 view pixels wide: 16 units at zoom 0.25. Above
    // zoom 8 the quotient rounds to 0, and 1 is used.
    return std::max(1, qRound(4 / m_zoom));
}

QRectF ImageItem::boundingRect() const {
    return QRectF(QPointF(0, 0), m_targetSize.expandedTo(QSizeF(0, 0)));
}

void ImageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    StageTimes::Scope timing(StageTimes::Display);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = boundingRect();
    const QRect whole = bounds.toRect();

    // One view pixel in item units, for example 2 at zoom 0.5, so that the checkers stay inside
    // the picture's smoothed edge.
    const float inset = m_zoom > 0 ? 1.0f / float(m_zoom) : 1.0f;
    const QRectF checkerArea = bounds.adjusted(inset, inset, -inset, -inset);
    const int c = checkerCellSize();
    QImage tile(2 * c, 2 * c, QImage::Format_ARGB32_Premultiplied);
    {
        // The four fills cover the whole tile, whose pixels start uninitialised. The inner block
        // ends this painter before the tile becomes a brush.
        QPainter p(&tile);
        p.fillRect(0, 0, c, c, Qt::darkGray);
        p.fillRect(c, c, c, c, Qt::darkGray);
        p.fillRect(c, 0, c, c, Qt::lightGray);
        p.fillRect(0, c, c, c, Qt::lightGray);
    }
    if (checkerArea.width() > 0 && checkerArea.height() > 0)
        painter->fillRect(checkerArea, QBrush(tile));

    const QImage& picture = m_cachedScaledImage.isNull() ? m_image : m_cachedScaledImage;
    if (!picture.isNull())
        painter->drawImage(bounds, picture, QRectF(0, 0, picture.width(), picture.height()));
    for (const QImage& overlay : m_overlays) painter->drawImage(whole, overlay);
    for (const QImage& mask : m_mask) painter->drawImage(whole, mask);
}
