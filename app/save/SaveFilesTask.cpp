/*
 * Takes a list of open photographs through a save: settings are copied on the GUI thread into one
 * job per image, and the jobs run on a private pool whose width a timer keeps adjusting. Each job
 * starts reading its source, asks the GUI thread for a destination, detects the scene in the
 * meantime, then derives crop and face mesh and hands one request to the writer. Jobs share the
 * task's stop flag, its failure counter and, under its mutex, the lists of saved images and paths.
 * When every job has settled, finish() reports the totals once. Task, job and document references
 * are passed back to the GUI thread to be dropped, because the task's destructor waits for the
 * pool and a worker running it would wait for itself.
 */
#include "SaveFilesTask.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QMetaObject>
#include <QSemaphore>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtDebug>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Environment.h"
#include "ExecutorTask.h"
#include "Futures.h"
#include "Preset.h"
#include "PresetManager.h"
#include "ProgramSetup.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "StageTimes.h"

namespace {

// Both ways to a scene preview, the save's own read and a separate load, are given this size, and
// so is the load for the head crop.
constexpr int kPreviewSize = 2400;
const char* const kCommentVersion = "5.1.0.3237";

// Carries references to the GUI thread and drops them there: a task, a document or a preset
// must not be destroyed on a worker of the task's own pool.
class ReleaseEvent : public QEvent {
public:
    // The event needs no handler: Qt deletes a posted event after delivery, and that deletion lets
    // go of the held reference on the receiver's thread.
    explicit ReleaseEvent(std::shared_ptr<void> held) : QEvent(type()), m_held(std::move(held)) {}
    static QEvent::Type type() {
        static const QEvent::Type registered = QEvent::Type(QEvent::registerEventType());
        return registered;
    }

private:
    std::shared_ptr<void> m_held;
};

// Without an application, or already on its thread, the early return drops the reference right
// here as the parameter ends. Otherwise the caller must have moved its own reference in, since a
// copy it kept could still be the last one on the worker.
void releaseOnGuiThread(std::shared_ptr<void> held) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) return;
    QCoreApplication::postEvent(app, new ReleaseEvent(std::move(held)));
}

// The key under which a path counts as taken: the canonical folder and the file name, so
// different spellings of one place meet.
QString placeKey(const QString& path) {
    // An existing file resolves through symbolic links to its real place. A file not yet written
    // has no canonical path, so only its folder is resolved: with /pics linking to /data/pics,
    // /pics/a.jpg gives /data/pics/a.jpg before and after it is written as a plain file. The
    // cleaned absolute path is the last resort, when the folder does not exist either.
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty()) return canonical;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                            : folder + QLatin1Char('/') + info.fileName();
}

}  // namespace

// Filled on the GUI thread by captureJob and from then on used by one worker, so its fields need
// no lock. The task pointer is weak so that queued jobs do not keep an abandoned save alive.
struct SaveFilesTask::ImageJob {
    QWeakPointer<SaveFilesTask> task;
    SharedLmvImage image;
    int index = 0;
    bool isLast = false;
    QString filePath;
    SharedPreset preset;
    CropSettings crop;
    bool useAHC = false;
    QHeadCropProperties headCrop;
    QSharedPointer<LMVRAWParams> rawParams;
    GivenFaces faces;
    bool needsCategoryPreset = false;
    PresetManager* presetManager = nullptr;
    bool autoSkintone = false;
    bool autoAicolor = false;
    bool needsFacemesh = false;
    // Filled by this job's own scene detection; the document is told of a category it found.
    bool detected = false;
    LMVAIDetection detection{};
    bool announceScene = false;
};

// Shared by the asking worker and the GUI thread, so it outlives whichever side lets go first. The
// answer is written before the semaphore is released and read only after it is acquired; that
// order is the whole synchronisation.
struct SaveFilesTask::DestinationRequest {
    SharedLmvImage image;
    int index = 0;
    QString answer;
    QSemaphore answered;
};

// The signals are emitted from workers and carry these types to receivers on other threads; queued
// delivery needs them registered. Source places are collected before any destination is chosen, so
// a photograph later in the list is protected from the first answer on. Four cores or fewer count
// as few.
SaveFilesTask::SaveFilesTask(QList<SharedLmvImage> images, bool rememberLastSaveFolder)
    : m_images(std::move(images)),
      m_rememberLastSaveFolder(rememberLastSaveFolder),
      m_fewCores(QThread::idealThreadCount() < 5) {
    qRegisterMetaType<QSharedPointer<Preset>>("QSharedPointer<Preset>");
    qRegisterMetaType<QList<SharedLmvImage>>("QList<SharedLmvImage>");
    qRegisterMetaType<QList<QString>>("QList<QString>");
    for (const SharedLmvImage& image : m_images)
        if (image) m_sources.insert(placeKey(image->filePath()));
}

SaveFilesTask::~SaveFilesTask() {
    // The flag goes up before the wait, so running jobs leave at their next check instead of
    // working through to the end. The wait stands in the destructor body because the jobs use
    // members that are destroyed after it.
    m_stop.store(true);
    // Jobs still queued find the task gone and end at once.
    if (m_pool) m_pool->waitForDone();
}

// With 16 cores and wideThreads 12, half is 8: 5 busy global threads leave 11, which stands; 12
// busy ones leave 4, raised to 8; none busy leaves 16, cut to 12. The upper bound is never below
// half, as std::clamp requires its bounds in order.
int SaveFilesTask::poolThreads(int ideal, int globalActive, int wideThreads, bool fewCores) {
    const int cores = std::max(1, ideal);
    if (fewCores) return cores;
    const int half = std::max(1, cores / 2);
    return std::clamp(cores - std::max(0, globalActive), half, std::max(half, wideThreads));
}

void SaveFilesTask::start() {
    // A second call does nothing. A call with no images ends a little further down, before a pool,
    // a timer or a signal exists.
    if (m_started) return;
    m_started = true;
    m_total = m_images.size();
    if (m_total == 0) return;
    if (!sharedFromThis())
        qWarning() << "SaveFilesTask started without a shared owner: no image will be saved";
    m_pool = new QThreadPool(this);
    const int ideal = QThread::idealThreadCount();
    qint64 largest = 0;
    // The largest photograph sets the memory estimate for the whole batch, because any mix of
    // images may run side by side. An image without a valid size counts as kUnknownPixels.
    for (const SharedLmvImage& image : m_images) {
        const QSize size = image ? image->sizeFullRes() : QSize();
        largest = std::max(largest,
                           size.isValid() ? qint64(size.width()) * size.height() : kUnknownPixels);
    }
    m_wideThreads = widePoolThreads(ideal, availableMemory(), largest);
    m_pool->setMaxThreadCount(poolThreads(ideal, QThreadPool::globalInstance()->activeThreadCount(),
                                          m_wideThreads, m_fewCores));
    // Emitted before the first job is queued, so that no fileProcessed can come ahead of it.
    emit saveStarted(m_total);

    // Every image is queued at once: the pool's width alone decides how many are saved side by
    // side, so no photograph waits for the slowest of a batch.
    m_lastIndex = -1;
    // Jobs are captured here in list order, which ties each job's index to its image's position.
    // The lambda is mutable so that it can move its job reference into runImageJob; a copy left in
    // the pool's closure could be the last one and die on the worker.
    QList<QFuture<void>> futures;
    for (const SharedLmvImage& image : m_images) {
        std::shared_ptr<ImageJob> job = captureJob(image);
        futures << ExecutorTask<void>::start(m_pool, m_priority, CancellationToken(),
                                             [job]() mutable { runImageJob(std::move(job)); });
    }
    // The saves take the cores the global pool (the display's loads) leaves free.
    m_widthTimer = new QTimer(this);
    m_widthTimer->setInterval(kPoolCheckMs);
    connect(m_widthTimer, &QTimer::timeout, this, &SaveFilesTask::adjustPool);
    m_widthTimer->start();
    const QFuture<void> all = Futures::whenAllSettled(futures, this);
    Futures::onSettled(
        all, this, [this](const QFuture<void>&) { finish(); }, [this] { finish(); });
}

// Lowering the maximum interrupts no save: threads above the new width finish their job and take
// no other. The wide limit is not measured again, so it stays as start() found it.
void SaveFilesTask::adjustPool() {
    if (!m_pool || m_finished) return;
    const int threads =
        poolThreads(QThread::idealThreadCount(), QThreadPool::globalInstance()->activeThreadCount(),
                    m_wideThreads, m_fewCores);
    if (threads != m_pool->maxThreadCount()) m_pool->setMaxThreadCount(threads);
}

// A photograph of 24,000,000 pixels takes 384,000,000 bytes at 16 bytes a pixel. With
// 8,000,000,000 bytes available, half of that holds 10 such saves, so 16 cores give 10 threads.
// With too little memory the result is still half of the cores, and an unknown amount gives that
// half as well.
int SaveFilesTask::widePoolThreads(int ideal, qint64 availableBytes, qint64 largestPixels) {
    const int cores = std::max(1, ideal);
    if (availableBytes <= 0 || largestPixels <= 0) return std::max(1, cores / 2);
    // Half of the available memory, each save holding about this much a pixel at its peak.
    const qint64 perSave = largestPixels * kBytesPerPixelSaved;
    const qint64 fit = availableBytes / 2 / std::max<qint64>(1, perSave);
    return int(std::clamp<qint64>(fit, std::max(1, cores / 2), cores));
}

qint64 SaveFilesTask::availableMemory() {
    // The kernel's estimate of what can be allocated without swapping; 0 when unknown.
    QFile info(QStringLiteral("/proc/meminfo"));
    if (!info.open(QIODevice::ReadOnly)) return 0;
    // The prefix is 13 characters long and the value is in kilobytes: a line ending in "8000000
    // kB" gives 8000000 * 1024 = 8,192,000,000 bytes. A system without this file or line yields 0,
    // which widePoolThreads takes as unknown.
    for (const QByteArray& line : info.readAll().split('\n'))
        if (line.startsWith("MemAvailable:"))
            return line.mid(13).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

// Only raises the flag and returns at once. Jobs look at it between their steps, so a file whose
// writing has begun is still completed and reported, and saveFinished follows when the last job
// has settled.
void SaveFilesTask::stop() {
    m_stop.exchange(true);
}

void SaveFilesTask::finish() {
    // Both the success and the failure handler of the combined future lead here; the guard keeps
    // saveFinished to a single emission.
    if (m_finished) return;
    m_finished = true;
    if (m_widthTimer) m_widthTimer->stop();
    // Pictures kept for photographs whose save did not take them (refused or stopped) go.
    for (const SharedLmvImage& image : m_images)
        if (image) QLMVPlatform::dropPictureKeptForSave(image->filePath());
    QList<SharedLmvImage> savedImages;
    QList<QString> savedPaths;
    {
        // The lists are copied so that the signal is emitted without the lock: a receiver or
        // subclass that takes mutex() during the emission would otherwise block on it.
        QMutexLocker lock(&m_mutex);
        savedImages = m_savedImages;
        savedPaths = m_savedPaths;
    }
    // A receiver may drop the last owner of the task; it is destroyed after this call.
    QSharedPointer<SaveFilesTask> self = sharedFromThis();
    emit saveFinished(savedImages, savedPaths, m_failed.load());
    // The reference travels in a posted event, so the task lives at least until control is back in
    // the event loop, even if a receiver has dropped the others.
    if (self && QCoreApplication::instance()) {
        auto held = std::make_shared<QSharedPointer<SaveFilesTask>>(std::move(self));
        QCoreApplication::postEvent(QCoreApplication::instance(),
                                    new ReleaseEvent(std::move(held)));
    }
}

// Runs on the GUI thread and copies what the document could change while the job waits in the
// queue, so later edits to preset or crop do not reach the saved file.
std::shared_ptr<SaveFilesTask::ImageJob> SaveFilesTask::captureJob(const SharedLmvImage& image) {
    auto job = std::make_shared<ImageJob>();
    job->task = sharedFromThis();
    job->image = image;
    job->index = ++m_lastIndex;
    job->isLast = job->index == m_total - 1;
    job->filePath = image->filePath();
    // The copy is the job's own, so detectScene can change it without touching the document's
    // preset. deleteLater leaves the deletion to the thread the preset belongs to, wherever the
    // last reference is dropped.
    job->preset = SharedPreset(new Preset, &QObject::deleteLater);
    job->preset->copyValues(image->preset());
    // A head crop asked for and waiting for the faces is saved as it will be set.
    job->crop = image->cropAwaitingFaces().value_or(image->cropSettings());
    job->useAHC = job->crop.useAHC;
    job->headCrop = job->crop.headCropProperties;
    job->rawParams = getRawParams(image);
    job->faces = image->givenSfbFaces();
    job->needsCategoryPreset = image->needsCategoryPreset();
    job->presetManager = image->presetManager();
    const LMVParams* layer = job->preset->params(0);
    // An automatic setting counts only while its feature is switched on. These flags decide
    // whether the job detects a scene at all, so an image that needs none skips loading and
    // running the models.
    job->autoSkintone =
        layer->bGroupSkintone && layer->bSkintone ? bool(layer->bSkintoneAuto) : false;
    job->autoAicolor = layer->dp2_bEnable ? bool(layer->dp2_bAuto) : false;
    job->needsFacemesh = layer->bGroupFace || layer->bGroupEyes || layer->bGroupSkin;
    return job;
}

std::shared_ptr<SaveFilesTask::DestinationRequest> SaveFilesTask::askDestination(
    const QSharedPointer<SaveFilesTask>& task, const std::shared_ptr<ImageJob>& job) {
    auto request = std::make_shared<DestinationRequest>();
    request->image = job->image;
    request->index = job->index;
    // On the task's own thread the request is answered directly, as a queued call could not run
    // while that thread waits in awaitDestination. Otherwise the task is also the context object
    // of the queued call, so Qt discards the call if the task is destroyed first.
    SaveFilesTask* target = task.data();
    if (QThread::currentThread() == target->thread()) {
        target->answerDestinationRequests(request);
    } else {
        QMetaObject::invokeMethod(
            target, [target, request] { target->answerDestinationRequests(request); },
            Qt::QueuedConnection);
    }
    return request;
}

QString SaveFilesTask::awaitDestination(const std::shared_ptr<DestinationRequest>& request) {
    // An application that is going away answers nothing more.
    while (!request->answered.tryAcquire(1, 100)) {
        // The wait is cut into slices of 100 ms to allow this check; without it a worker would
        // wait forever on a GUI thread whose event loop has ended, and the pool could not drain.
        if (QCoreApplication::closingDown()) return QString();
    }
    return request->answer;
}

// getDestinationPath may open a dialog, whose nested event loop delivers further requests into
// this same method. They join the list and return, and the outer loop takes them in order of
// arrival, so one question is open at a time.
void SaveFilesTask::answerDestinationRequests(std::shared_ptr<DestinationRequest> request) {
    m_pendingRequests.append(std::move(request));
    // A request that arrives while a collision dialog is open waits for it.
    if (m_answering) return;
    m_answering = true;
    while (!m_pendingRequests.isEmpty()) {
        std::shared_ptr<DestinationRequest> next = m_pendingRequests.takeFirst();
        // After a stop the answer stays empty, which the job reads as not saved. The semaphore is
        // released in that case too, or the worker would go on waiting.
        if (!m_stop.load()) {
            next->answer = getDestinationPath(next->image, next->index);
            // Reserved before the next request is looked at: if a/1.jpg and b/1.jpg both go to
            // out, the second call already sees out/1.jpg as taken, although nothing has been
            // written there yet.
            if (!next->answer.isEmpty()) reserve(next->answer);
        }
        next->answered.release();
    }
    m_answering = false;
}

void SaveFilesTask::reserve(const QString& path) {
    m_reserved.insert(placeKey(path));
}

bool SaveFilesTask::isTakenBySave(const QString& path) const {
    const QString key = placeKey(path);
    return m_reserved.contains(key) || m_sources.contains(key);
}

// A task that no longer exists counts as stopped, so callers need no separate check for it.
bool SaveFilesTask::isStopped(const QWeakPointer<SaveFilesTask>& task) {
    const QSharedPointer<SaveFilesTask> strong = task.toStrongRef();
    return !strong || strong->m_stop.load();
}

bool SaveFilesTask::readTaskParams(QWeakPointer<SaveFilesTask> task, LMVImageTransfer*& watermark,
                                   LMVSaveSettings& settings) {
    // The strong reference keeps the task alive during the two virtual calls. On false the output
    // arguments are left as they were.
    const QSharedPointer<SaveFilesTask> strong = task.toStrongRef();
    if (!strong || strong->m_stop.load()) return false;
    watermark = strong->getWatermark();
    settings = strong->getLmvSaveSettings();
    return true;
}

bool SaveFilesTask::checkFolderPermissions(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isWritable()) {
        qDebug() << "Failed to save to unwritable folder" << folder;
        return false;
    }
    // Creating a file finds obstacles that the permission bits do not show. The probe gets a
    // random name derived from path, so a file already at path is not touched, and it is removed
    // when the object goes out of scope.
    QTemporaryFile probe(path);
    if (!probe.open()) {
        qDebug() << "Failed to save to unwritable" << folder;
        return false;
    }
    qDebug() << "OPENED" << probe.fileName();
    qDebug() << "saving" << path << "and" << QDir(folder).absolutePath();
    if (path.isEmpty()) {
        qDebug() << "Failed to save to empty path" << path;
        return false;
    }
    return true;
}

// The causes are looked up when the message is built, from the most specific to the most general,
// and the first match wins. A condition that has cleared since the failure therefore ends in the
// general message.
QString SaveFilesTask::failureMessage(int status, const QString& fromPath, const QString& toPath,
                                      const QString& correctionFailure) {
    const QString file = QDir::toNativeSeparators(fromPath);
    // Both texts go into one arg() call, here and below, because chained calls would also replace
    // a "%2" that happens to be part of a file name.
    if (!correctionFailure.isEmpty())
        return tr("%1 was not saved: its correction failed (%2).").arg(file, correctionFailure);
    // A source that is gone, or a link that no longer leads to a readable file, failed the
    // read, not the write.
    QFile source(fromPath);
    if (!source.open(QIODevice::ReadOnly))
        return tr("%1 was not saved: the photo cannot be read (%2).")
            .arg(file, source.errorString());
    source.close();
    const QString folder = QFileInfo(toPath).absolutePath();
    const QStorageInfo storage(folder);
    if (!QFileInfo(folder).isDir())
        return tr("%1 was not saved: the folder %2 does not exist.")
            .arg(file, QDir::toNativeSeparators(folder));
    if (!QFileInfo(folder).isWritable() || (storage.isValid() && storage.isReadOnly()))
        return tr("%1 was not saved: the folder %2 cannot be written.")
            .arg(file, QDir::toNativeSeparators(folder));
    // The output would be about as large as the source.
    const qint64 needed = std::max<qint64>(QFileInfo(fromPath).size(), 1 << 20);
    // At least 1 MiB is asked for: a source of 300 KB needs 1,048,576 bytes free, one of 40 MB
    // needs its full size. If the volume cannot be identified, the check is skipped.
    if (storage.isValid() && storage.bytesAvailable() < needed)
        return tr("%1 was not saved: the disk of %2 is full.")
            .arg(file, QDir::toNativeSeparators(folder));
    Q_UNUSED(status)
    return tr("%1 could not be written to %2.").arg(file, QDir::toNativeSeparators(toPath));
}

int SaveFilesTask::writeOutput(const WriteRequest& request) {
    // Each call has a platform of its own, so workers writing side by side share none. The mesh is
    // set beforehand since the processing call takes no mesh argument; without faces the count is
    // 0 and the pointers are null.
    QLMVPlatform platform(programPlatformSetup());
    platform.setDetectionFacemesh(request.faceCount, request.landmarks, request.blendShapes,
                                  request.landmarkCount, request.skinType);
    const int status = platform.processImageFromPath(
        QDir::toNativeSeparators(request.sourcePath),
        QDir::toNativeSeparators(request.destinationPath), request.params, true, request.settings,
        request.crop, !Environment::isIlvex(), request.comment, request.watermark, 0, 0,
        Environment::rawLibHandle(), request.rawParams, request.faces, request.detector,
        request.source);
    request.correctionFailure = status != 0 ? platform.correctionError(true) : QString();
    return status;
}

// Runs on the job's worker and changes only the job. If no preview can be had it returns with
// detected still false, and runImageJob falls back on what the document already knows.
void SaveFilesTask::detectScene(SaveFilesTask* task, ImageJob& job, SourceRead* source) {
    QLMVPlatform platform(programPlatformSetup(), QLMVPlatform::NO_PRECALC);
    // The save's own read gives the preview when it decoded the pixels the load would.
    LMVImageTransfer shared{};
    // Declared at function level so that it lasts beyond the final use of the preview taken from
    // the shared read.
    std::shared_ptr<void> held;
    const bool fromSource = QLMVPlatform::previewFromSource(source, kPreviewSize, &shared, &held);
    if (!fromSource && platform.loadImageFromFile(
                           QDir::toNativeSeparators(job.filePath), nullptr, kPreviewSize, nullptr,
                           Environment::rawLibHandle(), job.rawParams.data(), job.faces) != 0)
        return;
    const LMVImageTransfer* preview = fromSource ? &shared : nullptr;
    // The models run beside those of the other photographs; only the preset manager is read
    // under the task's lock.
    const LMVAIDetection detection = platform.detectClass(preview, true);
    job.detected = true;
    job.detection = detection;
    if (job.presetManager && job.needsCategoryPreset) {
        // Several workers may reach the same manager at once, so lookup and copy are done under
        // the lock. It is taken after the slow detection, so the models do not run one after
        // another.
        QMutexLocker lock(&task->m_mutex);
        const SharedPreset category = job.presetManager->categoryPreset(detection.classId);
        if (category) job.preset->copyValues(category);
        job.announceScene = true;
    }
    // Read only now because the category preset may just have replaced the values; the colour test
    // below goes by the layer as it is, not by the flags captured earlier. The empty aicolor
    // leaves dp2_bEnable off, so when detection is skipped no colour deltas are passed on.
    LMVParams* layer = job.preset->params(0);
    LMVParams aicolor{};
    if (layer->dp2_bEnable && layer->dp2_bAuto)
        aicolor = platform.detectAicolorParams(preview, true);
    QLMVAIDetection d{};
    d.classId = detection.classId;
    d.skintoneType = detection.skintoneType;
    d.skintoneValid = detection.valid;
    d.darkSkin = detection.darkSkin;
    if (aicolor.dp2_bEnable) {
        d.aiColorValid = true;
        d.aiColorDeltaR = aicolor.dp2_iDeltaR;
        d.aiColorDeltaB = aicolor.dp2_iDeltaB;
    }
    platform.updateLmvParamsForApply(layer, d);
}

void SaveFilesTask::announceScene(const ImageJob& job) {
    // The document is held weakly: one closed before the call arrives is left alone, and the
    // queued call does not keep it open. The category preset is looked up again on the receiving
    // thread, so no preset crosses over from the worker.
    if (!job.announceScene) return;
    // The document is updated on its own thread.
    const QWeakPointer<LmvImage> weakImage = job.image;
    PresetManager* manager = job.presetManager;
    const LMVAIDetection detection = job.detection;
    QMetaObject::invokeMethod(
        job.image.data(),
        [weakImage, manager, detection] {
            const SharedLmvImage image = weakImage.toStrongRef();
            if (!image) return;
            image->setDetectedClass(detection);
            const SharedPreset preset = manager->categoryPreset(detection.classId);
            if (preset) image->setCategoryPreset(preset, QString(), NoPush);
        },
        Qt::QueuedConnection);
}

void SaveFilesTask::runImageJob(std::shared_ptr<ImageJob> job) {
    QSharedPointer<SaveFilesTask> task = job->task.toStrongRef();
    // Whatever happens below, the references end on the GUI thread.
    struct Release {
        // Holds references to the two locals and is declared before everything else that follows,
        // so it is destroyed last. Every return below, including the one for a missing task, thus
        // hands job and task over after the other locals are gone.
        std::shared_ptr<ImageJob>& job;
        QSharedPointer<SaveFilesTask>& task;
        ~Release() {
            auto held = std::make_shared<
                std::pair<std::shared_ptr<ImageJob>, QSharedPointer<SaveFilesTask>>>(
                std::move(job), std::move(task));
            releaseOnGuiThread(std::move(held));
        }
    } release{job, task};
    if (!task) return;
    StageTimes::mark("save-job-begin");
    struct EndMark {
        ~EndMark() { StageTimes::mark("save-job-end"); }
    } endMark;
    // Images not yet started when the save is stopped are not asked for a destination.
    if (task->m_stop.load()) {
        qDebug() << "Task interrupted for " << job->filePath;
        return;
    }
    // The picture is read while the destination is chosen and checked: neither needs the other.
    std::shared_ptr<SourceRead> source =
        QLMVPlatform::startReadingSource(QDir::toNativeSeparators(job->filePath),
                                         Environment::rawLibHandle(), job->rawParams.data());
    // The destination is chosen on the GUI thread while the scene is detected here: neither
    // needs the other. The document hears of the scene only once the save goes ahead.
    const std::shared_ptr<DestinationRequest> asked = askDestination(task, job);
    // Any one of the three needs is enough. The request has already been posted, so the time spent
    // on detection overlaps with the user's or the subclass's choice of path.
    if (job->needsCategoryPreset || job->autoSkintone || job->autoAicolor)
        detectScene(task.data(), *job, source.get());
    const QString destination = awaitDestination(asked);
    // An empty path during a stop is an interruption and is not counted as failed; otherwise it
    // raises the failure count. No fileProcessed is emitted in either case.
    if (destination.isEmpty()) {
        if (task->m_stop.load())
            qDebug() << "Task interrupted for " << job->filePath;
        else
            ++task->m_failed;
        return;
    }
    LMVImageTransfer* watermark = nullptr;
    LMVSaveSettings settings{};
    if (!readTaskParams(task, watermark, settings)) {
        qDebug() << "Task interrupted for " << destination;
        return;
    }
    if (!checkFolderPermissions(destination)) {
        ++task->m_failed;
        emit task->fileProcessed(-1, job->filePath, destination);
        return;
    }

    // The full picture is read beside the head crop, which reads a reduced copy of its own; the
    // scene detection scales its preview from the read when the read decoded the pixels its
    // own load would. None of them changes what the read gives.
    LMVCropSettings crop = job->crop.toLMVSettings();
    int faceCount = 0, landmarkCount = 0;
    float* facemesh = nullptr;
    // The mesh buffer comes from malloc, hence free as the deleter. The owner covers the early
    // return below, and a null buffer is simply not freed.
    std::unique_ptr<float, void (*)(void*)> meshOwner(nullptr, &std::free);
    if (job->useAHC || job->needsFacemesh) {
        const CropSettings head =
            getHeadCropSettingsAllocFacemesh(job->filePath, job->headCrop, &faceCount, &facemesh,
                                             job->needsFacemesh, &landmarkCount);
        meshOwner.reset(facemesh);
        // The head result supplies the rectangle but has flips and rotation cleared, so opacity,
        // angle and flips are taken over from the photograph's crop. If only the mesh was wanted,
        // the photograph's crop stays in force.
        LMVCropSettings headL = head.toLMVSettings();
        headL.crop_alpha = crop.crop_alpha;
        headL.angle45 = crop.angle45;
        // The head crop keeps the photograph's flips as well as its turns.
        headL.bFlipX = crop.bFlipX;
        headL.bFlipY = crop.bFlipY;
        if (job->useAHC) crop = headL;
    }
    const QString comment =
        QCoreApplication::applicationName() + QLatin1Char(' ') + QLatin1String(kCommentVersion);
    // The last look at the stop flag: from here on the scene is announced to the document and the
    // file is written.
    if (isStopped(task)) {
        qDebug() << "Task interrupted for " << destination;
        return;
    }

    announceScene(*job);

    LMVDetector detector = QLMVPlatform::defaultDetector();
    int skinType = 0;
    // The job's own detection takes precedence, as the document hears of it through a queued call
    // and may not have it yet.
    if (job->detected) {
        detector.isDarkSkin = job->detection.darkSkin != 0;
        detector.sceneLabel = job->detection.classId;
        skinType = job->detection.skintoneType;
    } else {
        const QLMVAIDetection detected = job->image->detectedClass();
        detector.isDarkSkin = detected.darkSkin != 0;
        detector.sceneLabel = detected.classId;
        skinType = detected.skintoneType;
    }

    // The request only borrows settings, crop, detector and mesh, which live in this function, so
    // an override of writeOutput must be done with them when it returns.
    WriteRequest request;
    request.sourcePath = job->filePath;
    request.destinationPath = destination;
    request.params = job->preset->paramsStack();
    request.settings = &settings;
    request.crop = &crop;
    request.comment = comment;
    request.watermark = watermark;
    request.rawParams = job->rawParams.data();
    request.faces = job->faces;
    request.detector = &detector;
    if (facemesh && faceCount > 0) {
        request.faceCount = faceCount;
        request.landmarks = facemesh;
        // The blend shapes follow the landmarks in the same buffer, at three floats a point: 2
        // faces of 100 points would put them at float 600. The product is taken in size_t so that
        // it cannot overflow an int.
        request.blendShapes = facemesh + size_t(faceCount) * size_t(landmarkCount) * 3;
        request.landmarkCount = landmarkCount;
    }
    request.skinType = skinType;
    request.source = std::move(source);
    const int status = task->writeOutput(request);
    // Freed only after the write, because landmarks and blendShapes point into this buffer.
    meshOwner.reset();

    emit task->fileProcessed(status, job->filePath, destination, request.correctionFailure);
    if (status != 0) {
        ++task->m_failed;
        return;
    }
    {
        // Image and path are appended under one lock, so equal positions in the two lists belong
        // together. Their order is that in which the saves finished, not that of the original
        // list.
        QMutexLocker lock(&task->m_mutex);
        task->m_savedImages << job->image;
        task->m_savedPaths << destination;
    }
    emit task->presetGenerated(job->preset, true);
    // The last image is the one at the end of the list, whichever job finishes last, and its
    // folder is remembered only if it was written.
    if (job->isLast && task->m_rememberLastSaveFolder)
        Environment::saveLastSaveFolder(
            QDir::toNativeSeparators(QFileInfo(destination).absolutePath()));
}

// The caller must pass in a null *facemesh: it is assigned only when a buffer was filled, and the
// face count is derived from it. With allocFacemesh false, the three mesh outputs are not touched.
CropSettings getHeadCropSettingsAllocFacemesh(QString path, QHeadCropProperties properties,
                                              int* faceCount, float** facemesh, bool allocFacemesh,
                                              int* landmarkCount) {
    // Returned with its default values if the load fails. The block that follows ends the
    // temporary document before the deferred deletions are sent at the bottom; sent any earlier,
    // they would miss the objects its destruction hands over.
    CropSettings result;
    {
        LmvImage image(path);
        auto* platform =
            new QLMVPlatform(programPlatformSetup(), QLMVPlatform::LOWRES_ONLY, &image);
        // The save has taken what it reads already: nothing is kept for it again.
        platform->setOffersDecodedPicture(false);
        image.setPlatform(platform);
        if (!image.detector()) image.setDetector(new LMVDetector(QLMVPlatform::defaultDetector()));
        const int status = platform->loadImageFromFile(
            QDir::toNativeSeparators(path), nullptr, kPreviewSize, nullptr,
            Environment::rawLibHandle(), image.rawParams().data(), image.sfbFaces());
        if (status >= 0) {
            int fullWidth = 0, fullHeight = 0;
            platform->getImageProperties(nullptr, nullptr, nullptr, &fullWidth, &fullHeight,
                                         nullptr, nullptr, nullptr, nullptr, nullptr);
            image.setImageSizes(QSize(fullWidth, fullHeight), platform->lowResImageSize());
            result.cropRect = image.getHeadCropRect(properties, false);
            result.flipX = false;
            result.flipY = false;
            result.rotation = 0;
            if (allocFacemesh) {
                const int faces = image.facemeshFaceCount();
                const int points = LmvImage::kMeshPoints;
                const int shapes = LmvImage::kBlendShapes;
                *landmarkCount = points;
                if (faces > 0 && image.facemeshLandmarks()) {
                    // For illustration, 2 faces with 100 points and 50 shapes each give 600
                    // landmark floats and 100 shape floats, so one block of 700 floats, or 2800
                    // bytes. One block means the caller has a single pointer to free.
                    const size_t landmarkFloats = size_t(faces) * points * 3;
                    const size_t shapeFloats = size_t(faces) * shapes;
                    auto* buffer = static_cast<float*>(
                        std::malloc((landmarkFloats + shapeFloats) * sizeof(float)));
                    // A failed allocation is treated like a picture without faces: the pointer
                    // stays null and the count becomes 0. Missing blend shapes are filled with
                    // zeros, so the second part of the buffer can always be read.
                    if (buffer) {
                        std::memcpy(buffer, image.facemeshLandmarks(),
                                    landmarkFloats * sizeof(float));
                        if (image.facemeshBlendshapes())
                            std::memcpy(buffer + landmarkFloats, image.facemeshBlendshapes(),
                                        shapeFloats * sizeof(float));
                        else
                            std::memset(buffer + landmarkFloats, 0, shapeFloats * sizeof(float));
                        *facemesh = buffer;
                    }
                }
                *faceCount = *facemesh ? faces : 0;
            }
        }
    }
    // The temporary document's objects were handed to deleteLater on a thread without an
    // event loop.
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
