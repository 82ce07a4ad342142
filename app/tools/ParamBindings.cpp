#include "ParamBindings.h"

#include <QAbstractButton>
#include <QDoubleSpinBox>

#include "SliderWrapper.h"
#include "SpinBoxWrapper.h"

namespace {

// The nearest whole number of a value shown at a scale, as the panels round it.
int shown(float value, float scale) {
    return int(value * scale + 0.5);
}

}  // namespace

ParamBindings& ParamBindings::bind(QAbstractButton* button, bool LMVParams::*field) {
    m_bindings.push_back({[=](LMVParams& p) { p.*field = button->isChecked(); },
                          [=](const LMVParams& p) { button->setChecked(p.*field); },
                          [](const LMVParams&) {}, nullptr});
    return *this;
}

ParamBindings& ParamBindings::bind(SpinBoxWrapper* box, SliderWrapper* slider,
                                   int32_t LMVParams::*field) {
    m_bindings.push_back({[=](LMVParams& p) {
                              if (box) p.*field = box->value();
                          },
                          [=](const LMVParams& p) {
                              if (box) box->setValue(p.*field);
                              if (slider) slider->setValue(p.*field);
                          },
                          [=](const LMVParams& d) {
                              if (slider) slider->setDefault(d.*field);
                          },
                          slider});
    return *this;
}

ParamBindings& ParamBindings::bind(SpinBoxWrapper* box, SliderWrapper* slider,
                                   float LMVParams::*field, float scale) {
    m_bindings.push_back({[=](LMVParams& p) { p.*field = float(box->value() / double(scale)); },
                          [=](const LMVParams& p) {
                              const int value = shown(p.*field, scale);
                              box->setValue(value);
                              if (slider) slider->setValue(value);
                          },
                          [=](const LMVParams& d) {
                              if (slider) slider->setDefault(double(d.*field) * double(scale));
                          },
                          slider});
    return *this;
}

ParamBindings& ParamBindings::bind(QDoubleSpinBox* box, SliderWrapper* slider,
                                   float LMVParams::*field, float sliderScale) {
    m_bindings.push_back({[=](LMVParams& p) { p.*field = float(box->value()); },
                          [=](const LMVParams& p) {
                              box->setValue(p.*field);
                              if (slider) slider->setValue(shown(p.*field, sliderScale));
                          },
                          [=](const LMVParams& d) {
                              if (slider)
                                  slider->setDefault(double(d.*field) * double(sliderScale));
                          },
                          slider});
    return *this;
}

ParamBindings& ParamBindings::storedWhile(bool LMVParams::*on) {
    if (!m_bindings.empty()) m_bindings.back().storedWhile = on;
    return *this;
}

ParamBindings& ParamBindings::sliderDefault(int value) {
    if (!m_bindings.empty()) {
        SliderWrapper* slider = m_bindings.back().slider;
        m_bindings.back().setDefault = [slider, value](const LMVParams&) {
            if (slider) slider->setDefault(value);
        };
    }
    return *this;
}

ParamBindings& ParamBindings::noSliderDefault() {
    if (!m_bindings.empty()) m_bindings.back().setDefault = [](const LMVParams&) {};
    return *this;
}

void ParamBindings::fill(LMVParams& layer) const {
    for (const Binding& binding : m_bindings) {
        if (!binding.storedWhile || layer.*binding.storedWhile) binding.fill(layer);
    }
}

void ParamBindings::read(const LMVParams& layer) const {
    for (const Binding& binding : m_bindings) binding.read(layer);
}

void ParamBindings::setDefaults(const LMVParams& defaults) const {
    for (const Binding& binding : m_bindings) binding.setDefault(defaults);
}
