/*
 * Maps preset groups to files in a folder and back. A group that knows its file is saved to and
 * deleted from that file; otherwise the path is built from the folder, the sanitized group name
 * and the preset extension. PresetFile::fromFile() gives loaded groups their file name, so they
 * return to the same file even if their name no longer matches it. The loader holds nothing until
 * load() has run.
 */
#include "PresetDirectorySaver.h"

#include <QDir>
#include <QtDebug>

#include "Environment.h"
#include "PresetFileNameSanitizer.h"
#include "PresetGroup.h"

namespace {

QString folderOrDefault(const QString& directory) {
    return directory.isEmpty() ? Environment::presetsLocation() : directory;
}

}  // namespace

bool PresetDirectorySaver::save(const QString& directory) {
    const QString folder = folderOrDefault(directory);
    bool result = true;
    for (PresetGroup* group : m_groups) {
        // Includes groups from a file that broke off while being read; writing those would replace
        // the file with only the part that was read.
        if (group->isReadOnly()) {
            qDebug() << "  skipping writing for read only group" << group->name(QString());
            continue;
        }
        const QString path =
            group->fileName().isEmpty() ? getPresetGroupFilePath(group, folder) : group->fileName();
        PresetFile file;
        file.setGroups({group});
        // Saved before the result is combined, so that an earlier failure cannot short-circuit the
        // remaining writes.
        const bool written = file.save(path, true);
        qDebug() << "  + saving group" << group->name(QString());
        result = result && written;
    }
    return result;
}

QString PresetDirectorySaver::getPresetGroupFilePath(const PresetGroup* group,
                                                     const QString& directory) {
    return getPresetGroupFilePath(group->name(QString()), directory);
}

QString PresetDirectorySaver::getPresetGroupFilePath(const QString& groupName,
                                                     const QString& directory) {
    // For the folder "/p" and a name sanitized to "Warm", this gives "/p/Warm.preset".
    return directory + QLatin1Char('/') + PresetFileNameSanitizer::sanitizeFileName(groupName) +
           Environment::presetExtension();
}

PresetDirectoryLoader::PresetDirectoryLoader(const QString& directory)
    : m_directory(folderOrDefault(directory)) {}

void PresetDirectoryLoader::load() {
    // Sorted by name, so which of two same-named presets comes first does not depend on the
    // file system.
    const QDir folder(m_directory);
    const QStringList entries =
        folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        // A file that cannot be opened still adds an entry, with an error text and no presets.
        if (entry.endsWith(Environment::presetExtension(), Qt::CaseSensitive))
            m_files.append(PresetFile::fromFile(folder.filePath(entry), true, false, true));
    }
}

QList<PresetGroup*> PresetDirectoryLoader::groups() const {
    QList<PresetGroup*> result;
    for (const PresetFile& file : m_files) result += file.groups();
    return result;
}

QSharedPointer<Preset> PresetDirectoryLoader::preset(const QString& name) {
    for (PresetFile& file : m_files) {
        // Within one file, ungrouped presets are found before grouped ones.
        const QSharedPointer<Preset> found = file.preset(name);
        if (found) return found;
    }
    return {};
}

bool PresetGroupDeleter::deleteGroup(const QString& directory) {
    QString path = m_group->fileName();
    if (path.isEmpty()) {
        QString folder = folderOrDefault(directory);
        if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
        path = folder + PresetFileNameSanitizer::sanitizeFileName(m_group->name(QString())) +
               Environment::presetExtension();
    }
    // Only the file goes; the group object stays with its owner.
    return QDir().remove(path);
}
