/*
 * Ties a panel of linked sliders, spin boxes, switches and a white-balance list to an LMVRAWParams
 * record, in both directions. readParamsRaw and setRawProperties push state in, fillParamsRaw
 * takes it out, and an edit by the user ends in changed(), on which the owner can read the panel.
 * The methods that show state block signals on the panel itself, which silences changed() while
 * the child controls' own handlers keep running, so the order of assignments matters.
 * m_rawSupported gates the RAW switch, and m_customTint with m_customTemperature holds the pair
 * that the Custom entry brings back.
 */
#include "RAWWidget.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

#include "QLMVPlatform.h"
#include "RawPanelParts.h"
#include "ToolHeaderWidget.h"
#include "WheelEventFilter.h"
#include "ui_RAWWidget.h"

namespace {

const char* const kShowKey = "ShowRawTool";
// Entries 0 to 6 double as stored modes, while entry 7 stands for kCustomWhiteBalance (129). This
// must stay the position at which the constructor adds "Custom".
constexpr int kCustomIndex = 7;

// The list's entry for a stored mode: every mode past the presets shows "Custom".
int indexForMode(int mode) {
    // Mode 3 gives entry 3, and 129 gives min(129, 7) = 7. A negative mode passes through and
    // leaves the list without a selection.
    return std::min(mode, kCustomIndex);
}

int modeForIndex(int index) {
    if (index < 0) return 0;  // nothing selected: As Shot
    // Not an exact inverse of indexForMode: a stored mode 9 shows as entry 7 and comes back as
    // 129.
    return index < kCustomIndex ? index : RAWWidget::kCustomWhiteBalance;
}

// A slider position from a spin box value: the product truncated toward zero, where a product
// that is whole up to the binary error of the shown decimals (0.29 * 100) counts as whole.
int sliderPosition(double value, double factor) {
    const double scaled = value * factor;
    const double nearest = std::round(scaled);
    // 0.29 * 100 comes out just below 29, which plain truncation would turn into 28; being within
    // 1e-6 of 29 it gives 29. 0.03 * 40 = 1.2 is no near miss and gives 1, and -1.2 gives -1.
    return int(std::abs(scaled - nearest) < 1e-6 ? nearest : std::trunc(scaled));
}

}  // namespace

RAWWidget::RAWWidget(QWidget* parent)
    : GenericToolWidget(parent), ui(std::make_unique<Ui::RAWWidget>()) {
    ui->setupUi(this);
    WheelEventFilter::installOnDescendants(this, this);

    // The order is the mapping: each preset's position is its stored mode. The list's signal is
    // connected further down, so the selection that comes with the first item reports nothing.
    for (const char* text : {QT_TR_NOOP("As Shot"), QT_TR_NOOP("Incandescent"),
                             QT_TR_NOOP("Fluorescent"), QT_TR_NOOP("Sunny"), QT_TR_NOOP("Cloudy"),
                             QT_TR_NOOP("Shady"), QT_TR_NOOP("Flash"), QT_TR_NOOP("Custom")})
        ui->RawWBComboBox->addItem(tr(text));

    setGroupEnabler(ui->RawRadioButton);
    addEnablerGroup({ui->resetRawButton});
    addEnablerGroup({ui->RawExposureCheckBox, ui->RawExposureSlider, ui->RawExposureDoubleSpinBox,
                     ui->labelExposure});
    addEnablerGroup(
        {ui->RawHighlightsCheckBox, ui->RawHighlightsSlider, ui->RawHighlightSpinBox, ui->labelHi});
    addEnablerGroup(
        {ui->RawFillCheckBox, ui->RawFillSlider, ui->RawFillDoubleSpinBox, ui->labelFill});
    addEnablerGroup({ui->RawWBCheckBox, ui->RawWBComboBox, ui->RawTintSlider, ui->RawTintSpinBox,
                     ui->RawTempSlider, ui->RawTempSpinBox, ui->labelTemp, ui->labelTint,
                     ui->labelWB});
    addEnablerGroup({ui->RawLensCheckBox});

    // Exposure and fill light: the slider sets its spin box audibly, the spin box reports the
    // edit and sets the slider silently. Highlight, tint and temperature are mirrored by the form.
    connect(ui->RawExposureSlider, &QAbstractSlider::valueChanged, this,
            [this](int v) { ui->RawExposureDoubleSpinBox->setValue(v / 100.0); });
    // A slider at 50 puts 0.5 into the spin box, whose handler asks the slider for 50 again. That
    // is where it already stands, so the exchange ends there.
    connect(ui->RawExposureDoubleSpinBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            [this](double x) {
                ui->RawExposureSlider->setValue(sliderPosition(x, 100));
                emit changed();
            });
    connect(ui->RawFillSlider, &QAbstractSlider::valueChanged, this,
            [this](int v) { ui->RawFillDoubleSpinBox->setValue(v * 0.025); });
    // The factor 40 undoes the slider's 0.025 per step: position 20 shows 0.5, and 0.5 * 40 leads
    // back to 20. Changing one factor means changing the other.
    connect(ui->RawFillDoubleSpinBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            [this](double x) {
                ui->RawFillSlider->setValue(sliderPosition(x, 40));
                emit changed();
            });
    connect(ui->resetRawButton, &QPushButton::clicked, this, &RAWWidget::resetCorrections);
    connect(ui->RawHighlightsSlider, &QAbstractSlider::valueChanged, this,
            [this] { emit changed(); });
    connect(ui->RawHighlightSpinBox, qOverload<int>(&QSpinBox::valueChanged), this,
            [this] { emit changed(); });
    for (QAbstractSlider* slider :
         std::initializer_list<QAbstractSlider*>{ui->RawTintSlider, ui->RawTempSlider})
        connect(slider, &QAbstractSlider::valueChanged, this, &RAWWidget::onTintTemperatureChanged);
    for (QSpinBox* spin : std::initializer_list<QSpinBox*>{ui->RawTintSpinBox, ui->RawTempSpinBox})
        connect(spin, qOverload<int>(&QSpinBox::valueChanged), this,
                &RAWWidget::onTintTemperatureChanged);
    connect(ui->RawWBComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &RAWWidget::onComboWBChanged);
    for (QCheckBox* box : {ui->RawExposureCheckBox, ui->RawHighlightsCheckBox, ui->RawFillCheckBox,
                           ui->RawWBCheckBox, ui->RawLensCheckBox})
        connect(box, &QAbstractButton::toggled, this, [this] { emit changed(); });

    // The panel always starts shown; the key is written for the main window's RAW panel.
    auto* showAction = new QAction(this);
    showAction->setObjectName(QStringLiteral("showRawSettingsAction"));
    showAction->setShortcut(QKeySequence(Qt::Key_R));
    showAction->setShortcutContext(Qt::WindowShortcut);
    bindShowButton(QLatin1String(kShowKey), showAction, ui->showButton, false, true);

    ui->RawNotSupportedLabel->hide();

    connect(ui->RawRadioButton, &QRadioButton::toggled, this, [this](bool on) {
        // Until setRawProperties has reported a RAW image, flipping the switch neither enables the
        // group nor counts as an edit.
        if (!m_rawSupported) return;
        ui->groupBox->setEnabled(on);
        groupRadioButtonToggled(on);
        emit changed();
    });
    connect(ui->helpButton, &QPushButton::clicked, this, &RAWWidget::helpButtonClicked);
    ui->helpButton->hide();

    const QSharedPointer<LMVRAWParams> defaults = QLMVPlatform::defaultRawParams();
    ui->RawExposureSlider->setDefault(defaults->fExposure);
    ui->RawHighlightsSlider->setDefault(defaults->iHighlights);
    ui->RawFillSlider->setDefault(defaults->dFillLight);
    ui->RawTintSlider->setDefault(defaults->iTint);
    ui->RawTempSlider->setDefault(defaults->iTemperature);
    // Replaces the header's starting values, so that choosing Custom before any tint or
    // temperature was touched shows the platform's default pair.
    m_customTint = defaults->iTint;
    m_customTemperature = defaults->iTemperature;
}

// Defined here because the unique_ptr needs the complete Ui::RAWWidget to delete it, and the
// header merely declares that class.
RAWWidget::~RAWWidget() = default;

int RAWWidget::mapWBfromCombo() const {
    return modeForIndex(ui->RawWBComboBox->currentIndex());
}

void RAWWidget::onTintTemperatureChanged(int) {
    {
        // Moving the list to Custom runs onComboWBChanged, which would emit changed() too. The
        // block swallows that one, and its scope ends before the emit below. If a caller already
        // holds a block, the blocker restores that state and the emit below stays silent as well.
        const QSignalBlocker blocker(this);
        // The pair must be stored before the list moves: onComboWBChanged writes the stored pair
        // back into the controls, and an old pair would undo the edit just made.
        m_customTint = ui->RawTintSpinBox->value();
        m_customTemperature = ui->RawTempSpinBox->value();
        ui->RawWBComboBox->setCurrentIndex(kCustomIndex);
    }
    emit changed();
}

void RAWWidget::onComboWBChanged(int index) {
    // A preset leaves the tint and temperature numbers alone here; the values that belong to it
    // arrive later through postApplyRaw.
    if (index == kCustomIndex) updateTintTemperatureControls(m_customTint, m_customTemperature);
    emit changed();
}

void RAWWidget::updateTintTemperatureControls(int iTint, int iTemperature) {
    const QSignalBlocker blocker(this);
    ui->RawTempSpinBox->setValue(iTemperature);
    ui->RawTempSlider->setValue(iTemperature);
    ui->RawTintSpinBox->setValue(iTint);
    ui->RawTintSlider->setValue(iTint);
}

// Not blocked: the spin boxes, switches and list that change each report, then one more.
void RAWWidget::resetCorrections() {
    ui->RawExposureDoubleSpinBox->setValue(0.0);
    ui->RawExposureSlider->setValue(0);
    // The reset turns the exposure, fill, highlight and lens switches on with neutral values,
    // instead of turning them off. The white-balance switch keeps its state.
    ui->RawExposureCheckBox->setChecked(true);
    ui->RawFillSlider->setValue(0);
    ui->RawFillDoubleSpinBox->setValue(0.0);
    ui->RawFillCheckBox->setChecked(true);
    ui->RawHighlightSpinBox->setValue(0);
    ui->RawHighlightsSlider->setValue(0);
    ui->RawHighlightsCheckBox->setChecked(true);
    ui->RawLensCheckBox->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->RawTintSlider, ui->RawTintSpinBox,
                                                      ui->RawTempSlider, ui->RawTempSpinBox})
        w->setEnabled(false);
    ui->RawWBComboBox->setCurrentIndex(0);
    // Sent even when no control moved, so a click on reset is reported on a panel that already
    // stood at these values.
    emit changed();
}

void RAWWidget::fillParamsRaw(QSharedPointer<LMVRAWParams> params) {
    if (!params) return;
    // Fields without a control here are left untouched, so the caller should pass a record that
    // already holds them, such as a copy of the image's current one.
    params->bEnabled = ui->RawRadioButton->isChecked();
    params->bLensCorrection = ui->RawLensCheckBox->isChecked();
    params->bExposure = ui->RawExposureCheckBox->isChecked();
    params->fExposure = float(ui->RawExposureDoubleSpinBox->value());
    params->bHighlights = ui->RawHighlightsCheckBox->isChecked();
    params->iHighlights = ui->RawHighlightSpinBox->value();
    params->bFillLight = ui->RawFillCheckBox->isChecked();
    params->dFillLight = ui->RawFillDoubleSpinBox->value();
    params->bWhiteBalance = ui->RawWBCheckBox->isChecked();
    params->iWhiteBalance = mapWBfromCombo();
    params->iTint = ui->RawTintSpinBox->value();
    params->iTemperature = ui->RawTempSpinBox->value();
}

void RAWWidget::readParamsRaw(QSharedPointer<LMVRAWParams> params) {
    const QSignalBlocker blocker(this);
    // Switching RAW off below disables the group box, which takes the keyboard focus from a
    // control inside it. The QPointer turns null if that widget is deleted meanwhile.
    const QPointer<QWidget> focused = QApplication::focusWidget();

    ui->RawRadioButton->setChecked(false);
    ui->RawExposureCheckBox->setChecked(false);
    ui->RawExposureSlider->setValue(0);
    ui->RawExposureDoubleSpinBox->setValue(0.0);
    ui->RawHighlightsCheckBox->setChecked(false);
    ui->RawHighlightsSlider->setValue(0);
    ui->RawHighlightSpinBox->setValue(0);
    ui->RawFillCheckBox->setChecked(false);
    ui->RawFillSlider->setValue(0);
    ui->RawFillDoubleSpinBox->setValue(0.0);
    ui->RawWBCheckBox->setChecked(false);
    ui->RawWBComboBox->setCurrentIndex(-1);
    ui->RawTintSlider->setValue(0);
    ui->RawTintSpinBox->setValue(0);
    ui->RawTempSlider->setValue(5000);
    ui->RawTempSpinBox->setValue(5000);
    ui->RawLensCheckBox->setChecked(false);
    if (!params) return;

    // The record's own switch is not shown: a supported image is always developed.
    ui->RawRadioButton->setChecked(m_rawSupported);
    ui->RawExposureCheckBox->setChecked(params->bExposure);
    ui->RawExposureSlider->setValue(int(params->fExposure));
    ui->RawExposureDoubleSpinBox->setValue(params->fExposure);
    ui->RawHighlightsCheckBox->setChecked(params->bHighlights);
    ui->RawHighlightsSlider->setValue(params->iHighlights);
    ui->RawHighlightSpinBox->setValue(params->iHighlights);
    ui->RawFillCheckBox->setChecked(params->bFillLight);
    ui->RawFillSlider->setValue(int(params->dFillLight));
    ui->RawFillDoubleSpinBox->setValue(params->dFillLight);
    ui->RawTintSlider->setValue(params->iTint);
    ui->RawTintSpinBox->setValue(params->iTint);
    ui->RawTempSlider->setValue(params->iTemperature);
    ui->RawTempSpinBox->setValue(params->iTemperature);
    ui->RawWBCheckBox->setChecked(params->bWhiteBalance);
    const int index = indexForMode(params->iWhiteBalance);
    // Selecting Custom brings back the remembered pair: make it the record's own.
    if (index == kCustomIndex) {
        m_customTint = params->iTint;
        m_customTemperature = params->iTemperature;
    }
    // Has to follow the tint and temperature: a change in their spin boxes runs
    // onTintTemperatureChanged, which puts the list on Custom. For a record with mode 0 the list
    // may pass through entry 7 and is brought to entry 0 here.
    ui->RawWBComboBox->setCurrentIndex(index);
    ui->RawLensCheckBox->setChecked(params->bLensCorrection);
    if (focused) focused->setFocus(Qt::OtherFocusReason);
}

void RAWWidget::postApplyRaw(QSharedPointer<LMVRAWParams> params) {
    // A null record or a custom mode leaves the controls untouched; a custom pair is the user's
    // own input and is already on show.
    if (params && params->iWhiteBalance != kCustomWhiteBalance)
        updateTintTemperatureControls(params->iTint, params->iTemperature);
}

void RAWWidget::setRawProperties(bool supported, QString camera, QString lens) {
    const QSignalBlocker blocker(this);
    // Set before the switch is touched, as the switch's toggled handler reads it and would
    // otherwise ignore the change.
    m_rawSupported = supported;
    if (supported) {
        ui->RawNotSupportedLabel->hide();
        ui->RawCameraLabel->setText(camera);
        ui->RawLensLabel->setText(rawLensText("RAWWidget", camera, lens));
        setAcceptClicksOnDisabled(true);
        // Covers a switch that is already on: setChecked(true) below then emits nothing, and the
        // handler that enables the group does not run. If the switch is off, the group is enabled
        // by that handler instead.
        ui->groupBox->setEnabled(ui->RawRadioButton->isChecked());
        ui->resetRawButton->show();
        ui->RawRadioButton->setChecked(true);
    } else {
        ui->RawNotSupportedLabel->show();
        ui->RawCameraLabel->clear();
        ui->RawLensLabel->clear();
        setAcceptClicksOnDisabled(false);
        ui->groupBox->setEnabled(false);
        ui->resetRawButton->hide();
    }
}

void RAWWidget::helpButtonClicked() {
    ToolHeaderWidget::openHelp(helpUrl(QStringLiteral("rawgroup")));
}

void RAWWidget::groupRadioButtonToggled(bool) {
    ui->helpButton->setIcon(QIcon(QStringLiteral(":/Style/Images/info.svg")));
}
