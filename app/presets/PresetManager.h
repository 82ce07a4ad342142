// PresetManager: the single registry of correction presets. It owns the ordered preset groups
// of the presets panel, answers lookups by group and name, scene class or parameters, keeps the
// current category (AI scene model) group, stores presets the user saves and adds, removes,
// renames and clones groups. The changes of its groups come out as its own signals. Groups that
// arrive are brought up to date by the legacy migrations (PresetMigrations.cpp).
#ifndef KESTRUM_PRESETMANAGER_H
#define KESTRUM_PRESETMANAGER_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QStringList>
#include <functional>

#include "Preset.h"
#include "PresetGroup.h"

class QLMVParams;

// Group name to the names of its presets that were merged with a dark-skin variant.
using GroupAndPresetNames = QMap<QString, QStringList>;

class PresetManager : public QObject {
    Q_OBJECT
public:
    explicit PresetManager(QObject* parent = nullptr);
    ~PresetManager() override;

    const QList<PresetGroup*>& groups() const { return m_groups; }
    // Names compare case-insensitively, uuids exactly.
    PresetGroup* group(QString name) const;
    PresetGroup* groupByUuid(const QString& uuid) const;
    SharedPreset preset(QString name) const;
    SharedPreset presetInGroup(QString groupName, QString presetName) const;
    // Only the first non-category group of that type whose "en" name matches is searched;
    // type none finds nothing.
    SharedPreset presetInGroup(PresetType type, QString groupName, QString presetName) const;
    SharedPreset theVeryFirstPreset() const;
    PresetGroup* findGroup(QString name, bool categoryGroup, PresetType type) const;
    SharedPreset findMatchingToParams(QLMVParams* stack, PresetType type) const;
    SharedPreset defaultPresetForProduct(const char* productId) const;
    bool hasUserCategoryGroup();
    int generatePresetUid() const;

    void setCategoryPresetGroup(PresetGroup* group);
    PresetGroup* categoryPresetGroup() const { return m_categoryPresetGroup; }
    SharedPreset categoryPreset(int sceneClass) const;
    SharedPreset defaultPresetForCategoryPreset(QSharedPointer<Preset> preset) const;
    void setDefaultPresetForCategoryPreset(QSharedPointer<Preset> categoryPreset,
                                           QSharedPointer<Preset> defaultPreset);
    QList<SharedPreset> categoryPresetsForDefaultPreset(QSharedPointer<Preset> preset) const;
    QList<SharedPreset> categoryPresetsForDefaultPresets(PresetGroup* group) const;

    // Takes ownership of fresh groups and deletes the ones it replaces.
    void setPresetGroups(QList<PresetGroup*> groups);
    void setPresetGroupTransformation(
        std::function<QList<PresetGroup*>(QList<PresetGroup*>)> transformation);
    void connectGroup(PresetGroup* group) const;

    void savePreset(QSharedPointer<Preset> preset, const QString& groupName,
                    const QString& presetName, const QString& description);

    // Kept for the per-image sidecar store, which this program does not create.
    void getDataToSavePreset(QString& groupName, int& uid, QString& presetName,
                             QString& description, QSharedPointer<Preset> preset);
    SharedPreset recreatePresetFromSavedData(const QString& groupName, int uid,
                                             const QString& presetName, const QString& description,
                                             const QLMVParams* params);

    // The rich text of the migration message; names are escaped.
    static QString darkSkinMigrationMessage(const GroupAndPresetNames& names);
    // A message link opens only a preset file inside the presets folder.
    static bool isOpenableMigrationLink(const QString& link);

signals:
    void activePresetChanged(Preset* preset);
    void presetGroupsChanged(QList<PresetGroup*> presetGroups);
    void presetsAdded(PresetGroup* group, QList<QSharedPointer<Preset> > presets);
    void presetAdded(QSharedPointer<Preset> preset);
    void presetChanged(QSharedPointer<Preset> preset);
    void presetAboutToBeRemoved(QSharedPointer<Preset> preset);
    void presetRemoved(QSharedPointer<Preset> preset);
    void presetGroupAdded(PresetGroup* group, int position);
    void presetGroupsAdded(QList<PresetGroup*> groups, int position);
    void presetGroupAboutToBeRemoved(PresetGroup* presetGroup);
    void presetGroupsAboutToBeRemoved(int position, int count);
    void presetGroupChanged(PresetGroup* group);
    void categoryPresetGroupChanged(PresetGroup* currentGroup);

public slots:
    void sortedAddGroup(PresetGroup* group);
    void insertGroup(PresetGroup* group, int position);
    void removeGroup(PresetGroup* group);
    // Refuses a name whose file name another group or file of the folder has; a file that
    // cannot be renamed restores the old name. False when the group keeps its name.
    bool renameGroup(PresetGroup* group, QString newGroupName);
    PresetGroup* cloneGroup(PresetGroup* group, QString newGroupName);

    bool containsLegacyDarkSkinPresets(PresetGroup* group);
    bool isLegacyDarkSkinPreset(QSharedPointer<Preset> preset);
    bool isLegacyCategoryGroup(PresetGroup* group);
    void migrateLegacyCategoryGroup(PresetGroup* group);
    void migrateDarkSkinPreset(QSharedPointer<Preset> preset, bool darkSkin);
    void migrateDarkSkinPresets(PresetGroup* group, GroupAndPresetNames& names);
    void showDarkSkinPresetMigrationMessage(GroupAndPresetNames names);

private:
    void setGroupFlagsFromUuid(PresetGroup* group) const;
    void runMigrations(PresetGroup* group, GroupAndPresetNames& names);

    QPointer<PresetGroup> m_categoryPresetGroup;
    QList<PresetGroup*> m_groups;
    std::function<QList<PresetGroup*>(QList<PresetGroup*>)> m_groupTransformation;
};

#endif
