/*
 * Moves the exposure, contrast and other tone settings between the controls and the first layer of
 * a stack. Plain fields go through the binding table; those that depend on a set of buttons or on
 * a measurement are handled in fillParams and readParams. Automatic exposure ties the methods
 * together: postApply keeps the detector's measured value, and readParams shows it in place of the
 * stored strength while the automatic mode is on. A manual exposure change goes through
 * doDisableBASS, which unchecks the strength buttons, and the next fillParams with exposure on
 * turns that into ASSOn false.
 */
#include "ToneWidget.h"

#include <QAction>
#include <QButtonGroup>
#include <QToolButton>

#include "Environment.h"
#include "PanelWiring.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "ToolHeaderWidget.h"
#include "WheelEventFilter.h"
#include "ui_ToneWidget.h"

using PanelWiring::SignalBlock;

ToneWidget::ToneWidget(QWidget* parent)
    : ParameterPanel(parent), ui(std::make_unique<Ui::ToneWidgetForm>()) {
    // The form binds the header's reset button to on_resetParamsButton_clicked by its name.
    ui->setupUi(this);
    ToolHeaderWidget* header = ui->toolHeaderWidget;
    header->setTitle(tr("Tone"));
    header->setHelpUrl(helpUrl(QStringLiteral("tonegroup")));
    header->setResetParamsButtonVisible(true);

    ui->autoExposureWarningLabel->hide();
    setFixedWidth(305);

    // The form's own links: switches enable their rows, pairs follow each other.
    PanelWiring::enableWith(
        ui->exposureCheckBox,
        {ui->exposureLlabel, ui->exposureToneSlider, ui->exposureSpinBox, ui->exposureGroup,
         ui->FAELabel, ui->faeGroup, ui->minLabel, ui->minSlider, ui->minSpinBox, ui->maxLabel,
         ui->maxSlider, ui->maxSpinBox, ui->blackEnhanceLabel, ui->blackEnhanceSlider,
         ui->blackEnhanceSpin});
    PanelWiring::enableWith(ui->depthCheckBox,
                            {ui->depthLabel, ui->depthSlider, ui->depthSpinBox, ui->depthGroup});
    PanelWiring::enableWith(
        ui->positiveContrastCheckBox,
        {ui->contrastLabel, ui->positiveContrastSlider, ui->positiveContrastSpinBox});
    PanelWiring::enableWith(
        ui->lightDiffusionCheckBox,
        {ui->lightDiffusionLabel, ui->lightDiffusionSlider, ui->lightDiffusionSpin});
    PanelWiring::enableWith(ui->hiCheckBox, {ui->hiLabel, ui->hiSlider, ui->hiSpinBox});
    PanelWiring::enableWith(
        ui->localContrastCheckBox,
        {ui->localContrastLabel, ui->localContrastSlider, ui->localContrastSpinBox});
    PanelWiring::enableWith(ui->whitePointCheckBox,
                            {ui->whitePointLabel, ui->whitePointSlider, ui->whitePointSpinBox});
    PanelWiring::enableWith(ui->blackPointCheckBox,
                            {ui->blackPointLabel, ui->blackPointSlider, ui->blackPointSpinBox});
    PanelWiring::pair(ui->exposureToneSlider, ui->exposureSpinBox);
    PanelWiring::pair(ui->minSlider, ui->minSpinBox);
    PanelWiring::pair(ui->maxSlider, ui->maxSpinBox);
    PanelWiring::pair(ui->blackEnhanceSlider, ui->blackEnhanceSpin);
    PanelWiring::pair(ui->depthSlider, ui->depthSpinBox);
    PanelWiring::pair(ui->positiveContrastSlider, ui->positiveContrastSpinBox);
    PanelWiring::pair(ui->lightDiffusionSlider, ui->lightDiffusionSpin);
    PanelWiring::pair(ui->hiSlider, ui->hiSpinBox);
    PanelWiring::pair(ui->localContrastSlider, ui->localContrastSpinBox);
    PanelWiring::pair(ui->whitePointSlider, ui->whitePointSpinBox);
    PanelWiring::pair(ui->blackPointSlider, ui->blackPointSpinBox);
    // The two plain setters call each other back, but the echo ends at once because setting an
    // unchanged value emits nothing.
    connect(ui->DynRangeModeSlider, &QSlider::valueChanged, ui->DynRangeModeSpinBox,
            &QSpinBox::setValue);
    connect(ui->DynRangeModeSpinBox, qOverload<int>(&QSpinBox::valueChanged),
            ui->DynRangeModeSlider, &QSlider::setValue);
    connect(header, &ToolHeaderWidget::showButtonToggled, ui->groupBox, &QWidget::setVisible);
    // Disabling the box disables everything in it. When it is enabled again, a row that its own
    // switch has turned off stays off, so a row needs both switches on.
    connect(header, &ToolHeaderWidget::enablerButtonToggled, ui->groupBox, &QWidget::setEnabled);

    // Developer rows start hidden; followContext shows them if the context asks for it.
    enableDevParams(false);
    WheelEventFilter::installOnDescendants(this, this);

    // The reset button stays out of every enabler group: a filter would swallow its click.
    setGroupEnabler(header->getEnablerButton());
    addEnablerGroup({ui->exposureCheckBox, ui->exposureLlabel, ui->exposureToneSlider,
                     ui->exposureSpinBox, ui->lowButton, ui->medButton, ui->highButton,
                     ui->blackEnhanceSlider, ui->blackEnhanceSpin, ui->FAEOff, ui->FAEOn,
                     ui->maxSlider, ui->maxSpinBox, ui->minSlider, ui->minSpinBox});
    addEnablerGroup({ui->depthCheckBox, ui->depthLabel, ui->depthSlider, ui->depthSpinBox,
                     ui->highContrastButton, ui->highDefButton});
    addEnablerGroup({ui->lightDiffusionCheckBox, ui->lightDiffusionLabel, ui->lightDiffusionSpin,
                     ui->lightDiffusionSlider});
    // Labels only: a click switches the panel on.
    addEnablerGroup({ui->exposureLlabel, ui->depthLabel, ui->contrastLabel, ui->hiLabel,
                     ui->localContrastLabel, ui->whitePointLabel, ui->blackPointLabel});
    addEnablerGroup(
        {ui->whitePointCheckBox, ui->whitePointLabel, ui->whitePointSlider, ui->whitePointSpinBox});
    addEnablerGroup(
        {ui->blackPointCheckBox, ui->blackPointLabel, ui->blackPointSlider, ui->blackPointSpinBox});
    addEnablerGroup({ui->localContrastCheckBox, ui->localContrastLabel, ui->localContrastSpinBox,
                     ui->localContrastSlider});

    auto* showAction = new QAction(this);
    showAction->setShortcut(QKeySequence(Qt::Key_T));
    // T works while the panel's window is active, wherever in that window the focus is.
    showAction->setShortcutContext(Qt::WindowShortcut);
    setupShowButton(QStringLiteral("ShowToneTool"), showAction, header->getShowButton(), true);

    // The new maximum is in place before the button group reports the click.
    const std::pair<QAbstractButton*, int> maxima[] = {
        {ui->lowButton, 50}, {ui->medButton, 100}, {ui->highButton, 150}};
    for (const auto& entry : maxima) {
        // A copy for the lambda, which outlives the loop and its array.
        const int max = entry.second;
        // Listens to clicked, not toggled: readParams checks these buttons from code, and a toggle
        // handler would then overwrite the maximum it has just read with 50, 100 or 150.
        connect(entry.first, &QAbstractButton::clicked, entry.first, [this, max] {
            ui->maxSpinBox->setValue(max);
            ui->maxSlider->setValue(max);
        });
    }

    // Taking hold of the exposure handle, or finishing an entry in its spin box, counts as a
    // manual choice and ends the automatic mode. For the slider this happens on the press, before
    // the drag has moved the value.
    connect(ui->exposureToneSlider, &QSlider::sliderPressed, this, &ToneWidget::doDisableBASS);
    connect(ui->exposureSpinBox, &QAbstractSpinBox::editingFinished, this,
            &ToneWidget::doDisableBASS);

    setupChangedConnections();
    setupBindings();

    if (Environment::productProfile().toneWhiteBlackPoint) {
        auto* grid = ui->gridLayout;
        // The order in both arrays is the column order of the grid: switch, label, slider, spin
        // box. addWidget takes a widget out of its old cell, so the loop moves the two rows to 7
        // and 8.
        QWidget* const superContrast[] = {ui->localContrastCheckBox, ui->localContrastLabel,
                                          ui->localContrastSlider, ui->localContrastSpinBox};
        QWidget* const diffusion[] = {ui->lightDiffusionCheckBox, ui->lightDiffusionLabel,
                                      ui->lightDiffusionSlider, ui->lightDiffusionSpin};
        for (int column = 0; column < 4; ++column) {
            grid->addWidget(superContrast[column], 7, column);
            grid->addWidget(diffusion[column], 8, column);
        }
        ui->highContrastButton->setText(tr("Contrast"));
        ui->highDefButton->setText(tr("Definition"));
    } else {
        // The two rows are only hidden. Their bindings are made in either product line.
        PanelWiring::setVisible({ui->whitePointCheckBox, ui->whitePointLabel, ui->whitePointSlider,
                                 ui->whitePointSpinBox, ui->blackPointCheckBox, ui->blackPointLabel,
                                 ui->blackPointSlider, ui->blackPointSpinBox},
                                false);
    }
}

ToneWidget::~ToneWidget() = default;

void ToneWidget::setupChangedConnections() {
    auto finished = [this] { emit changed(false); };
    connect(ui->toolHeaderWidget->getEnablerButton(), &QAbstractButton::toggled, this, finished);
    PanelWiring::reportToggles(
        this, {ui->exposureCheckBox, ui->depthCheckBox, ui->lightDiffusionCheckBox,
               ui->positiveContrastCheckBox, ui->hiCheckBox, ui->localContrastCheckBox,
               ui->blackPointCheckBox, ui->whitePointCheckBox});
    // idClicked comes from real clicks only. The setChecked calls in readParams and doDisableBASS
    // therefore cause no report through these groups.
    for (QButtonGroup* group : {ui->depthButtonGroup, ui->exposureButtonGroup, ui->FAEButtonGroup})
        connect(group, &QButtonGroup::idClicked, this, finished);
    // Both halves of each pair report, here and in the next call. pair hands a value on through
    // the silent setters, so the half that merely follows adds no second report.
    PanelWiring::reportQueued(
        this,
        {ui->exposureToneSlider, ui->depthSlider, ui->blackEnhanceSlider, ui->lightDiffusionSlider,
         ui->positiveContrastSlider, ui->hiSlider, ui->localContrastSlider, ui->maxSlider,
         ui->minSlider, ui->whitePointSlider, ui->blackPointSlider});
    PanelWiring::reportQueued(
        this, {ui->exposureSpinBox, ui->depthSpinBox, ui->blackEnhanceSpin, ui->lightDiffusionSpin,
               ui->positiveContrastSpinBox, ui->hiSpinBox, ui->localContrastSpinBox, ui->maxSpinBox,
               ui->minSpinBox, ui->whitePointSpinBox, ui->blackPointSpinBox});
    // The dynamic-range pair echoes through plain setters, so the spin box sees every change,
    // from either control, exactly once.
    connect(ui->DynRangeModeSpinBox, qOverload<int>(&QSpinBox::valueChanged), this, finished);
}

void ToneWidget::setupBindings() {
    // The exposure strength, the automatic-strength and face-aware buttons, the contrast mode and
    // the dynamic-range mode are missing from this table on purpose of order: fillParams and
    // readParams handle them after the table has run. A new field needs one place or the other,
    // not both.
    bindings()
        .bind(ui->toolHeaderWidget->getEnablerButton(), &LMVParams::bGroupTone)
        .bind(ui->exposureCheckBox, &LMVParams::exposureOn)
        .bind(ui->maxSpinBox, ui->maxSlider, &LMVParams::governor)
        .noSliderDefault()
        .bind(ui->minSpinBox, ui->minSlider, &LMVParams::MinStrength)
        .noSliderDefault()
        .bind(ui->depthCheckBox, &LMVParams::contrastOn)
        .bind(ui->depthSpinBox, ui->depthSlider, &LMVParams::contrast, 100.0f)
        .storedWhile(&LMVParams::contrastOn)
        .bind(ui->lightDiffusionCheckBox, &LMVParams::lightDiffusionOn)
        .bind(ui->lightDiffusionSpin, ui->lightDiffusionSlider, &LMVParams::iLightDiffusion)
        .bind(ui->blackEnhanceSpin, ui->blackEnhanceSlider, &LMVParams::iBlackEnhance)
        .noSliderDefault()
        .bind(ui->positiveContrastCheckBox, &LMVParams::bFinishPositiveContrast)
        .bind(ui->positiveContrastSpinBox, ui->positiveContrastSlider,
              &LMVParams::iFinishPositiveContrast)
        .sliderDefault(0)
        .bind(ui->localContrastCheckBox, &LMVParams::bLocalContrast)
        .bind(ui->localContrastSpinBox, ui->localContrastSlider, &LMVParams::iLocalContrast)
        .sliderDefault(0)
        .bind(ui->hiSpinBox, ui->hiSlider, &LMVParams::iHighlightPreservation)
        .noSliderDefault()
        .bind(ui->hiCheckBox, &LMVParams::bHighlightPreservation)
        .bind(ui->whitePointCheckBox, &LMVParams::bToneWhitePoint)
        .bind(ui->whitePointSpinBox, ui->whitePointSlider, &LMVParams::iToneWhitePoint)
        .bind(ui->blackPointCheckBox, &LMVParams::bToneBlackPoint)
        .bind(ui->blackPointSpinBox, ui->blackPointSlider, &LMVParams::iToneBlackPoint);
    bindings().setDefaults(LMV::DEFAULT_PARAMS);
    // The exposure slider has no binding that could give it a default, so it is set here.
    ui->exposureToneSlider->setDefault(LMV::DEFAULT_PARAMS.strength);
}

// Changes visibility only. The controls keep their values and bindings while hidden.
void ToneWidget::enableDevParams(bool on) {
    PanelWiring::setVisible({ui->minLabel,
                             ui->minSlider,
                             ui->minSpinBox,
                             ui->maxLabel,
                             ui->maxSlider,
                             ui->maxSpinBox,
                             ui->blackEnhanceLabel,
                             ui->blackEnhanceSlider,
                             ui->blackEnhanceSpin,
                             ui->positiveContrastCheckBox,
                             ui->positiveContrastSlider,
                             ui->positiveContrastSpinBox,
                             ui->contrastLabel,
                             ui->hiCheckBox,
                             ui->hiSlider,
                             ui->hiSpinBox,
                             ui->hiLabel,
                             ui->DynRangeModeLabel,
                             ui->DynRangeModeSlider,
                             ui->DynRangeModeSpinBox},
                            on);
}

void ToneWidget::pressOnKeyboard() {
    ui->toolHeaderWidget->toggleShowButton();
}

// Unchecks the automatic-strength and face-aware buttons. It emits no changed itself, so the new
// state reaches the stack with the next fillParams.
void ToneWidget::doDisableBASS() {
    for (QButtonGroup* group : {ui->exposureButtonGroup, ui->FAEButtonGroup}) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for
        // the loop and put back afterwards.
        group->setExclusive(false);
        for (QAbstractButton* button : group->buttons())
            if (button->isChecked()) button->setChecked(false);
        group->setExclusive(true);
    }
}

void ToneWidget::fillParams(QLMVParams* stack) {
    if (!stack || !stack->params) return;
    LMVParams& p = stack->params[0];
    // Has to come first: the tests of exposureOn and contrastOn below read what the bindings have
    // just written.
    bindings().fill(p);
    // With exposure off, the strength, the automatic flag and its level all keep their stored
    // values.
    if (p.exposureOn) {
        p.strength = ui->exposureSpinBox->value();
        // The checked button gives the level: medium, for example, writes aggressive 1 and ASSOn
        // true. With none checked only ASSOn is cleared, and the last level stays in the layer.
        if (ui->highButton->isChecked()) {
            p.aggressive = 2;
            p.ASSOn = true;
        } else if (ui->medButton->isChecked()) {
            p.aggressive = 1;
            p.ASSOn = true;
        } else if (ui->lowButton->isChecked()) {
            p.aggressive = 0;
            p.ASSOn = true;
        } else {
            p.ASSOn = false;
        }
    }
    // With neither face-aware button checked (automatic exposure off) the stored choice stays.
    if (ui->FAEOn->isChecked() || ui->FAEOff->isChecked()) p.bFAE = ui->FAEOn->isChecked();
    // With the contrast switch off, or neither button checked, the stored mode stays.
    if (p.contrastOn) {
        if (ui->highContrastButton->isChecked())
            p.contrastMode = 0;
        else if (ui->highDefButton->isChecked())
            p.contrastMode = 1;
    }
    p.iDynamicRangeMode = ui->DynRangeModeSpinBox->value();
}

void ToneWidget::readParams(const QLMVParams* stack) {
    if (!stack || !stack->params) return;
    // The switches report directly when they are toggled, so the panel's signals are held while
    // stored values are shown.
    SignalBlock block(this);
    const LMVParams& p = stack->params[0];
    bindings().read(p);
    // With a stored strength of 80 and a measured 62, the automatic mode shows 62; without a
    // measurement, or with the mode off, it shows 80. fillParams takes the strength from the spin
    // box, so the number shown here is also the one stored next while exposure is on.
    const int exposure = p.ASSOn && m_autoExposureKnown ? m_autoExposure : p.strength;
    ui->exposureSpinBox->setValue(exposure);
    ui->exposureToneSlider->setValue(exposure);
    // Both buttons are set because unchecking the checked one of an exclusive pair has no effect;
    // checking its partner does the work. This must precede doDisableBASS below, which clears the
    // pair again when the automatic mode is off.
    ui->FAEOn->setChecked(p.bFAE);
    ui->FAEOff->setChecked(!p.bFAE);
    const bool limitsEditable = p.ASSOn;
    if (p.ASSOn) {
        QAbstractButton* const strengths[] = {ui->lowButton, ui->medButton, ui->highButton};
        // The level is used as an array index, so a value outside 0 to 2 leaves the buttons as
        // they are.
        if (p.aggressive >= 0 && p.aggressive <= 2) strengths[p.aggressive]->setChecked(true);
        ui->autoExposureWarningLabel->hide();
    } else {
        doDisableBASS();
        ui->autoExposureWarningLabel->setVisible(Environment::productProfile().autoExposureWarning);
    }
    // The limits can be edited only in the automatic mode. This has to follow the bindings' read,
    // because a toggle of the exposure switch enables or disables these same four controls.
    PanelWiring::setEnabled({ui->minSlider, ui->minSpinBox, ui->maxSlider, ui->maxSpinBox},
                            limitsEditable);
    // Any other stored mode leaves the two buttons unchanged.
    if (p.contrastMode == 1)
        ui->highDefButton->setChecked(true);
    else if (p.contrastMode == 0)
        ui->highContrastButton->setChecked(true);
    ui->DynRangeModeSlider->setValue(p.iDynamicRangeMode);
    ui->DynRangeModeSpinBox->setValue(p.iDynamicRangeMode);
}

// Shows the measured exposure after processing and remembers it for readParams. m_autoExposure
// counts only while m_autoExposureKnown is true. If the layer is not in automatic mode or the
// detector has no finished result, the flag is cleared and the next read shows the stored
// strength.
void ToneWidget::postApply(QLMVParams* stack, LMVDetector* detector) {
    SignalBlock block(this);
    if (stack && stack->params && stack->params[0].ASSOn && detector &&
        detector->bAutoExposureDone) {
        m_autoExposure = detector->iAutoexposure;
        ui->exposureSpinBox->setValue(m_autoExposure);
        ui->exposureToneSlider->setValue(m_autoExposure);
        m_autoExposureKnown = true;
    } else {
        m_autoExposureKnown = false;
    }
}

// Loads the default values into the controls only; they reach the stack with the next fillParams.
void ToneWidget::on_resetParamsButton_clicked() {
    // readParams also sets the panel's own switch from the defaults, so its state is kept here and
    // put back afterwards: a reset does not turn the panel on or off.
    const bool wasOn = ui->toolHeaderWidget->getEnablerButton()->isChecked();
    QLMVParams defaults(4);
    readParams(&defaults);
    ui->toolHeaderWidget->getEnablerButton()->setChecked(wasOn);
    // readParams works with the signals blocked, so the reset has to be reported here.
    emit changed(false);
}

void ToneWidget::followContext(PanelContext& context) {
    connect(&context, &PanelContext::developerControlsChanged, this, &ToneWidget::enableDevParams);
    // The connection reports later changes only, so controls that are already shown in the context
    // are switched on here. The constructor has taken care of the hidden state.
    if (context.developerControls()) enableDevParams(true);
}
