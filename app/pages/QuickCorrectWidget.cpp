/*
 * Shows a photograph's exposure and colour steps on buttons and passes each click out as a signal
 * instead of changing the value itself. Parameters come in through readParams and go back through
 * fillParams, while postApply keeps a detected exposure that later reads prefer to the stored one.
 * Value updates from code block the panel's signals, so they are not reported as edits. The sync,
 * copy, paste and skip buttons only trigger actions handed in by setupActions.
 */
#include "QuickCorrectWidget.h"

#include <QAction>
#include <QCoreApplication>
#include <QSettings>
#include <QSignalBlocker>
#include <algorithm>

#include "Environment.h"
#include "LmvImage.h"
#include "ModifierButton.h"
#include "PageParams.h"
#include "PagesResources.h"
#include "ToolHeaderWidget.h"
#include "ToolResources.h"
#include "ui_QuickCorrectWidget.h"

namespace {

const char kShowKey[] = "ShowQuickCorrectionsTool";

}  // namespace

QuickCorrectWidget::QuickCorrectWidget(QWidget* parent)
    : ParameterPanel(parent), ui(new Ui::QuickCorrectWidgetForm) {
    // Both resource sets are registered before setupUi, so that pictures named by the form can be
    // found while it is built.
    initPagesResources();
    initToolResources();
    ui->setupUi(this);
    setStyleSheet(pagesStyleSheet());
    setFixedWidth(305);

    m_showAction = new QAction(this);
    m_showAction->setCheckable(true);
    m_showAction->setShortcutContext(Qt::WindowShortcut);
    // The saved state is applied before the connections below exist, so restoring it writes
    // nothing back to the settings. Without a saved value the panel starts open.
    const bool open = QSettings().value(QLatin1String(kShowKey), true).toBool();
    ui->showButton->setChecked(open);
    setArrow(open);
    m_showAction->setChecked(open);
    // The button and the action drive each other; the loop ends because toggled is emitted only
    // when the checked state really changes.
    connect(ui->showButton, &QToolButton::toggled, m_showAction, &QAction::setChecked);
    connect(m_showAction, &QAction::toggled, ui->showButton, &QToolButton::setChecked);
    connect(
        m_showAction, &QAction::toggled, this,
        [this](bool checked) {
            setArrow(checked);
            QSettings().setValue(QLatin1String(kShowKey), checked);
        },
        Qt::DirectConnection);
    addAction(m_showAction);

    // The switch's own state is not a moving flag: every toggle is a finished edit.
    connect(ui->quickCorrectionsRadioButton, &QRadioButton::toggled, this,
            [this] { emit changed(false); });
    setGroupEnabler(ui->quickCorrectionsRadioButton);
    for (QWidget* member :
         {static_cast<QWidget*>(ui->exposureBigButton), static_cast<QWidget*>(ui->redChannelButton),
          static_cast<QWidget*>(ui->greenChannelButton),
          static_cast<QWidget*>(ui->blueChannelButton), static_cast<QWidget*>(ui->skipButton),
          static_cast<QWidget*>(ui->syncButton), static_cast<QWidget*>(ui->copyButton),
          static_cast<QWidget*>(ui->pasteButton)})
        addEnablerGroup({member});

    connectQCButtons();
    ui->helpButton->hide();
    // Decided once, at construction. The hidden button still receives its value from readParams
    // and postApply.
    ui->exposureBigButton->setVisible(Environment::aiEngine() == nullptr);
    // The value buttons show steps of their own and are set by hand.
    bindings().bind(ui->quickCorrectionsRadioButton, &LMVParams::bGroupQuickCorrect);
}

QuickCorrectWidget::~QuickCorrectWidget() {
    delete ui;
}

void QuickCorrectWidget::setArrow(bool open) {
    ui->showButton->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
}

// Strength has no button on this panel and gives null, so a caller that passes an arbitrary action
// has to check the result.
ModifierButton* QuickCorrectWidget::button(QuickCorrectAction action) const {
    switch (action) {
        case QuickCorrectExposure:
            return ui->exposureBigButton;
        case QuickCorrectRed:
            return ui->redChannelButton;
        case QuickCorrectGreen:
            return ui->greenChannelButton;
        case QuickCorrectBlue:
            return ui->blueChannelButton;
        case QuickCorrectStrength:
            break;
    }
    return nullptr;
}

void QuickCorrectWidget::connectQCButtons() {
    const struct {
        QuickCorrectAction action;
        const char* label;
    } buttons[] = {{QuickCorrectExposure, QT_TR_NOOP("Exposure")},
                   {QuickCorrectRed, QT_TR_NOOP("R")},
                   {QuickCorrectGreen, QT_TR_NOOP("G")},
                   {QuickCorrectBlue, QT_TR_NOOP("B")}};
    for (const auto& entry : buttons) {
        // Each action in the table has a case in button(), so the pointer is used unchecked; a new
        // entry needs one too.
        ModifierButton* b = button(entry.action);
        // arg() replaces the lowest-numbered marker, so the format becomes "Exposure: %2" and the
        // second marker is still there for the value.
        b->setTextFormat(tr("%1: %2").arg(tr(entry.label)));
        const QuickCorrectAction action = entry.action;
        // The main window stores the step itself; no changed() follows, so a later read of the
        // panel cannot write the old values back.
        connect(b, &ModifierButton::clicked, this,
                [this, action](Qt::MouseButton mouse, Qt::KeyboardModifiers modifiers) {
                    emit quickCorrectChanged(action, mouse, modifiers);
                });
    }
}

// The actions are not taken over. Each QPointer turns null when its action is deleted, and a click
// on that button then does nothing.
void QuickCorrectWidget::setupActions(QAction* sync, QAction* copy, QAction* paste, QAction* skip) {
    m_sync = sync;
    m_copy = copy;
    m_paste = paste;
    m_skip = skip;
}

// The slots named on_..._clicked are connected by name in setupUi, so renaming a button in the
// form or a slot here cuts the link without a compile error.
void QuickCorrectWidget::on_syncButton_clicked() {
    if (m_sync) m_sync->activate(QAction::Trigger);
}

void QuickCorrectWidget::on_copyButton_clicked() {
    if (m_copy) m_copy->activate(QAction::Trigger);
}

void QuickCorrectWidget::on_pasteButton_clicked() {
    if (m_paste) m_paste->activate(QAction::Trigger);
}

void QuickCorrectWidget::on_skipButton_clicked() {
    if (m_skip) m_skip->activate(QAction::Trigger);
}

void QuickCorrectWidget::on_helpButton_clicked() {
    ToolHeaderWidget::openHelp(helpUrl(QStringLiteral("quickcorrectiongroup")));
}

void QuickCorrectWidget::on_quickCorrectionsRadioButton_toggled(bool) {
    ui->helpButton->setIcon(QIcon(QStringLiteral(":/Style/Images/info.svg")));
}

// Exposure is limited to -100..150, so 180 is shown as 150; colour values pass unchanged. An
// action without a button is ignored.
void QuickCorrectWidget::setQuickCorrectValue(QuickCorrectAction action, int value) {
    const QSignalBlocker block(this);
    if (action == QuickCorrectExposure) value = std::clamp(value, -100, 150);
    if (ModifierButton* b = button(action)) b->setValue(value);
}

// The old connection goes first, or the previous photograph could still move the skip button. On
// the first call the connection is empty and disconnecting it does nothing.
void QuickCorrectWidget::setImage(SharedLmvImage image) {
    disconnect(m_imageConnection);
    m_image = image;
    if (!image) return;
    // The lambda reads m_image because capturing the shared pointer would let the photograph keep
    // itself alive through its own connection.
    m_imageConnection = connect(image.data(), &LmvImage::requestImageChange, this, [this] {
        if (m_image) ui->skipButton->setChecked(m_image->isSkipped());
    });
}

// Exposure is left out on purpose of the data: the button may show a detected, clamped or
// finishing value, and storing that would replace the layer's strength.
void QuickCorrectWidget::fillParams(QLMVParams* stack) {
    if (!hasLayer0(stack)) return;
    LMVParams& layer = stack->params[0];
    bindings().fill(layer);
    layer.iDeltaR = ui->redChannelButton->value().toInt();
    layer.iDeltaG = ui->greenChannelButton->value().toInt();
    layer.iDeltaB = ui->blueChannelButton->value().toInt();
}

void QuickCorrectWidget::readParams(const QLMVParams* stack) {
    if (!hasLayer0(stack)) return;
    const QSignalBlocker block(this);
    const LMVParams& layer = stack->params[0];
    {
        // The outer blocker silences only the panel's own signals; without this one the switch's
        // toggled would still reach the slots connected to it.
        const QSignalBlocker radio(ui->quickCorrectionsRadioButton);
        bindings().read(layer);
        ui->skipButton->setChecked(layer.bSkipped);
        ui->skipButton->setText(layer.bSkipped ? tr("SKIPPED") : tr("SKIP"));
    }
    // A detected exposure wins while ASSOn is set: with 35 detected and a strength of 20 the
    // button shows 35, and without a valid detection it shows 20.
    int exposure = layer.ASSOn && m_detectedExposureValid ? m_detectedExposure : layer.strength;
    // Only a zero exposure gets here, so a non-zero one is never replaced. The finishing value
    // counts only if its own switch and its group are both on.
    if (exposure == 0 && QCoreApplication::applicationName().contains(QLatin1String("Ilvex")))
        exposure = layer.bFinishExposure && layer.bGroupFinishing ? layer.iFinishExposure : 0;
    setQuickCorrectValue(QuickCorrectExposure, exposure);
    setQuickCorrectValue(QuickCorrectRed, layer.iDeltaR);
    setQuickCorrectValue(QuickCorrectGreen, layer.iDeltaG);
    setQuickCorrectValue(QuickCorrectBlue, layer.iDeltaB);
}

// Remembers the detector's exposure so that the next readParams does not go back to showing
// strength. Without a finished detection the remembered value is marked invalid, while the button
// keeps its number until the next read.
void QuickCorrectWidget::postApply(QLMVParams* stack, LMVDetector* detector) {
    if (!hasLayer0(stack)) return;
    const QSignalBlocker block(this);
    if (stack->params[0].ASSOn && detector && detector->bAutoExposureDone) {
        setQuickCorrectValue(QuickCorrectExposure, detector->iAutoexposure);
        m_detectedExposure = detector->iAutoexposure;
        m_detectedExposureValid = true;
    } else {
        m_detectedExposureValid = false;
    }
}
