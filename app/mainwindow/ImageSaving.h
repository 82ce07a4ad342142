// ImageSaving: the main window's saving. The interactive road: the stored save options or the
// save dialog, one save task at a time with a progress dialog, and the keep-or-close question.
// Job saves: tasks that write by a job's rules, in the background (the window's status line
// counts the files still to write) or with a progress dialog that closes what they saved, and
// the job's manifest once the whole job is written. It owns its tasks and dialogs and tells the
// window by signals what the window shows or counts.
#ifndef KESTRUM_IMAGESAVING_H
#define KESTRUM_IMAGESAVING_H

#include <QAtomicInt>
#include <QHash>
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

    // The interactive road. Files that cannot be read are left out of every save.
    void saveFiles(QList<SharedLmvImage> images, bool forceDialog);
    void saveCorrectedImages(SaveDialogOptions options, QList<SharedLmvImage> images);
    bool isSaving() const { return !m_saveTask.isNull(); }
    // Whether any save runs, a job's included.
    bool hasRunningSaves() const { return !m_saveTask.isNull() || !m_saveTasks.isEmpty(); }
    // Whether the window may close now; while a save runs the user may ask to close it when the
    // save is done.
    bool mayClose();
    // Saves photographs that are about to close by the interactive road (the dialog or the stored
    // options) and waits for the save, without the keep-or-close question; the photographs that
    // were written, none when the user cancels the dialog or a save is running.
    QList<SharedLmvImage> saveForClosing(const QList<SharedLmvImage>& images);
    // The photographs of `images` whose files can be read.
    static QList<SharedLmvImage> readable(const QList<SharedLmvImage>& images);

    // Job saves. A job that cannot be saved as configured saves nothing and says why.
    void saveImages(const QList<SharedLmvImage>& images, const JobConfiguration& job);
    void saveAndCloseImagesWithProgress(const QList<SharedLmvImage>& images,
                                        const JobConfiguration& job);
    // Makes the progress dialog of the next job save ahead, hidden: its first show would style
    // and lay it out and make its window on the GUI thread as Save All starts.
    void prepareJobProgressDialog();
    // True, after telling the user why, when the job cannot be saved as configured.
    bool refuseUnsavableJob(const JobConfiguration& job);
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
    // The save for closing is done.
    void closingSaveDone();

private:
    // Where each photograph's undo stack stood when a save took its state.
    using SavePoints = QHash<const LmvImage*, LmvImage::SavePoint>;
    static SavePoints savePoints(const QList<SharedLmvImage>& images);
    // The photographs written count as unchanged (their stack's clean point) unless their stack
    // moved while they were saved.
    static void markSaved(const QList<SharedLmvImage>& saved, const SavePoints& points);
    // Says that nothing is saved when every photograph asked for cannot be read.
    void reportNothingReadable(int count);
    void showProgress(int filesCount);
    // Counts a processed file; a file that was not written is remembered with its reason.
    void updateProgress(int status, QString fromPath, QString toPath, QString correctionFailure);
    void closeProgress(QList<SharedLmvImage> savedImages, QList<QString> savedPaths,
                       int failedCount);
    void showKeepOrCloseDialog(QList<SharedLmvImage> savedImages, int failedCount);
    QSharedPointer<JobSaveFilesTask> makeJobSaveTask(const QList<SharedLmvImage>& images,
                                                     const JobConfiguration& job);
    void finishJobSave(const QSharedPointer<JobSaveFilesTask>& task,
                       const QList<SharedLmvImage>& savedImages, const JobConfiguration& job,
                       bool unload);
    // How many photos were not written, with the files and reasons when they are known.
    void reportFailedSaves(int failedCount, const QStringList& failures = QStringList());
    void updatePendingSavesDialog();

    QWidget* m_window;
    OpenFileManager* m_files;
    ImageLoader* m_loader;
    // The interactive save: its task, progress dialog and the messages of the files it could
    // not write.
    QSharedPointer<LmvSaveFilesTask> m_saveTask;
    QProgressDialog* m_saveProgressDialog = nullptr;
    QStringList m_saveFailures;
    SavePoints m_savePoints;
    bool m_closeAfterSave = false;
    // A save for closing: it asks nothing when done and keeps what it wrote.
    bool m_forClosing = false;
    QList<SharedLmvImage> m_savedForClosing;
    // The job saves.
    QList<QSharedPointer<JobSaveFilesTask>> m_saveTasks;
    QProgressDialog* m_jobSaveProgressDialog = nullptr;
    QProgressDialog* m_preparedJobProgressDialog = nullptr;  // the next job save's, hidden
    QProgressDialog* m_pendingSavesDialog = nullptr;
    QAtomicInt m_pendingSaves;
};

#endif
