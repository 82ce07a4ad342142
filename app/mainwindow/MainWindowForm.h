// The main window's form: one pointer per action, widget, layout and menu, built by setupUi on
// the window and named as the style sheet and the tests expect. Panels of
// subsystems that are not part of the program yet keep a null pointer and take no place.
#ifndef KESTRUM_MAINWINDOWFORM_H
#define KESTRUM_MAINWINDOWFORM_H

#include <QtCore/QVariant>
#include <QtWidgets/QAction>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGraphicsView>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>
#include <functional>

#include "ParameterPanel.h"

// Gathers in one object the pointers through which the window's source files reach what setupUi
// builds; they share it as d->ui. Forward declarations are enough here because the form holds
// plain pointers, so a source file that calls a panel's method has to include that panel's header
// itself. setupUi must run before that code, with panelContext already set. Afterwards code such
// as showPage and setupPeriphery uses the fixed widgets directly, but tests a panel pointer that
// starts as null before using it.
class AicolorWidget;
class ColorWidget;
class CropWidgetV2;
class DetailsWidget;
class FaceSelectionWidget;
class FilmStripWidget;
class FinishingToolsWidget;
class GraduatedFilterWidget;
class JobPostprocessingWidget;
class LooksViewWidget;
class OpenFileBrowserWidget;
class PageGridView;
class PresetWidget;
class PreprocessWidget;
class QuickCorrectWidget;
class RAWAdjustmentsWidget;
class RetouchingWidget;
class SceneDetectionWidget;
class SelectiveColorWidget;
class SmartEditingWidget;
class StrengthWidget;
class ToneWidget;

namespace Ui {

// Has no destructor and deletes nothing: the widgets belong to their Qt parents, so a pointer here
// dangles once its widget is destroyed. A pointer written without an initializer has no dependable
// value until setupUi assigns it, and testing it for null before that proves nothing. The panels
// that start as nullptr can be tested at any time.
class MainWindow {
public:
    // Slots such as on_actionAbout_triggered are spelled the way QMetaObject::connectSlotsByName
    // looks for them: on, object name, signal. Where that lookup is used, an action and its slot
    // have to be renamed together.
    QAction* actionAbout;
    QAction* actionOpen;
    QAction* actionSync;
    QAction* actionSyncAll;
    QAction* actionCopySettings;
    QAction* actionPasteSettings;
    QAction* actionPrint;
    QAction* actionSingleView;
    QAction* actionDualView;
    QAction* actionFirstImage;
    QAction* actionPreviousPage;
    QAction* actionNextPage;
    QAction* actionLastImage;
    QAction* actionUserManual;
    QAction* actionGetSupport;
    QAction* actionSendDebuggingData;
    QAction* actionSave;
    QAction* actionSaveAs;
    QAction* actionClose;
    QAction* actionCloseAll;
    QAction* actionQuit;
    QAction* actionShow_Face_Detection;
    QAction* actionSaveAll;
    QAction* actionHelpQuillan;
    QAction* actionSixUpView;
    QAction* actionSaveAndClose;
    QAction* actionUndo;
    QAction* actionRedo;
    QAction* actionOpen_In_External_Editor;
    QAction* actionOpenRecent;
    QAction* actionReopenAllPhotos;

    QWidget* centralwidget;
    QVBoxLayout* windowLayout;
    QGroupBox* top_toolbar;
    QHBoxLayout* topBarLayout;
    QLabel* logoLabel;
    // A spacer is a layout item and not a QObject: it has no parent and no object name, and the
    // layout it is added to deletes it. The pointer must not be used after that layout is gone.
    QSpacerItem* horizontalSpacer_logo;
    QPushButton* zoomOutButton;
    QPushButton* zoomInButton;
    QPushButton* zoomIcon;
    QSpacerItem* horizontalSpacer_zoom;
    QGridLayout* actionButtonsGridLayout;
    QPushButton* singleViewButton;
    // Its checked state is read by showPage: with a page size of 1, checked gives VIEW_DOUBLE and
    // unchecked VIEW_SINGLE. With a page size of 6 the button is not consulted.
    QPushButton* doubleViewButton;
    QPushButton* nUpViewButton;
    QPushButton* viewResetButton;
    QPushButton* devViewButton;
    QPushButton* zoomLockButton;
    QPushButton* zoomToFillButton;
    QPushButton* clippingWarningButton;
    QPushButton* toggleQuickCorrectButton;
    QSpacerItem* horizontalSpacer_view;
    QFrame* modeFrame;
    QHBoxLayout* modeButtonsLayout;
    QPushButton* modeButtonSimple;
    QPushButton* modeButtonEdit;
    QSpacerItem* horizontalSpacer_mode;
    QToolButton* undoButton;
    QToolButton* redoButton;
    QGroupBox* groupBox;
    QHBoxLayout* saveButtonsLayout;
    QPushButton* savePresetMainButton;
    QPushButton* closeAndSaveButton;
    QSpacerItem* horizontalSpacer_buttons;
    QPushButton* cancelButton;
    QPushButton* saveAllButton;
    QPushButton* applyButton;
    QHBoxLayout* columnsLayout;
    QGroupBox* left_toolbar;
    QVBoxLayout* leftBarLayout;
    QGroupBox* groupBox_7;
    QVBoxLayout* presetPanelsLayout;
    SceneDetectionWidget* sceneWidget = nullptr;
    // While this is null, a newly saved preset still becomes current, because setupPeriphery
    // applies it to the image directly. Starring a preset as the scene's default has no such
    // detour and does nothing without the panel.
    PresetWidget* presetWidget = nullptr;
    QSpacerItem* verticalSpacer_left;
    QToolButton* leftToolBarToggle;
    QGroupBox* centerFrame;
    QVBoxLayout* centreLayout;
    QGraphicsView* homeScreen;
    PageGridView* pageGridView;
    FilmStripWidget* filmStripWidget = nullptr;
    // A plain layout, not the QStatusBar that QMainWindow::statusBar() returns, so messages cannot
    // be shown through it.
    QHBoxLayout* statusBar;
    QFrame* statusFrame;
    QHBoxLayout* statusFrameLayout;
    OpenFileBrowserWidget* openFileBrowser = nullptr;
    // The clearance at either side of the centre column; it gives way on a narrow screen.
    QSpacerItem* centreClearanceLeft;
    QSpacerItem* centreClearanceRight;
    QSpacerItem* horizontalSpacer_status;
    QPushButton* syncAllButton;
    QSpacerItem* horizontalSpacer_sync;
    QPushButton* syncButton;
    QToolButton* rightToolBarToggle;
    QGroupBox* right_toolbar;
    // Scrolls the right bar when the window is lower than its tools; shown with the bar.
    QScrollArea* rightBarScrollArea;
    QVBoxLayout* rightBarLayout;
    SmartEditingWidget* smartEditingWidget = nullptr;
    QFrame* line;
    CropWidgetV2* cropWidgetV2 = nullptr;
    StrengthWidget* strengthWidget = nullptr;
    QTabWidget* toolTabWidget;
    QWidget* tabEdit;
    QVBoxLayout* editTabLayout;
    QScrollArea* scrollAreaEdit;
    // A QScrollArea scrolls a single widget and takes ownership of it. Several panels can
    // therefore share one scroll area only by sitting in the layout of a contents widget like this
    // one.
    QWidget* scrollAreaWidgetContentsEdit;
    QVBoxLayout* editPanelsLayout;
    // Differs from its type RAWAdjustmentsWidget by letter case alone, so a slip in case names the
    // other one. setupPeriphery tests it twice, before and after it creates the RAW hand-off.
    RAWAdjustmentsWidget* RawAdjustmentsWidget = nullptr;
    QuickCorrectWidget* quickCorrectWidget = nullptr;
    ::AicolorWidget* aicolorWidget = nullptr;
    ToneWidget* toneWidget = nullptr;
    ColorWidget* colorWidget = nullptr;
    DetailsWidget* detailsWidget = nullptr;
    ::PreprocessWidget* preprocessWidget = nullptr;
    SelectiveColorWidget* selectiveColorWidget = nullptr;
    GraduatedFilterWidget* graduatedFilterWidget = nullptr;
    FinishingToolsWidget* finishingToolsWidget = nullptr;
    ::JobPostprocessingWidget* jobPostprocessingWidget = nullptr;
    QSpacerItem* verticalSpacer_edit;
    QWidget* tabRetouch;
    QVBoxLayout* retouchTabLayout;
    QScrollArea* scrollAreaRetouch;
    QWidget* scrollAreaWidgetContentsRetouch;
    QVBoxLayout* retouchPanelsLayout;
    FaceSelectionWidget* faceSelectionWidget = nullptr;
    RetouchingWidget* retouchingWidget = nullptr;
    QSpacerItem* verticalSpacer_retouch;
    QWidget* tabLooks;
    QVBoxLayout* looksTabLayout;
    QScrollArea* scrollAreaLooks;
    QWidget* scrollAreaWidgetContentsLooks;
    QVBoxLayout* looksPanelsLayout;
    // When this is null, loadLooks still reads the look folders, because other panels use the
    // groups, but it skips the background check of the table files. Thumbnail processing does not
    // start either.
    LooksViewWidget* looksViewWidget = nullptr;
    QSpacerItem* verticalSpacer_looks;
    QGroupBox* rightBottomGroup;
    QGridLayout* bottomButtonsLayout;
    QPushButton* savePresetButton;
    QPushButton* SaveCropPresetButton;
    QLabel* progressLabel;
    QPushButton* aboutButton;
    QPushButton* learnButton;
    QMenuBar* menubar;
    QMenu* menuHelp;
    QMenu* menuFile;
    QMenu* menuEdit;
    QMenu* menuView;
    QButtonGroup* buttonGroup;
    // Every parameter panel of the registry, in read order.
    QList<ParameterPanel*> parameterPanels;
    // The context the registry's panels follow; the window makes it before setupUi.
    PanelContext* panelContext = nullptr;

    void setupUi(QMainWindow* window);
    void retranslateUi(QMainWindow* window);

private:
    // The parts of setupUi, in their order.
    void setupActions(QMainWindow* window);
    void setupTopBar(QMainWindow* window);
    void setupLeftBar();
    void setupCentre();
    void setupRightBar();
    void setupMenus(QMainWindow* window);
    void setupViewButtons();
    void setupModeSwitch(QMainWindow* window);
    void setupSaveButtons();
    void setupToolTabs();
    void setupBottomButtons();
    // The registry's panels of that place, made under the parent, named, and handed to `place`
    // in the registry's order.
    void makePanels(PanelPlace::Tab tab, QWidget* parent,
                    const std::function<void(QWidget*)>& place);
};

}  // namespace Ui

#endif
