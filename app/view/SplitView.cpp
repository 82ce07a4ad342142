/*
 * Shows two overlaid views in complementary clip rectangles with a draggable divider between them.
 * Drags, animations and outside calls change the model, which stores the new value and then emits
 * a signal. The slider and the split view both listen: one moves the line and handle, the other
 * recuts the clip rectangles. Positions are kept unclamped in the model and limited only where
 * they are drawn or clipped, so a divider can be parked just outside the picture. Orientation
 * changes go through SplitView::set_SliderType, which updates the model, the clipping and the
 * slider in that order.
 */
#include "SplitView.h"

#include <QCursor>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSvgRenderer>
#include <QTimer>
#include <algorithm>

#include "Environment.h"
#include "ItemClipper.h"
#include "ViewResources.h"

namespace {

// The upper limit is applied first, so lo wins when the range is inverted.
double clampTo(double v, double lo, double hi) {
    return std::max(std::min(v, hi), lo);
}

// The handle drawing rendered once per handle into a 225 x 225 pixmap.
QPixmap handlePixmap() {
    initViewResources();
    QPixmap pixmap(225, 225);
    // A new pixmap has undefined contents; if the drawing cannot be loaded, the handle stays fully
    // transparent.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/Style/Images/handle.svg"));
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter);
    }
    return pixmap;
}

}  // namespace

// ---------------------------------------------------------------- SplitViewModel

SplitViewModel::SplitViewModel(QObject* parent) : QObject(parent) {}

// A centre request is remembered only while the rectangle has no width; setSplitRect uses it up
// when a real one arrives. Once there is a width the call does nothing, even with false.
void SplitViewModel::setNeedsCenterSplit(bool needs) {
    if (!(m_splitRect.width() > 0)) m_needsCenterSplit = needs;
}

// The animation and outside callers may use this setter in either orientation, so a horizontal
// split is redirected to the other field. An unchanged position emits nothing, which is why
// callers that need a redraw ask the slider to restore itself.
void SplitViewModel::setSplitterPos(double newPos) {
    if (m_splitHorizontal) {
        setHorizontalSplitterPos(newPos);
        return;
    }
    if (qFuzzyCompare(newPos, m_splitterPos)) return;
    m_splitterPos = newPos;
    emit requestPosChange(newPos);
}

void SplitViewModel::setHorizontalSplitterPos(double newPos) {
    if (qFuzzyCompare(newPos, m_splitterPosHorizontal)) return;
    m_splitterPosHorizontal = newPos;
    emit requestHorizontalPosChange(newPos);
}

// Keeps the divider at the same relative place when the picture is zoomed or panned. With a
// rectangle from 0 to 100 and the divider at 50, a new one from 10 to 210 gives t = 200 / 100 * 50
// = 100 and a position of 110.
void SplitViewModel::setSplitRect(QRectF rect) {
    if (qFuzzyCompare(rect.x(), m_splitRect.x()) && qFuzzyCompare(rect.y(), m_splitRect.y()) &&
        qFuzzyCompare(rect.width(), m_splitRect.width()) &&
        qFuzzyCompare(rect.height(), m_splitRect.height()))
        return;
    const QRectF old = m_splitRect;
    m_splitRect = rect;
    // Listeners run here with the new rectangle but the old divider position; the position signal
    // below corrects them if the position changes.
    emit requestRectChange(rect);
    const bool oldValid = old.width() > 0 && old.height() > 0;
    if (!m_splitHorizontal) {
        // Without a usable old rectangle there is no ratio to keep, so -1 puts the divider one
        // unit before the left edge and the second view fills the whole area.
        const double t = oldValid ? rect.width() / old.width() * (m_splitterPos - old.left()) : -1;
        double pos;
        if (rect.width() > 0 && m_needsCenterSplit) {
            // Cleared before use, so centring happens once and later rectangles scale the position
            // as usual.
            m_needsCenterSplit = false;
            pos = rect.left() + rect.width() * 0.5;
        } else {
            pos = rect.left() + t;
        }
        setSplitterPos(pos);
    } else {
        // The same rule along the vertical axis, measured from the top edge.
        const double t =
            oldValid ? rect.height() / old.height() * (m_splitterPosHorizontal - old.top()) : -1;
        double pos;
        if (rect.height() > 0 && m_needsCenterSplit) {
            m_needsCenterSplit = false;
            pos = rect.top() + rect.height() * 0.5;
        } else {
            pos = rect.top() + t;
        }
        setHorizontalSplitterPos(pos);
    }
}

void SplitViewModel::setHasSplit(bool hasSplit) {
    if (hasSplit == m_hasSplit) return;
    m_hasSplit = hasSplit;
    emit requestHasSplitChange(hasSplit);
}

void SplitViewModel::setZoom(double zoom) {
    if (qFuzzyCompare(zoom, m_zoom)) return;
    m_zoom = zoom;
    emit requestZoomChange(zoom);
}

// ---------------------------------------------------------------- SplitViewSlider

SplitViewSlider::SplitViewSlider(SplitViewModel* model, QGraphicsItem* parent)
    : QGraphicsItemGroup(parent), m_model(model), m_guard(new QObject) {
    // The group takes the mouse events of its lines and handles, so a press on any of them reaches
    // the handlers below.
    setHandlesChildEvents(true);
    QPen pen(QColor(Environment::productProfile().splitLineColor));
    pen.setWidth(0);
    // A cosmetic pen keeps the line one pixel wide at every zoom.
    pen.setCosmetic(true);
    m_verticalLine = new QGraphicsLineItem(this);
    m_verticalLine->setPen(pen);
    m_horizontalLine = new QGraphicsLineItem(this);
    m_horizontalLine->setPen(pen);
    m_horizontalLine->hide();
    const QPixmap pixmap = handlePixmap();
    m_verticalHandle = new QGraphicsPixmapItem(pixmap, this);
    m_horizontalHandle = new QGraphicsPixmapItem(pixmap, this);
    for (QGraphicsPixmapItem* handle : {m_verticalHandle, m_horizontalHandle}) {
        handle->setTransformationMode(Qt::SmoothTransformation);
        // Half of 225 is 112.5, so the item's origin is the centre of the drawing, and scaling and
        // rotation happen around it.
        handle->setOffset(-112.5, -112.5);
    }
    m_horizontalHandle->setRotation(90);
    m_horizontalHandle->hide();
    m_verticalHandle->setCursor(Qt::SizeHorCursor);
    m_horizontalHandle->setCursor(Qt::SizeVerCursor);
    addToGroup(m_verticalLine);
    addToGroup(m_horizontalLine);
    addToGroup(m_verticalHandle);
    addToGroup(m_horizontalHandle);

    // The animation writes to the model rather than to this item, so each step also recuts the
    // clip rectangles.
    m_animation = new QPropertyAnimation(model, "splitterPos");

    // A graphics item group is not a QObject, so m_guard serves as the context of these
    // connections.
    m_connections << QObject::connect(model, &SplitViewModel::requestPosChange, m_guard,
                                      [this](double p) { updatePosition(p); });
    m_connections << QObject::connect(model, &SplitViewModel::requestHorizontalPosChange, m_guard,
                                      [this](double p) { updateHorizontalPosition(p); });
    m_connections << QObject::connect(model, &SplitViewModel::requestRectChange, m_guard,
                                      [this](QRectF r) {
                                          prepareGeometryChange();
                                          placeForRect(r);
                                      });
    m_connections << QObject::connect(model, &SplitViewModel::requestHasSplitChange, m_guard,
                                      [this](bool b) { setVisible(b); });
    m_connections << QObject::connect(model, &SplitViewModel::requestZoomChange, m_guard,
                                      [this](double) { placeHandles(); });

    // Signals report only later changes, so the model's present state is applied by hand.
    placeForRect(model->splitRect());
    updatePosition(model->splitterPos());
    setVisible(model->hasSplit());
}

// The lambdas capture this, so they are disconnected first. Deleting the guard also cancels a
// pending sweep back, since it is that timer's context. The model must still exist here.
SplitViewSlider::~SplitViewSlider() {
    for (const QMetaObject::Connection& c : m_connections) QObject::disconnect(c);
    delete m_animation;
    delete m_guard;
}

// Each line sits at 0 on the axis it moves along and spans the rectangle on the other; the group's
// own position carries the divider's place.
void SplitViewSlider::placeForRect(const QRectF& r) {
    m_verticalLine->setLine(0, r.top(), 0, r.bottom());
    m_horizontalLine->setLine(r.left(), 0, r.right(), 0);
    placeHandles();
}

// Dividing by the zoom cancels the view's scaling. At zoom 2 the scale is 1/15, so the 225 unit
// drawing covers 15 scene units, or 30 pixels on screen, and its centre lies 30 scene units, or 60
// pixels, from the edge. The zoom must not be zero.
void SplitViewSlider::placeHandles() {
    const QRectF r = m_model->splitRect();
    const double zoom = m_model->zoom();
    const double scale = 1.0 / (7.5 * zoom);
    m_verticalHandle->setScale(scale);
    m_horizontalHandle->setScale(scale);
    m_verticalHandle->setPos(0, r.bottom() - 60 / zoom);
    m_horizontalHandle->setPos(r.right() - 60 / zoom, 0);
}

// The slider has no orientation flag of its own; the shown line decides.
bool SplitViewSlider::isHorizontal() const {
    return m_horizontalLine->isVisible();
}

// Moves the group along the axis of the visible handle and keeps the other coordinate at 0,
// because the lines already span absolute coordinates there. The unclamped value is remembered: in
// a rectangle from 0 to 200, 250 is drawn at 201 but stored as 250, and a later restore clamps it
// against the rectangle of that time.
void SplitViewSlider::updatePosition(double pos) {
    const QRectF r = m_model->splitRect();
    if (m_horizontalHandle->isVisible()) {
        setPos(0, clampTo(pos, r.top(), r.bottom() + 1));
        m_lastHorizontalPos = pos;
    } else {
        setPos(clampTo(pos, r.left() - 1, r.right() + 1), 0);
        m_lastVerticalPos = pos;
    }
}

void SplitViewSlider::updateHorizontalPosition(double pos) {
    const QRectF r = m_model->splitRect();
    setPos(0, clampTo(pos, r.top(), r.bottom() + 1));
    m_lastHorizontalPos = pos;
}

// Reapplies the last position even when the model saw no change and so emitted nothing, for
// instance after a switch of orientation.
void SplitViewSlider::restorePreviusSliderPosition() {
    updatePosition(m_horizontalHandle->isVisible() ? m_lastHorizontalPos : m_lastVerticalPos);
}

void SplitViewSlider::set_SliderType(bool horizontal) {
    m_horizontalLine->setVisible(horizontal);
    m_horizontalHandle->setVisible(horizontal);
    m_verticalLine->setVisible(!horizontal);
    m_verticalHandle->setVisible(!horizontal);
    // Qt refuses to change the property name of a running animation, so it is stopped first.
    m_animation->stop();
    m_animation->setPropertyName(horizontal ? "splitterPosHorizontal" : "splitterPos");
}

// Starting a running animation has no effect, so a sweep in progress is stopped and the new one
// continues from wherever the divider is.
void SplitViewSlider::animateTo(double end) {
    if (m_animation->state() == QAbstractAnimation::Running) m_animation->stop();
    // No start value: the animation starts from the property's value at that moment.
    m_animation->setDuration(1000);
    m_animation->setEndValue(end);
    m_animation->start();
}

// The target lies one unit outside the picture, so the line leaves the visible area while the clip
// rectangles stop at the edge.
void SplitViewSlider::animateToLeft() {
    animateTo(m_model->splitRect().left() - 1);
}
void SplitViewSlider::animateToRight() {
    animateTo(m_model->splitRect().right() + 1);
}
void SplitViewSlider::animateToTop() {
    animateTo(m_model->splitRect().top() - 1);
}
void SplitViewSlider::animateToBottom() {
    animateTo(m_model->splitRect().bottom() + 1);
}

// Accepting the press makes this item the mouse grabber; otherwise the moves and the release would
// not arrive.
void SplitViewSlider::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    event->accept();
}

void SplitViewSlider::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    // One move is enough to turn the press into a drag, which keeps the release from being treated
    // as a click.
    m_moving = true;
    // Model positions are in the parent's coordinates, while the event is relative to the slider,
    // which itself moves during the drag.
    const QPointF p = parentItem() ? mapToParent(event->pos()) : mapToScene(event->pos());
    if (m_verticalHandle->isVisible())
        m_model->setSplitterPos(p.x());
    else
        m_model->setHorizontalSplitterPos(p.y());
}

// A click without a drag sweeps the divider. From the left or top edge it runs to the far side and
// returns by itself; from anywhere else it goes straight to the near edge. Either way it ends with
// the second view filling the area.
void SplitViewSlider::mouseReleaseEvent(QGraphicsSceneMouseEvent*) {
    if (!m_moving) {
        const QRectF r = m_model->splitRect();
        QPointer<QObject> guard(m_guard);
        if (m_verticalHandle->isVisible()) {
            if (m_model->splitterPos() <= r.left()) {
                animateToRight();
                // The sweep out takes 1000 ms, so the divider rests about 1500 ms at the far side
                // before it returns.
                QTimer::singleShot(2500, Qt::PreciseTimer, m_guard, [this, guard] {
                    if (guard) animateToLeft();
                });
            } else {
                animateToLeft();
            }
        } else {
            if (m_model->splitterPosHorizontal() <= r.top()) {
                animateToBottom();
                QTimer::singleShot(2500, Qt::PreciseTimer, m_guard, [this, guard] {
                    if (guard) animateToTop();
                });
            } else {
                animateToTop();
            }
        }
    }
    m_moving = false;
}

// ---------------------------------------------------------------- SplitView

SplitView::SplitView(QGraphicsObject* parent)
    : QGraphicsObject(parent), m_model(new SplitViewModel) {
    setFlag(ItemHasNoContents);
    m_firstClipper = new ItemClipper(this);
    m_secondClipper = new ItemClipper(this);
    // Created after the clippers, so it is stacked above both pictures and receives the mouse
    // first.
    m_slider = new SplitViewSlider(m_model, this);
    connect(m_model, &SplitViewModel::requestPosChange, this, [this](double p) {
        clipVertical(p);
        emit splitterPositionChanged(p);
    });
    connect(m_model, &SplitViewModel::requestHorizontalPosChange, this, [this](double p) {
        clipHorizontal(p);
        emit splitterPositionChanged(p);
    });
    connect(m_model, &SplitViewModel::requestRectChange, this, [this](QRectF) {
        prepareGeometryChange();
        // When the new rectangle leaves the position unchanged, no position signal follows and
        // this is the only recut.
        clipForCurrent();
    });
    connect(m_model, &SplitViewModel::requestHasSplitChange, this,
            [this](bool) { clipForCurrent(); });
}

// The views are let go first, because deleting a clipper would delete its children. The slider
// goes before the model, since its destructor disconnects from the model and its animation targets
// it.
SplitView::~SplitView() {
    releaseViews();
    delete m_slider;
    m_slider = nullptr;
    delete m_model;
}

// Hands the views back without deleting them: afterwards they have neither scene nor parent.
// Clearing the parent alone would leave them in the scene as top-level items.
void SplitView::releaseViews() {
    for (ItemClipper* clipper : {m_firstClipper, m_secondClipper}) {
        for (QGraphicsItem* child : clipper->childItems()) {
            if (child->scene()) child->scene()->removeItem(child);
            child->setParentItem(nullptr);
        }
    }
}

// Earlier views are released, not deleted, and remain the caller's to manage. A null view leaves
// its side empty.
void SplitView::setViews(QGraphicsItem* first, QGraphicsItem* second) {
    releaseViews();
    if (first) first->setParentItem(m_firstClipper);
    if (second) second->setParentItem(m_secondClipper);
}

QRectF SplitView::boundingRect() const {
    return m_model->splitRect();
}

// The two rectangles share the edge d and together cover the whole area. In a 200 wide rectangle
// starting at 0, position 50 gives the first view 0 to 50 and the second 50 to 200; -1 clamps to 0
// and leaves the first empty. Without a split the first view takes everything.
void SplitView::clipVertical(double pos) {
    const QRectF r = m_model->splitRect();
    const double d = m_model->hasSplit() ? clampTo(pos, r.left(), r.right()) : r.right();
    m_firstClipper->setClipRect(QRectF(r.left(), r.top(), d - r.left(), r.height()));
    m_secondClipper->setClipRect(QRectF(d, r.top(), r.right() - d, r.height()));
}

// The first view gets the part above the line, the second the part below; without a split the
// first fills the area.
void SplitView::clipHorizontal(double pos) {
    const QRectF r = m_model->splitRect();
    const double c = m_model->hasSplit() ? clampTo(pos, r.top(), r.bottom()) : r.bottom();
    m_firstClipper->setClipRect(QRectF(r.left(), r.top(), r.width(), c - r.top()));
    m_secondClipper->setClipRect(QRectF(r.left(), c, r.width(), r.bottom() - c));
}

void SplitView::clipForCurrent() {
    if (m_horizontal)
        clipHorizontal(m_model->splitterPosHorizontal());
    else
        clipVertical(m_model->splitterPos());
}

void SplitView::setSplitRect(const QRectF& rect) {
    m_model->setSplitRect(rect);
}
void SplitView::setHasSplit(bool hasSplit) {
    m_model->setHasSplit(hasSplit);
}
void SplitView::setZoom(double zoom) {
    m_model->setZoom(zoom);
}

void SplitView::setCurrentAxisPosition(double pos) {
    if (m_horizontal)
        m_model->setHorizontalSplitterPos(pos);
    else
        m_model->setSplitterPos(pos);
}

void SplitView::centerSlider() {
    // Takes effect only before the first real rectangle; with one in place, the lines below centre
    // the divider at once.
    m_model->setNeedsCenterSplit(true);
    const QRectF r = m_model->splitRect();
    setCurrentAxisPosition(m_horizontal ? r.top() + r.height() * 0.5 : r.left() + r.width() * 0.5);
    m_slider->restorePreviusSliderPosition();
}

void SplitView::setSliderAtPosition(double pos) {
    setCurrentAxisPosition(pos);
    m_slider->restorePreviusSliderPosition();
}

// Parks the divider one unit before the near edge, so the second view fills the area.
void SplitView::resetSlider() {
    const QRectF r = m_model->splitRect();
    setCurrentAxisPosition(m_horizontal ? r.top() - 1 : r.left() - 1);
    m_slider->restorePreviusSliderPosition();
}

double SplitView::sliderPosition() const {
    return m_model->splitterPos();
}
bool SplitView::sliderIsMoving() const {
    return m_slider->isMoving();
}
bool SplitView::isHorizontal() const {
    return m_slider->isHorizontal();
}

// The model's orientation setter emits no signal, so the clipping and the slider are updated
// explicitly. The restore must come last, because the slider picks its axis by the handle that is
// visible.
void SplitView::set_SliderType(bool horizontal) {
    m_horizontal = horizontal;
    m_model->setSplitHorizontalValue(horizontal);
    clipForCurrent();
    m_slider->set_SliderType(horizontal);
    m_slider->restorePreviusSliderPosition();
}
