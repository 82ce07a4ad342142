// Opening files, recent files, the last session and closing.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>

#include "Environment.h"
#include "ImageLoader.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "MessageBoxDialog.h"
#include "OpenFileManager.h"
#include "Startup.h"
#include "WaitingSpinnerWidget.h"
#include "apptrack.h"

namespace {
constexpr int kMaxRecentFiles = 20;

QString lastOpenPath() {
    return QSettings()
        .value(QStringLiteral("LastOpenPath"),
               QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
        .toString();
}
}  // namespace

void MainWindow::on_actionOpen_triggered() {
    // Job mode chooses a source folder for a job instead.
    if (m_options->jobMode) {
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
    m_analyticsApp->EventTrackNum("import", "image_opened", supported.size());
    // Background calculation belongs to the current batch job.
    m_openFileManager->addFiles(supported, append, m_options->jobMode && m_jobConfiguration.calcBG);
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
    QSettings settings;
    QStringList recent = settings.value(QStringLiteral("recentFiles")).toStringList();
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > kMaxRecentFiles) recent.removeLast();
    settings.setValue(QStringLiteral("recentFiles"), recent);
}

void MainWindow::updateRecentFiles() {
    m_recentFilesMenu->clear();
    const QStringList recent = QSettings().value(QStringLiteral("recentFiles")).toStringList();
    if (recent.isEmpty()) {
        m_recentFilesMenu->setEnabled(false);
        return;
    }
    for (const QString& path : recent) {
        QAction* entry = m_recentFilesMenu->addAction(QFileInfo(path).fileName());
        entry->setData(path);
        entry->setToolTip(path);
        connect(entry, &QAction::triggered, this, &MainWindow::openRecentFile);
    }
    m_recentFilesMenu->addSeparator();
    QAction* clear = m_recentFilesMenu->addAction(tr("Clear Recent Files"));
    connect(clear, &QAction::triggered, this, &MainWindow::clearRecentFiles);
    m_recentFilesMenu->setEnabled(true);
}

void MainWindow::openRecentFile() {
    auto* entry = qobject_cast<QAction*>(sender());
    if (!entry) return;
    const QString path = entry->data().toString();
    if (QFile::exists(path))
        openFileByName(path);
    else
        showWarningMissingFiles({path});
}

void MainWindow::openFileByName(const QString& path) {
    saveRecentFile(path);
    updateRecentFiles();
    addFiles({path}, true);
}

void MainWindow::clearRecentFiles() {
    QSettings().remove(QStringLiteral("recentFiles"));
    updateRecentFiles();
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
    const QList<SharedLmvImage> images = m_openFileManager->images();
    if (images.isEmpty()) return;
    QStringList paths;
    for (const SharedLmvImage& image : images) paths.append(image->filePath());
    QSettings().setValue(QStringLiteral("LastSessionImages"), paths);
    if (ui) ui->actionReopenAllPhotos->setEnabled(true);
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
    ui->actionReopenAllPhotos->setEnabled(false);
}

void MainWindow::on_actionClose_triggered() {
    m_openFileManager->removeCurrentImage();
}

void MainWindow::on_actionCloseAll_triggered() {
    updateLastSessionImages();
    m_openFileManager->removeAllImages();
    for (const SharedLmvImage& image : m_imageLoader->imagesInCache())
        m_imageLoader->unloadForDisplay(image);
}

void MainWindow::downloadFileByIndex(int index) {
    if (index < 0 || index >= m_openFileManager->images().size()) return;
    emit requestSaveFiles(m_openFileManager->getFileByIndex(index), false);
}

void MainWindow::openByImagePath(int index) {
    if (index < 0 || index >= m_openFileManager->images().size()) return;
    Environment::revealFileInNativeFileManager(m_openFileManager->images().at(index)->filePath());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (ui && (watched == ui->homeScreen || watched == ui->homeScreen->viewport()) &&
        event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        const QRect own(0, 0, ui->homeScreen->width(), ui->homeScreen->height());
        if (own.contains(press->localPos().toPoint()) &&
            !(m_homeSpinner && m_homeSpinner->isSpinning())) {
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
    const QList<SharedLmvImage> images = m_openFileManager->getFileByIndex(index);
    return images.isEmpty() ? QString() : images.first()->filePath();
}
