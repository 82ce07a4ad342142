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
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>
#include <QUndoGroup>
#include <QUndoStack>
#include <QXmlStreamReader>

#include "AppStateManager.h"
#include "CategoryBroadcaster.h"
#include "Environment.h"
#include "FaceSelectionWidget.h"
#include "ImageLoader.h"
#include "LookFile.h"
#include "LookGroup.h"
#include "LooksViewWidget.h"
#include "MainWindowForm.h"
#include "OpenFileBrowserWidget.h"
#include "OpenFileManager.h"
#include "PageItemWidget.h"
#include "PresetFileSystemSynchronizer.h"
#include "PresetManager.h"
#include "QFileChecks.h"
#include "QLMVParams.h"
#include "QuickCorrectWidget.h"
#include "Startup.h"
#include "ToolPresetWidget.h"
#include "apptrack.h"

static void initMainWindowResources() {
    Q_INIT_RESOURCE(window_images);
}

namespace {

const char* const kVersion = "5.1.0.3237";

}  // namespace

MainWindow::MainWindow(QLMVPlatform*, QLMVParams*, MainWindowOptions* options, QWidget* parent)
    : QMainWindow(parent) {
    initMainWindowResources();
    m_openFileManager = new OpenFileManager(this, 1);
    m_options = options;
    ui = new Ui::MainWindow;
    m_presetManager = new PresetManager();
    m_undoGroup = new QUndoGroup(this);
    m_globalOpsManager = new GlobalOperationsManager();
    m_imageLoader = new ImageLoader(true, this);
    m_presetSynchronizer = new PresetFileSystemSynchronizer(this);

    ui->setupUi(this);

    m_imageLoader->setMaxPendingUndloads(0);
    // The window's own operation stays at the bottom of the stack of modal operations.
    m_mainOperation = new GlobalOperationsManager::GlobalOperation{
        [this] { mainApplyClicked(); }, [this] { emit cancelActivated(); }, [] {}, [] {}};
    m_globalOpsManager->addOperation(m_mainOperation);
    updateQuickCorrectButtonVisibility();
    // A tab none of whose panels is part of the program (or shown by its options) is hidden.
    const QWidget* tabContents[3] = {ui->scrollAreaWidgetContentsEdit,
                                     ui->scrollAreaWidgetContentsRetouch,
                                     ui->scrollAreaWidgetContentsLooks};
    for (int i = 0; i < 3; ++i) {
        bool shown = false;
        QLayout* layout = tabContents[i]->layout();
        for (int k = 0; k < layout->count(); ++k)
            shown =
                shown || (layout->itemAt(k)->widget() && !layout->itemAt(k)->widget()->isHidden());
        ui->toolTabWidget->setTabVisible(i, shown);
    }
    loadLooks();
    connectLooksPanel();

    connect(m_openFileManager, &OpenFileManager::openImagesChanged, this,
            [this](QList<SharedLmvImage> images) {
                for (QUndoStack* stack : m_undoGroup->stacks()) m_undoGroup->removeStack(stack);
                for (const SharedLmvImage& image : images)
                    m_undoGroup->addStack(image->undoStack());
            });

    QApplication::setAttribute(Qt::AA_DontShowIconsInMenus, true);

    // Undo and redo come from the undo group and head the Edit menu.
    QAction* undo = m_undoGroup->createUndoAction(this, tr("Undo"));
    undo->setShortcut(QKeySequence::Undo);
    undo->setIcon(ui->undoButton->icon());
    QAction* redo = m_undoGroup->createRedoAction(this, tr("Redo"));
    redo->setShortcut(QKeySequence::Redo);
    redo->setIcon(ui->redoButton->icon());
    if (ui->menuEdit->actions().isEmpty()) {
        ui->menuEdit->addAction(undo);
        ui->menuEdit->addAction(redo);
        ui->menuEdit->addSeparator();
    } else {
        auto* separator = new QAction(this);
        separator->setSeparator(true);
        QAction* first = ui->menuEdit->actions().first();
        ui->menuEdit->insertAction(first, undo);
        ui->menuEdit->insertAction(first, redo);
        ui->menuEdit->insertAction(first, separator);
    }
    ui->undoButton->setDefaultAction(undo);
    ui->redoButton->setDefaultAction(redo);

    removeIlvexButtons();
    ui->closeAndSaveButton->hide();
    ui->progressLabel->setText(QString());

    setWindowFlags(Qt::Window);
    setWindowIcon(QIcon(QStringLiteral(":/images/kestrum-icon.png")));
    setWindowTitle(QStringLiteral("Lumora Kestrum v5 - Retouching 2 Beta"));

    const QList<QScreen*> screens = QGuiApplication::screens();
    m_devicePixelRatio = screens.isEmpty() ? 1.0 : screens.first()->devicePixelRatio();

    if (!m_options->showMenuBar) {
        ui->menubar->setNativeMenuBar(false);
        ui->menubar->clear();
        ui->menubar->hide();
    }

    setupHomeScreen();
    setupFloatingStrengthWidget();
    setHomeScreenVisibility(m_openFileManager->images().isEmpty(), m_options->showMenuBar, false);
    ui->homeScreen->installEventFilter(this);
    ui->homeScreen->viewport()->installEventFilter(this);
    connect(m_openFileManager, &OpenFileManager::openImagesChanged, this,
            [this](QList<SharedLmvImage> images) {
                setHomeScreenVisibility(images.isEmpty(), m_options->showMenuBar, false);
            });

    ui->savePresetMainButton->setVisible(m_options->showSavePresetButton);
    if (!m_options->showRightToolBar) {
        ui->rightToolBarToggle->hide();
        on_rightToolBarToggled(false);
    }
    if (!m_options->showApplyButton) {
        ui->applyButton->hide();
        ui->actionSave->setVisible(false);
        ui->actionSaveAs->setVisible(false);
        ui->actionSaveAndClose->setVisible(false);
    }
    if (!m_options->showSaveAllButton) {
        ui->saveAllButton->hide();
        ui->actionSaveAll->setVisible(false);
    }
    ui->actionHelpQuillan->setVisible(false);
    Environment::setClipartDetectionEnabled(false);
    ui->nUpViewButton->setVisible(m_options->multiPageView);

    // Page display and preloading are queued: they run after every direct handler of a change.
    qRegisterMetaType<QList<SharedLmvImage>>("QList<SharedLmvImage>");
    connect(m_openFileManager, &OpenFileManager::currentPageChanged, this, &MainWindow::showPage,
            Qt::QueuedConnection);
    connect(
        m_openFileManager, &OpenFileManager::requestPreloadImages, this,
        [this](QList<SharedLmvImage> images) { updatePreloadCache(images, true); },
        Qt::QueuedConnection);
    if (m_options->preload)
        connect(
            this, &MainWindow::pageLoaded, this,
            [this](QList<SharedLmvImage> images) { updatePreloadCache(images, false); },
            Qt::QueuedConnection);

    // The open-file browser, navigation and sync.
    if (ui->openFileBrowser) {
        connect(m_openFileManager, &OpenFileManager::openFilesChanged, ui->openFileBrowser,
                &OpenFileBrowserWidget::setOpenFiles);
        connect(m_openFileManager, &OpenFileManager::currentFileIndexChanged, ui->openFileBrowser,
                [this](int index, int, int) { ui->openFileBrowser->setCurrentFileIndex(index); });
        connect(ui->openFileBrowser, &OpenFileBrowserWidget::requestSetCurrentFileIndex,
                m_openFileManager, &OpenFileManager::setCurrentFileIndex);
        connect(ui->openFileBrowser, &OpenFileBrowserWidget::requestNextPage, m_openFileManager,
                &OpenFileManager::selectNextPage);
        connect(ui->openFileBrowser, &OpenFileBrowserWidget::requestPreviousPage, m_openFileManager,
                &OpenFileManager::selectPreviousPage);
    }
    connect(ui->actionNextPage, &QAction::triggered, m_openFileManager,
            &OpenFileManager::selectNextPage);
    connect(ui->actionPreviousPage, &QAction::triggered, m_openFileManager,
            &OpenFileManager::selectPreviousPage);
    connect(ui->actionFirstImage, &QAction::triggered, m_openFileManager,
            &OpenFileManager::selectFirstFile);
    connect(ui->actionLastImage, &QAction::triggered, m_openFileManager,
            &OpenFileManager::selectLastFile);
    connect(ui->actionSync, &QAction::triggered, m_openFileManager,
            &OpenFileManager::synchronizeCurrentPresetForward);
    connect(ui->actionSyncAll, &QAction::triggered, m_openFileManager,
            &OpenFileManager::synchronizeCurrentPresetToAll);
    connect(ui->syncButton, &QPushButton::clicked, m_openFileManager,
            &OpenFileManager::synchronizeCurrentPresetForward);
    connect(ui->syncAllButton, &QPushButton::clicked, m_openFileManager,
            &OpenFileManager::synchronizeCurrentPresetToAll);
    connect(m_presetManager, &PresetManager::categoryPresetGroupChanged, this, [this] {
        QTimer::singleShot(0, m_openFileManager, &OpenFileManager::setCategoryPresetToAll);
    });
    ui->cancelButton->setText(tr("Close"));
    ui->applyButton->setText(m_options->files.size() >= 2 ? tr("Save All") : tr("Save"));

    connect(ui->cancelButton, &QPushButton::clicked, this, &MainWindow::mainCancelClicked);
    connect(ui->applyButton, &QPushButton::clicked, this, &MainWindow::mainApplyClicked);

    // Page grid.
    connect(ui->pageGridView, &PageGridView::requestCurrentImageChange, m_openFileManager,
            [this](int index, QSharedPointer<LmvImage>) {
                m_openFileManager->selectFileByIndexOnCurrentPage(index);
            });
    connect(ui->pageGridView, &PageGridView::activeImageAreaChanged, this,
            &MainWindow::activeImageAreaChanged);
    m_zoomConnection = connect(firstArea(), &ImageArea::zoomChanged, this,
                               &MainWindow::on_activeImageArea_zoomChanged);
    connect(ui->pageGridView, &PageGridView::quickCorrectChanged, this, &MainWindow::quickCorrect);
    connect(ui->quickCorrectWidget, &QuickCorrectWidget::quickCorrectChanged, this,
            &MainWindow::quickCorrect);
    ui->quickCorrectWidget->setQuickCorrectValue(QuickCorrectStrength, 100);

    connectPanels();
    connectFaceSelection();
    connectToolPanels();
    connectLocalTools();
    connectViewButtons();
    connectFilmStrip();

    restoreUiState();
    connect(ui->leftToolBarToggle, SIGNAL(toggled(bool)), this, SLOT(on_leftToolBarToggled(bool)));
    connect(ui->rightToolBarToggle, SIGNAL(toggled(bool)), this,
            SLOT(on_rightToolBarToggled(bool)));

    loadBuiltInPresets();
    setupCropPanel();

    m_imageLoader->setPresetManager(m_presetManager);
    ui->pageGridView->setPresetManager(m_presetManager);
    ui->quickCorrectWidget->setPresetManager(m_presetManager);
    connectPresetsPanel();
    connect(m_openFileManager, &OpenFileManager::currentFileWillChange, m_openFileManager, [this] {
        if (!m_currentImage) return;
        disconnectCurrentImage();
        m_currentImage.reset();
        if (m_openFileManager->images().size() <= 1)
            CategoryBroadcaster::instance()->setCurrentImagePresets(QSharedPointer<Preset>(),
                                                                    QSharedPointer<Preset>());
    });
    connect(m_openFileManager, &OpenFileManager::currentFileIndexChanged, this,
            [this] { setCurrentImage(); });

    QDir().mkpath(Environment::appTrackLocation());
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    m_analyticsConfig =
        new TLConfig(std::string(), Environment::appTrackLocation().toStdString(), "Lumora Kestrum",
                     QCoreApplication::applicationVersion().toStdString(), "v5");
    m_analyticsApp = new TLApp(
        (QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/metrics.db")
            .toStdString());
    m_analyticsApp->Start();

    m_openFileManager->setPresetManager(m_presetManager);
    chooseDefaultPreset();
    setupPeriphery();
    setupEditPanels();
    openStartupFiles();

    QString about = QStringLiteral("test:") + QLatin1String(kVersion);
    const QString cpu = QSysInfo::currentCpuArchitecture();
    if (cpu == QLatin1String("x86_64"))
        about += QStringLiteral(".i");
    else if (cpu == QLatin1String("arm64"))
        about += QStringLiteral(".a.i");
    ui->aboutButton->setText(about);

    setUpShortCuts();

    if (!m_options->showFaceDetection) ui->actionShow_Face_Detection->setVisible(false);
    connect(AppStateManager::instance(), &AppStateManager::faceStateChanged, this, [this] {
        ui->actionShow_Face_Detection->setChecked(AppStateManager::instance()->faceDetectionOn());
    });
    connect(ui->actionShow_Face_Detection, &QAction::triggered, this,
            [](bool checked) { AppStateManager::instance()->setFaceDetectionOn(checked); });

    // The stored view, by clicking its button as a user would.
    switch (QSettings().value(QStringLiteral("ViewMode"), 0).toInt()) {
        case 0:
            ui->singleViewButton->click();
            break;
        case 1:
            ui->doubleViewButton->click();
            break;
        case 2:
            ui->nUpViewButton->click();
            break;
        default:
            break;
    }

    ui->devViewButton->setVisible(m_options->developerMode);
    ui->SaveCropPresetButton->hide();

    m_recentFilesMenu = new QMenu(tr("Open Recent"), this);
    m_recentFilesMenu->setSeparatorsCollapsible(false);
    ui->actionOpenRecent->setMenu(m_recentFilesMenu);
    updateRecentFiles();

    connect(m_openFileManager, &OpenFileManager::closedImageName, this, &MainWindow::closeImage);

    const QStringList session =
        QSettings().value(QStringLiteral("LastSessionImages")).toStringList();
    ui->actionReopenAllPhotos->setEnabled(!session.isEmpty());
    ui->actionReopenAllPhotos->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));

    m_toolPresetWidgets = findChildren<ToolPresetWidget*>();
}

MainWindow::~MainWindow() {
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    updateLastSessionImages();
    delete ui;
    ui = nullptr;
    // The look groups go with the object that holds them, after the panels that list them.
    delete m_copiedParams;
    m_copiedParams = nullptr;
    m_globalOpsManager->removeOperation(m_mainOperation);
    delete m_mainOperation;
    m_mainOperation = nullptr;
    m_globalOpsManager->deleteLater();
    if (m_analyticsApp) {
        m_analyticsApp->Stop();
        if (m_analyticsConfig) m_analyticsConfig->WriteJsonFile(m_analyticsApp, true);
    }
    QSettings settings;
    settings.setValue(QStringLiteral("WindowGemetry"), saveGeometry());
    settings.setValue(QStringLiteral("WindowState"), saveState(0));
    disconnectCurrentImage();
    m_currentImage.reset();
    m_loadedPageImages.clear();
    // Children that hold images go before the registry their presets belong to.
    delete m_openFileManager;
    m_openFileManager = nullptr;
    delete m_imageLoader;
    m_imageLoader = nullptr;
    delete m_presetSynchronizer;
    m_presetSynchronizer = nullptr;
    if (m_homeScreenItem && !m_homeScreenItem->scene()) delete m_homeScreenItem;
    delete m_presetManager;
    delete m_analyticsApp;
    delete m_analyticsConfig;
    delete m_options;
}

void MainWindow::loadBuiltInPresets() {
    m_presetSynchronizer->setBuiltInPresetFiles(
        PresetFileSystemSynchronizer::defaultBuiltInPresetFiles());
    m_presetSynchronizer->setSynchronizedPresetManager(m_presetManager);
    m_presetSynchronizer->watch();
    const QString moved = m_presetSynchronizer->movedCategoryGroup();
    if (moved.isEmpty()) return;
    QTimer::singleShot(0, this, [this, moved] {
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

void MainWindow::chooseDefaultPreset() {
    const QString name = m_options->useChosenPreset ? m_options->chosenPresetName : QString();
    SharedPreset chosen;
    if (!name.isEmpty()) {
        chosen = m_presetManager->preset(name);
        if (!chosen) {
            qDebug() << "Chosen preset not found:" << name;
            chosen = m_presetManager->theVeryFirstPreset();
        }
    } else {
        SharedPreset candidate;
        QFile file(Environment::getLastPresetFilePath());
        if (file.exists() && openRegularFile(file, QIODevice::Text)) {
            QXmlStreamReader reader(&file);
            while (reader.readNextStartElement()) {
                if (reader.name() == QLatin1String("profile")) {
                    candidate = Preset::fromXml(reader, false, false, 1.0f);
                    if (reader.hasError()) candidate.reset();
                } else {
                    reader.skipCurrentElement();
                }
            }
        }
        if (candidate) {
            chosen =
                m_presetManager->findMatchingToParams(candidate->paramsStack(), PresetType::none);
            if (!chosen) chosen = candidate;
        } else {
            chosen = m_presetManager->theVeryFirstPreset();
        }
    }
    // Without any usable preset new images would have nothing to be corrected with.
    if (!chosen) {
        qDebug() << "No presets loaded";
        m_isValid = false;
        QCoreApplication::exit(2);
        return;
    }
    m_openFileManager->setDefaultPreset(chosen);
}

void MainWindow::openStartupFiles() {
    QStringList opened;
    const QStringList& files = m_options->files;
    if (m_isValid && !files.isEmpty()) {
        opened = OpenFileManager::supportedFileList(files);
        if (opened.size() < files.size()) {
            QStringList unsupported;
            for (const QString& path : files)
                if (!opened.contains(path)) unsupported << path;
            unsupportedFilesDialog(opened.isEmpty()
                                       ? tr("Files are in unsupported format, the application "
                                            "will close")
                                       : tr("One or more files are in unsupported format"),
                                   unsupported);
        }
        if (opened.isEmpty()) {
            qDebug() << "Files are in unsupported format";
            m_isValid = false;
            QCoreApplication::exit(2);
        } else {
            m_analyticsApp->EventTrackNum("import", "image_opened", opened.size());
            m_openFileManager->setFiles(opened);
        }
    }
    // A job prepared before start opens when no files were given.
    if (m_isValid && m_options->jobMode && files.isEmpty() &&
        !m_options->jobConfiguration.presetName.isEmpty()) {
        configureJob(m_options->jobConfiguration);
        opened = m_openFileManager->files();
    }
    const bool any = !opened.isEmpty();
    ui->actionSync->setEnabled(any);
    ui->actionSyncAll->setEnabled(any);
    ui->syncButton->setEnabled(any);
    ui->syncAllButton->setEnabled(any);
    updateMenuItemsEnabled(any);
    connect(m_openFileManager, &OpenFileManager::currentFileIndexChanged, this,
            &MainWindow::updateSyncStates);
    connect(m_openFileManager, &OpenFileManager::openImagesChanged, this,
            &MainWindow::updateSyncStates);
}

void MainWindow::updateSyncStates() {
    const int i = m_openFileManager->currentFileIndex();
    const int n = m_openFileManager->images().size();
    const bool forward = i >= 0 && i < n - 1;
    const bool all = i >= 0 && i < n;
    ui->actionSync->setEnabled(forward);
    ui->syncButton->setEnabled(forward);
    ui->actionSyncAll->setEnabled(all);
    ui->syncAllButton->setEnabled(all);
    updateMenuItemsEnabled(i >= 0);
    if (i < 0 && ui->looksViewWidget)
        ui->looksViewWidget->startThumbnailsProcessing(QString(), nullptr);
}

void MainWindow::connectViewButtons() {
    connect(ui->actionSingleView, &QAction::triggered, ui->singleViewButton,
            &QAbstractButton::click);
    connect(ui->actionDualView, &QAction::triggered, ui->doubleViewButton, &QAbstractButton::click);
    connect(ui->actionSixUpView, &QAction::triggered, ui->nUpViewButton, &QAbstractButton::click);

    connect(ui->zoomInButton, &QPushButton::clicked, ui->zoomInButton,
            [this] { firstArea()->zoomIn(QPoint(0, 0)); });
    connect(ui->zoomOutButton, &QPushButton::clicked, ui->zoomOutButton,
            [this] { firstArea()->zoomOut(QPoint(0, 0)); });

    auto currentZoomMode = [this] {
        return ui->zoomToFillButton->isChecked() ? AbstractImageArea::ZOOM_FILL
                                                 : firstArea()->zoomMode();
    };
    connect(ui->singleViewButton, &QPushButton::clicked, ui->singleViewButton,
            [this, currentZoomMode] {
                emit pageSizeChanged(1);
                ui->pageGridView->setActiveViewMode(ImageArea::VIEW_SINGLE);
                firstArea()->resetPreviewSlider();
                ui->zoomLockButton->setEnabled(false);
                ui->toggleQuickCorrectButton->setEnabled(false);
                QTimer::singleShot(0, ui->pageGridView, [this, currentZoomMode] {
                    ui->pageGridView->setZoomMode(currentZoomMode());
                });
                QSettings().setValue(QStringLiteral("ViewMode"), 0);
            });
    connect(ui->doubleViewButton, &QPushButton::clicked, ui->doubleViewButton,
            [this, currentZoomMode] {
                emit pageSizeChanged(1);
                ui->pageGridView->setActiveViewMode(ImageArea::VIEW_DOUBLE);
                ui->zoomLockButton->setEnabled(false);
                ui->toggleQuickCorrectButton->setEnabled(false);
                ui->pageGridView->setZoomMode(currentZoomMode());
                QSettings().setValue(QStringLiteral("ViewMode"), 1);
            });
    connect(ui->nUpViewButton, &QPushButton::clicked, ui->nUpViewButton, [this, currentZoomMode] {
        emit pageSizeChanged(6);
        ui->pageGridView->toggleZoomLock(ui->zoomLockButton->isChecked());
        ui->zoomLockButton->setEnabled(true);
        ui->toggleQuickCorrectButton->setEnabled(true);
        ui->toggleQuickCorrectButton->setChecked(
            QSettings().value(QStringLiteral("ShowAllQuickCorrect"), false).toBool());
        ui->pageGridView->setZoomMode(currentZoomMode());
        QSettings().setValue(QStringLiteral("ViewMode"), 2);
    });
    connect(ui->viewResetButton, &QPushButton::clicked, ui->viewResetButton, [this] {
        ui->singleViewButton->setChecked(true);
        emit pageSizeChanged(1);
        ui->pageGridView->setActiveViewMode(ImageArea::VIEW_SINGLE);
        ui->zoomLockButton->setEnabled(false);
        ui->toggleQuickCorrectButton->setEnabled(false);
        QTimer::singleShot(100, ui->pageGridView, [this] { firstArea()->centerPreviewSlider(); });
        QSettings().setValue(QStringLiteral("ViewMode"), 0);
    });

    connect(this, &MainWindow::pageSizeChanged, m_openFileManager, &OpenFileManager::setPageSize);
    connect(this, &MainWindow::pageSizeChanged, this, [this](int n) {
        ui->closeAndSaveButton->setText(n > 1 ? tr("Save/Next Page") : tr("Close and Save"));
    });
    connect(this, &MainWindow::pageSizeChanged, this, [this](int n) {
        ui->actionNextPage->setText(tr("Next Image(s)", "", n));
        ui->actionPreviousPage->setText(tr("Previous Image(s)", "", n));
    });
}

void MainWindow::onCropModeChange(bool enabled, bool userTriggered) {
    AbstractImageArea::DisplayMode mode;
    if (enabled) {
        if (userTriggered) {
            QSettings settings;
            settings.setValue(QStringLiteral("LastViewModeBeforeCropping"),
                              settings.value(QStringLiteral("ViewMode"), 0).toInt());
        }
        ui->zoomToFillButton->setChecked(false);
        firstArea()->setZoomMode(AbstractImageArea::ZOOM_FIT);
        ui->singleViewButton->click();
        mode = AbstractImageArea::SHOW_EDITED;
    } else {
        if (userTriggered &&
            QSettings().value(QStringLiteral("LastViewModeBeforeCropping"), 0).toInt() == 2) {
            ui->nUpViewButton->setEnabled(true);
            ui->nUpViewButton->click();
        }
        mode = AbstractImageArea::SHOW_SPLIT;
    }
    firstArea()->setDisplayMode(mode);
    toggleZoomControls(!enabled);
    for (QWidget* w :
         {static_cast<QWidget*>(ui->zoomIcon), static_cast<QWidget*>(ui->singleViewButton),
          static_cast<QWidget*>(ui->doubleViewButton), static_cast<QWidget*>(ui->nUpViewButton),
          static_cast<QWidget*>(ui->viewResetButton), static_cast<QWidget*>(ui->zoomInButton),
          static_cast<QWidget*>(ui->zoomOutButton), static_cast<QWidget*>(ui->zoomToFillButton),
          static_cast<QWidget*>(ui->clippingWarningButton)})
        w->setEnabled(!enabled);
    ui->actionDualView->setEnabled(!enabled);
    ui->actionSingleView->setEnabled(!enabled);
    ui->actionSixUpView->setEnabled(!enabled);
    if (ui->faceSelectionWidget) {
        ui->faceSelectionWidget->toggleFaceSelectionEnabled(!enabled);
        ui->faceSelectionWidget->setSuspendFaceAddition(enabled);
    }
}

ImageArea* MainWindow::firstArea() const {
    return ui->pageGridView->pageItems().first()->imageArea();
}

ImageArea* MainWindow::activeArea() const {
    PageItemWidget* active = ui->pageGridView->activePageItem();
    return active ? active->imageArea() : firstArea();
}
