/*
 * Draws a crop frame over a photograph and lets the user pan, resize and scale it by mouse, wheel
 * and arrow keys, keeping it within the photograph even when that is turned. m_imageRect is the
 * unturned photograph in widget pixels, and the turn about m_rotationCentre is applied to it when
 * needed. m_cropRect is the upright frame shown, while m_referenceFrame is the size from which a
 * change of angle shrinks it. A press picks one drag mode and records the starting frame, moves
 * propose a new frame from that start, getBoundedCropRect cuts the proposal back, and setFrame
 * stores it. Callers exchange the frame in coordinates relative to m_imageRect, so a resized
 * widget can place it again.
 */
#include "CropOverlay.h"

#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTransform>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "CropSettings.h"

namespace {

constexpr double kNoLimit = 10000;
constexpr float kNoAngle = 0.00001f;

bool samePoint(QPointF a, QPointF b) {
    // QPointF's own comparison: fuzzy per coordinate, absolute where one is 0.
    return a == b;
}

bool sameRect(const QRectF& a, const QRectF& b) {
    return cropNumbersEqual(a.x(), b.x()) && cropNumbersEqual(a.y(), b.y()) &&
           cropNumbersEqual(a.width(), b.width()) && cropNumbersEqual(a.height(), b.height());
}

// Moves the rectangle without changing its size, so an empty size gives an empty rectangle that
// still has the wanted centre.
QRectF centredAt(QSizeF size, QPointF centre) {
    QRectF r(QPointF(0, 0), size);
    r.moveCenter(centre);
    return r;
}

// Distance of p from the infinite line through the edge (from its start when it has no length).
double distanceToLine(QPointF p, const QLineF& edge) {
    const double length = edge.length();
    const QPointF d = p - edge.p1();
    if (length <= 0) return std::hypot(d.x(), d.y());
    const QPointF e = edge.p2() - edge.p1();
    // The cross product divided by the edge length. For the edge (0,0) to (10,0) and p = (3,4) it
    // is |3·0 - 4·10| / 10 = 4.
    return std::fabs(d.x() * e.y() - d.y() * e.x()) / length;
}

// Writes crossing only when it returns true. The end points get a tolerance of one pixel because
// the photograph's polygon is rounded to whole pixels: a frame corner resting on its edge can
// otherwise miss it by a fraction. The far end p2 is tried before p1.
bool getLineIntersection(const QLineF& line, const QLineF& edge, QPointF* crossing) {
    QPointF point;
    if (line.intersects(edge, &point) == QLineF::BoundedIntersection) {
        *crossing = point;
        return true;
    }
    if (distanceToLine(line.p2(), edge) <= 1) {
        *crossing = line.p2();
        return true;
    }
    if (distanceToLine(line.p1(), edge) <= 1) {
        *crossing = line.p1();
        return true;
    }
    return false;
}

// Perpendicular projection of p onto the line through a with the given QLineF angle.
QPointF project(QPointF p, QPointF a, double angleDegrees) {
    // QLineF counts angles counter-clockwise while y grows downwards. fromPolar takes care of that
    // sign, and the dot product below then gives the distance along the line.
    const QLineF unit = QLineF::fromPolar(1, angleDegrees);
    const QPointF u(unit.dx(), unit.dy());
    const QPointF d = p - a;
    return a + u * (d.x() * u.x() + d.y() * u.y());
}

QPen guidePen(const QColor& colour, int width) {
    QPen pen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // Cosmetic pens keep their width in pixels. The guides are drawn with the painter scaled to
    // the frame's size, which would otherwise stretch a line to the width of the frame.
    pen.setCosmetic(true);
    return pen;
}

QPen handlePen(const QColor& colour, int width) {
    // Flat caps end the line exactly at its last point, so the white stroke drawn over the black
    // one leaves a dark rim at the ends.
    return QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

}  // namespace

CropOverlay::CropOverlay(QWidget* parent, bool drawImage)
    : QWidget(parent), m_drawImage(drawImage) {
    Q_INIT_RESOURCE(crop);
    setFocusPolicy(Qt::StrongFocus);
    resetRule();
    adjustCropFrameToImageRotation();
    if (parent) parent->installEventFilter(this);
}

bool CropOverlay::event(QEvent* event) {
    // ParentChange arrives after the change, so parentWidget() is the new parent here. A filter
    // left on an earlier parent does no harm, as eventFilter compares the watched object with the
    // current one.
    if (event->type() == QEvent::ParentChange && parentWidget())
        parentWidget()->installEventFilter(this);
    return QWidget::event(event);
}

bool CropOverlay::eventFilter(QObject* watched, QEvent* event) {
    // The widget beneath resizes as its scroll bars come and go: the frame keeps covering it.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) layoutRule();
    return QWidget::eventFilter(watched, event);
}

void CropOverlay::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // A view that scrolls moves its children along; the frame stays over the whole view.
    if (pos() != QPoint(0, 0)) move(0, 0);
}

void CropOverlay::setFreeResizeMode() {
    m_aspectMode = false;
}

// A frame that already has the ratio is kept as the user left it. Otherwise the photograph returns
// to the middle of the area and the frame becomes the largest one of that ratio: in a 600 by 400
// photograph a ratio of 1 gives 400 by 400, before any shrinking for the angle.
void CropOverlay::setAspectRatioMode(double ratio) {
    m_aspectMode = true;
    m_aspectRatio = ratio;
    if (cropNumbersEqual(m_cropRect.width(), m_cropRect.height() * ratio)) return;
    m_rotationCentre = m_area.center();
    m_imageRect.moveCenter(m_rotationCentre);
    const QSizeF size = QSizeF(ratio, 1).scaled(m_imageRect.size(), Qt::KeepAspectRatio);
    m_cropRect = centredAt(size, m_imageRect.center());
    m_referenceFrame = m_cropRect;
    adjustCropFrameToImageRotation();
    update();
}

void CropOverlay::setFrameStyle(FrameStyle style) {
    m_frameStyle = style;
    update();
}

void CropOverlay::setMaxCropSize(QSizeF maxSize) {
    if (cropNumbersEqual(maxSize.width(), m_maxCropSize.width()) &&
        cropNumbersEqual(maxSize.height(), m_maxCropSize.height()))
        return;
    m_maxCropSize = maxSize;
    layoutRule();
}

// Takes coordinates relative to the photograph, so m_imageRect must be laid out first. In aspect
// mode the given frame also sets the ratio that later drags hold; an empty frame leaves the ratio
// alone and avoids a division by zero.
void CropOverlay::setCropRect(RectFrame newCropRect) {
    m_cropRect = newCropRect.fromRelativeCoordinates(m_imageRect);
    m_referenceFrame = m_cropRect;
    if (m_aspectMode && m_cropRect.width() > 0 && m_cropRect.height() > 0)
        m_aspectRatio = m_cropRect.width() / m_cropRect.height();
    update();
}

RectFrame CropOverlay::getCropRect() {
    // After a pan the frame's centre is no longer the rotation centre. The relative coordinates
    // are taken against the rectangle that matches a turn about the frame's own centre, so
    // m_imageRect is moved first.
    updateImageRect();
    return m_cropRect.toRelativeCoordinates(m_imageRect);
}

void CropOverlay::resetCrop() {
    m_aspectMode = true;
    if (m_imageRect.height() > 0) m_aspectRatio = m_imageRect.width() / m_imageRect.height();
    // The angle is cleared before the frame is fitted, so the adjustment below finds an unturned
    // photograph and does not shrink the new frame for an old turn.
    m_transformModel.setAngle45(0);
    resetRule();
    adjustCropFrameToImageRotation();
    update();
}

void CropOverlay::setTransformModel(const TransformModel& model) {
    m_transformModel = model;
    m_rotationCentre = m_cropRect.center();
    adjustCropFrameToImageRotation();
    update();
}

void CropOverlay::setAngle45(double angle) {
    // Has to run before the angle and the centre change, because it works out where the photograph
    // now lies from the old ones. The centre can then move to the frame without the photograph
    // jumping.
    updateImageRect();
    m_transformModel.setAngle45(float(angle));
    m_rotationCentre = m_cropRect.center();
    adjustCropFrameToImageRotation();
    update();
}

void CropOverlay::setImage(const QImage& image) {
    m_image = image;
    update();
}

// ---- geometry rules

void CropOverlay::resetRule() {
    const QSizeF size =
        QSizeF(m_aspectRatio, 1)
            .scaled(m_imageRect.size(), m_aspectMode ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio);
    m_cropRect = centredAt(size, m_imageRect.center());
    m_referenceFrame = m_cropRect;
}

// Fits the photograph into the parent and carries the frame along. While the photograph's
// proportions stay the same, the frame keeps its relative place and size; when they change, the
// old frame has no meaning and is reset.
void CropOverlay::layoutRule() {
    const bool positive = m_maxCropSize.width() > 0 && m_maxCropSize.height() > 0;
    const bool ratioChanged =
        positive && std::fabs(m_maxCropSize.width() / m_maxCropSize.height() -
                              m_imageRect.width() / m_imageRect.height()) > 1e-12;
    // Taken before m_imageRect is replaced below, since the relative values hold only against the
    // rectangle the frame was made for.
    const RectFrame kept = m_cropRect.toRelativeCoordinates(m_imageRect);

    const QSize parentSize = parentWidget() ? parentWidget()->size() : size();
    m_area = QRectF(0, 0, parentSize.width(), parentSize.height());
    if (positive) {
        // Leaves 5 pixels in all, half on each side. An area of 805 by 605 gives room for 800 by
        // 600, and a photograph of 4000 by 2000 then becomes 800 by 400 with its top left at (2.5,
        // 102.5).
        const QSizeF room(std::max(0.0, m_area.width() - 5), std::max(0.0, m_area.height() - 5));
        m_imageRect = centredAt(m_maxCropSize.scaled(room, Qt::KeepAspectRatio), m_area.center());
    } else {
        m_imageRect = centredAt(QSizeF(0, 0), m_area.center());
    }
    if (ratioChanged) {
        resetRule();
        adjustCropFrameToImageRotation();
    } else {
        m_cropRect = kept.fromRelativeCoordinates(m_imageRect);
        m_referenceFrame = m_cropRect;
    }
    QWidget::resize(qRound(m_area.width()), qRound(m_area.height()));
}

// Shrinks the frame about its centre until it fits the turned photograph. It starts from
// m_referenceFrame and not from the last result, so turning back to 0 restores the full size
// instead of shrinking step by step.
void CropOverlay::adjustCropFrameToImageRotation() {
    if (m_imageRect.width() <= 0 || m_imageRect.height() <= 0) return;
    const double A = m_imageRect.width() / m_imageRect.height();
    const RectFrame r = RectFrame(m_referenceFrame).toRelativeCoordinates(m_imageRect);
    const double cx = r.x() + r.width() / 2, cy = r.y() + r.height() / 2;
    // From here lengths are in units of the photograph's height, so its width is A. Relative
    // widths are multiplied by A because angles make sense only when both axes share one unit.
    const float s1 = float(A * r.width()), s2 = float(r.height());
    // Rx and Ry are twice the distance from the frame's centre to the nearest edge, the largest
    // centred extent that fits. Nx and Ny below are the extents of the frame's bounding box once
    // it is turned against the photograph.
    const double Rx = std::min(2 * A * cx, 2 * A * (1 - cx));
    const double Ry = std::min(2 * cy, 2 * (1 - cy));
    const float a = angle() * float(M_PI) / 180.0f;
    const float Nx = s1 * std::fabs(std::cos(a)) + s2 * std::fabs(std::sin(a));
    const float Ny = s2 * std::fabs(std::cos(a)) + s1 * std::fabs(std::sin(a));
    // Starting at 1 means the frame is never enlarged. A full frame on a 600 by 400 photograph
    // turned by 30 degrees has Ny = 0.866 + 0.75 = 1.616 and Nx = 1.799, so k = min(1/1.616,
    // 1.5/1.799) = 0.619 and the frame is about 371 by 248.
    double k = 1;
    if (Ny > 0) k = std::min(k, Ry / Ny);
    if (Nx > 0) k = std::min(k, Rx / Nx);
    k = std::max(k, 0.0);  // a frame centred outside the photograph shrinks to nothing
    m_cropRect = centredAt(m_referenceFrame.size() * k, m_cropRect.center());
    update();
}

// Finds the unturned rectangle that, turned about the frame's centre, covers the same pixels as
// the present one turned about m_rotationCentre. It turns a point about the old centre and back
// about the new one.
void CropOverlay::updateImageRect() {
    if (samePoint(m_rotationCentre, m_cropRect.center())) return;
    QTransform there;
    there.translate(m_rotationCentre.x(), m_rotationCentre.y());
    there.rotate(angle());
    there.translate(-m_rotationCentre.x(), -m_rotationCentre.y());
    const QPointF c = m_cropRect.center();
    QTransform back;
    back.translate(c.x(), c.y());
    back.rotate(-angle());
    back.translate(-c.x(), -c.y());
    // The two turns cancel and leave a pure shift, so moving one corner moves the whole rectangle
    // correctly. With a quarter turn, the old centre at (0,0) and the new one at (10,0), every
    // point shifts by (10,10).
    m_imageRect.moveTopLeft(back.map(there.map(m_imageRect.topLeft())));
}

// The corners come in order around the photograph, so each one and its successor form an edge.
// They are whole pixels, which is why the edge tests allow some tolerance.
QPolygon CropOverlay::straightenedImage() const {
    QTransform t;
    t.translate(m_rotationCentre.x(), m_rotationCentre.y());
    t.rotate(angle());
    t.translate(-m_rotationCentre.x(), -m_rotationCentre.y());
    return t.mapToPolygon(m_imageRect.toRect());
}

// A null point means that there is no crossing, either because p2 lies inside the photograph or
// because no edge is met. The caller tests for it with isNull().
QPointF CropOverlay::getLineAndImageIntersectionPoint(QPointF p1, QPointF p2) const {
    const QPolygon polygon = straightenedImage();
    if (polygon.size() != 4 || polygon.containsPoint(p2.toPoint(), Qt::OddEvenFill))
        return QPointF(0, 0);
    const QLineF line(p1, p2);
    for (int i = 0; i < 4; ++i) {
        QPointF crossing;
        if (getLineIntersection(line, QLineF(polygon[i], polygon[(i + 1) % 4]), &crossing))
            return crossing;
    }
    return QPointF(0, 0);
}

// Moves the frame from one rectangle towards another as far as the photograph allows. All four
// corners share the smallest allowed fraction, so a frame of fixed ratio keeps its ratio. If one
// corner travels 100 pixels and meets the edge after 40, the whole frame goes 0.4 of the way.
QRectF CropOverlay::getBoundedCropRect(QRectF from, QRectF to) const {
    const QPolygon polygon = straightenedImage();
    // A proposal inside the starting frame cannot leave the photograph if the start was within it.
    // An empty proposal is passed through unchanged.
    if (polygon.size() != 4 || to.width() <= 0 || to.height() <= 0 || from.contains(to)) return to;
    if (QPolygon(to.toRect()).subtracted(polygon).isEmpty()) return to;
    const QPointF fromCorners[4] = {from.topLeft(), from.topRight(), from.bottomLeft(),
                                    from.bottomRight()};
    const QPointF toCorners[4] = {to.topLeft(), to.topRight(), to.bottomLeft(), to.bottomRight()};
    double t = kNoLimit;
    for (int i = 0; i < 4; ++i) {
        const QPointF step = toCorners[i] - fromCorners[i];
        const double d = std::hypot(step.x(), step.y());
        const QPointF X = getLineAndImageIntersectionPoint(fromCorners[i], toCorners[i]);
        double fraction = kNoLimit;
        // A corner that does not move sets no limit, and the test on d keeps it out of the
        // division.
        if (!X.isNull() && d > 1e-12) {
            const QPointF reach = fromCorners[i] - X;
            fraction = std::hypot(reach.x(), reach.y()) / d;
        }
        t = std::min(t, fraction);
    }
    // No corner leaves the photograph: the proposed frame stands.
    t = std::min(t, 1.0);
    return QRectF(from.topLeft() + (to.topLeft() - from.topLeft()) * t,
                  from.bottomRight() + (to.bottomRight() - from.bottomRight()) * t);
}

// Also makes the frame the new reference, so a later change of angle shrinks from the size the
// user chose.
void CropOverlay::setFrame(const QRectF& frame) {
    m_cropRect = frame;
    m_referenceFrame = frame;
    update();
}

// ---- mouse and keys

void CropOverlay::mousePressEvent(QMouseEvent* event) {
    const QPointF p = event->pos();
    m_pressed = true;
    setFocus(Qt::OtherFocusReason);
    const QPolygon polygon = straightenedImage();
    // m_pressed is already set here, but no drag mode is. Moves then do nothing, and the release
    // ends without resizeFinished.
    if (polygon.size() != 4 || !polygon.containsPoint(event->pos(), Qt::OddEvenFill)) return;
    const auto startResize = [this, p] {
        if (!m_aspectMode)
            startFreeResize(p);
        else if (m_cropRect.isClickCorner(p))
            startCornerResize(p);
        else
            startSideResize(p);
    };
    if (!m_cropRect.isClick(p)) {
        // A press outside the frame starts a new, empty one at the pointer. startResize must come
        // after this, since it reads m_cropRect when it is called.
        m_cropRect = QRectF(p, QSizeF(0, 0));
        startResize();
    } else if (m_cropRect.isClickSide(p)) {
        startResize();
    } else {
        m_panning = true;
        m_dragStart = p;
        m_rectAtDragStart = m_cropRect;
    }
    // Follows the start of the drag because giving an empty frame a size may have changed
    // m_cropRect.
    m_referenceFrame = m_cropRect;
    update();
}

void CropOverlay::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed) return;
    const QPointF p = event->pos();
    if (m_panning)
        panTo(p);
    else if (m_freeResizing)
        freeResizeTo(p);
    else if (m_cornerResizing)
        cornerResizeTo(p);
    else if (m_sideResizing)
        sideResizeTo(p);
}

// Clears the one mode that is active. resizeFinished is emitted once per drag, after the flags are
// cleared, so its receivers find the overlay idle.
void CropOverlay::mouseReleaseEvent(QMouseEvent*) {
    m_pressed = false;
    update();
    if (m_panning) {
        m_panning = false;
    } else if (m_freeResizing) {
        m_freeResizing = m_leftEdge = m_rightEdge = m_topEdge = m_bottomEdge = false;
    } else if (m_cornerResizing) {
        m_cornerResizing = false;
    } else if (m_sideResizing) {
        m_sideResizing = false;
    } else {
        return;
    }
    emit resizeFinished();
}

void CropOverlay::wheelEvent(QWheelEvent* event) {
    const QPointF q = event->position();
    if (!m_cropRect.contains(q)) {
        event->ignore();  // for the view beneath
        return;
    }
    RectFrame proposed = m_cropRect;
    // One common wheel notch of 120 units scales by 1 + 120 / 1553.28, about 1.077, and a notch
    // the other way by about 0.923.
    proposed.scale(1 + event->angleDelta().y() / 1553.28, q);
    setFrame(getBoundedCropRect(m_cropRect, proposed));
}

void CropOverlay::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key != Qt::Key_Left && key != Qt::Key_Up && key != Qt::Key_Right && key != Qt::Key_Down) {
        QWidget::keyPressEvent(event);
        return;
    }
    const double step = (event->modifiers() & Qt::ShiftModifier) ? 10 : 2;
    const QPointF by(key == Qt::Key_Left    ? -step
                     : key == Qt::Key_Right ? step
                                            : 0,
                     key == Qt::Key_Up     ? -step
                     : key == Qt::Key_Down ? step
                                           : 0);
    const QRectF moved = m_cropRect.translated(by);
    if (std::fabs(angle()) > kNoAngle) {
        m_cropRect = getBoundedCropRect(m_cropRect, moved);
    } else if (m_imageRect.contains(moved)) {
        setFrame(moved);
    } else {
        // moveLeft and moveTop shift the frame without resizing it, so the frame stops at the edge
        // at full size. With one pixel of room on the left, a step of 2 moves it by 1.
        QRectF clamped = moved;
        clamped.moveLeft(std::max(clamped.left(), m_imageRect.left()));
        clamped.moveLeft(std::min(clamped.left(), m_imageRect.right() - clamped.width()));
        clamped.moveTop(std::max(clamped.top(), m_imageRect.top()));
        clamped.moveTop(std::min(clamped.top(), m_imageRect.bottom() - clamped.height()));
        if (sameRect(clamped, m_cropRect)) {
            // The frame already rests against the edge, so the key is left for the parent widget
            // to use.
            event->ignore();
            return;
        }
        setFrame(clamped);
    }
    update();
    event->accept();
}

void CropOverlay::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Parent resizes are skipped while the overlay is hidden, so the layout is caught up here.
    layoutRule();
}

// ---- drags

void CropOverlay::startFreeResize(QPointF p) {
    m_freeResizing = true;
    m_dragStart = p;
    m_rectAtDragStart = m_cropRect;
    m_rightEdge = m_cropRect.isClickRight(p);
    m_leftEdge = !m_rightEdge && m_cropRect.isClickLeft(p);
    m_bottomEdge = m_cropRect.isClickBottom(p);
    m_topEdge = !m_bottomEdge && m_cropRect.isClickTop(p);
    if (!m_rightEdge && !m_leftEdge && !m_bottomEdge && !m_topEdge)
        m_rightEdge = m_bottomEdge = true;
}

void CropOverlay::giveEmptyFrameASize() {
    if (m_cropRect.width() > 0 && m_cropRect.height() > 0) return;
    // An empty 0 by 0 frame becomes 0.1 by 0.1. It is then pushed back inside m_imageRect if it
    // would stick out at the right or bottom.
    const QSizeF size = m_cropRect.size().scaled(
        QSizeF(std::max(0.1, m_cropRect.width()), std::max(0.1, m_cropRect.height())),
        m_aspectMode ? Qt::KeepAspectRatioByExpanding : Qt::IgnoreAspectRatio);
    const QPointF limit = m_imageRect.bottomRight() - QPointF(size.width(), size.height());
    const QPointF topLeft(std::max(std::min(limit.x(), m_cropRect.left()), m_imageRect.left()),
                          std::max(std::min(limit.y(), m_cropRect.top()), m_imageRect.top()));
    m_cropRect = QRectF(topLeft, size);
    m_referenceFrame = m_cropRect;
}

// The corner opposite the pressed one becomes the anchor and stays put during the drag. The empty
// frame gets its size first, so that the recorded start and the anchor belong to the same
// rectangle.
void CropOverlay::startCornerResize(QPointF p) {
    m_cornerResizing = true;
    giveEmptyFrameASize();
    m_dragStart = p;
    m_rectAtDragStart = m_cropRect;
    if (m_cropRect.isClickTopLeft(p))
        m_anchor = m_cropRect.bottomRight();
    else if (m_cropRect.isClickBottomRight(p))
        m_anchor = m_cropRect.topLeft();
    else if (m_cropRect.isClickTopRight(p))
        m_anchor = m_cropRect.bottomLeft();
    else
        m_anchor = m_cropRect.topRight();
}

// The anchor is the middle of the opposite side, so the frame grows evenly on both sides of it
// along the other axis. m_horizontalSide says that the pointer's x sets the width.
void CropOverlay::startSideResize(QPointF p) {
    m_sideResizing = true;
    giveEmptyFrameASize();
    m_dragStart = p;
    m_rectAtDragStart = m_cropRect;
    const QRectF& r = m_cropRect;
    if (m_cropRect.isClickLeft(p)) {
        m_horizontalSide = true;
        m_anchor = QPointF(r.right(), r.center().y());
    } else if (m_cropRect.isClickRight(p)) {
        m_horizontalSide = true;
        m_anchor = QPointF(r.left(), r.center().y());
    } else {
        m_horizontalSide = false;
        m_anchor = m_cropRect.isClickTop(p) ? QPointF(r.center().x(), r.bottom())
                                            : QPointF(r.center().x(), r.top());
    }
}

void CropOverlay::panTo(QPointF p) {
    // Computed from the start of the drag and not from the last move, so a frame held at an edge
    // follows again once the pointer comes back.
    const QRectF proposed = m_rectAtDragStart.translated(p - m_dragStart);
    if (std::fabs(angle()) <= kNoAngle) {
        const QPointF size(proposed.width(), proposed.height());
        const QPointF lo = m_imageRect.topLeft(), hi = m_imageRect.bottomRight();
        // Clamps one side and then the other while keeping the size. In a photograph from 0 to
        // 100, a frame 30 wide proposed at 90 gives min(90 + 30, 100) - 30 = 70.
        const QPointF topLeft(
            std::min(std::max(lo.x(), proposed.left()) + size.x(), hi.x()) - size.x(),
            std::min(std::max(lo.y(), proposed.top()) + size.y(), hi.y()) - size.y());
        setFrame(QRectF(topLeft, proposed.size()));
    } else {
        setFrame(getBoundedCropRect(m_rectAtDragStart, proposed));
    }
}

void CropOverlay::freeResizeTo(QPointF p) {
    const QPointF delta = p - m_dragStart;
    RectFrame r = m_rectAtDragStart;
    if (m_leftEdge)
        r.expandLeft(delta.x());
    else if (m_rightEdge)
        r.expandRight(delta.x());
    if (m_topEdge)
        r.expandTop(delta.y());
    else if (m_bottomEdge)
        r.expandBottom(delta.y());
    setFrame(getBoundedCropRect(m_rectAtDragStart, r));
}

// Keeps the ratio by letting the dragged corner run on one of the two diagonals through the
// anchor, the one nearer to the pointer. With ratio 1, the anchor at (0,0) and the pointer at
// (10,6), the projections are (2,-2) and (8,8); the second is nearer, so the frame is 8 by 8.
void CropOverlay::cornerResizeTo(QPointF p) {
    const double diagonal = std::atan(1 / m_aspectRatio) * 180 / M_PI;
    const QPointF i1 = project(p, m_anchor, diagonal);
    const QPointF i2 = project(p, m_anchor, 180 - diagonal);
    const double l1 = QLineF(p, i1).length(), l2 = QLineF(p, i2).length();
    const QPointF c = l1 < l2 ? i1 : i2;
    setFrame(getBoundedCropRect(m_rectAtDragStart, QRectF(m_anchor, c).normalized()));
}

void CropOverlay::sideResizeTo(QPointF p) {
    const QPointF& A = m_anchor;
    QRectF proposed;
    if (m_horizontalSide) {
        // w is negative when the pointer is left of the anchor, and normalized() below turns the
        // rectangle the right way round. With ratio 1.5, the anchor at (100,50) and x = 40, w is
        // -60 and h is 40, giving x from 40 to 100 and y from 30 to 70.
        const double w = p.x() - A.x(), h = std::fabs(w / m_aspectRatio);
        proposed = QRectF(A.x(), A.y() - h / 2, w, h);
    } else {
        const double h = p.y() - A.y(), w = std::fabs(m_aspectRatio * h);
        proposed = QRectF(A.x() - w / 2, A.y(), w, h);
    }
    setFrame(getBoundedCropRect(m_rectAtDragStart, proposed.normalized()));
}

// ---- painting

void CropOverlay::paintEvent(QPaintEvent*) {
    // Catches a size change that did not pass through the event filter, before anything is drawn
    // from an old layout. The layers then go from back to front, with the handles on top.
    if (parentWidget() && size() != parentWidget()->size()) layoutRule();
    if (m_drawImage) paintImage();
    paintDimming();
    paintGuides();
    paintOutline();
    paintHandles();
}

void CropOverlay::paintImage() {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(m_area, QColor(QStringLiteral("#201D22")));
    if (m_image.isNull()) return;
    const QPointF c = m_rotationCentre;
    const QTransform M = QTransform::fromTranslate(-c.x(), -c.y()) *
                         m_transformModel.getTransformation(false) *
                         QTransform::fromTranslate(c.x(), c.y());
    // R is the rectangle that M maps onto m_imageRect, so the untransformed image is scaled to it
    // before the painter transforms it. If M holds a quarter turn, R has the width and height
    // swapped.
    const QRectF R = M.inverted().mapRect(QRectF(m_imageRect));
    const QImage scaled = m_image.scaled(QSize(qRound(R.width()), qRound(R.height())),
                                         Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.translate(c);
    painter.setTransform(m_transformModel.getTransformation(true), true);
    painter.translate(-c);
    painter.drawImage(R.topLeft().toPoint(), scaled);
}

void CropOverlay::paintDimming() {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath photograph;
    photograph.addPolygon(QPolygonF(straightenedImage()));
    photograph.closeSubpath();
    QPainterPath frame;
    frame.addRect(m_cropRect);
    // Subtracting the frame from the turned outline darkens only the part that is cropped away and
    // leaves the background around the photograph alone.
    painter.fillPath(photograph.subtracted(frame), QColor(0, 0, 0, 127));
}

void CropOverlay::paintGuides() {
    const QRectF& r = m_cropRect;
    // The wide white line goes first and the thin black one over it, so the guides stay visible on
    // both light and dark photographs.
    const QPen pens[2] = {guidePen(Qt::white, 3), guidePen(Qt::black, 1)};
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    // Draws in a unit square, so the painter must already be moved and scaled to the frame. a and
    // b are fractions of its width and height.
    const auto lines = [&](double a, double b) {
        for (const QPen& pen : pens) {
            painter.setPen(pen);
            painter.drawLine(QLineF(0, a, 1, a));
            painter.drawLine(QLineF(0, b, 1, b));
            painter.drawLine(QLineF(a, 0, a, 1));
            painter.drawLine(QLineF(b, 0, b, 1));
        }
    };
    switch (m_frameStyle) {
        case GridFrame: {
            // Half an inch in pixels, for example 48 at 96 dpi. The minimum of 1 is needed because
            // with a step of 0 the loops below would not end.
            const int s = std::max(1, metric(QPaintDevice::PdmPhysicalDpiX) / 2);
            for (const QPen& pen : pens) {
                painter.setPen(pen);
                painter.save();
                painter.translate(r.center());
                painter.scale(1, r.height());
                // Lines spread from the centre in both directions. A frame 200 wide with a step of
                // 48 gets them at 0, 48 and 96 on either side, as 144 is past the half width of
                // 100.
                for (int k = 0; k * s < r.width() / 2; ++k) {
                    painter.drawLine(QLineF(k * s, -0.5, k * s, 0.5));
                    painter.drawLine(QLineF(-k * s, -0.5, -k * s, 0.5));
                }
                painter.restore();
                painter.save();
                painter.translate(r.center());
                painter.scale(r.width(), 1);
                for (int k = 0; k * s < r.height() / 2; ++k) {
                    painter.drawLine(QLineF(-0.5, k * s, 0.5, k * s));
                    painter.drawLine(QLineF(-0.5, -k * s, 0.5, -k * s));
                }
                painter.restore();
            }
            break;
        }
        case ThirdsFrame:
            painter.translate(r.topLeft());
            painter.scale(r.width(), r.height());
            lines(0.33333, 0.66667);
            break;
        case GoldenRatioFrame:
            painter.translate(r.topLeft());
            painter.scale(r.width(), r.height());
            lines(0.381966, 0.618034);
            break;
        case GoldenSpiralFrame: {
            painter.translate(r.center());
            painter.scale(r.width(), r.height());
            // The turn happens inside the unit square, which maps onto itself, so the spiral still
            // fills a tall frame but lies along its longer side.
            if (r.height() > r.width()) painter.rotate(-90);
            QSvgRenderer spiral(QStringLiteral(":/Style/Images/golden-ratio-spiral-outlined.svg"));
            spiral.render(&painter, QRectF(-0.5, -0.5, 1, 1));
            break;
        }
    }
}

void CropOverlay::paintOutline() {
    QPainter painter(this);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(240, 240, 240), 1));
    painter.drawRect(m_cropRect);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(m_cropRect.adjusted(-1, -1, 1, 1));
}

void CropOverlay::paintHandles() {
    // The handles sit on the black outline, one pixel outside the frame.
    const QRectF g = m_cropRect.adjusted(-1, -1, 1, 1);
    QPainter painter(this);
    painter.setBrush(Qt::NoBrush);
    // One shape per kind is drawn and turned into place. The corner shape is that of the top left,
    // and a turn of 90 degrees makes its arms point left and down, as the top right needs.
    const struct {
        QPointF at;
        double turn;
    } sides[4] = {{QPointF(g.center().x(), g.top()), 0},
                  {QPointF(g.right(), g.center().y()), 90},
                  {QPointF(g.center().x(), g.bottom()), 180},
                  {QPointF(g.left(), g.center().y()), -90}},
      corners[4] = {
          {g.topLeft(), 0}, {g.topRight(), 90}, {g.bottomRight(), 180}, {g.bottomLeft(), -90}};
    for (const auto& side : sides) {
        painter.save();
        painter.translate(side.at);
        painter.rotate(side.turn);
        painter.setPen(handlePen(Qt::black, 3));
        painter.drawLine(QLineF(-9, 0, 9, 0));
        painter.setPen(handlePen(Qt::white, 2));
        painter.drawLine(QLineF(-8, 0, 8, 0));
        painter.restore();
    }
    for (const auto& corner : corners) {
        painter.save();
        painter.translate(corner.at);
        painter.rotate(corner.turn);
        painter.setPen(handlePen(Qt::black, 3));
        painter.drawPolyline(QPolygonF({QPointF(0, 11), QPointF(0, 0), QPointF(11, 0)}));
        painter.setPen(handlePen(Qt::white, 2));
        painter.drawPolyline(QPolygonF({QPointF(0, 10), QPointF(0, 0), QPointF(10, 0)}));
        painter.restore();
    }
}
