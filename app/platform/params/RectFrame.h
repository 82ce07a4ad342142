// RectFrame: a crop rectangle in widget pixels with the hit tests of the crop frame's edges and
// corners (20 pixels either side), edge moves that keep the rectangle normalized, scaling about a
// point, and conversion to and from fractions of a reference rectangle.
#ifndef KESTRUM_RECTFRAME_H
#define KESTRUM_RECTFRAME_H

#include <QMetaType>
#include <QRectF>

class RectFrame : public QRectF {
public:
    static constexpr double kHitMargin = 20.0;

    RectFrame() = default;
    RectFrame(const QRectF& rect) : QRectF(rect) {}  // NOLINT: usable wherever a QRectF is

    // Width over height; 0 when the height is 0.
    double aspectRatio() const;

    QPointF bound(QPointF p) const;
    QRectF bound(QRectF r) const;

    bool isClickLeft(QPointF p) const;
    bool isClickRight(QPointF p) const;
    bool isClickTop(QPointF p) const;
    bool isClickBottom(QPointF p) const;
    bool isClickTopLeft(QPointF p) const;
    bool isClickTopRight(QPointF p) const;
    bool isClickBottomLeft(QPointF p) const;
    bool isClickBottomRight(QPointF p) const;
    bool isClick(QPointF p) const;
    bool isClickSide(QPointF p) const;
    bool isClickCorner(QPointF p) const;

    // Move one edge by d; an edge moved past the opposite one swaps with it.
    void expandLeft(double d);
    void expandRight(double d);
    void expandTop(double d);
    void expandBottom(double d);

    void scale(double k, QPointF about);

    // This rectangle in fractions of ref, and back; 0, 0, 0, 0 for a reference without area.
    RectFrame toRelativeCoordinates(QRectF ref) const;
    RectFrame fromRelativeCoordinates(QRectF ref) const;
};

Q_DECLARE_METATYPE(RectFrame)

#endif
