// Page display of the main window; the page loading and preloading are PageLoading's.
#include <QSettings>

#include "CropWidgetV2.h"
#include "ImageEditing.h"
#include "ImageLoader.h"
#include "LooksViewWidget.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "MainWindow_p.h"
#include "OpenFileManager.h"
#include "PageLoading.h"
#include "Startup.h"

// Puts a page of images on the grid, has them loaded and finishes the display once they are in.
// showPage sets the loading text, lays out the grid, points the crop overlay at the new page and
// then hands the images to d->pages. When that load settles, onPageSettled either completes the
// page and emits pageLoaded, or calls showPage again because the page is out of date.
void MainWindow::showPage(QList<SharedLmvImage> images) {
    d->pages->begin();
    updateProgressIndicator(0, 1);

    if (images.isEmpty()) {
        d->ui->pageGridView->unloadPage();
    } else {
        const int pageSize = d->openFileManager->pageSize();
        if (pageSize == 6)
            d->ui->pageGridView->displayImages(images, 3, 2, ImageArea::VIEW_SINGLE);
        else if (pageSize == 1)
            d->ui->pageGridView->displayImages(images, 1, 1,
                                               d->ui->doubleViewButton->isChecked()
                                                   ? ImageArea::VIEW_DOUBLE
                                                   : ImageArea::VIEW_SINGLE);
    }
    d->ui->pageGridView->setCurrentImage(d->editing->image());
    if (d->ui->cropWidgetV2) {
        d->ui->cropWidgetV2->setOverlayTarget(cropFrameCarrier());
        d->ui->cropWidgetV2->clear();
    }
    d->pages->load(images);
    d->ui->pageGridView->hideFaceMeshLayers();
}

// A cancelled load still settles the page: the current page is shown again, only pageLoaded is
// not sent for it.
void MainWindow::onPageSettled(const QList<SharedLmvImage>& images, bool cancelled) {
    updateProgressIndicatorSaving(false);
    // The lists are compared by length, order and elements, so a page that was turned or lost an
    // image during the load counts as out of date and is shown afresh.
    if (cancelled || images != d->openFileManager->imagesOnCurrentPage()) {
        showPage(d->openFileManager->imagesOnCurrentPage());
        return;
    }
    // An empty page has nothing to zoom or overlay, yet pageLoaded is still sent for it, with an
    // empty list.
    if (!images.isEmpty()) {
        for (const SharedLmvImage& image : images)
            image->setVisibilityStatus(LmvImage::ShownLoaded);
        applyCurrentZoomMode();
        d->ui->pageGridView->setupFaceLayers();
        d->ui->pageGridView->setupFaceMeshLayers();
        QSettings settings;
        on_histogramClippingChanged(
            settings.value(QStringLiteral("ShowWhitesClipping"), false).toBool(),
            settings.value(QStringLiteral("ShowBlacksClipping"), false).toBool());
    }
    emit pageLoaded(images);
}

QList<SharedLmvImage> MainWindow::getImagesToPreload(QList<SharedLmvImage> images) const {
    return d->pages->imagesToPreload(images);
}

void MainWindow::cancelPreloading() {
    d->pages->cancelPreloading();
}

void MainWindow::startThumbnailsProcessing() {
    const SharedLmvImage image = d->openFileManager->currentImage();
    if (!image || !d->ui->looksViewWidget) return;
    const QString path = image->filePath();
    // The platform goes along only for an image without a file path; otherwise the path identifies
    // it.
    d->ui->looksViewWidget->startThumbnailsProcessing(path,
                                                      path.isEmpty() ? image->platform() : nullptr);
}

void MainWindow::updateProgressIndicator(int iCur, int iTotal) {
    // For example, 0 of 1 shows the loading text, while 1 of 1 and 0 of 0 both end it.
    if (iCur < iTotal)
        d->ui->progressLabel->setText(tr("loading..."));
    else
        updateProgressIndicatorSaving(false);
}

void MainWindow::on_applyProgress(int current, int total) {
    updateProgressIndicator(current, total);
}
