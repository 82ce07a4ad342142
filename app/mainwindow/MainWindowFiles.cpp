// Opening files (the dialogs, drops and desktop file-open events), recent files, the last
// session and closing.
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
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include "Environment.h"
#include "ImageLoader.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "MainWindow_p.h"
#include "MessageBoxDialog.h"
#include "OpenFileManager.h"
#include "RecentFiles.h"
#include "Startup.h"
#include "WaitingSpinnerWidget.h"
#include "apptrack.h"

namespace {

QString lastOpenPath() {
    return QSettings()
        .value(QStringLiteral("LastOpenPath"),
               QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
        .toString();
}
}  // namespace

void MainWindow::on_actionOpen_triggered() {
    // Job mode chooses a source folder for a job instead.
    if (d->options->jobMode) {
        openJobFolderDialog();
        return;
    }
    openFilesDialog();
}

void MainWindow::openFilesDialog() {
    QString filter = tr("Images (%1)").arg(QString()).split(QLatin1Char(' ')).first();
    filter += QStringLiteral(" (");
    for (const QString& extension : Environment::supportedExtensions())
        filter += QStringLiteral("*.") + extension + QLatin1Char(' ');
    filter = filter.trimmed() + QLatin1Char(')');
    const QStringList chosen = QFileDialog::getOpenFileNames(
        this, tr("Select one or more files to open"), lastOpenPath(), filter);
    if (!chosen.isEmpty())
        QSettings().setValue(QStringLiteral("LastOpenPath"), QDir(chosen.first()).path());
    addFiles(chosen, true);
}

void MainWindow::addFiles(QStringList files, bool append) {
    if (files.size() == 1 && QFileInfo(files.first()).isDir()) {
        const QDir dir(files.first());
        QStringList entries;
        for (const QString& name : dir.entryList(QDir::Files, QDir::NoSort))
            entries.append(dir.absoluteFilePath(name));
        files = entries;
    }
    const QStringList supported = OpenFileManager::supportedFileList(files);
    if (supported.size() < files.size()) {
        QStringList unsupported;
        for (const QString& path : files)
            if (!supported.contains(path)) unsupported << path;
        unsupportedFilesDialog(QString(), unsupported);
    }
    if (supported.isEmpty()) return;
    d->analyticsApp->EventTrackNum("import", "image_opened", supported.size());
    // Background calculation belongs to the current batch job.
    d->openFileManager->addFiles(supported, append,
                                 d->options->jobMode && d->jobConfiguration.calcBG);
    handleRawFiles(files);
    for (const QString& path : supported) saveRecentFile(path);
    updateRecentFiles();
}

void MainWindow::unsupportedFilesDialog(const QString& message, const QStringList& files) {
    QMessageBox box;
    box.setObjectName(QStringLiteral("largeMessageBox"));
    box.setText(message.isEmpty() ? tr("One or more files are in unsupported format") : message);
    // The files by name (the first ten, then how many more), then what is read.
    constexpr int kNamed = 10;
    QStringList names;
    for (const QString& path : files.mid(0, kNamed)) names << QFileInfo(path).fileName();
    QString text;
    if (!names.isEmpty()) {
        text = tr("Not opened: %1").arg(names.join(QStringLiteral(", ")));
        if (files.size() > kNamed)
            text += QLatin1Char(' ') + tr("and %n more", "", files.size() - kNamed);
        text += QStringLiteral("\n\n");
    }
    box.setInformativeText(text + tr("Supported files formats are: ") +
                           Environment::supportedFileTypes().join(QLatin1Char(' ')));
    box.setStandardButtons(QMessageBox::Ok);
    if (QAbstractButton* ok = box.button(QMessageBox::Ok))
        ok->setStyleSheet(QStringLiteral(
            "  QPushButton:hover {border-color: rgba(255,255,255,255);} QPushButton{border-color: "
            "rgba(66,128,146,255); background-color: rgba(66,128,146,255); color: "
            "rgba(61,61,61,255);}"));
    box.exec();
}

void MainWindow::saveRecentFile(const QString& path) {
    RecentFiles::remember(path);
}

void MainWindow::updateRecentFiles() {
    d->recentFiles->updateMenu();
}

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

void MainWindow::showWarningMissingFiles(const QStringList& files) {
    if (files.isEmpty()) return;
    QString title;
    QString message;
    if (files.size() > 1) {
        title = tr("Missing recent files");
        message = tr("Some files can't be opened because they were moved or deleted.");
    } else {
        title = tr("Missing recent file");
        message = tr("The file %1 can't be opened because it was moved or deleted.")
                      .arg(QFileInfo(files.first()).fileName().toHtmlEscaped());
    }
    MessageBoxDialog dialog(title, message, {{MessageBoxDialog::Ok, tr("OK")}}, this);
    dialog.exec();
}

void MainWindow::updateLastSessionImages() {
    const QList<SharedLmvImage> images = d->openFileManager->images();
    if (images.isEmpty()) return;
    QStringList paths;
    for (const SharedLmvImage& image : images) paths.append(image->filePath());
    QSettings().setValue(QStringLiteral("LastSessionImages"), paths);
    if (d->ui) d->ui->actionReopenAllPhotos->setEnabled(true);
}

void MainWindow::on_actionReopenAllPhotos_triggered() {
    openLastSessionFiles();
}

void MainWindow::openLastSessionFiles() {
    QSettings settings;
    const QStringList stored = settings.value(QStringLiteral("LastSessionImages")).toStringList();
    if (stored.isEmpty()) return;
    QStringList existing;
    QStringList missing;
    for (const QString& path : stored) (QFile::exists(path) ? existing : missing).append(path);
    if (!existing.isEmpty()) addFiles(existing, true);
    if (!missing.isEmpty()) showWarningMissingFiles(missing);
    settings.remove(QStringLiteral("LastSessionImages"));
    d->ui->actionReopenAllPhotos->setEnabled(false);
}

void MainWindow::on_actionClose_triggered() {
    d->openFileManager->removeCurrentImage();
}

void MainWindow::on_actionCloseAll_triggered() {
    updateLastSessionImages();
    d->openFileManager->removeAllImages();
    for (const SharedLmvImage& image : d->imageLoader->imagesInCache())
        d->imageLoader->unloadForDisplay(image);
}

void MainWindow::downloadFileByIndex(int index) {
    if (index < 0 || index >= d->openFileManager->images().size()) return;
    emit requestSaveFiles(d->openFileManager->getFileByIndex(index), false);
}

void MainWindow::openByImagePath(int index) {
    if (index < 0 || index >= d->openFileManager->images().size()) return;
    Environment::revealFileInNativeFileManager(d->openFileManager->images().at(index)->filePath());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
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
    return images.isEmpty() ? QString() : images.first()->filePath();
}

void MainWindow::openFile(QString& fileName) {
    if (!d->openScheduled) {
        d->openScheduled = true;
        QTimer::singleShot(100, this, [this] {
            const QStringList files = d->filesToOpen;
            addFiles(files, true);
            d->openScheduled = false;
            d->filesToOpen.clear();
        });
    }
    d->filesToOpen.append(fileName);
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
