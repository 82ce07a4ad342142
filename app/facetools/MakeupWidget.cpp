/*
 * Edits skin toning and blush on layer 0. Plain fields go through the bindings, while the two
 * colours and a fallback toning type live in members, because a picker and an HSB editor share
 * each colour. A colour edit updates the member first, then emits deactivateCurrentPreset and
 * changed, so a listener that calls fillParams gets the new value. readParams goes the other way
 * with the panel's signals blocked.
 */
#include "MakeupWidget.h"

#include <QAction>
#include <QToolButton>

#include "FaceToolRows.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "ToolPresetManager.h"
#include "ToolPresetWidget.h"
#include "ui_ColorSamplerWidget.h"
#include "ui_MakeupWidget.h"

using namespace FaceToolRows;

namespace {

// The foundation picker's row that stands for a colour of the user's own.
constexpr int kCustomRow = 4;

// The picker's chip and arrow button, which belong to its row's enabler group.
QVector<QWidget*> pickerButtons(const ColorSamplerWidget* picker) {
    return {picker->form()->currentColorLabel, picker->form()->showButton};
}

}  // namespace

MakeupWidget::MakeupWidget(QWidget* parent)
    : ParameterPanel(parent), m_ui(new Ui::MakeupWidgetForm) {
    Ui::MakeupWidgetForm& ui = *m_ui;
    ui.setupUi(this);
    linkRow(ui.toningCheckBox, ui.toningSlider, ui.toningSpinBox,
            {ui.areaLabel, ui.areaComboBox, ui.foundationColorLabel, ui.skinSampler, ui.skinHsv});
    linkRow(ui.blushCheckBox, ui.blushSlider, ui.blushSpinBox,
            {ui.blushColorLabel, ui.blushSampler, ui.blushHsv});

    setupPanel(this, ui.toolHeaderWidget, ui.groupBox, tr("Makeup"), QStringLiteral("makeupgroup"));
    ui.toolPresetLabel->hide();
    ui.toolPresetWidget->hide();
    populateVisualComboBox();
    setupEnablerGroups();
    setupShowButton(QStringLiteral("ShowMakeupTool"), showAction(this, QStringLiteral("M")),
                    ui.toolHeaderWidget->getShowButton(), true);
    setupChangedConnections();
    bindings()
        .bind(ui.toolHeaderWidget->getEnablerButton(), &LMVParams::bGroupMakeup)
        .bind(ui.toningCheckBox, &LMVParams::fbSkinToningOn)
        .bind(ui.toningSpinBox, ui.toningSlider, &LMVParams::fbSkinToning)
        .storedFromSlider()
        .bind(ui.areaComboBox, &LMVParams::fbSkinToningMode)
        .bind(ui.blushCheckBox, &LMVParams::fbBlushOn)
        .bind(ui.blushSpinBox, ui.blushSlider, &LMVParams::fbBlush);
    bindings().setDefaults(LMV::DEFAULT_PARAMS);

    m_presetManager = new ToolPresetManager(ToolWidgetType::Makeup, QStringLiteral("Makeup"),
                                            QStringLiteral("makeup"), *this, this);
    ui.toolPresetWidget->setManager(m_presetManager);
    connect(this, &MakeupWidget::deactivateCurrentPreset, ui.toolPresetWidget,
            &ToolPresetWidget::deactivateCurrentPreset);
    ui.toolHeaderWidget->setResetParamsButtonVisible(false);
}

// Defined here, where the form class is complete: unique_ptr needs the full type to delete it, and
// the header has just a forward declaration.
MakeupWidget::~MakeupWidget() = default;

void MakeupWidget::populateVisualComboBox() {
    populate(m_ui->areaComboBox, QStringLiteral("SKINTONINGAREA"),
             {QStringLiteral("Face"), QStringLiteral("FullBody")},
             {tr("Face Only"), tr("Full Body")});
}

void MakeupWidget::setupEnablerGroups() {
    Ui::MakeupWidgetForm& ui = *m_ui;
    setGroupEnabler(ui.toolHeaderWidget->getEnablerButton());
    addEnablerGroup({ui.toolPresetWidget});
    addEnablerGroup(QVector<QWidget*>{ui.toningCheckBox, ui.label, ui.toningSlider,
                                      ui.toningSpinBox, ui.areaComboBox, ui.skinHsv,
                                      ui.skinSampler} +
                    pickerButtons(ui.skinSampler));
    addEnablerGroup(QVector<QWidget*>{ui.blushCheckBox, ui.label_2, ui.blushSlider, ui.blushSpinBox,
                                      ui.blushHsv, ui.blushSampler} +
                    pickerButtons(ui.blushSampler));
}

void MakeupWidget::setupChangedConnections() {
    Ui::MakeupWidgetForm& ui = *m_ui;
    // Toggling the group keeps a chosen makeup preset; every other edit drops it.
    connect(ui.toolHeaderWidget->getEnablerButton(), &QAbstractButton::toggled, this,
            [this](bool) { emit changed(false); });
    reportToggles(this, {ui.toningCheckBox, ui.blushCheckBox}, {ui.areaComboBox}, [this](bool) {
        emit changed(false);
        emit deactivateCurrentPreset();
    });
    reportValues(this, {ui.toningSlider, ui.blushSlider}, {ui.toningSpinBox, ui.blushSpinBox},
                 [this](bool moving) {
                     emit deactivateCurrentPreset();
                     emit changed(moving);
                 });
    // A pick also resets the fallback type, so a type without a swatch read earlier, say 7, is no
    // longer written back once the user has chosen a colour.
    connect(ui.skinSampler, &ColorSamplerWidget::currentColorChanged, this,
            [this](const QColor& color) {
                m_skinToningColor = color;
                m_unpickedToningType = kCustomRow;
                emit deactivateCurrentPreset();
                emit changed(false);
            });
    connect(ui.skinHsv, &HsbColorWidget::currentColorChanged, this,
            &MakeupWidget::onSkinColorEdited);
    connect(ui.blushSampler, &ColorSamplerWidget::currentColorChanged, this,
            [this](const QColor& color) {
                m_blushColor = color;
                emit deactivateCurrentPreset();
                emit changed(false);
            });
    connect(ui.blushHsv, &HsbColorWidget::currentColorChanged, this,
            [this](const QColor& color, bool moving) {
                m_blushColor = color;
                emit deactivateCurrentPreset();
                emit changed(moving);
            });
}

// Makes the edit custom in the picker, the colour and the fallback type. If row 1 is shown and the
// hue moves, fillParams then stores type 4 with the edited colour, whether the picker ends on row
// 4 or on none.
void MakeupWidget::onSkinColorEdited(const QColor& color, bool moving) {
    // An edited colour is the custom row's: the picker leaves its swatch for the colour, which
    // as a colour of the editor's model matches none of the swatches.
    ColorSamplerWidget* picker = m_ui->skinSampler;
    if (picker->currentRow() != kCustomRow) {
        picker->setCurrentRow(kCustomRow);
        picker->setCurrentColor(color);
    }
    // Set after the picker calls, so the edited colour and the custom type stand even if the
    // picker reported a colour of its own meanwhile.
    m_skinToningColor = color;
    m_unpickedToningType = kCustomRow;
    emit deactivateCurrentPreset();
    emit changed(moving);
}

void MakeupWidget::pressOnKeyboard() {
    m_ui->toolHeaderWidget->getShowButton()->click();
}

void MakeupWidget::fillParams(QLMVParams* params) {
    if (!params || !params->params || params->count() < 1) return;
    const Ui::MakeupWidgetForm& ui = *m_ui;
    LMVParams& p = params->params[0];
    bindings().fill(p);
    // A row wins over the remembered type: row 2 stores 2. With no row the remembered type goes
    // back, so a type read as 7 is stored as 7 again.
    const int row = ui.skinSampler->currentRow();
    p.fbSkinToningType = row < 0 ? m_unpickedToningType : row;
    // rgb() drops alpha, so both colours are stored opaque.
    p.colorSkinToning = m_skinToningColor.rgb();
    p.colorBlush = m_blushColor.rgb();
}

void MakeupWidget::readParams(const QLMVParams* params) {
    // Blocks this panel's own signals, so loading values is not reported as a user's edit and does
    // not drop the preset. The child controls are not blocked by this.
    const bool wasBlocked = blockSignals(true);
    if (params && params->params && params->count() > 0) {
        Ui::MakeupWidgetForm& ui = *m_ui;
        const LMVParams& p = params->params[0];
        bindings().read(p);
        // Swatch rows show the swatch's own colour; the custom row and a type without a swatch
        // show the stored colour, and a type without a swatch is written back as stored.
        const int type = p.fbSkinToningType;
        // Types 0 to 4 have a row, so the fallback becomes 4: type 2 gives 4, while 7 or -1 is
        // remembered as it is.
        m_unpickedToningType = type >= 0 && type <= kCustomRow ? kCustomRow : type;
        // For a swatch type the stored colorSkinToning is not used: type 2 selects the Warm swatch
        // and takes its colour.
        if (type >= 0 && type < kCustomRow) {
            ui.skinSampler->setCurrentRow(type);
            m_skinToningColor = ui.skinSampler->currentColor();
        } else {
            // Clears the row for types such as 7 or -1, so an earlier photo's swatch does not
            // remain chosen.
            if (type != kCustomRow) ui.skinSampler->setCurrentRow(-1);
            m_skinToningColor = QColor::fromRgb(p.colorSkinToning);
            ui.skinSampler->setCurrentColor(m_skinToningColor);
        }
        ui.skinHsv->setCurrentColor(m_skinToningColor);
        m_blushColor = QColor::fromRgb(p.colorBlush);
        ui.blushSampler->setCurrentColor(m_blushColor);
        ui.blushHsv->setCurrentColor(m_blushColor);
    }
    // Restores the earlier state instead of simply unblocking, for a caller that had blocked the
    // panel itself.
    blockSignals(wasBlocked);
}

// Hides the panel while the retouch road is on and shows it again when the road goes off. At the
// start just the on state is applied; otherwise the panel's visibility is left untouched.
void MakeupWidget::followContext(PanelContext& context) {
    const auto follow = [this](bool retouching) { setVisible(!retouching); };
    connect(&context, &PanelContext::retouchRoadChanged, this, follow);
    if (context.retouchRoad()) follow(true);
}
