/*
 * Moves the neutral-density, exposure-shift and input-look settings between the controls and the
 * main layer of a stack. Plain fields go through the binding table from setupBindings, while the
 * exposure shift and the look guid are converted by hand in fillParams and readParams. Changes of
 * the controls leave as the changed signal, which readParams holds back while it sets them.
 */
#include "PreprocessWidget.h"

#include <QAction>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <cmath>

#include "LookGroup.h"
#include "PanelLayer.h"
#include "PanelWiring.h"
#include "ParamFunctions.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "ToolHeaderWidget.h"
#include "ui_PreprocessWidget.h"

PreprocessWidget::PreprocessWidget(QWidget* parent)
    : ParameterPanel(parent), ui(std::make_unique<Ui::PreprocessWidget>()) {
    ui->setupUi(this);
    setFixedWidth(305);
    enableDevParams(false);

    setGroupEnabler(ui->preprocessRadioButton);
    addEnablerGroup({ui->evCheckBox, ui->evSlider, ui->evDoubleSpinBox, ui->evLabel});
    addEnablerGroup({ui->ndCheckBox, ui->ndStrengthSlider, ui->ndStrengthSpinBox});
    addEnablerGroup({ui->lutCheckBox, ui->lutComboBox, ui->lutStrengthSlider,
                     ui->lutStrengthSpinBox, ui->lutStrengthLabel});

    // The header is the panel's own row: the open state is remembered and follows P, but the
    // panel does not announce it.
    m_showAction = new QAction(this);
    m_showAction->setShortcut(QKeySequence(Qt::Key_P));
    m_showAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    setupShowButton(QStringLiteral("ShowPreprocessTool"), m_showAction, ui->showButton, false);
    // The connection below reports later toggles only, so the state the action has now is passed
    // on once by hand.
    setToolOpenFlag(m_showAction->isChecked());
    connect(m_showAction, &QAction::toggled, this, [this](bool open) { setToolOpenFlag(open); });

    connect(ui->preprocessRadioButton, &QRadioButton::toggled, this,
            &PreprocessWidget::preprocessRadioButtonToggled);
    // This link has to be made before setupChangedConnections. Queued slots of one receiver run in
    // the order of their connections, so the spin box, which fillParams reads, has the new value
    // before changed goes out. Position 30 becomes 1.5 EV.
    connect(
        ui->evSlider, &SliderWrapper::valueChanged, this,
        [this](int value, bool) { ui->evDoubleSpinBox->QDoubleSpinBox::setValue(value / 20.0); },
        Qt::QueuedConnection);

    setupChangedConnections();
    setupBindings();

    connect(ui->helpButton, &QPushButton::clicked, this, &PreprocessWidget::helpButtonClicked);
    ui->helpButton->hide();
    ui->evCheckBox->hide();
    ui->evSlider->hide();
    ui->evLabel->hide();
    ui->evDoubleSpinBox->hide();
}

// Defined here because the unique_ptr needs the complete form class to delete it, and the header
// only declares that class.
PreprocessWidget::~PreprocessWidget() = default;

void PreprocessWidget::setupChangedConnections() {
    // Switches and the drop-down report a finished change at once. Sliders and the integer spin
    // boxes pass on their moving flag through the event loop.
    auto finished = [this] { emit changed(false); };
    auto moving = [this](int, bool isMoving) { emit changed(isMoving); };
    connect(ui->preprocessRadioButton, &QRadioButton::toggled, this, finished);
    for (SliderWrapper* slider : {ui->ndStrengthSlider, ui->lutStrengthSlider, ui->evSlider})
        connect(slider, &SliderWrapper::valueChanged, this, moving, Qt::QueuedConnection);
    for (SpinBoxWrapper* spin : {ui->lutStrengthSpinBox, ui->ndStrengthSpinBox})
        connect(spin, &SpinBoxWrapper::valueChanged, this, moving, Qt::QueuedConnection);
    for (QCheckBox* box : {ui->evCheckBox, ui->lutCheckBox, ui->ndCheckBox})
        connect(box, &QCheckBox::toggled, this, finished);
    connect(ui->evDoubleSpinBox, &DoubleSpinBoxWrapper::valueChanged, this,
            [this](double, bool isMoving) { emit changed(isMoving); });
    connect(ui->lutComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, finished);
}

void PreprocessWidget::setupBindings() {
    bindings()
        .bind(ui->preprocessRadioButton, &LMVParams::bGroupPreprocess)
        .bind(ui->ndCheckBox, &LMVParams::bNeutralDensity)
        .bind(ui->ndStrengthSpinBox, ui->ndStrengthSlider, &LMVParams::iNeutralDensity)
        .bind(ui->lutCheckBox, &LMVParams::binLUT)
        .bind(ui->lutStrengthSpinBox, ui->lutStrengthSlider, &LMVParams::iInLUTstrength);
    bindings().setDefaults(LMV::DEFAULT_PARAMS);
    // The exposure row stores its value in steps of its own.
    ui->evSlider->setDefault(LMV::DEFAULT_PARAMS.iPreprocessEV / -20);
}

// Zero counts as positive and is stored as -20, not 0. 1.5 EV gives -20 * 2.5 = -50, and -0.5 EV
// gives -20 * -1.5 = 30. A remaining fraction is cut towards zero.
int PreprocessWidget::encodeEV(double ev) {
    const double step = ev >= 0 ? 1.0 : -1.0;
    return static_cast<int>(std::trunc(-20.0 * (ev + step)));
}

// Takes the extra step off again: -50 gives 2.5 and then 1.5 EV, 30 gives -1.5 and then -0.5 EV.
// Stored values between -20 and 20, a plain 0 among them, lie inside the step and read as no
// shift.
double PreprocessWidget::decodeEV(int stored) {
    const double x = stored / -20.0;
    if (x >= 1) return x - 1;
    if (x <= -1) return x + 1;
    return 0;
}

// Rounds instead of cutting, so a product that falls just short of a whole number still lands on
// it.
int PreprocessWidget::evSliderPosition(double ev) {
    return qRound(ev * 20);
}

void PreprocessWidget::fillParams(QLMVParams* stack) {
    LMVParams* layer = mainLayer(stack);
    if (!layer) return;
    bindings().fill(*layer);
    // With the box unchecked only the flag is cleared; the stored shift keeps its last value.
    layer->bPreprocessEV = false;
    if (ui->evCheckBox->isChecked()) {
        layer->bPreprocessEV = true;
        layer->iPreprocessEV = encodeEV(ui->evDoubleSpinBox->value());
    }
    // This tests the flag that the bindings have just written, so it must follow fill. With the
    // filter off the stored guid is left alone.
    if (layer->binLUT) {
        layer->inLUT = zeroGuid();
        // No current entry and a group row both give an invalid variant here, and the guid then
        // stays zero.
        const QVariant guid = ui->lutComboBox->currentData(Qt::UserRole);
        if (guid.isValid()) layer->inLUT = guidFromString(guid.toString().toStdString());
    }
}

void PreprocessWidget::readParams(const QLMVParams* stack) {
    // Setting a switch or the drop-down runs its direct report at once. The blocker drops the
    // resulting changed signal, so showing stored values does not look like an edit.
    const QSignalBlocker blocker(this);
    const LMVParams* layer = mainLayer(stack);
    if (!layer) return;
    bindings().read(*layer);
    ui->evCheckBox->setChecked(layer->bPreprocessEV);
    const double ev = decodeEV(layer->iPreprocessEV);
    ui->evDoubleSpinBox->QDoubleSpinBox::setValue(ev);
    ui->evSlider->setValue(evSliderPosition(ev));

    // The drop-down shows what the next fill writes: the stored look, or no entry when the
    // stored look is none or not in the list.
    QModelIndex found;
    // The search has to be recursive because the guids sit on the look rows, one level below the
    // groups.
    if (!isZeroGuid(layer->inLUT))
        found = ui->lutComboBox->findIndex(
            QString::fromStdString(stringFromGuid(layer->inLUT)), Qt::UserRole,
            Qt::MatchRecursive | Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found.isValid() && found.model())
        ui->lutComboBox->selectIndex(found);
    else {
        ui->lutComboBox->setRootModelIndex(QModelIndex());
        ui->lutComboBox->setCurrentIndex(-1);
    }
}

void PreprocessWidget::setInputLooks(QList<LookGroup*> groups) {
    ui->lutComboBox->clear();
    m_inputLooks = groups;
    QStandardItemModel* model = PanelWiring::lookTreeModel(groups, ui->lutComboBox);
    {
        // A new list is not a choice of the user.
        const QSignalBlocker blocker(ui->lutComboBox);
        ui->lutComboBox->setModel(model);
        // setModel makes the first enabled row current, which would be a group heading, so the
        // choice is cleared while the signals are still blocked.
        ui->lutComboBox->setCurrentIndex(-1);
    }
    ui->lutCheckBox->setCheckable(!groups.isEmpty());
}

void PreprocessWidget::enableDevParams(bool on) {
    for (QWidget* widget :
         std::initializer_list<QWidget*>{ui->evCheckBox, ui->evLabel, ui->evLabel2, ui->evSlider})
        widget->setVisible(on);
    ui->evSlider->setFixedHeight(on ? 40 : 0);
    ui->evDoubleSpinBox->hide();
}

void PreprocessWidget::helpButtonClicked() {
    ToolHeaderWidget::openHelp(helpUrl(QStringLiteral("preprocessgroup")));
}

void PreprocessWidget::preprocessRadioButtonToggled(bool) {
    ui->helpButton->setIcon(QIcon(QStringLiteral(":/Style/Images/info.svg")));
}

void PreprocessWidget::evSpinboxChanged(double ev) {
    ui->evSlider->setValue(evSliderPosition(ev));
}

void PreprocessWidget::followContext(PanelContext& context) {
    // The signal covers later changes only. A context that already shows the controls is handled
    // at once; the opposite case needs nothing, as the constructor has switched them off.
    connect(&context, &PanelContext::developerControlsChanged, this,
            &PreprocessWidget::enableDevParams);
    if (context.developerControls()) enableDevParams(true);
}
