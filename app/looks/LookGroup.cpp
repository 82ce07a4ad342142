/*
 * Turns one folder into a list of looks that the group owns; looks() hands out plain pointers that
 * stay valid only while the group lives.
 */
#include "LookGroup.h"

#include <QDir>
#include <QFileInfo>

bool LookGroup::isLookFile(const QString& fileName) {
    static const char* const extensions[] = {"cube", "itx", "dat", "davlut", "3dl", "m3d", "mga"};
    // Only the part after the last dot counts, in any case: "Warm.v2.CUBE" gives "cube" and is
    // accepted.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    for (const char* e : extensions)
        if (suffix == QLatin1String(e))
            return true;
    return false;
}

LookGroup::LookGroup(const QString& folder, const QMap<QString, QString>& names)
    : m_folder(folder), m_names(names) {}

LookGroup::LookGroup(const QString& root, const QString& folder) : m_folder(folder) {
    m_names.insert(QStringLiteral("en"), QFileInfo(folder).fileName());
    const QFileInfoList files =
        QDir(QDir(root).filePath(folder)).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& file : files) {
        if (!isLookFile(file.fileName()))
            continue;
        // For the looks root itself no '/' is put in front, since the guid is computed from this
        // exact string. Folder "film" and file "warm.v2.cube" give "film/warm.v2.cube", shown as
        // "warm.v2".
        const QString relative = folder.isEmpty() ? file.fileName()
                                                  : folder + QLatin1Char('/') + file.fileName();
        appendLook(std::make_unique<Look>(
            relative, QMap<QString, QString>{{QStringLiteral("en"), file.completeBaseName()}}));
    }
}

void LookGroup::appendLook(std::unique_ptr<Look> look) { m_looks.push_back(std::move(look)); }

QList<Look*> LookGroup::looks() const {
    QList<Look*> list;
    for (const auto& look : m_looks)
        list << look.get();
    return list;
}

QString LookGroup::name(const QString& language) const {
    return Look::pickName(m_names, language);
}
