// Construction, teardown and the signal wiring of the main window.
#include "MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsItem>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>
#include <QToolButton>
#include <QUndoGroup>
#include <QUndoStack>
#include <QXmlStreamReader>

#include "AppStateManager.h"
#include "CategoryBroadcaster.h"
#include "CropWidgetV2.h"
#include "Environment.h"
#include "FaceSelectionWidget.h"
#include "FileOpening.h"
#include "ImageEditing.h"
#include "ImageLoader.h"
#include "ImageSaving.h"
#include "LookFile.h"
#include "LookGroup.h"
#include "LooksViewWidget.h"
#include "MainWindowForm.h"
#include "MainWindow_p.h"
#include "OpenFileBrowserWidget.h"
#include "OpenFileManager.h"
#include "PageItemWidget.h"
#include "PageLoading.h"
#include "PresetFileSystemSynchronizer.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "QFileChecks.h"
#include "QLMVParams.h"
#include "QuickCorrectWidget.h"
#include "RecentFiles.h"
#include "Startup.h"
#include "StoredSetting.h"
#include "ToolPresetWidget.h"
#include "UnreadableFilesReport.h"
#include "UnsavedChanges.h"
#include "WhatsNewDialog.h"
#include "WheelEventFilter.h"
#include "XmlChecks.h"
#include "apptrack.h"

// Q_INIT_RESOURCE must not be used inside a namespace, so this function is static and stands
// outside the unnamed one below.
static void initMainWindowResources() {
    Q_INIT_RESOURCE(window_images);
}

namespace {

const char* const kVersion = "5.1.0.3237";
const int kJobProgressAheadMs = 1000;

}  // namespace

// The managers are made before the form, and the connections follow once the widgets exist. The
// window takes over the options object and deletes it in its destructor; the platform and the
// parameters are not used here.
MainWindow::MainWindow(QLMVPlatform*, QLMVParams*, MainWindowOptions* options, QWidget* parent)
    : QMainWindow(parent), d(std::make_unique<MainWindowPrivate>()) {
    initMainWindowResources();
    d->openFileManager = new OpenFileManager(this, 1);
    d->options = options;
    d->ui = new Ui::MainWindow;
    d->ui->panelContext =
        new PanelContext(Environment::productProfile(), options->developerMode, this);
    d->presetManager = new PresetManager();
    d->editing = new ImageEditing(d->presetManager, this);
    d->undoGroup = new QUndoGroup(this);
    d->globalOpsManager = new GlobalOperationsManager();
    d->imageLoader = new ImageLoader(true, this);
    d->presetSynchronizer = new PresetFileSystemSynchronizer(this);
    d->unreadableReport = new UnreadableFilesReport(this);
    d->saving = new ImageSaving(this, d->openFileManager, d->imageLoader);
    d->unsavedChanges = new UnsavedChanges(this, d->saving);
    connectSaving();
    d->fileOpening = new FileOpening(this, d->openFileManager);
    connectFileOpening();

    d->ui->setupUi(this);
    connectCommands();

    setupWorkspace();
    loadLooks();
    connectLooksPanel();

    setupUndo();
    applyOptions();
    connectOpenFiles();
    connectPageGrid();
    connectPanels();
    connectFaceSelection();
    connectToolPanels();
    connectLocalTools();
    connectViewButtons();
    connectFilmStrip();

    // Over the side bars the wheel scrolls the panels; a control takes it only with focus.
    WheelEventFilter::installOnDescendants(d->ui->left_toolbar, this);
    WheelEventFilter::installOnDescendants(d->ui->right_toolbar, this);

    restoreUiState();
    // Connected after restoreUiState, so a toggle made during the restore does not run these
    // handlers.
    connect(d->ui->leftToolBarToggle, &QToolButton::toggled, this,
            &MainWindow::on_leftToolBarToggled);
    connect(d->ui->rightToolBarToggle, &QToolButton::toggled, this,
            &MainWindow::on_rightToolBarToggled);

    // The order from here is fixed: the presets are loaded, chooseDefaultPreset picks one of them,
    // and only then does openStartupFiles open images, which need a default preset.
    loadBuiltInPresets();
    setupCropPanel();

    connectPresets();
    startAnalytics();
    d->openFileManager->setPresetManager(d->presetManager);
    chooseDefaultPreset();
    setupPeriphery();
    setupEditPanels();
    rememberEmptyState();
    openStartupFiles();

    showVersion();
    setUpShortCuts();

    restoreViewState();
    setupRecentFiles();
    // Collected this late because findChildren finds only the panels that already exist.
    d->toolPresetWidgets = findChildren<ToolPresetWidget*>();

    connectSaveRoad();
}

// The loader keeps no unloads pending, the window's operation heads the stack of modal operations,
// and tabs without a panel are hidden.
void MainWindow::setupWorkspace() {
    d->imageLoader->setMaxPendingUndloads(0);
    // A photograph whose full-size pictures do not fit in memory stays at its preview's
    // resolution; the user is told once per photograph, without waiting on an answer.
    connect(d->imageLoader, &ImageLoader::fullResDeclined, this,
            [this, told = QSet<QString>()](SharedLmvImage image, QString reason) mutable {
                // The set of paths lives inside the handler for as long as the connection does. It
                // is keyed by file path, so a photograph that is closed and opened again is not
                // reported a second time.
                if (!image || told.contains(image->filePath())) return;
                told.insert(image->filePath());
                auto* box =
                    new QMessageBox(QMessageBox::Information, QCoreApplication::applicationName(),
                                    reason, QMessageBox::Ok, this);
                box->setObjectName(QStringLiteral("smallMessageBox"));
                // open() returns at once and nothing keeps a pointer to the box, so it has to
                // delete itself when it closes.
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->open();
            });
    // The window's own operation stays at the bottom of the stack of modal operations.
    d->mainOperation = new GlobalOperationsManager::GlobalOperation{
        [this] { mainApplyClicked(); }, [this] { emit cancelActivated(); }, [] {}, [] {}};
    // The window keeps owning the operation: its destructor takes it off the manager before
    // deleting it.
    d->globalOpsManager->addOperation(d->mainOperation);
    updateQuickCorrectButtonVisibility();
    // A tab none of whose panels is part of the program (or shown by its options) is hidden.
    const QWidget* tabContents[3] = {d->ui->scrollAreaWidgetContentsEdit,
                                     d->ui->scrollAreaWidgetContentsRetouch,
                                     d->ui->scrollAreaWidgetContentsLooks};
    for (int i = 0; i < 3; ++i) {
        // isHidden() is used because the window has not been shown yet: isVisible() would be false
        // for every panel and all three tabs would disappear. Layout items without a widget, such
        // as spacers, do not count.
        bool shown = false;
        QLayout* layout = tabContents[i]->layout();
        for (int k = 0; k < layout->count(); ++k)
            shown =
                shown || (layout->itemAt(k)->widget() && !layout->itemAt(k)->widget()->isHidden());
        d->ui->toolTabWidget->setTabVisible(i, shown);
    }
}

// The undo group follows the open images; undo and redo head the Edit menu and the top bar.
void MainWindow::setupUndo() {
    connect(d->openFileManager, &OpenFileManager::openImagesChanged, this,
            [this](QList<SharedLmvImage> images) {
                // Crop mode's own stack stays while crop mode is on.
                QUndoStack* cropMode =
                    d->ui->cropWidgetV2 ? d->ui->cropWidgetV2->cropModeUndoStack() : nullptr;
                // All other stacks are taken out before those of the open images are added, so a
                // closed image's stack does not stay in the group. The loop runs over a copy of
                // the list, which makes removing inside it possible.
                for (QUndoStack* stack : d->undoGroup->stacks())
                    if (stack != cropMode) d->undoGroup->removeStack(stack);
                for (const SharedLmvImage& image : images)
                    d->undoGroup->addStack(image->undoStack());
            });

    // Undo and redo carry icons for their buttons; this keeps the icons out of the menus.
    QApplication::setAttribute(Qt::AA_DontShowIconsInMenus, true);

    // Undo and redo come from the undo group and head the Edit menu.
    QAction* undo = d->undoGroup->createUndoAction(this, tr("Undo"));
    undo->setShortcut(QKeySequence::Undo);
    // The icon has to be read before setDefaultAction below, which replaces the button's icon with
    // the action's.
    undo->setIcon(d->ui->undoButton->icon());
    QAction* redo = d->undoGroup->createRedoAction(this, tr("Redo"));
    redo->setShortcut(QKeySequence::Redo);
    redo->setIcon(d->ui->redoButton->icon());
    if (d->ui->menuEdit->actions().isEmpty()) {
        d->ui->menuEdit->addAction(undo);
        d->ui->menuEdit->addAction(redo);
        d->ui->menuEdit->addSeparator();
    } else {
        auto* separator = new QAction(this);
        separator->setSeparator(true);
        // Each insert goes directly before the old first entry, which gives undo, redo, separator,
        // old first entry. An empty menu has no such entry, hence the separate branch above.
        QAction* first = d->ui->menuEdit->actions().first();
        d->ui->menuEdit->insertAction(first, undo);
        d->ui->menuEdit->insertAction(first, redo);
        d->ui->menuEdit->insertAction(first, separator);
    }
    d->ui->undoButton->setDefaultAction(undo);
    d->ui->redoButton->setDefaultAction(redo);
}

// The window's frame, the home screen, the floating strength panel and what the start-up options
// show or hide.
void MainWindow::applyOptions() {
    removeIlvexButtons();
    d->ui->closeAndSaveButton->hide();
    d->ui->progressLabel->setText(QString());

    setWindowFlags(Qt::Window);
    setWindowIcon(QIcon(QStringLiteral(":/images/kestrum-icon.png")));
    setWindowTitle(QStringLiteral("Lumora Kestrum v5 - Retouching 2 Beta"));

    const QList<QScreen*> screens = QGuiApplication::screens();
    // Taken from the first screen, or 1.0 when there is none.
    d->devicePixelRatio = screens.isEmpty() ? 1.0 : screens.first()->devicePixelRatio();

    if (!d->options->showMenuBar) {
        // The bar is first made an ordinary widget of the window, so that clearing and hiding act
        // on it and not on a menu bar drawn by the system.
        d->ui->menubar->setNativeMenuBar(false);
        d->ui->menubar->clear();
        d->ui->menubar->hide();
    }

    setupHomeScreen();
    setupFloatingStrengthWidget();
    // Sets the first state by hand, as no change of the open images has been announced yet; the
    // connection below keeps it up to date.
    setHomeScreenVisibility(d->openFileManager->images().isEmpty(), d->options->showMenuBar, false);
    d->ui->homeScreen->installEventFilter(this);
    // A scroll area receives its mouse and drop events through the viewport, so a filter on the
    // view alone would miss them.
    d->ui->homeScreen->viewport()->installEventFilter(this);
    connect(d->openFileManager, &OpenFileManager::openImagesChanged, this,
            [this](QList<SharedLmvImage> images) {
                setHomeScreenVisibility(images.isEmpty(), d->options->showMenuBar, false);
            });

    d->ui->savePresetMainButton->setVisible(d->options->showSavePresetButton);
    if (!d->options->showRightToolBar) {
        d->ui->rightToolBarToggle->hide();
        // The toggle is connected to its handler only later in the constructor, so the bar is
        // folded by a direct call.
        on_rightToolBarToggled(false);
    }
    if (!d->options->showApplyButton) {
        d->ui->applyButton->hide();
        // The menu entries go with the button. An invisible action cannot be triggered by its
        // shortcut either.
        d->ui->actionSave->setVisible(false);
        d->ui->actionSaveAs->setVisible(false);
        d->ui->actionSaveAndClose->setVisible(false);
    }
    if (!d->options->showSaveAllButton) {
        d->ui->saveAllButton->hide();
        d->ui->actionSaveAll->setVisible(false);
    }
    d->ui->actionHelpQuillan->setVisible(false);
    Environment::setClipartDetectionEnabled(false);
    d->ui->nUpViewButton->setVisible(d->options->multiPageView);
}

// The open files: page display and preloading, the open-file bar, navigation, sync, and the apply
// and cancel buttons.
void MainWindow::connectOpenFiles() {
    // Page display and preloading are queued: they run after every direct handler of a change.
    qRegisterMetaType<QList<SharedLmvImage>>("QList<SharedLmvImage>");
    d->pages = new PageLoading(d->openFileManager, d->imageLoader, d->options, this);
    // The destructor deletes the saving object and sets it to null before it clears the pages, so
    // the check has to allow for a null pointer.
    d->pages->setSavingCheck([this] { return d->saving && d->saving->hasRunningSaves(); });
    connect(d->pages, &PageLoading::pageSettled, this, &MainWindow::onPageSettled);
    connect(d->openFileManager, &OpenFileManager::currentPageChanged, this, &MainWindow::showPage,
            Qt::QueuedConnection);
    connect(
        d->openFileManager, &OpenFileManager::requestPreloadImages, d->pages,
        [this](QList<SharedLmvImage> images) { d->pages->updatePreloadCache(images, true); },
        Qt::QueuedConnection);
    // Without this option the cache is filled only when the open-file manager asks for it.
    if (d->options->preload)
        connect(
            this, &MainWindow::pageLoaded, d->pages,
            [this](QList<SharedLmvImage> images) { d->pages->updatePreloadCache(images, false); },
            Qt::QueuedConnection);

    // The open-file browser, navigation and sync.
    if (d->ui->openFileBrowser) {
        connect(d->openFileManager, &OpenFileManager::openFilesChanged, d->ui->openFileBrowser,
                &OpenFileBrowserWidget::setOpenFiles);
        connect(
            d->openFileManager, &OpenFileManager::currentFileIndexChanged, d->ui->openFileBrowser,
            [this](int index, int, int) { d->ui->openFileBrowser->setCurrentFileIndex(index); });
        // The index travels both ways, but the manager is the one that holds it: a pick in the
        // browser goes to the manager, whose change signal then marks the file in the browser.
        connect(d->ui->openFileBrowser, &OpenFileBrowserWidget::requestSetCurrentFileIndex,
                d->openFileManager, &OpenFileManager::setCurrentFileIndex);
        connect(d->ui->openFileBrowser, &OpenFileBrowserWidget::requestNextPage, d->openFileManager,
                &OpenFileManager::selectNextPage);
        connect(d->ui->openFileBrowser, &OpenFileBrowserWidget::requestPreviousPage,
                d->openFileManager, &OpenFileManager::selectPreviousPage);
    }
    connect(d->ui->actionNextPage, &QAction::triggered, d->openFileManager,
            &OpenFileManager::selectNextPage);
    connect(d->ui->actionPreviousPage, &QAction::triggered, d->openFileManager,
            &OpenFileManager::selectPreviousPage);
    connect(d->ui->actionFirstImage, &QAction::triggered, d->openFileManager,
            &OpenFileManager::selectFirstFile);
    connect(d->ui->actionLastImage, &QAction::triggered, d->openFileManager,
            &OpenFileManager::selectLastFile);
    connect(d->ui->actionSync, &QAction::triggered, d->openFileManager,
            &OpenFileManager::synchronizeCurrentPresetForward);
    connect(d->ui->actionSyncAll, &QAction::triggered, d->openFileManager,
            &OpenFileManager::synchronizeCurrentPresetToAll);
    connect(d->ui->syncButton, &QPushButton::clicked, d->openFileManager,
            &OpenFileManager::synchronizeCurrentPresetForward);
    connect(d->ui->syncAllButton, &QPushButton::clicked, d->openFileManager,
            &OpenFileManager::synchronizeCurrentPresetToAll);
    connect(d->presetManager, &PresetManager::categoryPresetGroupChanged, this,
            [this](PresetGroup* group) {
                // The group chosen at start is part of opening the photographs, not an edit; the
                // same group again (the presets folder read anew) changes nothing.
                const QString key =
                    group ? group->name(QString()) + QLatin1Char('\n') + group->uuid() : QString();
                if (d->categoryGroupApplied && key == d->categoryGroupKey) return;
                // Read before the flag is set on the next line: the first group is passed on with
                // NoPush, each later change with PushNew.
                const PushOption opt = d->categoryGroupApplied ? PushNew : NoPush;
                d->categoryGroupApplied = true;
                d->categoryGroupKey = key;
                // The presets are set on the next turn of the event loop, after the other handlers
                // of this change. With the manager as context, the call is dropped if the manager
                // is gone by then.
                QTimer::singleShot(0, d->openFileManager, [this, opt] {
                    d->openFileManager->setCategoryPresetToAll(opt);
                });
            });
    d->ui->cancelButton->setText(tr("Close"));
    // The label follows the number of files given at start: two or more make it "Save All", fewer
    // "Save".
    d->ui->applyButton->setText(d->options->files.size() >= 2 ? tr("Save All") : tr("Save"));

    connect(d->ui->cancelButton, &QPushButton::clicked, this, &MainWindow::mainCancelClicked);
    connect(d->ui->applyButton, &QPushButton::clicked, this, &MainWindow::mainApplyClicked);
}

// The page grid: picking a cell, the active image area, quick corrections.
void MainWindow::connectPageGrid() {
    // Page grid.
    connect(d->ui->pageGridView, &PageGridView::requestCurrentImageChange, d->openFileManager,
            [this](int index, QSharedPointer<LmvImage>) {
                // The index counts cells on the page shown, not places in the list of open files,
                // so it must not go to setCurrentFileIndex.
                d->openFileManager->selectFileByIndexOnCurrentPage(index);
            });
    connect(d->ui->pageGridView, &PageGridView::activeImageAreaChanged, this,
            &MainWindow::activeImageAreaChanged);
    // The connection is stored so that this one link can be cut later without touching others. It
    // begins with the first area.
    d->zoomConnection = connect(firstArea(), &ImageArea::zoomChanged, this,
                                &MainWindow::on_activeImageArea_zoomChanged);
    connect(d->ui->pageGridView, &PageGridView::quickCorrectChanged, this,
            &MainWindow::quickCorrect);
    connect(d->ui->quickCorrectWidget, &QuickCorrectWidget::quickCorrectChanged, this,
            &MainWindow::quickCorrect);
    d->ui->quickCorrectWidget->setQuickCorrectValue(QuickCorrectStrength, 100);
}

// The preset registry reaches the loader, the page and the panels; the current image follows the
// open files.
void MainWindow::connectPresets() {
    d->imageLoader->setPresetManager(d->presetManager);
    d->ui->pageGridView->setPresetManager(d->presetManager);
    d->ui->quickCorrectWidget->setPresetManager(d->presetManager);
    connectPresetsPanel();
    connect(d->editing, &ImageEditing::shownChanged, this, &MainWindow::setCurrentImage);
    connect(d->editing, &ImageEditing::stateChanged, this, &MainWindow::onImageStateChanged);
    connect(d->editing, &ImageEditing::picturesChanged, this, &MainWindow::onImageChanged);
    connect(d->editing, &ImageEditing::progress, this, &MainWindow::updateProgressIndicator);
    // Runs before the change, while the old image is still current: its connections are cut first,
    // then the editing object lets go of it. Without an image there is nothing to release.
    connect(d->openFileManager, &OpenFileManager::currentFileWillChange, d->openFileManager,
            [this] {
                if (!d->editing->image()) return;
                disconnectCurrentImage();
                d->editing->reset();
                // With one image or none open, no other image follows to bring its own presets, so
                // the broadcaster is given empty ones.
                if (d->openFileManager->images().size() <= 1)
                    CategoryBroadcaster::instance()->setCurrentImagePresets(
                        QSharedPointer<Preset>(), QSharedPointer<Preset>());
            });
    connect(d->openFileManager, &OpenFileManager::currentFileIndexChanged, this,
            [this] { setCurrentImage(); });
}

// The usage analytics session.
void MainWindow::startAnalytics() {
    const QString reports = Environment::appTrackLocation();
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    d->analyticsConfig = new TLConfig(std::string(), reports.toStdString(), "Lumora Kestrum",
                                      QCoreApplication::applicationVersion().toStdString(), "v5");
    // One thread, so that the calls run in order; the first opens the store (a database commit
    // or two) there rather than on the GUI thread.
    d->analyticsThread.setMaxThreadCount(1);
    // Tells the destructor that there is a session to stop and a report to write.
    d->analyticsStarted = true;
    // The task works on the private object through a plain pointer, so the destructor has to wait
    // for this thread before that object goes. The paths are copied in, as the local variables end
    // long before the thread may get to them.
    d->analyticsThread.start([p = d.get(), reports, data] {
        QDir().mkpath(reports);
        QDir().mkpath(data);
        p->analyticsApp = std::make_unique<TLApp>((data + "/metrics.db").toStdString());
    });
    d->trackAnalytics([](TLApp* app) { app->Start(); });
}

// The version on the About button.
void MainWindow::showVersion() {
    // On x86_64 the button reads "test:5.1.0.3237.i", on arm64 "test:5.1.0.3237.a.i"; other
    // processors get no suffix. It is the running processor that counts, not the one the program
    // was built for.
    QString about = QStringLiteral("test:") + QLatin1String(kVersion);
    const QString cpu = QSysInfo::currentCpuArchitecture();
    if (cpu == QLatin1String("x86_64"))
        about += QStringLiteral(".i");
    else if (cpu == QLatin1String("arm64"))
        about += QStringLiteral(".a.i");
    d->ui->aboutButton->setText(about);
}

// The face-detection command, the stored view and the developer button.
void MainWindow::restoreViewState() {
    if (!d->options->showFaceDetection) d->ui->actionShow_Face_Detection->setVisible(false);
    // The check mark follows the shared state, and only a user's choice goes back to it:
    // triggered, unlike toggled, is not emitted by setChecked, so the two connections do not call
    // each other in a loop.
    connect(AppStateManager::instance(), &AppStateManager::faceStateChanged, this, [this] {
        d->ui->actionShow_Face_Detection->setChecked(
            AppStateManager::instance()->faceDetectionOn());
    });
    connect(d->ui->actionShow_Face_Detection, &QAction::triggered, this,
            [](bool checked) { AppStateManager::instance()->setFaceDetectionOn(checked); });

    // The stored view, by clicking its button as a user would.
    switch (QSettings().value(QStringLiteral("ViewMode"), 0).toInt()) {
        // The numbers are those the view buttons store in connectViewButtons: 0 single, 1 double,
        // 2 six photographs. The click runs the same handler as the user's own, so the connections
        // must already be made.
        case 0:
            d->ui->singleViewButton->click();
            break;
        case 1:
            d->ui->doubleViewButton->click();
            break;
        case 2:
            d->ui->nUpViewButton->click();
            break;
        // An unknown stored number clicks nothing and leaves the view as it is.
        default:
            break;
    }

    d->ui->devViewButton->setVisible(d->options->developerMode);
    d->ui->SaveCropPresetButton->hide();
}

// The Open Recent menu, closed images as recent files, and the last session's command.
void MainWindow::setupRecentFiles() {
    d->recentFiles = new RecentFiles(this);
    d->ui->actionOpenRecent->setMenu(d->recentFiles->menu());
    connect(d->recentFiles, &RecentFiles::openRequested, this, &MainWindow::openFileByName);
    connect(d->recentFiles, &RecentFiles::filesMissing, d->fileOpening,
            &FileOpening::reportMissing);
    updateRecentFiles();

    connect(d->openFileManager, &OpenFileManager::closedImageName, this, &MainWindow::closeImage);

    const QStringList session =
        QSettings().value(QStringLiteral("LastSessionImages")).toStringList();
    // The command is offered only when a stored session lists at least one file.
    d->ui->actionReopenAllPhotos->setEnabled(!session.isEmpty());
    d->ui->actionReopenAllPhotos->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
}

// The save road answers the save and apply requests; drops open files; the program's controls and
// What's New.
void MainWindow::connectSaveRoad() {
    // The save road answers the window's save and apply requests.
    connect(this, &MainWindow::applyActivated, this, &MainWindow::slotApplyActivated);
    connect(this, qOverload<QList<SharedLmvImage>, bool>(&MainWindow::requestSaveFiles), this,
            &MainWindow::saveFiles);
    connect(this, &MainWindow::cancelActivated, this, &MainWindow::slotCancelActivated);
    setAcceptDrops(true);
    // Save All's progress dialog is made once the window has shown and the start has settled.
    if (d->options->jobMode)
        QTimer::singleShot(kJobProgressAheadMs, d->saving, &ImageSaving::prepareJobProgressDialog);
    configureLmvControls();
    WhatsNewDialog::launch(this, false);
}

// Called before the form is built, so it may only connect: the handlers reach the widgets later,
// when a save runs.
void MainWindow::connectSaving() {
    ImageSaving* saving = d->saving;
    connect(saving, &ImageSaving::imageSaved, this, &MainWindow::onPresetGenerated);
    connect(saving, &ImageSaving::usageCounted, this, &MainWindow::appNumEventTriggered);
    connect(saving, &ImageSaving::pendingSavesChanged, this,
            [this] { updateProgressIndicatorSaving(false); });
    connect(saving, &ImageSaving::closeWindowRequested, this, &MainWindow::close);
    // Closing the photographs of a save of several keeps them as the last session.
    connect(saving, &ImageSaving::savedImagesClosing, this,
            [this](const QList<SharedLmvImage>& images) {
                if (images.size() >= 2) updateLastSessionImages();
            });
}

void MainWindow::connectFileOpening() {
    FileOpening* opening = d->fileOpening;
    connect(opening, &FileOpening::openRequested, this,
            [this](const QStringList& paths) { addFiles(paths, true); });
    connect(opening, &FileOpening::usageCounted, this, &MainWindow::appNumEventTriggered);
    connect(opening, &FileOpening::imagesAdded, d->unreadableReport,
            &UnreadableFilesReport::follow);
    // Opened files are handed to the RAW editor and head the recent files.
    connect(opening, &FileOpening::filesAdded, this,
            [this](const QStringList& files, const QStringList& supported) {
                // The two lists differ: the RAW handling receives every added file, the recent
                // files only the supported ones.
                handleRawFiles(files);
                RecentFiles::remember(supported);
                updateRecentFiles();
            });
}

// Must run after setupUi, which creates the actions and buttons. The slots have names of the form
// that connectSlotsByName looks for, so calling that for the window as well would run each of them
// twice per click.
void MainWindow::connectCommands() {
    Ui::MainWindow* form = d->ui;
    // The File menu.
    connect(form->actionOpen, &QAction::triggered, this, &MainWindow::on_actionOpen_triggered);
    connect(form->actionReopenAllPhotos, &QAction::triggered, this,
            &MainWindow::on_actionReopenAllPhotos_triggered);
    connect(form->actionSave, &QAction::triggered, this, &MainWindow::on_actionSave_triggered);
    connect(form->actionSaveAs, &QAction::triggered, this, &MainWindow::on_actionSaveAs_triggered);
    connect(form->actionSaveAll, &QAction::triggered, this,
            &MainWindow::on_actionSaveAll_triggered);
    connect(form->actionClose, &QAction::triggered, this, &MainWindow::on_actionClose_triggered);
    // Quit closes the window instead of ending the program directly, so closeEvent can still
    // refuse.
    connect(form->actionQuit, &QAction::triggered, this, &QWidget::close);
    connect(form->actionCloseAll, &QAction::triggered, this,
            &MainWindow::on_actionCloseAll_triggered);
    connect(form->actionPrint, &QAction::triggered, this, &MainWindow::on_actionPrint_triggered);
    // The Edit menu.
    connect(form->actionCopySettings, &QAction::triggered, this,
            &MainWindow::on_actionCopySettings_triggered);
    connect(form->actionPasteSettings, &QAction::triggered, this,
            &MainWindow::on_actionPasteSettings_triggered);
    // The Help menu.
    connect(form->actionAbout, &QAction::triggered, this, &MainWindow::on_actionAbout_triggered);
    connect(form->actionUserManual, &QAction::triggered, this,
            &MainWindow::on_actionUserManual_triggered);
    connect(form->actionGetSupport, &QAction::triggered, this,
            &MainWindow::on_actionGetSupport_triggered);
    connect(form->actionSendDebuggingData, &QAction::triggered, this,
            &MainWindow::on_actionSendDebuggingData_triggered);
    // The buttons of the top bar and the right bar.
    connect(form->closeAndSaveButton, &QPushButton::clicked, this,
            &MainWindow::on_closeAndSaveButton_clicked);
    connect(form->modeButtonSimple, &QPushButton::clicked, this,
            &MainWindow::on_modeButtonSimple_clicked);
    connect(form->modeButtonEdit, &QPushButton::clicked, this,
            &MainWindow::on_modeButtonEdit_clicked);
    connect(form->toggleQuickCorrectButton, &QPushButton::toggled, this,
            &MainWindow::on_toggleQuickCorrectButton_toggled);
    connect(form->learnButton, &QPushButton::clicked, this, &MainWindow::on_learnButton_clicked);
    connect(form->aboutButton, &QPushButton::clicked, this, &MainWindow::on_aboutButton_clicked);
}

// The order of the teardown matters. Saving ends first, then the form goes, then the open images
// and the loader, and only after them the preset registry. The analytics thread must be idle
// before its objects are deleted at the end.
MainWindow::~MainWindow() {
    // A running interactive save stops and reports nothing more.
    delete d->saving;
    // The page loading's check for running saves reads this pointer until the pages are cleared
    // below.
    d->saving = nullptr;
    // A busy cursor belongs to the application, not to the window, and would outlast it.
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    // Has to come while the open-file manager still exists.
    updateLastSessionImages();
    delete d->ui;
    d->ui = nullptr;
    // The look groups go with the object that holds them, after the panels that list them.
    d->globalOpsManager->removeOperation(d->mainOperation);
    delete d->mainOperation;
    d->mainOperation = nullptr;
    d->globalOpsManager->deleteLater();
    if (d->analyticsStarted) {
        // The stop and the report are queued behind the events already waiting. The wait that
        // follows holds the destructor until the report is written, as the task uses the
        // configuration, which is deleted at the end.
        TLConfig* config = d->analyticsConfig;
        d->trackAnalytics([config](TLApp* app) {
            app->Stop();
            if (config) config->WriteJsonFile(app, true);
        });
        d->analyticsThread.waitForDone();
    }
    QSettings settings;
    settings.setValue(QStringLiteral("WindowGemetry"), saveGeometry());
    // restoreState accepts a stored state only with the version number it was saved with, here 0.
    settings.setValue(QStringLiteral("WindowState"), saveState(0));
    disconnectCurrentImage();
    d->editing->reset();
    d->pages->clear();
    // Children that hold images go before the registry their presets belong to.
    delete d->openFileManager;
    d->openFileManager = nullptr;
    delete d->imageLoader;
    d->imageLoader = nullptr;
    delete d->presetSynchronizer;
    d->presetSynchronizer = nullptr;
    // A scene deletes the items it holds. Only an item that stands in no scene is deleted here;
    // any other would be deleted twice.
    if (d->homeScreenItem && !d->homeScreenItem->scene()) delete d->homeScreenItem;
    delete d->presetManager;
    d->analyticsStarted = false;
    // Deleting the objects above may have queued more calls, so the thread is waited for once more
    // before the analytics object it uses goes.
    d->analyticsThread.waitForDone();
    d->analyticsApp.reset();
    delete d->analyticsConfig;
    delete d->options;
}

void MainWindow::loadBuiltInPresets() {
    d->presetSynchronizer->setBuiltInPresetFiles(
        PresetFileSystemSynchronizer::defaultBuiltInPresetFiles());
    // The registry and the built-in files are set before the watching begins, and a moved group is
    // asked for only after that.
    d->presetSynchronizer->setSynchronizedPresetManager(d->presetManager);
    d->presetSynchronizer->watch();
    const QString moved = d->presetSynchronizer->movedCategoryGroup();
    if (moved.isEmpty()) return;
    // The constructor is still running, and a modal box here would hold it up. The notice waits
    // for the event loop.
    QTimer::singleShot(0, this, [this, moved] {
        // The text is HTML, so the group's name is escaped: a name containing < or & would
        // otherwise be read as markup.
        QMessageBox box(QMessageBox::NoIcon, tr("New AI Preset Selection"),
                        tr("<p><h3>AI Preset Selection just got better!</h3>New Scenes and/or "
                           "presets have been installed, and your personalized presets were "
                           "moved to the group:<ul><li>%1</li></ul></p>")
                            .arg(moved.toHtmlEscaped()),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("smallMessageBox"));
        box.exec();
    });
}

// Picks the preset that new images start with. A name from the options comes first, with the
// registry's first preset in its place when the name is unknown. Without a name it is the stored
// last preset, and the first one again when that cannot be read.
void MainWindow::chooseDefaultPreset() {
    const QString name = d->options->useChosenPreset ? d->options->chosenPresetName : QString();
    SharedPreset chosen;
    if (!name.isEmpty()) {
        chosen = d->presetManager->preset(name);
        if (!chosen) {
            qDebug() << "Chosen preset not found:" << name;
            chosen = d->presetManager->theVeryFirstPreset();
        }
    } else {
        SharedPreset candidate;
        QFile file(Environment::getLastPresetFilePath());
        if (file.exists() && openRegularFile(file, QIODevice::Text)) {
            QXmlStreamReader reader(&file);
            // Called before the first element is read, so that it applies to the whole document.
            refuseDocumentType(reader);
            while (reader.readNextStartElement()) {
                if (reader.name() == QLatin1String("profile")) {
                    candidate = Preset::fromXml(reader, false, false, 1.0f);
                    // A profile that breaks off or is malformed is dropped whole, and the first
                    // preset of the registry takes its place.
                    if (reader.hasError()) candidate.reset();
                } else {
                    // The profile is expected as the root element. Any other root is skipped with
                    // all its content, which ends the loop without a candidate.
                    reader.skipCurrentElement();
                }
            }
        }
        if (candidate) {
            // The stored preset is exchanged for a registered one with the same parameters where
            // there is one, so images refer to the registry's own object. Otherwise the one read
            // from the file is used itself.
            chosen =
                d->presetManager->findMatchingToParams(candidate->paramsStack(), PresetType::none);
            if (!chosen) chosen = candidate;
        } else {
            chosen = d->presetManager->theVeryFirstPreset();
        }
    }
    // Without any usable preset new images would have nothing to be corrected with.
    if (!chosen) {
        qDebug() << "No presets loaded";
        // openStartupFiles runs later in the constructor and opens nothing once this is false.
        d->isValid = false;
        QCoreApplication::exit(2);
        return;
    }
    d->openFileManager->setDefaultPreset(chosen);
}

void MainWindow::openStartupFiles() {
    QStringList opened;
    const QStringList& files = d->options->files;
    if (d->isValid && !files.isEmpty()) {
        opened = OpenFileManager::supportedFileList(files);
        // A shorter list means that some files were left out; the loop finds which, so that the
        // report can name them.
        if (opened.size() < files.size()) {
            QStringList unsupported;
            for (const QString& path : files)
                if (!opened.contains(path)) unsupported << path;
            d->fileOpening->reportUnsupported(
                opened.isEmpty() ? tr("Files are in unsupported format, the application "
                                      "will close")
                                 : tr("One or more files are in unsupported format"),
                unsupported);
        }
        // Files were given but none is supported. Some supported files are enough to go on, and
        // only the others are reported.
        if (opened.isEmpty()) {
            qDebug() << "Files are in unsupported format";
            d->isValid = false;
            QCoreApplication::exit(2);
        } else {
            d->trackAnalytics([n = opened.size()](TLApp* app) {
                app->EventTrackNum("import", "image_opened", n);
            });
            d->openFileManager->setFiles(opened);
            // Files given at start that cannot be read are named as an opened batch's are.
            d->unreadableReport->follow(d->openFileManager->images());
        }
    }
    // A job prepared before start opens when no files were given.
    if (d->isValid && d->options->jobMode && files.isEmpty() &&
        !d->options->jobConfiguration.presetName.isEmpty()) {
        configureJob(d->options->jobConfiguration);
        // configureJob may refuse the record or be declined by the user, so the list is read back
        // from the manager. If it is empty, the commands below stay disabled.
        opened = d->openFileManager->files();
    }
    // The first state is set by hand, because the connections that keep it current are made only
    // below, after the files were set.
    const bool any = !opened.isEmpty();
    d->ui->actionSync->setEnabled(any);
    d->ui->actionSyncAll->setEnabled(any);
    d->ui->syncButton->setEnabled(any);
    d->ui->syncAllButton->setEnabled(any);
    updateMenuItemsEnabled(any);
    connect(d->openFileManager, &OpenFileManager::currentFileIndexChanged, this,
            &MainWindow::updateSyncStates);
    connect(d->openFileManager, &OpenFileManager::openImagesChanged, this,
            &MainWindow::updateSyncStates);
}

void MainWindow::updateSyncStates() {
    const int i = d->openFileManager->currentFileIndex();
    const int n = d->openFileManager->images().size();
    // Syncing forward needs a later image. With three images open, index 0 or 1 allows both
    // commands, index 2 only the one for all, and a negative index neither.
    const bool forward = i >= 0 && i < n - 1;
    const bool all = i >= 0 && i < n;
    d->ui->actionSync->setEnabled(forward);
    d->ui->syncButton->setEnabled(forward);
    d->ui->actionSyncAll->setEnabled(all);
    d->ui->syncAllButton->setEnabled(all);
    updateMenuItemsEnabled(i >= 0);
    if (i < 0 && d->ui->looksViewWidget)
        d->ui->looksViewWidget->startThumbnailsProcessing(QString(), nullptr);
}

void MainWindow::connectViewButtons() {
    // The menu entries click the buttons, so each view has one handler. A disabled button ignores
    // click(), so the entries do nothing while their button is off.
    connect(d->ui->actionSingleView, &QAction::triggered, d->ui->singleViewButton,
            &QAbstractButton::click);
    connect(d->ui->actionDualView, &QAction::triggered, d->ui->doubleViewButton,
            &QAbstractButton::click);
    connect(d->ui->actionSixUpView, &QAction::triggered, d->ui->nUpViewButton,
            &QAbstractButton::click);

    // The zoom buttons reach the active area through the zoom actions (setUpShortCuts), so that
    // they step once per click and follow the actions' enabled state.

    auto currentZoomMode = [this] {
        // Looked up at the moment of the call: a checked fill button wins over the mode of the
        // first area.
        return d->ui->zoomToFillButton->isChecked() ? AbstractImageArea::ZOOM_FILL
                                                    : firstArea()->zoomMode();
    };
    connect(d->ui->singleViewButton, &QPushButton::clicked, d->ui->singleViewButton,
            [this, currentZoomMode] {
                // The page size goes out before the view changes, so the manager already works
                // with one photograph per page when the grid switches.
                emit pageSizeChanged(1);
                d->ui->pageGridView->setActiveViewMode(ImageArea::VIEW_SINGLE);
                firstArea()->resetPreviewSlider();
                d->ui->zoomLockButton->setEnabled(false);
                d->ui->toggleQuickCorrectButton->setEnabled(false);
                // The zoom mode is both read and set on the next turn of the event loop, when the
                // switch to the single view has been handled. A change of the fill button made
                // before then still counts.
                QTimer::singleShot(0, d->ui->pageGridView, [this, currentZoomMode] {
                    d->ui->pageGridView->setZoomMode(currentZoomMode());
                });
                storeSetting(QStringLiteral("ViewMode"), 0);
            });
    connect(d->ui->doubleViewButton, &QPushButton::clicked, d->ui->doubleViewButton,
            [this, currentZoomMode] {
                emit pageSizeChanged(1);
                d->ui->pageGridView->setActiveViewMode(ImageArea::VIEW_DOUBLE);
                d->ui->zoomLockButton->setEnabled(false);
                d->ui->toggleQuickCorrectButton->setEnabled(false);
                d->ui->pageGridView->setZoomMode(currentZoomMode());
                storeSetting(QStringLiteral("ViewMode"), 1);
            });
    connect(d->ui->nUpViewButton, &QPushButton::clicked, d->ui->nUpViewButton,
            [this, currentZoomMode] {
                emit pageSizeChanged(6);
                // The grid takes over the state the lock button kept while it was disabled.
                d->ui->pageGridView->toggleZoomLock(d->ui->zoomLockButton->isChecked());
                // Only the view of six has several areas to lock together and to correct side by
                // side; the single and double views switch both buttons off.
                d->ui->zoomLockButton->setEnabled(true);
                d->ui->toggleQuickCorrectButton->setEnabled(true);
                // The user's last choice for the quick corrections comes back; without a stored
                // one they stay off.
                d->ui->toggleQuickCorrectButton->setChecked(
                    QSettings().value(QStringLiteral("ShowAllQuickCorrect"), false).toBool());
                d->ui->pageGridView->setZoomMode(currentZoomMode());
                storeSetting(QStringLiteral("ViewMode"), 2);
            });
    connect(d->ui->viewResetButton, &QPushButton::clicked, d->ui->viewResetButton, [this] {
        // setChecked does not emit clicked, so the handler of the single view does not run and its
        // steps are carried out here. The difference is the preview slider, which is centred after
        // 100 ms, when the new layout has had time to settle.
        d->ui->singleViewButton->setChecked(true);
        emit pageSizeChanged(1);
        d->ui->pageGridView->setActiveViewMode(ImageArea::VIEW_SINGLE);
        d->ui->zoomLockButton->setEnabled(false);
        d->ui->toggleQuickCorrectButton->setEnabled(false);
        QTimer::singleShot(100, d->ui->pageGridView,
                           [this] { firstArea()->centerPreviewSlider(); });
        storeSetting(QStringLiteral("ViewMode"), 0);
    });

    // The size, 1 or 6, reaches the manager first, then the button and menu texts, as direct
    // connections run in the order in which they were made.
    connect(this, &MainWindow::pageSizeChanged, d->openFileManager, &OpenFileManager::setPageSize);
    connect(this, &MainWindow::pageSizeChanged, this, [this](int n) {
        d->ui->closeAndSaveButton->setText(n > 1 ? tr("Save/Next Page") : tr("Close and Save"));
    });
    connect(this, &MainWindow::pageSizeChanged, this, [this](int n) {
        // The number selects the singular or plural form of the translation.
        d->ui->actionNextPage->setText(tr("Next Image(s)", "", n));
        d->ui->actionPreviousPage->setText(tr("Previous Image(s)", "", n));
    });
}

void MainWindow::onCropModeChange(bool enabled, bool userTriggered) {
    AbstractImageArea::DisplayMode mode;
    if (enabled) {
        if (userTriggered) {
            QSettings settings;
            // The view has to be noted before the click below, whose handler stores 0 as
            // "ViewMode" and would overwrite it. A change the user did not cause leaves the
            // earlier note alone.
            settings.setValue(QStringLiteral("LastViewModeBeforeCropping"),
                              settings.value(QStringLiteral("ViewMode"), 0).toInt());
        }
        // The fill button is released and the area set to fit before the click, because the
        // click's handler asks for the current zoom mode, and a checked fill button would bring
        // filling back.
        d->ui->zoomToFillButton->setChecked(false);
        firstArea()->setZoomMode(AbstractImageArea::ZOOM_FIT);
        d->ui->singleViewButton->click();
        mode = AbstractImageArea::SHOW_EDITED;
    } else {
        if (userTriggered &&
            QSettings().value(QStringLiteral("LastViewModeBeforeCropping"), 0).toInt() == 2) {
            // click() does nothing on a disabled button, and the loop that enables the view
            // buttons again comes only later, so this one is enabled ahead of it.
            d->ui->nUpViewButton->setEnabled(true);
            d->ui->nUpViewButton->click();
        }
        mode = AbstractImageArea::SHOW_SPLIT;
    }
    firstArea()->setDisplayMode(mode);
    toggleZoomControls(!enabled);
    // On entering crop mode the buttons are disabled only now, after the single view was clicked.
    // Earlier, that click would have been ignored.
    for (QWidget* w :
         {static_cast<QWidget*>(d->ui->zoomIcon), static_cast<QWidget*>(d->ui->singleViewButton),
          static_cast<QWidget*>(d->ui->doubleViewButton),
          static_cast<QWidget*>(d->ui->nUpViewButton),
          static_cast<QWidget*>(d->ui->viewResetButton), static_cast<QWidget*>(d->ui->zoomInButton),
          static_cast<QWidget*>(d->ui->zoomOutButton),
          static_cast<QWidget*>(d->ui->zoomToFillButton),
          static_cast<QWidget*>(d->ui->clippingWarningButton)})
        w->setEnabled(!enabled);
    d->ui->actionDualView->setEnabled(!enabled);
    d->ui->actionSingleView->setEnabled(!enabled);
    d->ui->actionSixUpView->setEnabled(!enabled);
    if (d->ui->faceSelectionWidget) {
        d->ui->faceSelectionWidget->toggleFaceSelectionEnabled(!enabled);
        d->ui->faceSelectionWidget->setSuspendFaceAddition(enabled);
    }
}

// The grid must hold at least one page item, as first() on an empty list is invalid.
ImageArea* MainWindow::firstArea() const {
    return d->ui->pageGridView->pageItems().first()->imageArea();
}

ImageArea* MainWindow::activeArea() const {
    PageItemWidget* active = d->ui->pageGridView->activePageItem();
    // Without an active cell the first area stands in, so callers need no test for null.
    return active ? active->imageArea() : firstArea();
}

// False once no usable preset was found or none of the files given at start is supported.
bool MainWindow::isValid() const {
    return d->isValid;
}

Ui::MainWindow* MainWindow::form() const {
    // The window keeps the form, and the pointer becomes null in its destructor.
    return d->ui;
}

const QList<ParameterPanel*>& MainWindow::parameterPanels() const {
    return d->ui->parameterPanels;
}

OpenFileManager* MainWindow::openFileManager() const {
    // Null once the destructor has deleted the manager; the window remains the owner.
    return d->openFileManager;
}

ImageLoader* MainWindow::imageLoader() const {
    return d->imageLoader;
}

PresetManager* MainWindow::presetManager() const {
    return d->presetManager;
}

QUndoGroup* MainWindow::undoGroup() const {
    return d->undoGroup;
}

SharedLmvImage MainWindow::currentImage() const {
    // This is the image being edited, not the manager's selection. It is null from the moment the
    // old file is released until the next one is set.
    return d->editing->image();
}

QMenu* MainWindow::recentFilesMenu() const {
    // The recent files are created near the end of the constructor, so this must not be called by
    // anything that runs earlier.
    return d->recentFiles->menu();
}

GlobalOperationsManager* MainWindow::globalOperationsManager() const {
    return d->globalOpsManager;
}
