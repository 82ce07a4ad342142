/*
 * Builds the panel's menu and carries out what it offers: adding an empty group and importing
 * preset files. An import first reads all chosen files and gathers their loose presets and whole
 * groups, then settles the loose presets, then the groups one by one. Loose presets and merged
 * groups meet in importIntoGroup, where m_merging decides whether a name clash is put to the user
 * or settled by a rename. A single message at the end lists the target groups.
 */
#include "PresetWidgetMenu.h"

#include <QFileInfo>
#include <QtDebug>
#include <memory>

#include "Environment.h"
#include "GroupDialogs.h"
#include "NameCollisionDialogs.h"
#include "NameDialog.h"
#include "Preset.h"
#include "PresetFile.h"
#include "PresetFileSystemSynchronizer.h"
#include "PresetGroup.h"
#include "PresetManager.h"

namespace {

// Runs before an imported preset is stored, and takes the dark-skin flag for the migration from
// the preset's own params(0).
void migrateIfLegacy(PresetManager* manager, const SharedPreset& preset) {
    if (manager->isLegacyDarkSkinPreset(preset))
        manager->migrateDarkSkinPreset(preset, preset->params(0)->bDarkSkin);
}

}  // namespace

PresetWidgetMenu::PresetWidgetMenu(PresetManager* manager, QWidget* parent)
    : CustomMenu(parent), m_manager(manager) {
    initMenu();
}

void PresetWidgetMenu::initMenu() {
    setObjectName(QStringLiteral("presetMenu"));
    connect(presetmenus::addAction(this, tr("Create new group"), QStringLiteral("create")),
            &QAction::triggered, this, &PresetWidgetMenu::createGroup);
    connect(presetmenus::addAction(this, tr("Import preset/group"), QStringLiteral("import")),
            &QAction::triggered, this, &PresetWidgetMenu::importPresetOrGroup);
}

void PresetWidgetMenu::createGroup() {
    NameDialog dialog(NameDialog::TypeGroup, NameDialog::ModeCreate, m_manager, QString(),
                      QString());
    // The new group is handed to the manager, so nothing deletes it here. A cancelled dialog
    // creates no group.
    if (dialog.exec()) m_manager->sortedAddGroup(new PresetGroup(dialog.name()));
}

void PresetWidgetMenu::importPresetOrGroup() {
    const QStringList files = presetmenus::chooseImportFiles(nullptr);
    if (files.isEmpty()) return;
    presetmenus::rememberSavePath(files.first());
    importFiles(files);
}

void PresetWidgetMenu::importFiles(const QStringList& files) {
    QList<SharedPreset> loose;
    QList<PresetGroup*> groups;
    QStringList problems;
    for (const QString& path : files) {
        // A file with an error does not stop the import: whatever it still yields is gathered, and
        // its message is shown with the others after the loop.
        const PresetFile file = PresetFile::fromFile(path, false, false, true);
        loose += file.ungroupedPresets();
        groups += file.groups();
        if (file.hasError()) problems << file.errorString();
        emit appEventGenerated("presets", "import");
    }
    presetmenus::showUnreadableFiles(problems);

    QStringList results;
    // Several imported groups can end in the same target, so a name enters the result list only
    // once.
    auto record = [&results](const QString& name) {
        if (!results.contains(name)) results.append(name);
    };
    // The group loop below leaves this flag on, so it has to be reset here or the loose presets of
    // the next import would be renamed without a question.
    m_merging = false;

    // A lone preset gets a dialog that also supplies its name and description. For two or more,
    // just the group is asked and the presets keep their names unless they clash.
    if (loose.size() == 1) {
        const SharedPreset preset = loose.first();
        SavePresetDialog dialog(preset, m_manager, tr("Import preset"),
                                tr("Select a group to add the preset to"), tr("Import preset"));
        if (dialog.exec() == QDialog::Accepted) {
            migrateIfLegacy(m_manager, preset);
            m_manager->savePreset(preset, dialog.groupName(), dialog.presetName(),
                                  dialog.presetDescription());
            record(dialog.groupName());
        }
    } else if (loose.size() > 1) {
        SelectGroupDialog dialog(m_manager, tr("Import presets"),
                                 tr("Select a group to add presets to"), tr("Import presets"));
        if (dialog.exec() == QDialog::Accepted) {
            PresetGroup* target = m_manager->group(dialog.groupName());
            // The chosen name may not belong to a group yet. The group is then created and added
            // before the presets go in.
            if (!target) {
                target = new PresetGroup(dialog.groupName());
                m_manager->sortedAddGroup(target);
            }
            for (const SharedPreset& preset : loose) importIntoGroup(preset, target);
            record(dialog.groupName());
        }
    }

    for (PresetGroup* imported : groups) {
        // The synchronizer writes the group to a file of its own; the source stays untouched.
        imported->setFileName(QString());
        m_merging = true;
        const QString name = imported->name(QLatin1String(""));
        PresetGroup* twin = nullptr;
        // A twin matches in both name, ignoring case, and uuid. "Portraits" and "portraits"
        // without uuids are twins; the same name with uuids 7 and 9 is not, and that group is
        // simply added.
        for (PresetGroup* candidate : m_manager->groups()) {
            if (candidate->name(QLatin1String("")).toLower() == name.toLower() &&
                candidate->uuid() == imported->uuid()) {
                twin = candidate;
                break;
            }
        }
        // Takes the imported group once it is not wanted. A group given to the manager must not be
        // put here, because whatever this holds is deleted at the end of the round.
        std::unique_ptr<PresetGroup> discarded;
        bool added = false;
        if (!twin) {
            m_manager->sortedAddGroup(imported);
            added = true;
            record(name);
        } else if (imported->uuid().isEmpty()) {
            GroupNameCollisionDialog dialog(imported, twin, m_manager);
            const int answer = dialog.exec();
            if (answer == 1) {
                // The presets are shared pointers, so those that join the twin outlive the
                // imported group that is deleted afterwards.
                for (const SharedPreset& preset : imported->presets())
                    importIntoGroup(preset, twin);
                discarded.reset(imported);
                record(twin->name(QLatin1String("")));
            } else if (answer == 2) {
                // The new name is set before the group is added, so the manager does not get a
                // second group under the clashing name.
                imported->setName(dialog.newName(), QStringLiteral("user"));
                m_manager->sortedAddGroup(imported);
                added = true;
                record(dialog.newName());
            } else {
                discarded.reset(imported);
            }
        } else {
            // The same AI model under the same name is there already.
            discarded.reset(imported);
        }
        if (added && imported->isReadOnly()) keepReadOnlyGroup(imported);
        // release() gives up ownership first; otherwise the unique_ptr would delete the object a
        // second time after deleteLater().
        if (discarded) discarded.release()->deleteLater();
    }

    if (!results.isEmpty())
        presetmenus::showImportResult(
            tr("<p>Your presets have been imported into the group(s):<ul>%1</ul></p>", nullptr,
               results.size())
                .arg(presetmenus::htmlList(results)));
}

bool PresetWidgetMenu::importIntoGroup(QSharedPointer<Preset> preset, PresetGroup* group) {
    migrateIfLegacy(m_manager, preset);
    const SharedPreset existing = group->preset(preset->name(QLatin1String("")), QLatin1String(""));
    if (!existing) {
        preset->group = group;
        group->appendPreset(preset);
        return true;
    }
    PresetNameCollisionDialog dialog(preset, group);
    // While a group is merged the dialog is built just for the name it proposes and is not shown,
    // so many clashes do not open many dialogs. Existing presets are not overwritten in that mode.
    if (!m_merging) {
        const int answer = dialog.exec();
        if (answer == 1) {
            // The existing object stays in the group and takes over the new values, so shared
            // pointers to it held elsewhere remain valid and see the change.
            preset->group = existing->group;
            existing->copyValues(preset);
            emit existing->changed();
            // Scenes that use the overwritten preset as their default get it assigned again, now
            // that its values have changed.
            for (const SharedPreset& scene : m_manager->categoryPresetsForDefaultPreset(existing))
                m_manager->setDefaultPresetForCategoryPreset(scene, existing);
            return true;
        }
        if (answer != 2) return false;
    }
    preset->setName(dialog.newName(), QStringLiteral("user"));
    preset->group = group;
    group->appendPreset(preset);
    return true;
}

void PresetWidgetMenu::keepReadOnlyGroup(PresetGroup* group) {
    const QString path = PresetFileSystemSynchronizer::freeFileName(
        group, Environment::presetsLocation(), m_manager);
    PresetFile file;
    file.setGroups({group});
    // The path is stored only after a successful save. If writing fails, the group keeps the empty
    // file name it got during the import.
    if (file.save(path, false))
        group->setFileName(path);
    else
        qWarning().noquote() << "cannot write preset file" << path;
}
