/*
 * Ties a slider and a spin box to one hue: each takes over the other's changes, and hue() reads
 * the result from the slider. The OK and Cancel buttons end the dialog through accept and reject.
 */
#include "HueDialog.h"

#include "ColorSlider.h"
#include "SpinBoxWrapper.h"
#include "ToolResources.h"
#include "ui_HueDialog.h"

HueDialog::HueDialog(int hue, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::HueDialog>()) {
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setStyleSheet(toolStyleSheet(QStringLiteral(":/Style/dialog-styles.css")));
    const QColor red = QColor::fromHsl(0, 255, 128, 255);
    m_ui->hueSlider->setColorSpec(QColor::Hsl);
    m_ui->hueSlider->setColorRange(red, red);
    m_ui->hueSlider->setVariableComponent(ColorSlider::Hue);
    // Both start values are set before the two controls are linked, so the start does not pass
    // between them.
    m_ui->hueSlider->setValue(hue);
    m_ui->hueSpinBox->setValue(hue);
    connect(m_ui->hueSlider, qOverload<int, bool>(&SliderWrapper::valueChanged), m_ui->hueSpinBox,
            [this](int value) { m_ui->hueSpinBox->setValue(value); });
    connect(m_ui->hueSpinBox, qOverload<int, bool>(&SpinBoxWrapper::valueChanged), m_ui->hueSlider,
            [this](int value) { m_ui->hueSlider->setValue(value); });
    connect(m_ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

HueDialog::~HueDialog() = default;

int HueDialog::hue() const {
    // The end of the circle is its start again: 360 gives 0, while 359 stays.
    return m_ui->hueSlider->value() % 360;
}
ColorSlider* HueDialog::slider() const {
    return m_ui->hueSlider;
}
SpinBoxWrapper* HueDialog::spinBox() const {
    return m_ui->hueSpinBox;
}
