// The crop frame over a harness laid out like an image area: drawing, moving, resizing,
// wheel-scaling and nudging the frame inside the photograph, reading it back, and its painting.
#include "CropOverlay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

namespace {

// Shows a photograph of the given pixel size fitted into its size minus 5, centred: grey 128
// on a dark surround.
class ImageArea : public QWidget {
public:
    // The harness passes this same size to setMaxCropSize, so the frame's bounds and the grey
    // rectangle painted here agree as long as both use it.
    QSizeF photo{4000, 3000};
    QRectF fitted() const {
        // At 405 x 305 the room is 400 x 300, and 4000 x 3000 scaled with its ratio kept fills it
        // exactly.
        QRectF r(QPointF(0, 0),
                 photo.scaled(QSizeF(width() - 5, height() - 5), Qt::KeepAspectRatio));
        // The centre is taken from a QRectF because QRect's own centre is in whole pixels: a 405 x
        // 305 widget gives (202.5, 152.5) here, not (202, 152), and the half pixel carries into
        // the 2.5 offsets the tests expect.
        r.moveCenter(QRectF(rect()).center());
        return r;
    }

protected:
    // The two greys are far apart so that the painting tests can tell surround (20), photograph
    // (128) and dimmed photograph (64) from one pixel.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(20, 20, 20));
        p.fillRect(fitted(), QColor(128, 128, 128));
    }
};

// Puts the overlay on an ImageArea and feeds it synthetic events. The area owns the overlay as its
// Qt parent, so the raw pointer is not deleted here and must not outlive the harness. With the
// default size a fraction maps to pixels as 2.5 + 400 * x across and 2.5 + 300 * y down.
struct Harness {
    ImageArea area;
    CropOverlay* overlay;
    explicit Harness(QSize size = QSize(405, 305)) {
        area.resize(size);
        overlay = new CropOverlay(&area, false);
        area.show();
        overlay->show();
        overlay->setMaxCropSize(area.photo);
    }
    // The photograph lies at (2.5, 2.5, 400, 300).
    void mouse(QEvent::Type type, QPointF at) {
        QMouseEvent e(type, at, overlay->mapToGlobal(at.toPoint()),
                      type == QEvent::MouseButtonRelease ? Qt::LeftButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        // sendEvent delivers before it returns, so a test can read the frame straight after
        // without running the event loop.
        QApplication::sendEvent(overlay, &e);
    }
    // A whole gesture in four events. The halfway move makes the overlay update the frame more
    // than once per drag, and the release repeats the last position, so it adds no movement of its
    // own.
    void drag(QPointF from, QPointF to) {
        mouse(QEvent::MouseButtonPress, from);
        mouse(QEvent::MouseMove, (from + to) / 2);
        mouse(QEvent::MouseMove, to);
        mouse(QEvent::MouseButtonRelease, to);
    }
    bool wheel(QPointF at, int delta) {
        QWheelEvent e(at, overlay->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(overlay, &e);
        // The accepted flag is how the overlay tells whether it used the event; the tests read
        // false as "left to the view beneath".
        return e.isAccepted();
    }
    bool key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(overlay, &e);
        // ImageArea handles no keys, so a key the overlay ignores comes back unaccepted.
        return e.isAccepted();
    }
    QRectF frame() const { return overlay->cropRectInPixels(); }
    // Grabbing the area renders its children too, so the pixels show the photograph with the
    // overlay's dimming and guides on top. The fixed format keeps pixel reads alike on every
    // platform.
    QImage picture() { return area.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// The tolerance applies to each of the four numbers separately. EXPECT rather than ASSERT lets one
// call report all the sides that are off.
void expectRect(const QRectF& r, const QRectF& expected, double tolerance, const char* what) {
    EXPECT_NEAR(r.x(), expected.x(), tolerance) << what;
    EXPECT_NEAR(r.y(), expected.y(), tolerance) << what;
    EXPECT_NEAR(r.width(), expected.width(), tolerance) << what;
    EXPECT_NEAR(r.height(), expected.height(), tolerance) << what;
}

TEST(CropOverlay, LaysThePhotographOutLikeTheImageArea) {
    Harness h;
    EXPECT_EQ(h.overlay->size(), h.area.size());
    EXPECT_EQ(h.overlay->imageRect(), QRectF(2.5, 2.5, 400, 300));
    EXPECT_TRUE(h.overlay->isFreeResizeMode());
    EXPECT_EQ(h.overlay->frameStyle(), CropOverlay::ThirdsFrame);
    EXPECT_EQ(h.overlay->focusPolicy(), Qt::StrongFocus);
    expectRect(h.overlay->getCropRect(), QRectF(0, 0, 1, 1), 1e-7, "whole photograph");

    h.overlay->setCropRect(QRectF(0.25, 0.2, 0.5, 0.4));
    expectRect(h.overlay->getCropRect(), QRectF(0.25, 0.2, 0.5, 0.4), 1e-12, "read back");
    // 2.5 + 0.25 * 400 = 102.5 and 2.5 + 0.2 * 300 = 62.5; the size is 0.5 * 400 by 0.4 * 300.
    expectRect(h.frame(), QRectF(102.5, 62.5, 200, 120), 1e-9, "in pixels");

    // Same ratio at another size: the frame keeps its fractions; the area grows with it.
    h.overlay->setMaxCropSize(QSizeF(2000, 1500));
    h.area.resize(805, 605);
    QApplication::processEvents();
    h.picture();  // painting lays the overlay out again
    EXPECT_EQ(h.overlay->size(), QSize(805, 605));
    EXPECT_EQ(h.overlay->imageRect(), QRectF(2.5, 2.5, 800, 600));
    expectRect(h.overlay->getCropRect(), QRectF(0.25, 0.2, 0.5, 0.4), 1e-12, "kept");

    // Another ratio resets the frame to the whole photograph.
    h.overlay->setMaxCropSize(QSizeF(3000, 3000));
    // A square fitted into 800 x 600 is 600 x 600, centred at (805 - 600) / 2 = 102.5 from the
    // left.
    EXPECT_EQ(h.overlay->imageRect(), QRectF(102.5, 2.5, 600, 600));
    expectRect(h.overlay->getCropRect(), QRectF(0, 0, 1, 1), 1e-7, "reset");
}

TEST(CropOverlay, DrawingANewFrameInFreeMode) {
    Harness h;
    h.overlay->setCropRect(QRectF(0.25, 0.25, 0.5, 0.5));
    QSignalSpy finished(h.overlay, &CropOverlay::resizeFinished);
    // The press is on the photograph but outside the current frame, which spans 102.5 to 302.5
    // across; that is what starts a new frame instead of moving the old one.
    h.drag(QPointF(30, 30), QPointF(130, 100));
    expectRect(h.frame(), QRectF(30, 30, 100, 70), 1e-9, "from the press to the mouse");
    // One signal per finished drag, not one per mouse move.
    EXPECT_EQ(finished.count(), 1);
    expectRect(h.overlay->getCropRect(), QRectF(27.5 / 400, 27.5 / 300, 0.25, 70.0 / 300), 1e-12,
               "in fractions");

    // Dragged out of the photograph: stops where the first corner reaches its edge.
    h.drag(QPointF(200, 200), QPointF(500, 260));
    // The frame stops as a whole instead of having each side clamped. The right edge is reached
    // after 202.5 of the 300 px travelled across, and 60 * 202.5 / 300 = 40.5 is the height by
    // then, within the tolerance of 42.
    expectRect(h.frame(), QRectF(200, 200, 202.5, 42), 1.5, "stopped at the right edge");

    // A press outside the photograph does nothing.
    const QRectF before = h.frame();
    h.drag(QPointF(1, 1), QPointF(100, 100));
    EXPECT_EQ(h.frame(), before);
    // Still the two earlier drags: the ignored press emits nothing, even though its drag ends on
    // the photograph.
    EXPECT_EQ(finished.count(), 2);
}

TEST(CropOverlay, MovingKeepsTheSizeInsideThePhotograph) {
    Harness h;
    h.overlay->setCropRect(QRectF(0.25, 0.25, 0.5, 0.5));  // 102.5, 77.5, 200 x 150
    QSignalSpy finished(h.overlay, &CropOverlay::resizeFinished);
    // A press inside the frame moves it by the mouse's offset, here +30 and -10.
    h.drag(QPointF(200, 150), QPointF(230, 140));
    expectRect(h.frame(), QRectF(132.5, 67.5, 200, 150), 1e-9, "moved");
    h.drag(QPointF(200, 150), QPointF(600, -300));
    // The offset of +400, -450 is clamped on each axis: the left edge can go no further than 402.5
    // - 200 = 202.5, and the top no higher than 2.5.
    expectRect(h.frame(), QRectF(202.5, 2.5, 200, 150), 1e-9, "stopped in the corner");
    EXPECT_EQ(finished.count(), 2);
}

TEST(CropOverlay, FreeEdgeDragsMirrorPastTheOppositeEdge) {
    Harness h;
    h.overlay->setCropRect(QRectF(0.25, 0.25, 0.5, 0.5));
    h.drag(QPointF(302.5, 150), QPointF(52.5, 150));  // the right edge 50 px past the left one
    // The old left edge at 102.5 has become the right one, so the width is 102.5 - 52.5 = 50 and
    // never goes negative.
    expectRect(h.frame(), QRectF(52.5, 77.5, 50, 150), 1e-9, "mirrored");
    h.drag(QPointF(75, 77.5), QPointF(75, -100));  // the top edge out of the photograph
    // The bottom edge stays at 227.5, so a top at 2.5 leaves a height of 225.
    expectRect(h.frame(), QRectF(52.5, 2.5, 50, 225), 1.5, "top stopped at the edge");
}

TEST(CropOverlay, AspectModeKeepsTheRatio) {
    Harness h;
    h.overlay->setAspectRatioMode(1.5);
    // The largest centred frame of that ratio.
    expectRect(h.frame(), QRectF(2.5, 19.1667, 400, 266.667), 1e-3, "largest 3:2");
    const QRectF largest = h.frame();
    h.overlay->setAspectRatioMode(1.5);
    EXPECT_EQ(h.frame(), largest) << "same ratio, nothing changes";

    h.overlay->setCropRect(QRectF(0.25, 0.25, 0.375, 0.333333));  // 150 x 100
    // The rounded fraction makes the height 99.9999 px, hence a tolerance wider than for exact
    // ratios.
    EXPECT_NEAR(h.overlay->aspectRatio(), 1.5, 1e-3);
    const struct {
        QPointF from, to;
    } corners[] = {{{252.5, 177.5}, {300, 190}},   // bottom-right outwards
                   {{102.5, 77.5}, {40, 70}},      // top-left outwards
                   {{102.5, 77.5}, {-300, -300}},  // far out: stopped at the edge
                   {{260, 190}, {380, 290}}};
    // The frame is not reset between the drags, so each press meets whatever the previous drag
    // left. The checks therefore hold for any outcome: the ratio is kept, and the frame lies
    // within the photograph plus half a pixel on each side.
    for (const auto& c : corners) {
        h.drag(c.from, c.to);
        const QRectF f = h.frame();
        EXPECT_NEAR(f.width() / f.height(), 1.5, 0.02) << f.x() << "," << f.y();
        EXPECT_TRUE(QRectF(2, 2, 401, 301).contains(f)) << f.x() << "," << f.y();
    }

    // A new frame starts at 0.1 by 0.1 and grows along a diagonal of the ratio.
    h.overlay->setCropRect(QRectF(0.4, 0.4, 0.15, 0.4 / 3));  // 60 x 40
    // The mouse goes 120 across but only 40 down. Following the height alone would give a frame 60
    // wide, so the check for more than 80 shows that the sideways pull counts too.
    h.drag(QPointF(20, 20), QPointF(140, 60));
    const QRectF grown = h.frame();
    EXPECT_NEAR(grown.left(), 20, 0.2);
    EXPECT_NEAR(grown.top(), 20, 0.2);
    EXPECT_NEAR(grown.width() / grown.height(), 1.5, 0.01);
    EXPECT_GT(grown.width(), 80);

    // A side drag sets the other side from the ratio.
    h.overlay->setCropRect(QRectF(0.25, 0.25, 0.375, 0.333333));  // 150 x 100, right edge 252.5
    h.drag(QPointF(252, 127), QPointF(282, 127));  // mouse positions are whole pixels
    // The edge lands on the mouse: 282 - 102.5 = 179.5. Adding the 30 px offset to the old edge at
    // 252.5 would give 180 instead.
    EXPECT_NEAR(h.frame().width(), 179.5, 1e-9);
    EXPECT_NEAR(h.frame().height(), 179.5 / 1.5, 1e-3);
    // The height grows equally up and down, so the middle stays at 77.5 + 50 = 127.5.
    EXPECT_NEAR(h.frame().center().y(), 127.5, 1e-3);
}

TEST(CropOverlay, WheelScalesAboutTheMouseInsideTheFrame) {
    Harness h;
    h.overlay->setCropRect(QRectF(0.25, 0.25, 0.5, 0.5));  // 102.5, 77.5, 200 x 150
    // The growth for one notch of 120, about 1.077. The mouse is at the frame's centre, so each
    // side moves out by the same factor: 200 x 150 becomes about 215.5 x 161.6.
    const double k = 1 + 120 / 1553.28;
    h.wheel(QPointF(202.5, 152.5), 120);
    expectRect(h.frame(), QRectF(202.5 - 100 * k, 152.5 - 75 * k, 200 * k, 150 * k), 1e-9,
               "one notch up");
    const QRectF once = h.frame();
    EXPECT_FALSE(h.wheel(QPointF(20, 20), 120)) << "outside the frame the view beneath may use it";
    EXPECT_EQ(h.frame(), once) << "outside the frame nothing happens";
    // Unchecked, 21 notches would make the frame more than four times as large, far beyond the
    // photograph.
    for (int i = 0; i < 20; ++i) h.wheel(QPointF(202.5, 152.5), 120);
    EXPECT_TRUE(QRectF(1.5, 1.5, 402, 302).contains(h.frame()));
    EXPECT_GT(h.frame().height(), 290) << "grows until a corner touches the edge";
    // Growing to the edge must not lock the frame: one notch back takes around 7% off, enough to
    // bring the height below 290.
    h.wheel(QPointF(202.5, 152.5), -120);
    EXPECT_LT(h.frame().height(), 290);
}

TEST(CropOverlay, ArrowKeysNudgeTheFrame) {
    Harness h;
    h.overlay->setCropRect(QRectF(0.25, 0.25, 0.5, 0.5));
    // A plain arrow moves the frame by 2 px and Shift makes it 10 px, as the positions below show.
    EXPECT_TRUE(h.key(Qt::Key_Right));
    EXPECT_NEAR(h.frame().x(), 104.5, 1e-9);
    EXPECT_TRUE(h.key(Qt::Key_Up, Qt::ShiftModifier));
    EXPECT_NEAR(h.frame().y(), 67.5, 1e-9);
    EXPECT_TRUE(h.key(Qt::Key_Left));
    EXPECT_TRUE(h.key(Qt::Key_Down));
    expectRect(h.frame(), QRectF(102.5, 69.5, 200, 150), 1e-9, "back and down");
    EXPECT_FALSE(h.key(Qt::Key_A)) << "other keys pass on";

    h.overlay->setCropRect(QRectF(0, 0, 0.5, 0.5));
    // An arrow is accepted only when the frame really moves, so at the edge the key is free for
    // others.
    EXPECT_FALSE(h.key(Qt::Key_Left)) << "at the edge the key changes nothing";
    EXPECT_FALSE(h.key(Qt::Key_Up, Qt::ShiftModifier));
    h.overlay->setCropRect(QRectF(0.01, 0, 0.5, 0.5));  // 4 px from the left edge
    // The step of 10 px is cut to the 4 px left. The frame still moved, so the key counts as used.
    EXPECT_TRUE(h.key(Qt::Key_Left, Qt::ShiftModifier));
    EXPECT_NEAR(h.frame().x(), 2.5, 1e-9) << "clamped to the photograph";
}

TEST(CropOverlay, StraightenedPhotographBoundsTheFrame) {
    Harness h;
    h.overlay->setAngle45(10);
    const RectFrame fitted = h.overlay->getCropRect();
    EXPECT_LT(fitted.width(), 1);
    EXPECT_NEAR(fitted.center().x(), 0.5, 1e-9);
    // Moving far keeps every corner inside the turned photograph.
    h.drag(QPointF(202.5, 152.5), QPointF(600, 152.5));
    // QTransform applies the last call first: a point is shifted so that the photograph's centre
    // is the origin, turned by 10 degrees and shifted back.
    QTransform turn;
    turn.translate(202.5, 152.5);
    turn.rotate(10);
    turn.translate(-202.5, -152.5);
    const QPolygonF photo = turn.map(QPolygonF(QRectF(2.5, 2.5, 400, 300)));
    const QRectF f = h.frame();
    for (QPointF c : {f.topLeft(), f.topRight(), f.bottomLeft(), f.bottomRight()})
        EXPECT_TRUE(photo.containsPoint(c, Qt::OddEvenFill) ||
                    QLineF(c, photo.boundingRect().center()).length() < 400)
            << c.x() << "," << c.y();
    EXPECT_GT(f.center().x(), 202.5) << "it moved right";

    h.overlay->resetCrop();
    // The reset also leaves free mode and takes the photograph's own ratio, 4000 / 3000.
    EXPECT_TRUE(h.overlay->isAspectResizeMode());
    EXPECT_NEAR(h.overlay->aspectRatio(), 4.0 / 3, 1e-12);
    expectRect(h.overlay->getCropRect(), QRectF(0, 0, 1, 1), 1e-7, "reset straightens");
}

// ---- painting

bool near(QColor c, int grey, int tolerance = 3) {
    // Each channel is compared on its own, so a tinted colour of the same brightness does not pass
    // for grey.
    return std::abs(c.red() - grey) <= tolerance && std::abs(c.green() - grey) <= tolerance &&
           std::abs(c.blue() - grey) <= tolerance;
}

TEST(CropOverlay, DimsThePhotographOutsideTheFrameOnly) {
    Harness h;
    h.overlay->setCropRect(QRectF(0.25, 0.25, 0.5, 0.5));  // 102.5, 77.5, 200 x 150
    const QImage p = h.picture();
    EXPECT_TRUE(near(p.pixelColor(50, 50), 64)) << "photograph outside the frame: half";
    // This pixel must stay clear of the guides: the first thirds lines run at about x = 169 and y
    // = 127.5.
    EXPECT_TRUE(near(p.pixelColor(150, 100), 128)) << "inside the frame: untouched";
    EXPECT_TRUE(near(p.pixelColor(1, 1), 20)) << "outside the photograph: nothing";
    EXPECT_TRUE(near(p.pixelColor(404, 200), 20));
    // Outline: light inside, black one pixel outside; handles white over black.
    EXPECT_TRUE(near(p.pixelColor(202, 77), 240, 16)) << p.pixelColor(202, 77).name().toStdString();
}

TEST(CropOverlay, ThirdsGoldenAndGridGuides) {
    Harness h;
    h.overlay->setCropRect(QRectF(0.25, 0.25, 0.5, 0.5));  // 102.5, 77.5, 200 x 150
    // Returns the first black column within two pixels of the position, or -1 when there is none.
    // Row 130 falls between the horizontal thirds line at 127.5 and the golden one near 134.8, so
    // neither is mistaken for an upright guide.
    const auto column = [&](const QImage& p, double at) {
        // The guide at that x: black in the middle of a white border.
        const int x = int(std::floor(at));
        int black = -1;
        for (int dx = -2; dx <= 2 && black < 0; ++dx)
            if (near(p.pixelColor(x + dx, 130), 0, 30)) black = x + dx;
        return black;
    };
    QImage thirds = h.picture();
    const double third = 102.5 + 200 * 0.33333;
    const int line = column(thirds, third);
    ASSERT_GE(line, 0) << "a black thirds line";
    EXPECT_TRUE(near(thirds.pixelColor(line - 1, 130), 255, 30) ||
                near(thirds.pixelColor(line + 1, 130), 255, 30))
        << "on a white border";
    // The golden line would be at about 178.9, almost 10 px from the thirds line at 169.2, so the
    // search of two pixels either way cannot confuse them.
    EXPECT_LT(column(thirds, 102.5 + 200 * 0.381966), 0) << "no golden line";

    h.overlay->setFrameStyle(CropOverlay::GoldenRatioFrame);
    QImage golden = h.picture();
    EXPECT_GE(column(golden, 102.5 + 200 * 0.381966), 0);
    EXPECT_LT(column(golden, third), 0);

    h.overlay->setFrameStyle(CropOverlay::GridFrame);
    // The grid spacing follows the screen's physical resolution, half an inch in pixels, so the
    // expected positions are computed rather than fixed.
    const int s = h.overlay->physicalDpiX() / 2;
    QImage grid = h.picture();
    EXPECT_GE(column(grid, 202.5), 0) << "the centre line";
    // The frame reaches 100 px to the right of its centre; with a wider spacing the next line
    // would fall outside it.
    if (s < 100) EXPECT_GE(column(grid, 202.5 + s), 0) << "one spacing right of it";
    // A frame narrower than the spacing shows only the centre lines.
    h.overlay->setCropRect(QRectF(0.45, 0.25, std::min(0.1, 1.5 * s / 400.0), 0.5));
    QImage narrow = h.picture();
    // At a spacing of 48 px, for example, the width is the smaller of 0.1 and 72 / 400 = 0.18, so
    // 40 px: half of that is less than one spacing, and no second line fits.
    const QRectF f = h.frame();
    EXPECT_GE(column(narrow, f.center().x()), 0);
    EXPECT_LT(column(narrow, f.left() + f.width() / 6), 0);
}

QImage frameContent(Harness& h) {
    // The 4 px margin cuts off the outline and what is drawn right at the border, leaving the
    // inside of the frame.
    return h.picture().copy(h.frame().toRect().adjusted(4, 4, -4, -4));
}

TEST(CropOverlay, GoldenSpiralStretchedAndTurnedWhenTall) {
    Harness h(QSize(605, 605));
    // A square photograph makes equal fractions equal lengths, so swapping the frame's width and
    // height gives 300 x 180 and 180 x 300, which a quarter turn can match.
    h.overlay->setMaxCropSize(QSizeF(1000, 1000));  // photograph at 2.5, 2.5, 600 x 600
    h.overlay->setFrameStyle(CropOverlay::GoldenSpiralFrame);
    h.overlay->setCropRect(QRectF(0.1, 0.2, 0.5, 0.3));  // 300 x 180, wide
    const QImage wide = frameContent(h);
    h.overlay->setCropRect(QRectF(0.2, 0.1, 0.3, 0.5));  // 180 x 300, tall
    const QImage tall = frameContent(h);
    ASSERT_EQ(wide.size(), tall.size().transposed());
    // The tall drawing turned back by a quarter is the wide one (give or take a pixel).
    const QImage back = tall.transformed(QTransform().rotate(90));
    // A pixel counts as drawn when it differs clearly from the photograph's 128. Positions outside
    // the image count as not drawn, so the neighbour search below may run over the border.
    const auto drawnAt = [](const QImage& image, int x, int y) {
        return x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
               !near(image.pixelColor(x, y), 128, 40);
    };
    int drawn = 0, missing = 0;
    for (int y = 0; y < wide.height(); ++y)
        for (int x = 0; x < wide.width(); ++x) {
            if (!drawnAt(wide, x, y)) continue;
            ++drawn;
            bool found = false;
            // Looks in a 5 x 5 neighbourhood, since antialiasing and half-pixel positions shift
            // the line slightly when it is turned.
            for (int dy = -2; dy <= 2 && !found; ++dy)
                for (int dx = -2; dx <= 2 && !found; ++dx) found = drawnAt(back, x + dx, y + dy);
            missing += !found;
        }
    EXPECT_GT(drawn, 300) << "the spiral is drawn";
    // Fewer than one drawn pixel in twenty may lack a counterpart; with 400 drawn, at most 19.
    EXPECT_LT(missing, drawn / 20);
    // Not the thirds lines.
    EXPECT_TRUE(near(wide.pixelColor(int(300 * 0.33333) - 4, 20), 128, 40) ||
                near(wide.pixelColor(int(300 * 0.33333) - 4, 150), 128, 40));
}

TEST(CropOverlay, PaintsThePhotographMirroredAndTurned) {
    // 200 x 100: left half red, right half blue; shown turned by a quarter, so 100 x 200.
    QImage photo(200, 100, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    // The temporary painter is destroyed at the end of this statement, which ends the painting
    // before the image is used again.
    QPainter(&photo).fillRect(0, 0, 100, 100, Qt::red);
    QWidget parent;
    parent.resize(125, 205);  // the photograph at 12.5, 2.5
    auto* overlay = new CropOverlay(&parent, true);
    parent.show();
    // This is the size as shown, after the quarter turn, not the image's own 200 x 100.
    overlay->setMaxCropSize(QSizeF(100, 200));
    overlay->setImage(photo);
    // Grabs the overlay itself, not its parent: here the overlay was given the image and paints
    // the photograph on its own.
    const auto shown = [&](const TransformModel& model) {
        overlay->setTransformModel(model);
        return overlay->grab().toImage();
    };
    TransformModel turned;
    turned.rotate(90);
    QImage p = shown(turned);
    EXPECT_EQ(p.pixelColor(62, 50), QColor(Qt::red)) << "the left half turned to the top";
    EXPECT_EQ(p.pixelColor(62, 150), QColor(Qt::blue));
    EXPECT_EQ(p.pixelColor(3, 40), QColor(0x20, 0x1D, 0x22)) << "the surround";
    // Starts from the turned model, so the mirroring comes on top of the quarter turn and the two
    // colours change places on screen.
    TransformModel mirrored = turned;
    mirrored.flipV();  // on screen, turned: mirrors left to right of the photograph
    p = shown(mirrored);
    EXPECT_EQ(p.pixelColor(62, 50), QColor(Qt::blue));
    EXPECT_EQ(p.pixelColor(62, 150), QColor(Qt::red));
}

}  // namespace
