#include "LookDirectoryLoader.h"

#include <QDir>
#include <QFileInfo>

#include "Environment.h"
#include "LookFile.h"
#include "LookGroup.h"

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
        if (!entry.isSymLink()) walk(path, rootParent, guidPrefix);
    }
}

void LookDirectoryLoader::load(const QString& guidPrefix) {
    const QFileInfo root(QDir::cleanPath(m_root));
    if (!root.isDir()) return;
    const QString rootPath = root.absoluteFilePath();
    const QString rootParent = root.absolutePath();
    examine(rootPath, rootParent, root.fileName(), guidPrefix);
    walk(rootPath, rootParent, guidPrefix);
}

QList<LookGroup*> LookDirectoryLoader::groups() const {
    QList<LookGroup*> all;
    for (const LookFile* file : m_files) all += file->groups();
    all += m_folderGroups;
    return all;
}

bool LookDirectoryLoader::saveCustomToXml(const QString& path) {
    return LookFile().save(path);
}
