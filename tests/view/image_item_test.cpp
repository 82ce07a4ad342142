// Picture items: checkerboard, pre-scaled copies, overlays and masks, and the clipper.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QPainter>
#include <memory>

#include "ImageItem.h"
#include "ItemClipper.h"

namespace {

// Paints the item at the given zoom into a picture of its screen size (item origin at 0, 0).
QImage render(ImageItem& item, double zoom, QSize size) {
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    // Pixels the item leaves unpainted stay black. The checks for the bare edge and for an item
    // without a target size read exactly this fill.
    out.fill(Qt::black);
    QPainter painter(&out);
    // This scale and the item's own zoom are separate settings. A test of zoom-dependent drawing
    // has to give setZoomForCheckers() the same value first, or the item draws for one zoom and is
    // shown at another.
    painter.scale(zoom, zoom);
    item.paint(&painter, nullptr, nullptr);
    return out;
}

// Lets the item's pending scaling end and its result arrive.
void settle() {
    // The order matters: once the wait has ended, the result is on its way and one round of events
    // delivers it. The other way round the events could be processed while the scaling still runs.
    ImageItem::waitForScaling();
    QCoreApplication::processEvents();
}

QImage solid(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

}  // namespace

TEST(ImageItem, CheckerZoomIsTakenOnlyStrictlyInsideItsBounds) {
    ImageItem item;
    const struct {
        double zoom;
        double kept;
    } cases[] = {{0.05, 1.0}, {10, 1.0}, {0.0501, 0.0501}, {9.99, 9.99}, {-1, 1.0}};
    for (const auto& c : cases) {
        // Each case gets a new item, so no zoom accepted in an earlier case can show through where
        // 1.0 is expected.
        ImageItem fresh;
        fresh.setZoomForCheckers(c.zoom);
        EXPECT_DOUBLE_EQ(fresh.zoomForCheckers(), c.kept) << c.zoom;
    }
    // The expected cell is 4 / zoom brought up to a whole number, about 4 screen pixels per cell
    // when zoomed out: 0.25 gives 16 and 0.06 gives 66.7, so 67. At 9.9 the quotient is 0.4 and
    // the cell is 1, never 0.
    const struct {
        double zoom;
        int cell;
    } cells[] = {{1, 4}, {0.25, 16}, {2, 2}, {9.9, 1}, {0.06, 67}};
    for (const auto& c : cells) {
        item.setZoomForCheckers(c.zoom);
        EXPECT_EQ(item.checkerCellSize(), c.cell) << c.zoom;
    }
}

TEST(ImageItem, CheckerboardShowsThroughTransparencyAtEveryZoomUpToTheLargest) {
    ImageItem item;
    item.setTargetSize(QSizeF(40, 40));
    item.setImage(solid(QSize(40, 40), Qt::transparent));
    for (double zoom : {1.0, 2.0, 9.9}) {
        item.setZoomForCheckers(zoom);
        const int side = int(40 * zoom);
        const QImage out = render(item, zoom, QSize(side, side));
        // The cell is in item units, so a sample point is its middle times the zoom. At zoom 2 the
        // cell is 2 and the samples fall on x 2 and 6; at 9.9 the cell is 1 and they fall on 4 and
        // 14.
        const int c = item.checkerCellSize();
        // Mid-cell samples: the first cell dark, its right neighbour light.
        const QRgb a = out.pixel(int(c * 0.5 * zoom), int(c * 0.5 * zoom));
        const QRgb b = out.pixel(int(c * 1.5 * zoom), int(c * 0.5 * zoom));
        // The tile is drawn smoothly: at large zooms its cells blend a little at the edges.
        EXPECT_NEAR(qGray(a), 128, 8) << zoom;
        EXPECT_NEAR(qGray(b), 192, 8) << zoom;
        EXPECT_EQ(QColor(out.pixel(0, 0)), QColor(Qt::black)) << "no checker on the edge";
    }
}

TEST(ImageItem, PictureOverlaysAndMasksAreStretchedOverTheTarget) {
    ImageItem item;
    item.setTargetSize(QSizeF(100, 50));
    item.setImage(solid(QSize(10, 5), Qt::green));
    const QImage plain = render(item, 1.0, QSize(100, 50));
    EXPECT_EQ(QColor(plain.pixel(50, 25)), QColor(Qt::green)) << "low-resolution picture stretched";

    // Stretched from 2 x 1 to 100 x 50, each overlay pixel covers 50 columns. The samples at x 20
    // and 80 keep clear of the seam at 50, where smooth scaling may blend the two.
    QImage overlay(2, 1, QImage::Format_ARGB32_Premultiplied);
    overlay.setPixel(0, 0, qRgba(255, 0, 0, 255));
    overlay.setPixel(1, 0, qRgba(0, 0, 0, 0));
    item.setImageOverlays({overlay});
    const QImage withOverlay = render(item, 1.0, QSize(100, 50));
    EXPECT_EQ(QColor(withOverlay.pixel(20, 25)), QColor(Qt::red)) << "left half warned";
    EXPECT_EQ(QColor(withOverlay.pixel(80, 25)), QColor(Qt::green)) << "right half clear";

    item.setMask({solid(QSize(1, 1), Qt::blue)});
    EXPECT_EQ(QColor(render(item, 1.0, QSize(100, 50)).pixel(20, 25)), QColor(Qt::blue))
        << "masks lie on top of the overlays";
    item.setMask({});
    EXPECT_TRUE(item.mask().isEmpty());
}

TEST(ImageItem, ZoomedOutToHalfOrLessItDrawsAPreScaledCopy) {
    ImageItem item;
    item.setTargetSize(QSizeF(400, 200));
    item.setImage(solid(QSize(400, 200), Qt::green));
    EXPECT_TRUE(item.cachedScaledImage().isNull()) << "zoom 1 draws the picture itself";
    item.setZoomForCheckers(0.5);
    settle();
    ASSERT_FALSE(item.cachedScaledImage().isNull()) << "0.5 is not above 0.5";
    EXPECT_EQ(item.cachedScaledImage().size(), QSize(200, 100));
    // The copy has target size times zoom, 400 x 0.5 = 200 pixels across. With a ratio of 0.5
    // those count as 400 units again, so it covers the target and meets the screen pixel for
    // pixel.
    EXPECT_DOUBLE_EQ(item.cachedScaledImage().devicePixelRatio(), 0.5);
    EXPECT_EQ(QColor(render(item, 0.5, QSize(200, 100)).pixel(100, 50)), QColor(Qt::green));
    item.setZoomForCheckers(0.51);
    // No settle() is needed here: leaving the range drops the copy within the call.
    EXPECT_TRUE(item.cachedScaledImage().isNull());

    item.setZoomForCheckers(0.25);
    settle();
    // The cache key identifies the pixel data, so a copy that was scaled afresh would show another
    // key even if it looked the same.
    const qint64 before = item.cachedScaledImage().cacheKey();
    item.setImage(item.getImage());  // the same shared picture
    item.setZoomForCheckers(0.25);
    EXPECT_FALSE(item.scalingPending());
    EXPECT_EQ(item.cachedScaledImage().cacheKey(), before) << "an unchanged picture costs nothing";
    item.setImage(QImage());
    EXPECT_TRUE(item.cachedScaledImage().isNull());
}

TEST(ImageItem, TheCopyIsScaledOffTheCallingThreadAndOnlyTheLatestIsTaken) {
    ImageItem item;
    item.setTargetSize(QSizeF(400, 200));
    item.setZoomForCheckers(0.25);
    item.setImage(solid(QSize(800, 400), Qt::red));
    item.setImage(solid(QSize(800, 400), Qt::blue));
    // Until the copy arrives the picture itself is drawn: nothing waits for the scaling.
    EXPECT_TRUE(item.cachedScaledImage().isNull());
    // This does not race with the worker: even a finished copy is taken only when events are
    // processed, and nothing has done so yet.
    EXPECT_TRUE(item.scalingPending());
    EXPECT_EQ(QColor(render(item, 0.25, QSize(100, 50)).pixel(50, 25)), QColor(Qt::blue));
    settle();
    EXPECT_FALSE(item.scalingPending());
    // The size comes from the target, not from the picture: 400 x 200 at 0.25 is 100 x 50,
    // although the picture has 800 x 400 pixels.
    ASSERT_EQ(item.cachedScaledImage().size(), QSize(100, 50));
    EXPECT_EQ(QColor(item.cachedScaledImage().pixel(50, 25)), QColor(Qt::blue))
        << "the earlier picture's copy is dropped";
    EXPECT_EQ(QColor(render(item, 0.25, QSize(100, 50)).pixel(50, 25)), QColor(Qt::blue));

    // A copy that arrives after its item is gone is dropped.
    auto gone = std::make_unique<ImageItem>();
    gone->setTargetSize(QSizeF(400, 200));
    gone->setZoomForCheckers(0.25);
    gone->setImage(solid(QSize(800, 400), Qt::green));
    // The item goes while its job may still run. There is no check after this: the test passes if
    // the late result touches nothing of the destroyed item.
    gone.reset();
    settle();
}

TEST(ImageItem, WithoutATargetSizeNothingIsVisible) {
    ImageItem item;
    EXPECT_TRUE(item.boundingRect().isEmpty());
    item.setImage(solid(QSize(10, 10), Qt::green));
    const QImage out = render(item, 1.0, QSize(10, 10));
    EXPECT_EQ(QColor(out.pixel(5, 5)), QColor(Qt::black));
}

TEST(ItemClipper, ChildrenAreCutToTheClipRectangle) {
    QGraphicsScene scene(0, 0, 100, 100);
    // The scene owns the clipper and the clipper owns the picture item, so neither is deleted
    // here.
    auto* clipper = new ItemClipper;
    scene.addItem(clipper);
    auto* item = new ImageItem(clipper);
    item->setTargetSize(QSizeF(100, 100));
    item->setImage(solid(QSize(1, 1), Qt::green));
    item->setZoomForCheckers(1);

    const auto draw = [&] {
        QImage out(100, 100, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::black);
        QPainter painter(&out);
        // Source and target rectangles are equal, so one scene unit is one pixel and the sample
        // points below can be read as scene positions.
        scene.render(&painter, QRectF(0, 0, 100, 100), QRectF(0, 0, 100, 100));
        return out;
    };
    QImage out = draw();
    EXPECT_EQ(QColor(out.pixel(50, 50)), QColor(Qt::black)) << "an empty clip hides everything";
    clipper->setClipRect(QRectF(0, 0, 50, 100));
    out = draw();
    EXPECT_EQ(QColor(out.pixel(25, 50)), QColor(Qt::green));
    EXPECT_EQ(QColor(out.pixel(75, 50)), QColor(Qt::black));
}
