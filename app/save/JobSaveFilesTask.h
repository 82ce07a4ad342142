// JobSaveFilesTask: the save task of a batch job. Places each output by the job's output mode
// (a folder mirroring the source folder, a folder inside it, or over the original), keeps a
// copy of each original by the backup mode when its destination is decided, and removes an
// original only after its own output exists and, in the backup modes, its copy was verified.
#ifndef KESTRUM_JOBSAVEFILESTASK_H
#define KESTRUM_JOBSAVEFILESTASK_H

#include <QHash>

#include "JobConfiguration.h"
#include "SaveFilesTask.h"

class JobSaveFilesTask : public SaveFilesTask {
    Q_OBJECT
public:
    JobSaveFilesTask(QList<SharedLmvImage> images, JobConfiguration configuration,
                     bool rememberLastSaveFolder);

    QString getDestinationPath(SharedLmvImage image, int index) const override;
    QSharedPointer<LMVRAWParams> getRawParams(SharedLmvImage image) const override;
    LMVSaveSettings getLmvSaveSettings() const override;
    LMVImageTransfer* getWatermark() override { return nullptr; }

    const JobConfiguration& configuration() const { return m_configuration; }

    // The destination of a source by output mode; empty for an unknown mode or an output that
    // would be the source itself outside mode 2.
    static QString destinationFor(const JobConfiguration& configuration, const QString& source);
    // Copies from to the folder of to (made when missing), as to or, when taken, as
    // "<name>_<n>.<suffix>"; the path of the copy, or empty when none was made.
    static QString copyFileCreateDirectoriesIfNeeded(const QString& from, const QString& to);
    // The copy of the original by backup mode; true when a copy is present with the size of
    // the original (modes 0 and 1), or when the mode makes none.
    static bool backupOriginalFile(const JobConfiguration& configuration,
                                   const QString& originalPath);
    // Removes the original after a successful write when the modes say so, its output exists,
    // it is not its own output and, in backup modes 0 and 1, its copy was verified.
    static void deleteOriginalFile(const JobConfiguration& configuration, int status,
                                   const QString& fromPath, const QString& toPath,
                                   bool backupVerified);
    static void createDestinationDir(const QString& path);

private:
    QString withoutClash(const QString& path) const;

    JobConfiguration m_configuration;
    // GUI thread: whether the copy of each original (canonical path) was verified.
    mutable QHash<QString, bool> m_backups;
};

#endif
