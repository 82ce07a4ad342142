// SaveFilesTask: the base of the save tasks. Writes corrected copies of open photographs on a
// private thread pool that takes the cores the global pool leaves free (at least half of them,
// at most as many photographs as the memory holds), every image queued at once; each image job
// asks the GUI
// thread for its destination, checks the folder, computes the head crop and face mesh and the
// scene detection where needed, and has the platform's batch writer correct and write the file
// (a temporary file in the target folder, then a rename). Subclasses answer where a file goes,
// the RAW parameters, the output settings and the watermark.
//
// The task must be owned by a QSharedPointer before start(); jobs hold weak pointers. Never wait
// for the task's pool on the GUI thread: stop() it and let the event loop run until
// saveFinished.
#ifndef KESTRUM_SAVEFILESTASK_H
#define KESTRUM_SAVEFILESTASK_H

#include <QEnableSharedFromThis>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QWeakPointer>
#include <atomic>
#include <memory>

#include "CropSettings.h"
#include "LMVPlatformTypes.h"
#include "LmvImage.h"

class Preset;
class QLMVParams;
struct SourceRead;
class QThreadPool;
class QTimer;

class SaveFilesTask : public QObject, public QEnableSharedFromThis<SaveFilesTask> {
    Q_OBJECT
public:
    SaveFilesTask(QList<SharedLmvImage> images, bool rememberLastSaveFolder);
    ~SaveFilesTask() override;

    // Full output path of the image at position index of the save; empty: not saved. GUI
    // thread.
    virtual QString getDestinationPath(SharedLmvImage image, int index) const = 0;
    // The RAW parameters the writer decodes the file with. GUI thread, when queued.
    virtual QSharedPointer<LMVRAWParams> getRawParams(SharedLmvImage image) const = 0;
    // Output settings of the writer. Worker threads.
    virtual LMVSaveSettings getLmvSaveSettings() const = 0;
    // A watermark handed to the writer with every file, or null. Worker threads.
    virtual LMVImageTransfer* getWatermark() = 0;

    // Sizes the pool, emits saveStarted and queues every image. Once, on the GUI thread.
    void start();
    void setPriority(int priority) { m_priority = priority; }
    int priority() const { return m_priority; }
    bool isStopped() const { return m_stop.load(); }
    bool isFinished() const { return m_finished; }
    const QList<SharedLmvImage>& images() const { return m_images; }

    // The private pool's threads: the cores (`ideal`) the global pool's `globalActive` threads
    // leave, never fewer than half of them nor more than `wideThreads`; every core on a machine
    // of few cores.
    static int poolThreads(int ideal, int globalActive, int wideThreads, bool fewCores);
    // The most saves run at once: a thread a core (`ideal`), as many as half of `availableBytes`
    // holds for photographs of `largestPixels`, never fewer than half of the cores.
    static int widePoolThreads(int ideal, qint64 availableBytes, qint64 largestPixels);
    // How often (ms) the pool's width follows the global pool's activity.
    static constexpr int kPoolCheckMs = 100;
    // Peak bytes a pixel of one photograph being saved; the pixels assumed for a photograph
    // whose size is not known yet.
    static constexpr qint64 kBytesPerPixelSaved = 16;
    static constexpr qint64 kUnknownPixels = 24'000'000;
    // Whether a file can be created in the folder of path.
    static bool checkFolderPermissions(const QString& path);
    // False when the task is gone or stopped; otherwise its watermark and save settings.
    static bool readTaskParams(QWeakPointer<SaveFilesTask> task, LMVImageTransfer*& watermark,
                               LMVSaveSettings& settings);
    static bool isStopped(const QWeakPointer<SaveFilesTask>& task);
    // The user's message for a file that was not written: the file and why (its correction
    // failed for `correctionFailure`, the photo cannot be read, the disk is full, the folder
    // cannot be written, or the file could not be written).
    static QString failureMessage(int status, const QString& fromPath, const QString& toPath,
                                  const QString& correctionFailure = QString());

public slots:
    void stop();

signals:
    void saveStarted(int filesCount);
    // `correctionFailure`: why the photograph's correction failed, when that kept it unsaved.
    void fileProcessed(int status, QString fromPath, QString toPath,
                       QString correctionFailure = QString());
    void presetGenerated(QSharedPointer<Preset> preset, bool cropOn);
    void saveFinished(QList<SharedLmvImage> savedImages, QList<QString> savedPaths,
                      int failedCount);

protected:
    // What one image job hands to the writer.
    struct WriteRequest {
        QString sourcePath;
        QString destinationPath;
        QLMVParams* params = nullptr;
        LMVSaveSettings* settings = nullptr;
        LMVCropSettings* crop = nullptr;
        QString comment;
        LMVImageTransfer* watermark = nullptr;
        LMVRAWParams* rawParams = nullptr;
        GivenFaces faces;  // none: the user removed every face
        LMVDetector* detector = nullptr;
        int faceCount = 0;
        float* landmarks = nullptr;
        float* blendShapes = nullptr;
        int landmarkCount = 0;
        int skinType = 0;
        // The source's full picture, read beside the work before the write; null: read there.
        std::shared_ptr<SourceRead> source;
        // Filled by writeOutput: why the correction failed, when it did (nothing is written).
        mutable QString correctionFailure;
    };
    // Corrects and writes one file; 0 on success. Worker threads. The platform's batch writer
    // unless a subclass writes otherwise.
    virtual int writeOutput(const WriteRequest& request);

    // Destinations handed out in this save and the canonical paths of its sources count as
    // taken: nothing of the save lands on them. GUI thread.
    bool isTakenBySave(const QString& path) const;
    QMutex& mutex() const { return m_mutex; }

private:
    struct ImageJob;
    struct DestinationRequest;

    void adjustPool();
    void finish();
    std::shared_ptr<ImageJob> captureJob(const SharedLmvImage& image);
    static void runImageJob(std::shared_ptr<ImageJob> job);
    static void detectScene(SaveFilesTask* task, ImageJob& job, SourceRead* source);
    // Posts the scene the job detected to its document.
    static void announceScene(const ImageJob& job);
    // Asks the GUI thread for the destination of an image; awaitDestination waits for the
    // answer.
    static std::shared_ptr<DestinationRequest> askDestination(
        const QSharedPointer<SaveFilesTask>& task, const std::shared_ptr<ImageJob>& job);
    static QString awaitDestination(const std::shared_ptr<DestinationRequest>& request);
    void answerDestinationRequests(std::shared_ptr<DestinationRequest> request);
    void reserve(const QString& path);
    // The memory available to the process, from the kernel; 0 when unknown.
    static qint64 availableMemory();

    QList<SharedLmvImage> m_images;
    mutable QMutex m_mutex;
    bool m_rememberLastSaveFolder;
    std::atomic<int> m_failed{0};
    std::atomic<bool> m_stop{false};
    int m_priority = 0;
    int m_lastIndex = -1;
    int m_total = 0;
    int m_wideThreads = 1;
    bool m_fewCores;
    bool m_started = false;
    bool m_finished = false;
    QThreadPool* m_pool = nullptr;
    QTimer* m_widthTimer = nullptr;
    QList<SharedLmvImage> m_savedImages;
    QList<QString> m_savedPaths;
    // GUI thread: the reserved destinations and the sources of the save.
    QSet<QString> m_reserved;
    QSet<QString> m_sources;
    QList<std::shared_ptr<DestinationRequest>> m_pendingRequests;
    bool m_answering = false;
};

// The head-crop record of a file and, on request, its face mesh in a buffer (malloc) that the
// caller releases with free.
CropSettings getHeadCropSettingsAllocFacemesh(QString path, QHeadCropProperties properties,
                                              int* faceCount, float** facemesh, bool allocFacemesh,
                                              int* landmarkCount);

#endif
