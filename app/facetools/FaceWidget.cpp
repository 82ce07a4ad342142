/*
 * Builds a panel of face controls and exchanges their values with the first entry of a QLMVParams.
 * Construction links the rows, fills the sharpening type list, connects the reports and then
 * creates the bindings that fillParams() and readParams() rely on. User edits leave as changed(),
 * with a flag that tells whether the value is still moving. The retouching flag switches rows in
 * opposite directions: contouring and sharpening give way when it is on, while depth and volume
 * becomes available.
 */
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
    // The one face light box governs three value pairs, so the depth and feather controls are
    // passed as extras and follow its toggles.
    linkRow(ui.facelightCheckBox, ui.facelightSlider, ui.facelightSpinBox,
            {ui.facelightDepthSlider, ui.facelightDepthSpinBox, ui.facelightFeatherSlider,
             ui.facelightFeatherSpinBox});
    // Depth and feather have no check box of their own; null links just the slider with its spin
    // box.
    linkRow(nullptr, ui.facelightDepthSlider, ui.facelightDepthSpinBox);
    linkRow(nullptr, ui.facelightFeatherSlider, ui.facelightFeatherSpinBox);

    setupPanel(this, ui.toolHeaderWidget, ui.groupBox, tr("Brivo Face"),
               QStringLiteral("facegroup"));
    // Filled before the change connections exist, so adding the first entry, which moves the
    // current index, emits no changed().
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
    // Hidden, but still linked, reported and bound like the other rows, so the face light fields
    // remain part of the bindings.
    for (QWidget* widget : faceLight) widget->hide();

    setupShowButton(QStringLiteral("ShowFaceTool"), showAction(this, QStringLiteral("F")),
                    ui.toolHeaderWidget->getShowButton(), true);
    setupChangedConnections();
    setupBindings();
}

// Kept out of the header, where the form class need not be complete, because deleting m_ui
// requires its full definition.
FaceWidget::~FaceWidget() = default;

void FaceWidget::populateVisualComboBox() {
    // The order of the entries matters: the index is bound to fbLipSharpType with no offset, so
    // moving an entry would change the meaning of stored values.
    populate(m_ui->sharpeningTypeComboBox, QStringLiteral("LIPS"),
             {QStringLiteral("Fine"), QStringLiteral("Medium"), QStringLiteral("Coarse")},
             {tr("Fine"), tr("Medium"), tr("Coarse")});
}

void FaceWidget::setupChangedConnections() {
    Ui::FaceWidgetForm& ui = *m_ui;
    // The callback is copied into each connection, and the connections use the panel as context,
    // so they end with it and the captured `this` stays valid.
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

void FaceWidget::setupBindings() {
    const Ui::FaceWidgetForm& ui = *m_ui;
    // storedWhile() and noSliderDefault() qualify the bind() they follow. The sharpening amount
    // and type are two binds under one flag, so each needs its own storedWhile(); the same goes
    // for the three face light values under bPortraitLight.
    bindings()
        .bind(ui.toolHeaderWidget->getEnablerButton(), &LMVParams::bGroupFace)
        .bind(ui.contouringCheckBox, &LMVParams::fbFaceSlimOn)
        .bind(ui.contouringSpinBox, ui.contouringSlider, &LMVParams::fbFaceSlim)
        .storedWhile(&LMVParams::fbFaceSlimOn)
        .bind(ui.whiteningCheckBox, &LMVParams::fbTeethOn)
        .bind(ui.whiteningSpinBox, ui.whiteningSlider, &LMVParams::fbTeeth)
        .storedWhile(&LMVParams::fbTeethOn)
        .bind(ui.sharpeningCheckBox, &LMVParams::fbLipSharpOn)
        .bind(ui.sharpeningSpinBox, ui.sharpeningSlider, &LMVParams::fbLipSharp)
        .storedWhile(&LMVParams::fbLipSharpOn)
        .bind(ui.sharpeningTypeComboBox, &LMVParams::fbLipSharpType)
        .storedWhile(&LMVParams::fbLipSharpOn)
        .bind(ui.depthAndVolumeCheckBox, &LMVParams::fbDepthVolumeOn)
        .bind(ui.depthAndVolumeSpinBox, ui.depthAndVolumeSlider, &LMVParams::fbDepthVolume)
        .storedWhile(&LMVParams::fbDepthVolumeOn)
        // The face light rows (hidden) keep no slider defaults.
        .bind(ui.facelightCheckBox, &LMVParams::bPortraitLight)
        .bind(ui.facelightSpinBox, ui.facelightSlider, &LMVParams::iPortraitLight)
        .storedWhile(&LMVParams::bPortraitLight)
        .noSliderDefault()
        .bind(ui.facelightDepthSpinBox, ui.facelightDepthSlider, &LMVParams::iPortraitLightDepth)
        .storedWhile(&LMVParams::bPortraitLight)
        .noSliderDefault()
        .bind(ui.facelightFeatherSpinBox, ui.facelightFeatherSlider,
              &LMVParams::iPortraitLightFeather)
        .storedWhile(&LMVParams::bPortraitLight)
        .noSliderDefault();
    // Comes after the whole chain, so the defaults are given when all the controls are bound.
    bindings().setDefaults(LMV::DEFAULT_PARAMS);
}

void FaceWidget::fillParams(QLMVParams* params) {
    // Nothing is written when there is no parameter entry; further entries beyond the first are
    // never touched.
    if (!params || !params->params || params->count() < 1) return;
    bindings().fill(params->params[0]);
}

void FaceWidget::readParams(const QLMVParams* params) {
    // Holds back the changed() that toggles and the type list would emit while they are being
    // loaded. Restoring the earlier state, not plain false, keeps a block set by the caller in
    // force.
    const bool wasBlocked = blockSignals(true);
    if (params && params->params && params->count() > 0) {
        bindings().read(params->params[0]);
        // Has to come after read(). setRowAvailable() looks at the boxes just loaded, and toggles
        // during the load may have enabled sliders in rows that the engine rules out.
        setRetouchingEnabled(params->params[0].bComplexionAdjustment);
    }
    blockSignals(wasBlocked);
}

// With true, contouring and sharpening are disabled with a tooltip, and depth and volume is
// enabled, its values only if its box is checked. With false it is the other way round. Whitening
// and face light are left as they are.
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

void FaceWidget::followContext(PanelContext& context) {
    // With the panel as receiver, Qt drops the connection when either the panel or the context is
    // destroyed.
    connect(&context, &PanelContext::retouchRoadChanged, this, &FaceWidget::setRetouchingEnabled);
    // A road switched on before this call sends no signal any more, so its state is read once
    // here.
    if (context.retouchRoad()) setRetouchingEnabled(true);
}
