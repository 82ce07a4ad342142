/*
 * Shows the menu, waits for a choice and hands it to the method that carries it out. Each of those
 * methods runs its own dialog and leaves the group untouched when the user cancels. Renaming and
 * deleting also look at the scenes that use the group's presets as defaults: a rename carries
 * those references over, and a deletion is refused while one exists. Actions are added on every
 * call of display without clearing earlier ones, so a menu object is meant to be displayed once.
 */
#include "PresetGroupMenu.h"

#include "Environment.h"
#include "MessageBoxDialog.h"
#include "NameDialog.h"
#include "Preset.h"
#include "PresetFile.h"
#include "PresetFileNameSanitizer.h"
#include "PresetGroup.h"
#include "PresetInfoDialogs.h"
#include "PresetManager.h"

PresetGroupMenu::PresetGroupMenu(PresetManager* manager, QWidget* parent)
    : CustomMenu(parent), m_manager(manager) {}

void PresetGroupMenu::display(const QPoint& position, PresetGroup* group) {
    setObjectName(QStringLiteral("presetMenu"));
    using presetmenus::addAction;
    QAction* exportAction = addAction(this, tr("Export group"), QStringLiteral("export"));
    QAction* clone = addAction(this, tr("Clone group"), QStringLiteral("clone"));
    // These stay null for a read-only group. A null action cannot match below, because a null
    // choice has already returned by then.
    QAction* rename = nullptr;
    QAction* remove = nullptr;
    QAction* reveal = nullptr;
    if (group && !group->isReadOnly()) {
        rename = addAction(this, tr("Rename group"), QStringLiteral("rename"));
        remove = addAction(this, tr("Delete group"), QStringLiteral("delete"));
        reveal = addAction(this, tr("Show in File Manager"), QStringLiteral("folder"));
    }
    QAction* chosen = exec(position);
    if (!chosen || !group) return;
    if (chosen == exportAction)
        exportGroup(group);
    else if (chosen == clone)
        cloneGroup(group);
    else if (chosen == rename)
        renameGroup(group);
    else if (chosen == remove)
        deleteGroup(group);
    else if (chosen == reveal)
        findGroup(group);
}

// Cancelling or a failed write ends here, so neither the remembered path nor the event reports an
// export that did not happen.
void PresetGroupMenu::exportGroup(PresetGroup* group) {
    PresetFile file;
    file.setGroups({group});
    const QString path = presetmenus::chooseExportFile(
        this, presetmenus::startFolder(),
        PresetFileNameSanitizer::sanitizeFileName(group->name(QLatin1String(""))));
    if (path.isEmpty() || !presetmenus::writeExport(this, file, path)) return;
    presetmenus::rememberSavePath(path);
    emit appEventGenerated("presets", "export");
}

// Turns a copy of any group, even a read-only one, into an ordinary editable group.
void PresetGroupMenu::cloneGroup(PresetGroup* group) {
    NameDialog dialog(NameDialog::TypeGroup, NameDialog::ModeClone, m_manager, QString(),
                      QString());
    if (!dialog.exec()) return;
    PresetGroup* copy = group->clone();
    // Drops the names taken over from the original, so that the typed one is the only name the
    // copy has.
    copy->setNames({});
    copy->setName(dialog.name(), QStringLiteral("user"));
    copy->setAppendable(true);
    copy->setCategoryGroup(false);
    copy->setErasable(true);
    copy->setReadOnly(false);
    // The presets carry their own read-only and system flags, so opening up the group alone would
    // leave them locked.
    for (const SharedPreset& preset : copy->presets()) {
        preset->readonly = false;
        preset->readonly4 = false;
        preset->readonly5 = false;
        preset->system = false;
    }
    // Added last, when the name it is sorted by and all flags are final.
    m_manager->sortedAddGroup(copy);
}

void PresetGroupMenu::renameGroup(PresetGroup* group) {
    NameDialog dialog(NameDialog::TypeGroup, NameDialog::ModeRename, m_manager,
                      group->name(QLatin1String("")), QString());
    if (!dialog.exec()) return;
    QList<QPair<QList<SharedPreset>, SharedPreset>> pairs;
    // Scenes refer to a default by group and preset name, so they must be found under the old
    // group name. Each list is kept with its preset, and after the rename every scene is pointed
    // at the same preset again.
    for (const SharedPreset& preset : group->presets())
        pairs.append({m_manager->categoryPresetsForDefaultPreset(preset), preset});
    m_manager->renameGroup(group, dialog.name());
    for (const auto& pair : pairs)
        for (const SharedPreset& scene : pair.first)
            m_manager->setDefaultPresetForCategoryPreset(scene, pair.second);
}

void PresetGroupMenu::deleteGroup(PresetGroup* group) {
    // Repeats the menu's own condition, because this method is public and can be called without
    // display.
    if (!group || group->isReadOnly()) return;
    // A single preset in use as a default blocks the whole group; the user sees the scenes
    // concerned and no question is asked.
    if (!m_manager->categoryPresetsForDefaultPresets(group).isEmpty()) {
        PresetUsageDialog usage(group, m_manager);
        usage.exec();
        return;
    }
    MessageBoxDialog box(
        tr("Are you sure you want to delete this group?"),
        tr("The group and presets in this group will be deleted."),
        {{MessageBoxDialog::Cancel, tr("Cancel")}, {MessageBoxDialog::Delete, tr("Delete group")}});
    box.setWindowTitle(tr("Delete group"));
    // Deletes only when the box was accepted and the button was Delete, so closing the window
    // counts as cancelling.
    if (box.exec() == 1 && box.clickedButtonType() == MessageBoxDialog::Delete)
        m_manager->removeGroup(group);
}

void PresetGroupMenu::findGroup(PresetGroup* group) {
    Environment::revealFileInNativeFileManager(presetmenus::groupFilePath(group));
}
