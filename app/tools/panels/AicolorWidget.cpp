/*
 * Switches the white balance values between automatic, taken from m_detected, and manual, taken
 * from the controls. The auto button holds that state: pressing it loads the detected values, and
 * a manual change of a row releases it. fillParams writes the state to the layer along with the
 * values, and readParams uses it to choose which of the two sources to show. imageChanged replaces
 * the detected values for each photograph, and m_hasDetected decides whether the button can be
 * pressed at all.
 */
#include "AicolorWidget.h"

#include <QAction>
#include <QSignalBlocker>
#include <cstring>

#include "PanelLayer.h"
#include "QLMVParams.h"
#include "ToolHeaderWidget.h"
#include "WheelEventFilter.h"
#include "ui_AicolorWidget.h"

AicolorWidget::AicolorWidget(QWidget* parent)
    : ParameterPanel(parent), ui(std::make_unique<Ui::AicolorWidget>()) {
    ui->setupUi(this);
    // Zeroed so that detectedParams() and the dp2_bEnable test in imageChanged have defined values
    // before the first photograph.
    std::memset(&m_detected, 0, sizeof m_detected);
    ui->toolHeaderWidget->setTitle(tr("AI White Balance"));
    ui->toolHeaderWidget->setHelpUrl(helpUrl(QStringLiteral("aicolor")));
    WheelEventFilter::installOnDescendants(this, this);
    setGroupEnabler(ui->toolHeaderWidget->getEnablerButton());
    addEnablerGroup({ui->densitySlider, ui->densitySpinBox});
    addEnablerGroup({ui->redSlider, ui->redSpinBox});
    addEnablerGroup({ui->greenSlider, ui->greenSpinBox});
    addEnablerGroup({ui->contrastSlider, ui->contrastSpinBox});
    addEnablerGroup({ui->blueSlider, ui->blueSpinBox});
    addEnablerGroup({ui->gammaSlider, ui->gammaSpinBox});
    addEnablerGroup({ui->saturationSlider, ui->saturationSpinBox});
    m_showAction = new QAction(this);
    setupShowButton(QStringLiteral("ShowAicolorTool"), m_showAction,
                    ui->toolHeaderWidget->getShowButton(), true);
    setupChangedConnections();
    bindings().bind(ui->toolHeaderWidget->getEnablerButton(), &LMVParams::dp2_bEnable);
    // The rows keep no slider defaults; the gamma row (a tenth per step, cut) is set by hand.
    m_rows.bind(ui->densitySpinBox, ui->densitySlider, &LMVParams::dp2_iDensity)
        .bind(ui->redSpinBox, ui->redSlider, &LMVParams::dp2_iDeltaR)
        .bind(ui->greenSpinBox, ui->greenSlider, &LMVParams::dp2_iDeltaG)
        .bind(ui->blueSpinBox, ui->blueSlider, &LMVParams::dp2_iDeltaB)
        .bind(ui->contrastSpinBox, ui->contrastSlider, &LMVParams::dp2_iContrast)
        .bind(ui->saturationSpinBox, ui->saturationSlider, &LMVParams::dp2_iSaturation);
    for (QWidget* widget : std::initializer_list<QWidget*>{
             ui->densityLabel, ui->densitySlider, ui->densitySpinBox, ui->contrastLabel,
             ui->contrastSlider, ui->contrastSpinBox, ui->gammaLabel, ui->gammaSlider,
             ui->gammaSpinBox, ui->saturationLabel, ui->saturationSlider, ui->saturationSpinBox})
        widget->hide();
    hide();
}

AicolorWidget::~AicolorWidget() = default;

void AicolorWidget::setupChangedConnections() {
    QAbstractButton* enabler = ui->toolHeaderWidget->getEnablerButton();
    // The clicked signal comes from the user's press and not from setChecked, so reading a layer
    // does not report a change. The flag covers slots that call readParams while changed is being
    // emitted: they leave the visibility alone, and the panel does not vanish under the press that
    // switched it off.
    connect(enabler, &QAbstractButton::clicked, this, [this] {
        m_inEnablerClick = true;
        emit changed(false);
        m_inEnablerClick = false;
    });
    // The slider counts tenths of gamma, so 22 stands for 2.2. Slider and spin box set each other,
    // and the exchange ends because setValue emits nothing when the value is already there.
    connect(ui->gammaSlider, &QAbstractSlider::valueChanged, this,
            [this](int value) { ui->gammaSpinBox->setValue(value / 10.0); });
    connect(ui->gammaSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            [this](double gamma) {
                // The cast cuts: a gamma of 1.25 gives 12.5 and so slider step 12.
                ui->gammaSlider->setValue(static_cast<int>(gamma * 10));
                emit changed(false);
            });
    // Queued, so manualChange runs from the event loop, after the code that changed the control
    // has finished.
    for (SliderWrapper* slider : {ui->densitySlider, ui->redSlider, ui->greenSlider, ui->blueSlider,
                                  ui->contrastSlider, ui->gammaSlider, ui->saturationSlider})
        connect(
            slider, &SliderWrapper::valueChanged, this,
            [this](int, bool moving) { manualChange(moving); }, Qt::QueuedConnection);
    for (SpinBoxWrapper* spin : {ui->densitySpinBox, ui->redSpinBox, ui->greenSpinBox,
                                 ui->blueSpinBox, ui->contrastSpinBox, ui->saturationSpinBox})
        connect(
            spin, &SpinBoxWrapper::valueChanged, this,
            [this](int, bool moving) { manualChange(moving); }, Qt::QueuedConnection);
    connect(ui->autoPushButton, &QPushButton::toggled, this, &AicolorWidget::automaticRequest);
}

// Any manual change ends the automatic state. The button is blocked while it is released, because
// its toggled signal would run automaticRequest and report a second change.
void AicolorWidget::manualChange(bool moving) {
    {
        const QSignalBlocker blocker(ui->autoPushButton);
        ui->autoPushButton->setChecked(false);
        ui->autoPushButton->setEnabled(m_hasDetected);
    }
    emit changed(moving);
}

// The detected values are in the controls before changed is emitted, so a slot that calls
// fillParams picks them up. While automatic is on, the button is checked and disabled; it is
// released by a manual change or by reading a manual layer.
void AicolorWidget::automaticRequest(bool on) {
    if (on) updateToLMVParams(&m_detected, true);
    {
        const QSignalBlocker blocker(ui->autoPushButton);
        ui->autoPushButton->setChecked(on);
        ui->autoPushButton->setEnabled(!on && m_hasDetected);
    }
    emit changed(false);
}

void AicolorWidget::fillParams(QLMVParams* stack) {
    LMVParams* layer = mainLayer(stack);
    if (!layer) return;
    bindings().fill(*layer);
    // This flag makes a later readParams show the detected values instead of the numbers stored
    // beside it.
    layer->dp2_bAuto = ui->autoPushButton->isChecked();
    layer->dp2_mode = 0;
    m_rows.fill(*layer);
    layer->dp2_fGamma = static_cast<float>(ui->gammaSpinBox->value());
}

void AicolorWidget::readParams(const QLMVParams* stack) {
    // Blocks the panel's own changed signal only; the controls' signals still run, and
    // updateToLMVParams relies on that for the gamma slider.
    const QSignalBlocker blocker(this);
    const LMVParams* layer = mainLayer(stack);
    if (!layer) return;
    bindings().read(*layer);
    if (!m_inEnablerClick) updateVisibility();
    // An automatic layer shows what was detected for the current photograph, even if the layer
    // holds other numbers.
    if (layer->dp2_bAuto)
        updateToLMVParams(&m_detected, true);
    else
        updateToLMVParams(layer, false);
}

void AicolorWidget::updateToLMVParams(const LMVParams* p, bool automatic) {
    const QSignalBlocker blocker(this);
    m_rows.read(*p);
    // The slider has to come first, since its signal sets the spin box to whole tenths. For 1.25
    // it goes to 12 and the box to 1.2; then the box gets 1.25 itself, as far as its decimals
    // allow, with its signals blocked so that it does not move the slider again.
    ui->gammaSlider->setValue(static_cast<int>(p->dp2_fGamma * 10.0f));
    {
        const QSignalBlocker gammaBlocker(ui->gammaSpinBox);
        ui->gammaSpinBox->setValue(p->dp2_fGamma);
    }
    {
        const QSignalBlocker buttonBlocker(ui->autoPushButton);
        ui->autoPushButton->setChecked(automatic);
        ui->autoPushButton->setEnabled(!automatic && m_hasDetected);
    }
    for (QWidget* control : std::initializer_list<QWidget*>{
             ui->densitySlider, ui->densitySpinBox, ui->redSlider, ui->redSpinBox, ui->greenSlider,
             ui->greenSpinBox, ui->blueSlider, ui->blueSpinBox, ui->contrastSlider,
             ui->contrastSpinBox, ui->gammaSlider, ui->gammaSpinBox, ui->saturationSlider,
             ui->saturationSpinBox})
        control->setEnabled(true);
}

void AicolorWidget::imageChanged(SharedLmvImage image) {
    // Another photograph's values must never stand for this one's.
    std::memset(&m_detected, 0, sizeof m_detected);
    // No image counts as nothing detected, and the values stay zero.
    m_hasDetected = image && image->fillWithDetectedAicolorParams(&m_detected);
    // In the automatic state the controls follow the new photograph, but only if its detected
    // values are enabled; otherwise they keep what they show. In the manual state the user's
    // values stay and only the button's availability changes.
    if (ui->autoPushButton->isChecked() && m_detected.dp2_bEnable)
        updateToLMVParams(&m_detected, true);
    else if (!ui->autoPushButton->isChecked())
        ui->autoPushButton->setEnabled(m_hasDetected);
}

void AicolorWidget::enableDevParams(bool on) {
    m_devParams = on;
    updateVisibility();
}

void AicolorWidget::updateVisibility() {
    setVisible(ui->toolHeaderWidget->getEnablerButton()->isChecked() || m_devParams);
}

void AicolorWidget::followContext(PanelContext& context) {
    connect(&context, &PanelContext::developerControlsChanged, this,
            &AicolorWidget::enableDevParams);
    // The signal tells of later changes only, so a state that is already on has to be taken over
    // here.
    if (context.developerControls()) enableDevParams(true);
}
