// JobSaveFilesTask: the save task of a batch job. Places each output by the job's output mode
// (a folder mirroring the source folder, a folder inside it, or over the original), keeps a
// copy of each original by the backup mode when its destination is decided, and removes an
// original only after its own output exists and, in the backup modes, a copy with its bytes
// exists at another path. A configuration that names no safe place saves nothing.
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
    // Why the job cannot be saved as configured, for the user; empty when it can. The source
    // folder is absolute; the output folder is absolute (mode 0) or a name that stays inside
    // the source folder (mode 1), the backup folder likewise; the output, backup and source
    // folders are three different places.
    static QString configurationProblem(const JobConfiguration& configuration);
    // The copy of the original by backup mode (modes 0 and 1): the path of a copy present with
    // the size of the original; empty when none was made or the mode makes none.
    static QString backupOriginalFile(const JobConfiguration& configuration,
                                      const QString& originalPath);
    // Whether the original may go after its save: the modes remove it, the configuration has
    // no problem, the write succeeded and its output is a file at another path, and in backup
    // modes 0 and 1 `backupPath` holds the original's bytes at a path that is neither the
    // original nor the output. Decided from the files as they are when it is asked.
    static bool mayRemoveOriginal(const JobConfiguration& configuration, int status,
                                  const QString& fromPath, const QString& toPath,
                                  const QString& backupPath);
    // Removes the original when mayRemoveOriginal allows it.
    static void deleteOriginalFile(const JobConfiguration& configuration, int status,
                                   const QString& fromPath, const QString& toPath,
                                   const QString& backupPath);
    static void createDestinationDir(const QString& path);

private:
    QString withoutClash(const QString& path) const;

    JobConfiguration m_configuration;
    QString m_problem;
    // GUI thread: the copy made of each original (canonical path).
    mutable QHash<QString, QString> m_backups;
};

#endif
