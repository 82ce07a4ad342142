/*
 * Builds the finishing panel in code and carries its state to and from layer 3 of the parameter
 * stack. The adjustments go through the bindings, while the Blend is kept apart as the
 * transparency of that layer's mask. readParams calls fillParams on a copy to learn what the
 * controls now stand for and touches them only where the given stack differs. Reset takes the same
 * path with a default stack. User edits leave as the changed signal, and all but the enabler
 * button also drop the active preset.
 */
#include "FinishingToolsWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ParamFunctions.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "SliderWrapper.h"
#include "SpinBoxWrapper.h"
#include "ToolHeaderWidget.h"
#include "ToolPresetManager.h"
#include "ToolPresetWidget.h"
#include "ToolWidgetType.h"
#include "WheelEventFilter.h"

using LocalControls::named;

namespace {
// Compares relative to the smaller magnitude, to about one part in 100000: 0.25 and 0.250001 are
// equal. If either value is 0, only another exact 0 matches.
bool fuzzyEqual(float a, float b) {
    return std::abs(a - b) * 100000.f <= std::min(std::abs(a), std::abs(b));
}
}  // namespace

FinishingToolsWidget::FinishingToolsWidget(QWidget* parent) : ParameterPanel(parent) {
    // Comes first, since the rest of the constructor uses the widgets it creates.
    buildForm();
    toolHeaderWidget->setTitle(tr("Finishing Tools"));
    toolHeaderWidget->setHelpUrl(helpUrl(QStringLiteral("graduatedgroup")));
    setFixedWidth(305);
    WheelEventFilter::installOnDescendants(this, this);

    setGroupEnabler(toolHeaderWidget->getEnablerButton());
    addEnablerGroup({toolHeaderWidget->getResetParamsButton()});
    addEnablerGroup({toolPresetWidget});
    for (int i = 0; i < LocalControls::kFinishingCount; ++i)
        addEnablerGroup({finishing.check[i], finishing.slider[i], finishing.spinBox[i]});

    setupShowButton(QStringLiteral("ShowFinishingToolsTool"), new QAction(this),
                    toolHeaderWidget->getShowButton(), true);
    // buildForm leaves the body hidden, and a show button that does not change state sends no
    // signal, so the visibility is taken from the button directly.
    groupBox->setVisible(toolHeaderWidget->getShowButton()->isChecked());

    // Switching the whole group on or off reports a change but keeps the current preset, unlike
    // the switches of the single rows below.
    connect(toolHeaderWidget->getEnablerButton(), &QAbstractButton::toggled, this,
            [this] { emit changed(false); });
    for (QCheckBox* box : finishing.check)
        connect(box, &QCheckBox::toggled, this, [this] {
            emit changed(false);
            emit deactivateCurrentPreset();
        });
    auto report = [this](int, bool moving) {
        emit changed(moving);
        emit deactivateCurrentPreset();
    };
    // Index -1 stands for the Blend pair, so that it is reported in the same way as the ten rows.
    for (int i = -1; i < LocalControls::kFinishingCount; ++i) {
        SliderWrapper* s = i < 0 ? strengthSlider : finishing.slider[i];
        SpinBoxWrapper* b = i < 0 ? strengthSpinBox : finishing.spinBox[i];
        // Queued, so the report runs after the direct mirror connections have brought slider and
        // spin box to the same value. The stored values are taken from the sliders, and a listener
        // told at once of a spin box edit could still find the old one there.
        connect(s, qOverload<int, bool>(&SliderWrapper::valueChanged), this, report,
                Qt::QueuedConnection);
        connect(b, qOverload<int, bool>(&SpinBoxWrapper::valueChanged), this, report,
                Qt::QueuedConnection);
    }
    bindings().bind(toolHeaderWidget->getEnablerButton(), &LMVParams::bGroupFinishing);
    finishing.bind(bindings());
    bindings().setDefaults(LMV::DEFAULT_PARAMS);
    // Set separately because the Blend belongs to the mask and not to LMVParams, so no binding
    // covers it.
    strengthSlider->setDefault(100);

    m_presetManager =
        new ToolPresetManager(ToolWidgetType::FinishingTools, QStringLiteral("FinishingTools"),
                              QStringLiteral("finishingtools"), *this, this);
    toolHeaderWidget->setResetParamsButtonVisible(true);
    toolPresetWidget->setManager(m_presetManager);
    connect(this, &FinishingToolsWidget::deactivateCurrentPreset, toolPresetWidget,
            &ToolPresetWidget::deactivateCurrentPreset);
    connect(qobject_cast<QAbstractButton*>(toolHeaderWidget->getResetParamsButton()),
            &QAbstractButton::clicked, this, &FinishingToolsWidget::on_resetParamsButton_clicked);
}

FinishingToolsWidget::~FinishingToolsWidget() = default;

void FinishingToolsWidget::buildForm() {
    const LocalControls::PanelFrame frame = LocalControls::buildPanelFrame(
        this, 16,
        QStringLiteral("        border: 0.5px solid #34363C;\n        border-style: inset;"));
    toolHeaderWidget = frame.header;
    groupBox = frame.body;

    auto* grid = named(new QGridLayout(groupBox), "gridLayout_2");
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(12);
    const QMargins margins = grid->contentsMargins();
    // Keeps the top margin the style supplies and replaces the other three.
    grid->setContentsMargins(0, margins.top(), 0, 14);
    grid->addWidget(named(new QLabel(tr("Blend"), groupBox), "strengthLabel"), 0, 0);
    strengthSlider = LocalControls::slider(groupBox, "strengthSlider", 0, 100, 100);
    strengthSpinBox = LocalControls::spinBox(groupBox, "strengthSpinBox", 0, 100, 100);
    LocalControls::mirror(strengthSlider, strengthSpinBox);
    grid->addWidget(strengthSlider, 0, 1);
    grid->addWidget(strengthSpinBox, 0, 2);
    grid->addWidget(named(new QLabel(tr("Preset"), groupBox), "toolPresetLabel"), 1, 0);
    toolPresetWidget = named(new ToolPresetWidget(groupBox), "toolPresetWidget");
    grid->addWidget(toolPresetWidget, 1, 1, 1, 2);
    // Starts below the Blend and Preset rows, filling grid rows 2 to 11. Without labels it uses
    // three columns, which line up with the Blend row above.
    finishing.build(groupBox, grid, 2, false, "FinishingToolsWidget", QT_TR_NOOP("Vibrance"));

    connect(toolHeaderWidget, &ToolHeaderWidget::showButtonToggled, groupBox, &QWidget::setVisible);
    connect(toolHeaderWidget, &ToolHeaderWidget::enablerButtonToggled, groupBox,
            &QWidget::setEnabled);
    groupBox->setVisible(false);
}

void FinishingToolsWidget::fillParams(QLMVParams* stack) {
    // Layer 3 is the fourth, so a shorter stack is left untouched.
    if (!stack || stack->count() < 4) return;
    LMVParams& layer = stack->params[3];
    // Must come before the bindings write, or the initialization would land on top of the values
    // from the controls.
    QLMVPlatform::initializeEmptyParams(&layer);
    bindings().fill(layer);
    // Reads the flag that the fill has just stored, so it cannot move above it.
    stack->masks[3].type = layer.bGroupFinishing ? 1 : 0;
    // Transparency is the Blend turned round: 100 gives 0, 75 gives 0.25 and 0 gives 1.
    stack->masks[3].transparency =
        static_cast<float>(static_cast<double>(strengthSlider->value()) / -100.0 + 1.0);
}

void FinishingToolsWidget::readParams(const QLMVParams* stack) {
    const QSignalBlocker blocker(this);
    if (!stack || stack->count() < 4) return;
    // fillParams overwrites layer 3 and its mask, so it works on a copy and the caller's stack
    // stays as given.
    QLMVParams copy(4);
    copy.CopyParams(stack);
    fillParams(&copy);
    const LMVParams& given = stack->params[3];
    if (copy.params[3] != given) bindings().read(given);
    const float a = copy.masks[3].transparency;
    const float b = stack->masks[3].transparency;
    if (!fuzzyEqual(a, b)) {
        // The inverse of the formula in fillParams: 0.25 gives 75. Rounding keeps a small float
        // error from lowering the result by one.
        const int blend = qRound((1.0f - b) * 100.0f);
        strengthSlider->setValue(blend);
        strengthSpinBox->setValue(blend);
    }
}

void FinishingToolsWidget::on_resetParamsButton_clicked() {
    QAbstractButton* enabler = toolHeaderWidget->getEnablerButton();
    // Reading the defaults also sets the enabler button, so its state is saved here and put back
    // afterwards; a reset does not switch the group on or off.
    const bool enabled = enabler->isChecked();
    {
        // Four layers are needed for readParams to accept the stack.
        const QLMVParams defaults(4);
        readParams(&defaults);
    }
    enabler->setChecked(enabled);
    // readParams blocks the panel's signals while it runs, so the reset is announced here.
    emit changed(false);
    emit deactivateCurrentPreset();
    toolHeaderWidget->resetButtonsVisibility();
}

void FinishingToolsWidget::pressOnKeyboard() {
    // The body follows through the showButtonToggled connection made in buildForm.
    toolHeaderWidget->toggleShowButton();
}
