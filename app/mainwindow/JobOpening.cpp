// Job mode of the main window: the job dialog road for folders and dropped files, the common
// folder of a drop, and prepared job records, which are checked whole before anything closes.
#include "JobOpening.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QWidget>

#include "LmvImage.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "PushOption.h"

namespace {

// These texts are filed under the window's translation context; the class's own tr() would look
// under "JobOpening" and fall back to the untranslated text.
QString mwTr(const char* text) {
    return QCoreApplication::translate("MainWindow", text);
}

// `folder` is `ancestor` or lies below it.
bool isWithin(const QString& folder, const QString& ancestor) {
    if (folder == ancestor) return true;
    // The closing slash keeps the match to whole path components: /p/photos2 starts with the text
    // /p/photos but not with /p/photos/. A root already ends in a slash, and a second one would
    // match nothing.
    const QString prefix =
        ancestor.endsWith(QLatin1Char('/')) ? ancestor : ancestor + QLatin1Char('/');
    return folder.startsWith(prefix);
}

}  // namespace

JobOpening::JobOpening(Host host, bool jobPostprocessingAvailable, bool showPrepress,
                       QObject* parent)
    : QObject(parent),
      m_host(std::move(host)),
      m_jobPostprocessingAvailable(jobPostprocessingAvailable),
      m_showPrepress(showPrepress) {}

int JobOpening::openImageCount() const {
    return m_host.images ? m_host.images().size() : 0;
}

void JobOpening::handleJobOpening(const QStringList& paths) {
    // A lone folder takes the road that can also read its subfolders. Several paths, even if each
    // is a folder, go through the list overload.
    if (paths.size() == 1 && QFileInfo(paths.first()).isDir())
        configureJob(paths.first());
    else
        configureJob(paths);
}

// Asks about the open session, runs the dialog, takes the record and closes the old images last,
// so that a refusal at either question leaves images and job as they were. The new files are not
// added here: the callers do that after true.
bool JobOpening::openJobDialog(const QString& folder, JobDialog::OpenType type) {
    if (folder.isEmpty()) return false;
    if (openImageCount() > 0) {
        const QString warning =
            mwTr("This will terminate your current session.\nAny unsaved changes will be lost.");
        // The saving question needs both callbacks and at least one unsaved image; otherwise the
        // plain OK or Cancel box asks.
        if (m_host.unsavedImageCount && m_host.resolveUnsavedChanges &&
            m_host.unsavedImageCount() > 0) {
            // Unsaved changes get the question that can save them first.
            if (!m_host.resolveUnsavedChanges(warning)) return false;
        } else {
            QMessageBox box(QMessageBox::Warning, mwTr("Ilvex"), warning,
                            QMessageBox::Ok | QMessageBox::Cancel, m_host.window);
            box.setObjectName(QStringLiteral("smallMessageBox"));
            if (box.exec() != QMessageBox::Ok) return false;
        }
    }
    // The stored path is the parent of the job folder: for /photos/wedding it is /photos. It is
    // written before the dialog runs, so it stays even when the dialog is cancelled.
    QSettings().setValue(QStringLiteral("LastOpenPath"),
                         QFileInfo(QDir(folder).absolutePath()).absolutePath());

    JobDialog dialog(folder, m_host.presetManager, type, m_jobPostprocessingAvailable,
                     m_showPrepress, nullptr);
    const int result = m_host.runDialog ? m_host.runDialog(dialog) : dialog.exec();
    if (result != QDialog::Accepted) return false;

    adopt(dialog);
    if (m_host.removeAllImages) m_host.removeAllImages();
    return true;
}

void JobOpening::adopt(const JobDialog& dialog) {
    m_jobConfiguration = dialog.configuration();
    // From here on a drop with the same common folder joins this job without a dialog.
    m_hasJob = true;
    if (m_host.presetManager) {
        // The group is looked up by name. An unknown name or an ordinary group leaves the
        // registry's category group as it was.
        PresetGroup* group = m_host.presetManager->group(m_jobConfiguration.presetGroupName);
        if (group && group->isCategoryGroup()) m_host.presetManager->setCategoryPresetGroup(group);
    }
    if (m_host.clearJobPostprocessing) m_host.clearJobPostprocessing();
}

bool JobOpening::configureOpenImages() {
    QStringList paths;
    if (m_host.images)
        for (const QSharedPointer<LmvImage>& image : m_host.images())
            paths.append(image->filePath());
    if (paths.isEmpty()) return false;
    const QString folder = commonJobFolder(paths);
    qInfo().noquote() << mwTr("Opening new job ") + folder;
    JobDialog dialog(folder, m_host.presetManager, JobDialog::OpenFiles,
                     m_jobPostprocessingAvailable, m_showPrepress, nullptr);
    const int result = m_host.runDialog ? m_host.runDialog(dialog) : dialog.exec();
    if (result != QDialog::Accepted) return false;
    adopt(dialog);
    // The photographs are already open and no files are added on this road, so the preset has to
    // be set on them here.
    applyJobPreset();
    return true;
}

void JobOpening::applyJobPreset() {
    // A category job has no single preset to hand out; its group went to the registry instead. For
    // other jobs the loop covers every open image, also those that were open before a drop joined
    // the job.
    if (m_jobConfiguration.categoryGroup || !m_host.images) return;
    for (const QSharedPointer<LmvImage>& image : m_host.images())
        image->setPreset(m_jobConfiguration.preset, QString(), NoPush);
}

void JobOpening::configureJob(const QString& folder) {
    if (!openJobDialog(folder, JobDialog::OpenFolder)) return;
    // The folder's own files come first, then each direct subfolder is read by a separate call.
    // With only includeSubfolders set, a job on /job takes files from /job and /job/a but not from
    // /job/a/b; includeAllSubfolders adds the deeper levels and has no effect by itself.
    QStringList files = m_host.filesFromPath(folder, false);
    if (m_jobConfiguration.includeSubfolders) {
        const QDir dir(folder);
        const QStringList subfolders =
            dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Unsorted);
        for (const QString& sub : subfolders)
            files +=
                m_host.filesFromPath(dir.filePath(sub), m_jobConfiguration.includeAllSubfolders);
    }
    m_host.addFiles(files, true);
    applyJobPreset();
}

bool JobOpening::isClimbingRelativePath(const QString& path) {
    // The comparison is by component, so a name such as a..b passes while ../x and a/../b are
    // refused.
    return QDir::isRelativePath(path) &&
           QDir::fromNativeSeparators(path).split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

// Starts at the first path's folder and climbs until it holds the folder of each path in turn: for
// /p/a/1.jpg and /p/b/2.jpg it starts at /p/a and ends at /p. A dropped folder counts by its
// parent, so /p/a given as a path also stands for /p.
QString JobOpening::commonJobFolder(const QStringList& paths) {
    if (paths.isEmpty()) return QString();
    const QString first = QFileInfo(paths.first()).absolutePath();
    QString common = first;
    for (const QString& path : paths) {
        const QString folder = QFileInfo(path).absolutePath();
        qDebug().noquote() << mwTr("Looking for common Job Folder:") << common << folder;
        while (!common.isEmpty() && !isWithin(folder, common)) {
            const QFileInfo info(common);
            const QString parent = info.absolutePath();
            // The parent of a root is the root itself. Without this stop, paths on two Windows
            // drives would keep the loop running forever.
            if (parent == common || !QFileInfo::exists(parent)) break;
            common = parent;
        }
    }
    return common.isEmpty() ? first : common;
}

void JobOpening::configureJob(const QStringList& given) {
    QStringList paths;
    for (const QString& path : given) {
        if (isClimbingRelativePath(path))
            qWarning().noquote() << "Refusing job path" << path;
        else
            paths.append(path);
    }
    // Refused paths drop out one by one; the call ends here only when none is left.
    if (paths.isEmpty()) return;

    const QString common = commonJobFolder(paths);
    // The same common folder as the current job means more files for it, so neither the session
    // question nor the dialog appears.
    if (m_hasJob && QDir(common) == m_jobConfiguration.sourceFolder) {
        qInfo().noquote() << mwTr("Adding to current job ") + common;
    } else {
        qInfo().noquote() << mwTr("Opening new job ") + common;
        if (!openJobDialog(common, JobDialog::OpenFiles)) return;
    }

    QStringList files;
    for (const QString& path : paths) {
        // A dropped folder gives its own files only, whatever the record says about subfolders. A
        // path that is neither a folder nor a file is passed over.
        const QFileInfo info(path);
        if (info.isDir())
            files += m_host.filesFromPath(path, false);
        else if (info.isFile())
            files.append(path);
    }
    m_host.addFiles(files, true);
    applyJobPreset();
}

// Returns an empty string when the record can be used, otherwise the message for the first
// failure, in the order group, preset, output, backup. The group and preset found are handed back
// so that the caller need not look them up again; the preset stays null for a category job.
QString JobOpening::checkPreparedRecord(const JobConfiguration& job, PresetGroup** group,
                                        QSharedPointer<Preset>* preset) const {
    *group = m_host.presetManager ? m_host.presetManager->group(job.presetGroupName) : nullptr;
    if (!*group) return mwTr("Preset group requested in job manifest does not exist. ");
    if (job.categoryGroup) {
        if (!(*group)->isCategoryGroup())
            return mwTr("Preset requested in job manifest does not exist. ");
    } else {
        *preset = (*group)->preset(job.presetName, QString());
        if (!*preset) return mwTr("Preset requested in job manifest does not exist. ");
    }

    // Mode 0 needs an absolute folder, and it is the parent that must be writable: for /out/job
    // the test looks at /out, so the folder itself need not exist yet. Mode 1 needs a relative
    // path that stays contained.
    auto folderOk = [](int mode, const QString& folder) {
        if (mode == 0)
            return QDir::isAbsolutePath(folder) &&
                   JobDialog::folderIsWritable(QFileInfo(folder).absolutePath());
        if (mode == 1) return JobDialog::isContainedRelativePath(folder);
        return true;
    };
    // The mode numbers come from the record, so their range is tested first. A mode of -1 or 7
    // fails here instead of reaching the final "return true" of folderOk.
    const bool outputOk =
        job.outputMode == JobConfiguration::OutputOverwrite ||
        (job.outputMode >= 0 && job.outputMode < 2 && folderOk(job.outputMode, job.outputFolder));
    const bool backupOk =
        (job.backupMode >= 2 && job.backupMode <= 3) ||
        (job.backupMode >= 0 && job.backupMode < 2 && folderOk(job.backupMode, job.backupFolder));
    if (!outputOk) return mwTr("Output folder requested in job manifest is not writable. ");
    if (!backupOk) return mwTr("Backup folder requested in job manifest is not writable. ");
    return QString();
}

bool JobOpening::confirmDestructiveModes(const JobConfiguration& job) const {
    QStringList effects;
    if (job.outputMode == JobConfiguration::OutputOverwrite)
        effects << mwTr("The corrected files will overwrite the original files.");
    if (job.backupMode == JobConfiguration::BackupDelete)
        effects << mwTr("The original files will be deleted.");
    // A job that leaves the originals alone starts without a question.
    if (effects.isEmpty()) return true;
    QMessageBox box;
    box.setObjectName(QStringLiteral("largeMessageBox"));
    box.setText(mwTr("The new job changes the original files."));
    box.setInformativeText(effects.join(QLatin1Char('\n')) + QLatin1Char('\n') +
                           mwTr("Do you want to start it?"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // No is the default, so pressing Enter without reading does not start the job.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void JobOpening::configureJob(const JobConfiguration& job) {
    const QString appName = QCoreApplication::applicationName();
    if (openImageCount() > 0) {
        QMessageBox box;
        box.setObjectName(QStringLiteral("largeMessageBox"));
        box.setText(mwTr("%1 was asked to start a new job.").arg(appName));
        box.setInformativeText(
            mwTr("Should %1 close the current job and open the new job?").arg(appName));
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        if (box.exec() != QMessageBox::Yes) return;
    }

    // Everything the record names is checked before an image closes or the record is taken.
    PresetGroup* group = nullptr;
    QSharedPointer<Preset> preset;
    // A missing registry fails this check too, as no group is found; that is why the code below
    // can use presetManager without testing it.
    const QString error = checkPreparedRecord(job, &group, &preset);
    if (!error.isEmpty()) {
        QMessageBox box;
        box.setObjectName(QStringLiteral("largeMessageBox"));
        box.setText(mwTr("Failed to load job manifest:"));
        box.setInformativeText(error);
        box.exec();
        return;
    }
    if (!confirmDestructiveModes(job)) return;

    // This is the last step that can refuse. Up to here the current job and its record are
    // untouched.
    if (m_host.closeAllImages && !m_host.closeAllImages()) return;
    // The record names its preset only by text. The preset object found by the check is filled in
    // below, because applyJobPreset reads the object and not the name.
    m_jobConfiguration = job;
    m_hasJob = true;
    if (m_host.clearJobPostprocessing) m_host.clearJobPostprocessing();
    // The file at manifestPath is left alone: no reader of job files exists, so the path
    // names no file this program has read.
    if (job.categoryGroup)
        m_host.presetManager->setCategoryPresetGroup(group);
    else
        m_jobConfiguration.preset = preset;

    QStringList files;
    for (const QString& file : job.files) {
        if (!isClimbingRelativePath(file)) files.append(file);
    }
    m_host.addFiles(files, true);
    applyJobPreset();
    if (m_host.trackEvent) m_host.trackEvent(QStringLiteral("import"), QStringLiteral("manifest"));
}
