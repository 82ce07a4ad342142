/*
 * Builds the form, ties its controls to each other and registers which control carries which
 * LMVParams field. fillParams then writes the panel into layer 0 of a stack and readParams loads
 * the panel from it. The noise preset stays outside the bindings and is carried by hand in both,
 * because a stored number can lie outside the drop-down. After a correction, postApply takes the
 * detector's verdict for the layer's preset and sets which noise controls can be used.
 */
#include "DetailsWidget.h"

#include <QAction>
#include <QToolButton>

#include "PanelWiring.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "ToolHeaderWidget.h"
#include "VisualComboBox.h"
#include "WheelEventFilter.h"
#include "ui_DetailsWidget.h"

using PanelWiring::SignalBlock;

DetailsWidget::DetailsWidget(QWidget* parent)
    : ParameterPanel(parent), ui(std::make_unique<Ui::DetailsWidgetForm>()) {
    ui->setupUi(this);
    setFixedWidth(305);
    ToolHeaderWidget* header = ui->toolHeaderWidget;
    header->setTitle(tr("Details"));
    header->setHelpUrl(helpUrl(QStringLiteral("detailsgroup")));
    WheelEventFilter::installOnDescendants(this, this);

    // The order of the rows matters: the row index is stored as presetNumber, and noiseDetectedFor
    // tests for 3 and 4, here "Camera Phone" and "Strongest". Moving a row would change the
    // meaning of stored presets. QT_TR_NOOP only marks the captions for translation; tr() in the
    // loop looks them up.
    const struct {
        const char* caption;
        const char* picture;
    } presets[kNoisePresets] = {{QT_TR_NOOP("Default"), "Default"},
                                {QT_TR_NOOP("Portrait"), "Face"},
                                {QT_TR_NOOP("Night"), "NightSky"},
                                {QT_TR_NOOP("Camera Phone"), "CameraPhone"},
                                {QT_TR_NOOP("Strongest"), "Strongest"}};
    for (const auto& preset : presets) {
        const QString picture = QLatin1String(preset.picture);
        ui->noiseComboBox->addVisualItem(
            tr(preset.caption), VisualComboBox::pictureFile(QStringLiteral("NOISE"), picture, true),
            VisualComboBox::pictureFile(QStringLiteral("NOISE"), picture, false));
    }

    // The form's own links.
    connect(header, &ToolHeaderWidget::showButtonToggled, ui->groupBoxMiddle, &QWidget::setVisible);
    connect(header, &ToolHeaderWidget::enablerButtonToggled, ui->groupBoxMiddle,
            &QWidget::setEnabled);
    PanelWiring::pair(ui->strengthSlider2, ui->strengthSpinBox);
    PanelWiring::pair(ui->detailsSlider, ui->detailsSpinBox);
    PanelWiring::pair(ui->sharpeningThresholdSlider, ui->sharpeningThresholdSpinBox);
    // The sharpening spin box does not drive its slider.
    connect(ui->sharpeningSlider, &QSlider::valueChanged, ui->sharpeningSpinBox,
            &SpinBoxWrapper::setValue);
    // The radius slider sets the spin box silently: the slider's own reports carry the drag.
    connect(ui->sharpeningRadiousSlider, &QSlider::valueChanged, ui->sharpeningRadiousSpinBox,
            [this](int value) {
                // Slider 25 shows as 2.5. The former blocking state is put back rather than plain
                // false, so a block set by a caller survives. Without the block, each drag step
                // would also reach the immediate changed(false) connection of the spin box below,
                // past the queued report.
                const bool blocked = ui->sharpeningRadiousSpinBox->blockSignals(true);
                ui->sharpeningRadiousSpinBox->setValue(value / 10.0);
                ui->sharpeningRadiousSpinBox->blockSignals(blocked);
            });
    PanelWiring::enableWith(ui->sharpeningCheckBox,
                            {ui->sharpeningSlider, ui->sharpeningSpinBox,
                             ui->sharpeningRadiousSlider, ui->sharpeningRadiousSpinBox,
                             ui->sharpeningThresholdSlider, ui->sharpeningThresholdSpinBox});
    PanelWiring::enableWith(
        ui->noiseCheckBox,
        {ui->noiseComboBox, ui->strengthLabel, ui->strengthSlider2, ui->strengthSpinBox,
         ui->detailsLabel, ui->detailsSlider, ui->detailsSpinBox});

    // The reset button stays out of every enabler group: a filter would swallow its click.
    setGroupEnabler(header->getEnablerButton());
    addEnablerGroup({ui->sharpeningCheckBox, ui->label_2, ui->sharpeningSlider,
                     ui->sharpeningSpinBox, ui->sharpeningRadiousSlider,
                     ui->sharpeningRadiousSpinBox, ui->sharpeningThresholdSlider,
                     ui->sharpeningThresholdSpinBox});
    addEnablerGroup({ui->noiseCheckBox, ui->label_3, ui->noiseComboBox, ui->strengthSlider2,
                     ui->strengthSpinBox, ui->detailsSlider, ui->detailsSpinBox});

    PanelWiring::reportQueued(this, {ui->sharpeningSlider, ui->strengthSlider2, ui->detailsSlider,
                                     ui->sharpeningRadiousSlider, ui->sharpeningThresholdSlider});
    // The radius spin box is absent here because it is a QDoubleSpinBox; it gets its own
    // connection below.
    PanelWiring::reportQueued(this, {ui->sharpeningSpinBox, ui->strengthSpinBox, ui->detailsSpinBox,
                                     ui->sharpeningThresholdSpinBox});
    auto finished = [this] { emit changed(false); };
    PanelWiring::reportToggles(
        this, {header->getEnablerButton(), ui->sharpeningCheckBox, ui->noiseCheckBox});
    connect(ui->sharpeningRadiousSpinBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            finished);
    // Connected after the presets were added, so filling the list reports no change.
    connect(ui->noiseComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this, finished);

    bindings()
        .bind(header->getEnablerButton(), &LMVParams::bGroupDetails)
        .bind(ui->sharpeningCheckBox, &LMVParams::sharpenOn)
        .bind(ui->sharpeningSpinBox, ui->sharpeningSlider, &LMVParams::shrp_scal_1, 100.0f)
        .storedWhile(&LMVParams::sharpenOn)
        .bind(ui->noiseCheckBox, &LMVParams::noiseRemovalOn)
        .bind(ui->strengthSpinBox, ui->strengthSlider2, &LMVParams::noiseStrength)
        .bind(ui->detailsSpinBox, ui->detailsSlider, &LMVParams::noiseDetail)
        .bind(ui->sharpeningRadiousSpinBox, ui->sharpeningRadiousSlider, &LMVParams::fSharpenRadius,
              10.0f)
        .bind(ui->sharpeningThresholdSpinBox, ui->sharpeningThresholdSlider,
              &LMVParams::iSharpenThreshold);
    bindings().setDefaults(LMV::DEFAULT_PARAMS);

    // With the window-wide context, D works wherever the focus is in the window, not just inside
    // this panel.
    auto* showAction = new QAction(this);
    showAction->setShortcut(QKeySequence(Qt::Key_D));
    showAction->setShortcutContext(Qt::WindowShortcut);
    setupShowButton(QStringLiteral("ShowDetailsTool"), showAction, header->getShowButton(), true);
}

// Defaulted here and not in the header, where Ui::DetailsWidgetForm is only declared: unique_ptr
// needs the complete type to delete it.
DetailsWidget::~DetailsWidget() = default;

void DetailsWidget::pressOnKeyboard() {
    ui->toolHeaderWidget->toggleShowButton();
}

// A null stack, or one without layers, is left alone.
void DetailsWidget::fillParams(QLMVParams* stack) {
    if (!stack || !stack->params) return;
    LMVParams& p = stack->params[0];
    bindings().fill(p);
    // A stored preset the drop-down does not offer is kept.
    const int preset = ui->noiseComboBox->currentIndex();
    // Runs after the bindings, so noiseRemovalOn is already the check box's new value. With noise
    // removal off, the layer keeps its old preset. A stored 7, for example, is shown by readParams
    // as no selection (-1); the test for preset >= 0 then leaves the 7 in place here.
    if (p.noiseRemovalOn && preset >= 0 && preset < kNoisePresets) p.presetNumber = preset;
}

void DetailsWidget::readParams(const QLMVParams* stack) {
    SignalBlock block(this);
    if (!stack || !stack->params) return;
    const LMVParams& p = stack->params[0];
    bindings().read(p);
    ui->noiseComboBox->setCurrentIndex(
        p.presetNumber >= 0 && p.presetNumber < kNoisePresets ? p.presetNumber : -1);
}

// Any number other than 3 or 4, even one outside the list, uses the first test. With
// bNoiseDetected false and bNoiseDetected5 true, preset 2 gives false and preset 3 gives true.
bool DetailsWidget::noiseDetectedFor(const LMVDetector& detector, int noisePreset) {
    return noisePreset == 3 || noisePreset == 4 ? detector.bNoiseDetected5
                                                : detector.bNoiseDetected;
}

// Without a detector nothing changes. Without a layer, preset 0 is assumed, so the first test
// decides, and the check box keeps its tick.
void DetailsWidget::postApply(QLMVParams* stack, LMVDetector* detector) {
    SignalBlock block(this);
    if (!detector) return;
    // The verdict of the test whose noise the layer's preset removes.
    const int preset = stack && stack->params ? stack->params[0].presetNumber : 0;
    if (noiseDetectedFor(*detector, preset)) {
        ui->noiseDetectedLabel->setText(tr("Noise has been detected."));
        ui->noiseCheckBox->setEnabled(true);
        if (stack && stack->params) {
            const bool on = stack->params[0].noiseRemovalOn;
            ui->noiseCheckBox->setChecked(on);
            // Needed besides setChecked, which emits toggled only when the state changes. After an
            // earlier "no noise" verdict had disabled these four while the box stayed ticked,
            // setChecked(true) alone would leave them disabled.
            PanelWiring::setEnabled(
                {ui->strengthSlider2, ui->strengthSpinBox, ui->detailsSlider, ui->detailsSpinBox},
                on);
        }
    } else {
        ui->noiseDetectedLabel->setText(tr("No noise has been detected."));
        // The drop-down stays usable because the verdict depends on the preset. The check box is
        // disabled but keeps its tick, so the noise setting itself is not altered by the verdict.
        ui->noiseComboBox->setEnabled(true);
        PanelWiring::setEnabled({ui->noiseCheckBox, ui->strengthSlider2, ui->strengthSpinBox,
                                 ui->detailsSlider, ui->detailsSpinBox},
                                false);
    }
}
