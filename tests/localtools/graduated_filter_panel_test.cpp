// The graduated-filter panel: reading and writing layers 1 and 2, the signals of its edits,
// layer switching, invert and reset, and names and values shown whole.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "GraduatedFilter.h"
#include "GraduatedFilterWidget.h"
#include "ImagePointSelectionWidget.h"
#include "QLMVParams.h"
#include "SliderWrapper.h"
#include "SpinBoxWrapper.h"
#include "ToolHeaderWidget.h"

namespace {

// The enabler lives in the header widget, not in the panel itself.
QAbstractButton* enabler(GraduatedFilterWidget& panel) {
    return panel.toolHeaderWidget->getEnablerButton();
}

// Delivers queued signals. A signal count or fillParams result that depends on a queued edit is
// final only after this.
void settle() {
    QCoreApplication::processEvents();
}

// A stack with a radial filter and distinct adjustments on both sides.
void radialStack(QLMVParams& stack) {
    // Both masks come from the same controls and differ only by position, as the two sides of one
    // filter. Blend 70 is stored as transparency 0.3.
    for (int k : {1, 2})
        GraduatedFilter::fillParamsMaskFromUI(&stack.masks[k], k, true, 40, 120, 30, 15, 0.3f, 0.6f,
                                              70);
    stack.setGradFiltersEnabled(true);
    // Each side gets an adjustment the other lacks, so a test can tell from one value which layer
    // it is looking at.
    stack.params[1].bFinishExposure = true;
    stack.params[1].iFinishExposure = -40;
    stack.params[2].bFinishContrast = true;
    stack.params[2].iFinishContrast = 25;
    // The strength is set while the sky switch stays off, to show that it is carried along without
    // the switch.
    stack.params[2].iBuiltinInLutSky = 60;
}

}  // namespace

TEST(GraduatedFilterWidget, ReadingTheDefaultStackShowsALinearFilterSwitchedOff) {
    GraduatedFilterWidget panel;
    EXPECT_EQ(panel.currentLayer(), 2);
    QSignalSpy changed(&panel, &GraduatedFilterWidget::changed);
    // Puts the panel in a state the default stack must undo, so the later check that the enabler
    // is off proves that reading changed it.
    enabler(panel)->setChecked(true);
    changed.clear();
    const QLMVParams defaults(4);
    panel.readParams(&defaults);
    // Without this a queued signal would still be pending and the zero count would prove nothing.
    settle();
    EXPECT_EQ(changed.count(), 0) << "reading emits nothing";
    EXPECT_FALSE(enabler(panel)->isChecked());
    EXPECT_TRUE(panel.linearGradientButton->isChecked());
    EXPECT_EQ(panel.insideButton->text(), "TOP");
    EXPECT_EQ(panel.outsideButton->text(), "BOTTOM");
    // isHidden() looks at the row's own state. The panel is never shown here, so isVisible() would
    // be false for each row, whatever the mode.
    EXPECT_TRUE(panel.shapeSlider->isHidden());
    EXPECT_EQ(panel.sizeSlider->value(), 100);
    EXPECT_EQ(panel.sizeSpinBox->value(), 100);
    EXPECT_EQ(panel.featherSlider->value(), 50);
    EXPECT_EQ(panel.rotationSlider->value(), 0);
    EXPECT_EQ(panel.strengthSlider->value(), 100);
    EXPECT_EQ(panel.centerButton->selectedPoint(), QPointF(0.5, 0.5));
    // Index 1 is tint; the degree sign belongs to the rotation box.
    EXPECT_EQ(panel.finishing.spinBox[1]->suffix(), QString()) << "tint has no degree sign";
    EXPECT_EQ(panel.rotationSpinBox->suffix(), QString::fromUtf8("°"));
}

// The target is filled with stray values beforehand, to show which layers fillParams clears and
// which it leaves untouched.
TEST(GraduatedFilterWidget, FillAndReadRoundTripBothLayersAndTheGeometry) {
    QLMVParams stack(4);
    radialStack(stack);
    GraduatedFilterWidget panel;
    panel.readParams(&stack);
    EXPECT_TRUE(enabler(panel)->isChecked());
    EXPECT_TRUE(panel.radialGradientButton->isChecked());
    EXPECT_EQ(panel.insideButton->text(), "INSIDE");
    EXPECT_EQ(panel.shapeSlider->value(), 40);
    EXPECT_EQ(panel.sizeSlider->value(), 120);
    EXPECT_EQ(panel.featherSpinBox->value(), 30);
    EXPECT_EQ(panel.rotationSlider->value(), 15);
    EXPECT_EQ(panel.strengthSlider->value(), 70);
    // Index 9 is contrast, set on layer 2 alone, so 25 proves which layer is on view.
    EXPECT_EQ(panel.finishing.slider[9]->value(), 25) << "layer 2 is shown";
    EXPECT_TRUE(panel.finishing.slider[9]->isEnabled());
    EXPECT_EQ(panel.skyEnhancementStrengthSlider->value(), 60);

    QLMVParams target(4);
    // Stray values: those on layers 1 and 2 must vanish, those on layers 0 and 3 must survive.
    target.params[1].iDeltaR = 7;
    target.params[2].bNeutralDensity = true;
    target.params[0].iDeltaG = 3;
    target.params[3].bGroupFinishing = true;
    panel.fillParams(&target);
    EXPECT_TRUE(target.gradFiltersEnabled());
    EXPECT_EQ(target.params[1].iFinishExposure, -40);
    EXPECT_TRUE(target.params[1].bFinishExposure);
    EXPECT_EQ(target.params[2].iFinishContrast, 25);
    EXPECT_EQ(target.params[1].iDeltaR, 0) << "layers 1 and 2 are emptied first";
    EXPECT_FALSE(target.params[2].bNeutralDensity);
    EXPECT_TRUE(target.params[1].bGroupFinishing);
    EXPECT_EQ(target.params[0].iDeltaG, 3) << "layers 0 and 3 are left alone";
    EXPECT_TRUE(target.params[3].bGroupFinishing);
    EXPECT_EQ(target.masks[1].type, 2);
    EXPECT_FALSE(target.masks[1].invert);
    EXPECT_TRUE(target.masks[2].invert);
    EXPECT_FLOAT_EQ(target.masks[2].width, stack.masks[2].width);

    // A stack made with 2 has no layer 2, so neither reading nor filling may index it; null must
    // be ignored as well.
    const QLMVParams small(2);
    QLMVParams smallTarget(2);
    panel.readParams(&small);
    panel.fillParams(&smallTarget);
    panel.fillParams(nullptr);
    panel.readParams(nullptr);
    EXPECT_EQ(panel.sizeSlider->value(), 120) << "short or null stacks change nothing";
}

// Makes the edit as the user would, with layer 1 on view, then checks that layer 2 keeps its
// contrast and gains neither shadows nor exposure.
TEST(GraduatedFilterWidget, AnEditOnLayerOneLeavesLayerTwo) {
    QLMVParams stack(4);
    radialStack(stack);
    GraduatedFilterWidget panel;
    panel.readParams(&stack);
    panel.insideButton->click();
    EXPECT_EQ(panel.currentLayer(), 1);
    EXPECT_EQ(panel.finishing.slider[2]->value(), -40);
    panel.finishing.check[4]->setChecked(true);
    panel.finishing.slider[4]->setValue(33);  // silent: the spin box is typed into instead
    // setValue emits nothing, so the signal is sent by hand to stand for the user's edit.
    emit panel.finishing.slider[4]->valueChanged(33, false);
    // The edit is handled through the event queue, so it has to run before fillParams.
    settle();
    QLMVParams out(4);
    panel.fillParams(&out);
    EXPECT_TRUE(out.params[1].bFinishShadows);
    EXPECT_EQ(out.params[1].iFinishShadows, 33);
    EXPECT_FALSE(out.params[2].bFinishShadows);
    EXPECT_EQ(out.params[2].iFinishContrast, 25);
    EXPECT_FALSE(out.params[2].bFinishExposure);
}

// Follows three kinds of signal: maskChanging during a slide, maskChangeFinished at its end, and
// changed with deactivateCurrentPreset for each edit.
TEST(GraduatedFilterWidget, GeometrySlidersReportMaskChangesWhileMoving) {
    GraduatedFilterWidget panel;
    enabler(panel)->setChecked(true);
    // Drains what the enabler caused, so the spies made next start clean.
    settle();
    QSignalSpy changed(&panel, &GraduatedFilterWidget::changed);
    QSignalSpy changing(&panel, &GraduatedFilterWidget::maskChanging);
    QSignalSpy finished(&panel, &GraduatedFilterWidget::maskChangeFinished);
    QSignalSpy deactivate(&panel, &GraduatedFilterWidget::deactivateCurrentPreset);

    panel.sizeSlider->setValue(140);
    emit panel.sizeSlider->valueChanged(140, true);
    // The same value is sent twice on purpose: two moves must give two reports, not one merged
    // one.
    emit panel.sizeSlider->valueChanged(140, true);
    EXPECT_EQ(changed.count(), 0) << "queued";
    settle();
    EXPECT_EQ(changing.count(), 2);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_TRUE(changed.at(0).at(0).toBool());
    emit panel.sizeSlider->slidingStopped();
    // No events are run after slidingStopped, so the end of a slide is reported at once.
    EXPECT_EQ(finished.count(), 1);

    emit panel.sizeSpinBox->valueChanged(150, false);
    emit panel.strengthSlider->valueChanged(80, true);
    emit panel.finishing.slider[0]->valueChanged(5, true);
    settle();
    EXPECT_EQ(changing.count(), 2) << "a spin box, the blend and adjustments change no mask";
    // The two slides from before plus these three edits make 5, with one preset deactivation for
    // each.
    EXPECT_EQ(changed.count(), 5);
    EXPECT_EQ(deactivate.count(), 5);

    changed.clear();
    deactivate.clear();
    enabler(panel)->setChecked(false);
    // The enabler reports at once, without the queue, and with false as its argument, unlike the
    // slides.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(changed.at(0).at(0).toBool());
    EXPECT_EQ(deactivate.count(), 0) << "the enabler keeps the preset";
    panel.finishing.check[0]->setChecked(true);
    EXPECT_EQ(deactivate.count(), 1);
}

// Starts on layer 1 and ends on layer 2, so the values that were on view stay on view while they
// change sides.
TEST(GraduatedFilterWidget, InvertSwapsTheSidesButNotTheGeometry) {
    QLMVParams stack(4);
    radialStack(stack);
    GraduatedFilterWidget panel;
    panel.readParams(&stack);
    panel.insideButton->click();
    QSignalSpy changed(&panel, &GraduatedFilterWidget::changed);
    panel.invertButton->click();
    EXPECT_EQ(panel.currentLayer(), 2);
    EXPECT_TRUE(panel.outsideButton->isChecked());
    EXPECT_EQ(panel.finishing.slider[2]->value(), -40) << "layer 2 now shows layer 1's";
    EXPECT_GE(changed.count(), 1);
    QLMVParams out(4);
    panel.fillParams(&out);
    EXPECT_EQ(out.params[2].iFinishExposure, -40);
    EXPECT_EQ(out.params[1].iFinishContrast, 25);
    // The strength of a switched-off look moves with its side too.
    EXPECT_EQ(out.params[1].iBuiltinInLutSky, 60);
    EXPECT_FALSE(out.masks[1].invert) << "masks stay";
    EXPECT_TRUE(out.masks[2].invert);
}

TEST(GraduatedFilterWidget, ResetKeepsTheEnablerAndShowsTheDefaults) {
    for (bool on : {true, false}) {
        QLMVParams stack(4);
        radialStack(stack);
        stack.setGradFiltersEnabled(on);
        GraduatedFilterWidget panel;
        panel.readParams(&stack);
        QSignalSpy changed(&panel, &GraduatedFilterWidget::changed);
        QSignalSpy deactivate(&panel, &GraduatedFilterWidget::deactivateCurrentPreset);
        // The slot is called directly, so the test does not depend on the button being enabled
        // when the tool is off.
        panel.on_resetParamsButton_clicked();
        EXPECT_EQ(enabler(panel)->isChecked(), on);
        // Counted without running events, so these are signals sent during the reset itself; the
        // expected number depends on the enabler.
        EXPECT_EQ(changed.count(), on ? 2 : 1);
        EXPECT_EQ(deactivate.count(), 1);
        EXPECT_TRUE(panel.linearGradientButton->isChecked());
        EXPECT_EQ(panel.sizeSlider->value(), 100);
        EXPECT_EQ(panel.finishing.slider[9]->value(), 0);
        QLMVParams out(4);
        panel.fillParams(&out);
        EXPECT_EQ(out.gradFiltersEnabled(), on);
        EXPECT_EQ(out.params[2].iFinishContrast, 0);
    }
}

// Setting the point reports a change at once, and the one centre goes into both masks; x is
// checked on one and y on the other.
TEST(GraduatedFilterWidget, ThePlacedCentreIsWrittenToBothMasks) {
    GraduatedFilterWidget panel;
    QSignalSpy changed(&panel, &GraduatedFilterWidget::changed);
    panel.centerButton->setSelectedPoint(QPointF(0.2, 0.7));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.at(0).at(0).toBool());
    QLMVParams out(4);
    panel.fillParams(&out);
    EXPECT_FLOAT_EQ(out.masks[1].centerX, 0.2f);
    EXPECT_FLOAT_EQ(out.masks[2].centerY, 0.7f);
}

// Opens each collapsible part first, because the loops skip hidden widgets and a closed section
// would go unmeasured.
TEST(GraduatedFilterWidget, EveryNameAndLongestValueIsShownWhole) {
    GraduatedFilterWidget panel;
    enabler(panel)->setChecked(true);
    panel.toolHeaderWidget->getShowButton()->setChecked(true);
    panel.finishingToolsShowButton->setChecked(true);
    // The shape row is hidden for a linear filter, so the radial mode is needed to measure it.
    panel.radialGradientButton->click();
    panel.show();
    // Widths mean something only once the window is on screen and its layouts have run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    settle();
    int labels = 0;
    for (QLabel* label : panel.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        ++labels;
        // The width test measures the text as a single line, so a wrapping label would make it
        // meaningless.
        EXPECT_FALSE(label->wordWrap()) << label->objectName().toStdString();
        EXPECT_GE(label->contentsRect().width(),
                  label->fontMetrics().horizontalAdvance(label->text()))
            << label->objectName().toStdString() << " cuts \"" << label->text().toStdString()
            << "\"";
    }
    // Guards against a loop that passes because it found next to nothing to measure.
    EXPECT_GE(labels, 20) << "the adjustments and looks are shown";
    for (SpinBoxWrapper* box : panel.findChildren<SpinBoxWrapper*>()) {
        if (!box->isVisible()) continue;
        // The minimum is measured as well, since its minus sign can make it the longer text, as in
        // -100 against 100.
        for (int value : {box->minimum(), box->maximum()}) {
            const QString text = QString::number(value) + box->suffix();
            // Measures the inner line edit and not the whole box, whose width also includes its
            // buttons and frame.
            EXPECT_GE(box->findChild<QLineEdit*>()->width(),
                      box->fontMetrics().horizontalAdvance(text))
                << box->objectName().toStdString() << " cuts " << text.toStdString();
        }
    }
}
