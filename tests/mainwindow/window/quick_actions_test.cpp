// Quick actions: the mean screen colour, the button and modifier mapping of the quick
// corrections, exposure steps and the view and mode switches.
#include <QAction>
#include <QSignalSpy>
#include <QTest>

#include "OpenFileManager.h"
#include "Preset.h"
#include "window_support.h"

// Calls the window's functions directly or clicks its buttons, then reads the outcome from the
// returned colour, the triggered action, the image's layer 0, the labels or QSettings. Most of the
// mappings are tables of cases run through one loop, so a new case is a new row. Each window test
// makes its own window, and the one on modes makes two in turn, with QSettings carrying the state
// from the first to the second.
TEST(MeanColor, HueIsACircularMeanAndGreyCountsAsMinusOneDegree) {
    struct Case {
        QList<QColor> pixels;
        int hue;
        int saturation;
        int lightness;
    };
    // Hues 350 and 10 average to 0 across the wrap, where a plain mean would give 180. For the
    // grey row, hue is (90 - 1) / 2 = 44.5 and saturation (255 + 0) / 2 = 127.5. A lone grey
    // pixel's -1 comes out as 359.
    const QList<Case> cases = {
        {{QColor::fromHsl(350, 200, 100), QColor::fromHsl(10, 200, 100)}, 0, 200, 100},
        {{QColor::fromHsl(80, 100, 50), QColor::fromHsl(100, 100, 150)}, 90, 100, 100},
        // A grey pixel has hue -1, which pulls the mean of 90 and grey just below 45.
        {{QColor::fromHsl(90, 255, 128), QColor(128, 128, 128)}, 44, 127, 128},
        {{QColor(20, 20, 20)}, 359, 0, 20},
    };
    for (const auto& c : cases) {
        QImage pixels(c.pixels.size(), 1, QImage::Format_RGB32);
        for (int x = 0; x < c.pixels.size(); ++x) pixels.setPixelColor(x, 0, c.pixels.at(x));
        int h = 0;
        int s = 0;
        int l = 0;
        MainWindow::meanColor(pixels).getHsl(&h, &s, &l);
        // The tolerance takes up the rounding between HSL and 8-bit RGB. It is a plain difference,
        // so 359 does not pass for 0.
        EXPECT_NEAR(h, c.hue, 2);
        EXPECT_NEAR(s, c.saturation, 2);
        EXPECT_NEAR(l, c.lightness, 2);
    }
}

TEST_F(WindowTest, QuickCorrectPicksOneActionByButtonAndModifiers) {
    LMVMainWindow* window = makeWindow();
    QAction* actions[7];
    QString last;
    for (int i = 0; i < 7; ++i) {
        actions[i] = new QAction(QStringLiteral("a%1").arg(i + 1), window);
        QObject::connect(actions[i], &QAction::triggered, window,
                         [&last, i] { last = QStringLiteral("a%1").arg(i + 1); });
    }
    struct Case {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        const char* expected;
    };
    // Shift and Alt win over Control: the right button with Shift and Control gives a2, with Alt
    // and Control a6. Control without them gives a7 on either button, and an empty name means that
    // no action may fire.
    const QList<Case> cases = {
        {Qt::LeftButton, Qt::NoModifier, "a3"},
        {Qt::RightButton, Qt::NoModifier, "a4"},
        {Qt::LeftButton, Qt::ShiftModifier, "a1"},
        {Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, "a2"},
        {Qt::LeftButton, Qt::AltModifier, "a5"},
        {Qt::RightButton, Qt::AltModifier | Qt::ControlModifier, "a6"},
        {Qt::LeftButton, Qt::ControlModifier, "a7"},
        {Qt::RightButton, Qt::ControlModifier | Qt::MetaModifier, "a7"},
        {Qt::LeftButton, Qt::MetaModifier, ""},
        {Qt::MiddleButton, Qt::NoModifier, ""},
    };
    for (const Case& c : cases) {
        // Without this, the name from the case before would remain when no action fires.
        last.clear();
        window->performQuickCorrect(c.button, c.modifiers, actions[0], actions[1], actions[2],
                                    actions[3], actions[4], actions[5], actions[6]);
        EXPECT_EQ(last, QString::fromLatin1(c.expected))
            << int(c.button) << " " << int(c.modifiers);
    }
}

TEST_F(WindowTest, ExposureStepsAreClampedAndBelowZeroMoveToTheFinishingExposure) {
    LMVMainWindow* window = makeWindow({writePhoto(QDir(m_dir.path()), "e.jpg")});
    const SharedLmvImage image = window->openFileManager()->images().first();
    ASSERT_TRUE(image->preset());
    LMVParams layer = *image->preset()->params(0);
    layer.ASSOn = false;
    layer.strength = 148;
    image->setCorrectionParams(layer, QStringLiteral("test"), PushNew);
    // 148 + 5 would be 153, so the strength stops at 150.
    window->changeExposure(image, 5, false);
    EXPECT_EQ(image->preset()->params(0)->strength, 150);
    EXPECT_TRUE(image->preset()->params(0)->exposureOn);
    // A result below zero leaves strength at 0 with exposureOn off, and the negative value stands
    // in iFinishExposure with its two switches on.
    window->changeExposure(image, -250, true);
    const LMVParams* after = image->preset()->params(0);
    EXPECT_EQ(after->strength, 0);
    EXPECT_FALSE(after->exposureOn);
    EXPECT_EQ(after->iFinishExposure, -100);
    EXPECT_TRUE(after->bFinishExposure);
    EXPECT_TRUE(after->bGroupFinishing);
    // A relative step from a strength of 0 starts from 0.
    window->changeExposure(image, -10, false);
    // The second step starts again from the strength of 0 and not from the finishing exposure, so
    // two steps of -10 give -10, not -20.
    window->changeExposure(image, -10, false);
    EXPECT_EQ(image->preset()->params(0)->iFinishExposure, -10);
    // A null image has to be accepted; the test just needs the call to return.
    window->changeExposure(SharedLmvImage(), 5, false);
}

TEST_F(WindowTest, ViewButtonsSetThePageSizeAndTheStoredView) {
    LMVMainWindow* window = makeWindow();
    WindowParts ui(window);
    QSignalSpy pageSize(window, &MainWindow::pageSizeChanged);
    ui->doubleViewButton->click();
    EXPECT_EQ(QSettings().value("ViewMode").toInt(), 1);
    ui->nUpViewButton->click();
    EXPECT_EQ(QSettings().value("ViewMode").toInt(), 2);
    EXPECT_EQ(window->openFileManager()->pageSize(), 6);
    EXPECT_EQ(ui->actionNextPage->text(), QStringLiteral("Next Image(s)"));
    ui->viewResetButton->click();
    EXPECT_TRUE(ui->singleViewButton->isChecked());
    EXPECT_EQ(QSettings().value("ViewMode").toInt(), 0);
    EXPECT_EQ(window->openFileManager()->pageSize(), 1);
    // One signal for each of the three clicks. Index 1 below is the click on nUpViewButton, with
    // its page size of 6.
    ASSERT_EQ(pageSize.size(), 3);
    EXPECT_EQ(pageSize.at(1).at(0).toInt(), 6);
}

TEST_F(WindowTest, ModesAndBarsAreStoredAndRestored) {
    {
        LMVMainWindow* window = makeWindow();
        WindowParts ui(window);
        // First start: simple mode, maximised, both bars marked shown.
        EXPECT_TRUE(ui->modeButtonSimple->isChecked());
        EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
        // isVisibleTo(window) tells whether the button would show if the window did, so the answer
        // does not depend on the window being on screen.
        EXPECT_FALSE(ui->syncButton->isVisibleTo(window));
        ui->modeButtonEdit->click();
        EXPECT_FALSE(QSettings().value("SimpleMode").toBool());
        EXPECT_TRUE(ui->syncButton->isVisibleTo(window));
        // The clearance at either side of the centre column.
        QHBoxLayout* clearance = ui->centreClearanceLayout;
        ASSERT_TRUE(clearance);
        for (QLayoutItem* side :
             {clearance->itemAt(0), clearance->itemAt(clearance->count() - 1)}) {
            ASSERT_TRUE(side && side->spacerItem());
            EXPECT_EQ(side->sizeHint().width(), 100);
        }
        destroyWindow();
    }
    // Checked after the first window is destroyed, so whatever it stores on closing is included.
    EXPECT_FALSE(QSettings().value("WindowGemetry").toByteArray().isEmpty());
    EXPECT_FALSE(QSettings().value("WindowState").toByteArray().isEmpty());
    LMVMainWindow* window = makeWindow();
    EXPECT_TRUE(WindowParts(window)->modeButtonEdit->isChecked());
    EXPECT_TRUE(WindowParts(window)->syncButton->isVisibleTo(window));
}

TEST_F(WindowTest, ZoomLabelShowsTheActiveAreasZoomToTheNearestPercent) {
    LMVMainWindow* window = makeWindow();
    // The zoom steps as floats lie just below their percent (0.9f * 100 = 89.99…).
    const struct {
        // The factor is rounded to a whole percent, not cut: 1.239 gives 124, 1.234 gives 123 and
        // 0.999996 gives 100.
        float zoom;
        const char* text;
    } cases[] = {{0.5f, "50%"},   {1.239f, "124%"}, {1.234f, "123%"},   {0.0833f, "8%"},
                 {0.667f, "67%"}, {0.9f, "90%"},    {1.0f, "100%"},     {2.0f, "200%"},
                 {3.0f, "300%"},  {4.0f, "400%"},   {0.999996f, "100%"}};
    for (const auto& c : cases) {
        // The slot is called directly, so no image has to be loaded or zoomed.
        window->on_activeImageArea_zoomChanged(c.zoom);
        EXPECT_EQ(WindowParts(window)->zoomIcon->text(), QLatin1String(c.text)) << c.zoom;
    }
}
