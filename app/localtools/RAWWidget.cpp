// TEMPORARY on this branch until the real panel lands: exposure and the master switch only.
#include "RAWWidget.h"

#include <QDoubleSpinBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

struct RAWWidget::Form {
    QDoubleSpinBox* RawExposureDoubleSpinBox = nullptr;
};

RAWWidget::RAWWidget(QWidget* parent) : GenericToolWidget(parent), ui(new Form) {
    setObjectName(QStringLiteral("RAWWidget"));
    auto* layout = new QVBoxLayout(this);
    ui->RawExposureDoubleSpinBox = new QDoubleSpinBox(this);
    ui->RawExposureDoubleSpinBox->setObjectName(QStringLiteral("RawExposureDoubleSpinBox"));
    ui->RawExposureDoubleSpinBox->setRange(-3, 3);
    layout->addWidget(ui->RawExposureDoubleSpinBox);
    connect(ui->RawExposureDoubleSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged),
            this, &RAWWidget::changed, Qt::QueuedConnection);
}
RAWWidget::~RAWWidget() = default;
void RAWWidget::readParamsRaw(QSharedPointer<LMVRAWParams> params) {
    const QSignalBlocker block(this);
    ui->RawExposureDoubleSpinBox->setValue(params ? params->fExposure : 0.0);
}
void RAWWidget::fillParamsRaw(QSharedPointer<LMVRAWParams> params) {
    if (!params) return;
    params->bEnabled = m_rawSupported;
    params->bExposure = true;
    params->fExposure = float(ui->RawExposureDoubleSpinBox->value());
}
void RAWWidget::postApplyRaw(QSharedPointer<LMVRAWParams>) {}
void RAWWidget::setRawProperties(bool supported, QString, QString) { m_rawSupported = supported; }
int RAWWidget::mapWBfromCombo() const { return 0; }
void RAWWidget::helpButtonClicked() {}
void RAWWidget::groupRadioButtonToggled(bool) {}
void RAWWidget::onComboWBChanged(int) {}
void RAWWidget::onTintTemperatureChanged(int) {}
void RAWWidget::updateTintTemperatureControls(int, int) {}
void RAWWidget::reset() {}
