// A drag on the neutral-density slider of the preprocessing panel and on the red slider of the
// AI white balance, in the window on a real photograph with the real loader and platform, gives
// a new corrected picture as one undo step, and undo brings the earlier picture back.
#include <QAbstractButton>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include <array>
#include <functional>
#include <memory>

#include "AicolorWidget.h"
#include "Environment.h"
#include "OpenFileManager.h"
#include "Preset.h"
#include "SliderWrapper.h"
#include "Startup.h"
#include "ToolHeaderWidget.h"
#include "window_support.h"

namespace {

const char* const kSamplePhoto = "/usr/share/doc/opencv-doc/examples/data/fruits.jpg";

struct EditSliderCase {
    const char* panel;
    const char* slider;
    // What the drag must change in layer 0.
    std::function<double(const LMVParams&)> field;
    // Brings the panel into view and switches its correction on; without one, a click on the
    // switched-off slider does, as the enabler groups let a user do.
    std::function<void(QWidget* panel)> prepare = nullptr;
};

void PrintTo(const EditSliderCase& c, std::ostream* out) { *out << c.panel << '/' << c.slider; }

class EditPanelSliderTest : public WindowTest,
                            public ::testing::WithParamInterface<EditSliderCase> {
protected:
    // The AI models as start-up registers them: the AI white balance needs its own.
    static void SetUpTestSuite() {
        engine() = std::make_unique<AutoLMVAIEngine>(
            (Environment::resourcesDirectory() + QStringLiteral("/aicolor.pnn")).toUtf8().constData(),
            true);
        Environment::setAiEngineAicolor(engine()->engine);
    }
    static void TearDownTestSuite() {
        Environment::setAiEngineAicolor(nullptr);
        engine().reset();
    }
    static std::unique_ptr<AutoLMVAIEngine>& engine() {
        static std::unique_ptr<AutoLMVAIEngine> aicolor;
        return aicolor;
    }

    // Waits for a renewed corrected low-resolution picture after `change`.
    bool correctedAfter(const SharedLmvImage& image, const std::function<void()>& change) {
        QSignalSpy renewed(image.data(), &LmvImage::requestImageChange);
        change();
        const bool done = waitFor([&] {
            for (const QList<QVariant>& args : renewed)
                if (args.at(0).value<LmvImage::ImageTypes>().testFlag(LmvImage::LowResCorrected))
                    return true;
            return false;
        });
        QTest::qWait(300);
        return done && waitFor([&] { return image->loadStatus() == LmvImage::Synced; });
    }
};

// The x position whose click the slider maps to its current value.
int positionOfValue(const SliderWrapper* slider) {
    const float span = float(slider->maximum() - slider->minimum());
    for (int x = 0; x < slider->width(); ++x)
        if (int(float(slider->minimum()) + float(x) / float(slider->width()) * span) ==
            slider->value())
            return x;
    return -1;
}

void sendMove(QWidget* widget, int x, int y) {
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), widget->mapToGlobal(QPoint(x, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

}  // namespace

TEST_P(EditPanelSliderTest, ADragIsOneUndoStepThatUndoTakesBack) {
    const EditSliderCase& c = GetParam();
    ASSERT_TRUE(QFileInfo::exists(kSamplePhoto))
        << kSamplePhoto << " is missing: tools/setup.sh installs opencv-doc";
    LMVMainWindow* window = makeWindow({QString::fromLatin1(kSamplePhoto)});
    window->resize(1400, 1000);
    window->show();
    const SharedLmvImage image = window->openFileManager()->images().first();
    ASSERT_TRUE(waitForShown(image));
    ASSERT_TRUE(waitFor([&] { return window->currentImage() == image; }));
    window->findChild<QPushButton*>(QStringLiteral("modeButtonEdit"))->click();

    auto* panel = window->findChild<QWidget*>(QLatin1String(c.panel));
    ASSERT_TRUE(panel) << "the window has no " << c.panel;
    auto* slider = panel->findChild<SliderWrapper*>(QLatin1String(c.slider));
    ASSERT_TRUE(slider);
    // Opened as its arrow opens it (the preprocessing panel has a header row of its own).
    if (auto* show = panel->findChild<QToolButton*>(QStringLiteral("showButton")))
        show->setChecked(true);
    QUndoStack* undo = image->undoStack();
    if (c.prepare) {
        ASSERT_TRUE(correctedAfter(image, [&] { c.prepare(panel); }));
    } else {
        QApplication::processEvents();
        ASSERT_FALSE(slider->isEnabled());
        // A click on the switched-off slider switches its panel and row on.
        ASSERT_TRUE(correctedAfter(image, [&] {
            QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier,
                              QPoint(slider->width() / 3, slider->height() / 2));
        }));
    }
    QApplication::processEvents();
    ASSERT_TRUE(slider->isVisible());
    ASSERT_TRUE(slider->isEnabled());
    const QImage before = image->image(LmvImage::LowResCorrected);
    ASSERT_FALSE(before.isNull());
    const double fieldBefore = c.field(*image->preset()->params(0));
    const int steps = undo->count();

    // Press the handle where it stands, drag it well away, release.
    const int y = slider->height() / 2;
    const int x0 = positionOfValue(slider);
    ASSERT_GE(x0, 0);
    const int direction = x0 > slider->width() / 2 ? -1 : 1;
    ASSERT_TRUE(correctedAfter(image, [&] {
        QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(x0, y));
        QTest::qWait(20);
        int x = x0;
        for (int i = 0; i < 6; ++i) {
            x += direction * 8;
            sendMove(slider, x, y);
        }
        QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
        QTest::qWait(0);
    }));
    EXPECT_NE(c.field(*image->preset()->params(0)), fieldBefore);
    EXPECT_EQ(undo->count(), steps + 1) << "one drag, one undo step";
    const QImage after = image->image(LmvImage::LowResCorrected);
    EXPECT_NE(after, before) << "the corrected picture did not change";

    ASSERT_TRUE(correctedAfter(image, [&] { undo->undo(); }));
    EXPECT_EQ(c.field(*image->preset()->params(0)), fieldBefore);
    EXPECT_EQ(image->image(LmvImage::LowResCorrected), before)
        << "undo did not bring the earlier corrected picture back";
}

INSTANTIATE_TEST_SUITE_P(
    EditPanels, EditPanelSliderTest,
    ::testing::Values(
        EditSliderCase{"preprocessWidget", "ndStrengthSlider",
                       [](const LMVParams& p) { return p.iNeutralDensity; }},
        // The developer button shows the AI white balance; its switch turns it on.
        EditSliderCase{"aicolorWidget", "redSlider",
                       [](const LMVParams& p) { return p.dp2_iDeltaR; },
                       [](QWidget* panel) {
                           auto* aicolor = static_cast<AicolorWidget*>(panel);
                           aicolor->enableDevParams(true);
                           aicolor->findChild<ToolHeaderWidget*>()->getEnablerButton()->click();
                       }}),
    [](const ::testing::TestParamInfo<EditSliderCase>& info) {
        return std::string(info.param.panel) + "_" + info.param.slider;
    });
