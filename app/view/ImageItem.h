// ImageItem: one picture of the photograph stretched over its target size, on a checkerboard
// that shows through transparent pixels, with overlay and mask pictures drawn over it. Zoomed
// out to half size or less it draws a smoothly pre-scaled copy.
#ifndef KESTRUM_IMAGEITEM_H
#define KESTRUM_IMAGEITEM_H

#include <QGraphicsItem>
#include <QImage>
#include <QList>
#include <QSizeF>

class ImageItem : public QGraphicsItem {
public:
    explicit ImageItem(QGraphicsItem* parent = nullptr);

    void setImage(const QImage& image);
    QImage getImage() const { return m_image; }
    void setTargetSize(const QSizeF& size);
    QSizeF targetSize() const { return m_targetSize; }
    void setImageOverlays(const QList<QImage>& overlays);
    QList<QImage> imageOverlays() const { return m_overlays; }
    void setMask(const QList<QImage>& mask);
    QList<QImage> mask() const { return m_mask; }
    void setZoomForCheckers(double zoom);
    double zoomForCheckers() const { return m_zoom; }
    void updateCachedScaledImage();
    QImage cachedScaledImage() const { return m_cachedScaledImage; }
    // Side of one checker cell in item units at the current zoom.
    int checkerCellSize() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QImage m_image;
    QImage m_cachedScaledImage;
    QSizeF m_targetSize{-1, -1};
    QList<QImage> m_overlays;
    QList<QImage> m_mask;
    double m_zoom = 1.0;
};

#endif
