// The window's commands of opening (FileOpening opens), recent files, the last session and
// closing, drops and desktop file-open events.

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include "AllocatorTrim.h"
#include "Environment.h"
#include "FileOpening.h"
#include "Futures.h"
#include "ImageLoader.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "MainWindow_p.h"
#include "MessageBoxDialog.h"
#include "OpenFileManager.h"
#include "QLMVPlatform.h"
#include "RecentFiles.h"
#include "Startup.h"
#include "UnreadableFilesReport.h"
#include "UnsavedChanges.h"
#include "WaitingSpinnerWidget.h"
#include "apptrack.h"

void MainWindow::on_actionOpen_triggered() {
    // Job mode chooses a source folder for a job instead.
    if (d->options->jobMode) {
        openJobFolderDialog();
        return;
    }
    d->fileOpening->openFilesDialog();
}

void MainWindow::addFiles(QStringList files, bool append) {
    // Background calculation belongs to the current batch job.
    d->fileOpening->add(files, append, d->options->jobMode && d->jobConfiguration.calcBG);
}

void MainWindow::saveRecentFile(const QString& path) {
    RecentFiles::remember(path);
}

void MainWindow::updateRecentFiles() {
    d->recentFiles->updateMenu();
}

// The path enters the recent list before opening is asked for, so whether the file can be read
// plays no part here.
void MainWindow::openFileByName(const QString& path) {
    saveRecentFile(path);
    updateRecentFiles();
    addFiles({path}, true);
}

void MainWindow::clearRecentFiles() {
    d->recentFiles->clear();
}

void MainWindow::closeImage(const QString& path) {
    saveRecentFile(path);
    updateRecentFiles();
}

void MainWindow::openFile() {
    const QString path = QFileDialog::getOpenFileName(this, tr("Open File"), QString(), QString());
    if (path.isEmpty()) return;
    saveRecentFile(path);
    updateRecentFiles();
}

void MainWindow::updateLastSessionImages() {
    // The menu entry is enabled when rememberSession() returns true; the test of ui lets this run
    // without a form.
    if (d->fileOpening->rememberSession() && d->ui) d->ui->actionReopenAllPhotos->setEnabled(true);
}

void MainWindow::on_actionReopenAllPhotos_triggered() {
    openLastSessionFiles();
}

void MainWindow::openLastSessionFiles() {
    if (!FileOpening::hasSession()) return;
    d->fileOpening->reopenSession();
    // The reopened session is used up: the entry stays off until updateLastSessionImages() enables
    // it on a later close.
    d->ui->actionReopenAllPhotos->setEnabled(false);
}

void MainWindow::on_actionClose_triggered() {
    const SharedLmvImage image = d->openFileManager->currentImage();
    if (!image || d->unsavedChanges->closable({image}).isEmpty()) return;
    // The current image is read a second time because it may have changed while closable() was
    // deciding. The image that was asked about is then removed by identity, not whichever one is
    // current by now.
    if (d->openFileManager->currentImage() == image)
        d->openFileManager->removeCurrentImage();
    else
        d->openFileManager->removeImages({image});
}

void MainWindow::on_actionCloseAll_triggered() {
    closeAllImages();
}

// Returns true when every open image could be closed, also when none was open. With five images of
// which three may close, the sizes differ (3 against 5): those three go through closeImages(), the
// other two stay and the result is false.
bool MainWindow::closeAllImages() {
    const QList<SharedLmvImage> images = d->openFileManager->images();
    const QList<SharedLmvImage> closing = d->unsavedChanges->closable(images);
    if (closing.size() != images.size()) {
        // What was saved closes; what was not stays open.
        closeImages(closing);
        return false;
    }
    // The session is recorded while the open-file list is still full, before the removal below
    // empties it.
    updateLastSessionImages();
    d->openFileManager->removeAllImages();
    QList<QFuture<void>> unloads;
    // Everything in the cache is unloaded here, whereas closeImages() has to pick out its own
    // images.
    for (const SharedLmvImage& image : d->imageLoader->imagesInCache())
        unloads << d->imageLoader->unloadForDisplay(image);
    releaseMemoryAfter(unloads);
    return true;
}

void MainWindow::closeImages(const QList<SharedLmvImage>& images) {
    // With nothing to close, the remembered session is left as it was.
    if (images.isEmpty()) return;
    updateLastSessionImages();
    d->openFileManager->removeImages(images);
    const QSet<SharedLmvImage> closed(images.begin(), images.end());
    QList<QFuture<void>> unloads;
    for (const SharedLmvImage& image : d->imageLoader->imagesInCache())
        if (closed.contains(image)) unloads << d->imageLoader->unloadForDisplay(image);
    releaseMemoryAfter(unloads);
}

void MainWindow::releaseMemoryAfter(const QList<QFuture<void>>& unloads) {
    // With nothing open the face models go; the next photograph's load reads them again.
    // The allocator keeps the freed pictures' memory for later use: once the platforms, deleted
    // after the unloads, are gone, the free memory goes back to the system.
    const QPointer<MainWindow> window(this);
    const auto release = [window] {
        // Tested once the unloads have settled, not when they began: if files were opened
        // meanwhile, the shared models stay.
        if (window && window->d->openFileManager->images().isEmpty())
            QLMVPlatform::releaseSharedModels();
        // The trimming runs on a pool thread, so it does not hold up the window.
        QTimer::singleShot(
            500, [] { QThreadPool::globalInstance()->start([] { lmv::trimAllocator(); }); });
    };
    // The same release is passed for success and for failure, so that a failed unload does not
    // keep the memory from being given back.
    Futures::onSettled(
        Futures::whenAllSettled(unloads, this), this,
        [release](const QFuture<void>&) { release(); }, release);
}

void MainWindow::downloadFileByIndex(int index) {
    // Indices outside the open-file list are ignored, which covers any index while nothing is
    // open.
    if (index < 0 || index >= d->openFileManager->images().size()) return;
    emit requestSaveFiles(d->openFileManager->getFileByIndex(index), false);
}

void MainWindow::openByImagePath(int index) {
    if (index < 0 || index >= d->openFileManager->images().size()) return;
    Environment::revealFileInNativeFileManager(d->openFileManager->images().at(index)->filePath());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // A graphics view receives mouse presses through its viewport, so both widgets are watched. A
    // press inside the home screen opens files and is consumed; while the spinner turns it goes on
    // to the base class instead, so that no second open starts.
    if (d->ui && (watched == d->ui->homeScreen || watched == d->ui->homeScreen->viewport()) &&
        event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        const QRect own(0, 0, d->ui->homeScreen->width(), d->ui->homeScreen->height());
        if (own.contains(press->localPos().toPoint()) &&
            !(d->homeSpinner && d->homeSpinner->isSpinning())) {
            on_actionOpen_triggered();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::processRaiseMainWindow() {
    if (windowState() == Qt::WindowMinimized) showNormal();
    setVisible(true);
    activateWindow();
    raise();
}

QString MainWindow::filePath(int index) const {
    const QList<SharedLmvImage> images = d->openFileManager->getFileByIndex(index);
    // An index for which the manager returns no image gives an empty path.
    return images.isEmpty() ? QString() : images.first()->filePath();
}

void MainWindow::openFile(QString& fileName) {
    d->fileOpening->openLater(fileName);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->accept();
    else
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) paths.append(url.toLocalFile());
    processRaiseMainWindow();
    if (d->options->jobMode)
        handleJobOpening(paths);
    else
        addFiles(paths, true);
}
