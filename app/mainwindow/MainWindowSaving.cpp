// The save commands and the window's status line while saving or syncing.
#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>

#include "ImageLoader.h"
#include "JobSaveFilesTask.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "OpenFileManager.h"
#include "Preset.h"
#include "Startup.h"

void MainWindow::on_actionSave_triggered() {
    const SharedLmvImage image = m_openFileManager->currentImage();
    if (image) emit requestSaveFiles({image}, false);
}

void MainWindow::on_actionSaveAs_triggered() {
    const SharedLmvImage image = m_openFileManager->currentImage();
    if (image) emit requestSaveFiles({image}, true);
}

void MainWindow::on_actionSaveAll_triggered() {
    const QList<SharedLmvImage> images = m_openFileManager->images();
    if (m_options->jobMode)
        saveAndCloseImagesWithProgress(images, m_jobConfiguration);
    else if (!images.isEmpty())
        emit requestSaveFiles(images, false);
}

void MainWindow::on_closeAndSaveButton_clicked() {
    const QList<SharedLmvImage> page = m_openFileManager->imagesOnCurrentPage();
    auto* context = new QObject(this);
    connect(
        this, &MainWindow::pageLoaded, context,
        [this, context, page] {
            disconnect(this, &MainWindow::pageLoaded, context, nullptr);
            saveImages(page, m_jobConfiguration);
            context->deleteLater();
        },
        Qt::QueuedConnection);
    m_openFileManager->removeImages(page);
}

QSharedPointer<JobSaveFilesTask> MainWindow::makeJobSaveTask(const QList<SharedLmvImage>& images,
                                                             const JobConfiguration& job) {
    QSharedPointer<JobSaveFilesTask> task(new JobSaveFilesTask(images, job, false),
                                          &QObject::deleteLater);
    task->setPriority(100);
    m_saveTasks.append(task);
    return task;
}

void MainWindow::finishJobSave(const QSharedPointer<JobSaveFilesTask>& task,
                               const QList<SharedLmvImage>& savedImages,
                               const JobConfiguration& job, bool unload) {
    m_saveTasks.removeOne(task);
    int backgroundBalanced = 0;
    int autoCropped = 0;
    for (const SharedLmvImage& image : savedImages) {
        const SharedPreset preset = image->preset();
        appTxtEventTriggeredImageSaved(preset, false);
        if (preset && preset->params(0)->bgm_bEnable) ++backgroundBalanced;
        if (image->cropSettings().useAHC) ++autoCropped;
        if (unload) m_imageLoader->unloadForDisplay(image);
    }
    if (backgroundBalanced > 0)
        appNumEventTriggered("BGBal", "background_balanced", backgroundBalanced);
    if (autoCropped > 0) appNumEventTriggered("AutoCrop", "auto_head_crop", autoCropped);
    // The manifest tells a watcher that the whole job is written; it is made only once.
    if (m_openFileManager->images().isEmpty() &&
        job.folderLayout == JobConfiguration::FlatFolderLayout && !job.manifestPath.isEmpty() &&
        !QFile::exists(job.manifestPath)) {
        QFile manifest(job.manifestPath);
        if (manifest.open(QIODevice::WriteOnly)) manifest.close();
    }
}

void MainWindow::saveImages(const QList<SharedLmvImage>& images, const JobConfiguration& job) {
    if (images.isEmpty()) return;
    const QSharedPointer<JobSaveFilesTask> task = makeJobSaveTask(images, job);
    m_pendingSaves.fetchAndAddOrdered(images.size());
    JobSaveFilesTask* raw = task.data();
    connect(raw, &SaveFilesTask::saveStarted, this,
            [this] { updateProgressIndicatorSaving(false); });
    connect(raw, &SaveFilesTask::fileProcessed, this, [this] {
        m_pendingSaves.fetchAndSubOrdered(1);
        updateProgressIndicatorSaving(false);
    });
    connect(raw, &SaveFilesTask::saveFinished, this,
            [this, raw, job](QList<SharedLmvImage> savedImages, QList<QString>, int failedCount) {
                const QSharedPointer<JobSaveFilesTask> self =
                    raw->sharedFromThis().staticCast<JobSaveFilesTask>();
                updateProgressIndicatorSaving(false);
                finishJobSave(self, savedImages, job, false);
                reportFailedSaves(failedCount);
            });
    task->start();
}

void MainWindow::saveAndCloseImagesWithProgress(const QList<SharedLmvImage>& images,
                                                const JobConfiguration& job) {
    if (images.isEmpty()) return;
    const QSharedPointer<JobSaveFilesTask> task = makeJobSaveTask(images, job);
    JobSaveFilesTask* raw = task.data();
    connect(raw, &SaveFilesTask::saveStarted, this, [this, raw](int filesCount) {
        delete m_jobSaveProgressDialog;
        m_jobSaveProgressDialog =
            new QProgressDialog(tr("Saving images..."), tr("Cancel"), 0, filesCount, this);
        connect(m_jobSaveProgressDialog, &QProgressDialog::canceled, raw, &SaveFilesTask::stop);
        m_jobSaveProgressDialog->setAutoClose(false);
        m_jobSaveProgressDialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint |
                                                Qt::WindowTitleHint);
        m_jobSaveProgressDialog->setWindowModality(Qt::WindowModal);
        m_jobSaveProgressDialog->setValue(0);
        m_jobSaveProgressDialog->setMinimumWidth(300);
        m_jobSaveProgressDialog->setMinimumHeight(100);
        m_jobSaveProgressDialog->show();
    });
    connect(
        raw, &SaveFilesTask::fileProcessed, this,
        [this] {
            if (m_jobSaveProgressDialog && m_jobSaveProgressDialog->isVisible())
                m_jobSaveProgressDialog->setValue(m_jobSaveProgressDialog->value() + 1);
        },
        Qt::BlockingQueuedConnection);
    connect(raw, &SaveFilesTask::saveFinished, this,
            [this, raw, job](QList<SharedLmvImage> savedImages, QList<QString>, int failedCount) {
                const QSharedPointer<JobSaveFilesTask> self =
                    raw->sharedFromThis().staticCast<JobSaveFilesTask>();
                if (m_jobSaveProgressDialog) m_jobSaveProgressDialog->hide();
                m_openFileManager->removeImages(savedImages);
                finishJobSave(self, savedImages, job, true);
                reportFailedSaves(failedCount);
            });
    task->start();
}

void MainWindow::reportFailedSaves(int failedCount) {
    // Failed photos stay open; the user learns how many and saves them again.
    if (failedCount <= 0) return;
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                    tr("%n photo(s) not saved.", "", failedCount), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("smallMessageBox"));
    box.setInformativeText(tr("The photos that were not saved stay open; save them again."));
    box.exec();
}

void MainWindow::updateProgressIndicatorSaving(bool uploading) {
    const int n = m_pendingSaves.loadAcquire();
    if (n <= 0)
        ui->progressLabel->setText(QString());
    else
        ui->progressLabel->setText((uploading ? tr("Uploading: %1") : tr("Saving: %1")).arg(n));
    if (m_pendingSavesDialog) m_pendingSavesDialog->setValue(m_pendingSavesDialog->maximum() - n);
}

void MainWindow::warnIfPendingSaves() {
    const int n = m_pendingSaves.loadAcquire();
    if (n <= 0) return;
    delete m_pendingSavesDialog;
    m_pendingSavesDialog = new QProgressDialog(
        QCoreApplication::applicationName() + QStringLiteral(": ") + tr("Saving images..."),
        tr("Cancel"), 0, n, this);
    m_pendingSavesDialog->setCancelButton(nullptr);
    m_pendingSavesDialog->setMinimumWidth(400);
    m_pendingSavesDialog->setMinimumHeight(100);
    m_pendingSavesDialog->exec();
}

void MainWindow::initLongProgressIndication() {
    ui->progressLabel->setText(tr("Syncing: ") + QStringLiteral("0%"));
    auto* context = new QObject(this);
    connect(
        m_imageLoader, &ImageLoader::lowResApplicationCountChanged, context,
        [this, context](int numPending) {
            const int n = m_openFileManager->images().size();
            const int percent = n > 0 ? int((n - numPending) * 100.0 / n) : 0;
            if (percent >= 1 && percent <= 99)
                ui->progressLabel->setText(tr("Syncing: ") + QStringLiteral("%1%").arg(percent));
            else
                ui->progressLabel->setText(QString());
            if (float(n) * 0.1f > float(numPending)) {
                ui->progressLabel->setText(QString());
                context->deleteLater();
            }
        },
        Qt::QueuedConnection);
}
