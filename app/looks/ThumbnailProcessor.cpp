/*
 * One mutex guards the job queue, the image, its file path and the stopped flag, and each accessor
 * takes it. Stopping is final: stop() empties the queue, nothing here resets the flag, and
 * enqueue() then drops new jobs silently.
 */
#include "ThumbnailProcessor.h"

#include <QMutexLocker>

ThumbnailProcessor::ThumbnailProcessor(QLMVPlatform* platform) : m_platform(platform) {
    // Queued connections can carry these types between threads only once they are registered.
    qRegisterMetaType<ThumbnailInfo>("ThumbnailInfo");
    qRegisterMetaType<QList<ThumbnailInfo>>("QList<ThumbnailInfo>");
}

ThumbnailProcessor::~ThumbnailProcessor() {
    stop(true);
}

void ThumbnailProcessor::enqueue(const QList<ThumbnailInfo>& jobs) {
    QMutexLocker lock(&m_mutex);
    if (m_stopped)
        return;
    m_queue += jobs;
}

QImage ThumbnailProcessor::originalThumbnail() const {
    QMutexLocker lock(&m_mutex);
    // A deep copy, so the caller shares no pixels with the guarded image.
    return m_original.copy();
}

QString ThumbnailProcessor::thumbnailFilePath() const {
    QMutexLocker lock(&m_mutex);
    return m_filePath;
}

void ThumbnailProcessor::stop(bool wait) {
    Q_UNUSED(wait)  // no work runs without a loaded photograph
    QMutexLocker lock(&m_mutex);
    m_queue.clear();
    m_stopped = true;
}

bool ThumbnailProcessor::isStopped() const {
    QMutexLocker lock(&m_mutex);
    return m_stopped;
}

int ThumbnailProcessor::pendingJobs() const {
    QMutexLocker lock(&m_mutex);
    return m_queue.size();
}

SharedThumbnailProcessor setupThumbnailProcessor(QLMVPlatform* platform) {
    return SharedThumbnailProcessor(new ThumbnailProcessor(platform), &QObject::deleteLater);
}
