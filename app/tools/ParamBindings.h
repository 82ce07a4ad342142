// ParamBindings: a panel's controls bound to fields of a correction layer, one line each. From
// a binding follow the panel's fill (control to field), its read (field to control, without
// the control reporting it) and the slider's default (the field in the default layer), so a
// panel writes none of the three by hand for a plain control.
#ifndef KESTRUM_PARAMBINDINGS_H
#define KESTRUM_PARAMBINDINGS_H

#include <vector>

#include "LMVParams.h"

class QAbstractButton;
class QComboBox;
class QDoubleSpinBox;
class QSlider;
class QSpinBox;
class SliderWrapper;
class SpinBoxWrapper;
class QWidget;

class ParamBindings {
public:
    // A check box, radio button or checkable button shows a switch.
    ParamBindings& bind(QAbstractButton* button, bool LMVParams::*field);
    // The same for a switch stored as a whole number: 1 when checked, else 0; any value but 0
    // reads as checked.
    ParamBindings& bind(QAbstractButton* button, int32_t LMVParams::*field);
    // A spin box and its slider (either may be null) show a whole number.
    ParamBindings& bind(SpinBoxWrapper* box, SliderWrapper* slider, int32_t LMVParams::*field);
    // The same for a plain spin box and slider (the spin box stores), which keep no default.
    ParamBindings& bind(QSpinBox* box, QSlider* slider, int32_t LMVParams::*field);
    // A spin box and its slider show a fraction times `scale`, rounded to a whole number; the
    // box's value / scale is stored.
    ParamBindings& bind(SpinBoxWrapper* box, SliderWrapper* slider, float LMVParams::*field,
                        float scale);
    // A decimal spin box shows the value as it is, its slider the value times `sliderScale`.
    ParamBindings& bind(QDoubleSpinBox* box, SliderWrapper* slider, float LMVParams::*field,
                        float sliderScale);
    // A drop-down's entries stand for the values `offset`, `offset` + 1, ...: a value without
    // an entry reads as no entry, and while no entry is chosen the stored value stays.
    ParamBindings& bind(QComboBox* comboBox, int32_t LMVParams::*field, int offset = 0);

    // Options of the binding just made.
    // Its value is stored only while `on` is set in the filled layer.
    ParamBindings& storedWhile(bool LMVParams::*on);
    // Its value is stored only while `control` is enabled.
    ParamBindings& storedWhileEnabled(const QWidget* control);
    // A whole number shown as the field plus `offset` (stored as the shown value - `offset`).
    ParamBindings& shownWithOffset(int offset);
    // A whole number stored from its slider, the spin box only showing it.
    ParamBindings& storedFromSlider();
    // Its slider's default is this value instead of the default layer's, or none.
    ParamBindings& sliderDefault(int value);
    ParamBindings& noSliderDefault();

    void fill(LMVParams& layer) const;
    void read(const LMVParams& layer) const;
    // The sliders' defaults from the default layer.
    void setDefaults(const LMVParams& defaults) const;

private:
    enum class Kind { Switch, WholeSwitch, Whole, PlainWhole, Fraction, Decimal, Entry };
    enum class Default { FromLayer, Given, None };
    struct Binding {
        Kind kind;
        QAbstractButton* button = nullptr;
        SpinBoxWrapper* box = nullptr;
        QDoubleSpinBox* decimalBox = nullptr;
        QComboBox* comboBox = nullptr;
        QSpinBox* plainBox = nullptr;
        QSlider* plainSlider = nullptr;
        SliderWrapper* slider = nullptr;
        bool LMVParams::*flag = nullptr;
        int32_t LMVParams::*whole = nullptr;
        float LMVParams::*fraction = nullptr;
        float scale = 1.0f;
        int offset = 0;
        bool fromSlider = false;
        bool LMVParams::*storedWhile = nullptr;
        const QWidget* storedWhileEnabled = nullptr;
        Default sliderDefault = Default::FromLayer;
        int givenDefault = 0;
    };
    ParamBindings& add(const Binding& binding);
    static void fill(const Binding& binding, LMVParams& layer);
    static void read(const Binding& binding, const LMVParams& layer);
    static void setDefault(const Binding& binding, const LMVParams& defaults);

    std::vector<Binding> m_bindings;
};

#endif
