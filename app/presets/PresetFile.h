// PresetFile: the content of one preset file, its groups and the presets that stand outside
// any group, with the reader and writer of the whole document. The profile and group elements
// are read and written by Preset and PresetGroup (PresetXml.cpp).
#ifndef KESTRUM_PRESETFILE_H
#define KESTRUM_PRESETFILE_H

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <functional>

class Preset;
class PresetGroup;

class PresetFile {
public:
    PresetFile() = default;

    // Reads a file. A file that cannot be opened gives an empty result with an error. A
    // document that breaks off (not well-formed, or a profile newer than this program reads)
    // keeps what was read before the break; those groups come back read-only and not erasable,
    // so the file is never rewritten from a part of it.
    static PresetFile fromFile(const QString& path, bool withoutParams, bool system,
                               bool withIcons);

    // Writes every group and ungrouped preset, after loading their parameters. The old file
    // stays as it was unless the whole new document could be written.
    bool save(const QString& path, bool forExport) const;

    // Whoever takes the groups owns them; a PresetFile deletes none.
    QList<PresetGroup*> groups() const { return m_groups; }
    void setGroups(const QList<PresetGroup*>& groups) { m_groups = groups; }
    QList<QSharedPointer<Preset>> ungroupedPresets() const { return m_ungroupedPresets; }
    void setUngroupedPresets(const QList<QSharedPointer<Preset>>& presets) {
        m_ungroupedPresets = presets;
    }
    void appendUngroupedPreset(const QSharedPointer<Preset>& preset) {
        m_ungroupedPresets.append(preset);
    }
    QString loadedPath() const { return m_loadedPath; }
    void setLoadedPath(const QString& path) { m_loadedPath = path; }

    // The first ungrouped preset of that name.
    void removeUngroupedPreset(const QString& name);
    // The first ungrouped preset of that name, else that name's preset in every group.
    void removePreset(const QString& name);
    // Ungrouped presets first, then the groups in order.
    QSharedPointer<Preset> preset(const QString& name);
    // A new group owned by the caller, named `name` under "user", sharing the ungrouped presets.
    PresetGroup* ungroupedAsGroup(const QString& name) const;

    // Reading problems: empty when the whole file was read.
    bool hasError() const { return !m_errorString.isEmpty(); }
    // What went wrong, with the path and, for a document error, line and column.
    QString errorString() const { return m_errorString; }
    // The name of the group that was lost at the break; empty when none was being read.
    QString skippedGroupName() const { return m_skippedGroupName; }

    static QString profilesElementName();

    // Reads the file with parameters and finds in it the preset that a preset was read as: by
    // its place in the file, confirmed by its name, else the first of that name.
    static std::function<QSharedPointer<Preset>(const Preset&)> lookupIn(const QString& path);

private:
    QList<PresetGroup*> m_groups;
    QList<QSharedPointer<Preset>> m_ungroupedPresets;
    QString m_loadedPath;
    QString m_errorString;
    QString m_skippedGroupName;
};

#endif
