// The shared UI mode flags and the busy spinner.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <cmath>

#include "../support/screen_shots.h"
#include "AppStateManager.h"
#include "WaitingSpinnerWidget.h"

// Checks two independent parts: a process-wide object that holds mode flags and signals every set,
// and a spinner whose size, timer interval and bar colours follow from a few settings. The
// spinner's counter advances with rotate(), wraps at the number of lines and picks which bar is
// brightest. start() and stop() also act on the parent widget, so the tests look at both. Pure
// arithmetic is checked first, painted pixels last.
TEST(AppStateManager, SettersAlwaysEmit) {
    AppStateManager* state = AppStateManager::instance();
    EXPECT_EQ(state, AppStateManager::instance());
    QSignalSpy face(state, &AppStateManager::faceStateChanged);
    QSignalSpy crop(state, &AppStateManager::cropStateChanged);
    QSignalSpy mesh(state, &AppStateManager::faceMeshStateChanged);

    state->setFaceState(true, false, true);
    EXPECT_TRUE(state->faceSelectionOn());
    EXPECT_FALSE(state->controlPointsOn());
    EXPECT_TRUE(state->faceDetectionOn());
    EXPECT_FALSE(state->faceMeshOn());
    EXPECT_FALSE(state->cropOn());
    EXPECT_EQ(face.count(), 1);

    state->setFaceDetectionOn(true);  // unchanged, still emitted
    EXPECT_EQ(face.count(), 2);
    state->setCropOn(false);
    EXPECT_EQ(crop.count(), 1);
    state->setFaceMeshOn(true);
    state->setFaceMeshOn(true);
    EXPECT_EQ(mesh.count(), 2);
    EXPECT_EQ(face.count(), 2);
    // The instance outlives this test, so the flags that were switched on are put back to false
    // for the tests that follow.
    state->setFaceState(false, false, false);
    state->setFaceMeshOn(false);
}

TEST(Spinner, InitialGeometryTimerAndRoundness) {
    QWidget parent;
    WaitingSpinnerWidget spinner(&parent);
    // The interval is 1000 ms divided by lines times revolutions per second, cut to a whole
    // number: 1000 / (20 * 1.5708) = 31.8, so 31.
    EXPECT_EQ(spinner.timerInterval(), 31);
    EXPECT_EQ(spinner.size(), QSize(40, 40));
    EXPECT_FALSE(spinner.isVisible());
    EXPECT_DOUBLE_EQ(spinner.minimumTrailOpacity(), M_PI);
    EXPECT_DOUBLE_EQ(spinner.revolutionsPersSecond(), M_PI / 2);
    spinner.setRoundness(150);
    EXPECT_EQ(spinner.roundness(), 100);
    spinner.setRoundness(-5);
    EXPECT_EQ(spinner.roundness(), 0);

    const QString label = QStringLiteral("A long text that is wider than the ring");
    spinner.setText(label);
    const QRect text = QFontMetrics(spinner.font()).boundingRect(label);
    ASSERT_GT(text.width(), 40);
    // The text widens the widget only when it is wider than the ring, while its height is added
    // below the ring's 40 pixels.
    EXPECT_EQ(spinner.size(), QSize(text.width(), 40 + text.height()));
    spinner.setText(QString());
    spinner.setInnerRadius(20);
    spinner.setLineLength(15);
    // The ring's side is twice the sum of inner radius and line length: (20 + 15) * 2 = 70. The
    // text was emptied first, or its height would be added.
    EXPECT_EQ(spinner.size(), QSize(70, 70));

    spinner.setNumberOfLines(10);
    spinner.setRevolutionsPerSecond(2);
    // 1000 / (10 lines * 2 revolutions) = 50 ms.
    EXPECT_EQ(spinner.timerInterval(), 50);
    spinner.setNumberOfLines(0);  // nothing to animate: no division by zero
    EXPECT_EQ(spinner.timerInterval(), 1000);
}

TEST(Spinner, StartStopAndTheCounter) {
    QWidget parent;
    parent.resize(300, 200);
    parent.show();
    WaitingSpinnerWidget spinner(&parent);
    spinner.start();
    EXPECT_TRUE(spinner.isSpinning());
    EXPECT_TRUE(spinner.isVisible());
    EXPECT_FALSE(parent.isEnabled());
    // Centred on the parent: (300 - 40) / 2 = 130 and (200 - 40) / 2 = 80.
    EXPECT_EQ(spinner.pos(), QPoint(130, 80));
    spinner.rotate();
    spinner.rotate();
    spinner.start();  // the timer runs already: the counter stays
    EXPECT_EQ(spinner.currentCounter(), 2);
    // Two steps were made before, so 18 more reach 20, the number of lines, and the counter wraps
    // to 0.
    for (int i = 0; i < 18; ++i) spinner.rotate();
    EXPECT_EQ(spinner.currentCounter(), 0);
    // Moves the counter off 0, so that the 0 read after stop() can only come from its reset.
    spinner.rotate();
    spinner.stop();
    EXPECT_FALSE(spinner.isVisible());
    EXPECT_TRUE(parent.isEnabled());
    EXPECT_EQ(spinner.currentCounter(), 0);
    spinner.rotate();
    spinner.stop();  // already stopped: the counter is left alone
    EXPECT_EQ(spinner.currentCounter(), 1);

    // With both flags off, start() neither moves the spinner to the centre nor disables the
    // parent.
    WaitingSpinnerWidget placed(&parent, false, false);
    placed.move(5, 7);
    placed.start();
    EXPECT_EQ(placed.pos(), QPoint(5, 7));
    EXPECT_TRUE(parent.isEnabled());
    placed.stop();
}

TEST(Spinner, TrailAlphas) {
    const QColor black(Qt::black);
    // The minimum opacity is a percentage, so M_PI means about 0.031 and not an opaque line.
    const double minimum = M_PI / 100;
    // The fade covers ceil(19 * 0.8) = 16 distances, and the alpha drops in 16 + 1 equal steps.
    // Distance 16 is thus still one step above the minimum, and 17 is the first at the minimum.
    const double step = (1.0 - minimum) / 17;
    struct Case {
        int distance;
        double alpha;
    };
    const Case cases[] = {
        {0, 1.0},      {1, 1.0 - step}, {8, 1.0 - 8 * step}, {16, 1.0 - 16 * step},
        {17, minimum}, {19, minimum}};
    for (const Case& c : cases) {
        const QColor color =
            WaitingSpinnerWidget::currentLineColor(c.distance, 20, 80.0, M_PI, black);
        EXPECT_NEAR(color.alphaF(), c.alpha, 1.0 / 255) << c.distance;
    }
    // Threshold rounded up: 9 lines at 80 % give ceil(6.4) = 7.
    EXPECT_NEAR(WaitingSpinnerWidget::currentLineColor(7, 9, 80.0, 10.0, black).alphaF(),
                1.0 - 7 * (0.9 / 8), 1.0 / 255);
    EXPECT_NEAR(WaitingSpinnerWidget::currentLineColor(8, 9, 80.0, 10.0, black).alphaF(), 0.1,
                1.0 / 255);
}

// Paints on a white parent and looks at the bars: bright bar to the right of the centre,
// the bar half-way round half faded, the bars far behind nearly white.
TEST(Spinner, ScreenshotShowsTheBrightBarAndItsTrail) {
    QWidget parent;
    parent.setAutoFillBackground(true);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, Qt::white);
    parent.setPalette(palette);
    parent.resize(40, 40);
    WaitingSpinnerWidget spinner(&parent);
    parent.show();
    spinner.start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // The timer may tick during the wait for the window; stop() sets the counter back to 0, so the
    // picture does not depend on how long that took. It also hides the spinner, hence the show()
    // after it.
    spinner.stop();
    spinner.show();  // shown, not animated: the counter stays 0

    QImage shot;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        ASSERT_TRUE(test_support::drawnOnScreen());
        shot = parent.screen()->grabWindow(parent.winId()).toImage();
    } else {
        shot = parent.grab().toImage();
    }
    // The points below are plain pixel positions, so a shot scaled by a device pixel ratio has to
    // end the test here.
    ASSERT_EQ(shot.size(), QSize(40, 40));
    auto grey = [&](int x, int y) { return qGray(shot.pixel(x, y)); };
    EXPECT_LT(grey(35, 19), 60);  // bar 0, the bright one
    // With the numbers of TrailAlphas, a black bar at distance 10 has alpha 1 - 10 * 0.057 = 0.43,
    // which over white gives a grey near 145, well inside 90 to 200.
    EXPECT_GT(grey(5, 19), 90);   // bar 10, half faded
    EXPECT_LT(grey(5, 19), 200);
    EXPECT_GT(grey(35 - 5, 19 - 16), 230);  // between bars: background
}
