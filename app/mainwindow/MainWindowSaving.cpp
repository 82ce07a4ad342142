// Saving: the save commands, the interactive save road (the save dialog or the stored save
// options, a progress dialog, the keep-or-close question), job saves, and the window's status
// line while saving or syncing.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>

#include "ImageLoader.h"
#include "JobSaveFilesTask.h"
#include "LmvSaveFilesTask.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "MainWindow_p.h"
#include "OpenFileManager.h"
#include "Preset.h"
#include "SaveFileDialog.h"
#include "Startup.h"

namespace {

// The texts of the interactive save road keep the program window's translation context.
QString lmvTr(const char* text, const char* disambiguation = nullptr, int n = -1) {
    return QCoreApplication::translate("LMVMainWindow", text, disambiguation, n);
}

}  // namespace

void MainWindow::on_actionSave_triggered() {
    const SharedLmvImage image = d->openFileManager->currentImage();
    if (image) emit requestSaveFiles({image}, false);
}

void MainWindow::on_actionSaveAs_triggered() {
    const SharedLmvImage image = d->openFileManager->currentImage();
    if (image) emit requestSaveFiles({image}, true);
}

void MainWindow::on_actionSaveAll_triggered() {
    const QList<SharedLmvImage> images = d->openFileManager->images();
    if (d->options->jobMode)
        saveAndCloseImagesWithProgress(images, d->jobConfiguration);
    else if (!images.isEmpty())
        emit requestSaveFiles(images, false);
}

void MainWindow::on_closeAndSaveButton_clicked() {
    const QList<SharedLmvImage> page = d->openFileManager->imagesOnCurrentPage();
    auto* context = new QObject(this);
    connect(
        this, &MainWindow::pageLoaded, context,
        [this, context, page] {
            disconnect(this, &MainWindow::pageLoaded, context, nullptr);
            saveImages(page, d->jobConfiguration);
            context->deleteLater();
        },
        Qt::QueuedConnection);
    d->openFileManager->removeImages(page);
}

QSharedPointer<JobSaveFilesTask> MainWindow::makeJobSaveTask(const QList<SharedLmvImage>& images,
                                                             const JobConfiguration& job) {
    QSharedPointer<JobSaveFilesTask> task(new JobSaveFilesTask(images, job, false),
                                          &QObject::deleteLater);
    task->setPriority(100);
    d->saveTasks.append(task);
    return task;
}

void MainWindow::finishJobSave(const QSharedPointer<JobSaveFilesTask>& task,
                               const QList<SharedLmvImage>& savedImages,
                               const JobConfiguration& job, bool unload) {
    d->saveTasks.removeOne(task);
    int backgroundBalanced = 0;
    int autoCropped = 0;
    for (const SharedLmvImage& image : savedImages) {
        const SharedPreset preset = image->preset();
        appTxtEventTriggeredImageSaved(preset, false);
        if (preset && preset->params(0)->bgm_bEnable) ++backgroundBalanced;
        if (image->cropSettings().useAHC) ++autoCropped;
        if (unload) d->imageLoader->unloadForDisplay(image);
    }
    if (backgroundBalanced > 0)
        appNumEventTriggered("BGBal", "background_balanced", backgroundBalanced);
    if (autoCropped > 0) appNumEventTriggered("AutoCrop", "auto_head_crop", autoCropped);
    // The manifest tells a watcher that the whole job is written; it is made only once.
    if (d->openFileManager->images().isEmpty() &&
        job.folderLayout == JobConfiguration::FlatFolderLayout && !job.manifestPath.isEmpty() &&
        !QFile::exists(job.manifestPath)) {
        QFile manifest(job.manifestPath);
        if (manifest.open(QIODevice::WriteOnly)) manifest.close();
    }
}

void MainWindow::saveImages(const QList<SharedLmvImage>& images, const JobConfiguration& job) {
    if (images.isEmpty()) return;
    const QSharedPointer<JobSaveFilesTask> task = makeJobSaveTask(images, job);
    d->pendingSaves.fetchAndAddOrdered(images.size());
    JobSaveFilesTask* raw = task.data();
    connect(raw, &SaveFilesTask::saveStarted, this,
            [this] { updateProgressIndicatorSaving(false); });
    connect(raw, &SaveFilesTask::fileProcessed, this, [this] {
        d->pendingSaves.fetchAndSubOrdered(1);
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
        delete d->jobSaveProgressDialog;
        d->jobSaveProgressDialog =
            new QProgressDialog(tr("Saving images..."), tr("Cancel"), 0, filesCount, this);
        connect(d->jobSaveProgressDialog, &QProgressDialog::canceled, raw, &SaveFilesTask::stop);
        d->jobSaveProgressDialog->setAutoClose(false);
        d->jobSaveProgressDialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint |
                                                 Qt::WindowTitleHint);
        d->jobSaveProgressDialog->setWindowModality(Qt::WindowModal);
        d->jobSaveProgressDialog->setValue(0);
        d->jobSaveProgressDialog->setMinimumWidth(300);
        d->jobSaveProgressDialog->setMinimumHeight(100);
        d->jobSaveProgressDialog->show();
    });
    connect(
        raw, &SaveFilesTask::fileProcessed, this,
        [this] {
            if (d->jobSaveProgressDialog && d->jobSaveProgressDialog->isVisible())
                d->jobSaveProgressDialog->setValue(d->jobSaveProgressDialog->value() + 1);
        },
        Qt::BlockingQueuedConnection);
    connect(raw, &SaveFilesTask::saveFinished, this,
            [this, raw, job](QList<SharedLmvImage> savedImages, QList<QString>, int failedCount) {
                const QSharedPointer<JobSaveFilesTask> self =
                    raw->sharedFromThis().staticCast<JobSaveFilesTask>();
                if (d->jobSaveProgressDialog) d->jobSaveProgressDialog->hide();
                d->openFileManager->removeImages(savedImages);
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
    const int n = d->pendingSaves.loadAcquire();
    if (n <= 0)
        d->ui->progressLabel->setText(QString());
    else
        d->ui->progressLabel->setText((uploading ? tr("Uploading: %1") : tr("Saving: %1")).arg(n));
    if (d->pendingSavesDialog)
        d->pendingSavesDialog->setValue(d->pendingSavesDialog->maximum() - n);
}

void MainWindow::warnIfPendingSaves() {
    const int n = d->pendingSaves.loadAcquire();
    if (n <= 0) return;
    delete d->pendingSavesDialog;
    d->pendingSavesDialog = new QProgressDialog(
        QCoreApplication::applicationName() + QStringLiteral(": ") + tr("Saving images..."),
        tr("Cancel"), 0, n, this);
    d->pendingSavesDialog->setCancelButton(nullptr);
    d->pendingSavesDialog->setMinimumWidth(400);
    d->pendingSavesDialog->setMinimumHeight(100);
    d->pendingSavesDialog->exec();
}

void MainWindow::initLongProgressIndication() {
    d->ui->progressLabel->setText(tr("Syncing: ") + QStringLiteral("0%"));
    auto* context = new QObject(this);
    connect(
        d->imageLoader, &ImageLoader::lowResApplicationCountChanged, context,
        [this, context](int numPending) {
            const int n = d->openFileManager->images().size();
            const int percent = n > 0 ? int((n - numPending) * 100.0 / n) : 0;
            if (percent >= 1 && percent <= 99)
                d->ui->progressLabel->setText(tr("Syncing: ") + QStringLiteral("%1%").arg(percent));
            else
                d->ui->progressLabel->setText(QString());
            if (float(n) * 0.1f > float(numPending)) {
                d->ui->progressLabel->setText(QString());
                context->deleteLater();
            }
        },
        Qt::QueuedConnection);
}

void MainWindow::slotApplyActivated() {
    const SharedLmvImage image = openFileManager()->currentImage();
    if (image) saveFiles({image}, false);
}

void MainWindow::slotCancelActivated() {}

void MainWindow::saveFiles(QList<SharedLmvImage> images, bool forceDialog) {
    if (images.isEmpty()) return;
    const bool preserved =
        QSettings().value(QStringLiteral("bShouldUsePreservedSettings"), false).toBool();
    if (!preserved || forceDialog) {
        SaveFileDialog dialog(images, this);
        connect(&dialog, &SaveFileDialog::requestSaveImages, this,
                &MainWindow::saveCorrectedImages);
        dialog.exec();
        return;
    }
    saveCorrectedImages(SaveFileDialog::loadOptionsFromSettings(), images);
}

void MainWindow::saveCorrectedImages(SaveDialogOptions options, QList<SharedLmvImage> images) {
    d->saveFailures.clear();
    d->saveTask = QSharedPointer<LmvSaveFilesTask>(new LmvSaveFilesTask(images, options, false),
                                                   &QObject::deleteLater);
    LmvSaveFilesTask* task = d->saveTask.data();
    connect(task, &SaveFilesTask::saveStarted, this, &MainWindow::showProgress);
    connect(task, &SaveFilesTask::fileProcessed, this, &MainWindow::updateProgress,
            Qt::BlockingQueuedConnection);
    connect(task, &SaveFilesTask::presetGenerated, this, &MainWindow::onPresetGenerated);
    connect(task, &SaveFilesTask::saveFinished, this, &MainWindow::closeProgress);
    task->start();
}

void MainWindow::showProgress(int filesCount) {
    delete d->saveProgressDialog;
    d->saveProgressDialog =
        new QProgressDialog(lmvTr("Processing files..."), lmvTr("Cancel"), 0, filesCount, this);
    if (d->saveTask)
        connect(d->saveProgressDialog, &QProgressDialog::canceled, d->saveTask.data(),
                &SaveFilesTask::stop);
    d->saveProgressDialog->setAutoClose(false);
    d->saveProgressDialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint |
                                          Qt::WindowTitleHint);
    d->saveProgressDialog->setWindowModality(Qt::WindowModal);
    d->saveProgressDialog->setValue(0);
    d->saveProgressDialog->setMinimumWidth(300);
    d->saveProgressDialog->setMinimumHeight(100);
    d->saveProgressDialog->show();
}

void MainWindow::updateProgress(int status, QString fromPath, QString toPath) {
    if (status != 0) d->saveFailures << SaveFilesTask::failureMessage(status, fromPath, toPath);
    if (d->saveProgressDialog && d->saveProgressDialog->isVisible())
        d->saveProgressDialog->setValue(d->saveProgressDialog->value() + 1);
}

void MainWindow::onPresetGenerated(QSharedPointer<Preset> preset, bool cropOn) {
    appTxtEventTriggeredImageSaved(preset, cropOn);
}

void MainWindow::closeProgress(QList<SharedLmvImage> savedImages, QList<QString>, int failedCount) {
    if (d->saveProgressDialog) d->saveProgressDialog->hide();
    int autoCrop = 0;
    for (const SharedLmvImage& image : savedImages)
        autoCrop += image->cropSettings().useAHC ? 1 : 0;
    if (autoCrop > 0) appNumEventTriggered("AutoCrop", "auto_head_crop", autoCrop);
    d->saveTask.reset();
    if (d->closeAfterSave) {
        close();
        return;
    }
    showKeepOrCloseDialog(savedImages, failedCount);
}

void MainWindow::showKeepOrCloseDialog(QList<SharedLmvImage> savedImages, int failedCount) {
    const int n = savedImages.size();
    QMessageBox box(this);
    box.setObjectName(QStringLiteral("largeMessageBox"));
    QString text = lmvTr("Corrections complete, %n photo(s) saved.", "", n);
    QString informative = lmvTr(
                              "Click below to close the photo(s) you just saved, or click 'Done' "
                              "to leave them open in %1.",
                              "", n)
                              .arg(QCoreApplication::applicationName());
    QString keepText = lmvTr("Done");
    if (failedCount > 0) {
        text += QStringLiteral("\n") + lmvTr("%n photo(s) not saved.", "", failedCount);
        informative = lmvTr(
            "Warning: %n photo(s) was not saved.  Click 'Leave Photo(s) Open' and "
            "save again - and verify the folder where the images will be saved.",
            "", failedCount);
        keepText = lmvTr("Leave photo(s) open");
        // Each file that was not written, with the reason; a long list behind the details.
        constexpr int kShownFailures = 5;
        if (!d->saveFailures.isEmpty())
            informative += QStringLiteral("\n\n") +
                           d->saveFailures.mid(0, kShownFailures).join(QLatin1Char('\n'));
        if (d->saveFailures.size() > kShownFailures)
            box.setDetailedText(d->saveFailures.join(QLatin1Char('\n')));
    }
    QPushButton* keep = box.addButton(keepText, QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("keepButton"));
    box.setText(text);
    box.setInformativeText(informative);
    QPushButton* closeButton = box.addButton(lmvTr("Close photo(s)"), QMessageBox::AcceptRole);
    closeButton->setObjectName(QStringLiteral("closePhotosButton"));
    box.setDefaultButton(closeButton);
    box.exec();
    if (box.clickedButton() != closeButton) return;
    if (n >= 2) updateLastSessionImages();
    openFileManager()->removeImages(savedImages);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A save that is still running is finished first, unless the user keeps the window open.
    if (d->saveTask) {
        const auto answer = QMessageBox::question(
            this, QCoreApplication::applicationName(),
            lmvTr("Photos are still being saved. Close %1 when they are done?")
                .arg(QCoreApplication::applicationName()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer == QMessageBox::Yes) d->closeAfterSave = true;
        event->ignore();
        return;
    }
    event->accept();
}
