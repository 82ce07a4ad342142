#include "PresetDirectorySaver.h"

#include <QDir>

#include "Environment.h"
#include "PresetFileNameSanitizer.h"
#include "PresetGroup.h"

QString PresetDirectorySaver::getPresetGroupFilePath(const PresetGroup* group,
                                                     const QString& directory) {
    return getPresetGroupFilePath(group->name(QString()), directory);
}

QString PresetDirectorySaver::getPresetGroupFilePath(const QString& groupName,
                                                     const QString& directory) {
    return directory + QDir::separator() + PresetFileNameSanitizer::sanitizeFileName(groupName) +
           Environment::presetExtension();
}

bool PresetGroupDeleter::deleteGroup(const QString& directory) {
    QString folder = directory.isEmpty() ? Environment::presetsLocation() : directory;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString path = folder +
                         PresetFileNameSanitizer::sanitizeFileName(m_group->name(QString())) +
                         Environment::presetExtension();
    return QDir().remove(path);
}
