/*
 * Implements the file helpers on Qt's file classes, with rename(2) for replacing a target and
 * child processes for archives. Moves build on each other: forcedMoveFile prepares the folder and
 * calls forceRename, which tries a plain rename and then robustCopy to a temporary sibling that is
 * renamed into place. The tree copies recurse over one of two listings, one that leaves out hidden
 * entries and links and one that includes them. All calls block the calling thread, and
 * forceRename also sleeps between attempts.
 */
#include "FileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <QtDebug>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kProcessTimeoutMs = 30000;
constexpr int kRenameAttempts = 5;
// Slept between attempts only, so five failed attempts add about four seconds to the time of the
// renames and copies themselves.
constexpr int kRenameWaitMs = 1000;

QByteArray local(const QString& path) {
    return path.toLocal8Bit();
}

// Symbolic links are left out too, so copyDir and copyDirContents neither follow nor copy them,
// and a link to a parent folder cannot send the recursion round in circles.
QFileInfoList visibleEntries(const QString& folder) {
    // No QDir::Hidden: names beginning with a dot stay out.
    return QDir(folder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
}

// Includes hidden entries, so a folder holding only dot files does not pass for empty in
// forcedMoveFile and unzip.
QFileInfoList allEntries(const QString& folder) {
    return QDir(folder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
}

// rename(2): replaces an existing target in one step, so the target is never missing.
bool atomicRename(const QString& src, const QString& dst) {
    // rename(2) cannot cross file systems; that is one case in which forceRename needs its copy
    // fallback.
    return ::rename(QFile::encodeName(src).constData(), QFile::encodeName(dst).constData()) == 0;
}

// A name beside path that nothing uses yet, for a copy that is renamed over path.
QString freeSibling(const QString& path) {
    const QFileInfo info(path);
    for (;;) {
        // For "/a/look.png" this gives something like "/a/.look.png.1f3a.part". Staying in the
        // target's folder keeps the final rename within one folder, and the leading dot hides the
        // copy from visibleEntries.
        const QString candidate =
            info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".") +
            QString::number(QRandomGenerator::global()->generate(), 16) + QStringLiteral(".part");
        // exists() follows links and is false for a dangling one, so the link test is needed to
        // see that the name is taken.
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink()) return candidate;
    }
}

bool entryExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Runs one of the archive tools by absolute path with an argument list: no shell sees the paths.
bool runArchiveTool(const QString& name, const QStringList& arguments, const QString& workingDir,
                    const char* failedText, const char* exitText, const char* stderrText) {
    // Searches the PATH; an empty result means the tool is not installed, which is reported with
    // the same text as a failed start or a timeout.
    const QString tool = QStandardPaths::findExecutable(name);
    if (tool.isEmpty()) {
        qWarning() << failedText;
        return false;
    }
    QProcess process;
    if (!workingDir.isEmpty()) process.setWorkingDirectory(workingDir);
    process.start(tool, arguments);
    if (!process.waitForStarted(kProcessTimeoutMs) || !process.waitForFinished(kProcessTimeoutMs)) {
        qWarning() << failedText;
        // A tool that overran its time is ended and then given up to a second to go, so that the
        // QProcess is not destroyed while its child still runs.
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    // A crash and any non-zero exit code both count as failure; the tool's own error output goes
    // to the log because the caller only gets false.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << exitText << process.exitCode();
        qWarning() << stderrText << process.readAllStandardError();
        return false;
    }
    return true;
}

}  // namespace

void FileUtils::resetAclInheritance(const QString&) {}

bool FileUtils::robustCopy(const QString& src, const QString& dst) {
    QFile source(src);
    if (!source.copy(dst)) {
        qWarning("FileUtils::robustCopy: QFile::copy failed from '%s' to '%s' - error: %d '%s'",
                 local(src).constData(), local(dst).constData(), int(source.error()),
                 local(source.errorString()).constData());
        return false;
    }
    // Catches a copy that reported success but came out short or long. Only the sizes are
    // compared, not the contents.
    const qint64 srcSize = QFileInfo(src).size();
    const qint64 dstSize = QFileInfo(dst).size();
    if (srcSize == dstSize) return true;
    qWarning(
        "FileUtils::robustCopy: size mismatch after copy - src '%s' (%lld bytes) vs dst '%s' "
        "(%lld bytes)",
        local(src).constData(), static_cast<long long>(srcSize), local(dst).constData(),
        static_cast<long long>(dstSize));
    QFile::remove(dst);
    return false;
}

bool FileUtils::forceRename(const QString& src, const QString& dst) {
    // Checked first because a missing source cannot be cured by trying again and would otherwise
    // cost all the attempts and waits.
    if (!entryExists(src)) {
        qWarning("FileUtils::forceRename: source '%s' does not exist", local(src).constData());
        return false;
    }
    // Links are resolved, so a link and its target count as the same file. Renaming such a link
    // over its target would replace the data with a link pointing to itself. The path is empty for
    // a dangling link, which is therefore moved like any other entry.
    const QString canonicalSrc = QFileInfo(src).canonicalFilePath();
    if (!canonicalSrc.isEmpty() && canonicalSrc == QFileInfo(dst).canonicalFilePath())
        return true;  // the same file: nothing to move
    for (int attempt = 1; attempt <= kRenameAttempts; ++attempt) {
        if (atomicRename(src, dst)) return true;
        qWarning(
            "FileUtils::forceRename: rename failed from '%s' to '%s' - error: %d '%s' "
            "(attempt %d/%d), trying copy+delete fallback",
            local(src).constData(), local(dst).constData(), errno, std::strerror(errno), attempt,
            kRenameAttempts);
        // The copy lands beside the target and replaces it by rename as well.
        const QString part = freeSibling(dst);
        if (robustCopy(src, part)) {
            if (atomicRename(part, dst)) {
                // The target is already in place here, so a source that cannot be removed is only
                // logged and the move still counts as done.
                if (!QFile::remove(src))
                    qWarning(
                        "FileUtils::forceRename: copy succeeded but cannot remove source "
                        "'%s' - file remains at both locations",
                        local(src).constData());
                return true;
            }
            // The copy was complete but could not be put in place; removing it keeps repeated
            // attempts from piling up hidden files.
            QFile::remove(part);
        }
        qWarning("FileUtils::forceRename: copy+delete fallback also failed (attempt %d/%d)",
                 attempt, kRenameAttempts);
        if (attempt < kRenameAttempts) QThread::msleep(kRenameWaitMs);
    }
    qWarning("FileUtils::forceRename: all %d attempts exhausted for '%s' -> '%s'", kRenameAttempts,
             local(src).constData(), local(dst).constData());
    return false;
}

QString FileUtils::relativePath(const QString& dir, const QString& path) {
    return QDir(dir).relativeFilePath(path);
}

bool FileUtils::mkdirForFile(const QString& path) {
    if (path.isEmpty()) return false;
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).isDir()) return true;
    return QDir().mkpath(folder);
}

bool FileUtils::forcedMoveFile(const QString& src, const QString& dst) {
    if (!mkdirForFile(dst)) {
        qWarning("FileUtils::forcedMoveFile: cannot create directory for '%s'",
                 local(dst).constData());
        return false;
    }
    if (forceRename(src, dst)) return true;
    const QString folder = QFileInfo(dst).absolutePath();
    if (allEntries(folder).isEmpty()) QDir().rmdir(folder);
    qWarning("FileUtils::forcedMoveFile: failed to move '%s' to '%s'", local(src).constData(),
             local(dst).constData());
    return false;
}

bool FileUtils::cp(const QString& src, const QString& dst) {
    // cleanPath drops a trailing slash, without which fileName() would be empty and the tree would
    // land directly in dst.
    const QFileInfo source(QDir::cleanPath(src));
    if (source.isDir()) {
        const QString target = dst + QLatin1Char('/') + source.fileName();
        if (!QDir().mkpath(target)) return false;
        for (const QFileInfo& entry : allEntries(source.absoluteFilePath())) {
            // A subfolder is copied with target as its parent, since each level adds its own name:
            // copying "/a/looks" into "/b" puts "/a/looks/x/f" at "/b/looks/x/f". The first
            // failure ends the walk, and what was copied before it stays.
            const bool ok = entry.isDir()
                                ? cp(entry.absoluteFilePath(), target)
                                : QFile::copy(entry.absoluteFilePath(),
                                              target + QLatin1Char('/') + entry.fileName());
            if (!ok) return false;
        }
        return true;
    }
    if (source.isFile()) {
        if (!QDir().mkpath(dst)) return false;
        return QFile::copy(source.absoluteFilePath(), dst + QLatin1Char('/') + source.fileName());
    }
    return false;
}

bool FileUtils::copyDir(const QString& src, const QString& dstParent, bool overwrite,
                        bool stopOnError) {
    const QFileInfo source(QDir::cleanPath(src));  // "Looks/" is named "Looks"
    if (!source.isDir()) return false;
    const QString target = dstParent + QLatin1Char('/') + source.fileName();
    if (!QDir().mkpath(target)) return false;
    // Remembers a failure while the walk goes on, so the result is false even if all later entries
    // succeed.
    bool allCopied = true;
    for (const QFileInfo& entry : visibleEntries(src)) {
        if (entry.isDir()) {
            if (!copyDir(entry.absoluteFilePath(), target, overwrite, stopOnError)) {
                allCopied = false;
                if (stopOnError) return false;
            }
            continue;
        }
        const QString dest = target + QLatin1Char('/') + entry.fileName();
        // QFile::copy never replaces a file, so the old one has to go first. Without overwrite the
        // copy fails on it and is counted as an error.
        if (overwrite && QFileInfo::exists(dest)) QFile::remove(dest);
        if (!QFile::copy(entry.absoluteFilePath(), dest)) {
            qWarning("FileUtils::copyDir: cannot copy '%s' to '%s'",
                     local(entry.absoluteFilePath()).constData(), local(dest).constData());
            allCopied = false;
            if (stopOnError) return false;
        }
    }
    return allCopied;
}

bool FileUtils::copyDirContents(const QString& src, const QString& dst) {
    if (!QFileInfo::exists(src)) return false;
    if (!QFileInfo::exists(dst) && !QDir().mkpath(dst)) return false;
    for (const QFileInfo& entry : visibleEntries(src)) {
        // Unlike copyDir, the recursion receives the full destination of each subfolder, so src
        // itself adds no name: "/a/x/f" copied from "/a" to "/b" lands at "/b/x/f".
        const QString dest = dst + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            if (!copyDirContents(entry.absoluteFilePath(), dest)) return false;
            continue;
        }
        if (QFileInfo::exists(dest)) QFile::remove(dest);
        if (!QFile::copy(entry.absoluteFilePath(), dest)) return false;
    }
    return true;
}

bool FileUtils::directoryContains(const QString& dir, const QString& other) {
    if (dir.isEmpty() || other.isEmpty()) return false;
    const QFileInfo outer(dir), inner(other);
    if (!outer.isDir() || !inner.isDir()) return false;
    const QString slash = QStringLiteral("/");
    // The added slashes make the prefix end at a folder boundary: "/a/looks" is not inside
    // "/a/look", though the bare text begins with it. Equal paths match, so a folder contains
    // itself.
    return (inner.canonicalFilePath() + slash).startsWith(outer.canonicalFilePath() + slash);
}

QString FileUtils::expandHome(const QString& path) {
    // A lone "~" and forms such as "~name/x" do not match and come back as they are.
    if (!path.startsWith(QLatin1String("~/"))) return path;
    return QDir::homePath() + path.mid(1);
}

bool FileUtils::touchFile(const QString& path) {
    if (!mkdirForFile(path)) return false;
    QFile file(path);
    // Append is what keeps existing content; WriteOnly alone would truncate the file.
    const bool opened = file.open(QIODevice::WriteOnly | QIODevice::Append);
    file.close();
    return opened;
}

bool FileUtils::zip(const QString& dir, const QString& archive) {
    // An archive name that begins with "-" is still a name.
    const QString name =
        archive.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + archive : archive;
    // The tool runs inside dir and packs ".", so the entries are stored relative to dir and not
    // under its full path.
    return runArchiveTool(QStringLiteral("zip"), {QStringLiteral("-r"), name, QStringLiteral(".")},
                          dir, "Zip creation failed or timed out",
                          "Zip creation failed with exit code:", "Zip stderr:");
}

bool FileUtils::unzip(const QString& archive, const QString& dir) {
    const QFileInfo target(dir);
    // The extraction below overwrites without asking (-o), as nobody could answer a prompt, and
    // the fresh folder ensures there is nothing to overwrite. A dangling link counts as an entry
    // that is no folder and is refused.
    if (entryExists(dir) && (!target.isDir() || !allEntries(dir).isEmpty())) {
        qWarning("FileUtils::unzip: '%s' is not a fresh folder", local(dir).constData());
        return false;
    }
    return runArchiveTool(QStringLiteral("unzip"),
                          {QStringLiteral("-o"), QFileInfo(archive).absoluteFilePath(),
                           QStringLiteral("-d"), target.absoluteFilePath()},
                          QString(), "Zip extraction failed or timed out",
                          "Zip extraction failed with exit code:", "Unzip stderr:");
}

QString FileUtils::pathForPowerShell(const QString& path) {
    QString text = QDir::toNativeSeparators(path);
    // Quotes are doubled before the outer pair is added, so only inner ones are affected: /a/it's
    // becomes '/a/it''s'.
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("'%1'").arg(text);
}
