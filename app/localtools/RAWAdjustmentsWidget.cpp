/*
 * Builds the RAW panel and carries the RAW switch and lens correction between its controls and an
 * LMVRAWParams record. setRawProperties() sets the support state and turns the switch on for a
 * supported image, so the record's values should be read with readParamsRaw() after it. Both block
 * this widget's signals while they load, so changed() reports other toggles and not loading.
 * fillParamsRaw() copies the controls back into a record. The menu is separate: it writes its
 * choice straight to QSettings.
 */
#include "RAWAdjustmentsWidget.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "Environment.h"
#include "RawPanelParts.h"
#include "ToolHeaderWidget.h"
#include "WheelEventFilter.h"

namespace {
const char* const kShowKey = "ShowRawTool";
// Integer setting: 0 opens the RAW editor, 1 opens directly, 2 asks; the numbers come from the
// menu order in buildMenu().
const char* const kOpenActionKey = "AlwaysOpenRawEditor";
}  // namespace

// Holds plain pointers into the widget tree. The Qt parents own the widgets, so destroying a Form
// deletes none of them.
struct RAWAdjustmentsWidget::Form {
    QVBoxLayout* verticalLayout_3 = nullptr;
    QGroupBox* content = nullptr;
    QFrame* line = nullptr;
    RawPanelHeader header;
    QToolButton* rawMenuButton = nullptr;
    QFrame* groupBox = nullptr;
    QPushButton* reprocessButton = nullptr;
    QPushButton* reprocessAllButton = nullptr;
    QCheckBox* RawLensCheckBox = nullptr;
    QLabel* RawCameraLabel = nullptr;
    ElidedLabel* RawLensLabel = nullptr;
    QLabel* RawNotSupportedLabel = nullptr;

    // Creates the whole tree under w: header, collapsible body and separator line. The body's
    // three-column grid has the reprocess buttons in row 1, lens switch and camera in row 3, lens
    // name in row 4 and the unsupported notice in row 5.
    void setupUi(RAWAdjustmentsWidget* w) {
        w->setObjectName(QStringLiteral("RAWAdjustmentsWidget"));
        verticalLayout_3 = new QVBoxLayout(w);
        verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
        verticalLayout_3->setSpacing(0);
        verticalLayout_3->setContentsMargins(12, 16, 0, 0);
        content = new QGroupBox(w);
        content->setObjectName(QStringLiteral("content"));
        auto* verticalLayout = new QVBoxLayout(content);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 16);

        header = RawPanelHeader::build(content, RAWAdjustmentsWidget::tr("Raw Adjustments"));
        rawMenuButton = new QToolButton(header.frame);
        rawMenuButton->setObjectName(QStringLiteral("rawMenuButton"));
        rawMenuButton->setFixedSize(24, 24);
        rawMenuButton->setIconSize(QSize(16, 16));
        rawMenuButton->setPopupMode(QToolButton::InstantPopup);
        rawMenuButton->setAutoRaise(true);
        // With InstantPopup the style draws an arrow on the button; hiding it leaves only the dots
        // icon.
        rawMenuButton->setStyleSheet(
            QStringLiteral("QToolButton::menu-indicator { image: none; }"));
        rawMenuButton->setIcon(QIcon(QStringLiteral(":/Style/Images/dotdotdot-off.svg")));
        header.layout->addWidget(rawMenuButton);
        header.finish();
        header.rawRadioButton->setMinimumWidth(32);
        header.rawRadioButton->setLayoutDirection(Qt::RightToLeft);
        verticalLayout->addWidget(header.frame);

        groupBox = new QFrame(content);
        groupBox->setObjectName(QStringLiteral("groupBox"));
        groupBox->setFrameShape(QFrame::NoFrame);
        // Disabled from the start, matching m_rawSupported being false until setRawProperties()
        // says otherwise.
        groupBox->setEnabled(false);
        auto* grid = new QGridLayout(groupBox);
        grid->setObjectName(QStringLiteral("gridLayout"));
        grid->setContentsMargins(0, 12, 0, 14);
        auto* frame_2 = new QFrame(groupBox);
        frame_2->setObjectName(QStringLiteral("frame_2"));
        frame_2->setFrameShape(QFrame::NoFrame);
        auto* verticalLayout_2 = new QVBoxLayout(frame_2);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        verticalLayout_2->setSpacing(6);
        verticalLayout_2->setContentsMargins(0, 0, 0, 0);
        reprocessButton = new QPushButton(RAWAdjustmentsWidget::tr("Reprocess Raw File"), frame_2);
        reprocessButton->setObjectName(QStringLiteral("reprocessButton"));
        reprocessAllButton =
            new QPushButton(RAWAdjustmentsWidget::tr("Reprocess All Raw Files"), frame_2);
        reprocessAllButton->setObjectName(QStringLiteral("reprocessAllButton"));
        for (QPushButton* b : {reprocessButton, reprocessAllButton}) {
            b->setFlat(true);
            b->setProperty("buttonType", QStringLiteral("tertiary"));
            verticalLayout_2->addWidget(b, 0, Qt::AlignHCenter);
        }
        grid->addWidget(frame_2, 1, 0, 1, 3);
        RawLensCheckBox = new QCheckBox(RAWAdjustmentsWidget::tr("Lens Correction"), groupBox);
        RawLensCheckBox->setObjectName(QStringLiteral("RawLensCheckBox"));
        // At least 140 wide, and never narrower than its text: the camera name gives way.
        RawLensCheckBox->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        grid->setColumnMinimumWidth(0, 140);
        grid->addWidget(RawLensCheckBox, 3, 0);
        RawCameraLabel =
            new ElidedLabel(RAWAdjustmentsWidget::tr("camera not identified"), groupBox);
        RawCameraLabel->setObjectName(QStringLiteral("RawCameraLabel"));
        RawCameraLabel->setMaximumWidth(164);
        RawCameraLabel->setFixedHeight(22);
        grid->addWidget(RawCameraLabel, 3, 1, 1, 2);
        // The lens name takes the whole row under the switch and as many lines as it needs.
        RawLensLabel = new ElidedLabel(RAWAdjustmentsWidget::tr("lens not identified"), groupBox);
        RawLensLabel->setObjectName(QStringLiteral("RawLensLabel"));
        RawLensLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        RawLensLabel->setWordWrap(true);
        RawLensLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        grid->addWidget(RawLensLabel, 4, 0, 1, 3);
        RawNotSupportedLabel = new QLabel(
            RAWAdjustmentsWidget::tr("Raw Adjustments not supported on this image"), groupBox);
        RawNotSupportedLabel->setObjectName(QStringLiteral("RawNotSupportedLabel"));
        RawNotSupportedLabel->setMinimumHeight(22);
        RawNotSupportedLabel->setWordWrap(true);
        RawNotSupportedLabel->setAlignment(Qt::AlignCenter);
        RawNotSupportedLabel->setEnabled(false);
        grid->addWidget(RawNotSupportedLabel, 5, 0, 1, 3);
        verticalLayout->addWidget(groupBox);
        verticalLayout_3->addWidget(content);

        line = new QFrame(w);
        line->setObjectName(QStringLiteral("line"));
        // With the left margin of 12 the line ends at 300, inside the panel's fixed width of 305.
        line->setFixedSize(288, 2);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        line->setStyleSheet(
            QStringLiteral("        border: 0.5px solid #34363C;\n        border-style: inset;"));
        verticalLayout_3->addWidget(line);

        // Folds the body in and out. toggled fires only on a change, so the constructor has to set
        // the initial visibility itself.
        QObject::connect(header.showButton, &QToolButton::toggled, groupBox, &QWidget::setVisible);
    }
};

RAWAdjustmentsWidget::RAWAdjustmentsWidget(QWidget* parent)
    : GenericToolWidget(parent), ui(std::make_unique<Form>()) {
    ui->setupUi(this);
    setFixedWidth(305);
    WheelEventFilter::installOnDescendants(this, this);

    setGroupEnabler(ui->header.rawRadioButton);
    addEnablerGroup({ui->RawLensCheckBox});
    addEnablerGroup({ui->reprocessButton});
    addEnablerGroup({ui->reprocessAllButton});

    auto* showAction = new QAction(this);
    showAction->setShortcut(QKeySequence(Qt::Key_R));
    showAction->setShortcutContext(Qt::WindowShortcut);
    setupShowButton(QLatin1String(kShowKey), showAction, ui->header.showButton, false);
    // Applies the button's state as setupShowButton() left it; without this the body could be
    // visible while the button is off.
    ui->groupBox->setVisible(ui->header.showButton->isChecked());

    // Hiding a widget normally frees its space in the layout. Retaining it keeps the notice's row,
    // so the panel does not lose that height when a supported image hides the text.
    QSizePolicy keep = ui->RawNotSupportedLabel->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    ui->RawNotSupportedLabel->setSizePolicy(keep);
    ui->RawNotSupportedLabel->show();
    showSupportedControls(false);

    // While the image is supported the switch cannot stay off. Turning it off enters here,
    // setChecked(true) emits toggled again and runs this lambda a second time, and so one
    // switch-off emits changed() twice. For an unsupported image the state is left alone and
    // changed() is emitted once.
    connect(ui->header.rawRadioButton, &QRadioButton::toggled, this, [this](bool) {
        if (m_rawSupported) {
            ui->groupBox->setEnabled(true);
            ui->header.rawRadioButton->setChecked(true);
        }
        emit changed();
    });
    connect(ui->header.rawRadioButton, &QRadioButton::toggled, this,
            &RAWAdjustmentsWidget::on_RawRadioButton_toggled);
    connect(ui->header.helpButton, &QPushButton::clicked, this,
            &RAWAdjustmentsWidget::helpButtonClicked);
    ui->header.helpButton->hide();
    connect(ui->RawLensCheckBox, &QCheckBox::toggled, this, [this] { emit changed(); });
    connect(ui->reprocessButton, &QPushButton::clicked, this,
            [this] { emit requestEditor(CurrentImage); });
    connect(ui->reprocessAllButton, &QPushButton::clicked, this,
            [this] { emit requestEditor(AllRawImages); });
    buildMenu();
}

// Defaulted here, not in the header, because deleting the Form needs its full definition.
RAWAdjustmentsWidget::~RAWAdjustmentsWidget() = default;

void RAWAdjustmentsWidget::buildMenu() {
    m_openGroup = new QActionGroup(this);
    // Exclusive, so checking one action unchecks the others.
    m_openGroup->setExclusive(true);
    m_openInEditor = new QAction(tr("Open in Raw Editor"), this);
    // Only the label depends on the product profile; the stored value is 1 either way.
    m_openDirectly =
        new QAction(Environment::productProfile().ownNameTexts ? tr("Open in Sorvel Photo 2")
                                                               : tr("Open in Lumora"),
                    this);
    m_askEachTime = new QAction(tr("Ask when I open Raw files"), this);
    // Created without a parent and owned by m_menu, since QToolButton::setMenu() does not take
    // ownership.
    m_menu = std::make_unique<QMenu>();
    m_menu->setObjectName(QStringLiteral("rawMenu"));
    m_menu->addAction(createTextSeparator(tr("Action to take when loading Raw files:")));
    // With no stored setting the default 2 checks the third action, which asks each time.
    const int stored = QSettings().value(QLatin1String(kOpenActionKey), 2).toInt();
    // Counts positions in the list below, and the position is what gets saved. Reordering the
    // actions would change the meaning of settings already stored. A stored number outside 0 to 2,
    // such as 5, matches no action and leaves all three unchecked.
    int value = 0;
    for (QAction* action : {m_openInEditor, m_openDirectly, m_askEachTime}) {
        action->setCheckable(true);
        action->setChecked(value == stored);
        m_openGroup->addAction(action);
        m_menu->addAction(action);
        // Uses triggered, which setChecked() does not emit, so building the menu never writes the
        // setting. value is captured by copy; a reference would see the later increments and
        // outlive the variable.
        connect(action, &QAction::triggered, this, [action, value] {
            action->setChecked(true);
            QSettings().setValue(QLatin1String(kOpenActionKey), value);
        });
        ++value;
    }
    ui->rawMenuButton->setMenu(m_menu.get());
}

QWidgetAction* RAWAdjustmentsWidget::createTextSeparator(const QString& text) {
    auto* label = new QLabel(text);
    label->setStyleSheet(
        QStringLiteral("color:rgba(155,155,155,255); font-size: 13px; font-family: 'Open "
                       "Sans';padding: 0 6px 3px 6px"));
    // QWidgetAction takes ownership of its default widget, so the label needs no parent of its
    // own.
    auto* action = new QWidgetAction(this);
    action->setDefaultWidget(label);
    return action;
}

// The reprocess buttons need both a supported image and an available editor; the camera, lens name
// and lens box depend on shown alone. The casts give the braced list a single element type, which
// the range-for needs to deduce it.
void RAWAdjustmentsWidget::showSupportedControls(bool shown) {
    for (QWidget* w :
         {static_cast<QWidget*>(ui->RawCameraLabel), static_cast<QWidget*>(ui->RawLensLabel),
          static_cast<QWidget*>(ui->RawLensCheckBox)})
        w->setVisible(shown);
    ui->reprocessButton->setVisible(shown && m_editorAvailable);
    ui->reprocessAllButton->setVisible(shown && m_editorAvailable);
}

void RAWAdjustmentsWidget::setEditorAvailable(bool available) {
    m_editorAvailable = available;
    // Reapplies the last known support state, so this may be called before or after
    // setRawProperties().
    showSupportedControls(m_rawSupported);
}

// Switches the panel between its supported and unsupported looks. The blocker silences this
// widget's own signals, while the child controls still emit theirs, so the handlers connected in
// the constructor run but their changed() reaches nobody.
void RAWAdjustmentsWidget::setRawProperties(bool supported, QString camera, QString lens) {
    const QSignalBlocker blocker(this);
    // Has to be set before the switch is touched. With an old true still in place,
    // setChecked(false) below would be undone at once by the toggled handler.
    m_rawSupported = supported;
    if (supported) {
        ui->header.rawRadioButton->setChecked(true);
        ui->RawNotSupportedLabel->hide();
        showSupportedControls(true);
        ui->RawCameraLabel->setText(camera);
        // The label gets the text made by rawLensText(), while the tooltip keeps the lens string
        // as passed in.
        ui->RawLensLabel->setText(rawLensText("RAWAdjustmentsWidget", camera, lens));
        ui->RawLensLabel->setToolTip(lens);
        setAcceptClicksOnDisabled(true);
        // Needed even though the toggled handler enables the body: if the switch was already on,
        // setChecked(true) emits nothing and the body would stay disabled after an earlier
        // unsupported image.
        ui->groupBox->setEnabled(ui->header.rawRadioButton->isChecked());
    } else {
        ui->header.rawRadioButton->setChecked(false);
        ui->RawNotSupportedLabel->show();
        showSupportedControls(false);
        setAcceptClicksOnDisabled(false);
        ui->groupBox->setEnabled(false);
    }
}

// Loads the record into the controls; a null record leaves them as they are. Blocking this
// widget's signals keeps loading from being reported as an edit through changed().
void RAWAdjustmentsWidget::readParamsRaw(QSharedPointer<LMVRAWParams> params) {
    if (!params) return;
    const QSignalBlocker blocker(this);
    ui->header.rawRadioButton->setChecked(params->bEnabled);
    ui->RawLensCheckBox->setChecked(params->bLensCorrection);
}

// Writes just these two fields and leaves the rest of the record untouched; a null record is
// ignored.
void RAWAdjustmentsWidget::fillParamsRaw(QSharedPointer<LMVRAWParams> params) {
    if (!params) return;
    params->bEnabled = ui->header.rawRadioButton->isChecked();
    params->bLensCorrection = ui->RawLensCheckBox->isChecked();
}

// Does nothing: neither the record nor the panel changes.
void RAWAdjustmentsWidget::postApplyRaw(QSharedPointer<LMVRAWParams>) {}

void RAWAdjustmentsWidget::helpButtonClicked() {
    ToolHeaderWidget::openHelp(helpUrl(QStringLiteral("rawgroup")));
}

// The new state is ignored, since the icon is the same for on and off.
void RAWAdjustmentsWidget::on_RawRadioButton_toggled(bool) {
    ui->header.helpButton->setIcon(QIcon(QStringLiteral(":/Style/Images/info.svg")));
}
