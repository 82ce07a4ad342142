// The single image area over real loaded photographs: zoom, region, clipping warnings, the
// split line, layers, input and the eyedropper.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGraphicsView>
#include <QPanGesture>
#include <QPinchGesture>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "Environment.h"
#include "ImageItem.h"
#include "ImageModel.h"
#include "ImagePointSelectionLayer.h"
#include "ImagePointSelectionModel.h"
#include "ItemClipper.h"
#include "QColorPickingEventFilter.h"
#include "SingleImageArea.h"
#include "SplitView.h"
#include "view_support.h"

using view_test::dpr;
using view_test::Photos;
using view_test::processQueued;
using view_test::waitUntil;

namespace {

// An area whose viewport gives the fit box (w - 5) x (h - 5).
std::unique_ptr<SingleImageArea> shownArea(int w, int h) {
    auto area = std::make_unique<SingleImageArea>();
    area->resize(w, h);
    area->show();
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns one. The wait matters since the fit zoom depends on the size the shown viewport
    // really gets.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(area.get()));
    return area;
}

// Sends one wheel turn straight to the viewport, at its centre. The delta is in eighths of a
// degree, so 120 is one notch of a common mouse; positive turns away from the user.
void wheel(QWidget* viewport, int dy, Qt::KeyboardModifiers modifiers) {
    const QPointF pos(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent event(pos, viewport->mapToGlobal(pos.toPoint()), QPoint(), QPoint(0, dy),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &event);
}

}  // namespace

TEST(SingleImageArea, StartsEmptyAndEveryOperationIsHarmless) {
    SingleImageArea area;
    EXPECT_EQ(area.zoomMode(), AbstractImageArea::ZOOM_FIT);
    EXPECT_EQ(area.displayMode(), AbstractImageArea::SHOW_SPLIT);
    EXPECT_EQ(area.overlayTarget(), AbstractImageArea::OVERLAY_EDITED);
    EXPECT_FALSE(area.showsWhitesClipping());
    EXPECT_FALSE(area.showsBlacksClipping());
    EXPECT_EQ(area.zoomSteps().size(), 18);
    EXPECT_FLOAT_EQ(area.maximumZoom(), 8.0f);
    // The spies are set up before the calls, so they prove that without a model the setters emit
    // nothing, not merely that they change nothing.
    QSignalSpy zoomed(&area, &SingleImageArea::zoomChanged);
    QSignalSpy region(&area, &SingleImageArea::shownRegionChanged);
    QSignalSpy never(&area, &SingleImageArea::originalImageChanged);
    area.setZoom(3);
    area.zoomIn();
    area.zoomOut();
    area.setShownRegion(QRectF(0, 0, 10, 10));
    area.setCenterOn(QPointF(5, 5));
    area.setZoomMode(AbstractImageArea::ZOOM_FILL);
    area.setWhitesBlacksClipping(true, true);
    area.addFDLayer();
    area.addSFBLayer();
    area.addFaceMeshLayer();
    area.addImagePointSelectionLayer(nullptr);
    // With no model there is no crop to limit the region to, and the answer is a null rectangle,
    // not the region passed in.
    EXPECT_EQ(area.regionLimitedToMaxZoom(QRect(0, 0, 10, 10)), QRect());
    EXPECT_EQ(zoomed.count(), 0);
    EXPECT_EQ(region.count(), 0);
    EXPECT_EQ(never.count(), 0);
    EXPECT_EQ(area.pointSelectionLayer(0), nullptr);
    EXPECT_EQ(area.pointSelectionLayer(1), nullptr);
    EXPECT_FALSE(area.originalItem()->isVisible()) << "no model, no pictures";
}

// The view's own fill, which shows at its edges where a fractional device-pixel ratio leaves a
// column only partly covered by the scene, is the scene's dark background, not a light seam.
TEST(SingleImageArea, ItsOwnFillIsTheScenesBackground) {
    SingleImageArea area;
    const QColor background = area.backgroundBrush().color();
    EXPECT_EQ(background, QColor(QStringLiteral("#201D22")));
    QWidget* viewport = area.viewport();
    // The brush, the viewport's palette and the area's palette have to agree, because a seam would
    // show wherever one of them differs.
    EXPECT_EQ(viewport->palette().color(viewport->backgroundRole()), background);
    EXPECT_EQ(area.palette().color(area.backgroundRole()), background);
}

TEST(SingleImageArea, AnImageDocumentIsShownFittedAndSplit) {
    Photos photos;
    const SharedLmvImage image = photos.load(view_test::thirdsPicture());
    ASSERT_TRUE(image);
    // The fit box is 240 x 160 for a picture of 480 x 320. Both directions give 0.5, so no margin
    // is left and the shown region is the whole picture.
    auto area = shownArea(245, 165);
    QSignalSpy modes(area.get(), &SingleImageArea::zoomModeChanged);
    QSignalSpy zooms(area.get(), &SingleImageArea::zoomChanged);
    area->setLmvImage(image);
    EXPECT_EQ(area->imageModel(), image->imageModel());
    EXPECT_FLOAT_EQ(area->fitZoom(), 0.5f) << "240 / 480 and 160 / 320";
    EXPECT_FLOAT_EQ(area->zoom(), 0.5f);
    EXPECT_EQ(area->zoomMode(), AbstractImageArea::ZOOM_FIT);
    ASSERT_GE(modes.count(), 1);
    EXPECT_EQ(modes.first().at(0).value<AbstractImageArea::ZoomMode>(), AbstractImageArea::ZOOM_FIT)
        << "every new document starts by announcing the fit mode";
    EXPECT_GE(zooms.count(), 1);
    EXPECT_TRUE(area->originalItem()->isVisible());
    EXPECT_FALSE(area->originalItem()->getImage().isNull());
    EXPECT_FALSE(area->editedItem()->getImage().isNull());
    // The target is the full picture size and not that of the preview, so region and divider
    // positions are in full picture pixels.
    EXPECT_EQ(area->originalItem()->targetSize(), QSizeF(480, 320));
    EXPECT_EQ(area->shownRegion(), QRectF(0, 0, 480, 320));
    EXPECT_EQ(area->sliderPosition(), -1) << "the first region parks the divider before it";

    modes.clear();
    area->setLmvImage(image);
    EXPECT_EQ(modes.count(), 0) << "the same document changes nothing";

    // A null document is a valid argument: it empties both items, drops the overlay and lets go of
    // the model.
    area->setLmvImage(SharedLmvImage());
    EXPECT_TRUE(area->originalItem()->getImage().isNull());
    EXPECT_TRUE(area->editedItem()->getImage().isNull());
    EXPECT_TRUE(area->whitesOverlay().isNull());
    EXPECT_EQ(area->imageModel(), nullptr);
}

TEST(SingleImageArea, ZoomStepsAndBoundsFollowTheDevicePixelRatio) {
    Photos photos;
    const SharedLmvImage image = photos.load(view_test::thirdsPicture());
    ASSERT_TRUE(image);
    auto area = shownArea(245, 165);  // fit zoom 0.5
    area->setLmvImage(image);
    const double r = dpr();
    ASSERT_TRUE(r == 1.0 || r == 2.0) << "the table knows ratios 1 and 2";
    const bool two = r == 2.0;
    struct Case {
        const char* name;
        float start;  // 0: the fit zoom
        std::function<void(SingleImageArea&)> action;
        float want;
        AbstractImageArea::ZoomMode mode;
    };
    using Z = AbstractImageArea::ZoomMode;
    // Steps are percentages of device pixels. From the fit zoom 0.5 the next step is 0.667 at a
    // ratio of 1; at a ratio of 2, 0.5 already is 100 % and the next step is 200 %, which is zoom
    // 1. The value 2.5 lies between the steps 2 and 3 at both ratios.
    const Case cases[] = {
        {"in from fit", 0, [](SingleImageArea& a) { a.zoomIn(); }, two ? 1.0f : 0.667f,
         Z::ZOOM_FREE},
        {"out from fit stays fit", 0, [](SingleImageArea& a) { a.zoomOut(); }, 0.5f, Z::ZOOM_FIT},
        {"in between steps", 2.5f, [](SingleImageArea& a) { a.zoomIn(); }, 3.0f, Z::ZOOM_FREE},
        {"out between steps", 2.5f, [](SingleImageArea& a) { a.zoomOut(); }, 2.0f, Z::ZOOM_FREE},
        {"in at the largest step", 8.0f, [](SingleImageArea& a) { a.zoomIn(); }, two ? 8.0f : 8.0f,
         Z::ZOOM_FREE},
        {"set above the maximum", 0, [](SingleImageArea& a) { a.setZoom(100); }, 8.0f,
         Z::ZOOM_FREE},
        {"set below the fit zoom", 3.0f, [](SingleImageArea& a) { a.setZoom(0.1f); }, 0.5f,
         Z::ZOOM_FIT},
        {"out back to fit", 1.0f,
         [&](SingleImageArea& a) {
             if (two)
                 a.zoomOut();  // 1.0 is 200 %: one step down is 100 %, 0.5
             else
                 a.zoomOut(), a.zoomOut(), a.zoomOut();  // 0.9, 0.667, 0.5
         },
         0.5f, Z::ZOOM_FIT},
        {"fill", 0, [](SingleImageArea& a) { a.setZoomMode(AbstractImageArea::ZOOM_FILL); }, 0.5f,
         Z::ZOOM_FILL},
    };
    // Going back to the fit mode first undoes what the case before left behind, such as a zoom of
    // 8. A start of 0 keeps that fit zoom, and any other start puts the area into free zoom before
    // the action. For the fill case zoom and fit agree at 0.5, since picture and view have the
    // same proportions, and only the mode tells them apart.
    for (const Case& c : cases) {
        area->setZoomMode(AbstractImageArea::ZOOM_FIT);
        if (c.start > 0) area->setZoom(c.start);
        c.action(*area);
        EXPECT_FLOAT_EQ(area->zoom(), c.want) << c.name;
        EXPECT_EQ(area->zoomMode(), c.mode) << c.name;
    }

    // The zoom is set once before the spies exist, so they see only the second, equal call.
    area->setZoom(3);
    QSignalSpy zooms(area.get(), &SingleImageArea::zoomChanged);
    QSignalSpy modes(area.get(), &SingleImageArea::zoomModeChanged);
    area->setZoom(3);
    EXPECT_EQ(zooms.count(), 0) << "an equal zoom stops at once";
    EXPECT_EQ(modes.count(), 0);
}

TEST(SingleImageArea, TheLargerZoomStepsOfTheOtherProductLine) {
    // The product id is shared by the whole process and read when the area is built. It is changed
    // back right after that, so later tests, which count on a largest zoom of 8, are not affected.
    // The checks below still see 22 steps, so an area keeps the steps it was built with.
    Environment::setProductId("Sorvel Photo");
    SingleImageArea area;
    Environment::setProductId("unsupported");
    EXPECT_EQ(area.zoomSteps().size(), 22);
    EXPECT_FLOAT_EQ(area.maximumZoom(), 16.0f);
}

TEST(SingleImageArea, DoubleClickTogglesBetweenHundredPercentAndTheZoomBefore) {
    Photos photos;
    const SharedLmvImage image = photos.load(view_test::thirdsPicture());
    ASSERT_TRUE(image);
    auto area = shownArea(245, 165);
    area->setLmvImage(image);
    // A hundred percent means one picture pixel per device pixel: zoom 1 at a ratio of 1, and 0.5
    // at a ratio of 2.
    const float hundred = float(1.0 / dpr());
    QTest::mouseDClick(area->viewport(), Qt::LeftButton);
    EXPECT_FLOAT_EQ(area->zoom(), hundred);
    QTest::mouseDClick(area->viewport(), Qt::LeftButton);
    EXPECT_FLOAT_EQ(area->zoom(), 0.5f)
        << "back to the fit zoom; at a ratio of 2 the fit zoom is 100 % and nothing changes";
    // The zoom to return to is remembered anew at each switch to 100 %: after the first pair of
    // clicks it was 0.5, now it must be 3.
    area->setZoom(3);
    QTest::mouseDClick(area->viewport(), Qt::LeftButton);
    EXPECT_FLOAT_EQ(area->zoom(), hundred);
    QTest::mouseDClick(area->viewport(), Qt::LeftButton);
    EXPECT_FLOAT_EQ(area->zoom(), 3.0f);
}

TEST(SingleImageArea, TheWheelZoomsOnlyWithControlAndNeverScrolls) {
    Photos photos;
    const SharedLmvImage image = photos.load(view_test::thirdsPicture());
    ASSERT_TRUE(image);
    auto area = shownArea(245, 165);
    area->setLmvImage(image);
    // At zoom 2 the picture is 960 x 640 in a view of about 240 x 160, so the scroll bars have
    // room to move. Fitted, they could not move anyway and the unchanged values would prove
    // nothing.
    area->setZoom(2);
    const int h = area->horizontalScrollBar()->value();
    const int v = area->verticalScrollBar()->value();
    wheel(area->viewport(), -120, Qt::NoModifier);
    EXPECT_FLOAT_EQ(area->zoom(), 2.0f);
    EXPECT_EQ(area->horizontalScrollBar()->value(), h);
    EXPECT_EQ(area->verticalScrollBar()->value(), v);
    wheel(area->viewport(), 120, Qt::ControlModifier);
    EXPECT_GT(area->zoom(), 2.0f);
    const float in = area->zoom();
    wheel(area->viewport(), -120, Qt::ControlModifier);
    EXPECT_LT(area->zoom(), in);
    // Switching wheel events off also stops zooming with Control held.
    area->enableWheelEvents(false);
    const float before = area->zoom();
    wheel(area->viewport(), 120, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(area->zoom(), before);
}

TEST(SingleImageArea, PinchZoomsWithinTheBoundsAndPanScrolls) {
    Photos photos;
    const SharedLmvImage image = photos.load(view_test::thirdsPicture());
    ASSERT_TRUE(image);
    auto area = shownArea(245, 165);
    area->setLmvImage(image);
    QPinchGesture pinch;
    pinch.setChangeFlags(QPinchGesture::ScaleFactorChanged);
    // The factor multiplies the current zoom: 0.5 x 4 = 2. The next pinch asks for 2 x 100 = 200
    // and is held at the largest zoom, here 8 divided by the ratio.
    pinch.setScaleFactor(4);
    EXPECT_TRUE(area->pinchTriggered(&pinch));
    EXPECT_FLOAT_EQ(area->zoom(), 2.0f);
    pinch.setScaleFactor(100);
    area->pinchTriggered(&pinch);
    EXPECT_FLOAT_EQ(area->zoom(), float(8 / dpr()));
    // A pinch that only moves its centre is reported as not handled.
    pinch.setChangeFlags(QPinchGesture::CenterPointChanged);
    EXPECT_FALSE(area->pinchTriggered(&pinch));
    // The switch for wheel events turns off pinching as well. It stays off for the rest of the
    // test, and panning still works.
    area->enableWheelEvents(false);
    pinch.setChangeFlags(QPinchGesture::ScaleFactorChanged);
    EXPECT_FALSE(area->pinchTriggered(&pinch));

    area->setZoom(2);
    QPanGesture pan;
    pan.setLastOffset(QPointF(0, 0));
    pan.setOffset(QPointF(10, 6));  // delta (10, 6)
    const int h = area->horizontalScrollBar()->value();
    const int v = area->verticalScrollBar()->value();
    EXPECT_TRUE(area->panTriggered(&pan));
    // The bars move against the fingers, so the picture follows them: a pan of +10 lowers the
    // horizontal value by 10. The zoom of 2 set above gives the bars room for it.
    EXPECT_EQ(area->horizontalScrollBar()->value(), h - 10);
    EXPECT_EQ(area->verticalScrollBar()->value(), v - 6);
}

TEST(SingleImageArea, TwoFingersScrollByTwiceTheirMeanMovement) {
    Photos photos;
    const SharedLmvImage image = photos.load(view_test::thirdsPicture());
    ASSERT_TRUE(image);
    auto area = shownArea(245, 165);
    area->setLmvImage(image);
    area->setZoom(2);
    QTouchDevice* device = QTest::createTouchDevice();
    QWidget* viewport = area->viewport();
    const int h = area->horizontalScrollBar()->value();
    // Each of these statements sends one touch event when its temporary object dies at the
    // semicolon. Both points have to be in the same statement to count as two fingers.
    QTest::touchEvent(viewport, device)
        .press(0, QPoint(100, 80), viewport)
        .press(1, QPoint(140, 80), viewport);
    QTest::touchEvent(viewport, device)
        .move(0, QPoint(90, 80), viewport)
        .move(1, QPoint(130, 80), viewport);
    QTest::touchEvent(viewport, device)
        .release(0, QPoint(90, 80), viewport)
        .release(1, QPoint(130, 80), viewport);
    // Both fingers go 10 to the left, so their mean movement is -10. Doubled and turned round,
    // since the picture follows the fingers, that scrolls by +20.
    EXPECT_EQ(area->horizontalScrollBar()->value(), h + 20);
}

TEST(SingleImageArea, RegionsAreShownAndLimitedToTheLargestZoom) {
    Photos photos;
    const SharedLmvImage image = photos.load(view_test::thirdsPicture());
    ASSERT_TRUE(image);
    auto area = shownArea(1000, 800);
    area->setLmvImage(image);
    QSignalSpy modes(area.get(), &SingleImageArea::zoomModeChanged);
    QSignalSpy regions(area.get(), &SingleImageArea::shownRegionChanged);
    area->setShownRegion(QRectF(100, 100, 100, 50));
    ASSERT_GE(modes.count(), 1);
    EXPECT_EQ(modes.first().at(0).value<AbstractImageArea::ZoomMode>(),
              AbstractImageArea::ZOOM_FREE);
    // Across, a little under 1000 units for 100 pixels give 9.96; down, a little under 800 for 50
    // would give nearly 16. The smaller factor wins, so that the whole region stays in view.
    EXPECT_NEAR(area->zoom(), 9.96, 0.01) << "the region's width fills the view, unclamped";
    ASSERT_GE(regions.count(), 1);
    const QRectF shown = regions.last().at(0).toRectF();
    EXPECT_NEAR(shown.center().x(), 150, 1);
    EXPECT_NEAR(shown.center().y(), 125, 1);

    // 800 device rows show 10 pixels at 80 per pixel: ten times the largest zoom of 8.
    area->setZoom(4);
    // At zoom 8 only 800 / 8 = 100 rows fit, so a square of 10 grows to a square of 100. With a
    // ratio of 2 there are twice as many device rows, and the side doubles.
    const int side = int(100 * dpr());
    const QRect limited = area->regionLimitedToMaxZoom(QRect(200, 100, 10, 10));
    EXPECT_EQ(limited.size(), QSize(side, side));
    // QRect::center() works in whole pixels: a width of 10 from 200 ends at 209, and the middle is
    // 204. The grown region stays centred there, give or take a rounding step.
    EXPECT_NEAR(limited.center().x(), 204, 1);
    EXPECT_NEAR(limited.center().y(), 104, 1);
    EXPECT_EQ(area->regionLimitedToMaxZoom(QRect(470, 0, 50, 50)), QRect(470, 0, 50, 50))
        << "a region partly outside the crop comes back unchanged";
    // Grown around its centre, this region would start at negative coordinates. It is cut at the
    // picture's corner instead of being moved inwards.
    const QRect corner = area->regionLimitedToMaxZoom(QRect(0, 0, 10, 10));
    EXPECT_EQ(corner.topLeft(), QPoint(0, 0)) << "clipped to the crop rectangle";
}

TEST(SingleImageArea, ARegionLimitedAtTheFitZoomIsWholeAndShownAtTheLargestZoom) {
    // A 2000 x 1600 photograph fitted in a 1000 x 800 view: the scene's float noise must not
    // make 800 device rows 799.99 and the region one pixel short.
    Photos photos;
    const SharedLmvImage image =
        photos.load(view_test::uniformPicture(Qt::gray, QSize(2000, 1600)));
    ASSERT_TRUE(image);
    auto area = shownArea(1000, 800);
    // What the window has beyond its viewport is measured and added again, so that the viewport
    // itself, and not the window, gets 1000 x 800 device pixels. The expected sizes below hold for
    // exactly that size, which is why it is asserted before the document is set.
    const QSize frame = area->size() - area->viewport()->size();
    area->resize(QSize(int(1000 / dpr()), int(800 / dpr())) + frame);
    waitUntil([&] { return area->viewport()->size() * dpr() == QSize(1000, 800); });
    ASSERT_EQ(area->viewport()->size() * dpr(), QSize(1000, 800));
    area->setLmvImage(image);
    area->setZoomMode(AbstractImageArea::ZOOM_FIT);
    processQueued();
    // 1000 x 800 device pixels at 8 per pixel show 125 x 100 pixels.
    const std::pair<QRect, QSize> cases[] = {{QRect(500, 500, 10, 10), QSize(100, 100)},
                                             {QRect(1200, 300, 20, 16), QSize(125, 100)},
                                             {QRect(300, 900, 12, 8), QSize(125, 84)}};
    // Each region grows by the smaller of 125 / width and 100 / height. For 10 x 10 that is 10,
    // giving 100 x 100; for 20 x 16 both are 6.25, giving 125 x 100; for 12 x 8 it is 10.42,
    // giving 125 x 83.3, which comes out as 84 rows.
    for (const auto& [region, size] : cases) {
        const QRect limited = area->regionLimitedToMaxZoom(region);
        EXPECT_EQ(limited.width(), size.width()) << region.x();
        EXPECT_EQ(limited.height(), size.height()) << region.x();
        EXPECT_NEAR(limited.center().x(), region.center().x(), 1);
        EXPECT_NEAR(limited.center().y(), region.center().y(), 1);
    }
}

TEST(SingleImageArea, MagnifiedViewsAskForTheFullResolutionPicturesAndShowThem) {
    Photos photos;
    const SharedLmvImage image = photos.load(view_test::thirdsPicture());
    ASSERT_TRUE(image);
    auto area = shownArea(245, 165);
    area->setLmvImage(image);
    EXPECT_FALSE(image->shouldComputeFullRes());
    // This gives zoom 3 at a ratio of 1 and zoom 2 at a ratio of 2, in both cases more than 100 %,
    // where the preview no longer has enough pixels.
    area->setZoom(float(2 / dpr()) + 1.0f);
    EXPECT_TRUE(area->useFullResImage());
    EXPECT_TRUE(image->shouldComputeFullRes());
    // The full-resolution pictures are computed in the background, so both flags have to be waited
    // for.
    ASSERT_TRUE(waitUntil([&] {
        return image->availableImages().testFlag(LmvImage::FullResCorrected) &&
               image->availableImages().testFlag(LmvImage::FullResOriginal);
    }));
    // The area may take the pictures later than the flags appear, hence a second wait. Its result
    // is not tested, because the two checks below then tell which of the pictures is wrong.
    waitUntil([&] {
        return area->originalItem()->getImage().cacheKey() ==
                   image->image(LmvImage::FullResOriginal).cacheKey() &&
               area->editedItem()->getImage().cacheKey() ==
                   image->image(LmvImage::FullResCorrected).cacheKey();
    });
    // Equal cache keys mean that the item shares the document's pixel data, so it shows that very
    // picture and no converted copy.
    EXPECT_EQ(area->originalItem()->getImage().cacheKey(),
              image->image(LmvImage::FullResOriginal).cacheKey());
    EXPECT_EQ(area->editedItem()->getImage().cacheKey(),
              image->image(LmvImage::FullResCorrected).cacheKey());
    area->setZoomMode(AbstractImageArea::ZOOM_FIT);
    EXPECT_FALSE(image->shouldComputeFullRes()) << "fitted, the preview is enough again";
}

TEST(SingleImageArea, ClippingWarningsMarkSaturatedAndPureBlackPixels) {
    Photos photos;
    const SharedLmvImage image = photos.load(view_test::thirdsPicture());
    ASSERT_TRUE(image);
    auto area = shownArea(245, 165);
    // The original picture is the target because its colours are known from the test picture,
    // whatever corrections the edited one gets.
    area->setOverlayTarget(AbstractImageArea::OVERLAY_ORIGINAL);
    area->setLmvImage(image);
    EXPECT_TRUE(area->whitesOverlay().isNull()) << "no masks are made while warnings are off";
    EXPECT_TRUE(area->originalItem()->imageOverlays().isEmpty()) << "warnings start off";
    area->setWhitesBlacksClipping(true, true);
    const QImage whites = area->whitesOverlay();
    const QImage blacks = area->blacksOverlay();
    // The masks have the size of the preview they are made from. The samples at x 80, 240 and 400
    // are the middles of the white, black and red thirds, each 160 wide.
    ASSERT_EQ(whites.size(), image->image(LmvImage::LowResOriginal).size());
    EXPECT_EQ(whites.pixel(80, 100), qRgba(255, 0, 0, 255)) << "white";
    EXPECT_EQ(qAlpha(whites.pixel(240, 100)), 0) << "black is not saturated";
    // One full channel is enough for the whites mask, while the blacks mask leaves red out
    // although two of its channels are 0.
    EXPECT_EQ(whites.pixel(400, 100), qRgba(255, 0, 0, 255)) << "red has a channel at 255";
    EXPECT_EQ(blacks.pixel(240, 100), qRgba(0, 0, 255, 255));
    EXPECT_EQ(qAlpha(blacks.pixel(80, 100)), 0);
    EXPECT_EQ(qAlpha(blacks.pixel(400, 100)), 0);
    EXPECT_EQ(area->originalItem()->imageOverlays().size(), 2);
    EXPECT_TRUE(area->editedItem()->imageOverlays().isEmpty());
    area->setOverlayTarget(AbstractImageArea::OVERLAY_EDITED);
    EXPECT_EQ(area->editedItem()->imageOverlays().size(), 2) << "moved to the other item at once";
    EXPECT_TRUE(area->originalItem()->imageOverlays().isEmpty());
    area->setWhitesBlacksClipping(false, false);
    EXPECT_TRUE(area->editedItem()->imageOverlays().isEmpty());
    EXPECT_TRUE(area->originalItem()->imageOverlays().isEmpty());
    EXPECT_TRUE(area->whitesOverlay().isNull()) << "switched off, the masks go";

    const SharedLmvImage grey = photos.load(view_test::uniformPicture(QColor(100, 110, 120)));
    ASSERT_TRUE(grey);
    area->setOverlayTarget(AbstractImageArea::OVERLAY_ORIGINAL);
    area->setWhitesBlacksClipping(true, true);
    // The warnings were switched on with the old document still set, so this also checks that the
    // masks are made anew for the next one.
    area->setLmvImage(grey);
    const QImage clear = area->whitesOverlay();
    ASSERT_FALSE(clear.isNull());
    // The masks exist for this picture too but must be transparent throughout, as no channel is
    // near 0 or 255. Every seventh pixel in each direction is enough for a picture of one colour
    // and keeps the loop short.
    bool anyOpaque = false;
    for (int y = 0; y < clear.height(); y += 7)
        for (int x = 0; x < clear.width(); x += 7)
            anyOpaque |=
                qAlpha(clear.pixel(x, y)) != 0 || qAlpha(area->blacksOverlay().pixel(x, y)) != 0;
    EXPECT_FALSE(anyOpaque);
}

TEST(SingleImageArea, TheSplitLineExistsOnlyInSplitDisplay) {
    Photos photos;
    const SharedLmvImage image = photos.load(view_test::thirdsPicture());
    ASSERT_TRUE(image);
    auto area = shownArea(245, 165);
    area->setLmvImage(image);
    QSignalSpy moved(area.get(), &SingleImageArea::sliderPositionChanged);
    area->centerPreviewSlider();
    // The position is in picture pixels: half of 480 is 240, independent of the zoom of 0.5.
    EXPECT_DOUBLE_EQ(area->sliderPosition(), 240);
    EXPECT_EQ(moved.count(), 1);
    area->setSliderPosition(100);
    EXPECT_DOUBLE_EQ(area->sliderPosition(), 100);
    area->resetPreviewSlider();
    EXPECT_DOUBLE_EQ(area->sliderPosition(), -1);

    area->setDisplayMode(AbstractImageArea::SHOW_EDITED);
    EXPECT_EQ(area->sliderPosition(), -1);
    area->setSliderPosition(200);
    EXPECT_EQ(area->splitView()->sliderPosition(), -1) << "no effect outside split display";
    // Outside split display the shown item hangs below the area's own clipper, cut to the shown
    // region, and the other item is taken out of the scene altogether. Coming back to split
    // display has to put the original under the split view's clipper again.
    EXPECT_EQ(area->editedItem()->parentItem(), area->clipper());
    EXPECT_EQ(area->originalItem()->scene(), nullptr);
    EXPECT_EQ(area->clipper()->clipRect(), area->shownRegion());
    area->setDisplayMode(AbstractImageArea::SHOW_SPLIT);
    EXPECT_EQ(area->originalItem()->parentItem(), area->splitView()->firstClipper());
}

TEST(SingleImageArea, PointSelectionLayersFollowTheDisplayModeWhenAdded) {
    Photos photos;
    const SharedLmvImage image = photos.load(view_test::thirdsPicture());
    ASSERT_TRUE(image);
    auto area = shownArea(245, 165);
    area->setLmvImage(image);
    ImagePointSelectionModel model;
    // Index 0 belongs to the original picture and index 1 to the edited one. In split display both
    // are visible, so both get a layer on the same model.
    area->addImagePointSelectionLayer(&model);
    ASSERT_NE(area->pointSelectionLayer(0), nullptr);
    ASSERT_NE(area->pointSelectionLayer(1), nullptr);
    EXPECT_EQ(area->pointSelectionLayer(0)->parentItem(), area->originalItem());
    EXPECT_EQ(area->pointSelectionLayer(1)->model(), &model);
    EXPECT_EQ(area->pointSelectionLayer(1)->targetSize(), QSizeF(480, 320));
    EXPECT_DOUBLE_EQ(area->pointSelectionLayer(1)->zoom(), area->zoom());
    area->setDisplayMode(AbstractImageArea::SHOW_EDITED);
    EXPECT_EQ(area->pointSelectionLayer(0)->parentItem(), area->originalItem())
        << "layers stay where they were added";
    // Adding again replaces the earlier layers. Now only the edited picture is shown, so the
    // original loses its layer and gets no new one.
    area->addImagePointSelectionLayer(&model);
    EXPECT_EQ(area->pointSelectionLayer(0), nullptr);
    EXPECT_NE(area->pointSelectionLayer(1), nullptr);
    // A null model only removes. Here it also parts the area from the model, which is declared
    // later and therefore destroyed first.
    area->addImagePointSelectionLayer(nullptr);
    EXPECT_EQ(area->pointSelectionLayer(1), nullptr);
}

TEST(SingleImageArea, AModelThatGoesAwayIsForgotten) {
    Photos photos;
    const SharedLmvImage image = photos.load(view_test::thirdsPicture());
    ASSERT_TRUE(image);
    auto area = shownArea(245, 165);
    auto* model = new ImageModel;
    model->setSize(QSize(480, 320), QSize(480, 320));
    area->setLmvImage(image);
    // The model is set after the document, because setting a document puts that document's own
    // model in place.
    area->setImageModel(model);
    EXPECT_EQ(area->imageModel(), model);
    // The area does not own this model and has to notice its end by itself. The calls after it
    // must behave as in an area that never had one.
    delete model;
    EXPECT_EQ(area->imageModel(), nullptr);
    area->zoomIn();
    area->setShownRegion(QRectF(0, 0, 10, 10));
    EXPECT_EQ(area->regionLimitedToMaxZoom(QRect(0, 0, 4, 4)), QRect());
}

TEST(SingleImageArea, RelativeRegionsRoundTrip) {
    Photos photos;
    const SharedLmvImage image = photos.load(view_test::thirdsPicture());
    ASSERT_TRUE(image);
    auto area = shownArea(245, 165);
    area->setLmvImage(image);
    const QRectF region(120, 80, 240, 64);
    const QRectF relative = area->regionToRelativeCoordinates(region);
    // Positions and sizes are divided by the picture's 480 x 320: 120 / 480 and 80 / 320 are 0.25,
    // 240 / 480 is 0.5 and 64 / 320 is 0.2.
    EXPECT_EQ(relative, QRectF(0.25, 0.25, 0.5, 0.2));
    EXPECT_EQ(area->regionFromRelativeCoordinates(relative), region);
    // A region with no width, or with a negative one, gives an all-zero rectangle in either
    // direction.
    EXPECT_EQ(area->regionToRelativeCoordinates(QRectF(1, 1, 0, 5)), QRectF(0, 0, 0, 0));
    EXPECT_EQ(area->regionFromRelativeCoordinates(QRectF(0, 0, -1, 1)), QRectF(0, 0, 0, 0));
}

TEST(SingleImageArea, TheEyedropperPicksOnceAndLaterPressesGoThrough) {
    Photos photos;
    const SharedLmvImage image = photos.load(view_test::uniformPicture(QColor(200, 40, 40)));
    ASSERT_TRUE(image);
    auto area = shownArea(485, 325);  // zoom 1
    // The original is shown so that the colour on the screen is the one in the picture, with no
    // correction applied.
    area->setDisplayMode(AbstractImageArea::SHOW_ORIGINAL);
    area->setLmvImage(image);
    processQueued();
    QSignalSpy picked(area.get(), &SingleImageArea::colorSelected);
    QSignalSpy selected(area.get(), &SingleImageArea::imageAreaSelected);
    const QPoint centre(area->viewport()->width() / 2, area->viewport()->height() / 2);
    // The cursor is put where the click will be, so a colour read at the cursor and one read at
    // the click come from the same pixel.
    QCursor::setPos(area->viewport()->mapToGlobal(centre));
    area->setSelectiveColorMode(true);
    QTest::mouseClick(area->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_EQ(picked.count(), 1);
    int h = 0, s = 0, l = 0;
    // Qt's own conversion gives the expected values, about hue 0, saturation 170 and lightness
    // 120. The small tolerances leave room for rounding in loading and drawing.
    QColor(200, 40, 40).getHsl(&h, &s, &l);
    EXPECT_NEAR(picked.first().at(0).toInt(), h, 1);
    EXPECT_NEAR(picked.first().at(1).toInt(), s, 2);
    EXPECT_NEAR(picked.first().at(2).toInt(), l, 2);
    EXPECT_EQ(selected.count(), 1) << "the press still selects the area";
    EXPECT_FALSE(area->isSelectiveColorMode());

    // Objects given to deleteLater() go only when this event is handled, and plain event
    // processing outside a running loop may leave it waiting. Sending it by hand makes the next
    // check certain.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area->findChildren<QColorPickingEventFilter*>().isEmpty())
        << "no filter is left behind";
    QTest::mouseClick(area->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(picked.count(), 1);
    EXPECT_EQ(selected.count(), 2) << "a later press is not swallowed";
}

TEST(SingleImageArea, ThePickingFilterConsumesOnePressAndRemovesItself) {
    QWidget target;
    target.resize(40, 40);
    // The widget fills itself with one palette colour, so the pixel under the click is known
    // without any picture.
    target.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(10, 200, 30));
    target.setPalette(palette);
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
    auto* filter = new QColorPickingEventFilter(&target);
    target.installEventFilter(filter);
    QSignalSpy colours(filter, &QColorPickingEventFilter::colorPicked);
    QTest::mouseClick(&target, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    // The filter still exists here: it has emitted its signal, and its deletion waits for the
    // event sent below.
    ASSERT_EQ(colours.count(), 1);
    EXPECT_EQ(colours.first().at(0).value<QColor>(), QColor(10, 200, 30));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(target.findChildren<QColorPickingEventFilter*>().isEmpty());
}

TEST(SingleImageArea, TheRatioIsReadFromTheFirstScreen) {
    // The variable scales the whole application, so the suite can run at other ratios. Where it is
    // not set, the expected ratio is 1.
    const double wanted = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                              ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                              : 1.0;
    SingleImageArea area;
    EXPECT_DOUBLE_EQ(area.devicePixelRatioUsed(), wanted);
}
