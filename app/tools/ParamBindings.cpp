/*
 * Moves values between a panel's controls and the fields of a layer by walking a list of bindings.
 * A bind overload records a kind together with the pointers that kind uses, and the option methods
 * then alter the last record. The public fill, read and setDefaults go through the list in the
 * order of binding and hand each record to a private function, which switches on the kind. The
 * records hold plain pointers, so the controls have to live as long as the list is used.
 */
#include "ParamBindings.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSlider>
#include <QSpinBox>

#include "SliderWrapper.h"
#include "SpinBoxWrapper.h"

namespace {

// The nearest whole number of a value shown at a scale, as the panels round it.
int shown(float value, float scale) {
    // The cast cuts off the fraction, so adding 0.5 first rounds: 0.256 at scale 100 is 25.6, then
    // 26.1, shown as 26.
    return int(value * scale + 0.5);
}

}  // namespace

// Stores a copy, so the option methods must reach it through back(); an option called before any
// bind finds an empty list and does nothing.
ParamBindings& ParamBindings::add(const Binding& binding) {
    m_bindings.push_back(binding);
    return *this;
}

ParamBindings& ParamBindings::bind(QAbstractButton* button, bool LMVParams::*field) {
    Binding b{Kind::Switch};
    b.button = button;
    b.flag = field;
    return add(b);
}

ParamBindings& ParamBindings::bind(QAbstractButton* button, int32_t LMVParams::*field) {
    Binding b{Kind::WholeSwitch};
    b.button = button;
    b.whole = field;
    return add(b);
}

ParamBindings& ParamBindings::bind(SpinBoxWrapper* box, SliderWrapper* slider,
                                   int32_t LMVParams::*field) {
    Binding b{Kind::Whole};
    b.box = box;
    b.slider = slider;
    b.whole = field;
    return add(b);
}

ParamBindings& ParamBindings::bind(QSpinBox* box, QSlider* slider, int32_t LMVParams::*field) {
    Binding b{Kind::PlainWhole};
    b.plainBox = box;
    b.plainSlider = slider;
    b.whole = field;
    return add(b);
}

ParamBindings& ParamBindings::bind(SpinBoxWrapper* box, SliderWrapper* slider,
                                   float LMVParams::*field, float scale) {
    // Here the box is required, as fill and read use it unchecked, while the slider may be null.
    // The scale must not be 0, since fill divides by it.
    Binding b{Kind::Fraction};
    b.box = box;
    b.slider = slider;
    b.fraction = field;
    b.scale = scale;
    return add(b);
}

ParamBindings& ParamBindings::bind(QDoubleSpinBox* box, SliderWrapper* slider,
                                   float LMVParams::*field, float sliderScale) {
    Binding b{Kind::Decimal};
    b.decimalBox = box;
    b.slider = slider;
    b.fraction = field;
    b.scale = sliderScale;
    return add(b);
}

ParamBindings& ParamBindings::bind(QComboBox* comboBox, int32_t LMVParams::*field, int offset) {
    Binding b{Kind::Entry};
    b.comboBox = comboBox;
    b.whole = field;
    b.offset = offset;
    return add(b);
}

// The flag is looked up in the layer at fill time, after the bindings before this one have written
// to it. A switch that is itself bound therefore has to be bound earlier, or its old value
// decides.
ParamBindings& ParamBindings::storedWhile(bool LMVParams::*on) {
    if (!m_bindings.empty()) m_bindings.back().storedWhile = on;
    return *this;
}

ParamBindings& ParamBindings::storedWhileEnabled(const QWidget* control) {
    if (!m_bindings.empty()) m_bindings.back().storedWhileEnabled = control;
    return *this;
}

ParamBindings& ParamBindings::shownWithOffset(int offset) {
    if (!m_bindings.empty()) m_bindings.back().offset = offset;
    return *this;
}

ParamBindings& ParamBindings::storedFromSlider() {
    if (!m_bindings.empty()) m_bindings.back().fromSlider = true;
    return *this;
}

ParamBindings& ParamBindings::sliderDefault(int value) {
    if (!m_bindings.empty()) {
        m_bindings.back().sliderDefault = Default::Given;
        m_bindings.back().givenDefault = value;
    }
    return *this;
}

ParamBindings& ParamBindings::noSliderDefault() {
    if (!m_bindings.empty()) m_bindings.back().sliderDefault = Default::None;
    return *this;
}

void ParamBindings::fill(const Binding& b, LMVParams& p) {
    switch (b.kind) {
        case Kind::Switch:
            p.*b.flag = b.button->isChecked();
            break;
        case Kind::WholeSwitch:
            p.*b.whole = b.button->isChecked() ? 1 : 0;
            break;
        case Kind::Whole:
            // With the slider as source and no slider bound, nothing is stored: the spin box does
            // not step in.
            if (b.fromSlider) {
                if (b.slider) p.*b.whole = b.slider->value() - b.offset;
            } else if (b.box) {
                p.*b.whole = b.box->value() - b.offset;
            }
            break;
        case Kind::PlainWhole:
            p.*b.whole = b.plainBox->value();
            break;
        case Kind::Fraction:
            // A box at 25 with scale 100 stores 0.25.
            p.*b.fraction = float(b.box->value() / double(b.scale));
            break;
        case Kind::Decimal:
            p.*b.fraction = float(b.decimalBox->value());
            break;
        case Kind::Entry: {
            const int entry = b.comboBox->currentIndex();
            // With offset 1 the third entry has index 2 and stores 3.
            if (entry >= 0) p.*b.whole = entry + b.offset;
            break;
        }
    }
}

void ParamBindings::read(const Binding& b, const LMVParams& p) {
    switch (b.kind) {
        case Kind::Switch:
            b.button->setChecked(p.*b.flag);
            break;
        case Kind::WholeSwitch:
            b.button->setChecked(p.*b.whole != 0);
            break;
        case Kind::Whole: {
            const int value = p.*b.whole + b.offset;
            if (b.box) b.box->setValue(value);
            if (b.slider) b.slider->setValue(value);
            break;
        }
        case Kind::PlainWhole:
            b.plainBox->setValue(p.*b.whole);
            if (b.plainSlider) b.plainSlider->setValue(p.*b.whole);
            break;
        case Kind::Fraction: {
            const int value = shown(p.*b.fraction, b.scale);
            b.box->setValue(value);
            if (b.slider) b.slider->setValue(value);
            break;
        }
        case Kind::Decimal:
            b.decimalBox->setValue(p.*b.fraction);
            if (b.slider) b.slider->setValue(shown(p.*b.fraction, b.scale));
            break;
        case Kind::Entry: {
            const int entry = p.*b.whole - b.offset;
            // With offset 1 and three entries, a value of 3 selects index 2, while 0 gives -1 and
            // 4 gives 3, both outside the list.
            b.comboBox->setCurrentIndex(entry >= 0 && entry < b.comboBox->count() ? entry : -1);
            break;
        }
    }
}

void ParamBindings::setDefault(const Binding& b, const LMVParams& d) {
    // Plain sliders sit in plainSlider, so their bindings leave here along with the switches and
    // drop-downs.
    if (!b.slider || b.sliderDefault == Default::None) return;
    if (b.sliderDefault == Default::Given) {
        // Passed on as given: the binding's offset and scale are not applied.
        b.slider->setDefault(b.givenDefault);
        return;
    }
    switch (b.kind) {
        case Kind::Whole:
            b.slider->setDefault(d.*b.whole + b.offset);
            break;
        case Kind::Fraction:
        case Kind::Decimal:
            b.slider->setDefault(double(d.*b.fraction) * double(b.scale));
            break;
        default:
            break;
    }
}

void ParamBindings::fill(LMVParams& layer) const {
    for (const Binding& binding : m_bindings) {
        // Skipping leaves the field as the caller had it, rather than clearing it.
        if (binding.storedWhile && !(layer.*binding.storedWhile)) continue;
        if (binding.storedWhileEnabled && !binding.storedWhileEnabled->isEnabled()) continue;
        fill(binding, layer);
    }
}

void ParamBindings::read(const LMVParams& layer) const {
    for (const Binding& binding : m_bindings) read(binding, layer);
}

void ParamBindings::setDefaults(const LMVParams& defaults) const {
    for (const Binding& binding : m_bindings) setDefault(binding, defaults);
}
