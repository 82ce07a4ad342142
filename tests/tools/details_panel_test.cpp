// The Details panel: sharpening and noise fields through readParams and fillParams, the radius
// pair, the stored noise preset, the noise verdict and a click on a switched-off panel.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSettings>

#include "DetailsWidget.h"
#include "SliderWrapper.h"
#include "SpinBoxWrapper.h"
#include "panel_support.h"

namespace {

// Drives a details panel against a layer of an effect stack: each test sets layer fields, has
// readParams show them, acts on the controls and checks what fillParams writes back. Changed
// signals are caught with a spy that is attached after the panel has been read, so only the
// gesture under test is counted. The verdict test adds postApply, which takes a detector's results
// and switches the noise controls. The controls are found by object name, so renaming one in the
// form breaks the tests here.
class DetailsPanel : public PanelTest<DetailsWidget> {
protected:
    DetailsPanel() : PanelTest("ShowDetailsTool") {}
};

// Plays a whole left-button gesture along the slider's middle line. The moves are built by hand so
// that each carries the held left button; from 20 to 70 they land on 25, 30 and so on up to 70.
// The distance should be a multiple of 5, otherwise the last move stops short of the point of
// release.
void drag(SliderWrapper* slider, int from, int to) {
    const int y = slider->height() / 2;
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(from, y));
    QCoreApplication::processEvents();
    for (int x = from + 5; x <= to; x += 5) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), slider->mapToGlobal(QPoint(x, y)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(slider, &move);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(to, y));
}

}  // namespace

TEST_F(DetailsPanel, SharpeningIsStoredAsAFractionAndKeptWhileSwitchedOff) {
    layer().bGroupDetails = true;
    layer().sharpenOn = true;
    layer().shrp_scal_1 = 0.35f;
    panel->readParams(stack.get());
    EXPECT_EQ(w<SpinBoxWrapper>("sharpeningSpinBox")->value(), 35);
    EXPECT_EQ(w<SliderWrapper>("sharpeningSlider")->value(), 35);
    panel->fillParams(stack.get());
    EXPECT_FLOAT_EQ(layer().shrp_scal_1, 0.35f);

    // With the row switched off, the typed 120 would be 1.2 as a fraction, but fillParams must
    // write only the switch and leave the stored 0.35 alone.
    w<QAbstractButton>("sharpeningCheckBox")->setChecked(false);
    w<SpinBoxWrapper>("sharpeningSpinBox")->setValue(120);
    panel->fillParams(stack.get());
    EXPECT_FALSE(layer().sharpenOn);
    EXPECT_FLOAT_EQ(layer().shrp_scal_1, 0.35f);
    EXPECT_FALSE(w("sharpeningSlider")->isEnabled());
}

TEST_F(DetailsPanel, ARadiusDragIsReportedByTheSliderAlone) {
    layer().bGroupDetails = true;
    layer().sharpenOn = true;
    panel->readParams(stack.get());
    QSignalSpy changed(panel.get(), &DetailsWidget::changed);
    auto* slider = w<SliderWrapper>("sharpeningRadiousSlider");
    drag(slider, 20, 70);
    const std::vector<bool> flags = reports(changed);
    // Two reports at least, otherwise the loop below could pass without having checked a drag.
    ASSERT_GE(flags.size(), 2u);
    // The press's jump comes with the drag's first step: one gesture, one undo step.
    for (size_t i = 0; i < flags.size(); ++i)
        EXPECT_TRUE(flags[i]) << "every step of the drag is a moving one: " << i;
    // The slider counts tenths, so position 25 is a radius of 2.5.
    auto* spin = w<QDoubleSpinBox>("sharpeningRadiousSpinBox");
    EXPECT_DOUBLE_EQ(spin->value(), slider->value() / 10.0);
    panel->fillParams(stack.get());
    EXPECT_FLOAT_EQ(layer().fSharpenRadius, float(slider->value() / 10.0));

    // A typed radius leaves the slider and is a finished change.
    const int position = slider->value();
    changed.clear();
    spin->setValue(3.0);
    EXPECT_EQ(reports(changed), std::vector<bool>{false});
    EXPECT_EQ(slider->value(), position);

    // Reading a layer, unlike typing, moves both controls.
    layer().fSharpenRadius = 2.5f;
    panel->readParams(stack.get());
    EXPECT_EQ(slider->value(), 25);
    EXPECT_DOUBLE_EQ(spin->value(), 2.5);
}

TEST_F(DetailsPanel, ANoisePresetTheDropDownLacksIsKept) {
    layer().noiseRemovalOn = true;
    for (int preset = 0; preset < DetailsWidget::kNoisePresets; ++preset) {
        layer().presetNumber = preset;
        panel->readParams(stack.get());
        EXPECT_EQ(w<QComboBox>("noiseComboBox")->currentIndex(), preset);
        // A number that no preset has, so the check passes only if fillParams really writes the
        // shown preset over it.
        layer().presetNumber = -5;
        panel->fillParams(stack.get());
        EXPECT_EQ(layer().presetNumber, preset);
    }
    // Numbers outside the list leave the box without a selection, index -1. Writing that index
    // back would lose the stored 7 or 5, so fillParams has to leave the field untouched.
    for (const int stored : {7, -1, 5}) {
        layer().presetNumber = stored;
        panel->readParams(stack.get());
        EXPECT_EQ(w<QComboBox>("noiseComboBox")->currentIndex(), -1) << stored;
        panel->fillParams(stack.get());
        EXPECT_EQ(layer().presetNumber, stored) << "never written as -1";
    }
}

// The verdict shown is that of the test whose noise the layer's noise preset removes: the
// second, more sensitive test for presets 3 and 4, the first for the others.
TEST_F(DetailsPanel, TheNoiseVerdictOfThePresetsTestEnablesTheNoiseControls) {
    layer().bGroupDetails = true;
    layer().noiseRemovalOn = true;
    const char* const values[] = {"strengthSlider2", "strengthSpinBox", "detailsSlider",
                                  "detailsSpinBox"};
    const struct {
        int preset;
        bool first, second, shown;
    } cases[] = {{0, false, false, false}, {0, true, false, true},  {0, false, true, false},
                 {2, true, false, true},   {3, false, true, true},  {4, false, true, true},
                 {4, true, false, false},  {4, false, false, false}};
    // Both tests vary independently: preset 0 with only the second test positive shows no noise,
    // while preset 3 with the same verdicts does.
    for (const auto& c : cases) {
        layer().presetNumber = c.preset;
        panel->readParams(stack.get());
        LMVDetector detector{};
        detector.bNoiseDetected = c.first;
        detector.bNoiseDetected5 = c.second;
        panel->postApply(stack.get(), &detector);
        const std::string where = "preset " + std::to_string(c.preset) + ", tests " +
                                  std::to_string(c.first) + std::to_string(c.second);
        EXPECT_EQ(w<QLabel>("noiseDetectedLabel")->text(),
                  c.shown ? QStringLiteral("Noise has been detected.")
                          : QStringLiteral("No noise has been detected."))
            << where;
        EXPECT_EQ(w("noiseCheckBox")->isEnabled(), c.shown) << where;
        for (const char* name : values) EXPECT_EQ(w(name)->isEnabled(), c.shown) << name << where;
        // The preset box stays usable without noise, since another preset may go by the other
        // test's verdict.
        EXPECT_TRUE(w("noiseComboBox")->isEnabled()) << where;
    }
}

TEST_F(DetailsPanel, AClickOnASwitchedOffPanelSwitchesItAndTheNoiseRowOn) {
    panel->readParams(stack.get());
    // The click must meet a panel that is off, or the checks below would prove nothing.
    ASSERT_FALSE(enabler(panel.get())->isChecked());
    auto* slider = w<SliderWrapper>("strengthSlider2");
    QSignalSpy changed(panel.get(), &DetailsWidget::changed);
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier,
                      QPoint(slider->width() * 3 / 4, slider->height() / 2));
    EXPECT_TRUE(enabler(panel.get())->isChecked());
    EXPECT_TRUE(w<QAbstractButton>("noiseCheckBox")->isChecked());
    // One step of slack allows for the rounding from pixels to slider values.
    EXPECT_NEAR(slider->value(), 15, 1) << "moved to the click";
    EXPECT_FALSE(reports(changed).empty());
    panel->fillParams(stack.get());
    EXPECT_TRUE(layer().bGroupDetails);
    EXPECT_TRUE(layer().noiseRemovalOn);
    // Noise strength is stored as the slider's own number, without the scaling that sharpening and
    // radius have.
    EXPECT_EQ(layer().noiseStrength, slider->value());
}
