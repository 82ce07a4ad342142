// ImageSaving: the main window's saving. The interactive road: the stored save options or the
// save dialog, one save task at a time with a progress dialog, and the keep-or-close question.
// Job saves: tasks that write by a job's rules, in the background (the window's status line
// counts the files still to write) or with a progress dialog that closes what they saved, and
// the job's manifest once the whole job is written. It owns its tasks and dialogs and tells the
// window by signals what the window shows or counts.
#ifndef KESTRUM_IMAGESAVING_H
#define KESTRUM_IMAGESAVING_H

#include <QAtomicInt>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>
#include <string>

#include "JobConfiguration.h"
#include "LmvImage.h"
#include "SaveDialogOptions.h"

class ImageLoader;
class JobSaveFilesTask;
class LmvSaveFilesTask;
class OpenFileManager;
class Preset;
class QProgressDialog;
class QWidget;

class ImageSaving : public QObject {
    Q_OBJECT
public:
    // The window is the parent of the dialogs; the open files and the loader are the window's.
    ImageSaving(QWidget* window, OpenFileManager* files, ImageLoader* loader);
    // A running interactive save stops and reports nothing more.
    ~ImageSaving() override;

    // The interactive road.
    void saveFiles(QList<SharedLmvImage> images, bool forceDialog);
    void saveCorrectedImages(SaveDialogOptions options, QList<SharedLmvImage> images);
    bool isSaving() const { return !m_saveTask.isNull(); }
    // Whether the window may close now; while a save runs the user may ask to close it when the
    // save is done.
    bool mayClose();

    // Job saves.
    void saveImages(const QList<SharedLmvImage>& images, const JobConfiguration& job);
    void saveAndCloseImagesWithProgress(const QList<SharedLmvImage>& images,
                                        const JobConfiguration& job);
    // The files of background job saves still to write.
    int pendingSaves() const { return m_pendingSaves.loadAcquire(); }
    // A modal progress over the background job saves still running.
    void warnIfPendingSaves();

signals:
    // A saved image with its preset, for the usage events.
    void imageSaved(QSharedPointer<Preset> preset, bool cropOn);
    void usageCounted(std::string category, std::string name, double value);
    // The count of pending background saves changed, or a background save started.
    void pendingSavesChanged();
    // The save the user asked to close the window after is done.
    void closeWindowRequested();
    // The user closes the photographs just saved; they are removed right after.
    void savedImagesClosing(QList<SharedLmvImage> images);

private:
    void showProgress(int filesCount);
    // Counts a processed file; a file that was not written is remembered with its reason.
    void updateProgress(int status, QString fromPath, QString toPath);
    void closeProgress(QList<SharedLmvImage> savedImages, QList<QString> savedPaths,
                       int failedCount);
    void showKeepOrCloseDialog(QList<SharedLmvImage> savedImages, int failedCount);
    QSharedPointer<JobSaveFilesTask> makeJobSaveTask(const QList<SharedLmvImage>& images,
                                                     const JobConfiguration& job);
    void finishJobSave(const QSharedPointer<JobSaveFilesTask>& task,
                       const QList<SharedLmvImage>& savedImages, const JobConfiguration& job,
                       bool unload);
    void reportFailedSaves(int failedCount);
    void updatePendingSavesDialog();

    QWidget* m_window;
    OpenFileManager* m_files;
    ImageLoader* m_loader;
    // The interactive save: its task, progress dialog and the messages of the files it could
    // not write.
    QSharedPointer<LmvSaveFilesTask> m_saveTask;
    QProgressDialog* m_saveProgressDialog = nullptr;
    QStringList m_saveFailures;
    bool m_closeAfterSave = false;
    // The job saves.
    QList<QSharedPointer<JobSaveFilesTask>> m_saveTasks;
    QProgressDialog* m_jobSaveProgressDialog = nullptr;
    QProgressDialog* m_pendingSavesDialog = nullptr;
    QAtomicInt m_pendingSaves;
};

#endif
