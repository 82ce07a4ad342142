#include "PageLoading.h"

#include <QDebug>
#include <QThread>
#include <algorithm>

#include "Futures.h"
#include "ImageLoader.h"
#include "OpenFileManager.h"
#include "Startup.h"

PageLoading::PageLoading(OpenFileManager* files, ImageLoader* loader,
                         const MainWindowOptions* options, QObject* parent)
    : QObject(parent), m_files(files), m_loader(loader), m_options(options) {}

void PageLoading::begin() {
    // A page still loading gives way: its loads go on as preloads, below the new page, and it
    // no longer settles as a page.
    if (m_pageLoading) {
        qDebug() << "page superseded, numPendingLoads=" << m_loader->numPendingLoads();
        for (const SharedLmvImage& image : m_loadingPage)
            image->setVisibilityStatus(LmvImage::Hidden);
    }
    ++m_pageGeneration;
    m_pageLoading = true;
}

void PageLoading::load(const QList<SharedLmvImage>& images) {
    // The page comes before any preload: those not started yet are planned again once it
    // settled, and those running finish below its priority.
    m_preloadQueue.clear();
    m_afterPreloads = nullptr;
    m_replan = nullptr;
    QList<QFuture<void>> loads{Futures::finished()};
    const int maxPending = m_loader->maxPendingPriority();
    const int base = maxPending >= 1001 ? maxPending + 1 : 1000;
    const int n = images.size();
    for (int i = 0; i < n; ++i) {
        const SharedLmvImage& image = images.at(i);
        image->setVisibilityStatus(LmvImage::ShownLoading);
        image->setLoadPriority(n + base - i);
        loads.append(m_loader->loadForDisplay(image));
    }

    m_loadingPage = images;

    // A cancelled load still settles the page.
    auto settle = [this, images, generation = m_pageGeneration](bool cancelled) {
        if (generation != m_pageGeneration) return;  // superseded
        m_loadingPage.clear();
        m_loadedPageImages = QSet<SharedLmvImage>(images.begin(), images.end());
        m_pageLoading = false;
        emit pageSettled(images, cancelled);
    };
    Futures::onSettled(
        Futures::whenAllSettled(loads, this), this,
        [settle](const QFuture<void>&) { settle(false); }, [settle] { settle(true); });
    if (m_options->jobMode) loadJobAhead();
}

void PageLoading::loadJobAhead() {
    // A photograph the job saves without showing it gets only what its save needs: its preview
    // read once for the scene class and the category preset. A job that balances backgrounds
    // reads each photograph's background from its analysis, so there it is loaded. A few
    // photographs at once; a page that shows one loads it as any page.
    const int atOnce = std::max(2, QThread::idealThreadCount() / 2);
    const QList<SharedLmvImage> open = m_files->images();
    const QList<SharedLmvImage> page = m_files->imagesOnCurrentPage();
    const QList<SharedLmvImage> cached = m_loader->imagesInCache();
    int inCache = cached.size();
    for (int i = 0; i < open.size() && m_jobLoads < atOnce; ++i) {
        const SharedLmvImage& image = open.at(i);
        // Each photograph once: one that was unloaded or failed is not read again here.
        if (page.contains(image) || cached.contains(image) ||
            image->loadStatus() != LmvImage::NotLoaded || m_loader->isPreparedForSave(image) ||
            m_loader->wasDeclined(image))
            continue;
        const bool analysed = image->needsPostprocessBGinDetector;
        if (analysed && inCache >= m_options->preloadLowLimit) continue;
        image->setLoadPriority(500 - i);
        ++m_jobLoads;
        auto next = [this] {
            --m_jobLoads;
            loadJobAhead();
            // Everything the save needs is read: the job may preload the next photograph.
            if (m_jobLoads == 0 && m_options->preload && !m_loadedPageImages.isEmpty())
                updatePreloadCache(m_files->imagesOnCurrentPage(), false);
        };
        QFuture<void> read;
        if (analysed) {
            ++inCache;
            read = m_loader->loadForDisplay(image);
        } else {
            read = m_loader->prepareForSave(image);
        }
        Futures::onSettled(
            read, this, [next](const QFuture<void>&) { next(); }, next);
    }
}

void PageLoading::clear() {
    m_loadedPageImages.clear();
}

QList<SharedLmvImage> PageLoading::nextInJob(const QList<SharedLmvImage>& page) const {
    const QList<SharedLmvImage> open = m_files->images();
    if (page.isEmpty() || open.size() < 2) return {};
    const int last = open.indexOf(page.last());
    if (last < 0) return {};
    const SharedLmvImage next = open.at((last + 1) % open.size());
    if (page.contains(next) || next->isUnreadable() || next->loadStatus() != LmvImage::NotLoaded ||
        m_loader->imagesInCache().contains(next))
        return {};
    return {next};
}

void PageLoading::cancelJobPreload() {
    const SharedLmvImage image = m_jobPreload;
    m_jobPreload.reset();
    if (!image || m_files->imagesOnCurrentPage().contains(image)) return;
    m_preloadQueue.removeAll(image);
    if (m_loader->hasPendingDisplayLoad(image)) m_loader->unloadForDisplay(image);
}

QList<SharedLmvImage> PageLoading::imagesToPreload(const QList<SharedLmvImage>& images) const {
    QList<SharedLmvImage> result;
    const QList<SharedLmvImage> open = m_files->images();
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

void PageLoading::updatePreloadCache(const QList<SharedLmvImage>& images,
                                     bool preloadOnlyPassedImages) {
    if (m_pageLoading) return;  // the page's settling plans the preloads
    if (m_preloadsRunning > 0) {
        // Planned again when the running preloads have ended.
        m_replan = [this, images, preloadOnlyPassedImages] {
            updatePreloadCache(images, preloadOnlyPassedImages);
        };
        return;
    }
    if (m_loader->numPendingLoads() > 0) return;
    // A job's photographs off the page are read for their save only (loadJobAhead), and the film
    // strip's are not loaded; once they are read and while nothing is saved, the photograph
    // after the page is preloaded, that one alone.
    if (m_options->jobMode && preloadOnlyPassedImages) return;
    QList<SharedLmvImage> preload;
    if (!m_options->jobMode)
        preload = preloadOnlyPassedImages ? images : imagesToPreload(images);
    else if (m_jobLoads == 0 && !(m_saving && m_saving()))
        preload = nextInJob(images);
    // A plan made while the job's preload still loads finds nothing new to preload: the preload
    // stays the one Save All stops.
    if (!m_options->jobMode)
        m_jobPreload.reset();
    else if (!preload.isEmpty())
        m_jobPreload = preload.first();
    else if (m_jobPreload && !m_loader->hasPendingDisplayLoad(m_jobPreload))
        m_jobPreload.reset();
    const QList<SharedLmvImage> cached = m_loader->imagesInCache();
    int numPreloaded = cached.size();
    qDebug() << "numPreloaded=" << numPreloaded;
    const QList<SharedLmvImage> page = m_files->imagesOnCurrentPage();
    const QList<SharedLmvImage> open = m_files->images();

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
        unloads.append(m_loader->unloadForDisplay(image));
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
            unloads.append(m_loader->unloadForDisplay(image));
            qDebug() << "UNLOAD FULL=" << image->filePath();
            --numPreloadedFull;
        }
    }
    const int maxLow = m_options->preloadLowLimit;
    if (numPreloaded > maxLow) {
        const QList<SharedLmvImage> visible = m_files->imagesVisibleOnFilmstrip();
        for (const SharedLmvImage& image : open) {
            if (numPreloaded <= maxLow / 2) break;
            if (!lowRes.contains(image) || m_loadedPageImages.contains(image) ||
                visible.contains(image))
                continue;
            unloads.append(m_loader->unloadForDisplay(image));
            qDebug() << "UNLOAD LOW=" << image->filePath();
            --numPreloaded;
        }
    }

    Futures::onSettled(
        Futures::whenAllSettled(unloads, this), this,
        [this, images, preload](const QFuture<void>&) {
            // A page that began loading meanwhile goes first and plans the preloads again.
            if (m_pageLoading) return;
            // Preloads stay hidden: their corrections run at their own priority, below a page.
            for (int i = 0; i < preload.size(); ++i) preload.at(i)->setLoadPriority(500 - i);
            m_preloadQueue = preload;
            m_afterPreloads = [this, images] {
                const QList<SharedLmvImage> page = m_files->imagesOnCurrentPage();
                for (const SharedLmvImage& image : images)
                    if (page.contains(image)) image->setVisibilityStatus(LmvImage::ShownLoaded);
                if (m_options->jobMode) return;
                const QList<SharedLmvImage> visible = m_files->imagesVisibleOnFilmstrip();
                const QList<SharedLmvImage> inCache = m_loader->imagesInCache();
                // A preload declined for want of memory is not asked for again until memory
                // comes back.
                for (const SharedLmvImage& image : visible) {
                    if (!inCache.contains(image) && !m_loader->wasDeclined(image)) {
                        updatePreloadCache(visible, true);
                        return;
                    }
                }
            };
            startPreloads();
        },
        [] {});
}

void PageLoading::startPreloads() {
    // A few at a time, so that a switch to a photograph not preloaded finds the cores free.
    const int atOnce = std::max(1, QThread::idealThreadCount() / 8);
    const QList<SharedLmvImage> open = m_files->images();
    while (!m_pageLoading && m_preloadsRunning < atOnce && !m_preloadQueue.isEmpty()) {
        const SharedLmvImage image = m_preloadQueue.takeFirst();
        if (!open.contains(image)) continue;  // closed meanwhile
        ++m_preloadsRunning;
        auto ended = [this] {
            --m_preloadsRunning;
            startPreloads();
        };
        Futures::onSettled(
            m_loader->loadForDisplay(image), this, [ended](const QFuture<void>&) { ended(); },
            ended);
    }
    if (m_preloadsRunning > 0 || m_pageLoading) return;
    if (!m_preloadQueue.isEmpty()) return;
    if (std::function<void()> replan = std::move(m_replan)) {
        m_replan = nullptr;
        m_afterPreloads = nullptr;
        replan();
    } else if (std::function<void()> after = std::move(m_afterPreloads)) {
        m_afterPreloads = nullptr;
        after();
    }
}

void PageLoading::cancelPreloading() {
    for (const SharedLmvImage& image : m_files->images()) m_loader->unloadForDisplay(image);
}
