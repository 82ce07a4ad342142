// The main window's state: what the files of the window share, grouped by the concern that uses
// it. Only the window's own files include this header.
#ifndef KESTRUM_MAINWINDOW_P_H
#define KESTRUM_MAINWINDOW_P_H

#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QSharedPointer>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <vector>

#include "FreshControls.h"
#include "GlobalOperationsManager.h"
#include "JobConfiguration.h"
#include "LmvImage.h"

class CropPresetFileSystemSynchronizer;
class CropPresetManager;
class FileOpening;
class FloatingWidget;
class ImageEditing;
class ImageLoader;
class ImageSaving;
class JobOpening;
class LookFile;
class LookGroup;
class OpenFileManager;
class PageLoading;
class PresetActions;
class PresetFileSystemSynchronizer;
class PresetManager;
class PrintHelpActions;
class RecentFiles;
class QAction;
class QGraphicsItem;
class QLMVParams;
class QLMVPlatform;
class QMenu;
class QUndoGroup;
class RawHandOff;
class TLApp;
class TLConfig;
class UnreadableFilesReport;
class UnsavedChanges;
class ToolPresetWidget;
class WaitingSpinnerWidget;
struct MainWindowOptions;

namespace Ui {
class MainWindow;
}

struct MainWindowPrivate {
    // Construction: the start-up options, the form and the window's validity.
    MainWindowOptions* options = nullptr;
    Ui::MainWindow* ui = nullptr;
    bool isValid = true;
    double devicePixelRatio = 1.0;

    // The documents: the open files, their loader, the presets and the undo stacks.
    OpenFileManager* openFileManager = nullptr;
    ImageLoader* imageLoader = nullptr;
    PresetManager* presetManager = nullptr;
    PresetFileSystemSynchronizer* presetSynchronizer = nullptr;
    QUndoGroup* undoGroup = nullptr;
    GlobalOperationsManager* globalOpsManager = nullptr;
    GlobalOperationsManager::GlobalOperation* mainOperation = nullptr;

    // The look groups of the five look folders, read once at construction, and their
    // catalogues; the window owns them.
    QList<LookGroup*> inputLooks;
    QList<LookGroup*> outputLooks;
    QList<LookGroup*> skyLooks;
    QList<LookGroup*> greenFoliageLooks;
    QList<LookGroup*> brownFoliageLooks;
    std::vector<std::unique_ptr<LookFile>> lookFiles;

    // Editing the current image: the image, its connections and its edits are ImageEditing's.
    ImageEditing* editing = nullptr;
    // The tool-preset pickers of the panels, found below the window once it is built.
    QList<ToolPresetWidget*> toolPresetWidgets;
    bool colorPicking = false;
    FloatingWidget* floatingWidget = nullptr;
    // What the panels and strength rows, the scene list and the zoom label show with nothing
    // open.
    std::vector<FreshControls> emptyControls;
    int emptyScene = 0;
    int emptySceneRow = -1;
    QString emptyZoomText;
    CropPresetManager* cropPresetManager = nullptr;
    CropPresetFileSystemSynchronizer* cropPresetSynchronizer = nullptr;

    // Pages and preloading: the loading side is PageLoading's, the view's zoom the window's.
    PageLoading* pages = nullptr;
    QMetaObject::Connection zoomConnection;
    // The active area's change of view mode, which replaces the view the crop frame lies on.
    QMetaObject::Connection cropCarrierConnection;
    QList<QAction*> zoomActions;
    WaitingSpinnerWidget* homeSpinner = nullptr;
    QGraphicsItem* homeScreenItem = nullptr;

    // Files (opening, the file-open batch, the last session) and recent files.
    FileOpening* fileOpening = nullptr;
    RecentFiles* recentFiles = nullptr;
    // The message naming a batch's files that cannot be read.
    UnreadableFilesReport* unreadableReport = nullptr;
    // The question before photographs with unsaved changes close.
    UnsavedChanges* unsavedChanges = nullptr;

    // The scene-detection group last given to the open photographs (its name and model).
    bool categoryGroupApplied = false;
    QString categoryGroupKey;

    // Saving (the interactive road and the job saves) and the job whose rules the saves follow.
    ImageSaving* saving = nullptr;
    JobConfiguration jobConfiguration;

    // The periphery: presets from the window, the RAW editor, printing and Help, job mode.
    PresetActions* presetActions = nullptr;
    RawHandOff* rawHandOff = nullptr;
    QLMVPlatform* rawProbe = nullptr;  // answers whether a file opens as RAW
    PrintHelpActions* printHelp = nullptr;
    JobOpening* jobOpening = nullptr;

    // Shortcuts: the quick-correct actions, seven per action value (small up, small down,
    // large up, large down, minimum, maximum, default), and the skip action.
    QList<QAction*> quickCorrectActions[5];
    QAction* skipAction = nullptr;

    // Usage analytics. The session's store writes to disk (a database commit each event): it is
    // used on a thread of its own, one call after the other in the order they were made.
    // The first call there opens the store's database, so the calls made before it wait on it
    // there, not on the GUI thread.
    TLConfig* analyticsConfig = nullptr;
    std::unique_ptr<TLApp> analyticsApp;  // used on the analytics thread only
    bool analyticsStarted = false;
    QThreadPool analyticsThread;
    void trackAnalytics(std::function<void(TLApp*)> call) {
        if (!analyticsStarted) return;
        analyticsThread.start([this, call = std::move(call)] {
            if (analyticsApp) call(analyticsApp.get());
        });
    }
};

#endif
