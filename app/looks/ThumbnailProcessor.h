// ThumbnailProcessor: renders thumbnails of one photograph under many parameter sets. Jobs wait
// in a queue; rendering happens only once a photograph is loaded. Held by shared pointers that
// delete it later, on its own thread, when the last holder lets go.
#ifndef KESTRUM_THUMBNAILPROCESSOR_H
#define KESTRUM_THUMBNAILPROCESSOR_H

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

// One job: who asked (the uid comes back with the thumbnail) and what to apply.
struct ThumbnailInfo {
    QVariant uid;
    QSharedPointer<QLMVParams> params;
};
Q_DECLARE_METATYPE(ThumbnailInfo)

class ThumbnailProcessor : public QObject {
    Q_OBJECT
public:
    explicit ThumbnailProcessor(QLMVPlatform* platform = nullptr);
    ~ThumbnailProcessor() override;

    void enqueue(const QList<ThumbnailInfo>& jobs);
    // The uncorrected low-resolution image of the loaded photograph; null when none is loaded.
    QImage originalThumbnail() const;
    QString thumbnailFilePath() const;
    // Clears the queue and stops; with `wait`, running work ends first.
    void stop(bool wait);
    bool isStopped() const;
    int pendingJobs() const;

signals:
    void setThumbnailAsync(QVariant uid, QImage thumbnail, QString filePath, bool loadingIndicator);
    QList<ThumbnailInfo> imageLoaded();

private:
    QLMVPlatform* m_platform;
    mutable QMutex m_mutex;
    QList<ThumbnailInfo> m_queue;
    QImage m_original;
    QString m_filePath;
    bool m_stopped = false;
};

using SharedThumbnailProcessor = QSharedPointer<ThumbnailProcessor>;
// A processor for the platform (may be null), deleted later when its last holder lets go.
SharedThumbnailProcessor setupThumbnailProcessor(QLMVPlatform* platform);

#endif
