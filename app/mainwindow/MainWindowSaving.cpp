// Saving from the window: the save commands handed to its saving (ImageSaving), the requests it
// answers, and the window's status line while saving or syncing.
#include <QCloseEvent>
#include <QCoreApplication>

#include "ImageLoader.h"
#include "ImageSaving.h"
#include "JobOpening.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "MainWindow_p.h"
#include "OpenFileManager.h"
#include "PageLoading.h"
#include "Startup.h"
#include "UnsavedChanges.h"

// Starts saves from the window's commands and decides whether the window may close. Outside job
// mode the menu commands emit requestSaveFiles, while job mode and the page button call the saving
// object directly with the job configuration. Saving and syncing write to the same progress label,
// so the later writer's text is what shows.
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
    if (d->options->jobMode) {
        // Photographs given at start belong to no job yet: the job dialog sets it up first.
        if (!images.isEmpty() && !d->jobOpening->hasJob()) {
            // Giving up here leaves everything as it was: the preload goes on and nothing is saved
            // or closed.
            if (!d->jobOpening->configureOpenImages()) return;
            d->jobConfiguration = d->jobOpening->jobConfiguration();
        }
        d->pages->cancelJobPreload();
        d->saving->saveAndCloseImagesWithProgress(images, d->jobConfiguration);
    } else if (!images.isEmpty()) {
        emit requestSaveFiles(images, false);
    }
}

void MainWindow::on_closeAndSaveButton_clicked() {
    const QList<SharedLmvImage> page = d->openFileManager->imagesOnCurrentPage();
    // A job that cannot be saved keeps its photographs open.
    if (page.isEmpty() || d->saving->refuseUnsavableJob(d->jobConfiguration)) return;
    // The context object carries a one-time connection, made before removeImages so that a
    // pageLoaded emitted during the removal is not missed. The captured list keeps the images
    // alive once they have left the page.
    auto* context = new QObject(this);
    connect(
        this, &MainWindow::pageLoaded, context,
        [this, context, page] {
            // deleteLater acts only later, so the disconnect keeps a pageLoaded emitted in between
            // from saving the page again.
            disconnect(this, &MainWindow::pageLoaded, context, nullptr);
            d->saving->saveImages(page, d->jobConfiguration);
            context->deleteLater();
        },
        Qt::QueuedConnection);
    d->openFileManager->removeImages(page);
}

void MainWindow::updateProgressIndicatorSaving(bool uploading) {
    const int n = d->saving->pendingSaves();
    if (n <= 0)
        d->ui->progressLabel->setText(QString());
    else
        d->ui->progressLabel->setText((uploading ? tr("Uploading: %1") : tr("Saving: %1")).arg(n));
}

void MainWindow::initLongProgressIndication() {
    d->ui->progressLabel->setText(tr("Syncing: ") + QStringLiteral("0%"));
    auto* context = new QObject(this);
    connect(
        d->imageLoader, &ImageLoader::lowResApplicationCountChanged, context,
        [this, context](int numPending) {
            const int n = d->openFileManager->images().size();
            // With 40 images and 10 pending this gives 75. No images, or more pending than open,
            // give 0 or less, which clears the text.
            const int percent = n > 0 ? int((n - numPending) * 100.0 / n) : 0;
            if (percent >= 1 && percent <= 99)
                d->ui->progressLabel->setText(tr("Syncing: ") + QStringLiteral("%1%").arg(percent));
            else
                d->ui->progressLabel->setText(QString());
            // Progress ends once less than a tenth is pending: with 40 images, 3 pending clears
            // the label and drops the connection. Below ten images it takes 0 pending.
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
    d->saving->saveFiles(images, forceDialog);
}

void MainWindow::onPresetGenerated(QSharedPointer<Preset> preset, bool cropOn) {
    appTxtEventTriggeredImageSaved(preset, cropOn);
}

bool MainWindow::isSaving() const {
    // Answers false while there is no saving object yet.
    return d->saving && d->saving->isSaving();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!d->saving->mayClose()) {
        event->ignore();
        return;
    }
    const QList<SharedLmvImage> images = d->openFileManager->images();
    const QList<SharedLmvImage> closing = d->unsavedChanges->closable(images);
    // With no images open both sizes are 0 and the window closes. With three open and two closable
    // it stays, and only those two are closed.
    if (closing.size() == images.size()) {
        event->accept();
        return;
    }
    // Cancelled, or some were not saved: the window stays open with them.
    event->ignore();
    closeImages(closing);
}
