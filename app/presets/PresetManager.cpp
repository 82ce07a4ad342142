/*
 * Owns the list of preset groups and answers lookups over it by name, uuid, parameters or scene
 * class. Groups enter through setPresetGroups(), which replaces the whole list, or through
 * insertGroup(); both set the flags derived from the uuid and connect the signals before any
 * migration runs. Group names are compared ignoring case and the first match wins, so list order
 * matters. A category preset refers to its default preset by type, group name and preset name, not
 * by pointer, so that link is resolved anew on each lookup.
 */
#include "PresetManager.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <cstring>

#include "Environment.h"
#include "PresetDirectorySaver.h"
#include "PresetFileNameSanitizer.h"
#include "PresetGroup.h"
#include "QLMVParams.h"
#include "StoredSetting.h"

namespace {

bool sameText(const QString& a, const QString& b) {
    return a.toLower() == b.toLower();
}

// Any type other than system and custom lets each group pass, so callers that want nothing for
// `none` must test for it first.
bool passesType(const PresetGroup* group, PresetType type) {
    if (type == PresetType::system) return group->system;
    if (type == PresetType::custom) return !group->system;
    return true;
}

// Whether `path` names a file directly inside the presets folder.
bool inPresetsFolder(const QString& path) {
    const QString folder = QDir(Environment::presetsLocation()).canonicalPath();
    const QFileInfo info(path);
    // canonicalPath() is empty for a folder that does not exist, and the first test keeps such a
    // result from matching. Links in the folder path are resolved before comparing. A file in a
    // subfolder does not match.
    return !folder.isEmpty() && info.exists() && info.absoluteDir().canonicalPath() == folder;
}

}  // namespace

PresetManager::PresetManager(QObject* parent) : QObject(parent) {
    // Queued connections look argument types up by name, so these texts have to match the signal
    // signatures in Qt's normalized form, including the blank in "> >".
    qRegisterMetaType<PresetGroup*>("PresetGroup*");
    qRegisterMetaType<QList<PresetGroup*>>("QList<PresetGroup*>");
    qRegisterMetaType<SharedPreset>("QSharedPointer<Preset>");
    qRegisterMetaType<QList<SharedPreset>>("QList<QSharedPointer<Preset> >");
    qRegisterMetaType<GroupAndPresetNames>("GroupAndPresetNames");
}

PresetManager::~PresetManager() {
    const QList<PresetGroup*> groups = m_groups;
    // The list is emptied before the deletes, so code reached while a group is destroyed finds no
    // dangling pointers in it.
    m_groups.clear();
    for (PresetGroup* group : groups) delete group;
}

PresetGroup* PresetManager::group(QString name) const {
    for (PresetGroup* group : m_groups)
        if (sameText(group->name(QString()), name)) return group;
    return nullptr;
}

// An empty uuid matches the first group that has none.
PresetGroup* PresetManager::groupByUuid(const QString& uuid) const {
    for (PresetGroup* group : m_groups)
        if (group->uuid() == uuid) return group;
    return nullptr;
}

// Category groups are searched too, unlike in the typed presetInGroup() and
// findMatchingToParams().
SharedPreset PresetManager::preset(QString name) const {
    for (PresetGroup* group : m_groups)
        if (SharedPreset preset = group->preset(name, QString())) return preset;
    return SharedPreset();
}

SharedPreset PresetManager::presetInGroup(QString groupName, QString presetName) const {
    PresetGroup* found = group(groupName);
    return found ? found->preset(presetName, QString()) : SharedPreset();
}

SharedPreset PresetManager::presetInGroup(PresetType type, QString groupName,
                                          QString presetName) const {
    if (type == PresetType::none) return SharedPreset();
    for (PresetGroup* group : m_groups) {
        if (group->isCategoryGroup() || !passesType(group, type)) continue;
        // The first group of that name decides. If it lacks the preset the result is null, and
        // later groups of the same name are not searched.
        if (sameText(group->name(QStringLiteral("en")), groupName))
            return group->preset(presetName, QStringLiteral("en"));
    }
    return SharedPreset();
}

SharedPreset PresetManager::theVeryFirstPreset() const {
    // Looks at the first group only: when that one is empty the result is null, even if later
    // groups hold presets.
    if (m_groups.isEmpty() || m_groups.first()->presets().isEmpty()) return SharedPreset();
    return m_groups.first()->presets().first();
}

PresetGroup* PresetManager::findGroup(QString name, bool categoryGroup, PresetType type) const {
    for (PresetGroup* group : m_groups)
        if (group->isCategoryGroup() == categoryGroup && passesType(group, type) &&
            sameText(group->name(QString()), name))
            return group;
    return nullptr;
}

SharedPreset PresetManager::findMatchingToParams(QLMVParams* stack, PresetType type) const {
    for (PresetGroup* group : m_groups) {
        if (group->isCategoryGroup() || !passesType(group, type)) continue;
        // Presets may have been read without parameters, so their stacks are loaded before the
        // comparison.
        group->ensureParamsAreInitialized();
        for (const SharedPreset& preset : group->presets())
            if (stack->IsEqual(preset->paramsStack())) return preset;
    }
    return SharedPreset();
}

SharedPreset PresetManager::defaultPresetForProduct(const char* productId) const {
    static const char* const older[] = {"Lumora Varnel v3", "Lumora Kestrum v3", "Lumora Ilvex v3"};
    // For one of these ids a particular preset is preferred. A null or different id, or a group or
    // preset that cannot be found, leads to the very first preset.
    for (const char* id : older) {
        if (productId && std::strcmp(productId, id) == 0) {
            if (PresetGroup* found = group(QStringLiteral("Lumora Minaro")))
                if (SharedPreset preset =
                        found->preset(QStringLiteral("Vivra '21"), QStringLiteral("en")))
                    return preset;
            break;
        }
    }
    return theVeryFirstPreset();
}

bool PresetManager::hasUserCategoryGroup() {
    for (PresetGroup* group : qAsConst(m_groups))
        if (group->isCategoryGroup() && !group->isReadOnly()) return true;
    return false;
}

int PresetManager::generatePresetUid() const {
    // Covers the presets of each group, category groups included. Uids 3 and 12 give 13; with no
    // presets, or only negative uids, the result is 1.
    int largest = 0;
    for (PresetGroup* group : m_groups)
        for (const SharedPreset& preset : group->presets())
            largest = std::max(largest, preset->uid);
    return largest + 1;
}

void PresetManager::setCategoryPresetGroup(PresetGroup* group) {
    m_categoryPresetGroup = group;  // forgets the group when it is destroyed
    bool needSkintone = false;
    if (group) {
        QSettings settings;
        storeSetting(settings, QStringLiteral("lastSdGroupName"), group->name(QString()));
        storeSetting(settings, QStringLiteral("lastSdModelUid"), group->uuid());
        const QList<SharedPreset> presets = group->presets();
        // The first preset's version decides for the whole group; a null or empty group switches
        // the detection off.
        needSkintone = !presets.isEmpty() && presets.first()->version >= 6;
    }
    // Set before the signal, so receivers already see the new state.
    Environment::setNeedSkintoneDetection(needSkintone);
    emit categoryPresetGroupChanged(m_categoryPresetGroup);
}

SharedPreset PresetManager::categoryPreset(int sceneClass) const {
    // Falls back in two steps: presetByGuid() tries the label map and the group's default uid,
    // then the product's default preset is used. The result can still be null when the first group
    // is missing or empty.
    if (m_categoryPresetGroup)
        if (SharedPreset preset = m_categoryPresetGroup->presetByGuid(sceneClass)) return preset;
    return defaultPresetForProduct(Environment::productId());
}

SharedPreset PresetManager::defaultPresetForCategoryPreset(QSharedPointer<Preset> preset) const {
    // Resolved by name at the time of the call, so it gives null when no group and preset fit the
    // stored names.
    return presetInGroup(preset->defaultPreset.type, preset->defaultPreset.groupName,
                         preset->defaultPreset.presetName);
}

void PresetManager::setDefaultPresetForCategoryPreset(QSharedPointer<Preset> categoryPreset,
                                                      QSharedPointer<Preset> defaultPreset) {
    // A preset without an owner has no group name to refer to, so nothing is changed.
    PresetGroup* owner = defaultPreset->group;
    if (!owner) return;
    categoryPreset->defaultPreset.type = owner->system ? PresetType::system : PresetType::custom;
    categoryPreset->defaultPreset.groupName = owner->name(QString());
    categoryPreset->defaultPreset.presetName = defaultPreset->name();
    // Besides the reference, the category preset gets its own copy of the parameters. Later edits
    // of the default preset do not reach it until this method runs again, as savePreset() makes it
    // do.
    categoryPreset->paramsStack()->CopyParams(defaultPreset->paramsStack());
    emit categoryPreset->changed();
}

QList<SharedPreset> PresetManager::categoryPresetsForDefaultPreset(
    QSharedPointer<Preset> preset) const {
    QList<SharedPreset> result;
    for (PresetGroup* group : m_groups) {
        if (!group->isCategoryGroup()) continue;
        // Compares pointers: `preset` has to be the very object that the stored names lead to; an
        // equal copy finds nothing.
        for (const SharedPreset& categoryPreset : group->presets())
            if (defaultPresetForCategoryPreset(categoryPreset).data() == preset.data())
                result.append(categoryPreset);
    }
    return result;
}

QList<SharedPreset> PresetManager::categoryPresetsForDefaultPresets(PresetGroup* group) const {
    QList<SharedPreset> result;
    for (const SharedPreset& preset : group->presets())
        for (const SharedPreset& categoryPreset : categoryPresetsForDefaultPreset(preset))
            if (!result.contains(categoryPreset)) result.append(categoryPreset);
    return result;
}

void PresetManager::setGroupFlagsFromUuid(PresetGroup* group) const {
    const QString uuid = group->uuid();
    // A group without a uuid is an ordinary one that takes new presets. One with a uuid is closed
    // to them, and counts as a category group only if the environment has a model for that number;
    // text that is not a number is looked up as 0.
    group->setAppendable(uuid.isEmpty());
    group->setCategoryGroup(!uuid.isEmpty() && Environment::hasModelForSDuid(uuid.toInt()));
}

void PresetManager::setPresetGroups(QList<PresetGroup*> groups) {
    const QList<PresetGroup*> old = m_groups;
    // The flags come before the transformation, so that it can already tell category groups from
    // others.
    for (PresetGroup* group : groups) setGroupFlagsFromUuid(group);
    if (m_groupTransformation) groups = m_groupTransformation(groups);
    m_groups = groups;
    for (PresetGroup* group : qAsConst(m_groups)) connectGroup(group);
    emit presetGroupsChanged(m_groups);
    // The old groups live until receivers of the signal have had the new list and could let go of
    // their pointers. The new list must therefore contain none of the old groups, or they would be
    // deleted here while still in use.
    for (PresetGroup* group : old) delete group;

    GroupAndPresetNames names;
    // The loop runs over its own copy, so a migration that changes m_groups does not disturb it.
    const QList<PresetGroup*> current = m_groups;
    for (PresetGroup* group : current) runMigrations(group, names);
    // Waits until control is back in the event loop, and one message covers the names collected
    // from all groups. With `this` as context, the call is dropped if the manager is destroyed
    // first.
    QTimer::singleShot(0, this, [this, names] { showDarkSkinPresetMigrationMessage(names); });
}

void PresetManager::runMigrations(PresetGroup* group, GroupAndPresetNames& names) {
    if (containsLegacyDarkSkinPresets(group)) migrateDarkSkinPresets(group, names);
    if (isLegacyCategoryGroup(group)) migrateLegacyCategoryGroup(group);
}

void PresetManager::setPresetGroupTransformation(
    std::function<QList<PresetGroup*>(QList<PresetGroup*>)> transformation) {
    m_groupTransformation = std::move(transformation);
}

void PresetManager::connectGroup(PresetGroup* group) const {
    auto* self = const_cast<PresetManager*>(this);
    connect(group, &PresetGroup::presetAboutToBeRemoved, self,
            &PresetManager::presetAboutToBeRemoved);
    connect(group, &PresetGroup::presetRemoved, self, &PresetManager::presetRemoved);
    connect(group, &PresetGroup::presetAdded, self, &PresetManager::presetAdded);
    connect(group, &PresetGroup::presetChanged, self, &PresetManager::presetChanged);
    // The group's signal does not say where it comes from, so the lambda adds the group. Passing
    // `self` as context ends the connection with the manager.
    connect(group, &PresetGroup::presetsAdded, self, [self, group](QList<SharedPreset> presets) {
        emit self->presetsAdded(group, presets);
    });
}

// Skips the leading category and read-only groups, then finds the place by binary search. With one
// read-only group followed by A, C and E, adding D goes from start 1, count 3 to start 3, count 1
// and ends at 3, between C and E. The groups behind the leading ones must already be sorted by
// name.
void PresetManager::sortedAddGroup(PresetGroup* group) {
    int start = 0;
    while (start < m_groups.size() &&
           (m_groups[start] == m_categoryPresetGroup || m_groups[start]->isReadOnly()))
        ++start;
    const QString name = group->name(QString());
    int count = m_groups.size() - start;
    while (count > 0) {
        const int half = count / 2;
        const int middle = start + half;
        // A read-only group takes this branch each time, so it lands directly behind the leading
        // block. An equal name goes behind the existing one. Unlike the lookups, this comparison
        // respects case.
        if (group->isReadOnly() || name < m_groups[middle]->name(QString())) {
            count = half;
        } else {
            start = middle + 1;
            count = count - half - 1;
        }
    }
    qDebug() << "  inserting group" << name << "at position" << start;
    insertGroup(group, start);
}

void PresetManager::insertGroup(PresetGroup* group, int position) {
    m_groups.insert(std::max(0, std::min(position, int(m_groups.size()))), group);
    connectGroup(group);
    // Has to come before the signal and the migrations, so that they see the flags that fit the
    // uuid.
    setGroupFlagsFromUuid(group);
    emit presetGroupAdded(group, position);
    if (containsLegacyDarkSkinPresets(group)) {
        GroupAndPresetNames names;
        migrateDarkSkinPresets(group, names);
        showDarkSkinPresetMigrationMessage(names);
    }
    if (isLegacyCategoryGroup(group)) migrateLegacyCategoryGroup(group);
}

void PresetManager::removeGroup(PresetGroup* group) {
    // A group that is not in the list is neither deleted nor announced; it stays with the caller.
    if (!m_groups.contains(group)) return;
    emit presetGroupAboutToBeRemoved(group);
    // Only a user group's own file, only inside the presets folder, and not while the file
    // holds further groups.
    const QString fileName = group->fileName();
    const bool shared = std::any_of(m_groups.begin(), m_groups.end(), [&](PresetGroup* other) {
        return other != group && other->fileName() == fileName;
    });
    if (group->isErasable() && !group->system && !fileName.isEmpty() && !shared &&
        fileName.endsWith(Environment::presetExtension()) && inPresetsFolder(fileName)) {
        // A failed removal is only logged, and the group leaves the list all the same.
        if (!QFile::remove(fileName))
            qWarning().noquote() << "cannot remove preset group file" << fileName;
    }
    // Taken out of the list before the delete, so the list never holds a dangling pointer.
    m_groups.removeAll(group);
    delete group;
}

bool PresetManager::renameGroup(PresetGroup* group, QString newGroupName) {
    const QString location = Environment::presetsLocation();
    // The group's own file when it has one there: a group may live in a file of another name.
    const QString oldPath = inPresetsFolder(group->fileName())
                                ? group->fileName()
                                : PresetDirectorySaver::getPresetGroupFilePath(group, location);
    const QString newFileName = PresetFileNameSanitizer::sanitizeFileName(newGroupName).toLower();
    const QString oldFileName =
        PresetFileNameSanitizer::sanitizeFileName(group->name(QString())).toLower();
    // When both names have the same file form, as "Warm?" and "warm" do, the checks are skipped;
    // otherwise the group's own file would count as a collision.
    if (newFileName != oldFileName) {
        for (PresetGroup* other : qAsConst(m_groups))
            if (other != group &&
                PresetFileNameSanitizer::sanitizeFileName(other->name(QString())).toLower() ==
                    newFileName)
                return false;
        // Also catches files that belong to no loaded group. Comparing in lower case prevents two
        // files that differ only in case, which some file systems cannot hold.
        const QString wanted = newFileName + Environment::presetExtension().toLower();
        for (const QString& entry : QDir(location).entryList(QDir::Files))
            if (entry.toLower() == wanted) return false;
    }

    const QMap<QString, QString> oldNames = group->names();
    const QString oldFileNameOfGroup = group->fileName();
    group->setName(newGroupName, QStringLiteral("user"));
    const QString newPath = PresetDirectorySaver::getPresetGroupFilePath(group, location);
    // While the signal runs, the group has its new name but still the old path; the new path is
    // set only afterwards.
    group->setFileName(oldPath);
    emit presetGroupChanged(group);
    group->setFileName(newPath);
    // A missing old file is no failure, since the group may not have been saved yet.
    if (oldPath != newPath && QFile::exists(oldPath) && !QFile::rename(oldPath, newPath)) {
        qWarning().noquote() << "cannot rename preset group file" << oldPath << "to" << newPath;
        // Undoes both changes and signals again, because receivers have already seen the new name.
        // The path goes back to what the group had, which can differ from oldPath.
        group->setNames(oldNames);
        group->setFileName(oldFileNameOfGroup);
        emit presetGroupChanged(group);
        return false;
    }
    return true;
}

PresetGroup* PresetManager::cloneGroup(PresetGroup* group, QString newGroupName) {
    PresetGroup* copy = group->clone();
    // clone() copies the names in all languages; they are cleared so that only the new name
    // remains.
    copy->setNames({});
    copy->setName(newGroupName, QStringLiteral("user"));
    // This flag and the category flag are derived again from the copied uuid when sortedAddGroup()
    // inserts the group.
    copy->setAppendable(false);
    copy->setCategoryGroup(true);
    copy->setErasable(true);
    // Has to precede sortedAddGroup(), which would otherwise place the copy with the read-only
    // groups instead of by name.
    copy->setReadOnly(false);
    for (const SharedPreset& preset : copy->presets()) {
        preset->readonly = false;
        preset->readonly4 = false;
        preset->readonly5 = false;
    }
    sortedAddGroup(copy);
    return copy;
}

void PresetManager::savePreset(QSharedPointer<Preset> preset, const QString& groupName,
                               const QString& presetName, const QString& description) {
    PresetGroup* target = findGroup(groupName, false, PresetType::custom);
    if (!target) {
        target = new PresetGroup(groupName);
        sortedAddGroup(target);
    }
    if (SharedPreset existing = target->preset(presetName, QString())) {
        // Collected before the preset is changed, because the links are resolved through its name.
        const QList<SharedPreset> users = categoryPresetsForDefaultPreset(existing);
        existing->setName(presetName, QStringLiteral("user"));
        // An empty description leaves the stored one alone here, whereas a new preset stores it
        // even when empty.
        if (!description.isEmpty())
            existing->descriptions.insert(QStringLiteral("user"), description);
        // The existing object is updated in place, so pointers to it held elsewhere stay valid.
        existing->copyParams(preset);
        emit existing->changed();
        // Hands the new parameters on to the category presets that use this one, as they hold
        // copies.
        for (const SharedPreset& categoryPreset : users)
            setDefaultPresetForCategoryPreset(categoryPreset, existing);
        return;
    }
    SharedPreset created(new Preset, &QObject::deleteLater);
    created->copyParams(preset);
    created->setName(presetName, QStringLiteral("user"));
    created->descriptions.insert(QStringLiteral("user"), description);
    created->readonly = false;
    created->version = preset->version;
    // The new preset has no owner yet, so the target adopts it and announces it with presetAdded.
    target->appendPreset(created);
}

void PresetManager::getDataToSavePreset(QString&, int&, QString&, QString&,
                                        QSharedPointer<Preset>) {}

SharedPreset PresetManager::recreatePresetFromSavedData(const QString&, int, const QString&,
                                                        const QString&, const QLMVParams*) {
    return SharedPreset(new Preset, &QObject::deleteLater);
}
