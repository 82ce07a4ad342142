#include "FaceWidget.h"

#include <QAction>

#include "FaceToolRows.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "ui_FaceWidget.h"

using namespace FaceToolRows;

FaceWidget::FaceWidget(QWidget* parent) : ParameterPanel(parent), m_ui(new Ui::FaceWidgetForm) {
    Ui::FaceWidgetForm& ui = *m_ui;
    ui.setupUi(this);
    linkRow(ui.contouringCheckBox, ui.contouringSlider, ui.contouringSpinBox);
    linkRow(ui.whiteningCheckBox, ui.whiteningSlider, ui.whiteningSpinBox);
    linkRow(ui.sharpeningCheckBox, ui.sharpeningSlider, ui.sharpeningSpinBox,
            {ui.sharpeningTypeComboBox});
    linkRow(ui.depthAndVolumeCheckBox, ui.depthAndVolumeSlider, ui.depthAndVolumeSpinBox);
    linkRow(ui.facelightCheckBox, ui.facelightSlider, ui.facelightSpinBox,
            {ui.facelightDepthSlider, ui.facelightDepthSpinBox, ui.facelightFeatherSlider,
             ui.facelightFeatherSpinBox});
    linkRow(nullptr, ui.facelightDepthSlider, ui.facelightDepthSpinBox);
    linkRow(nullptr, ui.facelightFeatherSlider, ui.facelightFeatherSpinBox);

    setupPanel(this, ui.toolHeaderWidget, ui.groupBox, tr("Brivo Face"),
               QStringLiteral("facegroup"));
    populateVisualComboBox();
    setGroupEnabler(ui.toolHeaderWidget->getEnablerButton());
    addEnablerGroup({ui.contouringCheckBox, ui.contouringLabel, ui.contouringSlider,
                     ui.contouringSpinBox, ui.toolHeaderWidget->getResetParamsButton()});
    addEnablerGroup(
        {ui.whiteningCheckBox, ui.whiteningLabel, ui.whiteningSlider, ui.whiteningSpinBox});
    addEnablerGroup({ui.sharpeningCheckBox, ui.sharpeningLabel, ui.sharpeningSlider,
                     ui.sharpeningSpinBox, ui.sharpeningTypeComboBox});
    addEnablerGroup({ui.depthAndVolumeCheckBox, ui.depthAndVolumeLabel, ui.depthAndVolumeSlider,
                     ui.depthAndVolumeSpinBox});
    const QVector<QWidget*> faceLight = {ui.facelightCheckBox,      ui.facelightLabel,
                                         ui.facelightSlider,        ui.facelightSpinBox,
                                         ui.facelightDepthLabel,    ui.facelightDepthSlider,
                                         ui.facelightDepthSpinBox,  ui.facelightFeatherLabel,
                                         ui.facelightFeatherSlider, ui.facelightFeatherSpinBox};
    addEnablerGroup(faceLight);
    for (QWidget* widget : faceLight) widget->hide();

    setupShowButton(QStringLiteral("ShowFaceTool"), showAction(this, QStringLiteral("F")),
                    ui.toolHeaderWidget->getShowButton(), true);
    setupChangedConnections();
    setupSliderDefaults();
}

FaceWidget::~FaceWidget() = default;

void FaceWidget::populateVisualComboBox() {
    populate(m_ui->sharpeningTypeComboBox, QStringLiteral("LIPS"),
             {QStringLiteral("Fine"), QStringLiteral("Medium"), QStringLiteral("Coarse")},
             {tr("Fine"), tr("Medium"), tr("Coarse")});
}

void FaceWidget::setupChangedConnections() {
    Ui::FaceWidgetForm& ui = *m_ui;
    const Report report = [this](bool moving) { emit changed(moving); };
    reportToggles(
        this,
        {ui.toolHeaderWidget->getEnablerButton(), ui.contouringCheckBox, ui.whiteningCheckBox,
         ui.sharpeningCheckBox, ui.depthAndVolumeCheckBox, ui.facelightCheckBox},
        {ui.sharpeningTypeComboBox}, report);
    reportValues(
        this,
        {ui.contouringSlider, ui.whiteningSlider, ui.sharpeningSlider, ui.depthAndVolumeSlider,
         ui.facelightSlider, ui.facelightDepthSlider, ui.facelightFeatherSlider},
        {ui.contouringSpinBox, ui.whiteningSpinBox, ui.sharpeningSpinBox, ui.depthAndVolumeSpinBox,
         ui.facelightSpinBox, ui.facelightDepthSpinBox, ui.facelightFeatherSpinBox},
        report);
}

void FaceWidget::setupSliderDefaults() {
    const LMVParams& d = LMV::DEFAULT_PARAMS;
    m_ui->contouringSlider->setDefault(d.fbFaceSlim);
    m_ui->whiteningSlider->setDefault(d.fbTeeth);
    m_ui->sharpeningSlider->setDefault(d.fbLipSharp);
    m_ui->depthAndVolumeSlider->setDefault(d.fbDepthVolume);
}

void FaceWidget::fillParams(QLMVParams* params) {
    if (!params || !params->params || params->count() < 1) return;
    const Ui::FaceWidgetForm& ui = *m_ui;
    LMVParams& p = params->params[0];
    p.bGroupFace = ui.toolHeaderWidget->getEnablerButton()->isChecked();
    p.fbFaceSlimOn = ui.contouringCheckBox->isChecked();
    if (p.fbFaceSlimOn) p.fbFaceSlim = ui.contouringSpinBox->value();
    p.fbTeethOn = ui.whiteningCheckBox->isChecked();
    if (p.fbTeethOn) p.fbTeeth = ui.whiteningSpinBox->value();
    p.fbLipSharpOn = ui.sharpeningCheckBox->isChecked();
    if (p.fbLipSharpOn) {
        p.fbLipSharp = ui.sharpeningSpinBox->value();
        // A stored type without an entry stays as stored.
        if (ui.sharpeningTypeComboBox->currentIndex() >= 0)
            p.fbLipSharpType = ui.sharpeningTypeComboBox->currentIndex();
    }
    p.fbDepthVolumeOn = ui.depthAndVolumeCheckBox->isChecked();
    if (p.fbDepthVolumeOn) p.fbDepthVolume = ui.depthAndVolumeSpinBox->value();
    p.bPortraitLight = ui.facelightCheckBox->isChecked();
    if (p.bPortraitLight) {
        p.iPortraitLight = ui.facelightSpinBox->value();
        p.iPortraitLightDepth = ui.facelightDepthSpinBox->value();
        p.iPortraitLightFeather = ui.facelightFeatherSpinBox->value();
    }
}

void FaceWidget::readParams(const QLMVParams* params) {
    const bool wasBlocked = blockSignals(true);
    if (params && params->params && params->count() > 0) {
        Ui::FaceWidgetForm& ui = *m_ui;
        const LMVParams& p = params->params[0];
        ui.toolHeaderWidget->getEnablerButton()->setChecked(p.bGroupFace);
        ui.contouringCheckBox->setChecked(p.fbFaceSlimOn);
        ui.contouringSpinBox->setValue(p.fbFaceSlim);
        ui.contouringSlider->setValue(p.fbFaceSlim);
        ui.whiteningCheckBox->setChecked(p.fbTeethOn);
        ui.whiteningSpinBox->setValue(p.fbTeeth);
        ui.whiteningSlider->setValue(p.fbTeeth);
        ui.sharpeningCheckBox->setChecked(p.fbLipSharpOn);
        ui.sharpeningSpinBox->setValue(p.fbLipSharp);
        ui.sharpeningSlider->setValue(p.fbLipSharp);
        ui.sharpeningTypeComboBox->setCurrentIndex(
            entryIndex(ui.sharpeningTypeComboBox, p.fbLipSharpType));
        ui.depthAndVolumeCheckBox->setChecked(p.fbDepthVolumeOn);
        ui.depthAndVolumeSpinBox->setValue(p.fbDepthVolume);
        ui.depthAndVolumeSlider->setValue(p.fbDepthVolume);
        ui.facelightCheckBox->setChecked(p.bPortraitLight);
        ui.facelightSlider->setValue(p.iPortraitLight);
        ui.facelightSpinBox->setValue(p.iPortraitLight);
        ui.facelightDepthSlider->setValue(p.iPortraitLightDepth);
        ui.facelightDepthSpinBox->setValue(p.iPortraitLightDepth);
        ui.facelightFeatherSlider->setValue(p.iPortraitLightFeather);
        ui.facelightFeatherSpinBox->setValue(p.iPortraitLightFeather);
        setRetouchingEnabled(p.bComplexionAdjustment);
    }
    blockSignals(wasBlocked);
}

void FaceWidget::setRetouchingEnabled(bool enabled) {
    Ui::FaceWidgetForm& ui = *m_ui;
    const QString notCompatible = tr("Not compatible with Retouching 2.0");
    setRowAvailable(!enabled, notCompatible, ui.contouringCheckBox, ui.contouringLabel,
                    {ui.contouringSlider, ui.contouringSpinBox});
    setRowAvailable(!enabled, notCompatible, ui.sharpeningCheckBox, ui.sharpeningLabel,
                    {ui.sharpeningSlider, ui.sharpeningSpinBox, ui.sharpeningTypeComboBox});
    setRowAvailable(enabled, tr("Available in Retouching 2.0"), ui.depthAndVolumeCheckBox,
                    ui.depthAndVolumeLabel, {ui.depthAndVolumeSlider, ui.depthAndVolumeSpinBox});
}
