#include "ImageItem.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "StageTimes.h"

ImageItem::ImageItem(QGraphicsItem* parent) : QGraphicsItem(parent) {}

void ImageItem::setImage(const QImage& image) {
    if (image.cacheKey() == m_image.cacheKey()) return;
    m_image = image;
    updateCachedScaledImage();
    update();
}

void ImageItem::setTargetSize(const QSizeF& size) {
    if (size == m_targetSize) return;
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
    if (!(zoom > 0.05 && zoom < 10)) return;
    m_zoom = zoom;
    updateCachedScaledImage();
}

void ImageItem::updateCachedScaledImage() {
    if (m_image.isNull() || m_zoom > 0.5) {
        m_cachedScaledImage = QImage();
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpr = screen ? screen->devicePixelRatio() : 1.0;
    const int w = qRound(m_targetSize.width());
    const int h = qRound(m_targetSize.height());
    const int sw = qRound(w * m_zoom);
    const int sh = qRound(h * m_zoom);
    const int pw = qRound(sw * dpr);
    const int ph = qRound(sh * dpr);
    m_cachedScaledImage = m_image.scaled(pw, ph, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_cachedScaledImage.setDevicePixelRatio(m_zoom * dpr);
}

int ImageItem::checkerCellSize() const {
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

    const float inset = m_zoom > 0 ? 1.0f / float(m_zoom) : 1.0f;
    const QRectF checkerArea = bounds.adjusted(inset, inset, -inset, -inset);
    const int c = checkerCellSize();
    QImage tile(2 * c, 2 * c, QImage::Format_ARGB32_Premultiplied);
    {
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
