/*
 * Tells where a point lies relative to the crop rectangle, and moves, scales and converts that
 * rectangle. Each edge has a strip around it, a corner is where two strips overlap, and the side
 * and corner tests join those results. Edge moves and scaling rebuild the rectangle in place,
 * while the conversions return a new one.
 */
#include "RectFrame.h"

#include <algorithm>

namespace {
constexpr double m = RectFrame::kHitMargin;
// The crop frame's slot takes it, also through queued connections.
const int kMetaType = qRegisterMetaType<RectFrame>("RectFrame");
}  // namespace

double RectFrame::aspectRatio() const {
    return height() == 0 ? 0.0 : width() / height();
}

QPointF RectFrame::bound(QPointF p) const {
    // The left and top limits are applied last, so they win when the rectangle has a negative
    // size.
    return QPointF(std::max(std::min(p.x(), right()), left()),
                   std::max(std::min(p.y(), bottom()), top()));
}

// Clamps both corners, so a rectangle wholly outside collapses: with limits 0 to 100, the span 150
// to 200 becomes 100 to 100.
QRectF RectFrame::bound(QRectF r) const {
    return QRectF(bound(r.topLeft()), bound(r.bottomRight()));
}

bool RectFrame::isClickLeft(QPointF p) const {
    return QRectF(x() - m, y() - m, 2 * m, height() + 2 * m).contains(p);
}

bool RectFrame::isClickRight(QPointF p) const {
    return QRectF(x() + width() - m, y() - m, 2 * m, height() + 2 * m).contains(p);
}

bool RectFrame::isClickTop(QPointF p) const {
    return QRectF(x() - m, y() - m, width() + 2 * m, 2 * m).contains(p);
}

bool RectFrame::isClickBottom(QPointF p) const {
    return QRectF(x() - m, y() + height() - m, width() + 2 * m, 2 * m).contains(p);
}

bool RectFrame::isClickTopLeft(QPointF p) const {
    return isClickTop(p) && isClickLeft(p);
}
bool RectFrame::isClickTopRight(QPointF p) const {
    return isClickTop(p) && isClickRight(p);
}
bool RectFrame::isClickBottomLeft(QPointF p) const {
    return isClickBottom(p) && isClickLeft(p);
}
bool RectFrame::isClickBottomRight(QPointF p) const {
    return isClickBottom(p) && isClickRight(p);
}

bool RectFrame::isClick(QPointF p) const {
    return adjusted(-m, -m, m, m).contains(p);
}

// Also true at a corner, so a caller that tells the two apart has to ask isClickCorner first.
bool RectFrame::isClickSide(QPointF p) const {
    return isClickLeft(p) || isClickRight(p) || isClickTop(p) || isClickBottom(p);
}

bool RectFrame::isClickCorner(QPointF p) const {
    return isClickTopLeft(p) || isClickTopRight(p) || isClickBottomLeft(p) || isClickBottomRight(p);
}

// With x 10, width 100 and d 120 the width becomes -20 at x 130, which normalized() turns into x
// 110 and width 20.
void RectFrame::expandLeft(double d) {
    *this = QRectF(x() + d, y(), width() - d, height()).normalized();
}

void RectFrame::expandRight(double d) {
    *this = QRectF(x(), y(), width() + d, height()).normalized();
}

void RectFrame::expandTop(double d) {
    *this = QRectF(x(), y() + d, width(), height() - d).normalized();
}

void RectFrame::expandBottom(double d) {
    *this = QRectF(x(), y(), width(), height() + d).normalized();
}

// The point `about` stays put: the span 10 to 90 scaled by 0.5 about 50 gives 30 to 70.
void RectFrame::scale(double k, QPointF about) {
    *this = QRectF(about + (topLeft() - about) * k, size() * k);
}

RectFrame RectFrame::toRelativeCoordinates(QRectF ref) const {
    if (ref.width() <= 0 || ref.height() <= 0) return QRectF(0, 0, 0, 0);
    return QRectF((x() - ref.x()) / ref.width(), (y() - ref.y()) / ref.height(),
                  width() / ref.width(), height() / ref.height());
}

RectFrame RectFrame::fromRelativeCoordinates(QRectF ref) const {
    if (ref.width() <= 0 || ref.height() <= 0) return QRectF(0, 0, 0, 0);
    return QRectF(ref.x() + x() * ref.width(), ref.y() + y() * ref.height(), width() * ref.width(),
                  height() * ref.height());
}
