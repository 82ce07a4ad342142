// Controls bound to fields of a layer: fill, read, the sliders' defaults and the bindings that
// store their value only while a switch is on.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSignalSpy>
#include <cstring>

#include "ParamBindings.h"
#include "SliderWrapper.h"
#include "SpinBoxWrapper.h"

namespace {

// Sets up each kind of binding once: a checkbox, whole-number pairs with and without a scale, and
// a decimal box whose slider counts in tenths. The bindings are declared last, so they are
// destroyed before the controls whose addresses they were given.
struct Controls {
    QCheckBox sharpen;
    SpinBoxWrapper amountBox;
    SliderWrapper amountSlider;
    SpinBoxWrapper strengthBox;
    SliderWrapper strengthSlider;
    QDoubleSpinBox radiusBox;
    SliderWrapper radiusSlider;
    ParamBindings bindings;

    Controls() {
        // Qt clamps a value to the control's range, and spin boxes and sliders start at 0 to 99,
        // so 126 or -12 could not be shown without these ranges.
        for (QSpinBox* box :
             {static_cast<QSpinBox*>(&amountBox), static_cast<QSpinBox*>(&strengthBox)})
            box->setRange(-500, 500);
        for (QSlider* slider : {&amountSlider, &strengthSlider, &radiusSlider})
            slider->setRange(-500, 500);
        radiusBox.setRange(0.0, 10.0);
        radiusBox.setDecimals(1);
        // A modifier such as storedWhile or sliderDefault applies to the bind just before it, so
        // its place in the chain matters: the amount depends on the switch, and the strength has a
        // default of its own.
        bindings.bind(&sharpen, &LMVParams::sharpenOn)
            .bind(&amountBox, &amountSlider, &LMVParams::shrp_scal_1, 100.0f)
            .storedWhile(&LMVParams::sharpenOn)
            .bind(&strengthBox, &strengthSlider, &LMVParams::noiseStrength)
            .sliderDefault(0)
            .bind(&radiusBox, &radiusSlider, &LMVParams::fSharpenRadius, 10.0f);
    }
};

LMVParams zeroLayer() {
    LMVParams p;
    std::memset(&p, 0, sizeof p);
    return p;
}

}  // namespace

TEST(ParamBindings, ReadShowsTheFieldsAndFillStoresTheControls) {
    Controls c;
    LMVParams p = zeroLayer();
    p.sharpenOn = true;
    p.shrp_scal_1 = 1.255f;  // 125.5 shown as 126
    p.noiseStrength = -12;
    p.fSharpenRadius = 2.34f;
    QSignalSpy reports(&c.strengthBox, qOverload<int, bool>(&SpinBoxWrapper::valueChanged));
    c.bindings.read(p);
    EXPECT_TRUE(c.sharpen.isChecked());
    EXPECT_EQ(c.amountBox.value(), 126);
    EXPECT_EQ(c.amountSlider.value(), 126);
    EXPECT_EQ(c.strengthBox.value(), -12);
    EXPECT_EQ(c.strengthSlider.value(), -12);
    EXPECT_DOUBLE_EQ(c.radiusBox.value(), 2.3);
    EXPECT_EQ(c.radiusSlider.value(), 23);
    EXPECT_EQ(reports.count(), 0) << "a read is not the user's change";

    // The fill takes what the controls show, so their rounding reaches the layer: 1.255 was shown
    // as 126 and comes back as 126 / 100 = 1.26, and 2.34 comes back as 2.3.
    LMVParams out = zeroLayer();
    c.bindings.fill(out);
    EXPECT_TRUE(out.sharpenOn);
    EXPECT_FLOAT_EQ(out.shrp_scal_1, 1.26f);
    EXPECT_EQ(out.noiseStrength, -12);
    EXPECT_FLOAT_EQ(out.fSharpenRadius, 2.3f);
}

TEST(ParamBindings, AValueStoredOnlyWhileItsSwitchIsOn) {
    Controls c;
    c.sharpen.setChecked(false);
    c.amountBox.setValue(150);
    LMVParams out = zeroLayer();
    out.shrp_scal_1 = 0.5f;
    c.bindings.fill(out);
    EXPECT_FALSE(out.sharpenOn);
    EXPECT_FLOAT_EQ(out.shrp_scal_1, 0.5f) << "kept while sharpening is off";
    c.sharpen.setChecked(true);
    // The layer still has sharpenOn false from the first fill, so this store depends on the
    // checkbox's new state and not on what the layer held.
    c.bindings.fill(out);
    EXPECT_FLOAT_EQ(out.shrp_scal_1, 1.5f);
}

TEST(ParamBindings, SliderDefaultsFromTheDefaultLayerOrAsGiven) {
    Controls c;
    LMVParams d = zeroLayer();
    d.shrp_scal_1 = 0.5f;
    d.noiseStrength = 7;
    d.fSharpenRadius = 1.0f;
    // Defaults are scaled like values that are read: 0.5 * 100 = 50 and 1.0 * 10 = 10. The
    // strength's 7 is passed over for the 0 given in its binding.
    c.bindings.setDefaults(d);
    EXPECT_DOUBLE_EQ(c.amountSlider.defaultValue().toDouble(), 50.0);
    EXPECT_EQ(c.strengthSlider.defaultValue(), QVariant(0)) << "its own default";
    EXPECT_DOUBLE_EQ(c.radiusSlider.defaultValue().toDouble(), 10.0);

    SliderWrapper none;
    SpinBoxWrapper box;
    ParamBindings bindings;
    bindings.bind(&box, &none, &LMVParams::governor).noSliderDefault();
    bindings.setDefaults(d);
    EXPECT_FALSE(none.defaultValue().isValid());
}
