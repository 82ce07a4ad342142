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
    setupChangedConnections();
    setupSliderDefaults();
}

EyesWidget::~EyesWidget() = default;

void EyesWidget::populateVisualComboBox() {
    populate(m_ui->catchlightsComboBox, QStringLiteral("EYES"),
             {QStringLiteral("Umbrella"), QStringLiteral("Ringlight"), QStringLiteral("Softbox"),
              QStringLiteral("BeautyDish"), QStringLiteral("Outdoors")},
             {tr("Umbrella"), tr("Ringlight"), tr("Softbox"), tr("Beauty Dish"), tr("Outdoors")});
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

void EyesWidget::setupSliderDefaults() {
    const LMVParams& d = LMV::DEFAULT_PARAMS;
    m_ui->enhanceSlider->setDefault(d.fbEyeEnhance);
    m_ui->enlargeSlider->setDefault(d.fbEyeEnlarge);
    m_ui->darkCirclesSlider->setDefault(d.fbEyeCircles);
    m_ui->catchlightsSlider->setDefault(d.fbCatchlight);
}

void EyesWidget::fillParams(QLMVParams* params) {
    if (!params || !params->params || params->count() < 1) return;
    const Ui::EyesWidgetForm& ui = *m_ui;
    LMVParams& p = params->params[0];
    p.bGroupEyes = ui.toolHeaderWidget->getEnablerButton()->isChecked();
    p.redeye = ui.autoRedeyeCheckBox->isChecked() ? 1 : 0;
    p.fbEyeEnhanceOn = ui.enhanceCheckBox->isChecked();
    if (p.fbEyeEnhanceOn) p.fbEyeEnhance = ui.enhanceSpinBox->value();
    p.fbEyeEnlargeOn = ui.enlargeCheckBox->isChecked();
    if (p.fbEyeEnlargeOn) p.fbEyeEnlarge = ui.enlargeSpinBox->value();
    p.fbEyeCirclesOn = ui.darkCirclesCheckBox->isChecked();
    if (p.fbEyeCirclesOn) p.fbEyeCircles = ui.darkCirclesSpinBox->value();
    p.fbCatchlightOn = ui.catchlightsCheckBox->isChecked();
    if (p.fbCatchlightOn) {
        p.fbCatchlight = ui.catchlightsSpinBox->value();
        // A stored light shape without an entry stays as stored.
        if (ui.catchlightsComboBox->currentIndex() >= 0)
            p.fbCatchlightMode = ui.catchlightsComboBox->currentIndex() + 1;
    }
}

void EyesWidget::readParams(const QLMVParams* params) {
    const bool wasBlocked = blockSignals(true);
    if (params && params->params && params->count() > 0) {
        Ui::EyesWidgetForm& ui = *m_ui;
        const LMVParams& p = params->params[0];
        ui.toolHeaderWidget->getEnablerButton()->setChecked(p.bGroupEyes);
        ui.autoRedeyeCheckBox->setChecked(p.redeye != 0);
        ui.enhanceCheckBox->setChecked(p.fbEyeEnhanceOn);
        ui.enhanceSpinBox->setValue(p.fbEyeEnhance);
        ui.enhanceSlider->setValue(p.fbEyeEnhance);
        ui.enlargeCheckBox->setChecked(p.fbEyeEnlargeOn);
        ui.enlargeSpinBox->setValue(p.fbEyeEnlarge);
        ui.enlargeSlider->setValue(p.fbEyeEnlarge);
        ui.darkCirclesCheckBox->setChecked(p.fbEyeCirclesOn);
        ui.darkCirclesSpinBox->setValue(p.fbEyeCircles);
        ui.darkCirclesSlider->setValue(p.fbEyeCircles);
        ui.catchlightsCheckBox->setChecked(p.fbCatchlightOn);
        ui.catchlightsSpinBox->setValue(p.fbCatchlight);
        ui.catchlightsSlider->setValue(p.fbCatchlight);
        ui.catchlightsComboBox->setCurrentIndex(
            entryIndex(ui.catchlightsComboBox, p.fbCatchlightMode - 1));
        setRetouchingEnabled(p.bComplexionAdjustment);
    }
    blockSignals(wasBlocked);
}

void EyesWidget::setRetouchingEnabled(bool enabled) {
    Ui::EyesWidgetForm& ui = *m_ui;
    setRowAvailable(!enabled, tr("Not compatible with Retouching 2.0"), ui.catchlightsCheckBox,
                    ui.catchlightsLabel,
                    {ui.catchlightsSlider, ui.catchlightsSpinBox, ui.catchlightsComboBox});
}
