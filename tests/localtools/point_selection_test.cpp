// Picking a point on the image: the model's change rule, the layer's disc and mouse handling,
// and the button that switches placing on an image area.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "GlobalOperationsManager.h"
#include "ImageArea.h"
#include "ImagePointSelectionLayer.h"
#include "ImagePointSelectionModel.h"
#include "ImagePointSelectionWidget.h"
#include "SingleImageArea.h"
#include "view_support.h"

using view_test::Photos;

namespace {

// Qt returns a null cursor while no override is set, so the pointer is tested before shape() is
// read and the answer is then false.
bool crossOverride() {
    return QApplication::overrideCursor() &&
           QApplication::overrideCursor()->shape() == Qt::CrossCursor;
}

// Setup can fail halfway, and gtest's fatal assertions cannot be used in a constructor, so the
// outcome goes into ok. A test has to assert ok before it calls single() or viewPos(), because
// area may still be null. The members are destroyed in reverse order, so the area goes before the
// image and the photos.
struct PlacedArea {
    Photos photos;
    SharedLmvImage image;
    std::unique_ptr<ImageArea> area;
    bool ok = false;
    PlacedArea() {
        image = photos.load(view_test::thirdsPicture());
        if (!image) return;
        area = std::make_unique<ImageArea>();
        area->resize(485, 325);
        area->show();
        if (!QTest::qWaitForWindowExposed(area.get())) return;
        area->setLmvImage(image);
        view_test::processQueued();
        ok = true;
    }
    SingleImageArea* single() const { return qobject_cast<SingleImageArea*>(area->imageArea()); }
    // View position of an image point given in item pixels of the corrected picture.
    QPoint viewPos(QPointF itemPos) const {
        // The layer is there while placing is on, so this has to be called between the button's
        // click and the end of placing; otherwise the pointer is null. The result is rounded to
        // whole view pixels, which is why the tests compare points with a tolerance of 0.01.
        ImagePointSelectionLayer* layer = single()->pointSelectionLayer(1);
        return single()->mapFromScene(layer->mapToScene(itemPos));
    }
};

}  // namespace

TEST(ImagePointSelectionModel, ClampsAndEmitsOnAChangeOfPointOrMovingFlag) {
    ImagePointSelectionModel model;
    EXPECT_EQ(model.selectedPoint(), QPointF(0, 0));
    QSignalSpy spy(&model, &ImagePointSelectionModel::pointSelected);
    model.setPoint(QPointF(0, 0), false);
    EXPECT_EQ(spy.count(), 0) << "the initial state";
    // Each coordinate is clamped to 0..1 by itself: 1.7 becomes 1 and -0.2 becomes 0.
    model.setPoint(QPointF(1.7, -0.2), true);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toPointF(), QPointF(1, 0));
    // x clamps to exactly 1, while y stays at 1e-13 and is compared with a stored 0. A purely
    // relative comparison would call that a change, so values near zero need an absolute
    // tolerance.
    model.setPoint(QPointF(1 + 1e-14, 1e-13), true);
    EXPECT_EQ(spy.count(), 1) << "within the zero tolerance";
    model.setPoint(QPointF(1, 0), false);
    ASSERT_EQ(spy.count(), 2) << "the release emits at the same place";
    EXPECT_FALSE(spy.at(1).at(1).toBool());
    model.setPoint(QPointF(0.5, 0.5), false);
    // The step is 5e-14, a relative difference of 1e-13, and counts as the same point. The third
    // signal came from the move to the centre just before.
    model.setPoint(QPointF(0.5 * (1 + 1e-13), 0.5), false);
    EXPECT_EQ(spy.count(), 3) << "relative tolerance away from zero";
    model.setPoint(QPointF(0.5 + 1e-9, 0.5), false);
    EXPECT_EQ(spy.count(), 4);
}

TEST(ImagePointSelectionLayer, DrawsARedDiscOfFourViewPixelsAtTheModelsPoint) {
    ImagePointSelectionModel model;
    model.setPoint(QPointF(0.25, 0.75), false);
    ImagePointSelectionLayer layer;
    layer.setTargetSize(QSizeF(200, 100));
    EXPECT_EQ(layer.boundingRect(), QRectF(0, 0, 200, 100));
    // Relative y grows upwards and item y downwards: 0.25 * 200 = 50 and (1 - 0.75) * 100 = 25.
    EXPECT_EQ(layer.relativeToAbsoluteCoordinates(QPointF(0.25, 0.75)), QPointF(50, 25));
    EXPECT_EQ(layer.absoluteToRelativeCoordinates(QPointF(50, 25)), QPointF(0.25, 0.75));

    auto render = [&] {
        QImage image(200, 100, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        layer.paint(&painter, nullptr, nullptr);
        return image;
    };
    EXPECT_EQ(render().pixel(50, 25), 0u) << "no model, nothing drawn";
    layer.setModel(&model);
    // The radius is 4 / zoom in item pixels, so the disc keeps its size on screen: 4 / 0.25 = 16
    // and 4 / 2 = 2. A zoom of zero or below falls back to 4, which avoids a division by zero.
    const struct { double zoom, radius; } zooms[] = {{0.25, 16}, {2, 2}, {1, 4}, {0, 4}, {-3, 4}};
    for (const auto& z : zooms) {
        layer.setZoom(z.zoom);
        EXPECT_DOUBLE_EQ(layer.markerRadius(), z.radius) << z.zoom;
    }
    layer.setZoom(0.25);
    const QImage drawn = render();
    EXPECT_EQ(QColor(drawn.pixel(50, 25)), QColor(Qt::red));
    // With radius 16, a pixel 14 to the right lies inside and one 18 to the right outside; the gap
    // of two on either side keeps a softened edge out of the test.
    EXPECT_EQ(QColor(drawn.pixel(50 + 14, 25)), QColor(Qt::red));
    EXPECT_EQ(qAlpha(drawn.pixel(50 + 18, 25)), 0);
}

TEST(ImagePointSelectionLayer, MousePressesDragsAndReleasesSetTheModel) {
    QGraphicsScene scene;
    // The scene owns the layer once it is added, so the test does not delete it.
    auto* layer = new ImagePointSelectionLayer;
    scene.addItem(layer);
    layer->setTargetSize(QSizeF(200, 100));
    QGraphicsView view(&scene);
    view.setSceneRect(0, 0, 200, 100);
    view.setFixedSize(230, 130);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto at = [&](QPointF item) { return view.mapFromScene(layer->mapToScene(item)); };

    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at(QPointF(100, 50)));
    EXPECT_EQ(layer->model(), nullptr) << "a click without a model changes nothing";

    auto model = std::make_unique<ImagePointSelectionModel>();
    layer->setModel(model.get());
    QSignalSpy spy(model.get(), &ImagePointSelectionModel::pointSelected);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at(QPointF(50, 10)));
    // The event is built by hand so that it reports the left button as held during the move.
    QMouseEvent move(QEvent::MouseMove, at(QPointF(260, -20)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at(QPointF(260, -20)));
    // Press, move and release give one signal each. The release is at the same clamped point as
    // the move, so its signal comes from the flag alone.
    ASSERT_EQ(spy.count(), 3);
    EXPECT_NEAR(spy.at(0).at(0).toPointF().x(), 0.25, 0.01);
    EXPECT_NEAR(spy.at(0).at(0).toPointF().y(), 0.9, 0.01);
    EXPECT_TRUE(spy.at(0).at(1).toBool());
    // Unclamped, the point would be 260 / 200 = 1.3 and 1 + 20 / 100 = 1.2.
    EXPECT_EQ(spy.at(1).at(0).toPointF(), QPointF(1, 1)) << "clamped past the right and top";
    EXPECT_TRUE(spy.at(1).at(1).toBool());
    EXPECT_FALSE(spy.at(2).at(1).toBool());

    // The layer does not own its model, so it has to notice the deletion; the click and the paint
    // below would otherwise use a dangling pointer.
    model.reset();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at(QPointF(100, 50)));
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    layer->paint(&painter, nullptr, nullptr);
    EXPECT_EQ(image.pixel(100, 50), 0u) << "a destroyed model draws nothing";
}

TEST(ImagePointSelectionWidget, StartsAtTheCentreAndNeedsAnArea) {
    ImagePointSelectionWidget button;
    EXPECT_EQ(button.selectedPoint(), QPointF(0.5, 0.5));
    button.click();
    EXPECT_FALSE(button.isPlacing());
    EXPECT_FALSE(crossOverride());
}

TEST(ImagePointSelectionWidget, AClickOnTheImageEndsPlacingAfterTheMovingPoint) {
    PlacedArea placed;
    ASSERT_TRUE(placed.ok);
    GlobalOperationsManager manager;
    ImagePointSelectionWidget button;
    button.setImageArea(placed.area.get());
    button.setGlobalOpsManager(&manager);
    QSignalSpy spy(&button, &ImagePointSelectionWidget::selectedPointChanged);
    // The state is recorded inside the slot, since afterwards just the end state could be seen.
    // The second entry is false: placing has already ended when the final point is announced.
    QVector<bool> placingAtSignal;
    QObject::connect(&button, &ImagePointSelectionWidget::selectedPointChanged, &button,
                     [&](QPointF, bool) { placingAtSignal << button.isPlacing(); });

    button.click();
    ASSERT_TRUE(button.isPlacing());
    EXPECT_TRUE(crossOverride());
    EXPECT_EQ(manager.count(), 1);
    // viewPos() below dereferences this layer.
    ASSERT_NE(placed.single()->pointSelectionLayer(1), nullptr);

    // The item is 480 by 320 pixels and measured from the top, so 0.1 of the height comes back as
    // a relative y of 0.9.
    QTest::mouseClick(placed.single()->viewport(), Qt::LeftButton, {},
                      placed.viewPos(QPointF(0.25 * 480, 0.1 * 320)));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_NEAR(spy.at(0).at(0).toPointF().x(), 0.25, 0.01);
    EXPECT_NEAR(spy.at(0).at(0).toPointF().y(), 0.9, 0.01);
    EXPECT_TRUE(spy.at(0).at(1).toBool());
    EXPECT_FALSE(spy.at(1).at(1).toBool());
    EXPECT_EQ(placingAtSignal, (QVector<bool>{true, false}));
    EXPECT_FALSE(button.isPlacing());
    EXPECT_FALSE(crossOverride());
    EXPECT_EQ(manager.count(), 0);
    EXPECT_EQ(placed.single()->pointSelectionLayer(0), nullptr);
    EXPECT_EQ(placed.single()->pointSelectionLayer(1), nullptr);
}

TEST(ImagePointSelectionWidget, EscapeEndsPlacingAndAcceptOrAnotherOperationDoNot) {
    PlacedArea placed;
    ASSERT_TRUE(placed.ok);
    GlobalOperationsManager manager;
    ImagePointSelectionWidget button;
    button.setImageArea(placed.area.get());
    button.setGlobalOpsManager(&manager);
    QSignalSpy spy(&button, &ImagePointSelectionWidget::selectedPointChanged);
    button.click();
    manager.accept();
    EXPECT_TRUE(button.isPlacing());
    GlobalOperationsManager::GlobalOperation other{[] {}, [] {}, [] {}, [] {}};
    manager.addOperation(&other);
    EXPECT_TRUE(button.isPlacing());
    EXPECT_TRUE(crossOverride());
    EXPECT_NE(placed.single()->pointSelectionLayer(1), nullptr);
    // Taken out before cancel(), so that the button's operation is the one left to be cancelled.
    manager.removeOperation(&other);
    manager.cancel();
    EXPECT_FALSE(button.isPlacing());
    EXPECT_FALSE(crossOverride());
    EXPECT_EQ(placed.single()->pointSelectionLayer(1), nullptr);
    EXPECT_EQ(manager.count(), 0);
    EXPECT_EQ(spy.count(), 0);
}

TEST(ImagePointSelectionWidget, SettingThePointEmitsMovingAndKeepsPlacing) {
    PlacedArea placed;
    ASSERT_TRUE(placed.ok);
    ImagePointSelectionWidget button;
    button.setImageArea(placed.area.get());
    QSignalSpy spy(&button, &ImagePointSelectionWidget::selectedPointChanged);
    button.setSelectedPoint(QPointF(0.5, 0.5));
    EXPECT_EQ(spy.count(), 0) << "same point, stored flag true";
    button.click();
    ASSERT_TRUE(button.isPlacing());
    // The point is unchanged; the flag going to false is enough to emit and to end placing.
    button.model()->setPoint(QPointF(0.5, 0.5), false);  // a release from elsewhere
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FALSE(button.isPlacing()) << "a final point ends placing";
    button.click();
    // The same call was silent at the start of the test. Now the stored flag is false, and
    // setSelectedPoint() sets it to true, so this is a change.
    button.setSelectedPoint(QPointF(0.5, 0.5));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_TRUE(spy.at(1).at(1).toBool());
    button.setSelectedPoint(QPointF(0.2, 0.3));
    EXPECT_EQ(spy.count(), 3);
    EXPECT_TRUE(button.isPlacing()) << "a moving point does not end placing";
    // A click while placing switches it off again and gives back the application-wide cursor.
    button.click();
    EXPECT_FALSE(crossOverride());
}

TEST(ImagePointSelectionWidget, WorksWithoutOrAfterTheManager) {
    PlacedArea placed;
    ASSERT_TRUE(placed.ok);
    ImagePointSelectionWidget button;
    button.setImageArea(placed.area.get());
    {
        // The manager dies before the first click, so the button must not keep using the pointer
        // it was given.
        GlobalOperationsManager manager;
        button.setGlobalOpsManager(&manager);
    }
    button.click();
    EXPECT_TRUE(button.isPlacing());
    button.click();
    EXPECT_FALSE(button.isPlacing());
}
