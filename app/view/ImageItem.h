// ImageItem: one picture of the photograph stretched over its target size, on a checkerboard
// that shows through transparent pixels, with overlay and mask pictures drawn over it. Zoomed
// out to half size or less it draws a smoothly pre-scaled copy, scaled on a worker thread: until
// the copy of the current picture and zoom arrives it draws the picture itself.
#ifndef KESTRUM_IMAGEITEM_H
#define KESTRUM_IMAGEITEM_H

#include <QGraphicsItem>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <memory>

class ImageItem : public QGraphicsItem {
public:
    explicit ImageItem(QGraphicsItem* parent = nullptr);
    ~ImageItem() override;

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
    // Zoomed out to half size or less, asks for a pre-scaled copy of the picture at the current
    // target size and zoom unless the copy held or asked for is that one; otherwise drops it.
    void updateCachedScaledImage();
    QImage cachedScaledImage() const { return m_cachedScaledImage; }
    // True while a pre-scaled copy is being made.
    bool scalingPending() const;
    // Blocks until the scalings asked for so far have ended (their results still arrive as
    // events of the item's thread).
    static void waitForScaling();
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
    struct Scaling;
    std::shared_ptr<Scaling> m_scaling;
};

#endif
