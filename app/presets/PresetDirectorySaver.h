// Where preset groups lie in a presets folder, and removing a group's file.
#ifndef KESTRUM_PRESETDIRECTORYSAVER_H
#define KESTRUM_PRESETDIRECTORYSAVER_H

#include <QString>

class PresetGroup;

class PresetDirectorySaver {
public:
    // The folder, a separator, the group's sanitized name and the preset extension; no file
    // access.
    static QString getPresetGroupFilePath(const PresetGroup* group, const QString& directory);
    static QString getPresetGroupFilePath(const QString& groupName, const QString& directory);
};

class PresetGroupDeleter {
public:
    explicit PresetGroupDeleter(PresetGroup* group) : m_group(group) {}

    // Removes the folder's file of the group's sanitized name (empty folder: the presets
    // folder); false when there was none to remove.
    bool deleteGroup(const QString& directory);

private:
    PresetGroup* m_group;  // not owned
};

#endif
