/*
 * Builds the graduated filter panel and keeps its settings in a private stack, m_storage, whose
 * layers 1 and 2 hold the two sides of the filter. An edit reaches onChange, which writes the
 * controls to storage and then emits changed, so a receiver can collect the result through
 * fillParams. In the other direction, readParams copies a stack into storage and refreshControls
 * shows it with the widget's own signals blocked, which also keeps directly connected handlers
 * from writing back. Geometry is shared by both layers, while finishing and look controls show the
 * layer in m_currentLayer.
 */
#include "GraduatedFilterWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include "Environment.h"
#include "GraduatedFilter.h"
#include "ImagePointSelectionWidget.h"
#include "ParamFunctions.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "SliderWrapper.h"
#include "SpinBoxWrapper.h"
#include "ToolHeaderWidget.h"
#include "ToolPresetManager.h"
#include "ToolPresetWidget.h"
#include "ToolWidgetType.h"
#include "VisualComboBox.h"
#include "WheelEventFilter.h"

using LocalControls::mirror;
using LocalControls::named;

namespace {

// The two gradient buttons have no text or icon; their faces are these style sheet gradients, and
// the checked rule changes just the border colour.
const char kRadialStyle[] =
    "QPushButton { border: 1px solid #34363C; background: qradialgradient(cx: 0.5, cy: 0.5, "
    "radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 rgba(102, 105, 114, 255), stop: 1 rgba(33, 35, 41, "
    "0)); } QPushButton:checked { border: 1px solid #45C5E3; }";
const char kLinearStyle[] =
    "QPushButton { border: 1px solid #34363C; background: qlineargradient(x1: 0, y1: 0, x2: 0, "
    "y2: 1, stop: 0.2 rgba(33, 35, 41, 0), stop: 0.5 rgba(102, 105, 114, 255), stop: 0.8 "
    "rgba(33, 35, 41, 0)); } QPushButton:checked { border: 1px solid #45C5E3; }";

// The box is disabled by its own flag, so enabling the surrounding groupBox would not wake it. The
// enablerButtonToggled handler in buildForm therefore enables every section by name, and a new
// section has to be added to that list.
QGroupBox* section(QWidget* parent, const char* name) {
    auto* box = named(new QGroupBox(parent), name);
    box->setTitle(QString());
    box->setFlat(true);
    box->setEnabled(false);
    return box;
}

// The object name matters for labels that have no member: addEnablerGroups finds two of them again
// with findChild.
QLabel* label(QWidget* parent, const char* name, const QString& text) {
    return named(new QLabel(text, parent), name);
}

QString guidText(const LMV_GUID& guid) {
    return QString::fromStdString(stringFromGuid(guid));
}

// Guids are compared in their text form, the same form the combo boxes are searched by.
bool isZero(const LMV_GUID& guid) {
    return guidText(guid) == guidText(zeroGuid());
}

// The current entry's look, or the zero guid.
LMV_GUID selectedGuid(const QComboBox* box) {
    // The look's guid is kept as text under UserRole + 1, while UserRole itself holds the icon
    // from setPictures. An empty list has no current entry, so its data is invalid and the zero
    // guid is returned.
    const QVariant data = box->currentData(Qt::UserRole + 1);
    if (!data.isValid()) return zeroGuid();
    return guidFromString(data.toString().toStdString());
}

// Leaves the current entry alone when the guid is zero or the list has no such look, so after a
// read the box can still show an entry that differs from the layer's stored guid.
void selectGuid(QComboBox* box, const LMV_GUID& guid) {
    if (isZero(guid)) return;
    const int row = box->findData(guidText(guid), Qt::UserRole + 1, Qt::MatchExactly);
    if (row >= 0) box->setCurrentIndex(row);
}

// Attaches dropdown pictures by row number, not by guid, so the order of the rows has to match the
// order in which the looks were put into the box. The list must be filled first, since rows beyond
// the current count are skipped. The pair of group and name forms the resource path, for example
// SKYENHANCE and Royal.
void setPictures(QComboBox* box, const char* group, const QVector<QPair<int, const char*>>& rows) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the plain pictures are used; from a pixel ratio of 2 the
    // double-size files are taken instead.
    const bool dense = screen && screen->devicePixelRatio() >= 2;
    const QString base =
        QStringLiteral(":/Style/Images/LmV_UIDropdown_Images_%1_%2").arg(QLatin1String(group));
    for (const auto& row : rows) {
        if (row.first >= box->count()) continue;
        const QString stem = base.arg(QLatin1String(row.second));
        QIcon icon;
        icon.addFile(
            stem + (dense ? QStringLiteral("__Active@2x.png") : QStringLiteral("__Active.png")),
            QSize(), QIcon::Active, QIcon::Off);
        icon.addFile(stem + (dense ? QStringLiteral("@2x.png") : QStringLiteral(".png")), QSize(),
                     QIcon::Normal, QIcon::Off);
        box->setItemData(row.first, icon, Qt::UserRole);
    }
}

}  // namespace

// A static library's resources must be named (outside any namespace).
static void initLocalToolsResources() {
    Q_INIT_RESOURCE(localtools_images);
}

// The order of the steps matters: the resources are registered before buildForm creates icons from
// resource paths, and buildForm creates the widgets that the enabler groups, show buttons, change
// handlers, defaults and bindings then refer to.
GraduatedFilterWidget::GraduatedFilterWidget(QWidget* parent)
    : ParameterPanel(parent), m_storage(new QLMVParams(4)) {
    initLocalToolsResources();
    buildForm();
    toolHeaderWidget->setTitle(tr("Graduated Filter"));
    toolHeaderWidget->setHelpUrl(helpUrl(QStringLiteral("graduatedgroup")));
    setFixedWidth(305);
    // Gives 1 for the inside or top layer and 2 for the outside or bottom one. buildForm checks
    // outsideButton, so the panel starts on layer 2. The value is used directly as an index into
    // m_storage.
    m_currentLayer = 2 - (insideButton->isChecked() ? 1 : 0);
    WheelEventFilter::installOnDescendants(this, this);
    addEnablerGroups();
    setupShowButton(QStringLiteral("ShowGraduatedFilterTool"), new QAction(this),
                    toolHeaderWidget->getShowButton(), true);
    setupShowButton(QStringLiteral("ShowGraduatedFilterFinishingToolsTool"), new QAction(this),
                    finishingToolsShowButton, false);
    // buildForm hides these three parts, so their visibility is matched here to the state the two
    // show buttons have after setupShowButton.
    groupBox->setVisible(toolHeaderWidget->getShowButton()->isChecked());
    groupControls->setVisible(finishingToolsShowButton->isChecked());
    groupSkyFoliage->setVisible(finishingToolsShowButton->isChecked());
    setupChangedConnections();

    const LMVMask defaults = GraduatedFilter::defaultMask();
    // The reverse of the blend conversion in GraduatedFilter::fillParamsMaskFromUI: a transparency
    // of 0.25 would make the default 75.
    strengthSlider->setDefault((1 - defaults.transparency) * 100);
    shapeSlider->setDefault(0);
    sizeSlider->setDefault(100);
    featherSlider->setDefault(GraduatedFilter::roundHalfUp(defaults.feather * 100));
    rotationSlider->setDefault(0);
    // The bindings write the layer the filter edits (m_currentLayer); the header's switch is
    // the whole filter's and reads from the stack.
    finishing.bind(bindings());
    // Each look has an on/off flag and a strength bound here. The guids of the chosen looks are
    // not bound; writeLayer and readLayer carry them separately, because they come from the combo
    // boxes' item data.
    bindings()
        .bind(skyEnhancementCheckbox, &LMVParams::bBuiltinInLutSky)
        .bind(skyEnhancementStrengthSpinBox, skyEnhancementStrengthSlider,
              &LMVParams::iBuiltinInLutSky)
        .storedFromSlider()
        .bind(foliageEnhancementCheckBox, &LMVParams::bBuiltinInLutFoliage)
        .bind(foliageEnhancement1StrengthSpinBox, foliageEnhancement1StrengthSlider,
              &LMVParams::iBuiltinInLutFoliageGreen)
        .storedFromSlider()
        .bind(foliageEnhancement2StrengthSpinBox, foliageEnhancement2StrengthSlider,
              &LMVParams::iBuiltinInLutFoliageBrown)
        .storedFromSlider();
    bindings().setDefaults(LMV::DEFAULT_PARAMS);

    m_presetManager =
        new ToolPresetManager(ToolWidgetType::GraduatedFilter, QStringLiteral("GraduatedFilter"),
                              QStringLiteral("graduatedfilter"), *this, this);
    toolPresetWidget->setManager(m_presetManager);
    // onChange, the invert button and the reset button raise this signal, so the preset box stops
    // showing a preset as active once the settings no longer come from it.
    connect(this, &GraduatedFilterWidget::deactivateCurrentPreset, toolPresetWidget,
            &ToolPresetWidget::deactivateCurrentPreset);

    toolHeaderWidget->setResetParamsButtonVisible(true);
    connect(qobject_cast<QAbstractButton*>(toolHeaderWidget->getResetParamsButton()),
            &QAbstractButton::clicked, this, &GraduatedFilterWidget::on_resetParamsButton_clicked);
}

GraduatedFilterWidget::~GraduatedFilterWidget() = default;

// Creates the widgets and the connections that concern appearance alone: mirroring, folding and
// enabling. The connections that write settings are made later in setupChangedConnections, so the
// initial setChecked and setVisible calls here cannot reach storage.
void GraduatedFilterWidget::buildForm() {
    const LocalControls::PanelFrame frame = LocalControls::buildPanelFrame(
        this, 0, QStringLiteral("border: 0.5px solid #34363C; border-style: inset;"));
    toolHeaderWidget = frame.header;
    groupBox = frame.body;

    auto* body = new QGridLayout(groupBox);
    body->setContentsMargins(0, 12, 0, 14);

    // Blend, preset, centre and shape.
    groupGradTop = section(groupBox, "groupGradTop");
    auto* top = new QGridLayout(groupGradTop);
    top->setHorizontalSpacing(8);
    top->setVerticalSpacing(6);
    top->setContentsMargins(0, 6, 0, 0);
    top->addWidget(label(groupGradTop, "labelStrength", tr("Blend")), 0, 0);
    strengthSlider = LocalControls::slider(groupGradTop, "strengthSlider", 0, 100, 100);
    strengthSpinBox = LocalControls::spinBox(groupGradTop, "strengthSpinBox", 0, 100, 100);
    top->addWidget(strengthSlider, 0, 1);
    top->addWidget(strengthSpinBox, 0, 2);
    top->addWidget(label(groupGradTop, "toolPresetLabel", tr("Preset")), 1, 0);
    toolPresetWidget = named(new ToolPresetWidget(groupGradTop), "toolPresetWidget");
    top->addWidget(toolPresetWidget, 1, 1, 1, 2);
    top->addWidget(label(groupGradTop, "label_5", tr("Shape")), 2, 0);
    centerButton = named(new ImagePointSelectionWidget(groupGradTop), "centerButton");
    centerButton->setText(tr("Place center"));
    centerButton->setIcon(QIcon(QStringLiteral(":/Style/Images/crosshair.png")));
    centerButton->setIconSize(QSize(27, 16));
    centerButton->setFlat(true);
    centerButton->setProperty("buttonType", QStringLiteral("secondary"));
    top->addWidget(centerButton, 2, 1, 1, 2, Qt::AlignRight);
    auto* shapes = new QHBoxLayout();
    radialGradientButton = named(new QPushButton(groupGradTop), "radialGradientButton");
    linearGradientButton = named(new QPushButton(groupGradTop), "linearGradientButton");
    // Auto-exclusive buttons exclude each other among siblings of one parent. Both shape buttons
    // sit in groupGradTop, where no other button made here is auto-exclusive, so they form a pair
    // of their own.
    for (QPushButton* b : {radialGradientButton, linearGradientButton}) {
        b->setFixedSize(88, 56);
        b->setFlat(true);
        b->setCheckable(true);
        b->setAutoExclusive(true);
        shapes->addWidget(b);
    }
    radialGradientButton->setChecked(true);
    radialGradientButton->setToolTip(tr("Radial Gradient"));
    linearGradientButton->setToolTip(tr("Linear Gradient"));
    radialGradientButton->setStyleSheet(QLatin1String(kRadialStyle));
    linearGradientButton->setStyleSheet(QLatin1String(kLinearStyle));
    top->addLayout(shapes, 3, 0, 1, 3);
    body->addWidget(groupGradTop, 0, 0);

    // Geometry.
    groupGradControls = section(groupBox, "groupGradControls");
    auto* geometry = new QGridLayout(groupGradControls);
    geometry->setHorizontalSpacing(8);
    geometry->setVerticalSpacing(6);
    geometry->setContentsMargins(21, 0, 0, 0);
    labelShape = label(groupGradControls, "labelShape", tr("Shape"));
    shapeSlider = LocalControls::slider(groupGradControls, "shapeSlider", -100, 100, 0);
    shapeSpinBox = LocalControls::spinBox(groupGradControls, "shapeSpinBox", -100, 100, 0);
    sizeSlider = LocalControls::slider(groupGradControls, "sizeSlider", 0, 200, 100);
    sizeSpinBox = LocalControls::spinBox(groupGradControls, "sizeSpinBox", 0, 200, 100);
    featherSlider = LocalControls::slider(groupGradControls, "featherSlider", 0, 100, 50);
    featherSpinBox = LocalControls::spinBox(groupGradControls, "featherSpinBox", 0, 100, 50);
    rotationSlider = LocalControls::slider(groupGradControls, "rotationSlider", -90, 90, 0);
    rotationSpinBox = LocalControls::spinBox(groupGradControls, "rotationSpinBox", -90, 90, 0);
    rotationSpinBox->setSuffix(tr("°"));
    LocalControls::fitValues(rotationSpinBox);
    geometry->addWidget(labelShape, 0, 0);
    geometry->addWidget(shapeSlider, 0, 1);
    geometry->addWidget(shapeSpinBox, 0, 2);
    geometry->addWidget(label(groupGradControls, "labelSize", tr("Size")), 1, 0);
    geometry->addWidget(sizeSlider, 1, 1);
    geometry->addWidget(sizeSpinBox, 1, 2);
    geometry->addWidget(label(groupGradControls, "labelFeather", tr("Feather")), 2, 0);
    geometry->addWidget(featherSlider, 2, 1);
    geometry->addWidget(featherSpinBox, 2, 2);
    geometry->addWidget(label(groupGradControls, "labelRotation", tr("Rotation")), 3, 0);
    geometry->addWidget(rotationSlider, 3, 1);
    geometry->addWidget(rotationSpinBox, 3, 2);
    body->addWidget(groupGradControls, 1, 0);

    // Layer choice.
    groupInOut = section(groupBox, "groupInOut");
    auto* inOut = new QHBoxLayout(groupInOut);
    inOut->setSpacing(8);
    inOut->setContentsMargins(0, 0, 0, 0);
    finishingToolsShowButton = named(new QToolButton(groupInOut), "finishingToolsShowButton");
    finishingToolsShowButton->setCheckable(true);
    finishingToolsShowButton->setFixedHeight(20);
    finishingToolsShowButton->setStyleSheet(QStringLiteral("text-align: left; border: none;"));
    finishingToolsShowButton->setIconSize(QSize(10, 10));
    finishingToolsShowButton->setArrowType(Qt::RightArrow);
    inOut->addWidget(finishingToolsShowButton);
    inOut->addStretch();
    // The frame is more than decoration: as the common parent of the two layer buttons it makes
    // them an exclusive pair, apart from the other buttons of the row.
    auto* modeFrame = named(new QFrame(groupInOut), "modeFrame");
    modeFrame->setFrameShape(QFrame::StyledPanel);
    auto* modes = new QHBoxLayout(modeFrame);
    modes->setContentsMargins(0, 0, 0, 0);
    modes->setSpacing(0);
    insideButton = named(new QPushButton(tr("INSIDE"), modeFrame), "insideButton");
    outsideButton = named(new QPushButton(tr("OUTSIDE"), modeFrame), "outsideButton");
    for (QPushButton* b : {insideButton, outsideButton}) {
        b->setFixedWidth(120);
        b->setFlat(true);
        b->setCheckable(true);
        b->setAutoExclusive(true);
        modes->addWidget(b);
    }
    // The constructor derives the starting value of m_currentLayer from this choice.
    outsideButton->setChecked(true);
    inOut->addWidget(modeFrame);
    invertButton = named(new QPushButton(groupInOut), "invertButton");
    invertButton->setFixedSize(16, 16);
    invertButton->setFlat(true);
    invertButton->setIcon(QIcon(QStringLiteral(":/Style/Images/horizontal-double-arrow-gray.svg")));
    invertButton->setToolTip(tr("Swap settings on layers, and select the other layer"));
    inOut->addWidget(invertButton);
    inOut->addStretch();
    body->addWidget(groupInOut, 2, 0);

    // Finishing adjustments of the current layer.
    groupControls = section(groupBox, "groupControls");
    auto* controls = new QGridLayout(groupControls);
    controls->setHorizontalSpacing(8);
    controls->setVerticalSpacing(12);
    controls->setContentsMargins(0, 0, 0, 0);
    finishing.build(groupControls, controls, 0, true, "GraduatedFilterWidget",
                    QT_TR_NOOP("Color Vibrance"));
    body->addWidget(groupControls, 3, 0);

    // Looks of the current layer.
    groupSkyFoliage = section(groupBox, "groupSkyFoliage");
    auto* looks = new QGridLayout(groupSkyFoliage);
    looks->setHorizontalSpacing(10);
    looks->setVerticalSpacing(12);
    looks->setContentsMargins(0, 0, 0, 0);
    skyEnhancementCheckbox = named(new QCheckBox(groupSkyFoliage), "skyEnhancementCheckbox");
    skyEnhancementComboBox = named(new VisualComboBox(groupSkyFoliage), "skyEnhancementComboBox");
    skyLabel = label(groupSkyFoliage, "skyLabel", tr("Strength"));
    skyEnhancementStrengthSlider =
        LocalControls::slider(groupSkyFoliage, "skyEnhancementStrengthSlider", 0, 200, 100);
    skyEnhancementStrengthSpinBox =
        LocalControls::spinBox(groupSkyFoliage, "skyEnhancementStrengthSpinBox", 0, 200, 100);
    foliageEnhancementCheckBox =
        named(new QCheckBox(groupSkyFoliage), "foliageEnhancementCheckBox");
    foliageEnhancement1ComboBox =
        named(new VisualComboBox(groupSkyFoliage), "foliageEnhancement1ComboBox");
    foliageEnhancement2ComboBox =
        named(new VisualComboBox(groupSkyFoliage), "foliageEnhancement2ComboBox");
    foliageLabel1 = label(groupSkyFoliage, "foliageLabel1", tr("Strength"));
    foliageLabel2 = label(groupSkyFoliage, "foliageLabel2", tr("Strength"));
    foliageEnhancement1StrengthSlider =
        LocalControls::slider(groupSkyFoliage, "foliageEnhancement1StrengthSlider", 0, 200, 100);
    foliageEnhancement1StrengthSpinBox =
        LocalControls::spinBox(groupSkyFoliage, "foliageEnhancement1StrengthSpinBox", 0, 200, 100);
    foliageEnhancement2StrengthSlider =
        LocalControls::slider(groupSkyFoliage, "foliageEnhancement2StrengthSlider", 0, 200, 100);
    foliageEnhancement2StrengthSpinBox =
        LocalControls::spinBox(groupSkyFoliage, "foliageEnhancement2StrengthSpinBox", 0, 200, 100);
    looks->addWidget(skyEnhancementCheckbox, 0, 0);
    looks->addWidget(label(groupSkyFoliage, "label", tr("Sky Enhance")), 0, 1);
    looks->addWidget(skyEnhancementComboBox, 0, 2, 1, 2);
    looks->addWidget(skyLabel, 1, 1);
    looks->addWidget(skyEnhancementStrengthSlider, 1, 2);
    looks->addWidget(skyEnhancementStrengthSpinBox, 1, 3);
    looks->addWidget(foliageEnhancementCheckBox, 2, 0);
    looks->addWidget(label(groupSkyFoliage, "label_2", tr("Foliage Enhance")), 2, 1);
    looks->addWidget(foliageEnhancement1ComboBox, 2, 2, 1, 2);
    looks->addWidget(foliageLabel1, 3, 1);
    looks->addWidget(foliageEnhancement1StrengthSlider, 3, 2);
    looks->addWidget(foliageEnhancement1StrengthSpinBox, 3, 3);
    looks->addWidget(foliageEnhancement2ComboBox, 4, 2, 1, 2);
    looks->addWidget(foliageLabel2, 5, 1);
    looks->addWidget(foliageEnhancement2StrengthSlider, 5, 2);
    looks->addWidget(foliageEnhancement2StrengthSpinBox, 5, 3);
    const QList<QWidget*> skyParts = {skyEnhancementComboBox, skyEnhancementStrengthSlider,
                                      skyEnhancementStrengthSpinBox, skyLabel};
    const QList<QWidget*> foliageParts = {foliageEnhancement1ComboBox,
                                          foliageEnhancement2ComboBox,
                                          foliageEnhancement1StrengthSlider,
                                          foliageEnhancement1StrengthSpinBox,
                                          foliageEnhancement2StrengthSlider,
                                          foliageEnhancement2StrengthSpinBox,
                                          foliageLabel1,
                                          foliageLabel2};
    // The names and values are shown whole: the lists and sliders give way.
    for (QComboBox* box : {static_cast<QComboBox*>(skyEnhancementComboBox),
                           static_cast<QComboBox*>(foliageEnhancement1ComboBox),
                           static_cast<QComboBox*>(foliageEnhancement2ComboBox)})
        box->setMinimumWidth(100);
    for (SliderWrapper* s : {skyEnhancementStrengthSlider, foliageEnhancement1StrengthSlider,
                             foliageEnhancement2StrengthSlider})
        s->setMinimumWidth(60);
    // These parts are disabled individually, on top of the disabled section. When the header's
    // switch enables the section, they stay grey until their own check box is ticked.
    for (QWidget* w : skyParts) w->setEnabled(false);
    for (QWidget* w : foliageParts) w->setEnabled(false);
    // A button that is not checkable ignores setChecked, so the two boxes stay off until
    // setBuiltinLooksSky and setBuiltinLooksFoliage report that there are looks to choose from.
    skyEnhancementCheckbox->setCheckable(false);
    foliageEnhancementCheckBox->setCheckable(false);
    // The list is captured by value because skyParts is a local that is gone when the signal
    // fires; the widgets it points to are children of the section.
    connect(skyEnhancementCheckbox, &QCheckBox::toggled, this, [skyParts](bool on) {
        for (QWidget* w : skyParts) w->setEnabled(on);
    });
    connect(foliageEnhancementCheckBox, &QCheckBox::toggled, this, [foliageParts](bool on) {
        for (QWidget* w : foliageParts) w->setEnabled(on);
    });
    body->addWidget(groupSkyFoliage, 4, 0);

    // Pairs each slider with its spin box. The pairing lets fillParamsMaskFromUI read just the
    // sliders, so a slider left out here would miss values typed into its box.
    for (auto pair :
         {std::make_pair(strengthSlider, strengthSpinBox),
          std::make_pair(shapeSlider, shapeSpinBox), std::make_pair(sizeSlider, sizeSpinBox),
          std::make_pair(featherSlider, featherSpinBox),
          std::make_pair(rotationSlider, rotationSpinBox),
          std::make_pair(skyEnhancementStrengthSlider, skyEnhancementStrengthSpinBox),
          std::make_pair(foliageEnhancement1StrengthSlider, foliageEnhancement1StrengthSpinBox),
          std::make_pair(foliageEnhancement2StrengthSlider, foliageEnhancement2StrengthSpinBox)})
        mirror(pair.first, pair.second);

    connect(toolHeaderWidget, &ToolHeaderWidget::showButtonToggled, groupBox, &QWidget::setVisible);
    groupBox->setVisible(false);
    groupControls->setVisible(false);
    groupSkyFoliage->setVisible(false);
    // One button folds both the finishing and the look sections, and the arrow shows the state.
    // Visibility is separate from the enabled state, which follows the header's switch.
    connect(finishingToolsShowButton, &QToolButton::toggled, this, [this](bool open) {
        groupControls->setVisible(open);
        groupSkyFoliage->setVisible(open);
        finishingToolsShowButton->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    // Each section is listed because section() disables it explicitly; Qt does not clear a child's
    // own disabled flag when its parent is enabled.
    connect(toolHeaderWidget, &ToolHeaderWidget::enablerButtonToggled, this, [this](bool on) {
        for (QWidget* w :
             {static_cast<QWidget*>(groupSkyFoliage), static_cast<QWidget*>(groupInOut),
              static_cast<QWidget*>(groupGradControls), static_cast<QWidget*>(groupGradTop),
              static_cast<QWidget*>(groupControls), static_cast<QWidget*>(groupBox)})
            w->setEnabled(on);
    });
}

// Must run after buildForm, since the groups take pointers to finished widgets. A slider and its
// spin box share a group, and a check box shares one with the controls that depend on it.
void GraduatedFilterWidget::addEnablerGroups() {
    setGroupEnabler(toolHeaderWidget->getEnablerButton());
    addEnablerGroup({toolHeaderWidget->getResetParamsButton()});
    addEnablerGroup({radialGradientButton});
    addEnablerGroup({linearGradientButton});
    addEnablerGroup({centerButton});
    addEnablerGroup({insideButton});
    addEnablerGroup({outsideButton});
    addEnablerGroup({toolPresetWidget});
    addEnablerGroup({strengthSlider, strengthSpinBox});
    addEnablerGroup({shapeSlider, shapeSpinBox});
    addEnablerGroup({sizeSlider, sizeSpinBox});
    addEnablerGroup({featherSlider, featherSpinBox});
    addEnablerGroup({rotationSlider, rotationSpinBox});
    for (int i = 0; i < LocalControls::kFinishingCount; ++i)
        addEnablerGroup(
            {finishing.check[i], finishing.label[i], finishing.slider[i], finishing.spinBox[i]});
    // The caption has no member and is looked up by its object name, as is label_2 below. Renaming
    // either in buildForm would make findChild return null here.
    addEnablerGroup({skyEnhancementCheckbox, groupSkyFoliage->findChild<QLabel*>("label"),
                     skyEnhancementStrengthSlider, skyEnhancementStrengthSpinBox,
                     skyEnhancementComboBox});
    addEnablerGroup({foliageEnhancementCheckBox, groupSkyFoliage->findChild<QLabel*>("label_2"),
                     foliageEnhancement1StrengthSlider, foliageEnhancement1StrengthSpinBox,
                     foliageEnhancement2StrengthSlider, foliageEnhancement2StrengthSpinBox,
                     foliageEnhancement1ComboBox, foliageEnhancement2ComboBox});
}

// Routes edits to onChange, which stores them and announces them. insideButton and outsideButton
// get only their own handlers, because choosing a layer shows other settings without altering any.
void GraduatedFilterWidget::setupChangedConnections() {
    // Handlers bound by name first, so they run before the change handler of the same click.
    connect(radialGradientButton, &QPushButton::clicked, this,
            &GraduatedFilterWidget::on_radialGradientButton_clicked);
    connect(linearGradientButton, &QPushButton::clicked, this,
            &GraduatedFilterWidget::on_linearGradientButton_clicked);
    connect(insideButton, &QPushButton::clicked, this,
            &GraduatedFilterWidget::on_insideButton_clicked);
    connect(outsideButton, &QPushButton::clicked, this,
            &GraduatedFilterWidget::on_outsideButton_clicked);
    connect(invertButton, &QPushButton::clicked, this,
            &GraduatedFilterWidget::on_invertButton_clicked);

    QList<QAbstractButton*> toggles(std::begin(finishing.check), std::end(finishing.check));
    // These use toggled, which also fires when code calls setChecked. During refreshControls the
    // blocked signals of the widget make onChange skip the write; in the reset handler the same
    // route deliberately stores the restored switch.
    toggles << skyEnhancementCheckbox << foliageEnhancementCheckBox
            << toolHeaderWidget->getEnablerButton();
    for (QAbstractButton* b : toggles)
        connect(b, &QAbstractButton::toggled, this, [this, b] { onChange(b, false); });
    // These use clicked, which setChecked does not emit, so readParamsMask can set the shape
    // buttons without causing an edit.
    for (QPushButton* b : {radialGradientButton, linearGradientButton, invertButton})
        connect(b, &QPushButton::clicked, this, [this, b] { onChange(b, false); });
    // currentIndexChanged also fires when a list is refilled or an entry is selected by code,
    // which is why readLayer and the setBuiltinLooks functions block the boxes while they work.
    for (QComboBox* box : {static_cast<QComboBox*>(skyEnhancementComboBox),
                           static_cast<QComboBox*>(foliageEnhancement1ComboBox),
                           static_cast<QComboBox*>(foliageEnhancement2ComboBox)})
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this,
                [this, box] { onChange(box, false); });
    connect(centerButton, &ImagePointSelectionWidget::selectedPointChanged, this,
            [this](QPointF, bool moving) { onChange(centerButton, moving); });

    // Each editable control has to appear in one of these lists, or be connected above, for its
    // changes to reach storage. The finishing sliders and boxes are appended in the loop below.
    QList<SliderWrapper*> sliders = {strengthSlider,
                                     shapeSlider,
                                     sizeSlider,
                                     featherSlider,
                                     rotationSlider,
                                     skyEnhancementStrengthSlider,
                                     foliageEnhancement1StrengthSlider,
                                     foliageEnhancement2StrengthSlider};
    QList<SpinBoxWrapper*> boxes = {strengthSpinBox,
                                    shapeSpinBox,
                                    sizeSpinBox,
                                    featherSpinBox,
                                    rotationSpinBox,
                                    skyEnhancementStrengthSpinBox,
                                    foliageEnhancement1StrengthSpinBox,
                                    foliageEnhancement2StrengthSpinBox};
    for (int i = 0; i < LocalControls::kFinishingCount; ++i) {
        sliders << finishing.slider[i];
        boxes << finishing.spinBox[i];
    }
    // Queued, so onChange runs from the event loop after the code that changed the value has
    // returned. It reads the controls as they stand then and ignores the value passed along. A
    // QSignalBlocker held by the emitting code is gone by that time.
    for (SliderWrapper* s : sliders)
        connect(
            s, qOverload<int, bool>(&SliderWrapper::valueChanged), this,
            [this, s](int, bool moving) { onChange(s, moving); }, Qt::QueuedConnection);
    for (SpinBoxWrapper* b : boxes)
        connect(
            b, qOverload<int, bool>(&SpinBoxWrapper::valueChanged), this,
            [this, b](int, bool moving) { onChange(b, moving); }, Qt::QueuedConnection);
    // The four geometry sliders announce the end of a drag, matching the maskChanging signals that
    // onChange emits while they move. The blend slider is in neither set.
    for (SliderWrapper* s : {shapeSlider, sizeSlider, featherSlider, rotationSlider})
        connect(s, &SliderWrapper::slidingStopped, this,
                &GraduatedFilterWidget::maskChangeFinished);
}

// The common end of every edit. Storage is written first, so that a receiver of changed that calls
// fillParams gets the new values. While the widget's signals are blocked the write is skipped and
// the emits have no effect, so a refresh leaves no trace.
void GraduatedFilterWidget::onChange(QObject* sender, bool moving) {
    if (!signalsBlocked()) writeStorage();
    // Only a drag of a geometry slider counts here. Moving the centre point or using the spin
    // boxes emits changed without maskChanging.
    if (moving && (sender == shapeSlider || sender == sizeSlider || sender == featherSlider ||
                   sender == rotationSlider))
        emit maskChanging();
    emit changed(moving);
    // Switching the whole filter on or off does not alter its settings, so the active preset is
    // kept; any other sender drops it.
    if (sender != toolHeaderWidget->getEnablerButton()) emit deactivateCurrentPreset();
}

// Finishing and looks go to the current layer alone, leaving the other layer's stored values
// untouched. Both masks are rebuilt from the same controls, with the position telling them apart:
// a radial pair differs in invert, a linear pair in type and height.
void GraduatedFilterWidget::writeStorage() {
    writeLayer(m_storage->params[m_currentLayer]);
    fillParamsMaskFromUI(&m_storage->masks[1], 1);
    fillParamsMaskFromUI(&m_storage->masks[2], 2);
    m_storage->setGradFiltersEnabled(toolHeaderWidget->getEnablerButton()->isChecked());
}

// Copies the controls into one layer. fill has to come first, because the look flags tested below
// are among the fields it writes.
void GraduatedFilterWidget::writeLayer(LMVParams& layer) const {
    layer.bGroupFinishing = toolHeaderWidget->getEnablerButton()->isChecked();
    bindings().fill(layer);
    // The guid is written only while the look is on, so switching a look off keeps the last stored
    // choice in the layer.
    if (layer.bBuiltinInLutSky) layer.guidBuiltinInlutSky = selectedGuid(skyEnhancementComboBox);
    if (layer.bBuiltinInLutFoliage) {
        layer.guidBuiltinInlutFoliageGreen = selectedGuid(foliageEnhancement1ComboBox);
        layer.guidBuiltinInlutFoliageBrown = selectedGuid(foliageEnhancement2ComboBox);
    }
    // Derived rather than stored by a control: the colour group is on as soon as either look is.
    // fillParams applies the same rule.
    layer.bGroupColor = layer.bBuiltinInLutSky || layer.bBuiltinInLutFoliage;
}

// Shows one layer's finishing and look settings. The boxes are blocked because selectGuid may
// change their index, which would otherwise call onChange in the middle of the read.
void GraduatedFilterWidget::readLayer(const LMVParams& layer) {
    const QSignalBlocker blockSky(skyEnhancementComboBox);
    const QSignalBlocker blockGreen(foliageEnhancement1ComboBox);
    const QSignalBlocker blockBrown(foliageEnhancement2ComboBox);
    bindings().read(layer);
    selectGuid(skyEnhancementComboBox, layer.guidBuiltinInlutSky);
    selectGuid(foliageEnhancement1ComboBox, layer.guidBuiltinInlutFoliageGreen);
    selectGuid(foliageEnhancement2ComboBox, layer.guidBuiltinInlutFoliageBrown);
}

// Gathers the geometry for one side of the filter. Position is 1 or 2, the same number as the
// layer and mask index. The shape value is passed in linear mode as well, where the conversion
// ignores it.
void GraduatedFilterWidget::fillParamsMaskFromUI(LMVMask* mask, int position) const {
    const QPointF centre = centerButton->selectedPoint();
    GraduatedFilter::fillParamsMaskFromUI(
        mask, position, radialGradientButton->isChecked(), shapeSlider->value(),
        sizeSlider->value(), featherSlider->value(), rotationSlider->value(),
        static_cast<float>(centre.x()), static_cast<float>(centre.y()), strengthSlider->value());
}

// Shows the geometry of one mask, and does nothing for a null pointer. A linear mask carries no
// shape, so reading one sets the hidden shape slider to 0, and a previous radial shape is not
// kept.
void GraduatedFilterWidget::readParamsMask(const LMVMask* mask) {
    if (!mask) return;
    const GraduatedFilter::Controls c = GraduatedFilter::controlsFromMask(*mask);
    // Both calls are needed. Qt refuses to uncheck the checked button of an exclusive pair, so
    // going from radial to linear takes effect through the second call, which then releases the
    // first button.
    radialGradientButton->setChecked(c.radial);
    linearGradientButton->setChecked(!c.radial);
    // setChecked does not emit clicked, so the handler is called directly to update the layer
    // names and the visibility of the shape row.
    if (c.radial)
        on_radialGradientButton_clicked();
    else
        on_linearGradientButton_clicked();
    featherSlider->setValue(c.feather);
    featherSpinBox->setValue(c.feather);
    rotationSlider->setValue(c.rotation);
    rotationSpinBox->setValue(c.rotation);
    strengthSlider->setValue(c.blend);
    strengthSpinBox->setValue(c.blend);
    centerButton->setSelectedPoint(QPointF(c.centerX, c.centerY));
    sizeSlider->setValue(c.size);
    sizeSpinBox->setValue(c.size);
    shapeSlider->setValue(c.shape);
    shapeSpinBox->setValue(c.shape);
}

// Writes the filter's result into layers 1 and 2 of the given stack and leaves its other layers
// alone. It reads m_storage rather than the controls, since the controls show one layer at a time.
// The masks are copied as whole values.
void GraduatedFilterWidget::fillParams(QLMVParams* stack) {
    // Four layers are required, the size of m_storage; a null or shorter stack is left unchanged.
    if (!stack || stack->count() < 4) return;
    const bool enabled = toolHeaderWidget->getEnablerButton()->isChecked();
    for (int k : {1, 2}) {
        LMVParams& layer = stack->params[k];
        const LMVParams& stored = m_storage->params[k];
        // Resets the whole layer first, so fields this filter does not own fall back to empty
        // values. Only what is copied below survives, which means a new setting of this panel has
        // to be copied here as well as bound.
        QLMVPlatform::initializeEmptyParams(&layer);
        stack->masks[k] = m_storage->masks[k];
        // Taken from the header's switch for both layers, because writeLayer updates this flag
        // only in the layer being edited.
        layer.bGroupFinishing = enabled;
        for (int i = 0; i < LocalControls::kFinishingCount; ++i) {
            LocalControls::finishFlag(layer, i) = LocalControls::finishFlag(stored, i);
            LocalControls::finishValue(layer, i) = LocalControls::finishValue(stored, i);
        }
        layer.bBuiltinInLutSky = stored.bBuiltinInLutSky;
        layer.guidBuiltinInlutSky = stored.guidBuiltinInlutSky;
        layer.iBuiltinInLutSky = stored.iBuiltinInLutSky;
        layer.bBuiltinInLutFoliage = stored.bBuiltinInLutFoliage;
        layer.guidBuiltinInlutFoliageGreen = stored.guidBuiltinInlutFoliageGreen;
        layer.iBuiltinInLutFoliageGreen = stored.iBuiltinInLutFoliageGreen;
        layer.guidBuiltinInlutFoliageBrown = stored.guidBuiltinInlutFoliageBrown;
        layer.iBuiltinInLutFoliageBrown = stored.iBuiltinInLutFoliageBrown;
        layer.bGroupColor = layer.bBuiltinInLutSky || layer.bBuiltinInLutFoliage;
    }
    stack->setGradFiltersEnabled(m_storage->gradFiltersEnabled());
}

// Loads a stack into the panel without announcing a change. A null or short stack leaves storage
// and controls as they were. Callers that need a notification must emit changed themselves, as the
// reset handler does.
void GraduatedFilterWidget::readParams(const QLMVParams* stack) {
    const QSignalBlocker blocker(this);
    if (!stack || stack->count() < 4) return;
    m_storage->CopyParams(stack);
    refreshControls();
}

void GraduatedFilterWidget::refreshControls() {
    // Blocks only signals emitted by this widget, so its children still react: sections are
    // enabled and paired controls follow. It also makes onChange skip writeStorage, which would
    // otherwise overwrite storage with half-updated controls before the lines below have read it.
    // Inside readParams the blockers nest, and this one restores the blocked state it found.
    const QSignalBlocker blocker(this);
    toolHeaderWidget->getEnablerButton()->setChecked(m_storage->gradFiltersEnabled());
    // Mask 1 is enough for the geometry, since writeStorage builds both masks from one set of
    // controls.
    readParamsMask(&m_storage->masks[1]);
    readLayer(m_storage->params[m_currentLayer]);
}

// Adjusts names and visibility only. It runs on a click and also from readParamsMask, so it must
// not write settings or emit changed.
void GraduatedFilterWidget::on_radialGradientButton_clicked() {
    insideButton->setText(tr("INSIDE"));
    outsideButton->setText(tr("OUTSIDE"));
    labelShape->show();
    shapeSlider->show();
    shapeSpinBox->show();
}

// A linear mask has no width to height ratio, so the shape row is hidden; its slider keeps
// existing and is still read by fillParamsMaskFromUI.
void GraduatedFilterWidget::on_linearGradientButton_clicked() {
    insideButton->setText(tr("TOP"));
    outsideButton->setText(tr("BOTTOM"));
    labelShape->hide();
    shapeSlider->hide();
    shapeSpinBox->hide();
}

// The layer number is set before the refresh, which uses it to pick the settings to show. The
// layer being left needs no saving here, because onChange stores edits as they arrive.
void GraduatedFilterWidget::on_insideButton_clicked() {
    m_currentLayer = 1;
    refreshControls();
}

void GraduatedFilterWidget::on_outsideButton_clicked() {
    m_currentLayer = 2;
    refreshControls();
}

// Swaps the two sides and then selects the other one, so the user keeps looking at the same
// settings in their new place. With layer 2 current, its settings move to layer 1 and insideButton
// is clicked to follow them.
void GraduatedFilterWidget::on_invertButton_clicked() {
    m_storage->swapParams(1, 2);
    // click() checks the button and runs its handler, which sets m_currentLayer and refreshes the
    // controls; setChecked alone would leave both undone.
    if (m_currentLayer == 1)
        outsideButton->click();
    else
        insideButton->click();
    emit changed(false);
    emit deactivateCurrentPreset();
}

// Returns both layers and the shared geometry to the values of a fresh stack, but keeps the filter
// switched on or off as it was.
void GraduatedFilterWidget::on_resetParamsButton_clicked() {
    QAbstractButton* enabler = toolHeaderWidget->getEnablerButton();
    const bool enabled = enabler->isChecked();
    {
        const QLMVParams defaults(4);
        readParams(&defaults);
    }
    // Loading the defaults also replaced the stored switch. If that differs from the saved state,
    // this call raises toggled and onChange writes the state back to storage; if it does not
    // differ, storage already agrees.
    enabler->setChecked(enabled);
    // The load ran with signals blocked, so the change has to be announced here.
    emit changed(false);
    emit deactivateCurrentPreset();
    toolHeaderWidget->resetButtonsVisibility();
}

void GraduatedFilterWidget::setGlobalOpsManager(GlobalOperationsManager* manager) {
    centerButton->setGlobalOpsManager(manager);
}

// The centre is picked on the image, so the picker has to follow the active image area; the first
// argument is not needed for that.
void GraduatedFilterWidget::activeImageAreaChanged(int, ImageArea* area) {
    centerButton->setImageArea(area);
}

// Fills the sky list and lets its check box be ticked only if there are looks in it.
void GraduatedFilterWidget::setBuiltinLooksSky(QList<LookGroup*> groups) {
    // Filling the box moves its current index. Unblocked, that would reach onChange and store a
    // selection the user never made.
    const QSignalBlocker blocker(skyEnhancementComboBox);
    const bool any = setBuiltinLooks(groups, skyEnhancementComboBox, false);
    skyEnhancementCheckbox->setCheckable(any);
    // Sky pictures start at row 0, whereas the foliage lists below start theirs at row 1 and leave
    // row 0 without one.
    setPictures(skyEnhancementComboBox, "SKYENHANCE",
                {{0, "Royal"},
                 {1, "Cerulean"},
                 {2, "Aquamarine"},
                 {3, "NightEnhance"},
                 {4, "NightSky"},
                 {5, "Sunset"}});
}

// One check box governs both foliage lists, so it can be ticked as soon as either of them has
// looks.
void GraduatedFilterWidget::setBuiltinLooksFoliage(QList<LookGroup*> green,
                                                   QList<LookGroup*> brown) {
    const QSignalBlocker blockGreen(foliageEnhancement1ComboBox);
    const QSignalBlocker blockBrown(foliageEnhancement2ComboBox);
    // The two results are kept in variables so that both lists are filled; with the calls inside
    // the || expression, a first true would skip the second call.
    const bool anyBrown = setBuiltinLooks(brown, foliageEnhancement2ComboBox, true);
    const bool anyGreen = setBuiltinLooks(green, foliageEnhancement1ComboBox, true);
    foliageEnhancementCheckBox->setCheckable(anyBrown || anyGreen);
    // Comes after the lists are filled, because setPictures skips rows that do not exist yet.
    setPictures(foliageEnhancement1ComboBox, "GREENFOLIAGE",
                {{1, "MaxGreen"},
                 {2, "Goldenrod"},
                 {3, "Evergreen"},
                 {4, "TropicalJungle"},
                 {5, "ForestGreen"}});
    setPictures(foliageEnhancement2ComboBox, "BROWNFOLIAGE",
                {{1, "Mahogany"}, {2, "BurntSienna"}, {3, "Sepia"}, {4, "Clay"}, {5, "Autumn"}});
}

// Acts like a press on the header's show button, folding or unfolding the panel without touching
// the filter's settings.
void GraduatedFilterWidget::pressOnKeyboard() {
    toolHeaderWidget->toggleShowButton();
}
