#include "HsbColorWidget.h"

#include "ColorSlider.h"
#include "FaceToolRows.h"
#include "SpinBoxWrapper.h"
#include "ui_HsbColorWidget.h"

namespace {

// The gradients' lightness where hue and saturation vary.
constexpr int kGradientLightness = 178;

}  // namespace

HsbColorWidget::HsbColorWidget(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::HsbColorWidget>()) {
    m_ui->setupUi(this);
    const ColorSlider::VariableComponent components[] = {ColorSlider::Hue, ColorSlider::Saturation,
                                                         ColorSlider::Lightness};
    ColorSlider* sliders[] = {m_ui->hSlider, m_ui->sSlider, m_ui->bSlider};
    SpinBoxWrapper* spins[] = {m_ui->hSpinBox, m_ui->sSpinBox, m_ui->bSpinBox};
    for (int i = 0; i < 3; ++i) {
        sliders[i]->setColorSpec(QColor::Hsl);
        sliders[i]->setVariableComponent(components[i]);
        FaceToolRows::linkRow(nullptr, sliders[i], spins[i]);
    }
    // The sliders start at 0: show the gradients of black until a colour is given.
    updateSliders(QColor(Qt::black));
    for (int i = 0; i < 3; ++i) {
        connect(sliders[i], qOverload<int, bool>(&SliderWrapper::valueChanged), this,
                &HsbColorWidget::calculateColor);
        // Queued, so the slider has taken the typed value first.
        connect(spins[i], qOverload<int, bool>(&SpinBoxWrapper::valueChanged), this,
                &HsbColorWidget::calculateColor, Qt::QueuedConnection);
    }
}

HsbColorWidget::~HsbColorWidget() = default;

void HsbColorWidget::calculateColor(int, bool moving) {
    m_currentColor = QColor::fromHsv(m_ui->hSlider->value(), m_ui->sSlider->value(),
                                     m_ui->bSlider->value(), 255);
    emit currentColorChanged(m_currentColor, moving);
}

void HsbColorWidget::setCurrentColor(QColor color) {
    // The colour model and alpha do not matter here, only red, green and blue.
    if (color.rgb() == m_currentColor.rgb()) return;
    m_currentColor = color;
    updateSliders(color);
}

void HsbColorWidget::updateSliders(const QColor& color) {
    const int h = qMax(0, color.hsvHue());  // a grey's hue is -1
    const int s = color.hsvSaturation();
    const int v = color.value();
    m_ui->hSlider->setValue(h);
    m_ui->hSpinBox->setValue(h);
    m_ui->sSlider->setValue(s);
    m_ui->sSpinBox->setValue(s);
    m_ui->bSlider->setValue(v);
    m_ui->bSpinBox->setValue(v);

    const QColor hue = QColor::fromHsl(0, s, kGradientLightness);
    m_ui->hSlider->setColorRange(hue, hue);
    m_ui->sSlider->setColorRange(QColor::fromHsl(h, 0, kGradientLightness),
                                 QColor::fromHsl(h, 255, kGradientLightness));
    m_ui->bSlider->setColorRange(QColor::fromHsl(h, 255, 0), QColor::fromHsl(h, 255, 255));
}
