#include "SkinWidget.h"

#include <QAction>
#include <QToolButton>

#include "FaceToolRows.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "ui_SkinWidget.h"

using namespace FaceToolRows;

SkinWidget::SkinWidget(QWidget* parent) : ParameterPanel(parent), m_ui(new Ui::SkinWidgetForm) {
    Ui::SkinWidgetForm& ui = *m_ui;
    ui.setupUi(this);
    linkRow(ui.smoothCheckBox, ui.smoothSlider, ui.smoothSpinBox,
            {ui.areaComboBox, ui.typeComboBox});
    linkRow(ui.blemishCheckBox, ui.blemishSlider, ui.blemishSpinBox);
    linkRow(ui.shineCheckBox, ui.shineSlider, ui.shineSpinBox);

    setupPanel(this, ui.toolHeaderWidget, ui.groupBox, tr("Skin Tone"),
               QStringLiteral("skingroup"));
    populateVisualCombobox();
    setGroupEnabler(ui.toolHeaderWidget->getEnablerButton());
    addEnablerGroup({ui.smoothCheckBox, ui.smoothLabel, ui.smoothSlider, ui.smoothSpinBox,
                     ui.areaComboBox, ui.typeComboBox});
    addEnablerGroup({ui.blemishCheckBox, ui.label_4, ui.blemishSlider, ui.blemishSpinBox});
    addEnablerGroup({ui.shineCheckBox, ui.label_6, ui.shineSlider, ui.shineSpinBox});
    setupShowButton(QStringLiteral("ShowSkinTool"), showAction(this, QStringLiteral("S")),
                    ui.toolHeaderWidget->getShowButton(), true);

    const Report report = [this](bool moving) { emit changed(moving); };
    reportToggles(this,
                  {ui.toolHeaderWidget->getEnablerButton(), ui.smoothCheckBox, ui.blemishCheckBox,
                   ui.shineCheckBox},
                  {ui.areaComboBox, ui.typeComboBox}, report);
    reportValues(this, {ui.smoothSlider, ui.blemishSlider, ui.shineSlider},
                 {ui.smoothSpinBox, ui.blemishSpinBox, ui.shineSpinBox}, report);
    const LMVParams& d = LMV::DEFAULT_PARAMS;
    ui.smoothSlider->setDefault(d.fbSmooth);
    ui.blemishSlider->setDefault(d.fbBlemish);
    ui.shineSlider->setDefault(d.fbDeflash);
}

SkinWidget::~SkinWidget() = default;

void SkinWidget::populateVisualCombobox() {
    populate(m_ui->areaComboBox, QStringLiteral("SKINTONINGAREA"),
             {QStringLiteral("Face"), QStringLiteral("FullBody")},
             {tr("Face Only"), tr("Full Body")});
    // The pictures of "Subtle" and "Default" are each other's on purpose.
    populate(m_ui->typeComboBox, QStringLiteral("SKINSMOOTHINGTYPE"),
             {QStringLiteral("Default"), QStringLiteral("Subtle"), QStringLiteral("Smooth")},
             {tr("Subtle"), tr("Default"), tr("Super Smooth")});
}

void SkinWidget::pressOnKeyboard() {
    m_ui->toolHeaderWidget->getShowButton()->click();
}

void SkinWidget::fillParams(QLMVParams* params) {
    if (!params || !params->params || params->count() < 1) return;
    const Ui::SkinWidgetForm& ui = *m_ui;
    LMVParams& p = params->params[0];
    p.bGroupSkin = ui.toolHeaderWidget->getEnablerButton()->isChecked();
    p.fbSmoothOn = ui.smoothCheckBox->isChecked();
    if (p.fbSmoothOn) {
        p.fbSmooth = ui.smoothSpinBox->value();
        // A stored area or type without an entry stays as stored.
        if (ui.areaComboBox->currentIndex() >= 0) p.fbSmoothMode = ui.areaComboBox->currentIndex();
        if (ui.typeComboBox->currentIndex() >= 0) p.fbSmoothType = ui.typeComboBox->currentIndex();
    }
    p.fbBlemishOn = ui.blemishCheckBox->isChecked();
    if (p.fbBlemishOn) p.fbBlemish = ui.blemishSpinBox->value();
    p.fbDeflashOn = ui.shineCheckBox->isChecked();
    if (p.fbDeflashOn) p.fbDeflash = ui.shineSpinBox->value();
}

void SkinWidget::readParams(const QLMVParams* params) {
    const bool wasBlocked = blockSignals(true);
    if (params && params->params && params->count() > 0) {
        Ui::SkinWidgetForm& ui = *m_ui;
        const LMVParams& p = params->params[0];
        ui.toolHeaderWidget->getEnablerButton()->setChecked(p.bGroupSkin);
        ui.smoothCheckBox->setChecked(p.fbSmoothOn);
        ui.smoothSpinBox->setValue(p.fbSmooth);
        ui.smoothSlider->setValue(p.fbSmooth);
        ui.areaComboBox->setCurrentIndex(entryIndex(ui.areaComboBox, p.fbSmoothMode));
        ui.typeComboBox->setCurrentIndex(entryIndex(ui.typeComboBox, p.fbSmoothType));
        ui.blemishCheckBox->setChecked(p.fbBlemishOn);
        ui.blemishSpinBox->setValue(p.fbBlemish);
        ui.blemishSlider->setValue(p.fbBlemish);
        ui.shineCheckBox->setChecked(p.fbDeflashOn);
        ui.shineSpinBox->setValue(p.fbDeflash);
        ui.shineSlider->setValue(p.fbDeflash);
        setRetouchingEnabled(p.bComplexionAdjustment);
    }
    blockSignals(wasBlocked);
}

void SkinWidget::setRetouchingEnabled(bool enabled) {
    Ui::SkinWidgetForm& ui = *m_ui;
    const QString tip = enabled ? tr("Not compatible with Retouching 2.0") : QString();
    for (QWidget* label :
         {static_cast<QWidget*>(ui.areaLabel), static_cast<QWidget*>(ui.typeLabel)}) {
        label->setEnabled(!enabled);
        label->setToolTip(tip);
    }
    for (QWidget* combo :
         {static_cast<QWidget*>(ui.areaComboBox), static_cast<QWidget*>(ui.typeComboBox)}) {
        combo->setEnabled(!enabled && ui.smoothCheckBox->isChecked());
        combo->setToolTip(tip);
    }
}
