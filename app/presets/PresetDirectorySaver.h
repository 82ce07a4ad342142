// The user's presets folder: one preset file per writable group. The saver writes the groups,
// the loader reads every preset file of a folder, the deleter removes one group's file. An
// empty folder argument means the presets location.
#ifndef KESTRUM_PRESETDIRECTORYSAVER_H
#define KESTRUM_PRESETDIRECTORYSAVER_H

#include <QList>
#include <QSharedPointer>
#include <QString>

#include "PresetFile.h"

class Preset;
class PresetGroup;

class PresetDirectorySaver {
public:
    // The groups are borrowed.
    explicit PresetDirectorySaver(const QList<PresetGroup*>& groups) : m_groups(groups) {}

    // Writes every group that is not read-only to its own file (the file it came from, else its
    // path in the folder). True when every write succeeded; a failed one does not stop the rest.
    // Deletes nothing.
    bool save(const QString& directory);

    // The folder, "/", the group's sanitized name and the preset extension; no file access.
    static QString getPresetGroupFilePath(const PresetGroup* group, const QString& directory);
    static QString getPresetGroupFilePath(const QString& groupName, const QString& directory);

private:
    QList<PresetGroup*> m_groups;
};

class PresetDirectoryLoader {
public:
    explicit PresetDirectoryLoader(const QString& directory);

    // Reads every "*.preset" file of the folder (not recursive, by name, parameters on first
    // use, with icons) and appends it; a second call appends them again.
    void load();
    // The groups of every file read, file by file; whoever takes them owns them.
    QList<PresetGroup*> groups() const;
    // The files read, in order, with their groups and ungrouped presets.
    const QList<PresetFile>& files() const { return m_files; }
    // The first preset of that name, asking the files in the order read.
    QSharedPointer<Preset> preset(const QString& name);

private:
    QString m_directory;
    QList<PresetFile> m_files;
};

class PresetGroupDeleter {
public:
    explicit PresetGroupDeleter(PresetGroup* group) : m_group(group) {}

    // Removes the group's own file when it has one, else the folder's file of its sanitized
    // name; false when there was none to remove.
    bool deleteGroup(const QString& directory);

private:
    PresetGroup* m_group;  // not owned
};

#endif
