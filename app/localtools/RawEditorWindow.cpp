/*
 * Lets the user develop RAW photographs in a modal window that works on copies, so the given
 * images keep their own settings until the caller takes the result. setImages makes the copies and
 * hands them to the file manager, whose signals drive two paths: displayPage queues loading and
 * showing, while setCurrentImage waits for the copy to be Synced and then binds the panel to it.
 * Panel edits go into the current copy through updateCurrentImageRawSettings, and state changes of
 * the copy come back through updateControls. Closing emits closed() with the map from sources to
 * copies, or an empty one unless Open was pressed.
 */
#include "RawEditorWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <string>

#include "Environment.h"
#include "FilmStripWidget.h"
#include "Futures.h"
#include "ImageArea.h"
#include "ImageLoader.h"
#include "OpenFileBrowserWidget.h"
#include "OpenFileManager.h"
#include "PageGridView.h"
#include "PageItemWidget.h"
#include "QLMVPlatform.h"
#include "RAWWidget.h"

namespace {

// Form is no QObject and has no tr() of its own; the fixed context keeps its texts together with
// those of the window in the translation files.
QString trEditor(const char* text) {
    return QCoreApplication::translate("RawEditorWindow", text);
}

}  // namespace

// Holds plain pointers without owning them: the widgets and actions belong to their Qt parents, so
// destroying a Form deletes none of them.
struct RawEditorWindow::Form {
    QAction* actionSync = nullptr;
    QAction* actionCopySettings = nullptr;
    QAction* actionPasteSettings = nullptr;
    QMenuBar* menubar = nullptr;
    QMenu* menuEdit = nullptr;
    QWidget* centralwidget = nullptr;
    QGroupBox* topToolbar = nullptr;
    QLabel* rawModeLabel = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* syncTopButton = nullptr;
    QPushButton* openButton = nullptr;
    QFrame* mainFrame = nullptr;
    QFrame* frame_2 = nullptr;
    PageGridView* pageGridView = nullptr;
    FilmStripWidget* filmStripWidget = nullptr;
    QFrame* rightToolBar = nullptr;
    RAWWidget* RawWidget = nullptr;
    QFrame* frame = nullptr;
    OpenFileBrowserWidget* openFileBrowser = nullptr;
    QPushButton* syncButton = nullptr;

    void setupUi(QMainWindow* w) {
        w->setObjectName(QStringLiteral("RawEditorWindow"));
        w->setAccessibleName(QStringLiteral("RawEditorWindow"));
        w->setWindowModality(Qt::ApplicationModal);
        w->resize(1027, 659);

        actionSync = new QAction(w);
        actionSync->setObjectName(QStringLiteral("actionSync"));
        actionCopySettings = new QAction(w);
        actionCopySettings->setObjectName(QStringLiteral("actionCopySettings"));
        actionPasteSettings = new QAction(w);
        actionPasteSettings->setObjectName(QStringLiteral("actionPasteSettings"));
        // Stays off until on_actionCopySettings_triggered has stored a record to paste.
        actionPasteSettings->setEnabled(false);

        centralwidget = new QWidget(w);
        centralwidget->setObjectName(QStringLiteral("centralwidget"));
        auto* central = new QVBoxLayout(centralwidget);
        central->setSpacing(0);
        central->setContentsMargins(0, 0, 0, 0);

        topToolbar = new QGroupBox(centralwidget);
        topToolbar->setObjectName(QStringLiteral("topToolbar"));
        topToolbar->setFixedHeight(50);
        auto* top = new QHBoxLayout(topToolbar);
        top->setSpacing(5);
        top->setContentsMargins(10, 0, 0, 0);
        rawModeLabel = new QLabel(topToolbar);
        rawModeLabel->setObjectName(QStringLiteral("rawModeLabel"));
        QFont bold = rawModeLabel->font();
        bold.setWeight(75);
        rawModeLabel->setFont(bold);
        top->addWidget(rawModeLabel);
        top->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        cancelButton = new QPushButton(topToolbar);
        cancelButton->setObjectName(QStringLiteral("cancelButton"));
        syncTopButton = new QPushButton(topToolbar);
        syncTopButton->setObjectName(QStringLiteral("syncTopButton"));
        openButton = new QPushButton(topToolbar);
        openButton->setObjectName(QStringLiteral("openButton"));
        for (QPushButton* b : {cancelButton, syncTopButton, openButton}) {
            b->setProperty("standardButton", true);
            b->setProperty("buttonType", b == openButton ? QStringLiteral("primary")
                                                         : QStringLiteral("secondary"));
            top->addWidget(b);
        }
        central->addWidget(topToolbar);

        mainFrame = new QFrame(centralwidget);
        mainFrame->setObjectName(QStringLiteral("mainFrame"));
        mainFrame->setFrameShape(QFrame::NoFrame);
        auto* main = new QHBoxLayout(mainFrame);
        main->setSpacing(0);
        main->setContentsMargins(0, 0, 0, 0);
        frame_2 = new QFrame(mainFrame);
        frame_2->setObjectName(QStringLiteral("frame_2"));
        auto* left = new QVBoxLayout(frame_2);
        left->setSpacing(1);
        left->setContentsMargins(0, 0, 0, 0);
        pageGridView = new PageGridView(frame_2);
        pageGridView->setObjectName(QStringLiteral("pageGridView"));
        pageGridView->setFocusPolicy(Qt::StrongFocus);
        pageGridView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The stretch factor gives the spare height to the grid, while the film strip keeps the
        // height it asks for.
        left->addWidget(pageGridView, 1);
        filmStripWidget = new FilmStripWidget(frame_2);
        filmStripWidget->setObjectName(QStringLiteral("filmStripWidget"));
        left->addWidget(filmStripWidget);
        main->addWidget(frame_2, 1);
        rightToolBar = new QFrame(mainFrame);
        rightToolBar->setObjectName(QStringLiteral("rightToolBar"));
        rightToolBar->setFixedWidth(312);
        auto* right = new QVBoxLayout(rightToolBar);
        RawWidget = new RAWWidget(rightToolBar);
        RawWidget->setObjectName(QStringLiteral("RawWidget"));
        right->addWidget(RawWidget);
        // Takes up the height left under the panel, which keeps the panel at the top of the
        // column.
        right->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
        main->addWidget(rightToolBar);
        central->addWidget(mainFrame, 1);

        frame = new QFrame(centralwidget);
        frame->setObjectName(QStringLiteral("frame"));
        frame->setFixedHeight(34);
        auto* bottom = new QHBoxLayout(frame);
        bottom->setSpacing(8);
        bottom->setContentsMargins(8, 2, 8, 2);
        openFileBrowser = new OpenFileBrowserWidget(frame);
        openFileBrowser->setObjectName(QStringLiteral("openFileBrowser"));
        bottom->addWidget(openFileBrowser);
        syncButton = new QPushButton(frame);
        syncButton->setObjectName(QStringLiteral("syncButton"));
        syncButton->setFlat(true);
        bottom->addWidget(syncButton);
        bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        central->addWidget(frame);
        w->setCentralWidget(centralwidget);

        menubar = new QMenuBar(w);
        menubar->setObjectName(QStringLiteral("menubar"));
        menuEdit = new QMenu(menubar);
        menuEdit->setObjectName(QStringLiteral("menuEdit"));
        w->setMenuBar(menubar);
        menubar->addAction(menuEdit->menuAction());
        menuEdit->addAction(actionCopySettings);
        menuEdit->addAction(actionPasteSettings);
        menuEdit->addAction(actionSync);

        // Builds each accessible name from the object name, for example
        // "RawEditorWindow/syncButton", so it has to run after the setObjectName calls above.
        for (QWidget* named : std::initializer_list<QWidget*>{
                 rawModeLabel, cancelButton, syncTopButton, openButton, pageGridView,
                 filmStripWidget, RawWidget, openFileBrowser, syncButton, menubar, menuEdit})
            named->setAccessibleName(QStringLiteral("RawEditorWindow/") + named->objectName());

        // Comes last because it writes into widgets and actions that must all exist by then.
        retranslateUi(w);
    }

    void retranslateUi(QMainWindow* w) {
        w->setWindowTitle(trEditor("Lumora Raw Editor"));
        actionSync->setText(trEditor("S&ync Settings"));
        actionSync->setToolTip(trEditor("Apply current settings to all remaining photos"));
        // The key sequences go through translation as well, so a language can supply its own. The
        // text must stay one that QKeySequence can parse.
        actionSync->setShortcut(QKeySequence(trEditor("Ctrl+Shift+V")));
        actionCopySettings->setText(trEditor("&Copy Settings"));
        actionCopySettings->setToolTip(trEditor("Copy current settings"));
        actionCopySettings->setShortcut(QKeySequence(trEditor("Ctrl+C")));
        actionPasteSettings->setText(trEditor("&Paste Settings"));
        actionPasteSettings->setToolTip(trEditor("Paste settings to current image"));
        actionPasteSettings->setShortcut(QKeySequence(trEditor("Ctrl+V")));
        menuEdit->setTitle(trEditor("&Edit"));
        rawModeLabel->setText(trEditor("Raw Editor"));
        cancelButton->setText(trEditor("Cancel"));
        syncTopButton->setText(trEditor("Synchronize"));
        openButton->setText(trEditor("Open"));
        syncButton->setText(trEditor("Sync Settings"));
        syncButton->setToolTip(
            trEditor("<html><head/><body><p>Apply current settings to all "
                     "remaining photos</p></body></html>"));
    }
};

// Wires the file manager, the panel and the buttons together. The loader and the file manager are
// children of the window, and the destructor moves both away before the base class would delete
// its children. The load chain starts as a finished future, so the first displayPage has nothing
// to wait for.
RawEditorWindow::RawEditorWindow(QWidget* parent)
    : QMainWindow(parent),
      m_fileManager(new OpenFileManager(this, 1)),
      m_imageLoader(new ImageLoader(false, this)),
      m_loadChain(Futures::finished()) {
    setWindowFlags(Qt::Dialog);
    ui = std::make_unique<Form>();
    ui->setupUi(this);
    // On a screen smaller than that the window takes the screen's free area.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        resize(size().boundedTo(screen->availableSize()));
    // Connected by hand, since the form does not call connectSlotsByName. Adding that call would
    // connect these on_..._triggered slots a second time, and each action would run twice.
    connect(ui->actionCopySettings, &QAction::triggered, this,
            &RawEditorWindow::on_actionCopySettings_triggered);
    connect(ui->actionPasteSettings, &QAction::triggered, this,
            &RawEditorWindow::on_actionPasteSettings_triggered);
    if (Environment::getLMVProductID() == QLatin1String("LumoraQuorvixPlugin"))
        setWindowTitle(QStringLiteral("%1 %2").arg(QCoreApplication::applicationName(),
                                                   trEditor("Raw Editor")));
    makeShortcuts();
    ui->pageGridView->setVisibleAllQuickCorrectButtons(false, false);

    OpenFileBrowserWidget* browser = ui->openFileBrowser;
    connect(m_fileManager, &OpenFileManager::openFilesChanged, browser,
            &OpenFileBrowserWidget::setOpenFiles);
    // The signal carries three numbers and the browser takes just the first, hence the lambda.
    connect(m_fileManager, &OpenFileManager::currentFileIndexChanged, browser,
            [browser](int index, int, int) { browser->setCurrentFileIndex(index); });
    connect(browser, &OpenFileBrowserWidget::requestSetCurrentFileIndex, m_fileManager,
            &OpenFileManager::setCurrentFileIndex);
    connect(browser, &OpenFileBrowserWidget::requestNextPage, m_fileManager,
            &OpenFileManager::selectNextPage);
    connect(browser, &OpenFileBrowserWidget::requestPreviousPage, m_fileManager,
            &OpenFileManager::selectPreviousPage);

    // Lets go of the old copy before the index moves. From here until setCurrentImage binds the
    // next one, m_currentImage is null and a panel edit is dropped instead of landing on the wrong
    // photograph.
    connect(m_fileManager, &OpenFileManager::currentFileWillChange, this, [this] {
        if (m_currentImage) {
            disconnectCurrentImage();
            m_currentImage.reset();
        }
    });
    connect(m_fileManager, &OpenFileManager::currentFileIndexChanged, this,
            &RawEditorWindow::setCurrentImage);
    connect(m_fileManager, &OpenFileManager::currentPageChanged, this,
            &RawEditorWindow::displayPage);
    connect(ui->RawWidget, &RAWWidget::changed, this,
            &RawEditorWindow::updateCurrentImageRawSettings);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QWidget::close);
    // The flag must be set before close(), because closeEvent reads it to decide what to report.
    // Cancel and Escape call close() alone and so report no changes.
    connect(ui->openButton, &QPushButton::clicked, this, [this] {
        m_accepted = true;
        close();
    });
    connect(ui->syncTopButton, &QPushButton::clicked, m_fileManager,
            &OpenFileManager::synchronizeCurrentRawSettingsForward);
    connect(ui->syncButton, &QPushButton::clicked, m_fileManager,
            &OpenFileManager::synchronizeCurrentRawSettingsForward);
    connect(ui->actionSync, &QAction::triggered, m_fileManager,
            &OpenFileManager::synchronizeCurrentRawSettingsForward);
    connect(m_fileManager, &OpenFileManager::currentFileIndexChanged, this,
            [this](int index, int, int) { updateSyncControls(index); });
    ui->filmStripWidget->setFileManager(m_fileManager);
    // The editor works on the photographs it was given: the strip opens no files here.
    if (auto* open = ui->filmStripWidget->findChild<QPushButton*>(QStringLiteral("openPushButton")))
        open->hide();
    // No file is current yet; -1 switches the sync controls off until the manager reports an
    // index.
    updateSyncControls(-1);
}

// Takes the window apart in a fixed order: signals first, then the views, then the copies, while
// the loader and the file manager live on for a while without the window.
RawEditorWindow::~RawEditorWindow() {
    disconnectCurrentImage();
    m_currentImage.reset();
    ui.reset();
    // The views go before the copies' display models.
    delete centralWidget();
    // The copies are unloaded through the loader, which goes once they are; the list goes later.
    // Both belong to the application meanwhile, which frees them if it ends first.
    ImageLoader* loader = m_imageLoader;
    m_imageLoader = nullptr;
    // As a child of the window the loader would be deleted at the end of this destructor, with its
    // unloads possibly still running. The new parent keeps it alive past that point.
    loader->setParent(QCoreApplication::instance());
    // Starts with a finished future, so the list is not empty even when there are no copies.
    QList<QFuture<void>> unloads{Futures::finished()};
    for (const SharedLmvImage& copy : m_copies) {
        copy->disconnect(this);
        // The photographs' thumbnails are theirs again: a development still running draws none.
        copy->stopThumbnails();
        unloads << loader->unloadForDisplay(copy);
    }
    // Both outcomes lead to deleteLater, so the loader also goes when the unloads end in a
    // cancellation.
    Futures::onSettled(
        Futures::whenAllSettled(unloads, loader), loader,
        [loader](const QFuture<void>&) { loader->deleteLater(); },
        [loader] { loader->deleteLater(); });
    // Its signals are connected to lambdas and slots that use this window, so they are cut before
    // the manager outlives it. deleteLater postpones the deletion to the event loop.
    m_fileManager->disconnect(this);
    m_fileManager->setParent(QCoreApplication::instance());
    m_fileManager->deleteLater();
    m_fileManager = nullptr;
}

void RawEditorWindow::makeShortcuts() {
    // The action belongs to the widget it serves and is deleted with it. The context decides where
    // the key works: in the whole window, or just while the focus is in that widget or one of its
    // children.
    auto add = [this](QWidget* owner, const QKeySequence& key, Qt::ShortcutContext context,
                      auto&& effect) {
        auto* action = new QAction(owner);
        action->setShortcut(key);
        action->setShortcutContext(context);
        owner->addAction(action);
        connect(action, &QAction::triggered, this, effect);
    };
    OpenFileManager* files = m_fileManager;
    add(this, QKeySequence(Qt::Key_Escape), Qt::WindowShortcut, [this] { close(); });
    // The plain arrows are limited to the grid so that the panel's sliders and spin boxes keep
    // them for their own use. The Shift combinations below work throughout the window.
    add(ui->pageGridView, QKeySequence(Qt::Key_Right), Qt::WidgetWithChildrenShortcut,
        [files] { files->selectNextFile(); });
    add(ui->pageGridView, QKeySequence(Qt::Key_Left), Qt::WidgetWithChildrenShortcut,
        [files] { files->selectPreviousFile(); });
    add(this, QKeySequence(Qt::SHIFT + Qt::Key_Right), Qt::WindowShortcut,
        [files] { files->selectNextPage(); });
    add(this, QKeySequence(Qt::SHIFT + Qt::Key_Left), Qt::WindowShortcut,
        [files] { files->selectPreviousPage(); });
    add(this, QKeySequence(Qt::SHIFT + Qt::Key_Up), Qt::WindowShortcut,
        [files] { files->selectFirstPage(); });
    add(this, QKeySequence(Qt::SHIFT + Qt::Key_Down), Qt::WindowShortcut,
        [files] { files->selectLastPage(); });
    // The menu's actions carry Sync, Copy and Paste for the whole window.
    addAction(ui->actionSync);
    addAction(ui->actionCopySettings);
    addAction(ui->actionPasteSettings);
}

// Makes the first image current; with an empty list the null image means that no index is set.
void RawEditorWindow::setImages(QList<SharedLmvImage> images) {
    setImages(images, images.isEmpty() ? SharedLmvImage() : images.first());
}

// Replaces the photographs with fresh copies and remembers which copy belongs to which source in
// m_copies, the map that closeEvent reports.
void RawEditorWindow::setImages(QList<SharedLmvImage> images, SharedLmvImage current) {
    m_copies.clear();
    QList<SharedLmvImage> copies;
    for (const SharedLmvImage& source : images) {
        SharedLmvImage copy(new LmvImage(source->filePath(), nullptr));
        copy->setPreset(source->preset(), QString(), NoPush);
        // The record is duplicated, not shared, so edits in this window do not reach the source. A
        // source without a record yields a copy without one, and its first edit then starts from
        // the platform's defaults.
        if (const QSharedPointer<LMVRAWParams> raw = source->rawParams()) {
            auto record = QSharedPointer<LMVRAWParams>::create(*raw);
            record->bPreviewQuality = true;
            copy->setCorrectionParamsRaw(record);
        }
        copies << copy;
        m_copies.insert(source, copy);
    }
    m_fileManager->removeAllImages();
    m_fileManager->addImages(copies, false);
    if (current) {
        // Copies and sources are in the same order, so the position of the source is also that of
        // its copy. The search compares identity, not file paths; an image that is not in the list
        // gives -1.
        int position = -1;
        for (int i = 0; i < images.size(); ++i)
            if (images.at(i).data() == current.data()) {
                position = i;
                break;
            }
        m_fileManager->setCurrentFileIndex(position);
    }
}

// Shows the first image of the page, one display after another. Each call waits for the end of the
// previous one and leaves its own end as the next one's start: with pages A, B and C in quick
// succession, B starts once A has ended, and C once B has.
void RawEditorWindow::displayPage(const QList<SharedLmvImage>& images) {
    if (images.isEmpty()) return;
    const SharedLmvImage image = images.first();
    Futures::CompletionHandle end;
    // A cancelled display does not hold back the ones queued behind it.
    const QFuture<void> before = Futures::afterSettled(m_loadChain, this);
    // Must come after the old chain was read above, or the display would wait for its own end.
    // Every path below finishes or cancels this handle; one that did neither would hold up all
    // later pages.
    m_loadChain = end.future();
    Futures::onSettled(
        before, this,
        [this, image, end](const QFuture<void>&) mutable {
            ui->pageGridView->displayImages({image}, 1, 1, ImageArea::VIEW_SINGLE);
            // The grid makes its cells on the first display.
            ui->pageGridView->setVisibleAllQuickCorrectButtons(false, false);
            ui->pageGridView->setCurrentImage(image);
            // Set before loading starts; finishDisplay moves the copy on to ShownLoaded. The
            // lambdas hold the image by value, which keeps it alive until then.
            image->setVisibilityStatus(LmvImage::ShownLoading);
            // A cancelled load skips finishDisplay, so m_shownImage still names the earlier copy,
            // which is unloaded after the next display that succeeds.
            Futures::onSettled(
                m_imageLoader->loadForDisplay(image), this,
                [this, image, end](const QFuture<void>&) mutable {
                    finishDisplay(image);
                    end.finish();
                },
                [end]() mutable { end.cancel(); });
        },
        [end]() mutable { end.cancel(); });
}

void RawEditorWindow::finishDisplay(const SharedLmvImage& image) {
    image->setVisibilityStatus(LmvImage::ShownLoaded);
    const QList<PageItemWidget*> cells = ui->pageGridView->pageItems();
    // Without a cell or an image area there is no view to set up, but the panel and the
    // bookkeeping below are still brought up to date.
    if (!cells.isEmpty()) {
        if (ImageArea* area = cells.first()->imageArea()) {
            area->setDisplayMode(AbstractImageArea::SHOW_ORIGINAL);
            area->setOverlayTarget(AbstractImageArea::OVERLAY_ORIGINAL);
            area->enableWheelEvents(false);
            area->setZoomMode(AbstractImageArea::ZOOM_FIT);
        }
    }
    updateRawWidget();
    // The copy shown before goes out of memory; a page shown again stays.
    if (m_shownImage && m_shownImage != image) {
        // After A, finishing B hides A and hands it to the loader for unloading. On the very first
        // display m_shownImage is null and nothing is unloaded.
        m_shownImage->setVisibilityStatus(LmvImage::Hidden);
        m_imageLoader->unloadLater(m_shownImage);
    }
    m_shownImage = image;
}

// Serves two signals: the manager's change of index, and the load status of a copy that was not
// ready at that time. It asks the manager for the current image each time, so a late signal from a
// copy that is no longer current acts on the one that is.
void RawEditorWindow::setCurrentImage() {
    const SharedLmvImage image = m_fileManager->currentImage();
    if (!image) return;
    if (image->loadStatus() == LmvImage::Synced) {
        // Assigned before connectCurrentImage, which takes the image from this member.
        m_currentImage = image;
        ui->pageGridView->setCurrentImage(image);
        connectCurrentImage();
        disconnect(image.data(), &LmvImage::requestLoadStatusChange, this,
                   &RawEditorWindow::setCurrentImage);
    } else {
        // The status can change several times before Synced, and each call comes through here
        // again; UniqueConnection keeps that from adding further connections. It works because the
        // slot is a member function, which it would not with a lambda.
        connect(image.data(), &LmvImage::requestLoadStatusChange, this,
                &RawEditorWindow::setCurrentImage, Qt::UniqueConnection);
    }
}

void RawEditorWindow::connectCurrentImage() {
    // Connecting on top of existing connections would run each handler twice per signal, so the
    // old ones are removed first.
    if (!m_imageConnections.isEmpty()) {
        disconnectCurrentImage();
        qDebug() << "RawEditorWindow::connectCurrentImage : Already connected";
    }
    LmvImage* image = m_currentImage.data();
    // Follows changes to the copy's RAW settings from whatever source, such as a paste.
    // readParamsRaw keeps changed() silent, so showing a state does not come back as a new edit.
    m_imageConnections << connect(
        image, &LmvImage::requestStateChange, this,
        [this](SharedLmvImageState state, LmvImage::StateProperties properties) {
            if (properties.testFlag(LmvImage::RAW)) updateControls(state->rawParams);
        });
    // Whether the copy is a RAW file the editor develops decides what its controls show and
    // write: known before the controls are read, as an edit may come before the display settles.
    updateRawProperties();
    updateControls(m_currentImage->rawParams());
    // Once a corrected low-resolution image has arrived, the record's tint and temperature can be
    // shown. Other image types and copies that are not Synced are ignored.
    m_imageConnections << connect(
        image, &LmvImage::requestImageChange, this, [this](LmvImage::ImageTypes types) {
            if (m_currentImage && m_currentImage->loadStatus() == LmvImage::Synced &&
                types.testFlag(LmvImage::LowResCorrected))
                updateRawWidget();
        });
}

// Goes through the stored handles because a connection to a lambda cannot be named by its slot.
// With an empty list it does nothing, so it may be called at any time.
void RawEditorWindow::disconnectCurrentImage() {
    for (const QMetaObject::Connection& c : m_imageConnections) disconnect(c);
    m_imageConnections.clear();
}

void RawEditorWindow::updateControls(QSharedPointer<LMVRAWParams> params) {
    ui->RawWidget->readParamsRaw(params);
}

void RawEditorWindow::updateRawWidget() {
    // Needs both a current copy and its platform object; with either missing, the panel stays as
    // it is.
    if (!m_currentImage || !m_currentImage->platform()) return;
    updateRawProperties();
    ui->RawWidget->postApplyRaw(m_currentImage->rawParams());
}

void RawEditorWindow::updateRawProperties() {
    if (!m_currentImage || !m_currentImage->platform()) return;
    bool isRaw = false;
    std::string camera, lens;
    // A result other than 0 counts as "not RAW", whatever the call wrote into isRaw. The null
    // arguments are properties the panel does not show.
    if (m_currentImage->platform()->getImageProperties(&isRaw, &camera, &lens, nullptr, nullptr,
                                                       nullptr, nullptr, nullptr, nullptr,
                                                       nullptr) != 0)
        isRaw = false;
    ui->RawWidget->setRawProperties(isRaw, QString::fromStdString(camera),
                                    QString::fromStdString(lens));
}

// Turns an edit in the panel into a new record on the current copy. With no copy bound, the edit
// is dropped.
void RawEditorWindow::updateCurrentImageRawSettings() {
    if (!m_currentImage) return;
    auto record = QSharedPointer<LMVRAWParams>::create();
    // Starting from the copy's own record keeps the fields the panel has no control for; the
    // defaults serve a copy that has none yet. Writing into a new object leaves the present record
    // unchanged for anyone else who holds it.
    if (const QSharedPointer<LMVRAWParams> raw = m_currentImage->rawParams())
        *record = *raw;
    else
        QLMVPlatform::initializeDefaultRawParams(record);
    // Set on each edit as in setImages, so that records made from the defaults carry the flag too.
    record->bPreviewQuality = true;
    ui->RawWidget->fillParamsRaw(record);
    m_currentImage->setCorrectionParamsRaw(record);
}

void RawEditorWindow::on_actionCopySettings_triggered() {
    if (!m_currentImage || !m_currentImage->rawParams()) return;
    ui->actionPasteSettings->setEnabled(true);
    // Takes a copy of the values, so editing the photograph afterwards does not alter what will be
    // pasted.
    m_copiedRawParams = QSharedPointer<LMVRAWParams>::create(*m_currentImage->rawParams());
}

void RawEditorWindow::on_actionPasteSettings_triggered() {
    if (!m_currentImage || !m_copiedRawParams) return;
    // Each paste gets a record of its own. Handing over m_copiedRawParams itself would make
    // photographs share one object with each other and with the stored settings.
    m_currentImage->setCorrectionParamsRaw(
        QSharedPointer<LMVRAWParams>::create(*m_copiedRawParams));
}

void RawEditorWindow::updateSyncControls(int index) {
    // Sync runs forward, so it needs a file after the current one. With 3 files it is on for index
    // 0 and 1 and off for 2; index -1 and an empty list turn it off as well.
    const bool following = index >= 0 && index < m_fileManager->images().size() - 1;
    ui->actionSync->setEnabled(following);
    ui->syncButton->setEnabled(following);
    ui->syncTopButton->setEnabled(following);
}

void RawEditorWindow::closeEvent(QCloseEvent* event) {
    // A further close event must not report again, so closed() is emitted once per window. The
    // first close without Open, the title bar's included, hands out an empty Changes.
    if (!m_reported) {
        m_reported = true;
        emit closed(m_accepted ? m_copies : Changes());
        // A closed editor is not shown again.
        deleteLater();
    }
    QMainWindow::closeEvent(event);
}
