// The program window's widgets and actions that tests drive, each found by its object name, so
// that tests do not depend on how the window builds its form. `parts->name` reads as the form did.
#ifndef KESTRUM_TESTS_WINDOW_PARTS_H
#define KESTRUM_TESTS_WINDOW_PARTS_H

#include <QAction>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

#include "AicolorWidget.h"
#include "CropWidgetV2.h"
#include "FaceSelectionWidget.h"
#include "FilmStripWidget.h"
#include "JobPostprocessingWidget.h"
#include "LooksViewWidget.h"
#include "PageGridView.h"
#include "PreprocessWidget.h"
#include "PresetWidget.h"
#include "QuickCorrectWidget.h"
#include "SceneDetectionWidget.h"
#include "StrengthWidget.h"
#include "ToneWidget.h"

namespace test_support {

// Looks up a window's widgets and actions by object name and offers them as public pointer
// members. The constructor stores the window first, then the default initialiser of each part
// calls find(), so the window's form must be built before a WindowParts is made. The pointers are
// not refreshed: a widget added later is missed, and one deleted later leaves a dangling pointer.
// Nothing is owned here, so the window must outlive the use of its parts.
class WindowParts {
public:
    // The window, or a smart pointer to it.
    template <class Window>
    explicit WindowParts(const Window& window) : m_window(&*window) {}
    // Returning this lets an object held by value be written as parts->actionOpen. The const
    // covers the pointer members, not what they point at, so tests can still click and trigger
    // through them.
    const WindowParts* operator->() const { return this; }

private:
    template <class T>
    T* find(const char* name) const {
        // Searches the whole tree below the window by type as well as by name: a QToolButton would
        // not be found as a QPushButton of the same name, and the result would be null.
        return m_window->findChild<T*>(QLatin1String(name));
    }
    // Must stay declared above the parts: members are initialised in declaration order, and the
    // initialisers of the parts read this pointer.
    const QWidget* m_window;

public:
// #name makes the member's name the object name: LMV_PART(QAction, actionOpen) becomes QAction*
// actionOpen = find<QAction>("actionOpen"). Renaming a member therefore changes what is searched
// for.
#define LMV_PART(Type, name) Type* name = find<Type>(#name)
    LMV_PART(QAction, actionAbout);
    LMV_PART(QAction, actionClose);
    LMV_PART(QAction, actionCloseAll);
    LMV_PART(QAction, actionCopySettings);
    LMV_PART(QAction, actionDualView);
    LMV_PART(QAction, actionFirstImage);
    LMV_PART(QAction, actionGetSupport);
    LMV_PART(QAction, actionHelpQuillan);
    LMV_PART(QAction, actionLastImage);
    LMV_PART(QAction, actionNextPage);
    LMV_PART(QAction, actionOpen);
    LMV_PART(QAction, actionPasteSettings);
    LMV_PART(QAction, actionPreviousPage);
    LMV_PART(QAction, actionPrint);
    LMV_PART(QAction, actionQuit);
    LMV_PART(QAction, actionReopenAllPhotos);
    LMV_PART(QAction, actionSave);
    LMV_PART(QAction, actionSaveAll);
    LMV_PART(QAction, actionSaveAs);
    LMV_PART(QAction, actionSingleView);
    LMV_PART(QAction, actionSixUpView);
    LMV_PART(QAction, actionSync);
    LMV_PART(QAction, actionSyncAll);
    LMV_PART(QAction, actionUserManual);
    LMV_PART(QPushButton, applyButton);
    // A layout is a QObject but not a QWidget; findChild reaches it because it walks QObject
    // children.
    LMV_PART(QHBoxLayout, centreClearanceLayout);
    LMV_PART(QWidget, centralwidget);
    LMV_PART(QPushButton, devViewButton);
    LMV_PART(QPushButton, doubleViewButton);
    LMV_PART(QGraphicsView, homeScreen);
    LMV_PART(QGroupBox, left_toolbar);
    LMV_PART(QMenuBar, menubar);
    LMV_PART(QMenu, menuEdit);
    LMV_PART(QMenu, menuFile);
    LMV_PART(QMenu, menuView);
    LMV_PART(QPushButton, modeButtonEdit);
    LMV_PART(QPushButton, modeButtonSimple);
    LMV_PART(QPushButton, nUpViewButton);
    LMV_PART(QLabel, progressLabel);
    LMV_PART(QuickCorrectWidget, quickCorrectWidget);
    LMV_PART(QToolButton, redoButton);
    LMV_PART(QGroupBox, right_toolbar);
    LMV_PART(QScrollArea, rightBarScrollArea);
    // The comparison is case-sensitive, so the capital S belongs to the object name.
    LMV_PART(QPushButton, SaveCropPresetButton);
    LMV_PART(QPushButton, savePresetButton);
    LMV_PART(QScrollArea, scrollAreaEdit);
    LMV_PART(QWidget, scrollAreaWidgetContentsEdit);
    LMV_PART(QWidget, scrollAreaWidgetContentsLooks);
    LMV_PART(QWidget, scrollAreaWidgetContentsRetouch);
    LMV_PART(QPushButton, singleViewButton);
    LMV_PART(QPushButton, syncButton);
    LMV_PART(QTabWidget, toolTabWidget);
    LMV_PART(QGroupBox, top_toolbar);
    LMV_PART(QToolButton, undoButton);
    LMV_PART(QPushButton, viewResetButton);
    LMV_PART(QPushButton, zoomIcon);
    LMV_PART(QPushButton, zoomInButton);
    LMV_PART(QPushButton, zoomOutButton);
    LMV_PART(AicolorWidget, aicolorWidget);
    LMV_PART(CropWidgetV2, cropWidgetV2);
    LMV_PART(FaceSelectionWidget, faceSelectionWidget);
    LMV_PART(FilmStripWidget, filmStripWidget);
    LMV_PART(JobPostprocessingWidget, jobPostprocessingWidget);
    LMV_PART(LooksViewWidget, looksViewWidget);
    LMV_PART(PageGridView, pageGridView);
    LMV_PART(PreprocessWidget, preprocessWidget);
    LMV_PART(PresetWidget, presetWidget);
    LMV_PART(SceneDetectionWidget, sceneWidget);
    LMV_PART(StrengthWidget, strengthWidget);
    LMV_PART(ToneWidget, toneWidget);
#undef LMV_PART
};

}  // namespace test_support

#endif
