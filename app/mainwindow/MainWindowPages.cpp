// Page display, preloading and the cache trim of the main window.
#include <QSettings>

#include "CropWidgetV2.h"
#include "Futures.h"
#include "ImageLoader.h"
#include "LooksViewWidget.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "MainWindow_p.h"
#include "OpenFileManager.h"
#include "Startup.h"

void MainWindow::showPage(QList<SharedLmvImage> images) {
    if (d->pageLoading) {
        qDebug() << "d->pageLoading=true, numPendingLoads=" << d->imageLoader->numPendingLoads();
        return;
    }
    d->pageLoading = true;
    updateProgressIndicator(0, 1);

    QList<QFuture<void>> loads{Futures::finished()};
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
    d->ui->pageGridView->setCurrentImage(d->currentImage);
    if (d->ui->cropWidgetV2) {
        d->ui->cropWidgetV2->setOverlayTarget(cropFrameCarrier());
        d->ui->cropWidgetV2->clear();
    }

    const int maxPending = d->imageLoader->maxPendingPriority();
    const int base = maxPending >= 1001 ? maxPending + 1 : 1000;
    const int n = images.size();
    for (int i = 0; i < n; ++i) {
        const SharedLmvImage& image = images.at(i);
        image->setVisibilityStatus(LmvImage::ShownLoading);
        image->setLoadPriority(n + base - i);
        followThumbnail(image);
        loads.append(d->imageLoader->loadForDisplay(image));
    }
    d->ui->pageGridView->hideFaceMeshLayers();

    // A cancelled load still settles the page: the bookkeeping is cleared and the current page
    // shown again, only pageLoaded is not sent for it.
    Futures::onSettled(
        Futures::whenAllSettled(loads, this), this,
        [this, images](const QFuture<void>&) { finishPage(images); },
        [this, images] {
            updateProgressIndicatorSaving(false);
            d->loadedPageImages = QSet<SharedLmvImage>(images.begin(), images.end());
            d->pageLoading = false;
            showPage(d->openFileManager->imagesOnCurrentPage());
        });
}

void MainWindow::finishPage(const QList<SharedLmvImage>& images) {
    updateProgressIndicatorSaving(false);
    d->loadedPageImages = QSet<SharedLmvImage>(images.begin(), images.end());
    d->pageLoading = false;
    if (images != d->openFileManager->imagesOnCurrentPage()) {
        showPage(d->openFileManager->imagesOnCurrentPage());
        return;
    }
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
    QList<SharedLmvImage> result;
    const QList<SharedLmvImage> open = d->openFileManager->images();
    const int n = open.size();
    if (n == 0 || images.isEmpty()) return result;
    const int i = open.indexOf(images.last());
    int budget = d->options->preloadSizeRatio * (d->options->multiPageView ? 6 : 1);
    for (int step = 1; step < n + 1; ++step) {
        const int position = ((i + step) % n + n) % n;
        if (position == i) break;
        const SharedLmvImage& image = open.at(position);
        if (result.contains(image) || budget <= 0) break;
        result.append(image);
        --budget;
    }
    return result;
}

void MainWindow::updatePreloadCache(QList<SharedLmvImage> images, bool preloadOnlyPassedImages) {
    if (d->pageLoading || d->imageLoader->numPendingLoads() > 0) return;
    const QList<SharedLmvImage> preload =
        preloadOnlyPassedImages ? images : getImagesToPreload(images);
    const QList<SharedLmvImage> cached = d->imageLoader->imagesInCache();
    int numPreloaded = cached.size();
    qDebug() << "numPreloaded=" << numPreloaded;
    const QList<SharedLmvImage> page = d->openFileManager->imagesOnCurrentPage();
    const QList<SharedLmvImage> open = d->openFileManager->images();

    QSet<SharedLmvImage> lowRes(cached.begin(), cached.end());
    for (const SharedLmvImage& image : page) lowRes.remove(image);
    for (const SharedLmvImage& image : preload) lowRes.remove(image);
    int numPreloadedFull = 0;
    QSet<SharedLmvImage> fullRes;
    for (const SharedLmvImage& image : cached) {
        if (!image->availableImages().testFlag(LmvImage::FullResOriginal)) continue;
        ++numPreloadedFull;
        if (!page.contains(image)) {
            fullRes.insert(image);
            lowRes.remove(image);
        }
    }
    qDebug() << "numPreloadedFull=" << numPreloadedFull;

    QList<QFuture<void>> unloads{Futures::finished()};
    for (const SharedLmvImage& image : open) {
        if (page.contains(image)) continue;
        image->setShouldComputeFullRes(false);
        image->setVisibilityStatus(LmvImage::Hidden);
    }
    for (const SharedLmvImage& image : cached) {
        if (open.contains(image)) continue;
        unloads.append(d->imageLoader->unloadForDisplay(image));
        if (fullRes.contains(image))
            --numPreloadedFull;
        else
            --numPreloaded;
    }
    const int maxFull = d->options->preloadFullLimit;
    if (numPreloadedFull > maxFull) {
        for (const SharedLmvImage& image : open) {
            if (numPreloadedFull <= maxFull / 2) break;
            if (!fullRes.contains(image) || d->loadedPageImages.contains(image)) continue;
            unloads.append(d->imageLoader->unloadForDisplay(image));
            qDebug() << "UNLOAD FULL=" << image->filePath();
            --numPreloadedFull;
        }
    }
    const int maxLow = d->options->preloadLowLimit;
    if (numPreloaded > maxLow) {
        const QList<SharedLmvImage> visible = d->openFileManager->imagesVisibleOnFilmstrip();
        for (const SharedLmvImage& image : open) {
            if (numPreloaded <= maxLow / 2) break;
            if (!lowRes.contains(image) || d->loadedPageImages.contains(image) ||
                visible.contains(image))
                continue;
            unloads.append(d->imageLoader->unloadForDisplay(image));
            qDebug() << "UNLOAD LOW=" << image->filePath();
            --numPreloaded;
        }
    }

    Futures::onSettled(
        Futures::whenAllSettled(unloads, this), this,
        [this, images, preload](const QFuture<void>&) {
            QList<QFuture<void>> loads{Futures::finished()};
            for (int i = 0; i < preload.size(); ++i) preload.at(i)->setLoadPriority(500 - i);
            for (const SharedLmvImage& image : preload) {
                image->setVisibilityStatus(LmvImage::ShownLoading);
                followThumbnail(image);
                loads.append(d->imageLoader->loadForDisplay(image));
            }
            Futures::onSettled(
                Futures::whenAllSettled(loads, this), this,
                [this, images](const QFuture<void>&) {
                    for (const SharedLmvImage& image : images)
                        image->setVisibilityStatus(LmvImage::ShownLoaded);
                    const QList<SharedLmvImage> visible =
                        d->openFileManager->imagesVisibleOnFilmstrip();
                    const QList<SharedLmvImage> inCache = d->imageLoader->imagesInCache();
                    for (const SharedLmvImage& image : visible) {
                        if (!inCache.contains(image)) {
                            updatePreloadCache(visible, true);
                            return;
                        }
                    }
                },
                [] {});
        },
        [] {});
}

void MainWindow::cancelPreloading() {
    for (const SharedLmvImage& image : d->openFileManager->images())
        d->imageLoader->unloadForDisplay(image);
}

void MainWindow::startThumbnailsProcessing() {
    const SharedLmvImage image = d->openFileManager->currentImage();
    if (!image || !d->ui->looksViewWidget) return;
    const QString path = image->filePath();
    d->ui->looksViewWidget->startThumbnailsProcessing(path,
                                                      path.isEmpty() ? image->platform() : nullptr);
}

void MainWindow::updateProgressIndicator(int iCur, int iTotal) {
    if (iCur < iTotal)
        d->ui->progressLabel->setText(tr("loading..."));
    else
        updateProgressIndicatorSaving(false);
}

void MainWindow::on_applyProgress(int current, int total) {
    updateProgressIndicator(current, total);
}
