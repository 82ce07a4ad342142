// ThumbnailProcessor: renders previews of one photograph under many parameter stacks, one job
// after the other, on a private copy of a platform and off the GUI thread. It loads the
// photograph once (preview 1200), asks its client for the first jobs once the photograph is
// there, and hands each finished picture back by signal with the path it was started with.
// Always held by a shared pointer that deletes it later, on its own thread; pool tasks hold
// it weakly, so dropping the last holder ends them within one job.
#ifndef KESTRUM_THUMBNAILPROCESSOR_H
#define KESTRUM_THUMBNAILPROCESSOR_H

#include <QEnableSharedFromThis>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

class QLMVParams;
class QLMVPlatform;

// One job: who asked (the uid comes back with the thumbnail) and the stack to render, which is
// never shared with another job.
struct ThumbnailInfo {
    QVariant uid;
    QSharedPointer<QLMVParams> params;
};
Q_DECLARE_METATYPE(ThumbnailInfo)

class ThumbnailProcessor : public QObject, public QEnableSharedFromThis<ThumbnailProcessor> {
    Q_OBJECT
public:
    ~ThumbnailProcessor() override;

    // Makes the platform copy and starts loading the photograph (an empty path keeps what the
    // source platform has loaded).
    void start(const QString& path);
    // Appends jobs; starts the worker when none is scheduled and there is a platform copy.
    void enqueue(const QList<ThumbnailInfo>& jobs);
    // Empties the queue and stops; with `wait`, blocks until the load and the worker end.
    void stop(bool wait);

    QString thumbnailFilePath() const { return m_filePath; }
    // The uncorrected preview; null before loading, after a failed load and in plug-in mode.
    QImage originalThumbnail() const { return m_original; }
    int pendingJobs() const;
    bool isRunning() const;

signals:
    // From a pool thread: one finished job; the image is null when the platform gave none.
    void setThumbnailAsync(QVariant uid, QImage thumbnail, QString filePath, bool loadingIndicator);
    // On the main thread, once the photograph is loaded: the (direct) receiver returns the
    // first jobs.
    QList<ThumbnailInfo> imageLoaded();

private:
    friend QSharedPointer<ThumbnailProcessor> createSharedThumbnailProcessor(QLMVPlatform*);
    explicit ThumbnailProcessor(QLMVPlatform* source);

    void loaded(int status);
    // Under the queue mutex.
    void scheduleWorker();
    static void work(QWeakPointer<ThumbnailProcessor> weak, QSharedPointer<QLMVPlatform> platform,
                     QString path);

    QString m_filePath;
    QFuture<int> m_loadFuture;
    QFuture<void> m_workerFuture;
    QImage m_original;
    QLMVPlatform* m_source;
    QSharedPointer<QLMVPlatform> m_copy;
    mutable QMutex m_mutex;
    QList<ThumbnailInfo> m_queue;
    bool m_stopped = false;
    bool m_running = false;
};

using SharedThumbnailProcessor = QSharedPointer<ThumbnailProcessor>;
// The only way to make a processor: for the platform (may be null), deleted later when its last
// holder lets go.
SharedThumbnailProcessor createSharedThumbnailProcessor(QLMVPlatform* source);

#endif
