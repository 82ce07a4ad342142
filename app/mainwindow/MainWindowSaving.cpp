// The save commands and the window's status line while saving or syncing.
#include <QCoreApplication>

#include "ImageLoader.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "OpenFileManager.h"
#include "Startup.h"

void MainWindow::on_actionSave_triggered() {
    const SharedLmvImage image = m_openFileManager->currentImage();
    if (image)
        emit requestSaveFiles({image}, false);
}

void MainWindow::on_actionSaveAs_triggered() {
    const SharedLmvImage image = m_openFileManager->currentImage();
    if (image)
        emit requestSaveFiles({image}, true);
}

void MainWindow::on_actionSaveAll_triggered() {
    const QList<SharedLmvImage> images = m_openFileManager->images();
    if (!images.isEmpty())
        emit requestSaveFiles(images, false);
}

void MainWindow::on_closeAndSaveButton_clicked() {
    // The close-and-save road belongs to job mode, which start-up never enters; its button
    // stays hidden.
}

void MainWindow::saveImages(const QList<SharedLmvImage>&, const JobConfiguration&) {
    // Background job saves are made by the job road, which start-up never enters.
}

void MainWindow::updateProgressIndicatorSaving(bool uploading) {
    const int n = m_pendingSaves.loadAcquire();
    if (n <= 0)
        ui->progressLabel->setText(QString());
    else
        ui->progressLabel->setText(
            (uploading ? tr("Uploading: %1") : tr("Saving: %1")).arg(n));
    if (m_pendingSavesDialog)
        m_pendingSavesDialog->setValue(m_pendingSavesDialog->maximum() - n);
}

void MainWindow::warnIfPendingSaves() {
    const int n = m_pendingSaves.loadAcquire();
    if (n <= 0)
        return;
    delete m_pendingSavesDialog;
    m_pendingSavesDialog =
        new QProgressDialog(QCoreApplication::applicationName() + QStringLiteral(": ") +
                                tr("Saving images..."),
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
