// PageLoading: the loading side of the window's pages. It loads a page's images for display, one
// page at a time (the first image of the page first), remembers the page whose loads settled, and
// keeps the loader's cache around it: the images after the page preloaded, a few at a time and
// never ahead of a page, and images away from it unloaded once the cache holds more full- or
// low-resolution images than the options allow.
// In a batch job the photographs off the page are only read for their save (their scene class and
// category preset; loaded where the job balances backgrounds), a few at a time beside the page;
// once they are read and while the job saves nothing, the photograph after the page is preloaded,
// that one alone.
// It owns that state and tells the window by signals which image it loads (the film strip
// follows it) and when a page's loads have settled.
#ifndef KESTRUM_PAGELOADING_H
#define KESTRUM_PAGELOADING_H

#include <QList>
#include <QObject>
#include <QSet>
#include <functional>

#include "LmvImage.h"

class ImageLoader;
class OpenFileManager;
struct MainWindowOptions;

class PageLoading : public QObject {
    Q_OBJECT
public:
    // The open files, the loader and the options are the window's.
    PageLoading(OpenFileManager* files, ImageLoader* loader, const MainWindowOptions* options,
                QObject* parent);

    // Marks a page as loading; a page still loading gives way to it (its loads go on as
    // preloads, and it does not settle).
    void begin();
    // Loads the page's images for display, the first with the highest priority; pageSettled
    // follows once every load has ended.
    void load(const QList<SharedLmvImage>& images);
    // Forgets the loaded page.
    void clear();

    // The images to preload after the page whose images are given.
    QList<SharedLmvImage> imagesToPreload(const QList<SharedLmvImage>& images) const;
    // Preloads what follows the page (or just the given images) and trims the cache; nothing
    // while a page or any other load is pending.
    void updatePreloadCache(const QList<SharedLmvImage>& images, bool preloadOnlyPassedImages);
    // Unloads every open image.
    void cancelPreloading();
    // In a batch job: reads the job's photographs off the page for their save, several at a
    // time, each once: prepared for it, or loaded where the job balances backgrounds.
    void loadJobAhead();
    // Tells whether the window saves; a job preloads nothing while it does.
    void setSavingCheck(std::function<bool()> saving) { m_saving = std::move(saving); }
    // A job's save starts: the photograph preloaded for paging stops loading, unless shown.
    void cancelJobPreload();

signals:
    // The page's loads have ended, cancelled when one of them was; the page counts as loaded.
    void pageSettled(QList<SharedLmvImage> images, bool cancelled);

private:
    // Starts the queued preloads, a few at a time and none while a page loads; once they have
    // all ended, the preloads asked for meanwhile are planned, or what follows them runs.
    void startPreloads();
    OpenFileManager* m_files;
    ImageLoader* m_loader;
    const MainWindowOptions* m_options;
    // The page whose loads settled last, and whether a page loads now.
    QSet<SharedLmvImage> m_loadedPageImages;
    bool m_pageLoading = false;
    // The page loading now, and a count of the pages begun: a superseded page does not settle.
    QList<SharedLmvImage> m_loadingPage;
    quint64 m_pageGeneration = 0;
    // Reads started by loadJobAhead that have not settled.
    int m_jobLoads = 0;
    // In a job: the photograph after the page, if it is neither shown nor loaded yet.
    QList<SharedLmvImage> nextInJob(const QList<SharedLmvImage>& page) const;
    std::function<bool()> m_saving;
    SharedLmvImage m_jobPreload;  // the photograph a job preloaded last
    // Preloads not started yet, the number running, what follows once they have all ended, and
    // the preloads asked for while they ran.
    QList<SharedLmvImage> m_preloadQueue;
    int m_preloadsRunning = 0;
    std::function<void()> m_afterPreloads;
    std::function<void()> m_replan;
};

#endif
