// PresetGroup: a named, ordered collection of shared presets, one of the groups of a preset file.
// It announces changes of its list, relays each preset's change signal, reloads the stacks of
// presets read without them and clones deeply. A category group holds the presets of a scene
// model: a root preset's uid is the scene class (below 1000), a sub-category preset of root r has
// uid r + 1000 x n.
#ifndef KESTRUM_PRESETGROUP_H
#define KESTRUM_PRESETGROUP_H

#include <QList>
#include <QMap>
#include <QString>

#include "ExpandableGroup.h"
#include "Preset.h"

class PresetGroup : public ExpandableGroup {
    Q_OBJECT
public:
    // A non-empty name is stored under "user".
    explicit PresetGroup(const QString& name = QString());

    // The "user" name when there is one; else the language (null: the user-interface language),
    // "en", or the smallest key; an empty text for no names. Not trimmed.
    QString name(QString lang = QString()) const override;
    void setName(const QString& name, const QString& lang);
    QMap<QString, QString> names() const { return m_names; }
    void setNames(const QMap<QString, QString>& names) { m_names = names; }

    QString uuid() const { return m_uuid; }
    void setUuid(const QString& uuid) { m_uuid = uuid; }
    int defaultUid() const { return m_defaultUid; }
    void setDefaultUid(int uid) { m_defaultUid = uid; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& fileName) { m_fileName = fileName; }

    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isSavedAsReadOnly() const { return m_savedAsReadOnly; }
    void setSavedAsReadOnly(bool savedAsReadOnly) { m_savedAsReadOnly = savedAsReadOnly; }
    bool isErasable() const { return m_erasable; }
    void setErasable(bool erasable) { m_erasable = erasable; }
    bool isAppendable() const { return m_appendable; }
    void setAppendable(bool appendable) { m_appendable = appendable; }
    bool isCategoryGroup() const { return m_categoryGroup; }
    // Setting the flag gives every preset the sub-category number uid / 1000.
    void setCategoryGroup(bool categoryGroup);

    // The whole list, sub-category presets included.
    QList<SharedPreset> presets() const { return m_presets; }
    // The first preset whose name in that language equals `name` ignoring case.
    SharedPreset preset(const QString& name, const QString& lang) const;
    // Positional view: in a category group the sub-category presets are hidden.
    SharedPreset preset(int index) const;
    int indexOf(const SharedPreset& preset) const;  // by value; -1 when none
    // Root presets only in a category group; every preset otherwise.
    QList<SharedPreset> visiblePresets() const;
    // The preset serving a scene label, through the label map or else the default uid.
    SharedPreset presetByGuid(int label) const;
    SharedPreset rootCategoryPreset(const SharedPreset& preset) const;
    SharedPreset subCategoryPreset(const SharedPreset& preset, int subCategory) const;
    bool isRootCategoryPreset(const SharedPreset& preset) const;
    QList<int> presetSubcategories(const SharedPreset& preset) const;
    // Same uuid, and a default uid, or labels that are exactly the other group's preset uids.
    bool matchesUUIDs(const PresetGroup& other) const;

    // pos -1 appends; other positions are limited to the list.
    void insertPreset(const SharedPreset& preset, int pos);
    void appendPreset(const SharedPreset& preset);
    void appendPresets(const QList<SharedPreset>& presets);
    // Replaces the list without a signal; owns and relays every preset given.
    void setPresets(const QList<SharedPreset>& presets);
    // The removed preset keeps its owner and its relay.
    void removePresetAt(int index);
    void removePreset(const SharedPreset& preset);
    // Removes without a signal, clears the preset's owner and drops its relay.
    void takePreset(const SharedPreset& preset);

    // The group element of preset files (PresetXml.cpp): a new group owned by the caller, also
    // when the stream ends in error; the caller decides.
    static PresetGroup* fromXml(QXmlStreamReader& reader, bool withoutParams, bool system,
                                bool withIcons);
    void readNames(QXmlStreamReader& reader);
    void toXml(QXmlStreamWriter& writer, bool forExport) const;
    void writeNames(QXmlStreamWriter& writer) const;

    // Reads the group's file once to load the stacks of presets read without them.
    void ensureParamsAreInitialized() const;
    // A new group (owned by the caller) with copies of names, read-only flag, uuid, default uid,
    // label map and of every preset.
    PresetGroup* clone();
    void printMap() const;
    // Maps the label `uid` to the preset of that uid.
    void resetMap(int uid) { m_labelsToUid.insert(uid, uid); }

    bool system = false;           // read from a built-in preset file
    QMap<int, int> m_labelsToUid;  // scene label to the uid of the preset serving it

signals:
    void presetsAdded(QList<QSharedPointer<Preset>> presets);
    void presetAdded(QSharedPointer<Preset> preset);
    void presetAboutToBeRemoved(QSharedPointer<Preset> preset);
    void presetRemoved(QSharedPointer<Preset> preset);
    void presetChanged(QSharedPointer<Preset> preset);

private:
    void adopt(const SharedPreset& preset, bool always);
    QList<SharedPreset> positionalView() const;

    QMap<QString, QString> m_names;
    QList<SharedPreset> m_presets;
    bool m_readOnly = false;
    bool m_savedAsReadOnly = false;
    QString m_uuid;
    bool m_erasable = true;
    bool m_appendable = true;
    bool m_categoryGroup = false;
    int m_defaultUid = -1;
    QString m_fileName;
};

bool operator==(const PresetGroup& a, const PresetGroup& b);
bool operator!=(const PresetGroup& a, const PresetGroup& b);

#endif
