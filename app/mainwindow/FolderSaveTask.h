// FolderSaveTask: saves corrected copies of open images into one folder as
// "<name>_corrected.<ext>" on a private thread pool. Each copy is written to a temporary file
// beside its target and renamed into place, so a target is complete or absent; an existing file
// (and the original above all) is never overwritten. It reports like the program's save tasks:
// saveStarted, fileProcessed per image from the pool, presetGenerated, saveFinished once.
#ifndef KESTRUM_FOLDERSAVETASK_H
#define KESTRUM_FOLDERSAVETASK_H

#include <QAtomicInt>
#include <QEnableSharedFromThis>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <vector>

#include "LmvImage.h"

class Preset;
class QLMVParams;

class FolderSaveTask : public QObject, public QEnableSharedFromThis<FolderSaveTask> {
    Q_OBJECT
public:
    FolderSaveTask(QList<SharedLmvImage> images, QString folder);
    ~FolderSaveTask() override;

    // The target of a source in a folder: "<base>_corrected.<ext>" with the output extension of
    // the platform, numbered "-2", "-3", ... while that name is taken.
    static QString targetPath(const QString& folder, const QString& source);
    void setPriority(int priority) { m_priority = priority; }
    QString folder() const { return m_folder; }

public slots:
    void start();
    void stop() { m_stop.storeRelease(1); }

signals:
    void saveStarted(int filesCount);
    void fileProcessed(int status, QString fromPath, QString toPath);
    void presetGenerated(QSharedPointer<Preset> preset, bool cropOn);
    void saveFinished(QList<SharedLmvImage> savedImages, QList<QString> savedPaths,
                      int failedCount);

private:
    struct Job {
        SharedLmvImage image;
        QString source;
        std::shared_ptr<QLMVParams> stack;
        QSharedPointer<Preset> preset;
    };
    void saveOne(const Job& job, int number);
    void finishOne(const SharedLmvImage& image, const QString& path, bool saved);

    QList<SharedLmvImage> m_images;
    QString m_folder;
    std::vector<Job> m_jobs;
    QThreadPool m_pool;
    QAtomicInt m_stop;
    int m_priority = 0;
    QMutex m_mutex;  // guards the results and the names being written
    QList<SharedLmvImage> m_saved;
    QList<QString> m_savedPaths;
    QStringList m_reserved;
    int m_failed = 0;
    int m_remaining = 0;
};

#endif
