/*
 * Edits skin tone, skin depth and infrared correction on layer 0 of the current image; without an
 * image, reading and filling do nothing. Skin tone has two modes: with Auto on, the type comes
 * from the image's detected class and the strengths from the platform; with Auto off, the tone
 * slider and the two strength sliders are stored. Moving the tone slider or a strength turns Auto
 * off before changed is emitted, because fillParams picks the mode from that button. The bindings
 * cover the plain fields, and the mode, strengths, bias and infrared scale are read and written by
 * hand.
 */
#include "SkinToolWidget.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QToolButton>
#include <QtMath>

#include "CategoryBroadcaster.h"
#include "FaceToolRows.h"
#include "LmvImage.h"
#include "Preset.h"
#include "ProgramSetup.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "ui_SkinToolWidget.h"

using namespace FaceToolRows;

namespace {

// The ids of the bias buttons are the stored values of skinDepthBias: fillParams writes the
// checked id and readParams looks the button up by the stored value. Changing a number here would
// change what already stored params select.
constexpr int kBiasNormal = 2;
constexpr int kBiasBright = 3;
constexpr int kBiasAuto = 5;

}  // namespace

// A plain static function outside the unnamed namespace, because Q_INIT_RESOURCE declares a global
// function and does not work inside a namespace. The static local makes the registration run once,
// however many panels are built.
static void initSkinToneResources() {
    static const bool once = [] {
        Q_INIT_RESOURCE(skintone_images);
        return true;
    }();
    Q_UNUSED(once);
}

SkinToolWidget::SkinToolWidget(QWidget* parent)
    : ParameterPanel(parent), m_ui(new Ui::SkinToolWidgetForm) {
    // Comes before setupUi, so the images are registered by the time the form is built.
    initSkinToneResources();
    Ui::SkinToolWidgetForm& ui = *m_ui;
    ui.setupUi(this);
    // A button group is exclusive by default, so checking Auto Off in code also clears Auto On;
    // the slots below rely on that and set just the one button.
    m_autoGroup = new QButtonGroup(this);
    m_autoGroup->setObjectName(QStringLiteral("FAEButtonGroup"));
    m_autoGroup->addButton(ui.SkinToneAutoOn);
    m_autoGroup->addButton(ui.SkinToneAutoOff);
    m_biasGroup = new QButtonGroup(this);
    m_biasGroup->setObjectName(QStringLiteral("skinDepthButtonGroup"));
    m_biasGroup->addButton(ui.normalButton, kBiasNormal);
    m_biasGroup->addButton(ui.brightButton, kBiasBright);
    m_biasGroup->addButton(ui.autoBiasButton, kBiasAuto);
    ui.skinExposureSlider->setRange(-50, 50);
    ui.skinExposureSpinBox->setRange(-50, 50);
    // The LUT strength's spin box has its slider's range, so what is typed is what is stored.
    ui.lutStrengthSpinBox->setRange(0, 100);
    ui.skinDepthSpinBox->setRange(0, 150);
    ui.infraredSpinBox->setRange(0, 150);
    for (SpinBoxWrapper* spin : {ui.AiSkinToneSpinBox, ui.skinExposureSpinBox,
                                 ui.lutStrengthSpinBox, ui.skinDepthSpinBox, ui.infraredSpinBox})
        spin->setGroupSeparatorShown(false);
    ui.skin_tone_slider->setEnabled(false);

    linkRow(ui.AiSkinToneCheckBox, ui.AiSkinToneSlider, ui.AiSkinToneSpinBox,
            {ui.AiSkinToneLabel, ui.skin_tone_slider, ui.SkinToneAutoOn, ui.SkinToneAutoOff});
    linkRow(nullptr, ui.skinExposureSlider, ui.skinExposureSpinBox);
    linkRow(nullptr, ui.lutStrengthSlider, ui.lutStrengthSpinBox);
    linkRow(ui.skinDepthBiasCheckBox, ui.skinDepthBiasSlider, ui.skinDepthSpinBox,
            {ui.skinDepthLabel, ui.normalButton, ui.brightButton, ui.autoBiasButton});
    linkRow(ui.infraredCheckBox, ui.infraredSlider, ui.infraredSpinBox, {ui.InfraredRemovalLabel});

    setupPanel(this, ui.toolHeaderWidget, ui.groupBox, tr("Brivo Skin"),
               QStringLiteral("tonegroup"));
    enableDevParams(false);
    setGroupEnabler(ui.toolHeaderWidget->getEnablerButton());
    setupShowButton(QStringLiteral("ShowSkinToneTool"), showAction(this, QString()),
                    ui.toolHeaderWidget->getShowButton(), true);
    addEnablerGroup({ui.AiSkinToneCheckBox, ui.AiSkinToneLabel, ui.skin_tone_slider,
                     ui.SkinToneAutoOn, ui.SkinToneAutoOff, ui.SkinToneGroupboxLabel});
    addEnablerGroup({ui.skinDepthBiasCheckBox, ui.skinDepthLabel, ui.skinDepthBiasSlider,
                     ui.skinDepthSpinBox, ui.normalButton, ui.brightButton, ui.autoBiasButton});
    addEnablerGroup(
        {ui.infraredCheckBox, ui.InfraredRemovalLabel, ui.infraredSlider, ui.infraredSpinBox});
    addEnablerGroup({ui.lutStrengthLabel, ui.lutStrengthSlider, ui.lutStrengthSpinBox});
    addEnablerGroup(
        {ui.AiSkinToneLabel, ui.skinExposureLabel, ui.lutStrengthLabel, ui.skinDepthLabel});
    addEnablerGroup({ui.skinDepthBiasSlider, ui.skinExposureSlider, ui.infraredSlider});
    addEnablerGroup(
        {ui.lutStrengthSpinBox, ui.skinExposureSpinBox, ui.skinDepthSpinBox, ui.infraredSpinBox});
    // The announcement carries two presets, and the panel uses just the first. With this as the
    // receiver, the connection ends when the panel is destroyed.
    connect(CategoryBroadcaster::instance(), &CategoryBroadcaster::currentPresetsChanged, this,
            [this](QSharedPointer<Preset> current, QSharedPointer<Preset>) {
                presetsAnnounced(current);
            });

    const Report report = [this](bool moving) { emit changed(moving); };
    reportToggles(this,
                  {ui.toolHeaderWidget->getEnablerButton(), ui.AiSkinToneCheckBox,
                   ui.skinDepthBiasCheckBox, ui.infraredCheckBox},
                  {}, report);
    reportValues(this, {ui.AiSkinToneSlider, ui.skinDepthBiasSlider, ui.infraredSlider},
                 {ui.AiSkinToneSpinBox, ui.skinDepthSpinBox, ui.infraredSpinBox,
                  ui.lutStrengthSpinBox, ui.skinExposureSpinBox},
                 report);
    // idClicked comes from a click and not from setChecked, so neither readParams nor a slot that
    // checks Auto Off reports a change through here.
    for (QButtonGroup* group : {m_autoGroup, m_biasGroup})
        connect(group, &QButtonGroup::idClicked, this, [this] { emit changed(false); });
    connect(ui.skin_tone_slider, &QSlider::valueChanged, this,
            &SkinToolWidget::onChangeFancySlider);
    // These two sliders are left out of reportValues above, since an edit of a strength must also
    // turn Auto off before it is reported.
    for (QSlider* slider : {static_cast<QSlider*>(ui.lutStrengthSlider),
                            static_cast<QSlider*>(ui.skinExposureSlider)})
        connect(slider, &QSlider::valueChanged, this, &SkinToolWidget::onChangeTorvekTool);
    for (SpinBoxWrapper* spin : {ui.lutStrengthSpinBox, ui.skinExposureSpinBox})
        connect(spin, qOverload<int, bool>(&SpinBoxWrapper::valueChanged), this,
                [this](int value, bool) { onChangeTorvekTool(value); });
    bindings()
        .bind(ui.toolHeaderWidget->getEnablerButton(), &LMVParams::bGroupSkintone)
        .bind(ui.AiSkinToneCheckBox, &LMVParams::bSkintone)
        .bind(ui.AiSkinToneSpinBox, ui.AiSkinToneSlider, &LMVParams::iSkintoneAutoStrength)
        .storedFromSlider()
        .storedWhile(&LMVParams::bSkintone)
        .noSliderDefault()
        .bind(ui.skinDepthBiasCheckBox, &LMVParams::skinDepthOn)
        .bind(ui.skinDepthSpinBox, ui.skinDepthBiasSlider, &LMVParams::skinDepth)
        .storedWhile(&LMVParams::skinDepthOn);
    bindings().setDefaults(LMV::DEFAULT_PARAMS);
    // The infrared strength rounds as qRound does, in single precision.
    ui.infraredSlider->setDefault(qRound(LMV::DEFAULT_PARAMS.skinToneScale * 100));

    ui.skin_tone_slider->setEnabled(true);
    // Position 0 stands for no tone, stored as type -1; positions 1 to 10 are stored as they are.
    ui.skin_tone_slider->setRange(0, 10);
    ui.skin_tone_slider->setSingleStep(1);
    ui.AiSkinToneSlider->setRange(0, 100);
    ui.AiSkinToneSpinBox->setRange(0, 100);
    // The check box and its label stay hidden until presetsAnnounced gets a preset of version 6 or
    // later, which shows them with the rest of the row.
    ui.AiSkinToneCheckBox->hide();
    ui.AiSkinToneLabel->hide();
}

SkinToolWidget::~SkinToolWidget() = default;

// Names a slider position by its index in the table, so the order of the entries matters: 0 gives
// "none" and 3 gives "Pale (Light)". QT_TR_NOOP just marks the text, and tr translates it on each
// call. A position below 0 or above 12 gives an empty string.
QString SkinToolWidget::skinToneName(int position) {
    static const char* const names[] = {
        QT_TR_NOOP("none"),           QT_TR_NOOP("Pale 2"),         QT_TR_NOOP("Pale"),
        QT_TR_NOOP("Pale (Light)"),   QT_TR_NOOP("Light (Pale)"),   QT_TR_NOOP("Light"),
        QT_TR_NOOP("Light (Medium)"), QT_TR_NOOP("Medium (Light)"), QT_TR_NOOP("Medium"),
        QT_TR_NOOP("Medium (Dark)"),  QT_TR_NOOP("Dark (Medium)"),  QT_TR_NOOP("Dark"),
        QT_TR_NOOP("Dark 2")};
    if (position < 0 || position >= int(sizeof names / sizeof *names)) return QString();
    return tr(names[position]);
}

void SkinToolWidget::pressOnKeyboard() {
    m_ui->toolHeaderWidget->getShowButton()->click();
}

// Shows or hides the controls for the strengths and the name of the tone. The sliders and spin
// boxes are also disabled when hidden; their values stay, and fillParams still stores the sliders'
// values with Auto off.
void SkinToolWidget::enableDevParams(bool on) {
    Ui::SkinToolWidgetForm& ui = *m_ui;
    for (QWidget* widget :
         {static_cast<QWidget*>(ui.skinExposureLabel), static_cast<QWidget*>(ui.lutStrengthLabel),
          static_cast<QWidget*>(ui.skinToneLabel), static_cast<QWidget*>(ui.detectedSkinToneLabel)})
        widget->setVisible(on);
    for (QWidget* widget : {static_cast<QWidget*>(ui.skinExposureSlider),
                            static_cast<QWidget*>(ui.skinExposureSpinBox),
                            static_cast<QWidget*>(ui.lutStrengthSlider),
                            static_cast<QWidget*>(ui.lutStrengthSpinBox)}) {
        widget->setVisible(on);
        widget->setEnabled(on);
    }
}

// Shows the skin tone row for a preset of version 6 or later and hides it for version 5 or
// earlier. A null preset leaves the row as it is.
void SkinToolWidget::presetsAnnounced(QSharedPointer<Preset> current) {
    if (!current) return;
    const bool shown = current->version >= 6;
    Ui::SkinToolWidgetForm& ui = *m_ui;
    for (QWidget* widget :
         {static_cast<QWidget*>(ui.AiSkinToneCheckBox), static_cast<QWidget*>(ui.AiSkinToneLabel),
          static_cast<QWidget*>(ui.skin_tone_slider), static_cast<QWidget*>(ui.SkinToneAutoOn),
          static_cast<QWidget*>(ui.SkinToneAutoOff),
          static_cast<QWidget*>(ui.SkinToneGroupboxLabel),
          static_cast<QWidget*>(ui.AiSkinToneSlider), static_cast<QWidget*>(ui.AiSkinToneSpinBox)})
        widget->setVisible(shown);
}

// Asks the platform which LUT strength and exposure belong to a skin tone type; -1 is passed for
// no tone. Both outputs are zeroed first, so they hold 0 if the platform writes nothing. The
// pointers must not be null. Each call builds its own platform object, with the NO_PRECALC option,
// and drops it on return.
void SkinToolWidget::autoStrengths(int type, int* lut, int* exposure) {
    *lut = 0;
    *exposure = 0;
    QLMVPlatform platform(programPlatformSetup(), QLMVPlatform::NO_PRECALC);
    platform.GetAutoSkintoneParameters(type, lut, exposure);
}

void SkinToolWidget::showStrengths(int lut, int exposure) {
    Ui::SkinToolWidgetForm& ui = *m_ui;
    ui.lutStrengthSlider->setValue(lut);
    ui.lutStrengthSpinBox->setValue(lut);
    ui.skinExposureSlider->setValue(exposure);
    ui.skinExposureSpinBox->setValue(exposure);
}

// False without an image and for each load status other than Synced; readParams and fillParams use
// the detected class just when this is true.
bool SkinToolWidget::imageLoaded() const {
    return m_image && m_image->loadStatus() == LmvImage::Synced;
}

// Turns a tone chosen by hand into strengths. Position 3 asks for type 3, puts its two strengths
// in the controls and shows "Pale (Light)"; position 0 asks for type -1 and shows "none". Auto
// goes off first, so a listener that fills the params stores the slider's type and not the
// detected one.
void SkinToolWidget::onChangeFancySlider(int position) {
    m_ui->SkinToneAutoOff->setChecked(true);
    int lut = 0, exposure = 0;
    autoStrengths(position >= 1 ? position : -1, &lut, &exposure);
    showStrengths(lut, exposure);
    m_ui->detectedSkinToneLabel->setText(skinToneName(position));
    emit changed(true);
}

// Leaves the tone slider where it is, so a strength changed by hand is stored beside the type
// already chosen.
void SkinToolWidget::onChangeTorvekTool(int) {
    m_ui->SkinToneAutoOff->setChecked(true);
    emit changed(true);
}

// The image is kept before the read, because readParams returns at once while m_image is null. A
// null image, or one without a preset, leaves the controls as they were.
void SkinToolWidget::imageChanged(QSharedPointer<LmvImage> image) {
    m_image = image;
    if (m_image && m_image->preset()) readParams(m_image->preset()->paramsStack());
}

void SkinToolWidget::readParams(const QLMVParams* params) {
    if (!params || !params->params || params->count() < 1 || !m_image) return;
    Ui::SkinToolWidgetForm& ui = *m_ui;
    const bool wasBlocked = blockSignals(true);
    // The tone slider is blocked separately, as its valueChanged runs onChangeFancySlider, which
    // would turn Auto off and replace the stored strengths. Blocking the panel alone does not stop
    // the signals of its children.
    const bool sliderBlocked = ui.skin_tone_slider->blockSignals(true);
    const LMVParams& p = params->params[0];
    bindings().read(p);
    ui.SkinToneAutoOn->setChecked(p.bSkintoneAuto);
    ui.SkinToneAutoOff->setChecked(!p.bSkintoneAuto);
    if (p.bSkintoneAuto) {
        // An image still loading has no class of its own yet: its stored type stands in.
        const int type = imageLoaded() ? m_image->detectedClass().skintoneType : p.iSkintoneType;
        // The slider has no negative position, so type -1 shows as 0, while autoStrengths below
        // still gets the -1.
        ui.skin_tone_slider->setValue(std::max(type, 0));
        int lut = 0, exposure = 0;
        autoStrengths(type, &lut, &exposure);
        showStrengths(lut, exposure);
    } else {
        // With Auto off the stored strengths are shown as they are, without asking the platform,
        // since they may have been changed by hand.
        ui.skin_tone_slider->setValue(std::max(p.iSkintoneType, 0));
        showStrengths(p.iSkintoneStrengthLut, p.iSkintoneStrengthExposure);
    }
    ui.infraredCheckBox->setChecked(p.skinToneCorrectionOn);
    // The scale is stored as a fraction and shown in percent: 0.35 becomes 35.
    const int scale = qRound(p.skinToneScale * 100);
    ui.infraredSpinBox->setValue(scale);
    ui.infraredSlider->setValue(scale);
    // A stored bias other than 2, 3 or 5 has no button; the lookup then gives null and the checked
    // button stays.
    if (QAbstractButton* bias = m_biasGroup->button(p.skinDepthBias)) bias->setChecked(true);
    ui.detectedSkinToneLabel->setText(skinToneName(ui.skin_tone_slider->value()));
    ui.skin_tone_slider->blockSignals(sliderBlocked);
    blockSignals(wasBlocked);
}

void SkinToolWidget::fillParams(QLMVParams* params) {
    if (!params || !params->params || params->count() < 1 || !m_image) return;
    const Ui::SkinToolWidgetForm& ui = *m_ui;
    LMVParams& p = params->params[0];
    // The bindings go first, because the tests below read bSkintone and skinDepthOn, which are
    // bound fields. With bSkintone off, the stored Auto flag, type and strengths are kept.
    bindings().fill(p);
    if (p.bSkintone) {
        // Auto stores the flag and the type but no strengths, as readParams asks the platform for
        // them again.
        if (ui.SkinToneAutoOn->isChecked()) {
            p.bSkintoneAuto = true;
            // Another photo's class is never written: while the image loads the type stays.
            if (imageLoaded()) p.iSkintoneType = m_image->detectedClass().skintoneType;
        } else {
            p.bSkintoneAuto = false;
            const int position = ui.skin_tone_slider->value();
            // The inverse of the read: position 0 becomes -1, which readParams shows as 0 again.
            p.iSkintoneType = position >= 1 ? position : -1;
            p.iSkintoneStrengthExposure = ui.skinExposureSlider->value();
            p.iSkintoneStrengthLut = ui.lutStrengthSlider->value();
        }
    }
    // checkedId is -1 when no button is checked, and that must not be stored as a bias.
    if (p.skinDepthOn && m_biasGroup->checkedId() != -1) p.skinDepthBias = m_biasGroup->checkedId();
    p.skinToneCorrectionOn = ui.infraredCheckBox->isChecked();
    // With the correction off the stored scale is kept; with it on, 35 is stored as 0.35.
    if (p.skinToneCorrectionOn) p.skinToneScale = ui.infraredSpinBox->value() / 100.0f;
}

void SkinToolWidget::followContext(PanelContext& context) {
    connect(&context, &PanelContext::imageChanged, this, &SkinToolWidget::imageChanged);
    // The signal tells of later images, so one already in the context is taken here.
    if (context.image()) imageChanged(context.image());
    connect(&context, &PanelContext::developerControlsChanged, this,
            &SkinToolWidget::enableDevParams);
    // Just the on state needs applying, as the constructor has already switched these controls
    // off.
    if (context.developerControls()) enableDevParams(true);
}
