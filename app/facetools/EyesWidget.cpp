/*
 * Builds a panel of eye controls and keeps it in step with the first entry of a QLMVParams. The
 * constructor links check boxes, sliders and spin boxes into rows, fills the light shape list,
 * then connects the change reports and binds the controls to LMVParams fields. After that, edits
 * go out as changed(), fillParams() copies the controls into the parameters and readParams() loads
 * them back. The retouching flag, taken from the parameters or from the PanelContext, decides
 * whether the catchlights row can be used.
 */
#include "EyesWidget.h"

#include <QAction>

#include "FaceToolRows.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "ui_EyesWidget.h"

using namespace FaceToolRows;

EyesWidget::EyesWidget(QWidget* parent) : ParameterPanel(parent), m_ui(new Ui::EyesWidgetForm) {
    Ui::EyesWidgetForm& ui = *m_ui;
    ui.setupUi(this);
    linkRow(ui.enhanceCheckBox, ui.enhanceSlider, ui.enhanceSpinBox);
    linkRow(ui.enlargeCheckBox, ui.enlargeSlider, ui.enlargeSpinBox);
    linkRow(ui.darkCirclesCheckBox, ui.darkCirclesSlider, ui.darkCirclesSpinBox);
    linkRow(ui.catchlightsCheckBox, ui.catchlightsSlider, ui.catchlightsSpinBox,
            {ui.catchlightsComboBox});

    setupPanel(this, ui.toolHeaderWidget, ui.groupBox, tr("Brivo Eyes"),
               QStringLiteral("eyesgroup"));
    populateVisualComboBox();
    setGroupEnabler(ui.toolHeaderWidget->getEnablerButton());
    addEnablerGroup({ui.autoRedeyeCheckBox, ui.label_5});
    addEnablerGroup({ui.enhanceCheckBox, ui.label, ui.enhanceSlider, ui.enhanceSpinBox,
                     ui.toolHeaderWidget->getResetParamsButton()});
    addEnablerGroup({ui.enlargeCheckBox, ui.label_2, ui.enlargeSlider, ui.enlargeSpinBox});
    addEnablerGroup(
        {ui.darkCirclesCheckBox, ui.label_3, ui.darkCirclesSlider, ui.darkCirclesSpinBox});
    addEnablerGroup({ui.catchlightsCheckBox, ui.catchlightsLabel, ui.catchlightsSlider,
                     ui.catchlightsSpinBox, ui.catchlightsComboBox});
    setupShowButton(QStringLiteral("ShowEyesTool"), showAction(this, QStringLiteral("E")),
                    ui.toolHeaderWidget->getShowButton(), true);
    // Connected after the list is filled and its entry chosen, so neither step emits changed()
    // during construction.
    setupChangedConnections();
    setupBindings();
}

// Defined here because the header only forward-declares the form class, and unique_ptr needs the
// complete type to delete it.
EyesWidget::~EyesWidget() = default;

void EyesWidget::populateVisualComboBox() {
    populate(m_ui->catchlightsComboBox, QStringLiteral("EYES"),
             {QStringLiteral("Umbrella"), QStringLiteral("Ringlight"), QStringLiteral("Softbox"),
              QStringLiteral("BeautyDish"), QStringLiteral("Outdoors")},
             {tr("Umbrella"), tr("Ringlight"), tr("Softbox"), tr("Beauty Dish"), tr("Outdoors")});
    // Starts on "Outdoors". The binding adds 1 to the index, so entry 4 corresponds to mode 5.
    m_ui->catchlightsComboBox->setCurrentIndex(4);
}

void EyesWidget::setupChangedConnections() {
    Ui::EyesWidgetForm& ui = *m_ui;
    const Report report = [this](bool moving) { emit changed(moving); };
    reportToggles(
        this,
        {ui.toolHeaderWidget->getEnablerButton(), ui.autoRedeyeCheckBox, ui.enhanceCheckBox,
         ui.enlargeCheckBox, ui.darkCirclesCheckBox, ui.catchlightsCheckBox},
        {ui.catchlightsComboBox}, report);
    reportValues(
        this, {ui.enhanceSlider, ui.enlargeSlider, ui.darkCirclesSlider, ui.catchlightsSlider},
        {ui.enhanceSpinBox, ui.enlargeSpinBox, ui.darkCirclesSpinBox, ui.catchlightsSpinBox},
        report);
}

void EyesWidget::setupBindings() {
    const Ui::EyesWidgetForm& ui = *m_ui;
    // Each storedWhile() qualifies the bind() just before it, so a value and its on flag must stay
    // together when rows are added or moved.
    bindings()
        .bind(ui.toolHeaderWidget->getEnablerButton(), &LMVParams::bGroupEyes)
        .bind(ui.autoRedeyeCheckBox, &LMVParams::redeye)
        .bind(ui.enhanceCheckBox, &LMVParams::fbEyeEnhanceOn)
        .bind(ui.enhanceSpinBox, ui.enhanceSlider, &LMVParams::fbEyeEnhance)
        .storedWhile(&LMVParams::fbEyeEnhanceOn)
        .bind(ui.enlargeCheckBox, &LMVParams::fbEyeEnlargeOn)
        .bind(ui.enlargeSpinBox, ui.enlargeSlider, &LMVParams::fbEyeEnlarge)
        .storedWhile(&LMVParams::fbEyeEnlargeOn)
        .bind(ui.darkCirclesCheckBox, &LMVParams::fbEyeCirclesOn)
        .bind(ui.darkCirclesSpinBox, ui.darkCirclesSlider, &LMVParams::fbEyeCircles)
        .storedWhile(&LMVParams::fbEyeCirclesOn)
        .bind(ui.catchlightsCheckBox, &LMVParams::fbCatchlightOn)
        .bind(ui.catchlightsSpinBox, ui.catchlightsSlider, &LMVParams::fbCatchlight)
        .storedWhile(&LMVParams::fbCatchlightOn)
        // The light shapes stand for 1, 2, ...
        .bind(ui.catchlightsComboBox, &LMVParams::fbCatchlightMode, 1)
        .storedWhile(&LMVParams::fbCatchlightOn);
    bindings().setDefaults(LMV::DEFAULT_PARAMS);
}

void EyesWidget::fillParams(QLMVParams* params) {
    // A null or empty parameter set is left alone; otherwise only entry 0 is written.
    if (!params || !params->params || params->count() < 1) return;
    bindings().fill(params->params[0]);
}

void EyesWidget::readParams(const QLMVParams* params) {
    // Toggles and list choices report at once, so blocking this panel's signals keeps their
    // changes during the load from going out as changed(). The earlier state is put back at the
    // end, which preserves a block set by the caller.
    const bool wasBlocked = blockSignals(true);
    if (params && params->params && params->count() > 0) {
        bindings().read(params->params[0]);
        // Must follow read(): loading may toggle the catchlights box, and its linkRow() handler
        // then enables the values whatever the engine. This call settles the row from the box's
        // new state.
        setRetouchingEnabled(params->params[0].bComplexionAdjustment);
    }
    blockSignals(wasBlocked);
}

void EyesWidget::setRetouchingEnabled(bool enabled) {
    Ui::EyesWidgetForm& ui = *m_ui;
    setRowAvailable(!enabled, tr("Not compatible with Retouching 2.0"), ui.catchlightsCheckBox,
                    ui.catchlightsLabel,
                    {ui.catchlightsSlider, ui.catchlightsSpinBox, ui.catchlightsComboBox});
}

void EyesWidget::followContext(PanelContext& context) {
    connect(&context, &PanelContext::retouchRoadChanged, this, &EyesWidget::setRetouchingEnabled);
    // The signal only tells of later changes, so a road that is already on has to be applied here.
    if (context.retouchRoad()) setRetouchingEnabled(true);
}
