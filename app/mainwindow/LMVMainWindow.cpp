/*
 * Carries a save from the request to the closing question, and takes in files handed over singly
 * or dropped. saveFiles gets the options from the save dialog or from the settings, and both ways
 * end in saveCorrectedImages, which starts a task whose signals drive the progress dialog and then
 * closeProgress. m_saveTask is set for as long as a save runs, and closeEvent relies on that.
 * Failures gather in m_saveFailures during the run and are shown in the final box.
 */
#include "LMVMainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include "LmvSaveFilesTask.h"
#include "OpenFileManager.h"
#include "SaveFileDialog.h"
#include "Startup.h"
#include "WhatsNewDialog.h"

LMVMainWindow::LMVMainWindow(QLMVPlatform* platform, QLMVParams* params, MainWindowOptions* options,
                             QWidget* parent)
    : MainWindow(platform, params, options, parent) {
    connect(this, &MainWindow::applyActivated, this, &LMVMainWindow::slotApplyActivated);
    connect(this, qOverload<QList<SharedLmvImage>, bool>(&MainWindow::requestSaveFiles), this,
            &LMVMainWindow::saveFiles);
    connect(this, &MainWindow::cancelActivated, this, &LMVMainWindow::slotCancelActivated);
    setAcceptDrops(true);
    configureLmvControls();
    WhatsNewDialog::launch(this, false);
}

LMVMainWindow::~LMVMainWindow() {
    if (m_saveTask) {
        // The task is told to stop and its signals are cut before the pointer is dropped, so that
        // it does not call slots of a window that is being destroyed.
        m_saveTask->stop();
        disconnect(m_saveTask.data(), nullptr, this, nullptr);
    }
    m_saveTask.reset();
}

void LMVMainWindow::openFile(QString& fileName) {
    // The first name starts a 100 ms timer and the names that follow within it join the list.
    // Three files handed over one after another within that time are therefore added in one call,
    // as one batch.
    if (!m_openScheduled) {
        m_openScheduled = true;
        QTimer::singleShot(100, this, [this] {
            const QStringList files = m_filesToOpen;
            addFiles(files, true);
            m_openScheduled = false;
            m_filesToOpen.clear();
        });
    }
    m_filesToOpen.append(fileName);
}

void LMVMainWindow::slotApplyActivated() {
    const SharedLmvImage image = openFileManager()->currentImage();
    if (image) saveFiles({image}, false);
}

void LMVMainWindow::slotCancelActivated() {}

void LMVMainWindow::saveFiles(QList<SharedLmvImage> images, bool forceDialog) {
    if (images.isEmpty()) return;
    const bool preserved =
        QSettings().value(QStringLiteral("bShouldUsePreservedSettings"), false).toBool();
    // Stored options are used without asking only when the user chose to keep them; forceDialog
    // brings the dialog up even then. The dialog does not save by itself: its signal leads to the
    // same method as the direct road.
    if (!preserved || forceDialog) {
        SaveFileDialog dialog(images, this);
        connect(&dialog, &SaveFileDialog::requestSaveImages, this,
                &LMVMainWindow::saveCorrectedImages);
        dialog.exec();
        return;
    }
    saveCorrectedImages(SaveFileDialog::loadOptionsFromSettings(), images);
}

void LMVMainWindow::saveCorrectedImages(SaveDialogOptions options, QList<SharedLmvImage> images) {
    // The final box lists these messages, so those of an earlier save must not remain.
    m_saveFailures.clear();
    // closeProgress drops this pointer while it answers a signal of the task. With deleteLater the
    // task outlives that call instead of being destroyed in the middle of it.
    m_saveTask = QSharedPointer<LmvSaveFilesTask>(new LmvSaveFilesTask(images, options, false),
                                                  &QObject::deleteLater);
    LmvSaveFilesTask* task = m_saveTask.data();
    connect(task, &SaveFilesTask::saveStarted, this, &LMVMainWindow::showProgress);
    // The connection is blocking, so the task waits until each file has been counted. This
    // requires the signal to come from another thread than the window's; emitted on the same
    // thread it would deadlock.
    connect(task, &SaveFilesTask::fileProcessed, this, &LMVMainWindow::updateProgress,
            Qt::BlockingQueuedConnection);
    connect(task, &SaveFilesTask::presetGenerated, this, &LMVMainWindow::onPresetGenerated);
    connect(task, &SaveFilesTask::saveFinished, this, &LMVMainWindow::closeProgress);
    task->start();
}

void LMVMainWindow::showProgress(int filesCount) {
    // A dialog left from an earlier save is replaced, so at most one exists.
    delete m_saveProgressDialog;
    m_saveProgressDialog =
        new QProgressDialog(tr("Processing files..."), tr("Cancel"), 0, filesCount, this);
    if (m_saveTask)
        connect(m_saveProgressDialog, &QProgressDialog::canceled, m_saveTask.data(),
                &SaveFilesTask::stop);
    // By default the dialog closes itself on reaching its maximum; here it is closeProgress that
    // hides it.
    m_saveProgressDialog->setAutoClose(false);
    m_saveProgressDialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint |
                                         Qt::WindowTitleHint);
    m_saveProgressDialog->setWindowModality(Qt::WindowModal);
    m_saveProgressDialog->setValue(0);
    m_saveProgressDialog->setMinimumWidth(300);
    m_saveProgressDialog->setMinimumHeight(100);
    m_saveProgressDialog->show();
}

void LMVMainWindow::updateProgress(int status, QString fromPath, QString toPath) {
    // Status 0 means the file was written; any other status adds a message. The bar moves on in
    // both cases, so failed files count towards the total as well.
    if (status != 0) m_saveFailures << SaveFilesTask::failureMessage(status, fromPath, toPath);
    if (m_saveProgressDialog && m_saveProgressDialog->isVisible())
        m_saveProgressDialog->setValue(m_saveProgressDialog->value() + 1);
}

void LMVMainWindow::onPresetGenerated(QSharedPointer<Preset> preset, bool cropOn) {
    appTxtEventTriggeredImageSaved(preset, cropOn);
}

void LMVMainWindow::closeProgress(QList<SharedLmvImage> savedImages, QList<QString>,
                                  int failedCount) {
    if (m_saveProgressDialog) m_saveProgressDialog->hide();
    int autoCrop = 0;
    for (const SharedLmvImage& image : savedImages)
        autoCrop += image->cropSettings().useAHC ? 1 : 0;
    if (autoCrop > 0) appNumEventTriggered("AutoCrop", "auto_head_crop", autoCrop);
    // The task has to be dropped before close() is called: closeEvent refuses to close while
    // m_saveTask is set and would ask the user again.
    m_saveTask.reset();
    if (m_closeAfterSave) {
        close();
        return;
    }
    showKeepOrCloseDialog(savedImages, failedCount);
}

void LMVMainWindow::showKeepOrCloseDialog(QList<SharedLmvImage> savedImages, int failedCount) {
    const int n = savedImages.size();
    QMessageBox box(this);
    box.setObjectName(QStringLiteral("largeMessageBox"));
    QString text = tr("Corrections complete, %n photo(s) saved.", "", n);
    QString informative = tr("Click below to close the photo(s) you just saved, or click 'Done' "
                             "to leave them open in %1.",
                             "", n)
                              .arg(QCoreApplication::applicationName());
    QString keepText = tr("Done");
    if (failedCount > 0) {
        text += QStringLiteral("\n") + tr("%n photo(s) not saved.", "", failedCount);
        informative =
            tr("Warning: %n photo(s) was not saved.  Click 'Leave Photo(s) Open' and "
               "save again - and verify the folder where the images will be saved.",
               "", failedCount);
        keepText = tr("Leave photo(s) open");
        // Each file that was not written, with the reason; a long list behind the details.
        constexpr int kShownFailures = 5;
        // With seven failures the box shows the first five, and the full list of seven goes into
        // the details.
        if (!m_saveFailures.isEmpty())
            informative += QStringLiteral("\n\n") +
                           m_saveFailures.mid(0, kShownFailures).join(QLatin1Char('\n'));
        if (m_saveFailures.size() > kShownFailures)
            box.setDetailedText(m_saveFailures.join(QLatin1Char('\n')));
    }
    QPushButton* keep = box.addButton(keepText, QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("keepButton"));
    box.setText(text);
    box.setInformativeText(informative);
    QPushButton* closeButton = box.addButton(tr("Close photo(s)"), QMessageBox::AcceptRole);
    closeButton->setObjectName(QStringLiteral("closePhotosButton"));
    box.setDefaultButton(closeButton);
    box.exec();
    // Leaving the box in any other way, Escape included, keeps the photographs open.
    if (box.clickedButton() != closeButton) return;
    // Two or more photographs are kept as the last session before they leave the open files; a
    // single one does not replace it.
    if (n >= 2) updateLastSessionImages();
    openFileManager()->removeImages(savedImages);
}

void LMVMainWindow::closeEvent(QCloseEvent* event) {
    // A save that is still running is finished first, unless the user keeps the window open.
    if (m_saveTask) {
        const auto answer =
            QMessageBox::question(this, QCoreApplication::applicationName(),
                                  tr("Photos are still being saved. Close %1 when they are done?")
                                      .arg(QCoreApplication::applicationName()),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer == QMessageBox::Yes) m_closeAfterSave = true;
        // The event is refused for both answers. After Yes the window closes later, when
        // closeProgress finds the flag and calls close() again with no task left.
        event->ignore();
        return;
    }
    event->accept();
}

void LMVMainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Qt sends a drop only to a widget that accepted the drag, so this test decides which drops
    // reach dropEvent.
    if (event->mimeData()->hasUrls())
        event->accept();
    else
        event->ignore();
}

void LMVMainWindow::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) paths.append(url.toLocalFile());
    processRaiseMainWindow();
    // In job mode a drop may start a job or join the current one; otherwise the files are simply
    // opened.
    if (m_options->jobMode)
        handleJobOpening(paths);
    else
        addFiles(paths, true);
}
