/*
 * Edits the colour ranges and the split warmth of layer 0, showing one range at a time. A settings
 * key holds the index of the range on show; m_scratch keeps a copy of the stack last read,
 * m_ranges the ranges to store and m_centers their hues. A click on a colour button changes the
 * index and loads that range from m_scratch into the controls. Edits are reported with changed;
 * fillParams writes the controls into the current range and copies the whole set to the layer.
 * readParams goes the other way and refreshes the copies with the panel's signals blocked.
 */
#include "SelectiveColorWidget.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "ColorSlider.h"
#include "FourHandleSlider.h"
#include "HueDialog.h"
#include "HueRamp.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "SliderWrapper.h"
#include "SpinBoxWrapper.h"
#include "StoredSetting.h"
#include "ToolHeaderWidget.h"
#include "ToolPresetManager.h"
#include "ToolPresetWidget.h"

namespace {

// The index lives in QSettings rather than in a member, so currentIndex, color_button_clicked and
// a preset that carries the key work on the same value.
const char kIndexKey[] = "SelectiveColorIndex";
const char kSelectedStyle[] =
    "background-color: hsl(%1, 255, 128); margin: 7px; border-radius: 3px; border: 3px solid "
    "#C6C6C7; ";
const char kOtherStyle[] =
    "background-color: hsl(%1, 255, 128); margin: 7px; border-radius: 3px; border: 3px solid "
    "#252730; ";
const char kPickedStyle[] =
    "background-color: hsl(%1, 255, 128); margin: 7px; border-radius: 3px; border: 3px solid "
    "#C6C6C7";
const char kWarmGroove[] =
    "QSlider::groove:horizontal {background: QLinearGradient(x1: 0, y1: 0, x2: 1, y2: 0, stop: 0 "
    "#69924d, stop: 1 #af924f);}";
const char kCoolGroove[] =
    "QSlider::groove:horizontal {background: QLinearGradient(x1: 0, y1: 0, x2: 1, y2: 0, stop: 0 "
    "#63a898, stop: 1 #9346e4);}";
const char kAllColors[] =
    "background: QLinearGradient(x1: 0, y1: 0, x2: 1, y2: 0, stop: 0 #ff0000, stop: 0.17 "
    "#ffff00, stop: 0.33 #00ff00, stop: 0.5 #00ffff, stop: 0.67 #0000ff, stop: 0.83 #ff00ff, "
    "stop: 1 #ff0000);";
const char kBorder[] = "border: 1px solid #C6C6C7; border-radius: 3px;";

// Gives null for a missing stack, missing params or a count of 0, so callers need one test only. A
// const stack still yields a writable layer, because its constness does not reach through the
// params pointer.
LMVParams* layer0(const QLMVParams* stack) {
    return stack && stack->params && stack->count() > 0 ? stack->params : nullptr;
}

template <class T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel* label(QWidget* parent, const char* name, const QString& text) {
    return named(new QLabel(text, parent), name);
}

SpinBoxWrapper* spinBox(QWidget* parent, const char* name, int min, int max) {
    auto* box = named(new SpinBoxWrapper(parent), name);
    box->setRange(min, max);
    box->setFixedWidth(30);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return box;
}

template <class Slider>
Slider* slider(QWidget* parent, const char* name, int min, int max) {
    auto* s = named(new Slider(parent), name);
    s->setOrientation(Qt::Horizontal);
    s->setRange(min, max);
    s->setFixedWidth(136);
    return s;
}

// Either control's change sets the other without a signal.
void mirror(SliderWrapper* slider, SpinBoxWrapper* box) {
    // These connections are direct, so the partner already holds the new value when the queued
    // reports of setupChangedConnections run. The box is also the receiver, so the connection ends
    // with it and the captured pointer is not used afterwards.
    QObject::connect(slider, qOverload<int, bool>(&SliderWrapper::valueChanged), box,
                     [box](int value) { box->setValue(value); });
    QObject::connect(box, qOverload<int, bool>(&SpinBoxWrapper::valueChanged), slider,
                     [slider](int value) { slider->setValue(value); });
}

QPushButton* iconButton(QWidget* parent, const char* name, const char* icon) {
    auto* button = named(new QPushButton(parent), name);
    button->setFixedSize(40, 40);
    button->setIcon(QIcon(QLatin1String(icon)));
    button->setIconSize(QSize(20, 20));
    button->setCheckable(true);
    return button;
}

}  // namespace

// A static library's resources must be named (outside any namespace).
static void initSelectiveColorResources() {
    static const bool once = [] {
        Q_INIT_RESOURCE(selectivecolor_images);
        return true;
    }();
    Q_UNUSED(once);
}

// The order matters: buildForm creates the widgets the later steps use, and the index property has
// to be set before a button is clicked or styled, since both look the range up through it.
SelectiveColorWidget::SelectiveColorWidget(QWidget* parent)
    : ParameterPanel(parent), m_scratch(new QLMVParams(4)), m_currentColor("#f50707") {
    initSelectiveColorResources();
    std::memset(m_ranges, 0, sizeof m_ranges);
    std::copy(std::begin(kHueRangeCenters), std::end(kHueRangeCenters), m_centers);
    buildForm();

    setFixedWidth(305);
    toolHeaderWidget->setTitle(tr("Selective Color"));
    toolHeaderWidget->setHelpUrl(helpUrl(QStringLiteral("tonegroup")));
    setupShowButton(QStringLiteral("ShowSelectiveColorTool"), new QAction(this),
                    toolHeaderWidget->getShowButton(), true);

    addEnableGroups();
    connectColorButtonsGroup();
    setupChangedConnections();

    for (int i = 0; i < LMV_SELECTIVE_COLOR_RANGES; ++i) colorButtons[i]->setProperty("index", i);
    toolHeaderWidget->getResetParamsButton()->show();
    eyedropper_button->setCheckable(true);
    eyeDropperPlusButton->setCheckable(true);
    eyeDropperMinusButton->setCheckable(true);

    set_HueSliderBackgroundColor(1);
    setSaturationAndLuminanceGradients();

    hueSlider->setDefault(0);
    selectiveWidgetSaturationSlider->setDefault(0);
    luminanceSlider->setDefault(0);
    rangeSlider->setDefault(15);
    featherSlider->setDefault(15);
    // The ranges' rows show one range at a time and are set by hand.
    bindings()
        .bind(selectivColorCheckbox, &LMVParams::bSelectiveColor)
        .bind(toolHeaderWidget->getEnablerButton(), &LMVParams::bGroupSelectiveColor)
        .bind(splitColorWarmthCheckbox, &LMVParams::bSplitColor)
        .bind(warmSpinBox, warmSlider, &LMVParams::iSplitColorWarm)
        .sliderDefault(0)
        .bind(coolSpinBox, coolSlider, &LMVParams::iSplitColorCold)
        .sliderDefault(0);
    // Both bound sliders carry a given default of 0, so nothing is taken from the default layer
    // here; the call is still needed to pass that 0 on to the sliders.
    bindings().setDefaults(LMV::DEFAULT_PARAMS);

    connect(eyedropper_button, &QPushButton::clicked, this, &SelectiveColorWidget::EyeDropper);
    connect(qobject_cast<QAbstractButton*>(toolHeaderWidget->getResetParamsButton()),
            &QAbstractButton::clicked, this, &SelectiveColorWidget::on_resetParamsButton_clicked);
    // Listening to clicked keeps this to the user's own clicks: setChecked from a read or from
    // EyeDropper emits toggled but not clicked.
    connect(selectivColorCheckbox, &QCheckBox::clicked, this,
            &SelectiveColorWidget::on_selectivColorCheckbox_clicked);

    warmSlider->setStyleSheet(QLatin1String(kWarmGroove));
    coolSlider->setStyleSheet(QLatin1String(kCoolGroove));

    connect(fourHandleSlider, &FourHandleSlider::changed, this,
            &SelectiveColorWidget::onFourHandleSliderChanged);

    storeSetting(QLatin1String(kIndexKey), 0);

    eyeDropperPlusButton->hide();
    eyeDropperMinusButton->hide();
    fourHandleSlider->hide();

    m_presetManager =
        new ToolPresetManager(ToolWidgetType::SelectiveColor, QStringLiteral("SelectiveColor"),
                              QStringLiteral("selectivecolor"), *this, this);
    toolPresetWidget->setManager(m_presetManager);
    connect(this, &SelectiveColorWidget::deactivateCurrentPreset, toolPresetWidget,
            &ToolPresetWidget::deactivateCurrentPreset);
}

SelectiveColorWidget::~SelectiveColorWidget() = default;

// Builds the widgets and the connections that hold inside the form; the reports to the window are
// added later by setupChangedConnections. Groups that follow a switch start disabled, because
// toggled fires only on a change and a box that starts unchecked would not disable them.
void SelectiveColorWidget::buildForm() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    toolHeaderWidget = named(new ToolHeaderWidget(this), "toolHeaderWidget");
    layout->addWidget(toolHeaderWidget);

    groupBox = named(new QFrame(this), "groupBox");
    auto* groupLayout = new QVBoxLayout(groupBox);
    groupLayout->setContentsMargins(6, 4, 6, 4);

    auto* checkRow = new QHBoxLayout();
    selectivColorCheckbox = named(new QCheckBox(groupBox), "selectivColorCheckbox");
    selectivColorCheckbox->setFixedSize(22, 16);
    checkRow->addWidget(selectivColorCheckbox);
    selectiveColorLabel = label(groupBox, "selectiveColorLabel", tr("Selective Color Tool"));
    checkRow->addWidget(selectiveColorLabel, 1);
    groupLayout->addLayout(checkRow);

    auto* buttonRow = new QHBoxLayout();
    buttonRow->setSpacing(2);
    eyedropper_button = iconButton(groupBox, "eyedropper_button", ":/Style/Images/eyedropper.svg");
    eyedropper_button->setStyleSheet(QLatin1String(kBorder));
    buttonRow->addWidget(eyedropper_button);
    colorButtonGroup = named(new QWidget(groupBox), "colorButtonGroup");
    colorButtonGroup->setMaximumHeight(40);
    // The selector keeps the border to the group itself; without it the buttons inside would take
    // the rule as well.
    colorButtonGroup->setStyleSheet(QStringLiteral("#colorButtonGroup {") + QLatin1String(kBorder) +
                                    QStringLiteral("}"));
    colorButtonGroup->setAttribute(Qt::WA_StyledBackground);
    colorButtonGroup->setEnabled(false);
    auto* colorRow = new QHBoxLayout(colorButtonGroup);
    colorRow->setContentsMargins(0, 0, 0, 0);
    colorRow->setSpacing(0);
    for (int i = 0; i < LMV_SELECTIVE_COLOR_RANGES; ++i) {
        const QByteArray name = "colorButton_" + QByteArray::number(i + 1);
        colorButtons[i] = named(new QPushButton(colorButtonGroup), name.constData());
        // 35 x 35 where the row has room; narrower so that all eight fit the panel.
        colorButtons[i]->setFixedHeight(35);
        colorButtons[i]->setMinimumWidth(24);
        colorButtons[i]->setMaximumWidth(35);
        colorButtons[i]->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        colorRow->addWidget(colorButtons[i]);
    }
    buttonRow->addWidget(colorButtonGroup, 1);
    groupLayout->addLayout(buttonRow);

    plusColorPicker = named(new QPushButton(groupBox), "plusColorPicker");
    minusColorPicker = named(new QPushButton(groupBox), "minusColorPicker");
    allColorsSlider = named(new QWidget(groupBox), "allColorsSlider");
    allColorsSlider->setStyleSheet(QLatin1String(kAllColors));
    for (QWidget* hidden : {static_cast<QWidget*>(plusColorPicker),
                            static_cast<QWidget*>(minusColorPicker), allColorsSlider}) {
        hidden->setMaximumSize(0, 0);
        groupLayout->addWidget(hidden);
    }

    groupSelectiveControls = named(new QGroupBox(groupBox), "groupSelectiveControls");
    groupSelectiveControls->setEnabled(false);
    auto* grid = new QGridLayout(groupSelectiveControls);
    grid->setContentsMargins(0, 4, 0, 4);
    QWidget* g = groupSelectiveControls;
    toolPresetLabel = label(g, "toolPresetLabel", tr("Preset"));
    toolPresetWidget = named(new ToolPresetWidget(g), "toolPresetWidget");
    grid->addWidget(toolPresetLabel, 0, 0);
    grid->addWidget(toolPresetWidget, 0, 1, 1, 2);

    hueLabel = label(g, "hueLabel", tr("Hue"));
    hueSlider = slider<ColorSlider>(g, "hueSlider", -60, 60);
    hueSpinBox = spinBox(g, "hueSpinBox", -60, 60);
    hueSpinBox->setSuffix(QStringLiteral("°"));
    saturationLabel = label(g, "saturationLabel", tr("Saturation"));
    selectiveWidgetSaturationSlider =
        slider<ColorSlider>(g, "selectiveWidgetSaturationSlider", -100, 100);
    saturationSpinBox = spinBox(g, "saturationSpinBox", -100, 100);
    luminanceLabel = label(g, "luminanceLabel", tr("Luminance"));
    luminanceSlider = slider<ColorSlider>(g, "luminanceSlider", -100, 100);
    luminanceSpinBox = spinBox(g, "luminanceSpinBox", -100, 100);
    rangeLabel = label(g, "rangeLabel", tr("Range"));
    rangeSlider = slider<SliderWrapper>(g, "rangeSlider", 2, 100);
    rangeSlider->setSingleStep(1);
    rangeSpinBox = spinBox(g, "rangeSpinBox", 2, 100);
    rangeSlider->setValue(50);
    rangeSpinBox->setValue(50);
    featherLabel = label(g, "featherLabel", tr("Feather"));
    featherSlider = slider<SliderWrapper>(g, "featherSlider", 1, 99);
    featherSpinBox = spinBox(g, "featherSpinBox", 1, 99);
    const struct {
        QLabel* label;
        SliderWrapper* slider;
        SpinBoxWrapper* box;
    } rows[] = {{hueLabel, hueSlider, hueSpinBox},
                {saturationLabel, selectiveWidgetSaturationSlider, saturationSpinBox},
                {luminanceLabel, luminanceSlider, luminanceSpinBox},
                {rangeLabel, rangeSlider, rangeSpinBox},
                {featherLabel, featherSlider, featherSpinBox}};
    // Row 0 holds the presets, so the five rows take 1 to 5, the pick buttons 6 and the ramp label
    // 7.
    int row = 1;
    for (const auto& r : rows) {
        grid->addWidget(r.label, row, 0);
        grid->addWidget(r.slider, row, 1);
        grid->addWidget(r.box, row, 2);
        mirror(r.slider, r.box);
        ++row;
    }
    eyeDropperPlusButton =
        iconButton(g, "eyeDropperPlusButton", ":/Style/Images/eyedropper-plus.svg");
    eyeDropperMinusButton =
        iconButton(g, "eyeDropperMinusButton", ":/Style/Images/eyedropper-minus.svg");
    eyeDropperPlusButton->setStyleSheet(QStringLiteral("border: 0px solid;"));
    eyeDropperMinusButton->setStyleSheet(QStringLiteral("border: 0px solid;"));
    auto* pickRow = new QHBoxLayout();
    pickRow->addWidget(eyeDropperPlusButton);
    pickRow->addWidget(eyeDropperMinusButton);
    grid->addLayout(pickRow, row++, 0, 1, 3);
    // Never laid out or shown: its minimum handle distances are pixels of its initial width.
    fourHandleSlider = named(new FourHandleSlider(g), "fourHandleSlider");
    fourHandleSlider->resize(100, 30);
    rampLabel = label(g, "rampLabel", QString());
    rampLabel->setAlignment(Qt::AlignCenter);
    grid->addWidget(rampLabel, row++, 0, 1, 3);
    groupLayout->addWidget(groupSelectiveControls);
    layout->addWidget(groupBox);

    gridFrame = named(new QFrame(this), "gridFrame");
    auto* frameLayout = new QVBoxLayout(gridFrame);
    frameLayout->setContentsMargins(6, 4, 6, 4);
    auto* warmthRow = new QHBoxLayout();
    splitColorWarmthCheckbox = named(new QCheckBox(gridFrame), "splitColorWarmthCheckbox");
    splitColorWarmthCheckbox->setFixedSize(22, 16);
    warmthRow->addWidget(splitColorWarmthCheckbox);
    warmthColorLabel = label(gridFrame, "warmthColorLabel", tr("Split Color Warmth"));
    warmthRow->addWidget(warmthColorLabel, 1);
    frameLayout->addLayout(warmthRow);
    splitColorWarmth = named(new QGroupBox(gridFrame), "splitColorWarmth");
    splitColorWarmth->setEnabled(false);
    auto* warmthGrid = new QGridLayout(splitColorWarmth);
    warmthGrid->setContentsMargins(0, 4, 0, 4);
    warmLabel = label(splitColorWarmth, "warmLabel", tr("Warm"));
    warmSlider = slider<SliderWrapper>(splitColorWarmth, "warmSlider", -100, 100);
    warmSpinBox = spinBox(splitColorWarmth, "warmSpinBox", -100, 100);
    coolLabel = label(splitColorWarmth, "coolLabel", tr("Cool"));
    coolSlider = slider<SliderWrapper>(splitColorWarmth, "coolSlider", -100, 100);
    coolSpinBox = spinBox(splitColorWarmth, "coolSpinBox", -100, 100);
    warmthGrid->addWidget(warmLabel, 0, 0);
    warmthGrid->addWidget(warmSlider, 0, 1);
    warmthGrid->addWidget(warmSpinBox, 0, 2);
    warmthGrid->addWidget(coolLabel, 1, 0);
    warmthGrid->addWidget(coolSlider, 1, 1);
    warmthGrid->addWidget(coolSpinBox, 1, 2);
    mirror(warmSlider, warmSpinBox);
    mirror(coolSlider, coolSpinBox);
    frameLayout->addWidget(splitColorWarmth);
    layout->addWidget(gridFrame);

    auto* separator = named(new QFrame(this), "line");
    separator->setFrameShape(QFrame::HLine);
    separator->setFixedSize(288, 2);
    layout->addWidget(separator, 0, Qt::AlignHCenter);

    // The header opens, closes, enables and disables the content.
    for (QWidget* content : {static_cast<QWidget*>(groupBox), static_cast<QWidget*>(gridFrame)}) {
        content->setEnabled(false);
        connect(toolHeaderWidget, &ToolHeaderWidget::showButtonToggled, content,
                &QWidget::setVisible);
        connect(toolHeaderWidget, &ToolHeaderWidget::enablerButtonToggled, content,
                &QWidget::setEnabled);
    }
    // toggled also fires when a read changes the box, so the groups follow loaded layers as well
    // as clicks. readParams blocks only the panel's own signals, not those of its children.
    connect(selectivColorCheckbox, &QCheckBox::toggled, groupSelectiveControls,
            &QWidget::setEnabled);
    connect(selectivColorCheckbox, &QCheckBox::toggled, colorButtonGroup, &QWidget::setEnabled);
    connect(splitColorWarmthCheckbox, &QCheckBox::toggled, splitColorWarmth, &QWidget::setEnabled);
}

void SelectiveColorWidget::addEnableGroups() {
    setGroupEnabler(toolHeaderWidget->getEnablerButton());
    addEnablerGroup({eyedropper_button});
    addEnablerGroup({eyeDropperPlusButton});
    addEnablerGroup({eyeDropperMinusButton});
    addEnablerGroup({toolHeaderWidget->getResetParamsButton()});
    QVector<QWidget*> selective = {selectivColorCheckbox,
                                   toolPresetWidget,
                                   hueLabel,
                                   hueSlider,
                                   hueSpinBox,
                                   saturationLabel,
                                   selectiveWidgetSaturationSlider,
                                   saturationSpinBox,
                                   rangeLabel,
                                   rangeSlider,
                                   rangeSpinBox,
                                   luminanceSlider,
                                   luminanceLabel,
                                   luminanceSpinBox};
    for (QPushButton* button : colorButtons) selective << button;
    selective << selectiveColorLabel << allColorsSlider << featherLabel << featherSlider
              << featherSpinBox;
    addEnablerGroup(selective);
    addEnablerGroup({splitColorWarmthCheckbox, coolLabel, coolSlider, coolSpinBox, warmLabel,
                     warmSlider, warmSpinBox, warmthColorLabel});
}

// Relies on buildForm having put the colour buttons, and no other push buttons, inside
// colorButtonGroup. The filter is needed because QPushButton has no signal for a double click.
void SelectiveColorWidget::connectColorButtonsGroup() {
    for (QPushButton* button : colorButtonGroup->findChildren<QPushButton*>()) {
        connect(button, &QPushButton::clicked, this, &SelectiveColorWidget::color_button_clicked);
        button->installEventFilter(this);
    }
}

// Turns control changes into changed. The enabler leaves the chosen preset alone, while the other
// controls connected here also emit deactivateCurrentPreset.
void SelectiveColorWidget::setupChangedConnections() {
    connect(toolHeaderWidget->getEnablerButton(), &QAbstractButton::toggled, this,
            [this] { emit changed(false); });
    for (QCheckBox* box : {selectivColorCheckbox, splitColorWarmthCheckbox}) {
        // This has to stay a direct connection: during readParams the emit then falls into the
        // blocked time, whereas a queued one would arrive after the signals are released and
        // report a read as an edit.
        connect(box, &QCheckBox::toggled, this, [this] {
            emit changed(false);
            emit deactivateCurrentPreset();
        });
    }
    auto report = [this](int, bool moving) {
        emit changed(moving);
        emit deactivateCurrentPreset();
    };
    // Queued, so the report runs from the event loop once the control and its mirror both hold the
    // new value; fillParams reads boxes for some fields and sliders for others.
    for (SliderWrapper* s :
         {static_cast<SliderWrapper*>(coolSlider), static_cast<SliderWrapper*>(hueSlider),
          static_cast<SliderWrapper*>(luminanceSlider), rangeSlider, warmSlider,
          static_cast<SliderWrapper*>(selectiveWidgetSaturationSlider), featherSlider})
        connect(s, qOverload<int, bool>(&SliderWrapper::valueChanged), this, report,
                Qt::QueuedConnection);
    for (SpinBoxWrapper* b : {hueSpinBox, coolSpinBox, warmSpinBox, luminanceSpinBox, rangeSpinBox,
                              saturationSpinBox, featherSpinBox})
        connect(b, qOverload<int, bool>(&SpinBoxWrapper::valueChanged), this, report,
                Qt::QueuedConnection);
}

void SelectiveColorWidget::rangefeather2ramp(int* r, int* a, int* m, int* p, int index, int range,
                                             int feather) {
    HueRamp::rangefeather2ramp(r, a, m, p, index, range, feather);
}

// A missing key or a text that is no number reads as 0; with eight ranges a stored 12 becomes 7
// and -3 becomes 0.
int SelectiveColorWidget::currentIndex() {
    // A tool-preset file can hold any number; the panel only ever uses one of its ranges.
    return std::clamp(QSettings().value(QLatin1String(kIndexKey), 0).toInt(), 0,
                      LMV_SELECTIVE_COLOR_RANGES - 1);
}

QPushButton* SelectiveColorWidget::colorButton(int index) const {
    for (QPushButton* button : colorButtons) {
        if (button->property("index").toInt() == index) return button;
    }
    return nullptr;
}

// Returns false so that the button still handles the event itself. The first click of the pair has
// by then run color_button_clicked, so the settings index already names the button that
// colorButtonDoubleClicked works on.
bool SelectiveColorWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button && button->parent() == colorButtonGroup) colorButtonDoubleClicked(button);
    }
    return false;
}

// Colours come from m_centers, so the centres must be up to date before this runs; readParams
// therefore calls it after its loop.
void SelectiveColorWidget::styleColorButtons(int selected) {
    for (QPushButton* button : colorButtons) {
        const int index = button->property("index").toInt();
        const char* style = index == selected ? kSelectedStyle : kOtherStyle;
        button->setStyleSheet(QString::fromLatin1(style).arg(m_centers[index]));
    }
}

// Only the button uses the hue passed in. The gradients come from m_centers and m_currentColor, so
// these two have to be set first, as setColorHue does.
void SelectiveColorWidget::set_SelectedButtonColor(int hue) {
    const int index = currentIndex();
    if (QPushButton* button = colorButton(index))
        button->setStyleSheet(QString::fromLatin1(kPickedStyle).arg(hue));
    set_HueSliderBackgroundColor(index);
    setSaturationAndLuminanceGradients();
}

void SelectiveColorWidget::set_HueSliderBackgroundColor(int index) {
    if (index < 0 || index > 7) return;
    // The gradient spans 60 degrees either side of the centre, the same as the slider's -60 to 60,
    // and each end is wrapped into 0 to 359 as fromHsl requires. A centre of 30 runs from 330 to
    // 90, one of 320 from 260 to 20, and one of 300 ends at 0.
    const int c = m_centers[index];
    hueSlider->setColorSpec(QColor::Hsl);
    hueSlider->setColorRange(QColor::fromHsl(c < 60 ? c + 300 : c - 60, 255, 128),
                             QColor::fromHsl(c < 300 ? c + 60 : c - 300, 255, 128));
    hueSlider->setVariableComponent(ColorSlider::Hue);
}

void SelectiveColorWidget::set_SaturationSliderBackgroundColor() {
    const int h = m_currentColor.hslHue();
    selectiveWidgetSaturationSlider->setColorSpec(QColor::Hsl);
    selectiveWidgetSaturationSlider->setColorRange(QColor::fromHsl(h, 0, 128),
                                                   QColor::fromHsl(h, 255, 128));
    selectiveWidgetSaturationSlider->setVariableComponent(ColorSlider::Saturation);
}

void SelectiveColorWidget::set_LuminanceSliderBackgroundColor() {
    const int h = m_currentColor.hslHue();
    luminanceSlider->setColorSpec(QColor::Hsl);
    luminanceSlider->setColorRange(QColor::fromHsl(h, 255, 0), QColor::fromHsl(h, 255, 255));
    luminanceSlider->setVariableComponent(ColorSlider::Lightness);
}

void SelectiveColorWidget::setSaturationAndLuminanceGradients() {
    set_SaturationSliderBackgroundColor();
    set_LuminanceSliderBackgroundColor();
}

void SelectiveColorWidget::setRampLabel(const LMVP_SELECTIVECOLOR& range, const QString& dash) {
    // The values 345, 0, 30 and 45 with the dash "--" read 345°/0° -- 30°\45°.
    rampLabel->setText(QStringLiteral("%1°/%2° %3 %4°\\%5°")
                           .arg(range.r)
                           .arg(range.a)
                           .arg(dash)
                           .arg(range.m)
                           .arg(range.p));
}

// The button is found through sender(), which is set only while a signal is being delivered. Code
// that wants to select a range therefore emits the button's clicked signal; a plain call from
// elsewhere would find no button and return.
void SelectiveColorWidget::color_button_clicked() {
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button) return;
    const int index = std::clamp(button->property("index").toInt(), 0, 7);
    styleColorButtons(index);
    m_currentColor = QColor::fromHsl(m_centers[index], 255, 128);
    // From here on fillParams writes the controls into the new range, so
    // updateControlsForColorIndex must load that range before a change is reported; otherwise the
    // previous range's values would be stored in it.
    QSettings().setValue(QLatin1String(kIndexKey), index);
    set_HueSliderBackgroundColor(index);
    setSaturationAndLuminanceGradients();
    updateControlsForColorIndex(index);
}

// Shows one range from m_scratch, the copy of the last stack read, not from m_ranges. Slider and
// box are both set because setValue emits nothing for mirror to pass on.
void SelectiveColorWidget::updateControlsForColorIndex(int index) {
    const LMVParams* layer = layer0(m_scratch.get());
    if (!layer || index < 0 || index >= LMV_SELECTIVE_COLOR_RANGES) return;
    const LMVP_SELECTIVECOLOR& range = layer->selectiveColor[index];
    hueSlider->setValue(range.H);
    hueSpinBox->setValue(range.H);
    luminanceSlider->setValue(range.L);
    luminanceSpinBox->setValue(range.L);
    selectiveWidgetSaturationSlider->setValue(range.S);
    saturationSpinBox->setValue(range.S);
    int width = 0;
    int feather = 0;
    // The layer keeps four ramp values, the controls a width and a feather; this converts one way,
    // and rampAroundCenter in fillParams the other.
    HueRamp::ramp2rangefeather(range.r, range.a, range.m, range.p, &width, &feather);
    rangeSpinBox->setValue(width);
    rangeSlider->setValue(width);
    featherSpinBox->setValue(feather);
    featherSlider->setValue(feather);
    setRampLabel(range, QStringLiteral("--"));
    // Showing a range is no edit: the hidden slider follows without reporting.
    const QSignalBlocker quiet(fourHandleSlider);
    fourHandleSlider->setCenter(FourHandleSlider::getCenter(range.a, range.m));
}

// Loads the stack into m_scratch first and the controls second, since updateControlsForColorIndex
// reads m_scratch. A null or empty stack changes nothing.
void SelectiveColorWidget::readParams(const QLMVParams* stack) {
    // The earlier state is put back at the end, so a caller that had already blocked the panel
    // finds it still blocked.
    const bool wasBlocked = blockSignals(true);
    if (stack && stack != m_scratch.get() && stack->params && stack->count() > 0) {
        // A stack with fewer layers than m_scratch hands over only layer 0; the other layers of
        // m_scratch keep what they had. The check above skips the copy when
        // updateSelectiveColorParams passes m_scratch itself.
        if (stack->count() >= m_scratch->count())
            m_scratch->CopyParams(stack);
        else
            m_scratch->params[0] = stack->params[0];
    }
    const LMVParams* layer = layer0(stack);
    if (layer) {
        bindings().read(*layer);
        const int index = currentIndex();
        updateControlsForColorIndex(index);
        for (int i = 0; i < LMV_SELECTIVE_COLOR_RANGES; ++i) {
            m_ranges[i] = layer->selectiveColor[i];
            // The centre is worked out from the ramp just read, replacing a hue picked earlier.
            // All centres have to be ready before styleColorButtons.
            m_centers[i] = HueRamp::rampCenter(m_ranges[i].a, m_ranges[i].m);
        }
        styleColorButtons(index);
    }
    blockSignals(wasBlocked);
}

// Takes only the range on show from the controls; the others go back as m_ranges holds them.
// Without a layer 0 it does nothing.
void SelectiveColorWidget::fillParams(QLMVParams* stack) {
    LMVParams* layer = layer0(stack);
    if (!layer) return;
    bindings().fill(*layer);
    const int index = currentIndex();
    // A reference, so the edited values also stay in m_ranges and are stored again after another
    // range has been selected.
    LMVP_SELECTIVECOLOR& range = m_ranges[index];
    range.H = hueSpinBox->value();
    range.S = saturationSpinBox->value();
    range.L = luminanceSpinBox->value();
    // The ramp is rebuilt around the kept centre, which is not read from a control; this is how a
    // hue set by setColorHue reaches the layer.
    HueRamp::rampAroundCenter(&range.r, &range.a, &range.m, &range.p, m_centers[index],
                              rangeSlider->value(), featherSlider->value());
    // The whole array is overwritten, so the panel must have read this layer's ranges before it
    // fills them.
    std::copy(std::begin(m_ranges), std::end(m_ranges), layer->selectiveColor);
    setRampLabel(range, QStringLiteral("--"));
}

// While the eyedropper is down this only updates the label, because setColorHue would end the pick
// by releasing the button.
void SelectiveColorWidget::onFourHandleSliderChanged() {
    LMVP_SELECTIVECOLOR shown{};
    shown.r = fourHandleSlider->r();
    shown.a = fourHandleSlider->a();
    shown.m = fourHandleSlider->m();
    shown.p = fourHandleSlider->p();
    setRampLabel(shown, QStringLiteral("\u2013"));
    if (!eyedropper_button->isChecked()) setColorHue(fourHandleSlider->center(), 0, 0);
}

// Moves the centre alone; the ramp follows at the next fillParams, which rebuilds it from the
// Range and Feather sliders. The last two arguments are ignored.
void SelectiveColorWidget::setColorHue(int hue, int, int) {
    // A grey pick carries no hue (-1): the pick ends and nothing changes.
    if (hue < 0 || hue > 359) {
        eyedropper_button->setChecked(false);
        return;
    }
    // A pick moves the current range onto the picked hue and keeps its range and feather, so
    // that a narrow range stays narrow (the hidden slider's wide spacing would reach from a
    // green background into skin).
    if (eyedropper_button->isChecked()) emit deactivateCurrentPreset();
    // setChecked emits toggled but not clicked, so EyeDropper does not run and eyedropperclicked
    // is not emitted. It comes after the test above, which needs the button's old state.
    eyedropper_button->setChecked(false);
    const int index = currentIndex();
    m_centers[index] = hue;
    m_currentColor = QColor::fromHsl(hue, 255, 128);
    set_SelectedButtonColor(hue);
    emit changed(false);
}

// Writes the hidden slider's handles into m_scratch and passes it to readParams like a stack from
// outside, so controls, m_ranges and m_centers all follow. The range's other fields stay as
// m_scratch had them.
void SelectiveColorWidget::updateSelectiveColorParams() {
    LMVParams* layer = layer0(m_scratch.get());
    if (!layer) return;
    LMVP_SELECTIVECOLOR& range = layer->selectiveColor[currentIndex()];
    range.r = fourHandleSlider->r();
    range.a = fourHandleSlider->a();
    range.m = fourHandleSlider->m();
    range.p = fourHandleSlider->p();
    readParams(m_scratch.get());
}

// Returns false on a cancelled dialog and leaves *chosen untouched, so callers must test the
// result. exec() blocks until the dialog closes.
bool SelectiveColorWidget::chooseHue(int hue, int* chosen) {
    HueDialog dialog(hue, this);
    if (!dialog.exec()) return false;
    *chosen = dialog.hue();
    return true;
}

void SelectiveColorWidget::colorButtonDoubleClicked(QPushButton* button) {
    if (!button) return;
    const int index = std::clamp(button->property("index").toInt(), 0, 7);
    int h = 0;
    if (!chooseHue(m_centers[index], &h)) return;
    // The next call copies the slider's four handle values into the range, so the centre has to be
    // set before it.
    fourHandleSlider->setCenter(h);
    updateSelectiveColorParams();
    // Comes after the call above because readParams has just derived all centres from the ramps;
    // the chosen hue then replaces that result exactly, and set_SelectedButtonColor needs both
    // values.
    m_centers[index] = h;
    m_currentColor = QColor::fromHsl(h, 255, 128);
    set_SelectedButtonColor(h);
    emit changed(false);
    emit deactivateCurrentPreset();
}

// Selects a range as soon as the tool is turned on: the button under the pointer if there is one,
// else the stored one. clicked is emitted so that color_button_clicked has a sender.
void SelectiveColorWidget::on_selectivColorCheckbox_clicked(bool checked) {
    if (!checked) return;
    for (QPushButton* button : colorButtons) {
        if (button->underMouse()) {
            emit button->clicked(true);
            return;
        }
    }
    if (QPushButton* button = colorButton(currentIndex())) emit button->clicked(true);
}

// Walks through the colour buttons: each pass selects a range, loads the fresh layers and reports,
// so that a fill after the report rebuilds that range's ramp from the controls.
void SelectiveColorWidget::on_resetParamsButton_clicked() {
    // Done first, as the clicks below colour the buttons and gradients from m_centers.
    std::copy(std::begin(kHueRangeCenters), std::end(kHueRangeCenters), m_centers);
    QAbstractButton* enabler = toolHeaderWidget->getEnablerButton();
    // readParams also sets the enabler from the fresh layers, so its state is kept here and put
    // back after the loop.
    const bool enabled = enabler->isChecked();
    const QLMVParams defaults(4);
    // The emitted clicks overwrite the stored index, so the user's range is remembered and
    // selected again after the loop.
    const int index = currentIndex();
    for (QPushButton* button : colorButtons) {
        emit button->clicked(true);
        readParams(&defaults);
        emit changed(false);
        emit deactivateCurrentPreset();
    }
    if (QPushButton* button = colorButton(index)) emit button->clicked(true);
    enabler->setChecked(enabled);
    // setChecked is silent when the state does not change, so the final state is reported here in
    // either case.
    emit changed(false);
    emit deactivateCurrentPreset();
    toolHeaderWidget->resetButtonsVisibility();
}

void SelectiveColorWidget::EyeDropper(bool checked) {
    // Turning the tool on first means its change is reported before eyedropperclicked goes out.
    // Releasing the button does not turn the tool off again.
    if (checked) selectivColorCheckbox->setChecked(true);
    emit eyedropperclicked(checked, true);
}

// Leaves showing and hiding to the header: buildForm ties both content frames to its
// showButtonToggled.
void SelectiveColorWidget::pressOnKeyboard() {
    toolHeaderWidget->toggleShowButton();
}
