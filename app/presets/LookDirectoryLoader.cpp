/*
 * Scans a looks root folder by folder and collects catalogues and folder groups, then answers
 * questions about what was found. load() examines the root itself and lets walk() do the same for
 * the tree below; both fill the two member lists, so groups(), problems() and tableFiles() have
 * nothing to report before it has run. The checks come in two depths: a cheap one on the file's
 * state, and a costly one that parses the table.
 */
#include "LookDirectoryLoader.h"

#include <QDir>
#include <QFileInfo>
#include <memory>

#include "Environment.h"
#include "Look.h"
#include "LookFile.h"
#include "LookGroup.h"
#include "LutContext.h"
#include "QFileChecks.h"

namespace {

// Why the file of a look cannot be opened, without reading it; empty when it can.
QString whyNoLookFile(const QString& path) {
    const QFileInfo info(path);
    // The first reason found wins, so size and access are judged only for a path that passed as a
    // regular file.
    QString why = whyNotRegularFile(path);
    if (why.isEmpty() && !info.isReadable()) why = QStringLiteral("it may not be read");
    if (why.isEmpty() && info.size() == 0) why = QStringLiteral("the file is empty");
    return why;
}

// Why the table of a look cannot be used, empty when it reads.
QString whyNoLookTable(const QString& path) {
    const char* format = lutFormatForExtension(QFileInfo(path).suffix().toUtf8().constData());
    if (!format) return QString();  // no table format of ours: left to its reader
    // The custom deleter frees the context on each return path below.
    std::unique_ptr<LutContext, void (*)(LutContext*)> context(createLutContext(nullptr),
                                                               deleteLutContext);
    if (!context || !setLutContextPath(context.get(), path.toUtf8().constData())) return QString();
    if (lut3d_init(context.get(), format) == LUT_OK) return QString();
    return QStringLiteral(
        "the table cannot be read: its size is not 2 to 128, it is cut short, or a value in it "
        "is no number");
}

}  // namespace

bool containsCubes(const QString& folder) {
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::NoSort);
    for (const QFileInfo& file : files)
        if (isLookFileSuffix(file.suffix())) return true;
    return false;
}

LookDirectoryLoader::LookDirectoryLoader(const QString& root)
    : m_root(root.isEmpty() ? Environment::looksLocation() : root) {}

void LookDirectoryLoader::examine(const QString& folder, const QString& rootParent,
                                  const QString& relativeFolder, const QString& guidPrefix) {
    // A catalogue takes precedence: table files lying beside it form no folder group of their own.
    const QString catalogue = folder + QStringLiteral("/localize.xml");
    if (QFileInfo::exists(catalogue))
        m_files.append(LookFile::fromFile(catalogue, rootParent, guidPrefix));
    else if (containsCubes(folder))
        m_folderGroups.append(LookGroup::fromPath(rootParent, relativeFolder, guidPrefix));
}

void LookDirectoryLoader::walk(const QString& folder, const QString& rootParent,
                               const QString& guidPrefix) {
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    const QDir parent(rootParent);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        examine(path, rootParent, parent.relativeFilePath(path), guidPrefix);
        // A linked folder is examined but not entered, since a link back to a parent would make
        // the recursion endless.
        if (!entry.isSymLink()) walk(path, rootParent, guidPrefix);
    }
}

void LookDirectoryLoader::load(const QString& guidPrefix) {
    const QFileInfo root(QDir::cleanPath(m_root));
    if (!root.isDir()) return;
    const QString rootPath = root.absoluteFilePath();
    // Relative paths start at the root's parent, so they keep the root's own name: for /data/looks
    // the root is "looks" and its subfolder film is "looks/film". LookGroup::fromPath() relies on
    // that first part.
    const QString rootParent = root.absolutePath();
    examine(rootPath, rootParent, root.fileName(), guidPrefix);
    walk(rootPath, rootParent, guidPrefix);
}

QList<LookGroup*> LookDirectoryLoader::groups() const {
    // Builds a new list of the same pointers; the groups are not copied.
    QList<LookGroup*> all;
    for (const LookFile* file : m_files) all += file->groups();
    all += m_folderGroups;
    return all;
}

bool LookDirectoryLoader::saveCustomToXml(const QString& path) {
    return LookFile().save(path);
}

QStringList LookDirectoryLoader::problems() const {
    QStringList problems;
    auto checkLooks = [&problems](const LookGroup* group) {
        for (const Look* look : group->looks()) {
            // A look cut off in a catalogue read in part has no file yet; its catalogue is named.
            if (look->fileName().isEmpty()) continue;
            const QString path = look->filePath();
            const QString why = whyNoLookFile(path);
            if (!why.isEmpty()) problems << path + QStringLiteral(": ") + why;
        }
    };
    for (const LookFile* file : m_files) {
        // A catalogue read in part is reported and the looks it did yield are still checked.
        if (!file->readError().isEmpty())
            problems << file->filePath() + QStringLiteral(": ") + file->readError();
        for (const LookGroup* group : file->groups()) checkLooks(group);
    }
    for (const LookGroup* group : m_folderGroups) checkLooks(group);
    return problems;
}

QStringList LookDirectoryLoader::tableFiles() const {
    QStringList paths;
    for (const LookGroup* group : groups()) {
        for (const Look* look : group->looks()) {
            if (look->fileName().isEmpty()) continue;
            const QString path = look->filePath();
            // The same test as in problems(), so a look's file lands in one of the two lists and
            // not in both.
            if (whyNoLookFile(path).isEmpty()) paths << path;
        }
    }
    return paths;
}

// Uses no member, so a list taken from tableFiles() can be worked through without the loader.
QStringList LookDirectoryLoader::unreadableTables(const QStringList& paths) {
    QStringList problems;
    for (const QString& path : paths) {
        const QString why = whyNoLookTable(path);
        if (!why.isEmpty()) problems << path + QStringLiteral(": ") + why;
    }
    return problems;
}
