/*
 * Links a slider and a spin box so that a user's change in one moves the other, and forwards the
 * reports of both through one queued signal. A report therefore arrives after the two controls
 * agree, carrying the value it was emitted with.
 */
#include "StrengthWidget.h"

#include "SliderWrapper.h"
#include "SpinBoxWrapper.h"
#include "ui_StrengthWidget.h"

StrengthWidget::StrengthWidget(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::StrengthWidget>()) {
    m_ui->setupUi(this);
    SliderWrapper* slider = m_ui->strengthSlider;
    SpinBoxWrapper* spin = m_ui->strengthSpinBox;
    connect(slider, qOverload<int, bool>(&SliderWrapper::valueChanged), this,
            &StrengthWidget::valueChanged, Qt::QueuedConnection);
    connect(spin, qOverload<int, bool>(&SpinBoxWrapper::valueChanged), this,
            &StrengthWidget::valueChanged, Qt::QueuedConnection);
    // The base-class setters are connected because the wrappers' own are silent. Typing 80 moves
    // the slider to 80, whose echo finds the box already at 80 and stops there; both controls have
    // then reported 80.
    connect(slider, qOverload<int>(&QAbstractSlider::valueChanged), spin,
            qOverload<int>(&QSpinBox::setValue));
    connect(spin, qOverload<int>(&QSpinBox::valueChanged), slider,
            qOverload<int>(&QAbstractSlider::setValue));
    // Not queued, so strengthReset arrives before the valueChanged of the same double-click.
    connect(slider, &SliderWrapper::sliderDoubleClicked, this, &StrengthWidget::strengthReset);
}

StrengthWidget::~StrengthWidget() = default;

int StrengthWidget::value() const {
    return m_ui->strengthSlider->value();
}
void StrengthWidget::setLabel(const QString& text) {
    m_ui->strengthLabel->setText(text);
}
QString StrengthWidget::label() const {
    return m_ui->strengthLabel->text();
}
void StrengthWidget::setDefault(int value) {
    m_ui->strengthSlider->setDefault(value);
}
SliderWrapper* StrengthWidget::slider() const {
    return m_ui->strengthSlider;
}
SpinBoxWrapper* StrengthWidget::spinBox() const {
    return m_ui->strengthSpinBox;
}

// Both are set by hand, since silent setters don't trigger the link.
void StrengthWidget::setValue(int value) {
    const bool blocked = blockSignals(true);
    m_ui->strengthSlider->setValue(value);
    m_ui->strengthSpinBox->setValue(value);
    blockSignals(blocked);
}
