/*
 * Renders thumbnails of one photograph on pool threads with a platform copy of its own. start
 * makes the copy and queues the load; when that ends, loaded runs on the main thread, keeps the
 * uncorrected picture and asks for the first jobs through imageLoaded. enqueue schedules a worker
 * if none is running, and the worker takes jobs one by one and emits a picture for each. The queue
 * and the stopped and running flags are shared between threads and guarded by the mutex.
 */
#include "ThumbnailProcessor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFutureWatcher>
#include <QMutexLocker>
#include <QThread>

#include "Environment.h"
#include "ExecutorTask.h"
#include "ProgramSetup.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"

namespace {

const int kPriority = 220;
const int kPreviewSize = 1200;
const QLMVPlatform::Modes kModes = QLMVPlatform::LOWRES_ONLY | QLMVPlatform::LOWRES_PRECALC;

}  // namespace

SharedThumbnailProcessor createSharedThumbnailProcessor(QLMVPlatform* source) {
    qRegisterMetaType<ThumbnailInfo>("ThumbnailInfo");
    qRegisterMetaType<QList<ThumbnailInfo>>("QList<ThumbnailInfo>");
    // The worker briefly takes strong references, so the last holder may be a pool thread;
    // deleteLater moves the deletion to the object's own thread.
    return SharedThumbnailProcessor(new ThumbnailProcessor(source), &QObject::deleteLater);
}

ThumbnailProcessor::ThumbnailProcessor(QLMVPlatform* source) : m_source(source) {}

ThumbnailProcessor::~ThumbnailProcessor() {
    QMutexLocker lock(&m_mutex);
    m_queue.clear();
    m_stopped = true;
}

void ThumbnailProcessor::start(const QString& path) {
    m_filePath = path;
    {
        QMutexLocker lock(&m_mutex);
        m_queue.clear();
        m_stopped = false;
    }
    if (m_source) {
        QLMVPlatform* copy = m_source->createCopy(kModes);
        // In plug-in mode the last holder deletes the copy at once, on whatever thread it is;
        // otherwise the deletion is posted to the copy's own thread.
        if (Environment::isPhotoshopPlugin())
            m_copy = QSharedPointer<QLMVPlatform>(copy);
        else
            m_copy = QSharedPointer<QLMVPlatform>(copy, &QObject::deleteLater);
    } else {
        m_copy = QSharedPointer<QLMVPlatform>(
            new QLMVPlatform(programPlatformSetup(), kModes, nullptr), &QObject::deleteLater);
    }
    const QWeakPointer<ThumbnailProcessor> weak = sharedFromThis().toWeakRef();
    const QSharedPointer<QLMVPlatform> platform = m_copy;
    // The task shares ownership of the platform, which therefore outlives the processor if that is
    // dropped during the load. Status 0 means success, so an empty path continues in loaded like a
    // finished load.
    m_loadFuture = ExecutorTask<int>::run(kPriority, [platform, path]() -> int {
        if (path.isEmpty()) return 0;
        return platform->loadImageFromFile(QDir::toNativeSeparators(path), nullptr, kPreviewSize,
                                           nullptr, Environment::rawLibHandle(), nullptr, {});
    });
    auto* watcher = new QFutureWatcher<int>;
    // The watcher must live on the main thread for its finished signal, and so loaded, to run
    // there, whichever thread called start.
    if (watcher->thread() != QCoreApplication::instance()->thread())
        watcher->moveToThread(QCoreApplication::instance()->thread());
    QObject::connect(
        watcher, &QFutureWatcher<int>::finished, watcher,
        [watcher, weak] {
            watcher->disconnect();
            watcher->deleteLater();
            if (watcher->future().isCanceled()) return;
            const int status = watcher->future().result();
            if (const SharedThumbnailProcessor self = weak.toStrongRef()) self->loaded(status);
        },
        Qt::DirectConnection);
    // Set only after the connection is made, because a load that is already finished could
    // otherwise signal before the slot is there.
    watcher->setFuture(m_loadFuture);
}

void ThumbnailProcessor::loaded(int status) {
    {
        QMutexLocker lock(&m_mutex);
        if (m_stopped) return;
    }
    if (status != 0) {
        m_original = QImage();
        return;
    }
    if (Environment::isPhotoshopPlugin()) {
        m_original = QImage();
    } else {
        QImage image;
        if (!m_copy || m_copy->getImage(image, true, false) != 0) {
            m_original = QImage();
            return;
        }
        m_original = image.copy();
    }
    // The signal's return value is the list given back by the directly connected slot. With no
    // slot it is empty, and the worker scheduled for it ends at once.
    enqueue(emit imageLoaded());
}

void ThumbnailProcessor::enqueue(const QList<ThumbnailInfo>& jobs) {
    // The lock also covers scheduleWorker, so testing and setting the running flag is one step and
    // two callers cannot start two workers.
    QMutexLocker lock(&m_mutex);
    m_queue += jobs;
    if (!m_running) scheduleWorker();
}

void ThumbnailProcessor::scheduleWorker() {
    // Without a platform copy nothing can render; the flag stays clear so that a worker starts
    // with the first enqueue after start.
    if (!m_copy) return;
    m_running = true;
    const QWeakPointer<ThumbnailProcessor> weak = sharedFromThis().toWeakRef();
    const QSharedPointer<QLMVPlatform> platform = m_copy;
    const QString path = m_filePath;
    m_workerFuture =
        ExecutorTask<void>::run(kPriority, [weak, platform, path] { work(weak, platform, path); });
}

void ThumbnailProcessor::work(QWeakPointer<ThumbnailProcessor> weak,
                              QSharedPointer<QLMVPlatform> platform, QString path) {
    for (;;) {
        ThumbnailInfo job;
        {
            // Declared before the lock so that it is released after it: the mutex belongs to the
            // processor and must be unlocked while that is still held. No strong reference is kept
            // during rendering.
            const SharedThumbnailProcessor self = weak.toStrongRef();
            if (!self) return;
            QMutexLocker lock(&self->m_mutex);
            // The flag is cleared under the same lock as the test for an empty queue. A job added
            // at that moment is either seen here or finds the flag clear and starts a new worker.
            if (self->m_stopped || self->m_queue.isEmpty()) {
                self->m_running = false;
                return;
            }
            job = self->m_queue.takeFirst();
        }
        LMVDetector detector = QLMVPlatform::defaultDetector();
        QLMVAIDetection detection{};
        if (job.params) platform->applyCorrection(job.params.data(), &detector, detection, false);
        QImage image;
        if (platform->getImage(image, false, false) == 0)
            image = image.copy();
        else
            image = QImage();
        const SharedThumbnailProcessor self = weak.toStrongRef();
        if (!self) return;
        emit self->setThumbnailAsync(job.uid, image, path, false);
    }
}

// A job already being rendered is finished and still delivered. The lock is released before
// waiting because the worker needs it to see the stop flag; holding it would deadlock.
void ThumbnailProcessor::stop(bool wait) {
    {
        QMutexLocker lock(&m_mutex);
        m_queue.clear();
        m_stopped = true;
    }
    if (wait) {
        m_loadFuture.waitForFinished();
        m_workerFuture.waitForFinished();
    }
}

int ThumbnailProcessor::pendingJobs() const {
    QMutexLocker lock(&m_mutex);
    return m_queue.size();
}

bool ThumbnailProcessor::isRunning() const {
    QMutexLocker lock(&m_mutex);
    return m_running;
}
