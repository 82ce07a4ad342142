// The split display: divider state, clips of the two pictures, the slider and its sweeps.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

#include "../support/event_waits.h"
#include "ImageItem.h"
#include "ItemClipper.h"
#include "SplitView.h"

namespace {

// Drives the model on its own and the whole view inside a graphics scene, then reads results back
// at three levels: the stored divider position, the clip rectangles of the two pictures and the
// position of the slider item. The split rectangle is set before a divider position in these
// cases, because default, centred and scaled positions derive from it. Mouse input goes through
// click(), which sends events by way of the scene rather than calling handlers. The cases built on
// a SplitView delete it while the scene is still alive.
void expectRect(const QRectF& got, const QRectF& want, const char* what) {
    EXPECT_NEAR(got.x(), want.x(), 1e-9) << what;
    EXPECT_NEAR(got.y(), want.y(), 1e-9) << what;
    EXPECT_NEAR(got.width(), want.width(), 1e-9) << what;
    EXPECT_NEAR(got.height(), want.height(), 1e-9) << what;
}

// Delivers a press, optional moves and a release to the slider as the scene would.
void click(SplitViewSlider* slider, const QList<QPointF>& moves = {}) {
    // The slider must already belong to a scene; the pointer is used without a check.
    QGraphicsScene* scene = slider->scene();
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setButton(Qt::LeftButton);
    press.setButtons(Qt::LeftButton);
    scene->sendEvent(slider, &press);
    for (const QPointF& p : moves) {
        QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
        move.setButtons(Qt::LeftButton);
        // Each point is given in the parent's coordinates, and the conversion happens per move
        // because the slider may have shifted after the previous one. The same point also serves
        // as scene position, so parent and scene coordinates must coincide, as they do for a view
        // added at the origin.
        move.setPos(slider->mapFromParent(p));
        move.setScenePos(p);
        scene->sendEvent(slider, &move);
    }
    // With an empty move list the release directly follows the press, which is what the sweep
    // tests use as a plain click.
    QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
    release.setButton(Qt::LeftButton);
    scene->sendEvent(slider, &release);
}

}  // namespace

TEST(SplitViewModel, AFreshModelAndTheFirstRectangles) {
    SplitViewModel model;
    EXPECT_EQ(model.splitterPos(), -1);
    EXPECT_EQ(model.splitterPosHorizontal(), -1);
    EXPECT_TRUE(model.splitRect().isNull());
    EXPECT_TRUE(model.hasSplit());
    EXPECT_EQ(model.zoom(), 1.0);
    // The request is remembered while no rectangle exists and consumed by the next setSplitRect:
    // 4000 / 2 = 2000.
    model.setNeedsCenterSplit(true);
    EXPECT_TRUE(model.needsCenterSplit());
    model.setSplitRect(QRectF(0, 0, 4000, 3000));
    EXPECT_EQ(model.splitterPos(), 2000) << "a centring asked for before the rectangle";
    EXPECT_FALSE(model.needsCenterSplit());
    model.setNeedsCenterSplit(true);
    EXPECT_FALSE(model.needsCenterSplit()) << "ignored once the rectangle is known";

    SplitViewModel offset;
    offset.setSplitRect(QRectF(100, 0, 4000, 3000));
    EXPECT_EQ(offset.splitterPos(), 99) << "parked one unit before the left edge";

    SplitViewModel atZero;
    // The spy is attached before the rectangle arrives. Parking at 0 - 1 gives -1, equal to the
    // initial value, so no signal is expected.
    QSignalSpy moved(&atZero, &SplitViewModel::requestPosChange);
    atZero.setSplitRect(QRectF(0, 0, 4000, 3000));
    EXPECT_EQ(atZero.splitterPos(), -1);
    EXPECT_EQ(moved.count(), 0) << "the position did not change";
}

TEST(SplitViewModel, TheDividerKeepsItsPlaceRelativeToTheRegion) {
    SplitViewModel model;
    model.setSplitRect(QRectF(0, 0, 1000, 800));
    model.setSplitterPos(500);
    // 500 of 1000 is one half, and half of the new width 2000 is 1000.
    model.setSplitRect(QRectF(0, 0, 2000, 1600));
    EXPECT_DOUBLE_EQ(model.splitterPos(), 1000);

    SplitViewModel horizontal;
    horizontal.setSplitHorizontalValue(true);
    horizontal.setSplitRect(QRectF(0, 0, 1000, 800));
    horizontal.setSplitterPos(400);  // acts on the horizontal position in this mode
    EXPECT_DOUBLE_EQ(horizontal.splitterPosHorizontal(), 400);
    // Only the height changes, so the move from 400 to 800 can come from nothing but the vertical
    // extent: 400 / 800 x 1600.
    horizontal.setSplitRect(QRectF(0, 0, 1000, 1600));
    EXPECT_DOUBLE_EQ(horizontal.splitterPosHorizontal(), 800);
    EXPECT_EQ(horizontal.splitterPos(), -1);
}

TEST(SplitView, ClipsFollowTheDividerAndTheSplitSwitch) {
    QGraphicsScene scene;
    auto* view = new SplitView;
    scene.addItem(view);
    // These pictures live on the stack, so the view has to let go of them when it is destroyed;
    // deleting them as children would destroy objects the test still owns.
    ImageItem original;
    ImageItem corrected;
    view->setViews(&original, &corrected);
    EXPECT_EQ(original.parentItem(), view->firstClipper());
    EXPECT_EQ(corrected.parentItem(), view->secondClipper());
    QSignalSpy changed(view, &SplitView::splitterPositionChanged);
    view->setSplitRect(QRectF(0, 0, 1000, 800));
    view->setSliderAtPosition(300);
    // A fatal assertion, since last() on an empty spy would be invalid. The one signal belongs to
    // the move to 300: setting a rectangle that starts at 0 leaves the divider at -1.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toDouble(), 300);
    expectRect(view->firstClipper()->clipRect(), QRectF(0, 0, 300, 800), "original left");
    expectRect(view->secondClipper()->clipRect(), QRectF(300, 0, 700, 800), "corrected right");

    // Switching the split off must not lose the divider: the first clip grows to the full 1000 x
    // 800, and switching it on again brings back the width of 300.
    view->setHasSplit(false);
    expectRect(view->firstClipper()->clipRect(), QRectF(0, 0, 1000, 800), "original whole");
    EXPECT_TRUE(view->secondClipper()->clipRect().isEmpty());
    EXPECT_FALSE(view->slider()->isVisible());
    view->setHasSplit(true);
    expectRect(view->firstClipper()->clipRect(), QRectF(0, 0, 300, 800), "restored");
    EXPECT_TRUE(view->slider()->isVisible());

    view->centerSlider();
    EXPECT_EQ(view->sliderPosition(), 500);
    view->resetSlider();
    EXPECT_EQ(view->sliderPosition(), -1);
    EXPECT_TRUE(view->firstClipper()->clipRect().isEmpty()) << "the corrected picture fills it";

    view->set_SliderType(true);
    EXPECT_TRUE(view->isHorizontal());
    view->setSliderAtPosition(200);
    expectRect(view->firstClipper()->clipRect(), QRectF(0, 0, 1000, 200), "original above");
    expectRect(view->secondClipper()->clipRect(), QRectF(0, 200, 1000, 600), "corrected below");
    // The -1 is left over from resetSlider(); the move to 200 went to the separate horizontal
    // position.
    EXPECT_EQ(view->sliderPosition(), -1) << "the vertical position is reported in either mode";

    delete view;
    EXPECT_EQ(original.parentItem(), nullptr) << "the pictures outlive the split view";
    EXPECT_EQ(original.scene(), nullptr);
}

TEST(SplitViewSlider, DraggingIsUnclampedInTheModelAndClampedOnScreen) {
    QGraphicsScene scene;
    auto* view = new SplitView;
    scene.addItem(view);
    view->setSplitRect(QRectF(0, 0, 1000, 800));
    // The model keeps the raw -500, while the item stops at -1, one unit outside the left edge.
    // The y of 300 has no effect on a vertical divider.
    click(view->slider(), {QPointF(-500, 300)});
    EXPECT_EQ(view->model()->splitterPos(), -500);
    EXPECT_TRUE(view->firstClipper()->clipRect().isEmpty());
    EXPECT_EQ(view->slider()->pos(), QPointF(-1, 0));
    EXPECT_FALSE(view->slider()->isMoving()) << "the release ends the drag";
    click(view->slider(), {QPointF(400, 300)});
    EXPECT_EQ(view->slider()->pos(), QPointF(400, 0));

    view->set_SliderType(true);
    // The lower bounds differ by mode: the vertical divider may sit at -1, the horizontal one
    // stops at 0.
    view->setSliderAtPosition(-30);
    EXPECT_EQ(view->slider()->pos(), QPointF(0, 0)) << "the horizontal clamp starts at top";
    delete view;
}

TEST(SplitViewSlider, HandlesKeepTheirScreenSize) {
    QGraphicsScene scene;
    auto* view = new SplitView;
    scene.addItem(view);
    view->setSplitRect(QRectF(0, 0, 1000, 800));
    view->setZoom(2);
    SplitViewSlider* slider = view->slider();
    // The 225-pixel pixmap scaled by 1/15 covers 15 scene units, which zoom 2 turns into 30 on
    // screen. A pixmap of another size would need another scale.
    EXPECT_DOUBLE_EQ(slider->verticalHandle()->scale(), 1.0 / 15);
    EXPECT_EQ(slider->verticalHandle()->pos(), QPointF(0, 800 - 30));
    EXPECT_EQ(slider->horizontalHandle()->pos(), QPointF(1000 - 30, 0));
    EXPECT_EQ(slider->verticalLine()->line(), QLineF(0, 0, 0, 800));
    EXPECT_FALSE(slider->verticalHandle()->pixmap().isNull());
    EXPECT_EQ(slider->verticalHandle()->pixmap().size(), QSize(225, 225));
    delete view;
}

TEST(SplitViewSlider, AClickSweepsTheDivider) {
    QGraphicsScene scene;
    auto* view = new SplitView;
    scene.addItem(view);
    view->setSplitRect(QRectF(0, 0, 1000, 800));
    view->setSliderAtPosition(600);
    click(view->slider());
    QPropertyAnimation* animation = view->slider()->animation();
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
    EXPECT_EQ(animation->endValue().toDouble(), -1) << "anywhere else: to the left edge";
    EXPECT_EQ(animation->duration(), 1000);
    // Jumping to the full duration writes the end value and finishes the sweep without waiting a
    // real second.
    animation->setCurrentTime(1000);
    EXPECT_EQ(view->model()->splitterPos(), -1);

    // Parked at the left: over to the right and, 2.5 s after the click, back again.
    QElapsedTimer clock;
    // Started before the click, so the measured time can't come out shorter than the delay itself;
    // the bound of 2450 leaves some slack for a timer that fires early.
    clock.start();
    click(view->slider());
    // The right parking place mirrors the left one: 1000 + 1, one unit past the edge.
    EXPECT_EQ(animation->endValue().toDouble(), 1001);
    animation->setCurrentTime(1000);
    EXPECT_EQ(view->model()->splitterPos(), 1001);
    EXPECT_EQ(view->slider()->pos(), QPointF(1001, 0));
    // The wait keeps the event loop running so that the delayed return can fire. The end value
    // flipping from 1001 to -1 marks its start, and the sweep is then still running.
    EXPECT_TRUE(QTest::qWaitFor([&] { return animation->endValue().toDouble() == -1; }, 5000));
    EXPECT_GE(clock.elapsed(), 2450);
    EXPECT_EQ(animation->endValue().toDouble(), -1);
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
    delete view;
}

TEST(SplitViewSlider, TheDelayedSweepIsDroppedWithTheSlider) {
    QGraphicsScene scene;
    auto* view = new SplitView;
    scene.addItem(view);
    view->setSplitRect(QRectF(0, 0, 1000, 800));
    click(view->slider());  // parked at -1: sweep right, return pending
    // No events are processed between the click and this line, so the view goes away with both the
    // sweep to the right and the return outstanding.
    delete view;
    // Past the 2.5 s after which the return would sweep back, it finds nothing to touch: the
    // scene stays empty and nothing faults.
    EXPECT_TRUE(test_support::holdsFor([&] { return scene.items().isEmpty(); }, 2700));
}
