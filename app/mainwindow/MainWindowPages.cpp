// Page display, preloading and the cache trim of the main window.
#include <QSettings>

#include "CropWidgetV2.h"
#include "Futures.h"
#include "ImageLoader.h"
#include "LooksViewWidget.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "OpenFileManager.h"
#include "Startup.h"

void MainWindow::showPage(QList<SharedLmvImage> images) {
    if (m_pageLoading) {
        qDebug() << "m_pageLoading=true, numPendingLoads=" << m_imageLoader->numPendingLoads();
        return;
    }
    m_pageLoading = true;
    updateProgressIndicator(0, 1);

    QList<QFuture<void>> loads{Futures::finished()};
    if (images.isEmpty()) {
        ui->pageGridView->unloadPage();
    } else {
        const int pageSize = m_openFileManager->pageSize();
        if (pageSize == 6)
            ui->pageGridView->displayImages(images, 3, 2, ImageArea::VIEW_SINGLE);
        else if (pageSize == 1)
            ui->pageGridView->displayImages(images, 1, 1,
                                            ui->doubleViewButton->isChecked()
                                                ? ImageArea::VIEW_DOUBLE
                                                : ImageArea::VIEW_SINGLE);
    }
    ui->pageGridView->setCurrentImage(m_currentImage);
    if (ui->cropWidgetV2) {
        ui->cropWidgetV2->setOverlayTarget(cropFrameCarrier());
        ui->cropWidgetV2->clear();
    }

    const int maxPending = m_imageLoader->maxPendingPriority();
    const int base = maxPending >= 1001 ? maxPending + 1 : 1000;
    const int n = images.size();
    for (int i = 0; i < n; ++i) {
        const SharedLmvImage& image = images.at(i);
        image->setVisibilityStatus(LmvImage::ShownLoading);
        image->setLoadPriority(n + base - i);
        followThumbnail(image);
        loads.append(m_imageLoader->loadForDisplay(image));
    }
    ui->pageGridView->hideFaceMeshLayers();

    // A cancelled load still settles the page: the bookkeeping is cleared and the current page
    // shown again, only pageLoaded is not sent for it.
    Futures::onSettled(
        Futures::whenAllSettled(loads, this), this,
        [this, images](const QFuture<void>&) { finishPage(images); },
        [this, images] {
            updateProgressIndicatorSaving(false);
            m_loadedPageImages = QSet<SharedLmvImage>(images.begin(), images.end());
            m_pageLoading = false;
            showPage(m_openFileManager->imagesOnCurrentPage());
        });
}

void MainWindow::finishPage(const QList<SharedLmvImage>& images) {
    updateProgressIndicatorSaving(false);
    m_loadedPageImages = QSet<SharedLmvImage>(images.begin(), images.end());
    m_pageLoading = false;
    if (images != m_openFileManager->imagesOnCurrentPage()) {
        showPage(m_openFileManager->imagesOnCurrentPage());
        return;
    }
    if (!images.isEmpty()) {
        for (const SharedLmvImage& image : images)
            image->setVisibilityStatus(LmvImage::ShownLoaded);
        applyCurrentZoomMode();
        ui->pageGridView->setupFaceLayers();
        ui->pageGridView->setupFaceMeshLayers();
        QSettings settings;
        on_histogramClippingChanged(
            settings.value(QStringLiteral("ShowWhitesClipping"), false).toBool(),
            settings.value(QStringLiteral("ShowBlacksClipping"), false).toBool());
    }
    emit pageLoaded(images);
}

QList<SharedLmvImage> MainWindow::getImagesToPreload(QList<SharedLmvImage> images) const {
    QList<SharedLmvImage> result;
    const QList<SharedLmvImage> open = m_openFileManager->images();
    const int n = open.size();
    if (n == 0 || images.isEmpty()) return result;
    const int i = open.indexOf(images.last());
    int budget = m_options->preloadSizeRatio * (m_options->multiPageView ? 6 : 1);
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
    if (m_pageLoading || m_imageLoader->numPendingLoads() > 0) return;
    const QList<SharedLmvImage> preload =
        preloadOnlyPassedImages ? images : getImagesToPreload(images);
    const QList<SharedLmvImage> cached = m_imageLoader->imagesInCache();
    int numPreloaded = cached.size();
    qDebug() << "numPreloaded=" << numPreloaded;
    const QList<SharedLmvImage> page = m_openFileManager->imagesOnCurrentPage();
    const QList<SharedLmvImage> open = m_openFileManager->images();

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
        unloads.append(m_imageLoader->unloadForDisplay(image));
        if (fullRes.contains(image))
            --numPreloadedFull;
        else
            --numPreloaded;
    }
    const int maxFull = m_options->preloadFullLimit;
    if (numPreloadedFull > maxFull) {
        for (const SharedLmvImage& image : open) {
            if (numPreloadedFull <= maxFull / 2) break;
            if (!fullRes.contains(image) || m_loadedPageImages.contains(image)) continue;
            unloads.append(m_imageLoader->unloadForDisplay(image));
            qDebug() << "UNLOAD FULL=" << image->filePath();
            --numPreloadedFull;
        }
    }
    const int maxLow = m_options->preloadLowLimit;
    if (numPreloaded > maxLow) {
        const QList<SharedLmvImage> visible = m_openFileManager->imagesVisibleOnFilmstrip();
        for (const SharedLmvImage& image : open) {
            if (numPreloaded <= maxLow / 2) break;
            if (!lowRes.contains(image) || m_loadedPageImages.contains(image) ||
                visible.contains(image))
                continue;
            unloads.append(m_imageLoader->unloadForDisplay(image));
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
                loads.append(m_imageLoader->loadForDisplay(image));
            }
            Futures::onSettled(
                Futures::whenAllSettled(loads, this), this,
                [this, images](const QFuture<void>&) {
                    for (const SharedLmvImage& image : images)
                        image->setVisibilityStatus(LmvImage::ShownLoaded);
                    const QList<SharedLmvImage> visible =
                        m_openFileManager->imagesVisibleOnFilmstrip();
                    const QList<SharedLmvImage> inCache = m_imageLoader->imagesInCache();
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
    for (const SharedLmvImage& image : m_openFileManager->images())
        m_imageLoader->unloadForDisplay(image);
}

void MainWindow::startThumbnailsProcessing() {
    const SharedLmvImage image = m_openFileManager->currentImage();
    if (!image || !ui->looksViewWidget) return;
    const QString path = image->filePath();
    ui->looksViewWidget->startThumbnailsProcessing(path,
                                                   path.isEmpty() ? image->platform() : nullptr);
}

void MainWindow::updateProgressIndicator(int iCur, int iTotal) {
    if (iCur < iTotal)
        ui->progressLabel->setText(tr("loading..."));
    else
        updateProgressIndicatorSaving(false);
}

void MainWindow::on_applyProgress(int current, int total) {
    updateProgressIndicator(current, total);
}
