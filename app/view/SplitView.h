// The split display: the original picture on one side of a divider and the corrected picture on
// the other, over the same region. SplitViewModel holds the divider state, SplitView clips the
// two pictures, SplitViewSlider is the visible, draggable divider.
#ifndef KESTRUM_SPLITVIEW_H
#define KESTRUM_SPLITVIEW_H

#include <QGraphicsItemGroup>
#include <QGraphicsObject>
#include <QList>
#include <QMetaObject>
#include <QRectF>

class ItemClipper;
class QGraphicsLineItem;
class QGraphicsPixmapItem;
class QPropertyAnimation;

// Holds the divider's state and announces each change after storing it, so a listener may read the
// new value back. Both positions are properties so that an animation can drive them.
class SplitViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(double splitterPos READ splitterPos WRITE setSplitterPos)
    Q_PROPERTY(
        double splitterPosHorizontal READ splitterPosHorizontal WRITE setHorizontalSplitterPos)
public:
    explicit SplitViewModel(QObject* parent = nullptr);

    double splitterPos() const { return m_splitterPos; }
    double splitterPosHorizontal() const { return m_splitterPosHorizontal; }
    QRectF splitRect() const { return m_splitRect; }
    bool hasSplit() const { return m_hasSplit; }
    double zoom() const { return m_zoom; }
    bool needsCenterSplit() const { return m_needsCenterSplit; }
    bool isSplitHorizontal() const { return m_splitHorizontal; }
    // Silent: the caller must bring the clipping and the slider into line itself, as
    // SplitView::set_SliderType does.
    void setSplitHorizontalValue(bool horizontal) { m_splitHorizontal = horizontal; }
    void setNeedsCenterSplit(bool needs);

public slots:
    void setSplitterPos(double newPos);
    void setSplitRect(QRectF rect);
    void setHorizontalSplitterPos(double newPos);
    void setHasSplit(bool hasSplit);
    void setZoom(double zoom);

signals:
    // Carries the unclamped position, in the same coordinates as the split rectangle.
    void requestPosChange(double pos);
    void requestHorizontalPosChange(double pos);
    void requestRectChange(QRectF rect);
    void requestHasSplitChange(bool hasSplit);
    void requestZoomChange(double zoom);

private:
    // With a rectangle that starts at 0, -1 lies just outside the left edge, so the second view is
    // shown in full.
    double m_splitterPos = -1;
    double m_splitterPosHorizontal = -1;
    QRectF m_splitRect{0, 0, 0, 0};
    // When false the divider is hidden and the first view covers the whole rectangle.
    bool m_hasSplit = true;
    // Pending request to centre the divider when the first rectangle with a real extent arrives.
    bool m_needsCenterSplit = false;
    bool m_splitHorizontal = false;
    double m_zoom = 1.0;
};

// The visible divider: one line and one handle per orientation, with one pair shown at a time. It
// never sets its own position from the mouse but writes to the model and follows the model's
// signals. The model is not owned and must outlive it.
class SplitViewSlider : public QGraphicsItemGroup {
public:
    SplitViewSlider(SplitViewModel* model, QGraphicsItem* parent = nullptr);
    ~SplitViewSlider() override;

    void updatePosition(double pos);
    void updateHorizontalPosition(double pos);
    void restorePreviusSliderPosition();
    void set_SliderType(bool horizontal);
    bool isHorizontal() const;
    // True from the first mouse move after a press until the release; animated sweeps do not
    // count.
    bool isMoving() const { return m_moving; }
    void animateToTop();
    void animateToBottom();
    void animateToLeft();
    void animateToRight();

    QGraphicsLineItem* verticalLine() const { return m_verticalLine; }
    QGraphicsLineItem* horizontalLine() const { return m_horizontalLine; }
    QGraphicsPixmapItem* verticalHandle() const { return m_verticalHandle; }
    QGraphicsPixmapItem* horizontalHandle() const { return m_horizontalHandle; }
    QPropertyAnimation* animation() const { return m_animation; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void placeForRect(const QRectF& rect);
    void placeHandles();
    void animateTo(double end);

    SplitViewModel* m_model;
    QGraphicsLineItem* m_verticalLine;
    QGraphicsLineItem* m_horizontalLine;
    QGraphicsPixmapItem* m_verticalHandle;
    QGraphicsPixmapItem* m_horizontalHandle;
    // Owned here; it targets the model's property for the current orientation.
    QPropertyAnimation* m_animation;
    bool m_moving = false;
    QList<QMetaObject::Connection> m_connections;
    // Last requested position on each axis, unclamped, kept separately so that a change of
    // orientation can return to the place used before.
    double m_lastHorizontalPos = 0;
    double m_lastVerticalPos = 0;
    // Lets the delayed sweep back find out whether the slider still exists.
    QObject* m_guard;
};

// Owns the model, the two clippers and the slider, but only borrows the views placed in the
// clippers. Its bounding rectangle is the split rectangle; it paints nothing itself, its children
// do the drawing.
class SplitView : public QGraphicsObject {
    Q_OBJECT
public:
    explicit SplitView(QGraphicsObject* parent = nullptr);
    ~SplitView() override;

    // The first view lies left of or above the divider, the second right of or below it. Views
    // must not be deleted by the clippers, so they are detached when replaced and on destruction.
    void setViews(QGraphicsItem* first, QGraphicsItem* second);
    void setSplitRect(const QRectF& rect);
    void setHasSplit(bool hasSplit);
    void setZoom(double zoom);
    void centerSlider();
    // Takes a coordinate on the current axis, not a fraction of the width or height.
    void setSliderAtPosition(double pos);
    void resetSlider();
    double sliderPosition() const;
    bool sliderIsMoving() const;
    bool isHorizontal() const;
    void set_SliderType(bool horizontal);

    SplitViewModel* model() const { return m_model; }
    ItemClipper* firstClipper() const { return m_firstClipper; }
    ItemClipper* secondClipper() const { return m_secondClipper; }
    SplitViewSlider* slider() const { return m_slider; }

    QRectF boundingRect() const override;
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

signals:
    // Sent for a change on either axis, also during drags and animations; the value may lie
    // outside the rectangle.
    void splitterPositionChanged(double pos);

private:
    void clipVertical(double pos);
    void clipHorizontal(double pos);
    void clipForCurrent();
    void setCurrentAxisPosition(double pos);
    void releaseViews();

    SplitViewModel* m_model;
    ItemClipper* m_firstClipper;
    ItemClipper* m_secondClipper;
    SplitViewSlider* m_slider;
    // Selects the clipping axis. It must agree with the model's flag and with the slider's visible
    // line.
    bool m_horizontal = false;
};

#endif
