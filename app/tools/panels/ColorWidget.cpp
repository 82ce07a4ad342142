/*
 * Moves a layer's colour settings between its parameters and the panel's controls. The constructor
 * wires the rows, and setupBindings lists the values that are copied straight across; fillParams
 * and readParams run those bindings and then add by hand what needs converting: the fidelity
 * buttons, the tint strength and method, and the look guids. The looks arrive separately, through
 * setBuiltinLooksSky, setBuiltinLooksFoliage and setInputLooks, and readParams can only select a
 * look that is already in its list. With the profile's corrective look one more row takes part;
 * without it, that row is hidden and neither filled nor read.
 */
#include "ColorWidget.h"

#include <QAction>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QStandardItemModel>
#include <QToolButton>

#include "Environment.h"
#include "LookGroup.h"
#include "PanelWiring.h"
#include "ParamFunctions.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "ToolHeaderWidget.h"
#include "VisualComboBox.h"
#include "WheelEventFilter.h"
#include "ui_ColorWidget.h"

using PanelWiring::SignalBlock;

namespace {

// Qt::UserRole already holds the picture that VisualComboBoxDelegate paints, so a row's guid sits
// one role further.
constexpr int kGuidRole = Qt::UserRole + 1;

QString guidText(const LMV_GUID& guid) {
    return QString::fromStdString(stringFromGuid(guid));
}

// The zero guid, or the guid of the drop-down's current entry.
LMV_GUID currentGuid(const QComboBox* comboBox, int role) {
    // With no current entry the data is invalid and the zero guid results, which selectGuid turns
    // back into its fallback.
    const QVariant data = comboBox->currentData(role);
    if (!data.isValid()) return zeroGuid();
    return guidFromString(data.toString().toStdString());
}

// Selects the entry holding the guid; a zero or unknown guid selects `fallback` (an index, -1
// for no entry), so the drop-down shows what the next fill writes.
void selectGuid(QComboBox* comboBox, const LMV_GUID& guid, int fallback) {
    int index = fallback;
    // The zero guid is not searched for, so it gives the fallback even if a row should carry its
    // text.
    if (!(guid == zeroGuid())) {
        const int found = comboBox->findData(guidText(guid), kGuidRole, Qt::MatchExactly);
        if (found >= 0) index = found;
    }
    comboBox->setCurrentIndex(index);
}

}  // namespace

// Translates between the position in comboBoxTint and the stored tintMethod. It swaps 0 and 2 and
// keeps 1 and 3, so it is its own inverse and serves both directions: position 0 is stored as 2,
// and a stored 2 reads back as position 0. Anything else, such as -1 for no entry, becomes 1. A
// new entry must keep this symmetry, or fillParams and readParams will disagree.
int ColorWidget::tintMap(int value) {
    switch (value) {
        case 0:
            return 2;
        case 2:
            return 0;
        case 1:
        case 3:
            return value;
        default:
            return 1;
    }
}

ColorWidget::ColorWidget(QWidget* parent)
    : ParameterPanel(parent), ui(std::make_unique<Ui::ColorWidgetForm>()) {
    // The form binds the header's reset button to on_resetParamsButton_clicked by its name.
    ui->setupUi(this);
    ToolHeaderWidget* header = ui->toolHeaderWidget;
    header->setTitle(tr("Color"));
    header->setHelpUrl(helpUrl(QStringLiteral("colorgroup")));

    PanelWiring::enableWith(ui->vibrancyCheckBox, {ui->vibrancySlider, ui->vibrancySpinBox});
    PanelWiring::enableWith(ui->fidelityCheckBox,
                            {ui->fidelityFrame, ui->fidelitySlider, ui->fidelitySpinBox,
                             ui->standardButton, ui->vividButton});
    PanelWiring::enableWith(ui->colorVibrancyCheckBox,
                            {ui->colorVibrancySlider, ui->colorVibrancySpinBox});
    PanelWiring::enableWith(ui->tintCorrectionCheckBox,
                            {ui->tintCorrectionSlider, ui->tintCorrectionSpinBox,
                             ui->tintDetectionLabel, ui->comboBoxTint});
    PanelWiring::enableWith(ui->skyEnhancementCheckBox,
                            {ui->comboBoxSky, ui->skyEnhancementSlider, ui->skyEnhancementSpinBox,
                             ui->skyStrengthLabel});
    PanelWiring::enableWith(ui->foliageEnhancementCheckBox,
                            {ui->comboBoxFoliage, ui->comboBoxFoliageBrown,
                             ui->foliageEnhancementSlider, ui->foliageEnhancementSliderBrown,
                             ui->foliageEnhancementSpinBox, ui->foliageEnhancementSpinBoxBrown,
                             ui->foliageStrengthLabel, ui->foliageStrengthLabelBrown});
    PanelWiring::enableWith(ui->lutCheckBox, {ui->lutComboBox, ui->lutStrengthSlider,
                                              ui->lutStrengthLabel, ui->lutStrengthSpinBox});
    PanelWiring::pair(ui->vibrancySlider, ui->vibrancySpinBox);
    PanelWiring::pair(ui->fidelitySlider, ui->fidelitySpinBox);
    PanelWiring::pair(ui->colorVibrancySlider, ui->colorVibrancySpinBox);
    PanelWiring::pair(ui->tintCorrectionSlider, ui->tintCorrectionSpinBox);
    PanelWiring::pair(ui->skyEnhancementSlider, ui->skyEnhancementSpinBox);
    PanelWiring::pair(ui->foliageEnhancementSlider, ui->foliageEnhancementSpinBox);
    PanelWiring::pair(ui->foliageEnhancementSliderBrown, ui->foliageEnhancementSpinBoxBrown);
    PanelWiring::pair(ui->lutStrengthSlider, ui->lutStrengthSpinBox);
    connect(header, &ToolHeaderWidget::showButtonToggled, ui->groupBox, &QWidget::setVisible);
    connect(header, &ToolHeaderWidget::enablerButtonToggled, ui->groupBox, &QWidget::setEnabled);

    setFixedWidth(305);
    // The starting state is hidden; the corrective look further down, or followContext later,
    // shows these rows again.
    enableDevParams(false);
    // tintMap works on these positions, so changing their order changes the method that is stored
    // for an entry.
    ui->comboBoxTint->addItems({tr("Minimum"), tr("Default"), tr("Stronger"), tr("Maximum")});
    WheelEventFilter::installOnDescendants(this, this);

    const bool corrective = Environment::productProfile().correctiveLook;
    // The reset button stays out of every enabler group: a filter would swallow its click.
    setGroupEnabler(header->getEnablerButton());
    addEnablerGroup({ui->vibrancyCheckBox, ui->label_2, ui->vibrancySlider, ui->vibrancySpinBox});
    addEnablerGroup({ui->fidelityCheckBox, ui->fidelityFrame, ui->label_4, ui->standardButton,
                     ui->vividButton, ui->fidelitySlider, ui->fidelitySpinBox});
    addEnablerGroup({ui->tintCorrectionCheckBox, ui->tintCorrectionLabel, ui->tintCorrectionSlider,
                     ui->tintCorrectionSpinBox, ui->comboBoxTint});
    addEnablerGroup({ui->colorVibrancyCheckBox, ui->colorVibrancyLabel, ui->colorVibrancySlider,
                     ui->colorVibrancySpinBox});
    addEnablerGroup({ui->skyEnhancementCheckBox, ui->label_6, ui->skyEnhancementSpinBox,
                     ui->skyEnhancementSlider, ui->comboBoxSky});
    addEnablerGroup({ui->foliageEnhancementCheckBox, ui->FoliageLabel,
                     ui->foliageEnhancementSpinBox, ui->foliageEnhancementSlider,
                     ui->comboBoxFoliage, ui->foliageEnhancementSpinBoxBrown,
                     ui->foliageEnhancementSliderBrown, ui->comboBoxFoliageBrown});
    // The look row joins a group only where it is shown; without the corrective look, the header's
    // reset button is made visible instead.
    if (corrective)
        addEnablerGroup({ui->lutCheckBox, ui->lutLabel, ui->lutComboBox, ui->lutStrengthSlider,
                         ui->lutStrengthSpinBox, ui->lutStrengthLabel});
    else
        header->setResetParamsButtonVisible(true);

    auto* showAction = new QAction(this);
    showAction->setShortcut(QKeySequence(Qt::Key_C));
    showAction->setShortcutContext(Qt::WindowShortcut);
    setupShowButton(QStringLiteral("ShowColorTool"), showAction, header->getShowButton(), true);

    setupChangedConnections();
    setupBindings();
    setCorrectiveWidgetsVisible(corrective);
    if (corrective) {
        // The corrective look shows the developer rows whatever the context says. The call has to
        // come after enableDevParams(false) above, which would hide them again.
        enableDevParams(true);
        ui->label_2->setText(tr("Color Contrast"));
        ui->label_6->setText(tr("Sky Toning"));
        ui->FoliageLabel->setText(tr("Foliage Toning"));
    }
}

ColorWidget::~ColorWidget() = default;

void ColorWidget::setupChangedConnections() {
    // Switches and list entries have no moving phase, so their changes are reported as finished at
    // once.
    auto finished = [this] { emit changed(false); };
    connect(ui->toolHeaderWidget->getEnablerButton(), &QAbstractButton::toggled, this, finished);
    PanelWiring::reportToggles(this, {ui->vibrancyCheckBox, ui->fidelityCheckBox,
                                      ui->tintCorrectionCheckBox, ui->colorVibrancyCheckBox,
                                      ui->skyEnhancementCheckBox, ui->foliageEnhancementCheckBox});
    const bool corrective = Environment::productProfile().correctiveLook;
    if (corrective) PanelWiring::reportToggles(this, {ui->lutCheckBox});
    // The casts give the braced list a single element type, since the drop-downs are of different
    // classes.
    for (QComboBox* comboBox :
         {static_cast<QComboBox*>(ui->comboBoxSky), static_cast<QComboBox*>(ui->comboBoxFoliage),
          static_cast<QComboBox*>(ui->comboBoxFoliageBrown), ui->comboBoxTint,
          static_cast<QComboBox*>(ui->lutComboBox)})
        connect(comboBox, qOverload<int>(&QComboBox::currentIndexChanged), this, finished);
    connect(ui->fidelityButtonGroup, &QButtonGroup::idClicked, this, finished);
    PanelWiring::reportQueued(
        this, {ui->vibrancySlider, ui->tintCorrectionSlider, ui->fidelitySlider,
               ui->colorVibrancySlider, ui->skyEnhancementSlider, ui->foliageEnhancementSlider,
               ui->foliageEnhancementSliderBrown});
    PanelWiring::reportQueued(
        this, {ui->vibrancySpinBox, ui->tintCorrectionSpinBox, ui->fidelitySpinBox,
               ui->colorVibrancySpinBox, ui->skyEnhancementSpinBox, ui->foliageEnhancementSpinBox,
               ui->foliageEnhancementSpinBoxBrown});
    // The strength row of the look reports changes only with the corrective look, the same
    // condition under which it is bound and filled.
    if (corrective) {
        PanelWiring::reportQueued(this, {ui->lutStrengthSlider});
        PanelWiring::reportQueued(this, {ui->lutStrengthSpinBox});
    }
}

// Binds the values that a control can hold as they are. Left out on purpose are the fidelity
// choice, the tint strength and method, and the look guids: fillParams and readParams convert
// those themselves, so a new value of that kind needs a line in both. A qualifier such as
// storedWhile stands directly after the row it belongs to, and no other bind may be put between
// the two.
void ColorWidget::setupBindings() {
    bindings()
        .bind(ui->toolHeaderWidget->getEnablerButton(), &LMVParams::bGroupColor)
        .bind(ui->vibrancyCheckBox, &LMVParams::TCCOn)
        .bind(ui->vibrancySpinBox, ui->vibrancySlider, &LMVParams::TCC)
        .shownWithOffset(1)
        .storedWhile(&LMVParams::TCCOn)
        .bind(ui->fidelityCheckBox, &LMVParams::DCFOn)
        .bind(ui->fidelitySpinBox, ui->fidelitySlider, &LMVParams::iFidelity)
        .storedWhile(&LMVParams::DCFOn)
        .bind(ui->tintCorrectionCheckBox, &LMVParams::tintOn)
        .bind(ui->colorVibrancyCheckBox, &LMVParams::bBuiltinOutLutVibrancy)
        .bind(ui->colorVibrancySpinBox, ui->colorVibrancySlider, &LMVParams::iBuiltinOutLutVibrancy)
        .storedWhile(&LMVParams::bBuiltinOutLutVibrancy)
        .bind(ui->skyEnhancementCheckBox, &LMVParams::bBuiltinInLutSky)
        .bind(ui->skyEnhancementSpinBox, ui->skyEnhancementSlider, &LMVParams::iBuiltinInLutSky)
        .storedFromSlider()
        .bind(ui->foliageEnhancementCheckBox, &LMVParams::bBuiltinInLutFoliage)
        .bind(ui->foliageEnhancementSpinBox, ui->foliageEnhancementSlider,
              &LMVParams::iBuiltinInLutFoliageGreen)
        .storedFromSlider()
        .bind(ui->foliageEnhancementSpinBoxBrown, ui->foliageEnhancementSliderBrown,
              &LMVParams::iBuiltinInLutFoliageBrown)
        .storedFromSlider();
    // The corrective look is the other product line's.
    if (Environment::productProfile().correctiveLook)
        bindings()
            .bind(ui->lutCheckBox, &LMVParams::binLUT)
            .bind(ui->lutStrengthSpinBox, ui->lutStrengthSlider, &LMVParams::iInLUTstrength);
    // Comes after the last bind, so that the rows bound only for the corrective look are there as
    // well.
    bindings().setDefaults(LMV::DEFAULT_PARAMS);
    const LMVParams& d = LMV::DEFAULT_PARAMS;
    // The strength runs from 0 to 100 for a tintScale of 0 to 1.5, so a default scale of 0.75
    // would put the mark at 50. This row is not in the bindings and gets its default by hand.
    ui->tintCorrectionSlider->setDefault(double(d.tintScale) * 100.0 / 1.5);
    // The hidden look row keeps its default in this product line too.
    ui->lutStrengthSlider->setDefault(d.iInLUTstrength);
}

// The visibility of comboBoxTint set here has a second use: postApply reads it to decide whether
// the tint box can be ticked without a detected tint.
void ColorWidget::enableDevParams(bool on) {
    PanelWiring::setVisible(
        {ui->colorVibrancyCheckBox, ui->colorVibrancyLabel, ui->colorVibrancySlider,
         ui->colorVibrancySpinBox, ui->tintCorrectionCheckBox, ui->tintCorrectionLabel,
         ui->tintCorrectionSlider, ui->tintCorrectionSpinBox, ui->tintDetectionLabel,
         ui->comboBoxTint},
        on);
}

void ColorWidget::setCorrectiveWidgetsVisible(bool on) {
    PanelWiring::setVisible({ui->lutCheckBox, ui->lutStrengthLabel, ui->lutLabel, ui->lutComboBox,
                             ui->lutStrengthSlider, ui->lutStrengthSpinBox},
                            on);
}

void ColorWidget::pressOnKeyboard() {
    ui->toolHeaderWidget->toggleShowButton();
}

// Writes to the first layer only. The bindings go first because the tests below look at the
// switches they have just stored, not at those the layer came with. Under a switch that is off,
// the values set by hand here are left as they were in the layer, so switching a row off does not
// lose its tint method or look.
void ColorWidget::fillParams(QLMVParams* stack) {
    if (!stack || !stack->params) return;
    LMVParams& p = stack->params[0];
    bindings().fill(p);
    if (p.DCFOn) {
        // If neither button is checked, the layer keeps its DCF value.
        if (ui->standardButton->isChecked())
            p.DCF = 0;
        else if (ui->vividButton->isChecked())
            p.DCF = 1;
    }
    if (p.tintOn) {
        // One step is 1.5 / 100 = 0.015, so a strength of 40 is stored as 0.6, and readParams gets
        // 0.6 * 100 / 1.5 = 40 back.
        p.tintScale = float(ui->tintCorrectionSpinBox->value() * 0.015);
        p.tintMethod = tintMap(ui->comboBoxTint->currentIndex());
    }
    // With the switch on but no entry selected, the zero guid is stored.
    if (p.bBuiltinInLutSky) p.guidBuiltinInlutSky = currentGuid(ui->comboBoxSky, kGuidRole);
    if (p.bBuiltinInLutFoliage) {
        p.guidBuiltinInlutFoliageGreen = currentGuid(ui->comboBoxFoliage, kGuidRole);
        p.guidBuiltinInlutFoliageBrown = currentGuid(ui->comboBoxFoliageBrown, kGuidRole);
    }
    if (Environment::productProfile().correctiveLook && p.binLUT) {
        // Storing a look also switches on the preprocess group; switching the look off does not
        // switch the group off again here.
        p.bGroupPreprocess = true;
        // The look tree keeps its guids under Qt::UserRole, unlike the picture drop-downs with
        // kGuidRole; readParams searches it under the same role.
        p.inLUT = currentGuid(ui->lutComboBox, Qt::UserRole);
    }
}

// Shows the first layer in the controls, undoing the conversions of fillParams. Without a stack or
// its parameters the controls stay as they are. The signal block lasts until the method returns,
// because the controls are being set from stored values and not by the user.
void ColorWidget::readParams(const QLMVParams* stack) {
    if (!stack || !stack->params) return;
    SignalBlock block(this);
    const LMVParams& p = stack->params[0];
    // A button that is not checkable ignores setChecked, so this has to come before the bindings
    // set the box.
    ui->tintCorrectionCheckBox->setCheckable(true);
    bindings().read(p);
    // Values other than 0 and 1 leave the two buttons as they are.
    if (p.DCF == 1)
        ui->vividButton->setChecked(true);
    else if (p.DCF == 0)
        ui->standardButton->setChecked(true);
    // Rounded, so that every strength the slider can store reads back as itself.
    const int tint = qRound(p.tintScale * 100.0f / 1.5f);
    ui->tintCorrectionSpinBox->setValue(tint);
    ui->tintCorrectionSlider->setValue(tint);
    // The same tintMap that fillParams used leads back to the list position; an unknown method
    // shows as position 1, "Default".
    ui->comboBoxTint->setCurrentIndex(tintMap(p.tintMethod));
    // The fallbacks differ: an unknown sky look leaves the list without an entry, so the next fill
    // with the switch on stores the zero guid, while an unknown foliage look shows the first entry
    // and that one is stored.
    selectGuid(ui->comboBoxSky, p.guidBuiltinInlutSky, -1);
    selectGuid(ui->comboBoxFoliage, p.guidBuiltinInlutFoliageGreen, 0);
    selectGuid(ui->comboBoxFoliageBrown, p.guidBuiltinInlutFoliageBrown, 0);
    if (Environment::productProfile().correctiveLook) {
        // The looks lie below their groups, so the search has to be recursive; a plain one would
        // compare the top rows only. The zero guid means no look and is not searched for.
        const QModelIndex found =
            p.inLUT == zeroGuid()
                ? QModelIndex()
                : ui->lutComboBox->findIndex(guidText(p.inLUT), Qt::UserRole,
                                             Qt::MatchExactly | Qt::MatchRecursive);
        if (found.isValid())
            ui->lutComboBox->selectIndex(found);
        else
            ui->lutComboBox->setCurrentIndex(-1);
    }
}

// Takes over what the detector found once the parameters have been applied. Without a detector the
// label and the box keep their last state.
void ColorWidget::postApply(QLMVParams*, LMVDetector* detector) {
    if (!detector) return;
    SignalBlock block(this);
    ui->tintDetectionLabel->setText(detector->bTintDetected ? tr("Tint has been detected")
                                                            : tr("No tint detected."));
    // The box can be used when a tint was detected or when the method list is on screen.
    // isVisible() is also false while a parent widget is hidden, and then the detection alone
    // decides.
    ui->tintCorrectionCheckBox->setEnabled(ui->comboBoxTint->isVisible() ||
                                           detector->bTintDetected);
}

void ColorWidget::on_resetParamsButton_clicked() {
    // Reading the defaults also sets the group's switch, so its state is remembered first and put
    // back afterwards: a reset changes the values but does not turn the group on or off.
    const bool wasOn = ui->toolHeaderWidget->getEnablerButton()->isChecked();
    QLMVParams defaults(4);
    // The defaults pass through readParams like a stored layer, so the tint strength and the looks
    // get the same conversions and fallbacks.
    readParams(&defaults);
    ui->toolHeaderWidget->getEnablerButton()->setChecked(wasOn);
}

// Works in two passes, because the looks know their names and the rows know only their guids: the
// first maps each look's guid to a picture, the second finds each row's picture by its guid. The
// rows must therefore be in the drop-down before this is called.
void ColorWidget::setLookPictures(QComboBox* comboBox, const QList<LookGroup*>& groups,
                                  const QString& groupWord, const QStringList& pictures) {
    // A row's picture is named after its look; a look without one shows its caption only.
    QHash<QString, QString> pictureByGuid;
    for (LookGroup* group : groups) {
        if (!group) continue;
        for (Look* look : group->looks()) {
            // The key is the name asked for under "en", whatever language the captions use. Spaces
            // are dropped and case is ignored, so "Burnt Sienna" matches the picture BurntSienna.
            QString key = look->name(QStringLiteral("en"));
            key.remove(QLatin1Char(' '));
            for (const QString& picture : pictures)
                if (picture.compare(key, Qt::CaseInsensitive) == 0)
                    pictureByGuid.insert(look->guid(), picture);
        }
    }
    QAbstractItemModel* model = comboBox->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        const QString picture = pictureByGuid.value(index.data(kGuidRole).toString());
        // A row without a match is skipped and its data left alone.
        if (picture.isEmpty()) continue;
        QIcon icon;
        // The pair matches what addVisualItem builds: the active picture for the row under the
        // mouse and the normal one for the rest.
        icon.addFile(VisualComboBox::pictureFile(groupWord, picture, true), QSize(), QIcon::Active,
                     QIcon::Off);
        icon.addFile(VisualComboBox::pictureFile(groupWord, picture, false), QSize(), QIcon::Normal,
                     QIcon::Off);
        // Stored under Qt::UserRole, where the delegate's paint looks for the icon; the guid under
        // kGuidRole is not touched.
        model->setData(index, icon, Qt::UserRole);
    }
}

void ColorWidget::setBuiltinLooksSky(QList<LookGroup*> groups) {
    SignalBlock block(this);
    // Fills the rows first, since setLookPictures below attaches pictures to rows that already
    // exist.
    const bool any = setBuiltinLooks(groups, ui->comboBoxSky, false);
    // Without looks the box cannot be ticked, so the row cannot be switched on with nothing to
    // choose from.
    ui->skyEnhancementCheckBox->setCheckable(any);
    setLookPictures(
        ui->comboBoxSky, groups, QStringLiteral("SKYENHANCE"),
        {QStringLiteral("Royal"), QStringLiteral("Cerulean"), QStringLiteral("Aquamarine"),
         QStringLiteral("NightEnhance"), QStringLiteral("NightSky"), QStringLiteral("Sunset")});
}

void ColorWidget::setBuiltinLooksFoliage(QList<LookGroup*> green, QList<LookGroup*> brown) {
    SignalBlock block(this);
    const bool anyBrown = setBuiltinLooks(brown, ui->comboBoxFoliageBrown, true);
    const bool anyGreen = setBuiltinLooks(green, ui->comboBoxFoliage, true);
    // One switch serves both lists, so looks in either of them are enough to make it usable.
    ui->foliageEnhancementCheckBox->setCheckable(anyBrown || anyGreen);
    setLookPictures(ui->comboBoxFoliageBrown, brown, QStringLiteral("BROWNFOLIAGE"),
                    {QStringLiteral("Mahogany"), QStringLiteral("BurntSienna"),
                     QStringLiteral("Sepia"), QStringLiteral("Clay"), QStringLiteral("Autumn")});
    setLookPictures(
        ui->comboBoxFoliage, green, QStringLiteral("GREENFOLIAGE"),
        {QStringLiteral("MaxGreen"), QStringLiteral("Goldenrod"), QStringLiteral("Evergreen"),
         QStringLiteral("TropicalJungle"), QStringLiteral("ForestGreen")});
}

// Replaces the whole tree of looks. An earlier selection is not carried over to the new model, so
// the layer has to be read again to show its look.
void ColorWidget::setInputLooks(QList<LookGroup*> groups) {
    SignalBlock block(this);
    ui->lutComboBox->clear();
    m_inputLooks = groups;
    // The drop-down is passed along as the new model's owner, and this model takes the place of
    // the one just emptied.
    ui->lutComboBox->setModel(PanelWiring::lookTreeModel(groups, ui->lutComboBox));
    ui->lutCheckBox->setCheckable(!groups.isEmpty());
}

void ColorWidget::followContext(PanelContext& context) {
    connect(&context, &PanelContext::developerControlsChanged, this, &ColorWidget::enableDevParams);
    // The signal only tells of later changes, so developer controls that are already on are taken
    // over here; if they are off, the rows stay as the constructor left them.
    if (context.developerControls()) enableDevParams(true);
}
