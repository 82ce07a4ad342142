// The AI white-balance panel: automatic and manual mode, the detected values of the current
// photograph, the hidden gamma row, visibility and what reaches changed().
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "AicolorWidget.h"
#include "LmvImage.h"
#include "QLMVParams.h"
#include "SliderWrapper.h"
#include "SpinBoxWrapper.h"
#include "ToolHeaderWidget.h"

namespace {

// Drives an AicolorWidget the way a window would and checks what it shows and gives back.
// Photographs go in through imageChanged() and stored settings through readParams(); results are
// read from child controls found by object name, or by letting fillParams() write into a fresh
// stack. In automatic mode the photograph's detected offsets win over the stored ones, in manual
// mode the stored ones do. The tests use layer 0 of a stack.
class AicolorPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The widget takes its open state from this key when it is constructed, so a value left by
        // an earlier test has to go first.
        QSettings().remove(QStringLiteral("ShowAicolorTool"));
        panel = std::make_unique<AicolorWidget>();
        panel->setObjectName(QStringLiteral("aicolorWidget"));
    }
    template <typename T>
    T* child(const char* name) {
        T* found = panel->findChild<T*>(QLatin1String(name));
        // ASSERT_NE cannot be used in a function that returns a value, so a missing child is
        // reported by name and null is returned.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QAbstractButton* enabler() { return panel->findChild<ToolHeaderWidget*>()->getEnablerButton(); }
    QPushButton* reset() { return child<QPushButton>("autoPushButton"); }
    // A photograph whose colour model proposed red and blue offsets.
    static SharedLmvImage detectedPhoto(int red, int blue) {
        auto image = SharedLmvImage::create(QStringLiteral("/nonexistent/detected.jpg"));
        // The braces zero the remaining fields, so dp2_bEnable is false in the proposal; whether
        // the tool is on comes from the stack that is read.
        LMVParams proposal{};
        proposal.dp2_iDeltaR = red;
        proposal.dp2_iDeltaB = blue;
        image->setDetectedAicolorParams(proposal);
        return image;
    }
    // The caller owns the returned stack; the tests put it straight into a unique_ptr.
    static QLMVParams* stackWith(bool enable, bool automatic, int red = 0) {
        auto* stack = new QLMVParams(4);
        stack->params[0].dp2_bEnable = enable;
        stack->params[0].dp2_bAuto = automatic;
        stack->params[0].dp2_iDeltaR = red;
        stack->params[0].dp2_fGamma = 1.0f;
        return stack;
    }

    std::unique_ptr<AicolorWidget> panel;
};

TEST_F(AicolorPanelTest, AutomaticModeShowsTheDetectedValuesNotTheStoredOnes) {
    panel->imageChanged(detectedPhoto(7, -4));
    // The stored red of 15 differs from the detected 7, so the checks below can tell which of the
    // two is shown.
    std::unique_ptr<QLMVParams> stack(stackWith(true, true, 15));
    panel->readParams(stack.get());
    EXPECT_EQ(child<SliderWrapper>("redSlider")->value(), 7);
    EXPECT_EQ(child<SpinBoxWrapper>("blueSpinBox")->value(), -4);
    EXPECT_TRUE(reset()->isChecked());
    // Disabled because the panel already shows the detected values. The sliders stay enabled,
    // since moving one is the way out of automatic mode.
    EXPECT_FALSE(reset()->isEnabled());
    EXPECT_TRUE(child<SliderWrapper>("redSlider")->isEnabled());

    QLMVParams filled(4);
    panel->fillParams(&filled);
    EXPECT_TRUE(filled.params[0].dp2_bEnable);
    EXPECT_TRUE(filled.params[0].dp2_bAuto);
    EXPECT_EQ(filled.params[0].dp2_iDeltaR, 7);
    EXPECT_EQ(filled.params[0].dp2_iDeltaB, -4);
    EXPECT_EQ(filled.params[0].dp2_mode, 0);
}

TEST_F(AicolorPanelTest, MovingAValueLeavesAutomaticModeBeforeTheChangeIsReported) {
    panel->imageChanged(detectedPhoto(7, -4));
    std::unique_ptr<QLMVParams> stack(stackWith(true, true));
    panel->readParams(stack.get());
    panel->show();
    // The simulated click below needs a window with real geometry.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    std::vector<bool> autoWhenReported;
    // Fills a stack from inside the signal, which is what a listener would store at that moment.
    // If the panel left automatic mode only after emitting, a true would be recorded here.
    QObject::connect(panel.get(), &AicolorWidget::changed, panel.get(), [&](bool) {
        QLMVParams filled(4);
        panel->fillParams(&filled);
        autoWhenReported.push_back(filled.params[0].dp2_bAuto);
    });
    auto* red = child<SliderWrapper>("redSlider");
    // With limits of -20 and 20, the value 7 lies about two thirds along, (7 + 20) / 40, so a
    // click two pixels from the right edge lands beyond it and changes the value.
    QTest::mouseClick(red, Qt::LeftButton, {}, QPoint(red->width() - 2, red->height() / 2));
    QCoreApplication::processEvents();
    // Without a report the loop below would pass having checked nothing.
    ASSERT_FALSE(autoWhenReported.empty());
    for (bool automatic : autoWhenReported) EXPECT_FALSE(automatic);
    EXPECT_FALSE(reset()->isChecked());
    EXPECT_TRUE(reset()->isEnabled());
    EXPECT_EQ(child<SpinBoxWrapper>("redSpinBox")->value(), red->value());

    // "Reset" returns to the detected values and reports once.
    QSignalSpy spy(panel.get(), &AicolorWidget::changed);
    // The spy was made after the slider click, so it counts this click alone. The 7 can come back
    // because the panel still holds the photograph's detected record.
    reset()->click();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(red->value(), 7);
    EXPECT_TRUE(reset()->isChecked());
    EXPECT_FALSE(reset()->isEnabled());
}

// The detected record is the current photograph's: a photograph without detected values does
// not inherit the previous one's, and "Reset" has nothing to return to.
TEST_F(AicolorPanelTest, APhotographWithoutDetectionDoesNotInheritThePreviousOne) {
    panel->imageChanged(detectedPhoto(9, 3));
    EXPECT_EQ(panel->detectedParams().dp2_iDeltaR, 9);
    panel->imageChanged(SharedLmvImage::create(QStringLiteral("/nonexistent/plain.jpg")));
    EXPECT_FALSE(panel->detectedParams().dp2_bEnable);
    EXPECT_EQ(panel->detectedParams().dp2_iDeltaR, 0);

    std::unique_ptr<QLMVParams> manual(stackWith(true, false, 5));
    panel->readParams(manual.get());
    EXPECT_FALSE(reset()->isChecked());
    EXPECT_FALSE(reset()->isEnabled());
    // Automatic mode with no detection shows the zeros of the empty record, not the stored 5.
    std::unique_ptr<QLMVParams> automatic(stackWith(true, true, 5));
    panel->readParams(automatic.get());
    EXPECT_EQ(child<SliderWrapper>("redSlider")->value(), 0);

    panel->imageChanged(detectedPhoto(2, 2));
    panel->readParams(manual.get());
    // The button needs both manual mode and a detection: it was disabled above for the same manual
    // stack while the photograph had none.
    EXPECT_TRUE(reset()->isEnabled());
}

TEST_F(AicolorPanelTest, ChangingPhotographInManualModeKeepsTheControls) {
    std::unique_ptr<QLMVParams> stack(stackWith(true, false, -6));
    panel->readParams(stack.get());
    // Comes after readParams() on purpose of order: in manual mode a new photograph must not
    // replace the -6 on show with its 11.
    panel->imageChanged(detectedPhoto(11, 11));
    EXPECT_EQ(child<SliderWrapper>("redSlider")->value(), -6);
    EXPECT_FALSE(reset()->isChecked());
}

TEST_F(AicolorPanelTest, HiddenGammaRowTruncatesOnTheSlider) {
    std::unique_ptr<QLMVParams> stack(stackWith(true, false));
    stack->params[0].dp2_fGamma = 1.25f;
    panel->readParams(stack.get());
    // The slider holds whole tenths: 1.25 * 10 = 12.5, cut to 12. The filled value must still be
    // 1.25, so it cannot be taken from the slider, which would give 1.2.
    EXPECT_EQ(child<SliderWrapper>("gammaSlider")->value(), 12);
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("gammaSpinBox")->value(), 1.25);
    QLMVParams filled(4);
    panel->fillParams(&filled);
    EXPECT_FLOAT_EQ(filled.params[0].dp2_fGamma, 1.25f);
    for (const char* name : {"densitySlider", "contrastSpinBox", "gammaLabel", "saturationSlider"})
        EXPECT_TRUE(child<QWidget>(name)->isHidden()) << name;
}

TEST_F(AicolorPanelTest, OutOfRangeStoredValuesAreWrittenBackInRange) {
    // Manual mode, so the stored values reach the controls; their limits then turn 999 into 20,
    // -999 into -20 and a gamma of 1e9 into 5.
    std::unique_ptr<QLMVParams> stack(stackWith(true, false, 999));
    stack->params[0].dp2_iDeltaB = -999;
    stack->params[0].dp2_fGamma = 1e9f;
    panel->readParams(stack.get());
    QLMVParams filled(4);
    panel->fillParams(&filled);
    EXPECT_EQ(filled.params[0].dp2_iDeltaR, 20);
    EXPECT_EQ(filled.params[0].dp2_iDeltaB, -20);
    EXPECT_FLOAT_EQ(filled.params[0].dp2_fGamma, 5.0f);
}

TEST_F(AicolorPanelTest, ShownWhileSwitchedOnOrInDeveloperMode) {
    EXPECT_TRUE(panel->isHidden());
    std::unique_ptr<QLMVParams> off(stackWith(false, false));
    std::unique_ptr<QLMVParams> on(stackWith(true, false));
    panel->readParams(on.get());
    EXPECT_FALSE(panel->isHidden());
    panel->readParams(off.get());
    EXPECT_TRUE(panel->isHidden());
    panel->enableDevParams(true);
    EXPECT_FALSE(panel->isHidden());
    // Developer mode outweighs a stack that is switched off. Leaving the mode hides the panel
    // again without another read, so the panel goes by the state it last read.
    panel->readParams(off.get());
    EXPECT_FALSE(panel->isHidden());
    panel->enableDevParams(false);
    EXPECT_TRUE(panel->isHidden());
}

// A click on the enabler is reported; the parameters read back while it is reported do not hide
// the panel under the user's pointer.
TEST_F(AicolorPanelTest, SwitchingOffByTheEnablerKeepsThePanelShownWhileReported) {
    std::unique_ptr<QLMVParams> on(stackWith(true, false));
    panel->readParams(on.get());
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    int reports = 0;
    QObject::connect(panel.get(), &AicolorWidget::changed, panel.get(), [&](bool moving) {
        EXPECT_FALSE(moving);
        ++reports;
        QLMVParams stored(4);
        panel->fillParams(&stored);
        EXPECT_FALSE(stored.params[0].dp2_bEnable);
        // Re-enters the panel from within its own signal. Reading emits nothing, so this does not
        // recurse and the count stays at 1.
        panel->readParams(&stored);
    });
    enabler()->click();
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(panel->isHidden());
    std::unique_ptr<QLMVParams> off(stackWith(false, false));
    // The same switched-off state, read outside a report, does hide the panel.
    panel->readParams(off.get());
    EXPECT_TRUE(panel->isHidden());
}

TEST_F(AicolorPanelTest, ReadingEmitsNothingAndAStackWithoutLayersIsLeftAlone) {
    QSignalSpy spy(panel.get(), &AicolorWidget::changed);
    panel->imageChanged(detectedPhoto(3, 3));
    std::unique_ptr<QLMVParams> stack(stackWith(true, true));
    panel->readParams(stack.get());
    std::unique_ptr<QLMVParams> manual(stackWith(true, false, 4));
    panel->readParams(manual.get());
    // Gives queued signals a chance to arrive before they are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0);
    // A stack with no layers has no params[0] to read or write. Both calls, and the null pointer
    // after them, must leave the 4 from the last real read on show.
    LMVParamsStack empty{};
    QLMVParams view(&empty);
    panel->readParams(&view);
    panel->fillParams(&view);
    panel->readParams(nullptr);
    EXPECT_EQ(child<SliderWrapper>("redSlider")->value(), 4);
}

TEST_F(AicolorPanelTest, OpenStateIsRememberedAndAnnounced) {
    QSettings().setValue(QStringLiteral("ShowAicolorTool"), true);
    // A second widget is needed because the fixture's panel was constructed before the key was
    // set.
    AicolorWidget reopened;
    EXPECT_TRUE(reopened.isToolOpen());
    QSignalSpy opened(&reopened, &GenericToolWidget::toolOpenChanged);
    // Triggering toggles, so the open tool closes: the signal carries false and the setting is
    // written at once.
    reopened.showAction()->trigger();
    ASSERT_EQ(opened.count(), 1);
    EXPECT_FALSE(opened.at(0).at(0).toBool());
    EXPECT_FALSE(QSettings().value(QStringLiteral("ShowAicolorTool")).toBool());
    EXPECT_TRUE(reopened.showAction()->shortcut().isEmpty());
}

}  // namespace
