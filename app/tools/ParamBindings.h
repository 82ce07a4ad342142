// ParamBindings: a panel's controls bound to fields of a correction layer, one line each. From
// a binding follow the panel's fill (control to field), its read (field to control, without
// the control reporting it) and the slider's default (the field in the default layer), so a
// panel writes none of the three by hand for a plain control.
#ifndef KESTRUM_PARAMBINDINGS_H
#define KESTRUM_PARAMBINDINGS_H

#include <functional>
#include <vector>

#include "LMVParams.h"

class QAbstractButton;
class QDoubleSpinBox;
class SliderWrapper;
class SpinBoxWrapper;

class ParamBindings {
public:
    // A check box, radio button or checkable button shows a switch.
    ParamBindings& bind(QAbstractButton* button, bool LMVParams::*field);
    // A spin box and its slider (either may be null) show a whole number.
    ParamBindings& bind(SpinBoxWrapper* box, SliderWrapper* slider, int32_t LMVParams::*field);
    // A spin box and its slider show a fraction times `scale`, rounded to a whole number; the
    // box's value / scale is stored.
    ParamBindings& bind(SpinBoxWrapper* box, SliderWrapper* slider, float LMVParams::*field,
                        float scale);
    // A decimal spin box shows the value as it is, its slider the value times `sliderScale`.
    ParamBindings& bind(QDoubleSpinBox* box, SliderWrapper* slider, float LMVParams::*field,
                        float sliderScale);
    // The binding just made stores its value only while `on` is set in the filled layer.
    ParamBindings& storedWhile(bool LMVParams::*on);
    // The binding just made gives its slider this default instead of the default layer's, or
    // none.
    ParamBindings& sliderDefault(int value);
    ParamBindings& noSliderDefault();

    void fill(LMVParams& layer) const;
    void read(const LMVParams& layer) const;
    // The sliders' defaults from the default layer.
    void setDefaults(const LMVParams& defaults) const;

private:
    struct Binding {
        std::function<void(LMVParams&)> fill;
        std::function<void(const LMVParams&)> read;
        std::function<void(const LMVParams&)> setDefault;
        SliderWrapper* slider = nullptr;
        bool LMVParams::*storedWhile = nullptr;
    };
    std::vector<Binding> m_bindings;
};

#endif
