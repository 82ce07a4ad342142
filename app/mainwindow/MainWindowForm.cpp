/*
 * Builds the main window's widget tree in code and fills the pointers of Ui::MainWindow through
 * which the window reaches its widgets. setupUi() runs the steps in a fixed order: actions, top
 * bar, the left, centre and right columns, menus, and last the texts. Later steps use the layouts,
 * parents and actions that earlier ones stored in members, so the order of the calls is also the
 * order on screen. Small helpers at the top name, size and give icons to the widgets. Parameter
 * panels come from a registry and are gathered in one list, which is finally sorted into their
 * read order.
 */
#include "MainWindowForm.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeySequence>
#include <QScrollBar>
#include <algorithm>

#include "CropWidgetV2.h"
#include "FaceSelectionWidget.h"
#include "FilmStripWidget.h"
#include "OpenFileBrowserWidget.h"
#include "PageGridView.h"
#include "PanelRegistry.h"
#include "PresetWidget.h"
#include "RAWAdjustmentsWidget.h"
#include "SceneDetectionWidget.h"
#include "StrengthWidget.h"

namespace {

// Looks a text up in the translation context "MainWindow", whichever class calls it, so
// translations must be filed under that name. Without a matching translation the source text
// itself comes back, read as UTF-8.
QString tr(const char* text) {
    return QCoreApplication::translate("MainWindow", text, nullptr);
}

// Names an object and hands it back, so that making, naming and storing it fit in one statement. A
// widget also gets an accessible name, for example "MainWindow/zoomInButton"; for a layout the
// cast yields null and that part is skipped. Passing false leaves a widget without one, for
// callers that set another later or want none.
template <class T>
T* named(T* object, const char* name, bool accessible = true) {
    object->setObjectName(QString::fromLatin1(name));
    if (accessible) {
        if (auto* widget = qobject_cast<QWidget*>(object))
            widget->setAccessibleName(QStringLiteral("MainWindow/") + QLatin1String(name));
    }
    return object;
}

// Each file is registered for one mode and state: the On file shows while a button is checked, the
// disabled file while it is disabled. Where no disabled file is given, Qt derives a greyed picture
// from the normal one. The empty size leaves the size to the image file.
QIcon icon(const char* normalOff, const char* normalOn = nullptr, const char* disabled = nullptr) {
    QIcon result;
    result.addFile(QString::fromLatin1(normalOff), QSize(), QIcon::Normal, QIcon::Off);
    if (normalOn) result.addFile(QString::fromLatin1(normalOn), QSize(), QIcon::Normal, QIcon::On);
    if (disabled)
        result.addFile(QString::fromLatin1(disabled), QSize(), QIcon::Disabled, QIcon::Off);
    return result;
}

// Equal minimum and maximum sizes pin the widget, whatever its size policy or layout would give
// it.
void fixedSize(QWidget* widget, int width, int height) {
    widget->setMinimumSize(width, height);
    widget->setMaximumSize(width, height);
}

// 16777215 is Qt's QWIDGETSIZE_MAX and means no limit. Both width limits are overwritten too, so a
// caller that also wants a maximum width has to set it after this call, as setupSaveButtons() does
// with its 310 pixels.
void fixedHeight(QWidget* widget, int height) {
    widget->setMinimumSize(0, height);
    widget->setMaximumSize(16777215, height);
}

// Lifts the height limits in the same way as fixedHeight() lifts those of the width. This happens
// on each call, so also when the right bar's width is adjusted while the window is in use.
void fixedWidth(QWidget* widget, int width) {
    widget->setMinimumSize(width, 0);
    widget->setMaximumSize(width, 16777215);
}

QSizePolicy policy(QSizePolicy::Policy h, QSizePolicy::Policy v, int hStretch = 0,
                   int vStretch = 0) {
    // A new policy starts without flags, and setSizePolicy() replaces the old one as a whole. A
    // height-for-width flag that a widget set in its constructor is therefore gone after it gets a
    // policy made here.
    QSizePolicy p(h, v);
    p.setHorizontalStretch(hStretch);
    p.setVerticalStretch(vStretch);
    return p;
}

QPushButton* viewButton(QWidget* parent, const char* name, QIcon buttonIcon, QSize iconSize,
                        bool accessible = true) {
    auto* button = named(new QPushButton(parent), name, accessible);
    button->setSizePolicy(policy(QSizePolicy::Fixed, QSizePolicy::Fixed));
    fixedSize(button, 28, 22);
    // A dynamic property that style sheet selectors can match. It is set before the button is
    // first shown and styled; if it is changed later, the button has to be polished again before a
    // matching rule takes effect.
    button->setProperty("buttonType", QVariant(QStringLiteral("viewTools")));
    button->setIcon(buttonIcon);
    button->setIconSize(iconSize);
    return button;
}

QAction* action(QMainWindow* window, const char* name, const char* shortcut = nullptr) {
    auto* a = new QAction(window);
    a->setObjectName(QString::fromLatin1(name));
    // Portable text reads "Ctrl+O" alike in every language, and on macOS Qt maps Ctrl to the
    // Command key. A shortcut works once its action has been added to a widget or menu; having the
    // window as parent is not enough. That is why setupMenus() and the addAction() for Quit matter
    // to the keys as well.
    if (shortcut)
        a->setShortcut(QKeySequence(QString::fromLatin1(shortcut), QKeySequence::PortableText));
    return a;
}

// A tab page holding a frameless scroll area whose content lays out panels top to bottom.
void toolTab(QTabWidget* tabs, QWidget*& page, const char* pageName, QVBoxLayout*& pageLayout,
             const char* pageLayoutName, QScrollArea*& area, const char* areaName,
             QWidget*& content, const char* contentName, QVBoxLayout*& contentLayout,
             const char* contentLayoutName, QSpacerItem*& spacer, QIcon tabIcon) {
    // The page starts without a parent and is adopted by addTab() at the end. The pointer
    // parameters are references, so one function fills the form's own members for each of the
    // three tabs.
    page = named(new QWidget(), pageName, false);
    pageLayout = named(new QVBoxLayout(page), pageLayoutName, false);
    pageLayout->setSpacing(0);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    area = named(new QScrollArea(page), areaName, false);
    area->setFrameShape(QFrame::NoFrame);
    area->setLineWidth(0);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content follows the viewport's width. With the horizontal scroll bar switched off there
    // would be no way to reach content that is wider than the area.
    area->setWidgetResizable(true);
    content = named(new QWidget(), contentName, false);
    // A starting size; once the area owns the content, its resizable mode sets the size.
    content->setGeometry(QRect(0, 0, 320, 592));
    contentLayout = named(new QVBoxLayout(content), contentLayoutName, false);
    contentLayout->setSpacing(0);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    spacer = new QSpacerItem(20, 1, QSizePolicy::Minimum, QSizePolicy::Expanding);
    // The spacer must stay the last item of the layout. It takes up the free height below the
    // panels, and callers rely on its place: they insert at count() - 1, which is the position
    // just above it.
    contentLayout->addItem(spacer);
    area->setWidget(content);
    pageLayout->addWidget(area);
    tabs->addTab(page, tabIcon, QString());
}

// Shows and hides its parent widget with the widget it watches.
class FollowVisibility : public QObject {
public:
    // The follower is also the QObject parent, so the filter is deleted together with the widget
    // that m_follower points to.
    explicit FollowVisibility(QWidget* follower) : QObject(follower), m_follower(follower) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The ToParent events come when the watched widget itself is shown or hidden, even while
        // its parent is hidden. Plain Show would not do: once the follower is hidden, a child
        // inside it gets no Show event when it is switched on again, and the follower would stay
        // hidden.
        if (event->type() == QEvent::ShowToParent) m_follower->show();
        if (event->type() == QEvent::HideToParent) m_follower->hide();
        // The event is watched, not consumed, so the widget still handles it as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_follower;
};

// The right bar's column. An open panel with word-wrapped labels gives a layout a height for its
// width, and a resizable scroll area then makes its widget as high as that preferred height, so
// the bar would scroll as a whole beside its tool tabs' own scroll bars. The column takes the
// viewport's height instead, down to its minimum; its items still get their heights for width.
class RightBarColumn : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    bool hasHeightForWidth() const override { return false; }
};

}  // namespace

namespace Ui {

// Makes the registered panels of one tab, in registry order, and leaves it to the callback to put
// each one into a layout. Entries for other tabs are skipped, so setupRightBar() and
// setupToolTabs() call this once for each place. The list parameterPanels grows over these calls
// and is sorted afterwards in setupUi().
void MainWindow::makePanels(PanelPlace::Tab tab, QWidget* parent,
                            const std::function<void(QWidget*)>& place) {
    for (const PanelEntry& entry : panelRegistry()) {
        if (entry.place.tab != tab) continue;
        // The panel receives the form while it is still being filled. In its constructor it can
        // count on the members of earlier steps, such as the top bar and the centre column, but
        // not on those of steps still to come, such as the menus. The context is passed as it
        // stands now, so it has to be set before setupUi().
        ParameterPanel* panel = named(entry.make(parent, this, panelContext), entry.name);
        parameterPanels.append(panel);
        // The panel is already named and listed when the callback runs, so a callback can replace
        // the accessible name or the size policy it was given.
        place(panel);
    }
}

void MainWindow::setupUi(QMainWindow* window) {
    // A name given by the window's creator is kept.
    if (window->objectName().isEmpty()) window->setObjectName(QStringLiteral("MainWindow"));
    window->resize(1572, 860);
    window->setWindowIcon(QIcon(QStringLiteral(":/images/lmv-icon.png")));
    window->setStyleSheet(QStringLiteral("QToolButton {}"));

    // The actions come first, since the menus and the Save all connection below use them.
    setupActions(window);

    centralwidget = named(new QWidget(window), "centralwidget");
    windowLayout = named(new QVBoxLayout(centralwidget), "verticalLayout_2");
    windowLayout->setSpacing(0);
    windowLayout->setContentsMargins(0, 0, 0, 0);

    // The top bar adds itself to windowLayout, so it must be set up before the columns are added
    // in order to lie above them.
    setupTopBar(window);

    // This layout has no owner until addLayout() below. Each of the three steps that follow
    // appends its widgets to it, which makes their call order the order from left to right, fold
    // buttons included.
    columnsLayout = named(new QHBoxLayout(), "horizontalLayout_3");
    columnsLayout->setSpacing(0);

    setupLeftBar();
    setupCentre();
    setupRightBar();
    windowLayout->addLayout(columnsLayout);
    window->setCentralWidget(centralwidget);

    setupMenus(window);

    // The window walks its parameter panels in their read order.
    std::stable_sort(parameterPanels.begin(), parameterPanels.end(),
                     [](const ParameterPanel* a, const ParameterPanel* b) {
                         return a->place().readOrder < b->place().readOrder;
                     });

    // The texts are set last because this call uses nearly all of the members filled above.
    retranslateUi(window);
    // The button goes through the action, so a disabled actionSaveAll makes a click do nothing.
    QObject::connect(saveAllButton, &QPushButton::clicked, actionSaveAll, &QAction::trigger);
    toolTabWidget->setCurrentIndex(0);
}

// The window's actions with their object names and shortcuts.
void MainWindow::setupActions(QMainWindow* window) {
    actionAbout = action(window, "actionAbout");
    actionOpen = action(window, "actionOpen", "Ctrl+O");
    actionSync = action(window, "actionSync", "Ctrl+Shift+V");
    actionSyncAll = action(window, "actionSyncAll", "Ctrl+Alt+V");
    actionCopySettings = action(window, "actionCopySettings", "Ctrl+C");
    actionPasteSettings = action(window, "actionPasteSettings");
    // Pasting starts out disabled, and nothing in this form enables it; its shortcut is set in
    // retranslateUi().
    actionPasteSettings->setEnabled(false);
    actionPrint = action(window, "actionPrint", "Ctrl+P");
    actionSingleView = action(window, "actionSingleView", "Alt+1");
    actionDualView = action(window, "actionDualView", "Alt+2");
    actionFirstImage = action(window, "actionFirstImage", "Ctrl+Shift+Left");
    actionPreviousPage = action(window, "actionPreviousPage", "Ctrl+Left");
    actionNextPage = action(window, "actionNextPage", "Ctrl+Right");
    actionLastImage = action(window, "actionLastImage", "Ctrl+Shift+Right");
    actionUserManual = action(window, "actionUserManual");
    actionGetSupport = action(window, "actionGetSupport");
    actionSendDebuggingData = action(window, "actionSendDebuggingData");
    actionSave = action(window, "actionSave", "Ctrl+S");
    actionSaveAs = action(window, "actionSaveAs", "Ctrl+Shift+S");
    actionClose = action(window, "actionClose", "Ctrl+W");
    actionCloseAll = action(window, "actionCloseAll", "Ctrl+Shift+W");
    actionQuit = action(window, "actionQuit", "Ctrl+Q");
    // The platform's own key besides, and a shortcut also while the menu bar is hidden.
    if (!actionQuit->shortcuts().contains(QKeySequence(QKeySequence::Quit)))
        actionQuit->setShortcuts({actionQuit->shortcut(), QKeySequence(QKeySequence::Quit)});
    // On macOS this role moves the entry from the File menu to the application menu.
    actionQuit->setMenuRole(QAction::QuitRole);
    window->addAction(actionQuit);
    actionShow_Face_Detection = action(window, "actionShow_Face_Detection", "Ctrl+U");
    actionShow_Face_Detection->setCheckable(true);
    actionSaveAll = action(window, "actionSaveAll", "Ctrl+Alt+S");
    actionHelpQuillan = action(window, "actionHelpQuillan", "F1");
    actionSixUpView = action(window, "actionSixUpView", "Alt+3");
    actionSaveAndClose = action(window, "actionSaveAndClose");
    actionUndo = action(window, "actionUndo");
    actionRedo = action(window, "actionRedo");
    actionOpen_In_External_Editor = action(window, "actionOpen_In_External_Editor");
    actionOpenRecent = action(window, "actionOpenRecent");
    actionReopenAllPhotos = action(window, "actionReopenAllPhotos");
}

// The top bar: logo, zoom, view buttons, the mode switch, undo and redo, the save buttons.
void MainWindow::setupTopBar(QMainWindow* window) {
    // Fills the bar from left to right, so the order of the addWidget(), addItem() and setup calls
    // is the order on screen. The fixed spacers set the distances between the groups, and the
    // expanding ones take up what is left over.
    top_toolbar = named(new QGroupBox(centralwidget), "top_toolbar");
    top_toolbar->setSizePolicy(policy(QSizePolicy::Preferred, QSizePolicy::Fixed));
    fixedHeight(top_toolbar, 50);
    top_toolbar->setAutoFillBackground(false);
    topBarLayout = named(new QHBoxLayout(top_toolbar), "horizontalLayout_2");
    topBarLayout->setSpacing(4);
    topBarLayout->setContentsMargins(32, 0, 0, 0);
    logoLabel = named(new QLabel(top_toolbar), "logoLabel", false);
    logoLabel->setSizePolicy(policy(QSizePolicy::Fixed, QSizePolicy::Fixed));
    fixedSize(logoLabel, 24, 24);
    logoLabel->setPixmap(QPixmap(QStringLiteral(":/images/LmV-identity.png")));
    logoLabel->setScaledContents(true);
    topBarLayout->addWidget(logoLabel);
    horizontalSpacer_logo = new QSpacerItem(36, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    topBarLayout->addItem(horizontalSpacer_logo);
    zoomOutButton = named(new QPushButton(top_toolbar), "zoomOutButton");
    zoomOutButton->setSizePolicy(policy(QSizePolicy::Fixed, QSizePolicy::Fixed));
    fixedSize(zoomOutButton, 30, 30);
    zoomOutButton->setFlat(true);
    zoomOutButton->setIcon(icon(":/Style/Images/minus.svg"));
    topBarLayout->addWidget(zoomOutButton);
    zoomInButton = named(new QPushButton(top_toolbar), "zoomInButton");
    zoomInButton->setSizePolicy(policy(QSizePolicy::Fixed, QSizePolicy::Fixed));
    fixedSize(zoomInButton, 30, 30);
    zoomInButton->setFlat(true);
    zoomInButton->setIcon(icon(":/Style/Images/plus.svg"));
    topBarLayout->addWidget(zoomInButton);
    // A button rather than a label: it shows the zoom as text, which retranslateUi() starts at
    // "100%".
    zoomIcon = named(new QPushButton(top_toolbar), "zoomIcon");
    fixedSize(zoomIcon, 40, 47);
    zoomIcon->setFlat(true);
    topBarLayout->addWidget(zoomIcon);
    horizontalSpacer_zoom = new QSpacerItem(30, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    topBarLayout->addItem(horizontalSpacer_zoom);

    setupViewButtons();
    // This spacer and the one after the mode switch can both grow. They share the bar's spare
    // width, which holds the switch between the view buttons on its left and the undo and save
    // buttons on its right.
    horizontalSpacer_view = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    topBarLayout->addItem(horizontalSpacer_view);

    setupModeSwitch(window);
    horizontalSpacer_mode =
        new QSpacerItem(1, 1, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    topBarLayout->addItem(horizontalSpacer_mode);
    undoButton = named(new QToolButton(top_toolbar), "undoButton");
    fixedSize(undoButton, 41, 32);
    // The null in the middle means that there is no picture for a checked state; the third file is
    // for the disabled one.
    undoButton->setIcon(
        icon(":/Style/Images/undo.svg", nullptr, ":/Style/Images/undo-disabled.svg"));
    undoButton->setIconSize(QSize(20, 20));
    undoButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    topBarLayout->addWidget(undoButton);
    redoButton = named(new QToolButton(top_toolbar), "redoButton");
    fixedSize(redoButton, 41, 32);
    redoButton->setIcon(
        icon(":/Style/Images/redo.svg", nullptr, ":/Style/Images/redo-disabled.svg"));
    redoButton->setIconSize(QSize(20, 20));
    redoButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    topBarLayout->addWidget(redoButton);

    // Unlike the view buttons and the mode switch, the save buttons do not add themselves to the
    // bar. This call makes groupBox, which must exist before the next line places it.
    setupSaveButtons();
    topBarLayout->addWidget(groupBox);
    windowLayout->addWidget(top_toolbar);
}

// The view buttons of the top bar, in two rows.
void MainWindow::setupViewButtons() {
    // The first row switches views and the second holds toggles. The grid has no parent widget of
    // its own, so the buttons are made as children of top_toolbar and the grid only arranges them;
    // it joins the bar in the last line.
    actionButtonsGridLayout = named(new QGridLayout(), "actionButtonsGridLayout");
    actionButtonsGridLayout->setHorizontalSpacing(16);
    actionButtonsGridLayout->setVerticalSpacing(0);
    actionButtonsGridLayout->setContentsMargins(0, 0, 0, 0);
    singleViewButton = viewButton(top_toolbar, "singleViewButton",
                                  icon(":/Style/Images/view-single.svg"), QSize(28, 22));
    singleViewButton->setFocusPolicy(Qt::TabFocus);
    singleViewButton->setCheckable(true);
    singleViewButton->setChecked(false);
    // Auto-exclusive buttons with the same parent act as one group: checking the dual view
    // unchecks the single one, and a click on the checked button leaves it checked. None of the
    // three is checked here, so the starting view has to be marked from outside this form.
    singleViewButton->setAutoExclusive(true);
    actionButtonsGridLayout->addWidget(singleViewButton, 0, 0, 1, 1, Qt::AlignCenter);
    doubleViewButton = viewButton(top_toolbar, "doubleViewButton",
                                  icon(":/Style/Images/view-dual.svg"), QSize(28, 20));
    doubleViewButton->setFocusPolicy(Qt::TabFocus);
    doubleViewButton->setCheckable(true);
    doubleViewButton->setAutoExclusive(true);
    actionButtonsGridLayout->addWidget(doubleViewButton, 0, 1, 1, 1, Qt::AlignCenter);
    nUpViewButton = viewButton(top_toolbar, "nUpViewButton", icon(":/Style/Images/view-6up.svg"),
                               QSize(28, 20));
    nUpViewButton->setFocusPolicy(Qt::TabFocus);
    nUpViewButton->setCheckable(true);
    nUpViewButton->setAutoExclusive(true);
    actionButtonsGridLayout->addWidget(nUpViewButton, 0, 2, 1, 1, Qt::AlignCenter);
    viewResetButton = viewButton(top_toolbar, "viewResetButton",
                                 icon(":/Style/Images/view-reset.svg"), QSize(28, 22));
    viewResetButton->setFocusPolicy(Qt::TabFocus);
    viewResetButton->setSizeIncrement(QSize(2, 0));
    // As it cannot be checked, a click on it does not uncheck the current view button, although it
    // shares their parent and is auto-exclusive. Marking the single view as current is left to the
    // code that handles the click.
    viewResetButton->setCheckable(false);
    viewResetButton->setAutoExclusive(true);
    viewResetButton->setFlat(false);
    actionButtonsGridLayout->addWidget(viewResetButton, 0, 3, 1, 1, Qt::AlignCenter);
    devViewButton =
        viewButton(top_toolbar, "devViewButton",
                   icon(":/Style/Images/dev-mode.svg", ":/Style/Images/dev-mode-on.svg"),
                   QSize(28, 22), false);
    // Checkable but not auto-exclusive, so it can be on together with any view. It gets no
    // accessible name, as the false above says.
    devViewButton->setCheckable(true);
    actionButtonsGridLayout->addWidget(devViewButton, 0, 4, 1, 1);
    zoomLockButton = viewButton(
        top_toolbar, "zoomLockButton",
        icon(":/Style/Images/zoom-lock.svg", ":/Style/Images/zoom-lock-on.svg"), QSize(28, 22));
    zoomLockButton->setFocusPolicy(Qt::TabFocus);
    // The toggles of this row are not auto-exclusive and so switch independently: zoom lock, fill
    // and the clipping warning can all be on at once.
    zoomLockButton->setCheckable(true);
    zoomLockButton->setFlat(true);
    actionButtonsGridLayout->addWidget(zoomLockButton, 1, 0, 1, 1, Qt::AlignCenter);
    zoomToFillButton = viewButton(
        top_toolbar, "zoomToFillButton",
        icon(":/Style/Images/zoom-fill.svg", ":/Style/Images/zoom-fill-on.svg"), QSize(28, 22));
    zoomToFillButton->setFocusPolicy(Qt::TabFocus);
    zoomToFillButton->setCheckable(true);
    zoomToFillButton->setFlat(true);
    actionButtonsGridLayout->addWidget(zoomToFillButton, 1, 1, 1, 1, Qt::AlignCenter);
    clippingWarningButton = viewButton(
        top_toolbar, "clippingWarningButton",
        icon(":/Style/Images/warning.svg", ":/Style/Images/warning-on.svg"), QSize(28, 22));
    clippingWarningButton->setFocusPolicy(Qt::TabFocus);
    clippingWarningButton->setCheckable(true);
    clippingWarningButton->setFlat(true);
    actionButtonsGridLayout->addWidget(clippingWarningButton, 1, 2, 1, 1, Qt::AlignCenter);
    toggleQuickCorrectButton =
        viewButton(top_toolbar, "toggleQuickCorrectButton",
                   icon(":/Style/Images/quick-correct.svg", ":/Style/Images/quick-correct-on.svg"),
                   QSize(28, 22));
    toggleQuickCorrectButton->setFocusPolicy(Qt::TabFocus);
    toggleQuickCorrectButton->setCheckable(true);
    // On from the start. The state is set before anything is connected to the button, so no slot
    // hears of it; code that depends on it has to read isChecked() once by itself.
    toggleQuickCorrectButton->setChecked(true);
    toggleQuickCorrectButton->setFlat(true);
    actionButtonsGridLayout->addWidget(toggleQuickCorrectButton, 1, 3, 1, 1, Qt::AlignCenter);
    topBarLayout->addLayout(actionButtonsGridLayout);
}

// The Simple mode and Edit mode switch.
void MainWindow::setupModeSwitch(QMainWindow* window) {
    modeFrame = named(new QFrame(top_toolbar), "modeFrame", false);
    modeFrame->setSizePolicy(policy(QSizePolicy::Preferred, QSizePolicy::Fixed));
    fixedHeight(modeFrame, 32);
    modeFrame->setFrameShape(QFrame::StyledPanel);
    modeFrame->setFrameShadow(QFrame::Raised);
    modeButtonsLayout = named(new QHBoxLayout(modeFrame), "horizontalLayout_5", false);
    modeButtonsLayout->setSpacing(0);
    modeButtonsLayout->setContentsMargins(0, 0, 0, 0);
    // The group belongs to the window and not to the frame, and it does not own its buttons. Being
    // exclusive, it keeps one of the two modes checked: choosing Edit unchecks Simple, and
    // clicking the checked one changes nothing.
    buttonGroup = new QButtonGroup(window);
    buttonGroup->setObjectName(QStringLiteral("buttonGroup"));
    buttonGroup->setExclusive(true);
    modeButtonSimple = named(new QPushButton(modeFrame), "modeButtonSimple", false);
    modeButtonSimple->setCheckable(true);
    modeButtonSimple->setChecked(true);
    modeButtonSimple->setFlat(true);
    // Added after it was checked, so the group takes it as its checked button at once. No id is
    // passed; Qt then hands out negative ids of its own, so the modes are better told apart by the
    // button pointers.
    buttonGroup->addButton(modeButtonSimple);
    modeButtonsLayout->addWidget(modeButtonSimple);
    modeButtonEdit = named(new QPushButton(modeFrame), "modeButtonEdit", false);
    modeButtonEdit->setCheckable(true);
    modeButtonEdit->setFlat(true);
    buttonGroup->addButton(modeButtonEdit);
    modeButtonsLayout->addWidget(modeButtonEdit);
    topBarLayout->addWidget(modeFrame);
}

// The save buttons at the right of the top bar.
void MainWindow::setupSaveButtons() {
    // Up to 310 pixels; on a narrow screen as narrow as its shown buttons.
    groupBox = named(new QGroupBox(top_toolbar), "groupBox");
    fixedHeight(groupBox, 50);
    // Set after fixedHeight(), which would lift the limit to 16777215 again if it ran later.
    groupBox->setMaximumWidth(310);
    groupBox->setBaseSize(QSize(310, 50));
    groupBox->setAutoFillBackground(false);
    groupBox->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    groupBox->setFlat(true);
    groupBox->setCheckable(false);
    saveButtonsLayout = named(new QHBoxLayout(groupBox), "horizontalLayout");
    saveButtonsLayout->setSpacing(6);
    saveButtonsLayout->setContentsMargins(10, 0, 10, 0);
    savePresetMainButton = named(new QPushButton(groupBox), "savePresetMainButton", false);
    savePresetMainButton->setFlat(true);
    savePresetMainButton->setStyleSheet(QStringLiteral("padding: 0 15px"));
    saveButtonsLayout->addWidget(savePresetMainButton);
    closeAndSaveButton = named(new QPushButton(groupBox), "closeAndSaveButton");
    closeAndSaveButton->setFlat(true);
    closeAndSaveButton->setIcon(icon(":/Style/Images/save-32.svg"));
    closeAndSaveButton->setProperty("buttonType", QVariant(QStringLiteral("secondary")));
    saveButtonsLayout->addWidget(closeAndSaveButton);
    // This spacer divides the group: preset export and Close And Save stay at the left, while
    // Cancel, Save all and Apply move to the right edge.
    horizontalSpacer_buttons =
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    saveButtonsLayout->addItem(horizontalSpacer_buttons);
    cancelButton = named(new QPushButton(groupBox), "cancelButton");
    cancelButton->setFlat(true);
    saveButtonsLayout->addWidget(cancelButton);
    saveAllButton = named(new QPushButton(groupBox), "saveAllButton");
    // Hidden explicitly, so it stays hidden when the window is shown and has to be shown by name.
    // While hidden it takes no room in the layout.
    saveAllButton->setVisible(false);
    saveAllButton->setFlat(true);
    saveAllButton->setIcon(icon(":/Style/Images/save-32.svg"));
    saveAllButton->setProperty("buttonType", QVariant(QStringLiteral("secondary")));
    saveButtonsLayout->addWidget(saveAllButton);
    applyButton = named(new QPushButton(groupBox), "applyButton");
    applyButton->setFlat(true);
    applyButton->setIcon(icon(":/Style/Images/save-black.svg"));
    applyButton->setProperty("buttonType", QVariant(QStringLiteral("primary")));
    saveButtonsLayout->addWidget(applyButton);
}

// The left bar: the AI-model panel and the presets panel, with its fold button.
void MainWindow::setupLeftBar() {
    left_toolbar = named(new QGroupBox(centralwidget), "left_toolbar");
    left_toolbar->setSizePolicy(policy(QSizePolicy::Fixed, QSizePolicy::Preferred));
    // Equal limits on the width: the bar neither grows nor shrinks with the window, and the centre
    // column takes up the difference.
    fixedWidth(left_toolbar, 326);
    left_toolbar->setBaseSize(QSize(326, 0));
    left_toolbar->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
    left_toolbar->setFlat(true);
    leftBarLayout = named(new QVBoxLayout(left_toolbar), "verticalLayout");
    leftBarLayout->setSpacing(0);
    leftBarLayout->setContentsMargins(0, 0, 0, 0);
    groupBox_7 = named(new QGroupBox(left_toolbar), "groupBox_7");
    groupBox_7->setSizePolicy(policy(QSizePolicy::Expanding, QSizePolicy::Preferred));
    groupBox_7->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
    groupBox_7->setFlat(true);
    presetPanelsLayout = named(new QVBoxLayout(groupBox_7), "verticalLayout_4");
    presetPanelsLayout->setSpacing(6);
    presetPanelsLayout->setContentsMargins(0, 0, 0, 0);
    sceneWidget = named(new SceneDetectionWidget(groupBox_7), "sceneWidget");
    {
        // The Fixed policy keeps the panel at its preferred height, and the stretch of 1 does not
        // let it grow beyond that.
        QSizePolicy scenePolicy = policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        scenePolicy.setVerticalStretch(1);
        sceneWidget->setSizePolicy(scenePolicy);
        sceneWidget->setMinimumSize(0, 0);
    }
    presetPanelsLayout->addWidget(sceneWidget);
    presetWidget = named(new PresetWidget(groupBox_7), "presetWidget");
    // The presets panel has a stretch of 1 and the spacer below it has none, so spare height goes
    // to the panel while it is shown. When the panel is hidden the spacer takes the height
    // instead, and the scene panel stays at the top.
    presetPanelsLayout->addWidget(presetWidget, 1);
    verticalSpacer_left = new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    presetPanelsLayout->addItem(verticalSpacer_left);
    leftBarLayout->addWidget(groupBox_7);
    columnsLayout->addWidget(left_toolbar);

    // A child of the central widget and an item of the columns, not of the bar itself. It
    // therefore stays in reach when left_toolbar is hidden, which is needed to bring the bar back.
    leftToolBarToggle = named(new QToolButton(centralwidget), "leftToolBarToggle");
    leftToolBarToggle->setSizePolicy(policy(QSizePolicy::Fixed, QSizePolicy::Expanding));
    fixedWidth(leftToolBarToggle, 12);
    leftToolBarToggle->setIconSize(QSize(8, 8));
    leftToolBarToggle->setCheckable(true);
    leftToolBarToggle->setArrowType(Qt::LeftArrow);
    columnsLayout->addWidget(leftToolBarToggle);
}

// The centre column: home screen, page grid, film strip and the status frame, with the right bar's
// fold button.
void MainWindow::setupCentre() {
    centerFrame = named(new QGroupBox(centralwidget), "centerFrame", false);
    // Here the accessible name differs from the object name "centerFrame"; a search by one does
    // not find the other.
    centerFrame->setAccessibleName(QStringLiteral("MainWindow/verticalLayout_7"));
    // The horizontal stretch of 1 makes the centre take the width that the side bars, with their
    // fixed widths, leave over.
    centerFrame->setSizePolicy(policy(QSizePolicy::Preferred, QSizePolicy::Preferred, 1, 0));
    // The column keeps its mode's clearance at either side where the window has room; on a
    // small screen the clearance gives way before the window outgrows the screen.
    auto* clearance = named(new QHBoxLayout(centerFrame), "centreClearanceLayout", false);
    clearance->setSpacing(0);
    clearance->setContentsMargins(0, 20, 0, 0);
    centreLayout = named(new QVBoxLayout(), "verticalLayout_6");
    centreLayout->setSpacing(0);
    centreLayout->setContentsMargins(0, 20, 0, 0);
    // With the Maximum policy 160 is an upper limit: the spacer may shrink to 0 but does not grow.
    // Both spacers are kept as members so that the clearance can be changed; after changeSize() on
    // them the layout must be invalidated, or the new width is not taken up.
    centreClearanceLeft = new QSpacerItem(160, 0, QSizePolicy::Maximum, QSizePolicy::Minimum);
    clearance->addItem(centreClearanceLeft);
    clearance->addLayout(centreLayout, 1);
    centreClearanceRight = new QSpacerItem(160, 0, QSizePolicy::Maximum, QSizePolicy::Minimum);
    clearance->addItem(centreClearanceRight);
    // The home screen and the page grid share the column, one above the other. This form hides
    // neither, so choosing which of them is seen is left to the window.
    homeScreen = named(new QGraphicsView(centerFrame), "homeScreen");
    homeScreen->setSizePolicy(policy(QSizePolicy::Expanding, QSizePolicy::Expanding));
    homeScreen->setMinimumSize(QSize(1, 0));
    homeScreen->setLineWidth(0);
    centreLayout->addWidget(homeScreen);
    pageGridView = named(new PageGridView(centerFrame), "pageGridView");
    // Takes the keyboard focus by Tab as well as by a click.
    pageGridView->setFocusPolicy(Qt::StrongFocus);
    centreLayout->addWidget(pageGridView);
    filmStripWidget = named(new FilmStripWidget(centerFrame), "filmStripWidget");
    filmStripWidget->setSizePolicy(policy(QSizePolicy::Preferred, QSizePolicy::Preferred));
    filmStripWidget->setMinimumSize(QSize(0, 0));
    centreLayout->addWidget(filmStripWidget);
    statusBar = named(new QHBoxLayout(), "statusBar");
    statusBar->setContentsMargins(-1, 0, -1, 0);
    statusFrame = named(new QFrame(centerFrame), "statusFrame");
    fixedHeight(statusFrame, 40);
    statusFrame->setFrameShape(QFrame::StyledPanel);
    statusFrame->setFrameShadow(QFrame::Plain);
    statusFrameLayout = named(new QHBoxLayout(statusFrame), "horizontalLayout_4");
    statusFrameLayout->setSpacing(0);
    statusFrameLayout->setContentsMargins(0, 0, 0, 0);
    openFileBrowser = named(new OpenFileBrowserWidget(statusFrame), "openFileBrowser");
    // Up to 355 pixels, narrower where the column has less room.
    openFileBrowser->setSizePolicy(policy(QSizePolicy::Preferred, QSizePolicy::Preferred, 1, 0));
    openFileBrowser->setMinimumWidth(0);
    openFileBrowser->setMaximumWidth(355);
    statusFrameLayout->addWidget(openFileBrowser);
    horizontalSpacer_status = new QSpacerItem(20, 13, QSizePolicy::Expanding, QSizePolicy::Minimum);
    statusFrameLayout->addItem(horizontalSpacer_status);
    syncAllButton = named(new QPushButton(statusFrame), "syncAllButton");
    syncAllButton->setFlat(true);
    syncAllButton->setProperty("buttonType", QVariant(QStringLiteral("secondary")));
    statusFrameLayout->addWidget(syncAllButton);
    // Unlike the expanding spacer before the buttons, which pushes them to the right edge, this
    // one is a fixed gap of 12 pixels between them.
    horizontalSpacer_sync = new QSpacerItem(12, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    statusFrameLayout->addItem(horizontalSpacer_sync);
    syncButton = named(new QPushButton(statusFrame), "syncButton");
    syncButton->setFlat(true);
    syncButton->setProperty("buttonType", QVariant(QStringLiteral("secondary")));
    statusFrameLayout->addWidget(syncButton);
    statusBar->addWidget(statusFrame);
    centreLayout->addLayout(statusBar);
    columnsLayout->addWidget(centerFrame);

    // Added after the centre and before the right bar, and a child of the central widget, so that
    // like its counterpart on the left it stays visible while its bar is hidden.
    rightToolBarToggle = named(new QToolButton(centralwidget), "rightToolBarToggle");
    rightToolBarToggle->setSizePolicy(policy(QSizePolicy::Fixed, QSizePolicy::Expanding));
    fixedWidth(rightToolBarToggle, 12);
    rightToolBarToggle->setCheckable(true);
    rightToolBarToggle->setArrowType(Qt::RightArrow);
    columnsLayout->addWidget(rightToolBarToggle);
}

// The right bar: smart editing, the crop panel, the three tool tabs with their panels, and the
// bottom buttons.
void MainWindow::setupRightBar() {
    // The bar scrolls as a whole when the window is lower than its tools, so that the window
    // keeps to its screen; it follows the bar's own showing and hiding.
    rightBarScrollArea = named(new QScrollArea(centralwidget), "rightBarScrollArea", false);
    rightBarScrollArea->setSizePolicy(policy(QSizePolicy::Fixed, QSizePolicy::Expanding));
    fixedWidth(rightBarScrollArea, 330);
    rightBarScrollArea->setFrameShape(QFrame::NoFrame);
    rightBarScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rightBarScrollArea->setWidgetResizable(true);
    // The bar's vertical scroll bar takes room of its own, so that the tools keep their 330
    // pixels: in less the content would scroll sideways and cut off the panels' left edge.
    QObject::connect(
        rightBarScrollArea->verticalScrollBar(), &QScrollBar::rangeChanged, rightBarScrollArea,
        [area = rightBarScrollArea](int, int maximum) {
            // With a scroll bar 14 pixels wide, for example, the area becomes 344 while there is
            // something to scroll. When the content fits again the maximum is 0 and the width
            // returns to 330. The area is also the context of the connection, which therefore ends
            // with it.
            fixedWidth(area,
                       330 + (maximum > 0 ? area->verticalScrollBar()->sizeHint().width() : 0));
        });
    // Made in its place: moved there once filled, the bar and all its panels would be restyled.
    right_toolbar = named(new QGroupBox(rightBarScrollArea->viewport()), "right_toolbar");
    right_toolbar->setEnabled(true);
    right_toolbar->setSizePolicy(policy(QSizePolicy::Preferred, QSizePolicy::Expanding));
    // The outer area sets the width; the bar itself may be narrower and goes up to 330, so it fits
    // the viewport in every case.
    right_toolbar->setMinimumWidth(0);
    right_toolbar->setMaximumWidth(330);
    right_toolbar->setBaseSize(QSize(330, 0));
    right_toolbar->setFlat(true);
    rightBarLayout = named(new RightBarColumn(right_toolbar), "verticalLayout_3");
    rightBarLayout->setSpacing(0);
    rightBarLayout->setContentsMargins(0, 0, 0, 0);
    line = named(new QFrame(right_toolbar), "line", false);
    line->setSizePolicy(policy(QSizePolicy::Expanding, QSizePolicy::Fixed));
    fixedHeight(line, 2);
    line->setStyleSheet(
        QStringLiteral("        border: 0.5px solid #34363C;\n        border-style: inset;"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // These panels are added before the line and the crop panel and so lie above both. Width is
    // theirs to fill, while their height stays the preferred one.
    makePanels(PanelPlace::RightBar, right_toolbar, [this](QWidget* panel) {
        panel->setSizePolicy(policy(QSizePolicy::Expanding, QSizePolicy::Preferred));
        rightBarLayout->addWidget(panel);
    });
    rightBarLayout->addWidget(line);
    cropWidgetV2 = named(new CropWidgetV2(right_toolbar), "cropWidgetV2");
    rightBarLayout->addWidget(cropWidgetV2, 0, Qt::AlignHCenter);
    // The global strength while the right bar is shown (the floating panel stands in for it
    // while the bar is hidden).
    strengthWidget = named(new ::StrengthWidget(right_toolbar), "strengthWidget");
    // Replaces the name that named() has just set, which begins with a small s, so it has to come
    // second.
    strengthWidget->setAccessibleName(QStringLiteral("MainWindow/StrengthWidget"));
    rightBarLayout->addWidget(strengthWidget, 0, Qt::AlignHCenter);
    // The tabs and then the bottom buttons append themselves to rightBarLayout, so these two calls
    // decide their order from top to bottom.
    setupToolTabs();

    setupBottomButtons();
    // The bar is handed over when it is complete, so the area works out its first size from the
    // full content. From here on the area owns it.
    rightBarScrollArea->setWidget(right_toolbar);
    // Without this filter, hiding right_toolbar would leave its scroll area standing as an empty
    // column 330 pixels wide. Code that folds the bar can thus go on showing and hiding
    // right_toolbar alone.
    right_toolbar->installEventFilter(new FollowVisibility(rightBarScrollArea));
    columnsLayout->addWidget(rightBarScrollArea);
}

// The edit, retouch and looks tabs with their panels.
void MainWindow::setupToolTabs() {
    toolTabWidget = named(new QTabWidget(right_toolbar), "toolTabWidget", false);
    // The vertical stretch of 1 gives the tabs the spare height of the right bar, so the groups
    // above and below them keep to their own heights.
    toolTabWidget->setSizePolicy(policy(QSizePolicy::Expanding, QSizePolicy::Expanding, 1, 1));
    toolTabWidget->setMinimumSize(QSize(326, 0));
    toolTabWidget->setIconSize(QSize(24, 24));
    toolTab(toolTabWidget, tabEdit, "tabEdit", editTabLayout, "verticalLayout_8", scrollAreaEdit,
            "scrollAreaEdit", scrollAreaWidgetContentsEdit, "scrollAreaWidgetContentsEdit",
            editPanelsLayout, "verticalLayout_5", verticalSpacer_edit,
            icon(":/Style/Images/tab1-off.svg", ":/Style/Images/tab1-on.svg"));
    tabEdit->setSizePolicy(policy(QSizePolicy::Expanding, QSizePolicy::Preferred));
    // The edit tab's panels, in their order, above the tab's closing spacer.
    RawAdjustmentsWidget =
        named(new RAWAdjustmentsWidget(scrollAreaWidgetContentsEdit), "RawAdjustmentsWidget");
    // Right after toolTab() the layout holds just the spacer: count() is 1 and the panel goes in
    // at 0. The next one finds a count of 2 and goes in at 1, below the first and still above the
    // spacer. Repeated insertion thus keeps the order of the calls.
    editPanelsLayout->insertWidget(editPanelsLayout->count() - 1, RawAdjustmentsWidget);
    makePanels(PanelPlace::EditTab, scrollAreaWidgetContentsEdit, [this](QWidget* panel) {
        editPanelsLayout->insertWidget(editPanelsLayout->count() - 1, panel);
    });
    toolTab(toolTabWidget, tabRetouch, "tabRetouch", retouchTabLayout, "verticalLayout_9",
            scrollAreaRetouch, "scrollAreaRetouch", scrollAreaWidgetContentsRetouch,
            "scrollAreaWidgetContentsRetouch", retouchPanelsLayout, "verticalLayout_Retouch",
            verticalSpacer_retouch,
            icon(":/Style/Images/tab2-off.svg", ":/Style/Images/tab2-on.svg"));
    faceSelectionWidget =
        named(new FaceSelectionWidget(scrollAreaWidgetContentsRetouch), "faceSelectionWidget");
    // Inserted before the registry's panels are made, so the face selection stands at the top of
    // the retouch tab.
    retouchPanelsLayout->insertWidget(retouchPanelsLayout->count() - 1, faceSelectionWidget);
    makePanels(PanelPlace::RetouchTab, scrollAreaWidgetContentsRetouch, [this](QWidget* panel) {
        retouchPanelsLayout->insertWidget(retouchPanelsLayout->count() - 1, panel);
    });
    toolTab(toolTabWidget, tabLooks, "tabLooks", looksTabLayout, "verticalLayout_10",
            scrollAreaLooks, "scrollAreaLooks", scrollAreaWidgetContentsLooks,
            "scrollAreaWidgetContentsLooks", looksPanelsLayout, "verticalLayout_Looks",
            verticalSpacer_looks,
            icon(":/Style/Images/tab3-off.svg", ":/Style/Images/tab3-on.svg"));
    // The callback runs after makePanels() has named the panel, which is what lets it clear the
    // accessible name. The policy gives the looks panel a stretch of 1, and as the closing spacer
    // has none, the panel rather than the spacer fills the height of the tab.
    makePanels(PanelPlace::LooksTab, scrollAreaWidgetContentsLooks, [this](QWidget* panel) {
        // The looks panel names itself for accessibility when it is shown.
        panel->setAccessibleName(QString());
        panel->setSizePolicy(policy(QSizePolicy::Preferred, QSizePolicy::Expanding, 0, 1));
        looksPanelsLayout->insertWidget(looksPanelsLayout->count() - 1, panel);
    });
    rightBarLayout->addWidget(toolTabWidget, 0, Qt::AlignHCenter);
}

// The buttons under the tabs: save presets, progress, About and help.
void MainWindow::setupBottomButtons() {
    rightBottomGroup = named(new QGroupBox(right_toolbar), "rightBottomGroup", false);
    rightBottomGroup->setMinimumSize(QSize(0, 60));
    rightBottomGroup->setFlat(false);
    // The grid has three columns. The preset buttons and the progress text span all three; About
    // takes the first and help the third, which puts them at opposite edges. Rows 2 and 3 stay
    // empty and, with a spacing of 0, take no height.
    bottomButtonsLayout = named(new QGridLayout(rightBottomGroup), "gridLayout_2", false);
    bottomButtonsLayout->setSpacing(0);
    bottomButtonsLayout->setContentsMargins(16, 0, 16, 8);
    savePresetButton = named(new QPushButton(rightBottomGroup), "savePresetButton", false);
    savePresetButton->setSizePolicy(policy(QSizePolicy::Fixed, QSizePolicy::Fixed));
    fixedWidth(savePresetButton, 190);
    savePresetButton->setFlat(true);
    savePresetButton->setProperty("buttonType", QVariant(QStringLiteral("secondary")));
    bottomButtonsLayout->addWidget(savePresetButton, 0, 0, 1, 3, Qt::AlignHCenter);
    SaveCropPresetButton = named(new QPushButton(rightBottomGroup), "SaveCropPresetButton", false);
    SaveCropPresetButton->setSizePolicy(policy(QSizePolicy::Fixed, QSizePolicy::Fixed));
    fixedWidth(SaveCropPresetButton, 190);
    SaveCropPresetButton->setFlat(true);
    SaveCropPresetButton->setProperty("buttonType", QVariant(QStringLiteral("primary")));
    bottomButtonsLayout->addWidget(SaveCropPresetButton, 1, 0, 1, 3, Qt::AlignHCenter);
    progressLabel = named(new QLabel(rightBottomGroup), "progressLabel");
    progressLabel->setSizePolicy(policy(QSizePolicy::Expanding, QSizePolicy::Preferred));
    progressLabel->setMinimumSize(QSize(70, 0));
    // The height is limited to 20 pixels while the width is left open, so a longer text has the
    // whole width of the group to spread over but no second row.
    progressLabel->setMaximumSize(QSize(16777215, 20));
    progressLabel->setAlignment(Qt::AlignCenter);
    bottomButtonsLayout->addWidget(progressLabel, 4, 0, 1, 3);
    aboutButton = named(new QPushButton(rightBottomGroup), "aboutButton");
    aboutButton->setSizePolicy(policy(QSizePolicy::Preferred, QSizePolicy::Fixed));
    aboutButton->setFlat(true);
    bottomButtonsLayout->addWidget(aboutButton, 5, 0, 1, 1, Qt::AlignLeft);
    learnButton = named(new QPushButton(rightBottomGroup), "learnButton");
    learnButton->setEnabled(true);
    learnButton->setSizePolicy(policy(QSizePolicy::Fixed, QSizePolicy::Fixed));
    fixedSize(learnButton, 24, 24);
    learnButton->setIcon(icon(":/Style/Images/question-circle.svg"));
    learnButton->setIconSize(QSize(24, 24));
    learnButton->setFlat(true);
    bottomButtonsLayout->addWidget(learnButton, 5, 2, 1, 1, Qt::AlignRight);
    rightBarLayout->addWidget(rightBottomGroup);
}

// The menu bar and its four menus.
void MainWindow::setupMenus(QMainWindow* window) {
    menubar = named(new QMenuBar(window), "menubar");
    menubar->setEnabled(true);
    menubar->setGeometry(QRect(0, 0, 1572, 24));
    // Where the platform has a menu bar outside the window, as macOS does, the menus appear there;
    // elsewhere they are shown in the window.
    menubar->setNativeMenuBar(true);
    menuHelp = named(new QMenu(menubar), "menuHelp");
    menuFile = named(new QMenu(menubar), "menuFile");
    menuEdit = named(new QMenu(menubar), "menuEdit");
    menuView = named(new QMenu(menubar), "menuView");
    window->setMenuBar(menubar);
    // The order of these four calls, not the order in which the menus were made above, is the
    // order in the bar.
    menubar->addAction(menuFile->menuAction());
    menubar->addAction(menuEdit->menuAction());
    menubar->addAction(menuView->menuAction());
    menubar->addAction(menuHelp->menuAction());
    // The menus hold the same action objects that the window and its buttons use, so enabling,
    // checking or renaming an action shows in the menu at once. Adding them here also brings their
    // shortcuts to life.
    menuFile->addAction(actionOpen);
    menuFile->addAction(actionOpenRecent);
    menuFile->addAction(actionReopenAllPhotos);
    menuFile->addSeparator();
    menuFile->addAction(actionSave);
    menuFile->addAction(actionSaveAndClose);
    menuFile->addAction(actionSaveAs);
    menuFile->addAction(actionSaveAll);
    menuFile->addSeparator();
    menuFile->addAction(actionClose);
    menuFile->addAction(actionCloseAll);
    menuFile->addSeparator();
    menuFile->addAction(actionPrint);
    menuFile->addSeparator();
    menuFile->addAction(actionQuit);
    menuEdit->addAction(actionCopySettings);
    menuEdit->addAction(actionPasteSettings);
    menuEdit->addAction(actionSync);
    menuEdit->addAction(actionSyncAll);
    // Closes the menu for now. A QMenu does not draw a separator at its end by default, so this
    // one becomes visible once further entries are added after it.
    menuEdit->addSeparator();
    menuView->addAction(actionSingleView);
    menuView->addAction(actionDualView);
    menuView->addAction(actionSixUpView);
    menuView->addSeparator();
    menuView->addAction(actionFirstImage);
    menuView->addAction(actionPreviousPage);
    menuView->addAction(actionNextPage);
    menuView->addAction(actionLastImage);
    menuView->addSeparator();
    menuView->addAction(actionShow_Face_Detection);
    menuHelp->addAction(actionAbout);
    menuHelp->addAction(actionUserManual);
    menuHelp->addAction(actionGetSupport);
    menuHelp->addAction(actionHelpQuillan);
    menuHelp->addAction(actionSendDebuggingData);
}

// Sets the texts and can be run again after a change of language, since it makes no widgets. Such
// a run also puts the zoom text back to "100%" and the progress text to "loading..", and empties
// the tab labels, so whatever these showed in between has to be set again afterwards.
void MainWindow::retranslateUi(QMainWindow* window) {
    window->setWindowTitle(tr("Lumora Varnel V3"));
    window->setAccessibleName(QString());
    // In menu texts the & marks the letter that picks the entry while the menu is open: in "S&ync
    // Settings" it is y. A translation has to place its own.
    actionAbout->setText(tr("&About"));
    actionOpen->setText(tr("&Open..."));
    actionSync->setText(tr("S&ync Settings"));
    actionSync->setToolTip(tr("Apply current settings to all remaining photos"));
    actionSyncAll->setText(tr("Sync Settings To A&ll"));
    actionSyncAll->setToolTip(tr("Apply current settings to all photos"));
    actionCopySettings->setText(tr("&Copy Settings"));
    actionCopySettings->setToolTip(tr("Copy current settings"));
    actionPasteSettings->setText(tr("&Paste Settings"));
    actionPasteSettings->setToolTip(tr("Paste settings to current image"));
    // Set here rather than in setupActions(), because the key passes through the translation and
    // may differ between languages. It has to be set again on each run for that reason.
    actionPasteSettings->setShortcut(QKeySequence(tr("Ctrl+V")));
    actionPrint->setText(tr("&Print..."));
    actionSingleView->setText(tr("&Single View"));
    actionDualView->setText(tr("&Dual View"));
    actionFirstImage->setText(tr("&First Image"));
    actionPreviousPage->setText(tr("&Previous Image"));
    actionNextPage->setText(tr("&Next Image"));
    actionLastImage->setText(tr("&Last Image"));
    actionUserManual->setText(tr("User &Manual"));
    actionGetSupport->setText(tr("Get &Support"));
    actionSendDebuggingData->setText(tr("Export Debug Archive"));
    actionSave->setText(tr("&Save"));
    actionSave->setToolTip(tr("Save current files"));
    actionSaveAs->setText(tr("S&ave As..."));
    actionSaveAs->setToolTip(tr("Save current files without using default settings"));
    actionClose->setText(tr("&Close"));
    actionCloseAll->setText(tr("C&lose All"));
    actionQuit->setText(tr("&Quit"));
    actionShow_Face_Detection->setText(tr("Face, Blink, Smile Detection"));
    actionSaveAll->setText(tr("Sa&ve All"));
    actionHelpQuillan->setText(tr("Help"));
    actionSixUpView->setText(tr("&6-Up View"));
    actionSaveAndClose->setText(tr("&Save and Close"));
    actionUndo->setText(tr("Undo"));
    actionRedo->setText(tr("Redo"));
    actionOpen_In_External_Editor->setText(tr("Open In External Editor"));
    actionOpenRecent->setText(tr("Open Recent"));
    actionReopenAllPhotos->setText(tr("Reopen All Photos from Last Session"));
    top_toolbar->setTitle(QString());
    zoomOutButton->setText(QString());
    zoomInButton->setText(QString());
    zoomIcon->setText(tr("100%"));
    // The octal escapes are the UTF-8 bytes of the curly quotes around On, which keeps the source
    // in plain ASCII. Translations are found by the whole source text, so any edit to it, tags
    // included, loses the existing ones until they are updated.
    clippingWarningButton->setToolTip(
        tr("<html><head/><body><p><span>When \342\200\230On\342\200\231, show both highlight "
           "and shadow clipping warnings on all preview images.</span></p></body></html>"));
    clippingWarningButton->setText(QString());
    nUpViewButton->setToolTip(tr("<html><head/><body><p>Switch to 6-up view</p></body></html>"));
    doubleViewButton->setToolTip(
        tr("<html><head/><body><p>Switch to Dual Image view</p></body></html>"));
    singleViewButton->setToolTip(
        tr("<html><head/><body><p>Switch to Single Image view</p></body></html>"));
    zoomToFillButton->setToolTip(
        tr("<html><head/><body><p><span>When \342\200\230ON\342\200\231 images are zoomed to "
           "fill the preview area by default (smaller side set to image frame size). When "
           "'OFF', then larger edge set to image frame size.</span></p></body></html>"));
    zoomToFillButton->setText(QString());
    viewResetButton->setToolTip(
        tr("<html><head/><body><p>Switch to Single Image view, reset zoom and the Before/After "
           "handle position</p></body></html>"));
    toggleQuickCorrectButton->setToolTip(
        tr("<html><head/><body><p>When \342\200\230ON\342\200\231, show all sets of Quick "
           "Correct buttons.</p></body></html>"));
    toggleQuickCorrectButton->setText(QString());
    zoomLockButton->setToolTip(
        tr("<html><head/><body><p><span>When \342\200\230ON\342\200\231 in 6-up mode any pan / "
           "zoom / before-after moves on the selected image will apply to the other 5 images "
           "as well.</span></p></body></html>"));
    zoomLockButton->setText(QString());
    devViewButton->setToolTip(
        tr("<html><head/><body><p>Enable Torvek Mode - displays correction parameters that are "
           "hidden from customers.</p></body></html>"));
    devViewButton->setText(QString());
    modeButtonSimple->setText(tr("Simple mode"));
    modeButtonEdit->setText(tr("Edit mode"));
    undoButton->setToolTip(tr("Undo the last action"));
    redoButton->setToolTip(tr("Redo the last action"));
    groupBox->setTitle(QString());
    savePresetMainButton->setText(tr("Export Preset"));
    closeAndSaveButton->setText(tr("Close And Save"));
    cancelButton->setText(tr("Cancel"));
    saveAllButton->setText(tr("Save all"));
    applyButton->setText(tr("Apply"));
    left_toolbar->setTitle(QString());
    groupBox_7->setTitle(QString());
    leftToolBarToggle->setText(QString());
    syncAllButton->setToolTip(
        tr("<html><head/><body><p>Apply current settings to all photos</p></body></html>"));
    syncAllButton->setText(tr("Sync all"));
    syncButton->setToolTip(tr(
        "<html><head/><body><p>Apply current settings to all remaining photos</p></body></html>"));
    syncButton->setText(tr("Sync forward"));
    rightToolBarToggle->setText(QString());
    right_toolbar->setTitle(QString());
    // The tab is looked up by its page and not by a number, so this holds if the tabs are put in
    // another order. The tabs show their icons alone.
    toolTabWidget->setTabText(toolTabWidget->indexOf(tabEdit), QString());
    toolTabWidget->setTabText(toolTabWidget->indexOf(tabRetouch), QString());
    toolTabWidget->setTabText(toolTabWidget->indexOf(tabLooks), QString());
    rightBottomGroup->setTitle(QString());
    savePresetButton->setText(tr("Save as new preset"));
    SaveCropPresetButton->setText(tr("Save Crop Preset"));
    progressLabel->setText(tr("loading.."));
    aboutButton->setText(tr("About"));
    learnButton->setText(QString());
    menuHelp->setTitle(tr("&Help"));
    menuFile->setTitle(tr("&File"));
    menuEdit->setTitle(tr("&Edit"));
    menuView->setTitle(tr("&View"));
}

}  // namespace Ui
