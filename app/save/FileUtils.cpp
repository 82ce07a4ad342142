/*
 * Copies folder trees by recursion and packs a folder by running an external tool. Both copy
 * functions take their entries from visibleEntries(), so they skip the same things, but they
 * differ in who adds the folder's name to the destination. Results are plain booleans; only zip()
 * logs its failures.
 */
#include "FileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtDebug>

namespace {

constexpr int kZipTimeoutMs = 30000;

// Symbolic links are left out as well, so the recursion cannot run in a circle through a link to a
// parent folder.
QFileInfoList visibleEntries(const QString& folder) {
    // No QDir::Hidden: names beginning with a dot stay out.
    return QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot |
                                          QDir::NoSymLinks,
                                      QDir::Unsorted);
}

}  // namespace

bool FileUtils::copyDir(const QString& src, const QString& dstParent, bool overwrite,
                        bool stopOnError) {
    const QFileInfo source(QDir::cleanPath(src));  // "Looks/" is named "Looks"
    if (!source.isDir())
        return false;
    // With src "/a/Looks/" and dstParent "/b" the target is "/b/Looks".
    const QString target = dstParent + QLatin1Char('/') + source.fileName();
    if (!QDir().mkpath(target))
        return false;
    for (const QFileInfo& entry : visibleEntries(src)) {
        if (entry.isDir()) {
            // The parent passed down is target, because the nested call appends the subfolder's
            // name itself.
            if (!copyDir(entry.absoluteFilePath(), target, overwrite, stopOnError) && stopOnError)
                return false;
            continue;
        }
        const QString dest = target + QLatin1Char('/') + entry.fileName();
        // QFile::copy() refuses an existing destination, so replacing means removing first.
        if (overwrite && QFileInfo::exists(dest))
            QFile::remove(dest);
        if (!QFile::copy(entry.absoluteFilePath(), dest) && stopOnError)
            return false;
    }
    return true;
}

bool FileUtils::copyDirContents(const QString& src, const QString& dst) {
    if (!QFileInfo::exists(src))
        return false;
    if (!QFileInfo::exists(dst) && !QDir().mkpath(dst))
        return false;
    for (const QFileInfo& entry : visibleEntries(src)) {
        const QString dest = dst + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            // Unlike copyDir(), this function adds no name of its own, so dest already includes
            // the subfolder's name.
            if (!copyDirContents(entry.absoluteFilePath(), dest))
                return false;
            continue;
        }
        if (QFileInfo::exists(dest))
            QFile::remove(dest);
        if (!QFile::copy(entry.absoluteFilePath(), dest))
            return false;
    }
    return true;
}

bool FileUtils::zip(const QString& dir, const QString& archive) {
    // The tool by absolute path, its arguments as a list: no shell sees the paths.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("zip"));
    QProcess process;
    // The "." argument below refers to this folder, which makes the stored names relative to it.
    process.setWorkingDirectory(dir);
    if (tool.isEmpty()) {
        qWarning() << "Zip creation failed or timed out";
        return false;
    }
    process.start(tool, {QStringLiteral("-r"), archive, QStringLiteral(".")});
    if (!process.waitForStarted(kZipTimeoutMs) || !process.waitForFinished(kZipTimeoutMs)) {
        qWarning() << "Zip creation failed or timed out";
        process.kill();
        // Gives the killed process up to a second to end before the QProcess object is destroyed.
        process.waitForFinished(1000);
        return false;
    }
    // The exit code means something only after a normal exit, so the exit status is tested first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << "Zip creation failed with exit code:" << process.exitCode();
        qWarning() << "Zip stderr:" << process.readAllStandardError();
        return false;
    }
    return true;
}
