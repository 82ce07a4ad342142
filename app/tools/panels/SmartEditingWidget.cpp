/*
 * Moves the dynamic, colour and skin values between the controls and the first layer of a stack,
 * and shows the scene of the preset that was picked automatically. fillParams and readParams use
 * the binding table, postApply opens or closes the skin row by the detector's finding, and
 * showPresets follows the broadcaster's current presets. The product profile decides which fields
 * the skin row is bound to. That choice is made once in the constructor while later methods ask
 * the profile again, so the two agree only as long as the profile stays the same.
 */
#include "SmartEditingWidget.h"

#include "CategoryBroadcaster.h"
#include "Environment.h"
#include "PanelWiring.h"
#include "Preset.h"
#include "PresetGroup.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "ToolHeaderWidget.h"
#include "WheelEventFilter.h"
#include "ui_SmartEditingWidget.h"

using PanelWiring::SignalBlock;

SmartEditingWidget::SmartEditingWidget(QWidget* parent)
    : ParameterPanel(parent), ui(std::make_unique<Ui::SmartEditingWidgetForm>()) {
    ui->setupUi(this);
    // At most 350 wide, and narrower where the right bar (330, less its scroll bar) is.
    setMaximumWidth(350);
    PanelWiring::enableWith(ui->dynamicCheckBox, {ui->dynamicSlider, ui->dynamicSpinBox,
                                                  ui->dynamicWBSlider, ui->dynamicWBSpinBox});
    PanelWiring::enableWith(ui->aiSkinCheckBox, {ui->aiSkinSlider, ui->aiSkinSpinBox});
    PanelWiring::pair(ui->dynamicSlider, ui->dynamicSpinBox);
    PanelWiring::pair(ui->dynamicWBSlider, ui->dynamicWBSpinBox);
    PanelWiring::pair(ui->aiSkinSlider, ui->aiSkinSpinBox);

    // Has to follow setupUi, which creates the descendants.
    WheelEventFilter::installOnDescendants(this, this);
    setupChangedConnections();
    setupBindings();
    // Stays off until showPresets learns of a preset to which the button could lead.
    ui->detectToolButton->setEnabled(false);
    // The label reads its whole text as markup, so both callers of showScene escape plain text
    // first.
    ui->sceneLabel->setTextFormat(Qt::RichText);
    connect(ui->helpButton, &QPushButton::clicked, this, &SmartEditingWidget::helpButtonClicked);
    ui->dynamicCheckBox->hide();
    ui->labelDynamic->hide();
    connect(CategoryBroadcaster::instance(), &CategoryBroadcaster::currentPresetsChanged, this,
            &SmartEditingWidget::showPresets);
    connect(ui->detectToolButton, &QToolButton::clicked, this,
            &SmartEditingWidget::requestCategoryPreset);
    ui->helpButton->hide();
    // The hidden dynamic switch leads the group: a click on a switched-off strength control
    // switches the dynamic correction on.
    addEnablerGroup({ui->dynamicCheckBox, ui->labelDynamic, ui->dynamicSlider, ui->dynamicSpinBox,
                     ui->dynamicWBSlider, ui->dynamicWBSpinBox});

    QString scene;
    if (Environment::productProfile().smartEditing) {
        scene = tr("Smart Editing Selection");
        ui->AIGroupLabel->setText(tr("Smart Editing"));
        ui->dynamicLabel->setText(tr("Enhance"));
        ui->dynamicLabel->setToolTip(tr("Enhance affects the tone and contrast of the image"));
        ui->dynamicWBLabel->setToolTip(tr("Color affects color vibrancy and tint correction"));
        ui->skinToneLabel->setText(tr("Skin Tone"));
        ui->skinToneLabel->setToolTip(
            tr("Skin Tone balances a scene based on a portrait’s subject"));
        ui->sceneLabel->setToolTip(tr(
            "<html><head/><body><p>Shows the scene detected by Smart Editing</p></body></html>"));
        ui->aiSkinCheckBox->setEnabled(true);
        ui->aiSkinCheckBox->hide();
    } else {
        // The skin row starts hidden in this product line; showPresets brings it back for a
        // current preset of an older version.
        scene = tr("AI Preset Selection");
        PanelWiring::setVisible(
            {ui->aiSkinCheckBox, ui->aiSkinSlider, ui->aiSkinSpinBox, ui->skinToneLabel}, false);
    }
    showScene(scene.toHtmlEscaped());
}

SmartEditingWidget::~SmartEditingWidget() = default;

void SmartEditingWidget::setupChangedConnections() {
    // Sliders and spin boxes need separate calls because the template takes one control type per
    // list.
    PanelWiring::reportQueued(this, {ui->dynamicSlider, ui->dynamicWBSlider, ui->aiSkinSlider});
    PanelWiring::reportQueued(this, {ui->dynamicSpinBox, ui->dynamicWBSpinBox, ui->aiSkinSpinBox});
    connect(ui->aiSkinCheckBox, &QAbstractButton::toggled, this, [this] { emit changed(false); });
    // Checking the box requests subcategory 1 with root false, and unchecking it requests the root
    // preset. This runs after the changed report, in the order of the connections. While
    // readParams or postApply block the panel, both signals are dropped.
    connect(ui->aiSkinCheckBox, &QAbstractButton::toggled, ui->aiSkinCheckBox,
            [this](bool checked) {
                if (!Environment::productProfile().smartEditing)
                    emit requestRootOrSubcategoryPreset(!checked, 1);
            });
}

void SmartEditingWidget::setupBindings() {
    // A modifier in the chain belongs to the bind before it, which is why storedWhileEnabled
    // stands once after the switch and once after the value.
    bindings()
        .bind(ui->dynamicCheckBox, &LMVParams::bDynamic)
        .bind(ui->dynamicSpinBox, ui->dynamicSlider, &LMVParams::iDynamic)
        .sliderDefault(100)
        .bind(ui->dynamicWBSpinBox, ui->dynamicWBSlider, &LMVParams::iDynamicWB)
        .sliderDefault(100);
    // The skin row is the automatic skin tone in the other product line; here it is the dark
    // skin correction, stored only while the photograph has dark skin (postApply).
    if (Environment::productProfile().smartEditing)
        bindings()
            .bind(ui->aiSkinCheckBox, &LMVParams::bSkintone)
            .bind(ui->aiSkinSpinBox, ui->aiSkinSlider, &LMVParams::iSkintoneAutoStrength);
    else
        bindings()
            .bind(ui->aiSkinCheckBox, &LMVParams::bDarkSkin)
            .storedWhileEnabled(ui->aiSkinCheckBox)
            .bind(ui->aiSkinSpinBox, ui->aiSkinSlider, &LMVParams::iDarkSkin)
            .storedWhileEnabled(ui->aiSkinCheckBox);
    bindings().setDefaults(LMV::DEFAULT_PARAMS);
}

// Takes markup, not plain text: an unescaped name with a < in it would be read as the start of a
// tag.
void SmartEditingWidget::showScene(const QString& html) {
    ui->sceneLabel->setText(QStringLiteral("<html><center>%1</center></html>").arg(html));
}

void SmartEditingWidget::fillParams(QLMVParams* stack) {
    if (!stack || !stack->params) return;
    bindings().fill(stack->params[0]);
}

void SmartEditingWidget::readParams(const QLMVParams* stack) {
    if (!stack || !stack->params) return;
    // The block drops what is emitted before it ends, such as the direct report of a toggled
    // switch. A queued report would arrive after it, so for the value controls quiet setters
    // matter, not this block.
    SignalBlock block(this);
    bindings().read(stack->params[0]);
}

// Without a detector, or in the smart-editing line, the skin row keeps its state. Otherwise the
// row is enabled only for a photograph with dark skin, and that enabled state in turn decides
// whether the bindings store the two skin fields.
void SmartEditingWidget::postApply(QLMVParams* stack, LMVDetector* detector) {
    if (!detector || Environment::productProfile().smartEditing) return;
    SignalBlock block(this);
    const bool darkSkin = detector->isDarkSkin;
    ui->aiSkinCheckBox->setEnabled(darkSkin);
    ui->aiSkinCheckBox->setCheckable(darkSkin);
    ui->aiSkinSpinBox->setEnabled(darkSkin);
    ui->aiSkinSlider->setEnabled(darkSkin);
    // Comes after setCheckable, since a button that is not checkable ignores setChecked. The box
    // then takes its state from the layer again.
    if (darkSkin && stack && stack->params)
        ui->aiSkinCheckBox->setChecked(stack->params[0].bDarkSkin);
}

void SmartEditingWidget::showPresets(QSharedPointer<Preset> current,
                                     QSharedPointer<Preset> aiPicked) {
    if (!current && !aiPicked) return;
    const bool smart = Environment::productProfile().smartEditing;
    // With no automatic pick there is no scene to name, and the button is left on so that one can
    // be requested.
    if (!aiPicked) {
        ui->sceneLabel->hide();
        ui->detectToolButton->setEnabled(true);
    } else {
        QSharedPointer<Preset> root = aiPicked;
        // A preset without a group counts as its own root. The group's answer may be null, which
        // gives an empty scene text.
        if (aiPicked->group) root = aiPicked->group->rootCategoryPreset(aiPicked);
        // A preset's name is the user's text: it must not become markup.
        showScene((root ? root->name() : QString()).toHtmlEscaped());
        if (!smart) ui->sceneLabel->show();
        // Shared pointers compare by object, so the button is off only while the current preset is
        // the picked one itself. With no current preset it is on.
        ui->detectToolButton->setEnabled(current != aiPicked);
    }
    if (!smart && current) {
        // Version 5 shows the skin row and version 6 hides it. Without a current preset the row
        // stays as it was.
        const bool older = current->version < 6;
        PanelWiring::setVisible(
            {ui->aiSkinCheckBox, ui->aiSkinSlider, ui->aiSkinSpinBox, ui->skinToneLabel}, older);
    }
}

void SmartEditingWidget::showSDFrame(bool show) {
    ui->sdFrame->setVisible(show);
    if (Environment::productProfile().smartEditing) {
        PanelWiring::setVisible({ui->sceneLabel, ui->detectToolButton, ui->spacerFrame}, false);
    } else {
        // The scene label is left out here because in this product line its visibility belongs to
        // showPresets.
        ui->detectToolButton->setVisible(show);
        ui->spacerFrame->setVisible(show);
    }
}

void SmartEditingWidget::helpButtonClicked() {
    ToolHeaderWidget::openHelp(helpUrl(QStringLiteral("aigroup")));
}
