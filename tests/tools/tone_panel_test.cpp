// The Tone panel: fields against controls through readParams and fillParams, automatic
// exposure, the strength buttons, the dynamic-range pair and the reset.
#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>

#include "Environment.h"
#include "QLMVPlatform.h"
#include "SliderWrapper.h"
#include "SpinBoxWrapper.h"
#include "ToneWidget.h"
#include "panel_support.h"

namespace {

// Tests set fields through layer(), load them with readParams, work the widgets and write back
// with fillParams. A field that should survive is given a value the controls don't show, so an
// unwanted write is noticed.
class TonePanel : public PanelTest<ToneWidget> {
protected:
    TonePanel() : PanelTest("ShowToneTool") {}
    // Reads the stack, fills a copy of it and answers the copy's layer 0.
    LMVParams roundTrip() {
        panel->readParams(stack.get());
        // The copy starts from the stack's values, so a field that fillParams skips comes back
        // unchanged, and the stack itself is not written.
        QLMVParams copy(stack.get());
        panel->fillParams(&copy);
        return copy.params[0];
    }
};

}  // namespace

TEST_F(TonePanel, DepthIsStoredAsAFractionAndReadRounded) {
    layer().contrastOn = true;
    // 0.456 is 45.6 percent, so rounding shows 46 where truncation would show 45.
    layer().contrast = 0.456f;
    panel->readParams(stack.get());
    EXPECT_EQ(w<SpinBoxWrapper>("depthSpinBox")->value(), 46);
    EXPECT_EQ(w<SliderWrapper>("depthSlider")->value(), 46);

    w<SpinBoxWrapper>("depthSpinBox")->setValue(33);
    panel->fillParams(stack.get());
    EXPECT_FLOAT_EQ(layer().contrast, 0.33f);

    // Every depth the slider can store reads back as itself.
    for (int depth = 0; depth <= 100; ++depth) {
        // Fractions such as 0.33 have no exact float form, so a read that truncated could come
        // back one lower. ASSERT stops at the first depth that fails.
        w<SpinBoxWrapper>("depthSpinBox")->setValue(depth);
        panel->fillParams(stack.get());
        panel->readParams(stack.get());
        ASSERT_EQ(w<SpinBoxWrapper>("depthSpinBox")->value(), depth);
    }

    // A switched-off depth row keeps the stored depth and mode.
    layer().contrastOn = false;
    layer().contrast = 0.2f;
    layer().contrastMode = 1;
    panel->readParams(stack.get());
    // Both controls are moved away from what was read, so an unchanged 0.2 and mode 1 show that
    // the fill skipped the row.
    w<SpinBoxWrapper>("depthSpinBox")->setValue(90);
    w<QRadioButton>("highContrastButton")->setChecked(true);
    panel->fillParams(stack.get());
    EXPECT_FLOAT_EQ(layer().contrast, 0.2f);
    EXPECT_EQ(layer().contrastMode, 1);
}

TEST_F(TonePanel, AnUnknownDepthModeLeavesTheButtonsAndIsKept) {
    layer().contrastOn = true;
    // Neither button stands for mode 2. With none checked, the fill has no choice to write and the
    // 2 survives.
    layer().contrastMode = 2;
    EXPECT_EQ(roundTrip().contrastMode, 2);
    EXPECT_FALSE(w<QRadioButton>("highContrastButton")->isChecked());
    EXPECT_FALSE(w<QRadioButton>("highDefButton")->isChecked());

    layer().contrastMode = 1;
    panel->readParams(stack.get());
    // Mode 1 has checked a button, and reading 2 doesn't clear it. The fill then writes that
    // button's 1 over the 2, so the result depends on what was read earlier.
    layer().contrastMode = 2;
    EXPECT_EQ(roundTrip().contrastMode, 1) << "the button checked before stays";
}

TEST_F(TonePanel, HighOnAManualExposureSwitchesAutomaticExposureOnWithItsMaximum) {
    layer().bGroupTone = true;
    layer().exposureOn = true;
    layer().ASSOn = false;
    // The stored maximum of 50 differs from the 150 that the button brings, so the change is
    // visible in the controls and in the layer.
    layer().governor = 50;
    panel->readParams(stack.get());
    EXPECT_TRUE(w("autoExposureWarningLabel")->isVisible());
    EXPECT_FALSE(w("maxSlider")->isEnabled());

    QSignalSpy changed(panel.get(), &ToneWidget::changed);
    QTest::mouseClick(w<QRadioButton>("highButton"), Qt::LeftButton);
    // One click changes the switch, the strength and the maximum, yet must reach listeners as a
    // single report.
    EXPECT_EQ(reports(changed), std::vector<bool>{false});
    EXPECT_EQ(w<SpinBoxWrapper>("maxSpinBox")->value(), 150);
    EXPECT_EQ(w<SliderWrapper>("maxSlider")->value(), 150);
    panel->fillParams(stack.get());
    EXPECT_TRUE(layer().ASSOn);
    EXPECT_EQ(layer().aggressive, 2);
    EXPECT_EQ(layer().governor, 150);
}

TEST_F(TonePanel, TakingTheExposureSliderTurnsAutomaticExposureOffAndKeepsFaceAwareness) {
    // Both stored values are tried, because a fill that always wrote the same constant would pass
    // with one of them.
    for (const bool storedFAE : {true, false}) {
        SCOPED_TRACE(storedFAE);
        // Each pass starts from the defaults, since the previous fill has already changed ASSOn
        // and strength.
        layer() = LMV::DEFAULT_PARAMS;
        layer().bGroupTone = true;
        layer().exposureOn = true;
        layer().ASSOn = true;
        layer().aggressive = 1;
        layer().bFAE = storedFAE;
        panel->readParams(stack.get());
        // A strength button must be checked first, or finding it cleared later would prove
        // nothing.
        ASSERT_TRUE(w<QRadioButton>("medButton")->isChecked());

        auto* slider = w<SliderWrapper>("exposureToneSlider");
        QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier,
                          QPoint(slider->width() / 4, slider->height() / 2));
        QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier,
                            QPoint(slider->width() / 4, slider->height() / 2));
        for (const char* name : {"lowButton", "medButton", "highButton", "FAEOn", "FAEOff"})
            EXPECT_FALSE(w<QRadioButton>(name)->isChecked()) << name;
        panel->fillParams(stack.get());
        EXPECT_FALSE(layer().ASSOn);
        // The value is compared with the slider's own, as the exact number under the pointer
        // depends on the widget's width.
        EXPECT_EQ(layer().strength, slider->value());
        EXPECT_EQ(layer().bFAE, storedFAE) << "no face-aware choice shown: the stored one stays";

        // Reading with automatic exposure off must not bring back a face-aware choice that the
        // next fill would write over the stored one.
        panel->readParams(stack.get());
        EXPECT_TRUE(w("autoExposureWarningLabel")->isVisible());
        for (const char* name : {"minSlider", "minSpinBox", "maxSlider", "maxSpinBox"})
            EXPECT_FALSE(w(name)->isEnabled()) << name;
        panel->fillParams(stack.get());
        EXPECT_EQ(layer().bFAE, storedFAE) << "read back and filled again";
    }
}

TEST_F(TonePanel, TheDetectedAutomaticExposureIsShownUntilACorrectionWithoutOne) {
    layer().exposureOn = true;
    layer().ASSOn = true;
    layer().strength = 100;
    LMVDetector detector{};
    // The detected 87 takes the place of the stored 100 in the slider, and readParams must keep
    // showing it rather than fall back to the layer's strength.
    detector.bAutoExposureDone = true;
    detector.iAutoexposure = 87;
    panel->postApply(stack.get(), &detector);
    EXPECT_EQ(w<SliderWrapper>("exposureToneSlider")->value(), 87);
    panel->readParams(stack.get());
    EXPECT_EQ(w<SpinBoxWrapper>("exposureSpinBox")->value(), 87);

    // A null detector makes the panel forget the detected value, so the next read shows the stored
    // 100 again.
    panel->postApply(stack.get(), nullptr);
    panel->readParams(stack.get());
    EXPECT_EQ(w<SpinBoxWrapper>("exposureSpinBox")->value(), 100);
}

TEST_F(TonePanel, TheDynamicRangePairReportsEveryChangeOnce) {
    panel->enableDevParams(true);
    QSignalSpy changed(panel.get(), &ToneWidget::changed);
    layer().iDynamicRangeMode = 2;
    panel->readParams(stack.get());
    EXPECT_TRUE(reports(changed).empty()) << "reading reports nothing";

    // The slider moves the spin box, whose own change must not be reported as a second one.
    w<QSlider>("DynRangeModeSlider")->setValue(0);
    EXPECT_EQ(w<QSpinBox>("DynRangeModeSpinBox")->value(), 0);
    EXPECT_EQ(reports(changed), std::vector<bool>{false});
    w<QSpinBox>("DynRangeModeSpinBox")->setValue(1);
    EXPECT_EQ(w<QSlider>("DynRangeModeSlider")->value(), 1);
    // The spy is not cleared, so the list still holds the slider's report; the spin box adds
    // exactly one.
    EXPECT_EQ(reports(changed), (std::vector<bool>{false, false}));
    panel->fillParams(stack.get());
    EXPECT_EQ(layer().iDynamicRangeMode, 1);
}

TEST_F(TonePanel, TheDeveloperControlsFollowTheDeveloperButton) {
    const char* const developer[] = {"minSlider",        "maxSpinBox",
                                     "blackEnhanceSpin", "positiveContrastCheckBox",
                                     "hiLabel",          "DynRangeModeSlider"};
    for (const char* name : developer) EXPECT_FALSE(w(name)->isVisible()) << name;
    panel->enableDevParams(true);
    for (const char* name : developer) EXPECT_TRUE(w(name)->isVisible()) << name;
    // The other product line's rows stay hidden in this program, yet are written.
    EXPECT_FALSE(w("whitePointSlider")->isVisible());
    // These values belong to rows that stay hidden even in developer mode, and they must still be
    // in the filled parameters.
    layer().bToneWhitePoint = true;
    layer().iToneWhitePoint = 30;
    layer().iToneBlackPoint = 12;
    const LMVParams filled = roundTrip();
    EXPECT_TRUE(filled.bToneWhitePoint);
    EXPECT_EQ(filled.iToneWhitePoint, 30);
    EXPECT_EQ(filled.iToneBlackPoint, 12);
}

TEST_F(TonePanel, ResetLoadsTheDefaultsAndKeepsTheSwitch) {
    // The values set here differ from the defaults checked below, for example maximum 120 against
    // 50 and depth 90 against 50, so each check shows a real change.
    layer().bGroupTone = true;
    layer().exposureOn = false;  // the reset button's click must not be taken for this row's
    layer().ASSOn = false;
    layer().governor = 120;
    layer().contrastOn = true;
    layer().contrast = 0.9f;
    layer().contrastMode = 1;
    layer().lightDiffusionOn = true;
    layer().iLightDiffusion = 5;
    panel->readParams(stack.get());
    QSignalSpy changed(panel.get(), &ToneWidget::changed);
    auto* reset = panel->findChild<ToolHeaderWidget*>()->getResetParamsButton();
    ASSERT_TRUE(reset->isVisible());
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(reports(changed), (std::vector<bool>{false, false}))
        << "the switch back on, then the reset";
    EXPECT_TRUE(enabler(panel.get())->isChecked());
    EXPECT_TRUE(w<QRadioButton>("lowButton")->isChecked());
    EXPECT_EQ(w<SpinBoxWrapper>("maxSpinBox")->value(), 50);
    EXPECT_EQ(w<SpinBoxWrapper>("depthSpinBox")->value(), 50);
    EXPECT_TRUE(w<QRadioButton>("highContrastButton")->isChecked());
    EXPECT_EQ(w<SpinBoxWrapper>("lightDiffusionSpin")->value(), 50);
    EXPECT_FALSE(w<QAbstractButton>("lightDiffusionCheckBox")->isChecked());

    enabler(panel.get())->setChecked(false);
    // Clearing drops anything that switching the panel off reported, leaving only the reset's own
    // report to count.
    changed.clear();
    // Calling the slot directly resets without a mouse click, so the switch has to stay off and
    // there is one report instead of two.
    panel->on_resetParamsButton_clicked();
    EXPECT_EQ(reports(changed), std::vector<bool>{false});
    EXPECT_FALSE(enabler(panel.get())->isChecked());
}

TEST_F(TonePanel, ASliderDragReportsQueuedWithItsMovingFlag) {
    layer().bGroupTone = true;
    layer().lightDiffusionOn = true;
    panel->readParams(stack.get());
    QSignalSpy changed(panel.get(), &ToneWidget::changed);
    auto* slider = w<SliderWrapper>("lightDiffusionSlider");
    const int y = slider->height() / 2;
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(40, y));
    EXPECT_EQ(changed.count(), 0) << "queued";
    // The press's report is delivered here, before the moves, so it gets its own place in the
    // order.
    QCoreApplication::processEvents();
    for (int x = 50; x <= 90; x += 10) {
        // The event is built by hand to say that the left button is held: a move has no button of
        // its own, so the held one goes in the buttons argument.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), slider->mapToGlobal(QPoint(x, y)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(slider, &move);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(90, y));
    const std::vector<bool> flags = reports(changed);
    // The number of reports is left open, but an empty list would let the loop below pass without
    // checking anything.
    ASSERT_GE(flags.size(), 1u);
    // The press's jump is reported as the drag's first step, so the two are one undo step.
    for (size_t i = 0; i < flags.size(); ++i) EXPECT_TRUE(flags[i]) << i;
    EXPECT_EQ(w<SpinBoxWrapper>("lightDiffusionSpin")->value(), slider->value());
}

TEST_F(TonePanel, TheAutomaticExposureWarningShowsWhole) {
    // In the program's font, at the width the right bar gives the panel.
    Environment::installFontFallbacks();
    QFont font(QStringLiteral("SF Pro Text"), 12);
    font.setStyleName(QStringLiteral("normal"));
    panel->setFont(font);
    panel->resize(326, panel->height());
    layer().bGroupTone = true;
    layer().exposureOn = true;
    layer().ASSOn = false;
    panel->readParams(stack.get());
    // Pending layout work has to run first, or the label could still have its old width when it is
    // measured.
    QApplication::processEvents();
    auto* label = w<QLabel>("autoExposureWarningLabel");
    ASSERT_TRUE(label->isVisible());
    // The text is measured as a single line in the label's own font; if it is wider than the
    // contents area, its end is cut off.
    EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
        << label->text().toStdString();
}
