/*
 * Decides for each image where its output goes, keeps a copy of the original and later removes the
 * original if the checks permit. getDestinationPath() does the first two steps in one call and
 * records the copy in m_backups under the source's canonical path. When fileProcessed arrives, the
 * handler connected in the constructor looks that copy up and passes it to deleteOriginalFile().
 * The configuration is checked once at construction, and any problem found makes
 * getDestinationPath() return an empty path before a file is touched. The rules themselves are
 * static functions that work on the configuration and paths given to them.
 */
#include "JobSaveFilesTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtDebug>

#include "Environment.h"
#include "QLMVPlatform.h"

namespace {

constexpr float kJobJpegQuality = 0.93f;
constexpr int kJobColorSpace = 3;

// The source's path relative to the source folder; one that leaves the folder is flattened to
// its file name.
QString relativeInside(const QDir& folder, const QString& source) {
    // With the folder "/photos", "/photos/a/b.jpg" gives "a/b.jpg", while "/other/c.jpg" gives
    // "../other/c.jpg" and is cut to "c.jpg". The absolute case arises on Windows, where no
    // relative path leads from one drive to another.
    const QString relative = folder.relativeFilePath(source);
    if (QDir::isAbsolutePath(relative) || relative == QLatin1String("..") ||
        relative.startsWith(QLatin1String("../"))) {
        qWarning() << "Job file outside the source folder, saved by its name:" << source;
        return QFileInfo(source).fileName();
    }
    return relative;
}

// Mode 0: below `folder`, mirroring the source's place in the source folder.
QString mirroredUnder(const QString& folder, const JobConfiguration& configuration,
                      const QString& source) {
    return folder + QLatin1Char('/') + relativeInside(configuration.sourceFolder, source);
}

// Mode 1: by its file name in the folder `name` inside the source folder.
QString insideSourceFolder(const QString& name, const JobConfiguration& configuration,
                           const QString& source) {
    // Subfolders are not mirrored: "/photos/a/x.jpg" and "/photos/b/x.jpg" both map to "x.jpg" in
    // the same folder. Callers have to resolve that clash, outputs through withoutClash() and
    // backups through the numbering in copyFileCreateDirectoriesIfNeeded().
    const QDir folder(QDir(configuration.sourceFolder.absolutePath()).filePath(name));
    return folder.filePath(QFileInfo(source).fileName());
}

// The canonical path resolves symbolic links but is empty for a file that does not exist. The
// cleaned absolute path stands in then, so that outputs and folders not yet created can still be
// compared.
QString canonicalOrClean(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

bool sameFile(const QString& a, const QString& b) {
    return canonicalOrClean(a) == canonicalOrClean(b);
}

// A name that stays inside the folder it is relative to: not empty, not absolute, no "..".
bool isContainedName(const QString& name) {
    // Compares whole path parts: "a..b" passes, while "a/../b" is refused even though it would end
    // up inside the folder.
    if (name.isEmpty() || QDir::isAbsolutePath(name)) return false;
    return !QDir::fromNativeSeparators(name).split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

// The folder a folder or relative mode places files in.
QString placeOf(int mode, const QString& folder, const QDir& source) {
    // Any mode other than 0 is read as relative to the source folder, so callers pass only the two
    // folder modes.
    return canonicalOrClean(mode == 0 ? folder : QDir(source.absolutePath()).filePath(folder));
}

// Whether the two files hold the same bytes.
bool sameContent(const QString& a, const QString& b) {
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly)) return false;
    // Differing sizes settle the answer without reading any data.
    if (first.size() != second.size()) return false;
    constexpr qint64 kChunk = 1 << 20;
    while (!first.atEnd()) {
        // Reading in pieces of 1 MiB keeps large files from being held in memory whole.
        const QByteArray left = first.read(kChunk);
        // An empty read before the end is a read error and counts as different, so a file that
        // cannot be read never passes as a good copy.
        if (left.isEmpty() || left != second.read(left.size())) return false;
    }
    return second.atEnd();
}

}  // namespace

// The problem text is computed from the member, since the argument has been moved from by then.
// This relies on m_configuration being declared before m_problem in the class.
JobSaveFilesTask::JobSaveFilesTask(QList<SharedLmvImage> images, JobConfiguration configuration,
                                   bool rememberLastSaveFolder)
    : SaveFilesTask(std::move(images), rememberLastSaveFolder),
      m_configuration(std::move(configuration)),
      m_problem(configurationProblem(m_configuration)) {
    const JobConfiguration handlerConfiguration = m_configuration;
    // Queued behind the worker that reports the file, on the task's own thread.
    connect(this, &SaveFilesTask::fileProcessed, this,
            [this, handlerConfiguration](int status, QString fromPath, QString toPath) {
                // The key is built the same way as in getDestinationPath(). A source without an
                // entry yields an empty string, which mayRemoveOriginal() treats as having no
                // copy.
                deleteOriginalFile(handlerConfiguration, status, fromPath, toPath,
                                   m_backups.value(canonicalOrClean(fromPath)));
            });
}

// Returns the first problem found, in the order source, output, backup. The later comparisons of
// places need the earlier checks, because they assume an absolute source folder and non-empty
// folder names.
QString JobSaveFilesTask::configurationProblem(const JobConfiguration& configuration) {
    const QString source = configuration.sourceFolder.path();
    if (source.isEmpty() || !QDir::isAbsolutePath(source))
        return tr("The job has no source folder.");
    const QString sourcePlace = canonicalOrClean(source);

    // Stays empty in overwrite mode, so the comparison with the backup folder at the end cannot
    // match there.
    QString outputPlace;
    switch (configuration.outputMode) {
        case JobConfiguration::OutputToFolder:
            if (configuration.outputFolder.isEmpty()) return tr("The job has no output folder.");
            if (!QDir::isAbsolutePath(configuration.outputFolder))
                return tr("The output folder %1 is not an absolute path.")
                    .arg(configuration.outputFolder);
            break;
        case JobConfiguration::OutputRelativeToSource:
            if (configuration.outputFolder.isEmpty()) return tr("The job has no output folder.");
            if (!isContainedName(configuration.outputFolder))
                return tr("The output folder %1 does not stay inside the source folder.")
                    .arg(configuration.outputFolder);
            break;
        case JobConfiguration::OutputOverwrite:
            break;
        default:
            return tr("The job's output mode %1 is unknown.").arg(configuration.outputMode);
    }
    if (configuration.outputMode != JobConfiguration::OutputOverwrite) {
        outputPlace = placeOf(configuration.outputMode, configuration.outputFolder,
                              configuration.sourceFolder);
        // Also catches names such as ".", which pass isContainedName() but resolve to the source
        // folder itself.
        if (outputPlace == sourcePlace)
            return tr("The output folder is the source folder %1.")
                .arg(QDir::toNativeSeparators(sourcePlace));
    }

    switch (configuration.backupMode) {
        case JobConfiguration::BackupToFolder:
            if (configuration.backupFolder.isEmpty())
                return tr("The job has no folder for the original files.");
            if (!QDir::isAbsolutePath(configuration.backupFolder))
                return tr("The folder for the original files %1 is not an absolute path.")
                    .arg(configuration.backupFolder);
            break;
        case JobConfiguration::BackupRelativeToSource:
            if (configuration.backupFolder.isEmpty())
                return tr("The job has no folder for the original files.");
            if (!isContainedName(configuration.backupFolder))
                return tr("The folder for the original files %1 does not stay inside the source "
                          "folder.")
                    .arg(configuration.backupFolder);
            break;
        case JobConfiguration::BackupDelete:
        case JobConfiguration::BackupLeave:
            // These two modes use no backup folder, so there is nothing further to compare.
            return QString();
        default:
            return tr("The job's mode for the original files %1 is unknown.")
                .arg(configuration.backupMode);
    }
    // Both places are canonical where the folders exist, so two different links to one folder
    // count as the same place.
    const QString backupPlace =
        placeOf(configuration.backupMode, configuration.backupFolder, configuration.sourceFolder);
    if (backupPlace == sourcePlace)
        return tr("The folder for the original files is the source folder %1.")
            .arg(QDir::toNativeSeparators(sourcePlace));
    if (backupPlace == outputPlace)
        return tr("The output folder and the folder for the original files are both %1.")
            .arg(QDir::toNativeSeparators(backupPlace));
    return QString();
}

QString JobSaveFilesTask::destinationFor(const JobConfiguration& configuration,
                                         const QString& source) {
    QString destination;
    switch (configuration.outputMode) {
        case JobConfiguration::OutputToFolder:
            destination = mirroredUnder(configuration.outputFolder, configuration, source);
            break;
        case JobConfiguration::OutputRelativeToSource:
            destination = insideSourceFolder(configuration.outputFolder, configuration, source);
            break;
        case JobConfiguration::OutputOverwrite:
            return source;
        default:
            return QString();
    }
    destination = QDir::cleanPath(destination);
    // The writer may change the suffix, so both the requested path and the path it would really
    // write are compared with the source.
    if (sameFile(destination, source) ||
        sameFile(QLMVPlatform::outputPathFor(destination), source)) {
        qWarning() << "Job output would replace its source outside overwrite mode:" << source;
        return QString();
    }
    return destination;
}

// A taken "/out/b.jpg" becomes "/out/b-1.jpg", then "/out/b-2.jpg" and so on. A numbered name must
// be free on disk as well as among the saves, whereas the first name is tested only against the
// saves.
QString JobSaveFilesTask::withoutClash(const QString& path) const {
    if (!isTakenBySave(path)) return path;
    const QFileInfo info(path);
    for (int n = 1;; ++n) {
        const QString candidate = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                                  QLatin1Char('-') + QString::number(n) + QLatin1Char('.') +
                                  info.suffix();
        if (!isTakenBySave(candidate) && !QFileInfo::exists(candidate)) return candidate;
    }
}

QString JobSaveFilesTask::getDestinationPath(SharedLmvImage image, int) const {
    const QString source = image->filePath();
    if (!m_problem.isEmpty()) {
        qWarning().noquote() << "Job not saved:" << m_problem;
        return QString();
    }
    QString destination = destinationFor(m_configuration, source);
    // In the known modes an empty destination means that destinationFor() refused the source.
    // Returning here leaves no backup copy behind for an image that will not be written.
    if (destination.isEmpty() && m_configuration.outputMode >= 0 && m_configuration.outputMode <= 2)
        return QString();  // refused: nothing is copied for it
    // Overwrite mode must keep the source's own path, so it is never renumbered.
    if (!destination.isEmpty() && m_configuration.outputMode != JobConfiguration::OutputOverwrite)
        destination = withoutClash(destination);
    if (!destination.isEmpty()) createDestinationDir(destination);
    // The copy is made before the path is handed to the caller, so that it is taken ahead of the
    // write that uses this path. An empty string is stored when no copy was made, and in the
    // backup modes that later keeps the original from being removed.
    m_backups.insert(canonicalOrClean(source), backupOriginalFile(m_configuration, source));
    return destination;
}

QSharedPointer<LMVRAWParams> JobSaveFilesTask::getRawParams(SharedLmvImage image) const {
    return image->rawParams();
}

LMVSaveSettings JobSaveFilesTask::getLmvSaveSettings() const {
    const LMVSaveSettings& prepress = m_configuration.prepress;
    // Only resizing and sharpening come from the job. Quality and colour space are fixed for all
    // jobs, the resolution comes from the product profile, and fields not assigned below keep
    // their initial value.
    LMVSaveSettings settings{};
    settings.bResize = prepress.bResize;
    settings.iResizeMode = prepress.iResizeMode;
    settings.fJpegQuality = kJobJpegQuality;
    settings.iColorSpace = kJobColorSpace;
    settings.iCustomW = prepress.iCustomW;
    settings.iCustomH = prepress.iCustomH;
    settings.bSharpen = prepress.bSharpen;
    settings.bAutoSharpen = prepress.bAutoSharpen;
    settings.iSharpen = prepress.iSharpen;
    settings.iCalcOption = 0;
    settings.depth = 0;
    settings.iDefaultDPI = Environment::productProfile().defaultDpi;
    return settings;
}

void JobSaveFilesTask::createDestinationDir(const QString& path) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        qWarning() << "Can't create directory for file " << path;
}

QString JobSaveFilesTask::copyFileCreateDirectoriesIfNeeded(const QString& from,
                                                            const QString& to) {
    const QFileInfo target(to);
    if (!QDir().mkpath(target.absolutePath())) {
        qWarning() << "Can't create directory for file " << to;
        return QString();
    }
    // QFile reports an existing destination with the same CopyError as other copy failures, so
    // only the message text tells them apart.
    static const QRegularExpression exists(QStringLiteral("file.*exists"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString candidate = to;
    // The copy attempt itself tests whether a name is free, which leaves no gap between a check
    // and the copy. Any failure other than a taken name ends the loop, as another number would not
    // help.
    for (int n = 1;; ++n) {
        QFile file(from);
        if (file.copy(candidate)) return candidate;
        const bool taken =
            file.error() == QFileDevice::CopyError && exists.match(file.errorString()).hasMatch();
        if (!taken) {
            qWarning() << "Can't copy file " << from << " to " << target.absolutePath();
            return QString();
        }
        // Built from the requested name each time, so "x.jpg" is followed by "x_1.jpg" and
        // "x_2.jpg", not "x_1_2.jpg".
        candidate = QStringLiteral("%1/%2_%3.%4")
                        .arg(target.absolutePath())
                        .arg(target.completeBaseName())
                        .arg(n)
                        .arg(target.suffix());
    }
}

QString JobSaveFilesTask::backupOriginalFile(const JobConfiguration& configuration,
                                             const QString& originalPath) {
    QString to;
    switch (configuration.backupMode) {
        case JobConfiguration::BackupToFolder:
            to = mirroredUnder(configuration.backupFolder, configuration, originalPath);
            break;
        case JobConfiguration::BackupRelativeToSource:
            to = insideSourceFolder(configuration.backupFolder, configuration, originalPath);
            break;
        default:
            // The delete and leave modes make no copy.
            return QString();
    }
    const QString copy = copyFileCreateDirectoriesIfNeeded(originalPath, QDir::cleanPath(to));
    if (copy.isEmpty()) return QString();
    const QFileInfo made(copy);
    // A quick test by size, right after copying; the bytes are compared in mayRemoveOriginal()
    // before anything is deleted.
    if (!made.exists() || made.size() != QFileInfo(originalPath).size()) {
        qWarning() << "Backup copy of " << originalPath << " is incomplete: " << copy;
        return QString();
    }
    return copy;
}

bool JobSaveFilesTask::mayRemoveOriginal(const JobConfiguration& configuration, int status,
                                         const QString& fromPath, const QString& toPath,
                                         const QString& backupPath) {
    // Lists the modes that remove, so that the leave mode and any unknown value keep the original.
    if (configuration.backupMode != JobConfiguration::BackupToFolder &&
        configuration.backupMode != JobConfiguration::BackupRelativeToSource &&
        configuration.backupMode != JobConfiguration::BackupDelete)
        return false;
    // In overwrite mode the original is itself the output. The configuration is examined again
    // because folders created since construction can now resolve to other canonical paths.
    if (configuration.outputMode == JobConfiguration::OutputOverwrite || status != 0 ||
        !configurationProblem(configuration).isEmpty())
        return false;
    // The writer may have given the output another suffix.
    const QString written = QLMVPlatform::outputPathFor(toPath);
    if (!QFileInfo(written).isFile()) return false;
    if (sameFile(written, fromPath) || sameFile(toPath, fromPath))
        return false;  // a file is never removed as its own output
    // This mode has no backup copy, so the checks below would refuse every file.
    if (configuration.backupMode == JobConfiguration::BackupDelete) return true;
    // The copy is checked now: a later write may have replaced it.
    if (backupPath.isEmpty() || !QFileInfo(backupPath).isFile()) {
        qWarning() << "Original kept, it has no backup copy: " << fromPath;
        return false;
    }
    // The backup must differ from the source and from both forms of the output path; otherwise
    // removing the original could leave no separate copy of its bytes.
    if (sameFile(backupPath, fromPath) || sameFile(backupPath, toPath) ||
        sameFile(backupPath, written)) {
        qWarning() << "Original kept, its backup copy is not a file of its own: " << fromPath;
        return false;
    }
    // Comes last because it reads both files in full. If either cannot be opened, the result is
    // false and the original stays.
    if (!sameContent(backupPath, fromPath)) {
        qWarning() << "Original kept, its backup copy differs from it: " << backupPath;
        return false;
    }
    return true;
}

void JobSaveFilesTask::deleteOriginalFile(const JobConfiguration& configuration, int status,
                                          const QString& fromPath, const QString& toPath,
                                          const QString& backupPath) {
    if (!mayRemoveOriginal(configuration, status, fromPath, toPath, backupPath)) return;
    QFile original(fromPath);
    // A failed removal is only logged; the output and any backup copy remain in place.
    if (!original.remove())
        qWarning() << "Can't delete original file " << fromPath << " (" << original.errorString()
                   << ")";
}
