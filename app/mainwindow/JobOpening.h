// JobOpening: the main window's side of job mode. It starts a job on a folder, on dropped
// files or from a prepared record, runs the job dialog, keeps the current job record and adds
// later files to it. The window hands in what it owns (open images, registry, file adding)
// as a Host of callbacks, so the roads run without the window.
#ifndef KESTRUM_JOBOPENING_H
#define KESTRUM_JOBOPENING_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "JobConfiguration.h"
#include "JobDialog.h"

class LmvImage;
class PresetGroup;
class PresetManager;
class QWidget;

class JobOpening : public QObject {
    Q_OBJECT
public:
    struct Host {
        QPointer<QWidget> window;  // parent of the window's own message boxes
        PresetManager* presetManager = nullptr;
        std::function<QList<QSharedPointer<LmvImage>>()> images;
        // Closes every image without the close-all bookkeeping.
        std::function<void()> removeAllImages;
        // Closes every image as the close-all command does; false when the user keeps some open
        // (unsaved changes).
        std::function<bool()> closeAllImages;
        // The open images with unsaved changes, and the question that saves or discards them
        // before the session closes, `warning` its explanation: false when the user keeps them.
        std::function<int()> unsavedImageCount;
        std::function<bool(const QString& warning)> resolveUnsavedChanges;
        std::function<void(const QStringList& files, bool background)> addFiles;
        // The files (no folders, no hidden files) in a folder, of its whole tree when recursive.
        std::function<QStringList(const QString& folder, bool recursive)> filesFromPath;
        // Hides the background-balancing panel and gives it an empty stack.
        std::function<void()> clearJobPostprocessing;
        std::function<void(const QString& category, const QString& name)> trackEvent;
        // Runs the job dialog modally; exec() when not set.
        std::function<int(JobDialog& dialog)> runDialog;
    };

    JobOpening(Host host, bool jobPostprocessingAvailable, bool showPrepress,
               QObject* parent = nullptr);

    const JobConfiguration& jobConfiguration() const { return m_jobConfiguration; }
    // Whether a job was adopted; before that the default record is no job at all.
    bool hasJob() const { return m_hasJob; }

    void handleJobOpening(const QStringList& paths);
    void configureJob(const QString& folder);
    void configureJob(const QStringList& paths);
    void configureJob(const JobConfiguration& job);
    bool openJobDialog(const QString& folder, JobDialog::OpenType type);
    // Sets up the job of photographs opened without one (given at start): the job dialog for
    // their common folder, adopted without closing them, its preset applied to them; false
    // when there are none or the dialog is cancelled.
    bool configureOpenImages();

    // The nearest folder that holds the folders of all paths, by path components.
    static QString commonJobFolder(const QStringList& paths);
    // A relative path that climbs with "..": refused as a job path.
    static bool isClimbingRelativePath(const QString& path);

private:
    void applyJobPreset();
    // Takes the accepted dialog's record as the current job.
    void adopt(const JobDialog& dialog);
    int openImageCount() const;
    QString checkPreparedRecord(const JobConfiguration& job, PresetGroup** group,
                                QSharedPointer<Preset>* preset) const;
    bool confirmDestructiveModes(const JobConfiguration& job) const;

    Host m_host;
    bool m_jobPostprocessingAvailable;
    bool m_showPrepress;
    JobConfiguration m_jobConfiguration;
    bool m_hasJob = false;
};

#endif
