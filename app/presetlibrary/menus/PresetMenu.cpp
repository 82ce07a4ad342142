/*
 * Builds the menu for one preset, waits for a choice and either carries it out here or passes it
 * on. Setting the default, updating with current settings and exporting to the SDK leave as
 * signals, because they need state this class does not hold. The other choices run their own
 * dialogs and then change the preset, its group or the manager. As with groups, a rename moves the
 * scenes' default references along, and a preset in use as a default is not deleted.
 */
#include "PresetMenu.h"

#include "Environment.h"
#include "GroupDialogs.h"
#include "MessageBoxDialog.h"
#include "NameDialog.h"
#include "Preset.h"
#include "PresetFile.h"
#include "PresetFileNameSanitizer.h"
#include "PresetGroup.h"
#include "PresetInfoDialogs.h"
#include "PresetManager.h"

PresetMenu::PresetMenu(PresetManager* manager, bool canUpdate, bool showExportToApi,
                       QWidget* parent)
    : CustomMenu(parent),
      m_manager(manager),
      m_canUpdate(canUpdate),
      m_showExportToApi(showExportToApi) {}

void PresetMenu::display(const QPoint& position, QSharedPointer<Preset> preset) {
    setObjectName(QStringLiteral("presetMenu"));
    // No menu appears for a preset without a group, since the entries depend on the group's kind.
    if (!preset || !preset->group) return;
    // Presets of a system group get no entries that would change them or reveal a file; the null
    // actions left behind never match a choice.
    const bool builtIn = preset->group->system;
    using presetmenus::addAction;
    QAction* star = addAction(this, tr("Set as default"), QStringLiteral("default"));
    QAction* update = nullptr;
    if (!builtIn) {
        update = addAction(this, tr("Update with current settings"), QStringLiteral("update"));
        // Shown but greyed out when there are no settings to update from, as the constructor was
        // told.
        update->setEnabled(m_canUpdate);
    }
    QAction* exportAction = addAction(this, tr("Export preset"), QStringLiteral("export"));
    QAction* clone = addAction(this, tr("Clone preset"), QStringLiteral("clone"));
    QAction* rename = nullptr;
    QAction* remove = nullptr;
    QAction* reveal = nullptr;
    if (!builtIn) {
        rename = addAction(this, tr("Rename preset"), QStringLiteral("rename"));
        remove = addAction(this, tr("Delete preset"), QStringLiteral("delete"));
        reveal = addAction(this, tr("Show in File Manager"), QStringLiteral("folder"));
    }
    QAction* toApi = m_showExportToApi
                         ? addAction(this, tr("Export to SDK"), QStringLiteral("export"))
                         : nullptr;
    QAction* info = addAction(this, tr("See info"), QStringLiteral("info"));

    QAction* chosen = exec(position);
    if (!chosen) return;
    if (chosen == star)
        emit presetStarred(preset);
    else if (chosen == update)
        emit updatePreset(preset);
    else if (chosen == exportAction)
        exportPreset(preset);
    else if (chosen == clone)
        clonePreset(preset);
    else if (chosen == rename)
        renamePreset(preset);
    else if (chosen == remove)
        deletePreset(preset);
    else if (chosen == reveal)
        findPreset(preset);
    else if (chosen == toApi)
        emit exportPresetToApi(preset);
    else if (chosen == info)
        showPresetInfo(preset);
}

// Writes the preset on its own, without its group. The path is remembered and the event sent only
// after a successful write.
void PresetMenu::exportPreset(QSharedPointer<Preset> preset) {
    PresetFile file;
    file.setUngroupedPresets({preset});
    const QString path = presetmenus::chooseExportFile(
        this, presetmenus::startFolder(),
        PresetFileNameSanitizer::sanitizeFileName(preset->name(QLatin1String(""))));
    if (path.isEmpty() || !presetmenus::writeExport(this, file, path)) return;
    presetmenus::rememberSavePath(path);
    emit appEventGenerated("presets", "export");
}

void PresetMenu::clonePreset(QSharedPointer<Preset> preset) {
    SavePresetDialog dialog(preset, m_manager, tr("Clone preset"), QString(), QString());
    if (dialog.exec() != QDialog::Accepted) return;
    // Saves under the group and preset names chosen in the dialog, so the clone may land in a
    // different group from the original.
    m_manager->savePreset(preset, dialog.groupName(), dialog.presetName(),
                          dialog.presetDescription());
    // The saved preset is fetched again by those names, because listeners need the new object and
    // not the source. If it is not found, no signal is sent.
    if (const SharedPreset saved =
            m_manager->presetInGroup(PresetType::custom, dialog.groupName(), dialog.presetName()))
        emit presetCloned(saved, dialog.setAsDefault());
}

void PresetMenu::renamePreset(QSharedPointer<Preset> preset) {
    PresetGroup* group = preset->group;
    NameDialog dialog(NameDialog::TypePreset, NameDialog::ModeRename, m_manager,
                      preset->name(QLatin1String("")), QString());
    // Set before the dialog runs, so that its duplicate check has the group's presets to compare
    // with.
    dialog.setPresetGroup(group);
    if (!dialog.exec() || !group) return;
    // Defaults name their preset by group and preset name: collect them before the rename.
    const QList<SharedPreset> scenes = m_manager->categoryPresetsForDefaultPreset(preset);
    preset->setName(dialog.name(), QStringLiteral("user"));
    // Sent on the group's behalf once the new name is in place, and before the scenes are pointed
    // at it.
    emit group->presetChanged(preset);
    for (const SharedPreset& scene : scenes)
        m_manager->setDefaultPresetForCategoryPreset(scene, preset);
}

void PresetMenu::deletePreset(QSharedPointer<Preset> preset) {
    if (!preset || !preset->group) return;
    // While a scene has this preset as its default, the notice listing those scenes replaces the
    // question.
    if (!m_manager->categoryPresetsForDefaultPreset(preset).isEmpty()) {
        PresetUsageDialog usage(preset, m_manager);
        usage.exec();
        return;
    }
    MessageBoxDialog box(tr("Are you sure you want to delete this preset?"),
                         tr("The preset will be deleted without the possibility of recovery."),
                         {{MessageBoxDialog::Cancel, tr("Cancel")},
                          {MessageBoxDialog::Delete, tr("Delete preset")}});
    box.setWindowTitle(tr("Delete preset"));
    if (box.exec() == 1 && box.clickedButtonType() == MessageBoxDialog::Delete)
        preset->group->removePreset(preset);
}

// Reveals the group's file, because a preset has no file of its own.
void PresetMenu::findPreset(QSharedPointer<Preset> preset) {
    if (preset && preset->group)
        Environment::revealFileInNativeFileManager(presetmenus::groupFilePath(preset->group));
}

void PresetMenu::showPresetInfo(QSharedPointer<Preset> preset) {
    PresetInfoDialog dialog(preset, m_manager);
    // The result is not needed: the dialog has already stored the changes when it is accepted.
    dialog.exec();
}
