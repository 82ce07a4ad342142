/*
 * Wires the skin controls to the first parameter layer and back. The constructor sets up the form,
 * links and groups the rows, routes user edits into the changed signal and binds each control to
 * its LMVParams field; fillParams and readParams then only run those bindings on params[0].
 * Retouching cuts across this: while it is on, the smoothing area and type are locked, whether the
 * news comes from a layer being read or from the panel context.
 */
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
    // Each storedWhile follows the binding it qualifies, which is why fbSmoothOn is named three
    // times: for the amount, the area and the type. A further value that depends on a switch needs
    // its own.
    bindings()
        .bind(ui.toolHeaderWidget->getEnablerButton(), &LMVParams::bGroupSkin)
        .bind(ui.smoothCheckBox, &LMVParams::fbSmoothOn)
        .bind(ui.smoothSpinBox, ui.smoothSlider, &LMVParams::fbSmooth)
        .storedWhile(&LMVParams::fbSmoothOn)
        .bind(ui.areaComboBox, &LMVParams::fbSmoothMode)
        .storedWhile(&LMVParams::fbSmoothOn)
        .bind(ui.typeComboBox, &LMVParams::fbSmoothType)
        .storedWhile(&LMVParams::fbSmoothOn)
        .bind(ui.blemishCheckBox, &LMVParams::fbBlemishOn)
        .bind(ui.blemishSpinBox, ui.blemishSlider, &LMVParams::fbBlemish)
        .storedWhile(&LMVParams::fbBlemishOn)
        .bind(ui.shineCheckBox, &LMVParams::fbDeflashOn)
        .bind(ui.shineSpinBox, ui.shineSlider, &LMVParams::fbDeflash)
        .storedWhile(&LMVParams::fbDeflashOn);
    bindings().setDefaults(LMV::DEFAULT_PARAMS);
}

SkinWidget::~SkinWidget() = default;

// Pictures and texts pair up by position. In the type list, entry 0 shows the text "Subtle" with
// the "Default" picture and entry 1 the reverse, so reordering one list means reordering the
// other.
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
    bindings().fill(params->params[0]);
}

void SkinWidget::readParams(const QLMVParams* params) {
    // Keeps the earlier state so that a caller who had already blocked the panel's signals finds
    // them still blocked afterwards.
    const bool wasBlocked = blockSignals(true);
    if (params && params->params && params->count() > 0) {
        bindings().read(params->params[0]);
        // Has to follow the read, because the combo boxes are enabled according to the smoothing
        // check box that the read has just set.
        setRetouchingEnabled(params->params[0].bComplexionAdjustment);
    }
    blockSignals(wasBlocked);
}

// True locks the rows. The labels follow this flag alone, while the combo boxes also need
// smoothing to be checked: with retouching off and smoothing off, the labels are enabled and the
// combo boxes are not.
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

void SkinWidget::followContext(PanelContext& context) {
    connect(&context, &PanelContext::retouchRoadChanged, this, &SkinWidget::setRetouchingEnabled);
    // The signal tells only of later changes, so a road that is already on is applied here.
    if (context.retouchRoad()) setRetouchingEnabled(true);
}
