// Legacy presets brought up to date when their groups enter the registry: the dark-skin switch
// and dark-skin variants of format versions up to 5 become the skin-tone detection settings,
// and old scene groups get references to the presets their parameters came from.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTimer>
#include <QUrl>

#include "Environment.h"
#include "MessageBoxDialog.h"
#include "PresetDirectorySaver.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "QLMVParams.h"

namespace {

// The bounds are inclusive. A variant's uid is its base's uid plus 1000, so uid 1012 belongs to
// base 12.
bool isDarkSkinUid(int uid) {
    return uid >= 1000 && uid <= 1999;
}

// The first match wins when uids repeat, and a null pointer comes back when the group has no such
// uid.
SharedPreset presetWithUid(const QList<SharedPreset>& presets, int uid) {
    for (const SharedPreset& preset : presets)
        if (preset->uid == uid) return preset;
    return SharedPreset();
}

}  // namespace

bool PresetManager::isLegacyDarkSkinPreset(QSharedPointer<Preset> preset) {
    return preset->version < 6;
}

// One old preset is enough to make the whole group count; an empty group gives false.
bool PresetManager::containsLegacyDarkSkinPresets(PresetGroup* group) {
    for (const SharedPreset& preset : group->presets())
        if (isLegacyDarkSkinPreset(preset)) return true;
    return false;
}

// Rewrites the bottom layer's switches in place, so the preset's parameters must exist already.
// The darkSkin flag decides whether the skin-tone group and its detection start on at full
// strength or off; the two older tools are then fitted in around that.
void PresetManager::migrateDarkSkinPreset(QSharedPointer<Preset> preset, bool darkSkin) {
    LMVParams& p = *preset->params(0);
    p.bGroupSkintone = darkSkin;
    p.bSkintone = darkSkin;
    p.bSkintoneAuto = true;
    p.bDarkSkin = false;
    if (darkSkin) p.iSkintoneAutoStrength = 100;
    // A tool that was in use moves under the skin-tone group, with the detection off unless the
    // preset was a dark-skin one; an unused tool is switched off.
    auto keepUnderSkintone = [&p](bool groupOn, bool& tool) {
        // With darkSkin false, bGroupSkin on and skinToneCorrectionOn on, the tool stays on,
        // bGroupSkintone becomes true and bSkintone false. If the group is on already, from a
        // dark-skin preset or from the first of the two calls, only the tool's own switch is kept
        // and the detection is left as it is.
        if (!groupOn || !tool) {
            tool = false;
        } else if (!p.bGroupSkintone) {
            p.bGroupSkintone = true;
            p.bSkintone = false;
        }
    };
    keepUnderSkintone(p.bGroupSkin, p.skinToneCorrectionOn);
    keepUnderSkintone(p.bGroupTone, p.skinDepthOn);
    // The version is the test used by isLegacyDarkSkinPreset, so this stamp records that the
    // preset has been converted.
    preset->version = Environment::lmversion();
}

// Works in two passes. The first pairs variants with their bases, gathers the dark-skin flag per
// base uid and drops the variants; the second converts the old presets that remain. The flags must
// be complete before any conversion, because a variant may stand before or after its base in the
// list.
void PresetManager::migrateDarkSkinPresets(PresetGroup* group, GroupAndPresetNames& names) {
    group->ensureParamsAreInitialized();
    const QList<SharedPreset> all = group->presets();
    QList<SharedPreset> kept;
    QHash<int, bool> darkSkin;
    for (const SharedPreset& preset : all) {
        // A variant is an old preset whose base is in the group; in a scene group the base must
        // be old too, so the sub-category presets of current scene presets stay.
        SharedPreset base;
        // A preset in the variant range without a base in the group is no variant: it is kept
        // under its own uid and converted like any other.
        if (isDarkSkinUid(preset->uid) && preset->version <= 5) {
            base = presetWithUid(all, preset->uid - 1000);
            if (base && group->isCategoryGroup() && base->version > 5) base.reset();
        }
        const int key = base ? preset->uid - 1000 : preset->uid;
        if (base) names[group->name(QString())].append(base->name(QString()));
        // The flag is on if either the base or its variant had bDarkSkin. For base 12 without it
        // and variant 1012 with it, key 12 ends up true, and the one remaining preset gets the
        // detection at strength 100.
        darkSkin[key] = darkSkin.value(key) || preset->params(0)->bDarkSkin;
        if (!base) kept.append(preset);
    }
    for (const SharedPreset& preset : qAsConst(kept))
        if (preset->version <= 5) migrateDarkSkinPreset(preset, darkSkin.value(preset->uid));
    group->setPresets(kept);
    // The signal waits for the event loop, and the guarded pointer drops it if the group has been
    // deleted by then.
    QPointer<PresetGroup> changed(group);
    QTimer::singleShot(0, this, [this, changed] {
        if (changed) emit presetGroupChanged(changed);
    });
}

// Builds one entry per group: a link to the group's file, then a bullet for each merged preset.
QString PresetManager::darkSkinMigrationMessage(const GroupAndPresetNames& names) {
    const QString location = Environment::presetsLocation();
    QString list;
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        const QString link = PresetDirectorySaver::getPresetGroupFilePath(it.key(), location);
        if (!list.isEmpty()) list += QStringLiteral("<br>");
        // Both values go into a single arg call, so a "%2" inside a file path is not taken for the
        // second placeholder.
        list += QStringLiteral("<a href=\"%1\"><span style=\"color:#03C7A7;\">%2:</span></a><br>")
                    .arg(link.toHtmlEscaped(), it.key().toHtmlEscaped());
        for (const QString& name : it.value())
            list += QStringLiteral("  \u2022 %1<br>").arg(name.toHtmlEscaped());
    }
    const QString text = QCoreApplication::translate(
        "PresetManager",
        "The following presets used outdated skin tone corrections. These have been upgraded to "
        "newer settings using 10-level skin tone detection.<p>You can access the previous "
        "versions in Kestrum V4, or from the links below:<p>%1");
    return QStringLiteral("<html><body style='text-align: left;'>%1</body></html>")
        .arg(text.arg(list));
}

bool PresetManager::isOpenableMigrationLink(const QString& link) {
    // Canonical paths resolve symbolic links and "..", and are empty for a path that does not
    // exist, which is refused below. The added slash keeps a sibling folder whose name merely
    // starts with the same text from matching.
    const QString folder = QDir(Environment::presetsLocation()).canonicalPath();
    const QString path = QFileInfo(link).canonicalFilePath();
    return !folder.isEmpty() && !path.isEmpty() && path.startsWith(folder + QLatin1Char('/')) &&
           path.endsWith(Environment::presetExtension());
}

void PresetManager::showDarkSkinPresetMigrationMessage(GroupAndPresetNames names) {
    if (names.isEmpty()) return;
    MessageBoxDialog dialog(
        QCoreApplication::translate("PresetManager", "We've updated some presets"),
        darkSkinMigrationMessage(names),
        {{MessageBoxDialog::Ok, QCoreApplication::translate("PresetManager", "OK")}}, nullptr);
    connect(&dialog, &MessageBoxDialog::linkActivated, &dialog, [](const QString& link) {
        if (isOpenableMigrationLink(link)) QDesktopServices::openUrl(QUrl::fromLocalFile(link));
    });
    dialog.exec();
}

// Only the first preset is looked at: a group counts as old when that one has no reference at all.
// An empty group has nothing to migrate.
bool PresetManager::isLegacyCategoryGroup(PresetGroup* group) {
    if (!group->isCategoryGroup() || group->presets().isEmpty()) return false;
    const Preset::DefaultPresetReference& reference = group->presets().first()->defaultPreset;
    return reference.type == PresetType::none && reference.groupName.isEmpty() &&
           reference.presetName.isEmpty();
}

// Clones the scene group into an editable user group, then points each scene preset either at the
// system preset with matching parameters or at its own twin in the clone. Twins that a system
// preset already covers are removed, so the clone keeps just the presets found nowhere else.
void PresetManager::migrateLegacyCategoryGroup(PresetGroup* group) {
    group->ensureParamsAreInitialized();
    PresetGroup* copy = group->clone();
    copy->setParent(this);  // deleted with the registry should the posted step never run
    copy->system = false;
    copy->setName(
        QCoreApplication::translate("PresetManager", "%1 - presets").arg(group->name(QString())),
        QStringLiteral("user"));
    copy->setUuid(QString());
    copy->setReadOnly(false);
    for (const SharedPreset& preset : copy->presets()) preset->uid = 0;

    for (const SharedPreset& scenePreset : group->presets()) {
        const SharedPreset match =
            findMatchingToParams(scenePreset->paramsStack(), PresetType::system);
        if (match && match->group) {
            scenePreset->defaultPreset.type = PresetType::system;
            // References are stored with the "en" names, so they do not depend on the language the
            // program runs in.
            scenePreset->defaultPreset.groupName = match->group->name(QStringLiteral("en"));
            scenePreset->defaultPreset.presetName = match->name(QStringLiteral("en"));
            if (SharedPreset twin = copy->preset(scenePreset->name(QString()), QString()))
                copy->removePreset(twin);
        } else if (!match) {
            scenePreset->defaultPreset.type = PresetType::custom;
            scenePreset->defaultPreset.groupName = copy->name(QStringLiteral("en"));
            scenePreset->defaultPreset.presetName = scenePreset->name(QStringLiteral("en"));
        }
    }

    QPointer<PresetGroup> migrated(group);
    // The changed signal and the new group are posted rather than handled here, so both happen
    // after this call has returned.
    QTimer::singleShot(0, this, [this, migrated, copy] {
        if (migrated) emit presetGroupChanged(migrated);
        // Every scene preset had a system match, so no reference points into the clone and it is
        // not needed.
        if (copy->presets().isEmpty()) {
            delete copy;
            return;
        }
        copy->setParent(nullptr);
        sortedAddGroup(copy);
    });
}
