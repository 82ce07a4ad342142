/*
 * Turns button, slider and check box events into jobPostprocessingAction requests and keeps track
 * of how far the job has got. A request to balance all photographs sets m_applyPending;
 * balancingResult settles it and moves m_syncState to SyncApplied. That state decides whether the
 * current photograph's check box can be used and whether postApply leaves the controls enabled.
 * setBGBalEnabled starts a session by resetting availability, state and pending flag together.
 */
#include "JobPostprocessingWidget.h"

#include <QAction>
#include <QSignalBlocker>

#include "Environment.h"
#include "PanelLayer.h"
#include "ProgramSetup.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "ToolHeaderWidget.h"
#include "ui_JobPostprocessingWidget.h"

namespace {

// The values index the names table in colourSlider, so both must keep the same order.
enum SliderColour { Green, Yellow, Red };

const char* const kAppliedStyle = "color:rgba(70,210,242,255)";

}  // namespace

JobPostprocessingWidget::JobPostprocessingWidget(QWidget* parent)
    : ParameterPanel(parent), ui(std::make_unique<Ui::JobPostprocessingWidget>()) {
    ui->setupUi(this);
    setFixedWidth(305);

    m_showAction = new QAction(this);
    m_showAction->setShortcut(QKeySequence(Qt::Key_B));
    // Unlike a window-wide shortcut, this one needs the focus in the widget that holds the action
    // or in one of its children.
    m_showAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    setupShowButton(QStringLiteral("ShowBGBalTool"), m_showAction, ui->showButton, false);
    // toggled reports only later changes, so the starting state has to be passed on by hand; the
    // halo box below is treated the same way.
    setToolOpenFlag(m_showAction->isChecked());
    connect(m_showAction, &QAction::toggled, this, [this](bool open) { setToolOpenFlag(open); });

    m_haloAction = new QAction(this);
    setupShowButton(QStringLiteral("ShowBGBalHaloTool"), m_haloAction, ui->showHaloControls, false);
    ui->BGImagegroupBox->setVisible(m_haloAction->isChecked());
    connect(m_haloAction, &QAction::toggled, ui->BGImagegroupBox, &QWidget::setVisible);

    connect(ui->mainLabel, &QLabel::linkActivated, this,
            [](const QString& link) { ToolHeaderWidget::openHelp(QUrl(link)); });
    ui->applied_label->hide();
    ui->helpButton->hide();
    // The sliders keep no default of their own: the panel's reset button sets them all.
    bindings()
        .bind(ui->expoSpinBox, ui->expoSlider, &LMVParams::bgm_iExposure)
        .bind(ui->deviationSpinBox, ui->deviationSlider, &LMVParams::bgm_iTolerance)
        .bind(ui->BGSpinBox, ui->BGSlider, &LMVParams::bgm_iBG)
        .bind(ui->FGSpinBox, ui->FGSlider, &LMVParams::bgm_iFG)
        .bind(ui->BGEnablecheckBox, &LMVParams::bgm_bEnable);
}

JobPostprocessingWidget::~JobPostprocessingWidget() = default;

// The method number is ignored: every method gets the product line's defaults.
void JobPostprocessingWidget::toDefaultBGMParamsForMethod(QLMVParams* stack, int) {
    if (LMVParams* layer = mainLayer(stack))
        QLMVPlatform::initializeDefaultParams(layer, programProductLine());
}

void JobPostprocessingWidget::fillParams(QLMVParams* stack) {
    LMVParams* layer = mainLayer(stack);
    if (!layer) return;
    // The reset has to come before the bindings write; the other way round it would overwrite the
    // panel's values with defaults.
    QLMVPlatform::initializeDefaultParams(layer, programProductLine());
    bindings().fill(*layer);
}

void JobPostprocessingWidget::readParams(const QLMVParams* stack) {
    // Blocks only the panel's own signals, so loading values sends no request. The sliders still
    // emit and their slots still run: the halo sliders are recoloured, and a changed exposure or
    // deviation enables SyncAllBGButton. A non-null stack does not enable the controls again;
    // enableControls does that.
    const QSignalBlocker blocker(this);
    if (!stack) {
        setControlsEnabled(false);
        return;
    }
    const LMVParams* layer = mainLayer(stack);
    if (layer) bindings().read(*layer);
}

void JobPostprocessingWidget::setControlsEnabled(bool on) {
    for (QWidget* widget : std::initializer_list<QWidget*>{
             ui->topGroup, ui->BGEnablecheckBox, ui->btnToAverage, ui->btnToCurrent, ui->groupBox1,
             ui->groupBox, ui->showHaloControls})
        widget->setEnabled(on);
}

void JobPostprocessingWidget::enableControls(bool on) {
    setControlsEnabled(on);
    // The check box acts on the current photograph alone and is given back only once the job has
    // been balanced, whatever setControlsEnabled just did.
    ui->BGEnablecheckBox->setEnabled(false);
    if (on && m_syncState == SyncApplied) {
        showAppliedLabel(tr("Applied"), QString::fromLatin1(kAppliedStyle), true);
        ui->BGEnablecheckBox->setEnabled(true);
    }
}

void JobPostprocessingWidget::postApply(QLMVParams*, LMVDetector*) {
    const QSignalBlocker blocker(this);
    // Relies on the numbers of SyncState: -1, 0 and 1 lie below SyncSwitchedOff (2), so of the
    // states only that one disables the controls. A new state needs its number chosen with this
    // comparison in mind.
    enableControls(m_availability != 0 && m_syncState < SyncSwitchedOff);
}

void JobPostprocessingWidget::showAppliedLabel(const QString& text, const QString& styleSheet,
                                               bool enabled) {
    ui->applied_label->setText(text);
    ui->applied_label->setStyleSheet(styleSheet);
    ui->applied_label->setEnabled(enabled);
    ui->applied_label->setVisible(true);
}

void JobPostprocessingWidget::setBGBalEnabled(int availability) {
    if (availability == 1) {
        enableControls(true);
        // Must come before the radio button is checked. It leaves the state at SyncDisabledAll
        // (-1), so the toggled slot returns early; with SyncApplied left from before, checking the
        // button would request balancing of the whole job. It also shows "Disabled", which is why
        // the label is hidden afterwards.
        on_UnSyncAllBGButton_clicked();
        ui->jobPostprocessingRadioButton->setChecked(true);
        ui->applied_label->hide();
        ui->mainLabel->setText(tr("Sync all images to:"));
    } else if (availability == 2) {
        setControlsEnabled(false);
        // Nothing of an earlier session is applied in this one.
        ui->applied_label->hide();
        const QString page = Environment::configString(
            Environment::helpSite() + QStringLiteral("/assets/redirect/background-balancing.html"));
        // Both texts go into rich text, hence the escaping. The two-argument arg() fills both
        // places in one pass, so a percent sign in the address is not taken for a place marker.
        ui->mainLabel->setText(
            QStringLiteral("<p><a href=\"%1\" style=\"color:red\">%2</a></p>")
                .arg(page.toHtmlEscaped(),
                     tr("This feature was disabled in the Session Configuration dialog.")
                         .toHtmlEscaped()));
    }
    // Set last, replacing the SyncDisabledAll left by the call above. Any value other than 1 or 2
    // changes no control here; with 0, the next postApply disables them.
    m_availability = availability;
    m_syncState = SyncNone;
    m_applyPending = false;
}

void JobPostprocessingWidget::on_SyncAllBGButton_clicked() {
    if (m_syncState == SyncNone) showAppliedLabel(tr("Working..."), QString(), true);
    // Set before the signal: a directly connected receiver may call balancingResult before emit
    // returns, and with the flag still false that answer would be dropped.
    m_applyPending = true;
    emit jobPostprocessingAction(ui->btnToAverage->isChecked() ? SyncAllToAverage
                                                               : SyncAllToCurrent);
}

void JobPostprocessingWidget::balancingResult(bool balanced) {
    // Drops an answer nobody waits for any more. If the balancing was removed while the request
    // was running, a late "balanced" would otherwise set the state back to SyncApplied.
    if (!m_applyPending) return;
    m_applyPending = false;
    if (!balanced) {
        // Nothing changed in the job: the state and the buttons stay as they were.
        showAppliedLabel(tr("Nothing to balance"), QString(), true);
        return;
    }
    ui->BGImagegroupBox->setEnabled(true);
    ui->BGEnablecheckBox->setEnabled(true);
    ui->SyncAllBGButton->setEnabled(false);
    ui->UnSyncAllBGButton->setEnabled(true);
    m_syncState = SyncApplied;
    showAppliedLabel(tr("Applied"), QString::fromLatin1(kAppliedStyle), true);
}

// Also called by setBGBalEnabled, so starting a session sends DisableAll too.
void JobPostprocessingWidget::on_UnSyncAllBGButton_clicked() {
    m_applyPending = false;
    emit jobPostprocessingAction(DisableAll);
    ui->BGImagegroupBox->setEnabled(false);
    ui->BGEnablecheckBox->setEnabled(false);
    ui->SyncAllBGButton->setEnabled(true);
    ui->UnSyncAllBGButton->setEnabled(false);
    m_syncState = SyncDisabledAll;
    showAppliedLabel(tr("Disabled"), QString(), false);
}

void JobPostprocessingWidget::on_jobPostprocessingRadioButton_toggled(bool checked) {
    ui->helpButton->setIcon(QIcon(QStringLiteral(":/Style/Images/info.svg")));
    // Goes on only from SyncApplied (1) or SyncSwitchedOff (2); before any balancing, or after
    // DisableAll from the button, the toggle sends nothing. Unchecking from 1 leads to 2, and
    // checking again from 2 requests balancing anew.
    if (m_syncState <= SyncNone) return;
    if (checked) {
        on_SyncAllBGButton_clicked();
    } else {
        m_applyPending = false;
        m_syncState = SyncSwitchedOff;
        emit jobPostprocessingAction(DisableAll);
        showAppliedLabel(tr("Disabled"), QString(), false);
    }
}

void JobPostprocessingWidget::on_helpButton_clicked() {
    ToolHeaderWidget::openHelp(helpUrl(QStringLiteral("background-balancing")));
}

// balancingResult disables the button after a success; a new exposure, deviation or target makes
// another run worthwhile, so each of these slots enables it again.
void JobPostprocessingWidget::on_expoSlider_valueChanged() {
    ui->SyncAllBGButton->setEnabled(true);
}

void JobPostprocessingWidget::on_deviationSlider_valueChanged() {
    ui->SyncAllBGButton->setEnabled(true);
}

void JobPostprocessingWidget::on_btnToAverage_clicked() {
    ui->SyncAllBGButton->setEnabled(true);
}

void JobPostprocessingWidget::on_btnToCurrent_clicked() {
    ui->SyncAllBGButton->setEnabled(true);
}

// Uses clicked, which setChecked does not emit, so only the user's own click sends a request.
void JobPostprocessingWidget::on_BGEnablecheckBox_clicked() {
    emit jobPostprocessingAction(ui->BGEnablecheckBox->isChecked() ? ApplyToCurrent
                                                                   : DisableCurrent);
}

// The colour must be 0 to 2, as it indexes the table unchecked. The style paints the part of the
// groove before the handle.
void JobPostprocessingWidget::colourSlider(QWidget* slider, int colour) {
    static const char* const names[] = {"green", "yellow", "red"};
    slider->setStyleSheet(QStringLiteral("QSlider::sub-page:horizontal {background-color: %1 };")
                              .arg(QLatin1String(names[colour])));
}

void JobPostprocessingWidget::on_BGSlider_valueChanged() {
    if (ui->BGEnablecheckBox->isChecked()) emit jobPostprocessingAction(ApplyToCurrent);
    const int v = ui->BGSlider->value();
    // A high value is green here: 71 is green, 70 and 51 are yellow, 50 is red.
    colourSlider(ui->BGSlider, v > 70 ? Green : v > 50 ? Yellow : Red);
}

void JobPostprocessingWidget::on_FGSlider_valueChanged() {
    if (ui->BGEnablecheckBox->isChecked()) emit jobPostprocessingAction(ApplyToCurrent);
    const int v = ui->FGSlider->value();
    // The scale runs the other way from BGSlider: 29 is green, 30 and 49 are yellow, 50 is red.
    colourSlider(ui->FGSlider, v < 30 ? Green : v < 50 ? Yellow : Red);
}

void JobPostprocessingWidget::on_btnToDefaultParametersClicked() {
    // A temporary stack carries the defaults into the controls through readParams. As that blocks
    // the panel's signals, moving the halo sliders requests no new balancing even while the check
    // box is ticked.
    QLMVParams stack(4);
    toDefaultBGMParamsForMethod(&stack, 0);
    readParams(&stack);
}
