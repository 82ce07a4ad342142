/*
 * Runs one pool job per image and counts the jobs down to a single closing signal. The constructor
 * prepares what the jobs need, start() queues them, saveOne() chooses a name, writes and renames,
 * and finishOne() records the result. The jobs share the result lists, the reserved names and the
 * countdown under one mutex. The stop flag is atomic and is read when a job begins, so a file
 * already being written is finished.
 */
#include "FolderSaveTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QUuid>

#include "Preset.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"

FolderSaveTask::FolderSaveTask(QList<SharedLmvImage> images, QString folder)
    : m_images(std::move(images)), m_folder(std::move(folder)) {
    // The results reach the window's thread as queued calls.
    qRegisterMetaType<QList<SharedLmvImage>>("QList<SharedLmvImage>");
    qRegisterMetaType<QList<QString>>("QList<QString>");
    qRegisterMetaType<QSharedPointer<Preset>>("QSharedPointer<Preset>");
    // The stacks are copied here, on the images' thread; the workers only read their copies.
    for (const SharedLmvImage& image : m_images) {
        Job job;
        job.image = image;
        job.source = image->filePath();
        job.preset = image->preset();
        if (job.preset)
            job.stack = std::make_shared<QLMVParams>(
                static_cast<const QLMVParams*>(job.preset->paramsStack()));
        m_jobs.push_back(job);
    }
}

FolderSaveTask::~FolderSaveTask() {
    m_stop.storeRelease(1);
    // The pool's own destructor would wait too, but members declared after it, such as the mutex
    // and the result lists, are destroyed before it. Waiting here keeps them alive while a job
    // still uses them.
    m_pool.waitForDone();
}

QString FolderSaveTask::targetPath(const QString& folder, const QString& source) {
    const QFileInfo info(source);
    const QString extension =
        QFileInfo(QLMVPlatform::outputPathFor(info.fileName())).suffix();
    const QDir dir(folder);
    QString path = dir.filePath(info.completeBaseName() + QStringLiteral("_corrected.") + extension);
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path) == info; ++n)
        path = dir.filePath(info.completeBaseName() + QStringLiteral("_corrected-%1.").arg(n) +
                            extension);
    return path;
}

void FolderSaveTask::start() {
    const int total = int(m_jobs.size());
    // Set before the first job is queued, because a job can finish while the loop is still
    // queueing others.
    m_remaining = total;
    if (total == 0) {
        emit saveFinished({}, {}, 0);
        return;
    }
    emit saveStarted(total);
    for (int i = 0; i < total; ++i) {
        const Job job = m_jobs[size_t(i)];
        m_pool.start([this, job, i] { saveOne(job, i); }, m_priority);
    }
}

void FolderSaveTask::saveOne(const Job& job, int number) {
    // A skipped job still goes through finishOne(), or the countdown would never reach zero and
    // saveFinished would not come. It counts as failed and emits no fileProcessed. An image
    // without a preset has no stack and ends here too.
    if (m_stop.loadAcquire() || !job.stack) {
        finishOne(job.image, QString(), false);
        return;
    }
    QString target;
    {
        QMutexLocker lock(&m_mutex);
        target = targetPath(m_folder, job.source);
        // A name chosen by another job may not be on disk yet, so targetPath() alone can return it
        // twice. For two sources named a.jpg in different folders, the first reserves
        // "a_corrected" and the second, finding it reserved, moves on to "a_corrected-2". Choosing
        // and reserving happen under one lock so that no other job can come between them.
        for (int n = 2; m_reserved.contains(target); ++n) {
            const QFileInfo info(job.source);
            target = QDir(m_folder).filePath(info.completeBaseName() +
                                             QStringLiteral("_corrected-%1.").arg(n) +
                                             QFileInfo(target).suffix());
        }
        m_reserved.append(target);
    }
    const QFileInfo targetInfo(target);
    // The temporary file lies in the target's folder so that the rename stays within one file
    // system, and the UUID keeps the jobs' temporary names apart.
    const QString temporary = targetInfo.dir().filePath(
        QStringLiteral(".") + targetInfo.completeBaseName() + QStringLiteral(".") +
        QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".") + targetInfo.suffix());

    LMVSaveSettings save{};
    save.fJpegQuality = 0.93f;
    save.iColorSpace = 0;
    save.iDefaultDPI = 72;
    int status = -1;
    {
        QLMVPlatform platform;
        QLMVParams stack(static_cast<const QLMVParams*>(job.stack.get()));
        status = platform.processImageFromPath(job.source, temporary, &stack, true, &save,
                                               nullptr, true, QString(), nullptr, number,
                                               int(m_jobs.size()), nullptr, nullptr, {}, nullptr);
    }
    bool saved = status == 0 && QFileInfo(temporary).size() > 0 &&
                 !QFileInfo::exists(target) && QFile::rename(temporary, target);
    // A result that was computed but is empty or could not be renamed has status 0 here; it
    // becomes -2 so that listeners never receive 0 for a file that is not in place.
    if (!saved) {
        QFile::remove(temporary);
        if (status == 0)
            status = -2;
    }
    emit fileProcessed(saved ? 0 : status, job.source, saved ? target : QString());
    if (saved)
        emit presetGenerated(job.preset, true);
    // This comes after the job's own signals, so by the time the last job emits saveFinished, the
    // signals of the others have been emitted.
    finishOne(job.image, target, saved);
}

void FolderSaveTask::finishOne(const SharedLmvImage& image, const QString& path, bool saved) {
    bool last = false;
    QList<SharedLmvImage> savedImages;
    QList<QString> savedPaths;
    int failed = 0;
    {
        QMutexLocker lock(&m_mutex);
        if (saved) {
            m_saved.append(image);
            m_savedPaths.append(path);
        } else {
            ++m_failed;
        }
        last = --m_remaining == 0;
        if (last) {
            savedImages = m_saved;
            savedPaths = m_savedPaths;
            failed = m_failed;
        }
    }
    // The count reaches zero under the lock, so exactly one job sees it. The signal is emitted
    // from copies after unlocking, so that a directly connected slot does not run with the mutex
    // held. Images and paths were appended in pairs and match by position, in the order in which
    // the jobs finished.
    if (last)
        emit saveFinished(savedImages, savedPaths, failed);
}
