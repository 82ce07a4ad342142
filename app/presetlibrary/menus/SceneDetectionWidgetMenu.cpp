/*
 * Runs the AI-model panel's menu, whose entries act on the model that the m_selectedModel callback
 * returns. The callback is asked once when the menu opens, to decide which entries appear, and
 * again inside each slot that needs a model, so no group pointer is kept between the two. Import
 * works without a selection and accepts just groups that carry a uuid. Deletion passes several
 * checks and, if needed, moves the current model elsewhere before the group is removed.
 */
#include "SceneDetectionWidgetMenu.h"

#include <QStandardPaths>
#include <memory>

#include "Environment.h"
#include "MessageBoxDialog.h"
#include "NameDialog.h"
#include "Preset.h"
#include "PresetFile.h"
#include "PresetFileNameSanitizer.h"
#include "PresetGroup.h"
#include "PresetInfoDialogs.h"
#include "PresetManager.h"
#include "SceneDetectionWidget.h"

namespace {

// Resets the default of each preset in the group. Used on export and on import, since such a
// reference means nothing among another user's groups.
void clearSceneDefaults(PresetGroup* group) {
    for (const SharedPreset& preset : group->presets())
        preset->defaultPreset = Preset::DefaultPresetReference();
}

}  // namespace

SceneDetectionWidgetMenu::SceneDetectionWidgetMenu(SelectedModel selectedModel,
                                                   PresetManager* manager, QWidget* parent)
    : CustomMenu(parent), m_selectedModel(std::move(selectedModel)), m_manager(manager) {
    initMenu();
}

void SceneDetectionWidgetMenu::installInSceneDetectionWidget() {
    SceneDetectionWidget::setMenuFactory(
        [](SceneDetectionWidget* panel, PresetManager* manager) -> QMenu* {
            // The callback holds a bare pointer to the panel, so the menu must not outlive it; the
            // panel is therefore passed as the menu's parent too.
            return new SceneDetectionWidgetMenu([panel] { return panel->categoryGroup(); }, manager,
                                                panel);
        });
}

void SceneDetectionWidgetMenu::initMenu() {
    setObjectName(QStringLiteral("presetMenu"));
    // The entries depend on the selection, so they are built when the menu is about to show and
    // not here. This connection must be made once per menu, or each opening would rebuild it
    // twice.
    connect(this, &QMenu::aboutToShow, this, &SceneDetectionWidgetMenu::rebuild);
}

void SceneDetectionWidgetMenu::rebuild() {
    // Without this, each opening would append another set of entries to those of the last one.
    clear();
    using presetmenus::addAction;
    connect(addAction(this, tr("Export AI model"), QStringLiteral("export")), &QAction::triggered,
            this, &SceneDetectionWidgetMenu::exportGroup);
    connect(addAction(this, tr("Import AI model"), QStringLiteral("import")), &QAction::triggered,
            this, &SceneDetectionWidgetMenu::importGroup);
    connect(addAction(this, tr("Clone AI model"), QStringLiteral("clone")), &QAction::triggered,
            this, &SceneDetectionWidgetMenu::cloneGroup);
    PresetGroup* model = m_selectedModel ? m_selectedModel() : nullptr;
    // System models offer no rename or delete. With no selection these two are left out as well,
    // while the other three stay and export and clone then do nothing.
    if (model && !model->system) {
        connect(addAction(this, tr("Rename AI model"), QStringLiteral("rename")),
                &QAction::triggered, this, &SceneDetectionWidgetMenu::renameGroup);
        connect(addAction(this, tr("Delete AI model"), QStringLiteral("delete")),
                &QAction::triggered, this, &SceneDetectionWidgetMenu::deleteGroup);
    }
    // Comes after the last addAction so that the width is worked out from the final set of
    // entries.
    updateWidth();
}

void SceneDetectionWidgetMenu::exportGroup() {
    PresetGroup* model = m_selectedModel ? m_selectedModel() : nullptr;
    if (!model) return;
    const QString path = presetmenus::chooseExportFile(
        this, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
        PresetFileNameSanitizer::sanitizeFileName(model->name(QLatin1String(""))));
    if (path.isEmpty()) return;
    // The exported model carries no scene defaults that point into the user's own groups.
    std::unique_ptr<PresetGroup> copy(model->clone());
    // The defaults are cleared on the clone because the selected model stays in use and must keep
    // its own.
    clearSceneDefaults(copy.get());
    PresetFile file;
    // The file gets a raw pointer while the unique_ptr keeps ownership, so the copy has to live
    // until writeExport has returned.
    file.setGroups({copy.get()});
    presetmenus::writeExport(this, file, path);
}

void SceneDetectionWidgetMenu::importGroup() {
    const QStringList files = presetmenus::chooseImportFiles(nullptr);
    if (files.isEmpty()) return;
    presetmenus::rememberSavePath(files.first());
    importFiles(files);
}

void SceneDetectionWidgetMenu::importFiles(const QStringList& files) {
    QStringList imported;
    QStringList problems;
    for (const QString& path : files) {
        const PresetFile file = PresetFile::fromFile(path, false, false, true);
        if (file.hasError()) problems << file.errorString();
        for (PresetGroup* group : file.groups()) {
            // A group without a uuid is not an AI model. It was not given to the manager, so it is
            // deleted here.
            if (group->uuid().isEmpty()) {
                delete group;
                continue;
            }
            const QString name = group->name(QLatin1String(""));
            if (m_manager->group(name)) {
                // Finds the first free suffix: if "Studio" and "Studio-2" exist, an imported
                // "Studio" becomes "Studio-3". Each group is added before the next is examined, so
                // equal names within one import get different suffixes too.
                for (int n = 2; n <= 999; ++n) {
                    const QString candidate = name + QStringLiteral("-%1").arg(n);
                    if (!m_manager->group(candidate)) {
                        group->setName(candidate, QStringLiteral("user"));
                        break;
                    }
                }
            }
            // The imported model becomes an ordinary editable one, and the cleared file name cuts
            // its tie to the source file.
            group->setReadOnly(false);
            group->setFileName(QString());
            clearSceneDefaults(group);
            // The name is read again because the loop above may have changed it, and the message
            // should show the new one.
            imported << group->name(QLatin1String(""));
            m_manager->sortedAddGroup(group);
        }
    }
    presetmenus::showUnreadableFiles(problems);
    if (!imported.isEmpty())
        presetmenus::showImportResult(
            tr("<p>Your preset groups have been imported into AI Models:<ul>%1</ul></p>", nullptr,
               imported.size())
                .arg(presetmenus::htmlList(imported)));
}

void SceneDetectionWidgetMenu::cloneGroup() {
    PresetGroup* model = m_selectedModel ? m_selectedModel() : nullptr;
    if (!model) return;
    NameDialog dialog(NameDialog::TypeAIModel, NameDialog::ModeClone, m_manager, QString(),
                      QString());
    // The signal passes on the new group so that a listener can react to it, for instance by
    // selecting it.
    if (dialog.exec()) emit groupCloned(m_manager->cloneGroup(model, dialog.name()));
}

void SceneDetectionWidgetMenu::renameGroup() {
    PresetGroup* model = m_selectedModel ? m_selectedModel() : nullptr;
    if (!model) return;
    NameDialog dialog(NameDialog::TypeAIModel, NameDialog::ModeRename, m_manager,
                      model->name(QLatin1String("")), QString());
    if (dialog.exec()) m_manager->renameGroup(model, dialog.name());
}

void SceneDetectionWidgetMenu::deleteGroup() {
    PresetGroup* model = m_selectedModel ? m_selectedModel() : nullptr;
    // The menu hides this entry by the system flag, but a model can also be read-only, so that is
    // tested here separately.
    if (!model || model->isReadOnly()) return;
    // Scenes of other models that take their defaults from this one keep it.
    QList<SharedPreset> elsewhere;
    // Scenes inside the model do not count, as they disappear together with it. One scene in
    // another model is enough to stop the deletion and show the usage dialog instead.
    for (const SharedPreset& scene : m_manager->categoryPresetsForDefaultPresets(model))
        if (scene->group != model) elsewhere << scene;
    if (!elsewhere.isEmpty()) {
        PresetUsageDialog usage(model, m_manager);
        usage.exec();
        return;
    }
    MessageBoxDialog box(
        tr("Are you sure you want to delete this model?"),
        tr("The model and any changes made to the settings for \n scenes and "
           "presets in this model will be deleted."),
        {{MessageBoxDialog::Cancel, tr("Cancel")}, {MessageBoxDialog::Delete, tr("Delete model")}});
    box.setWindowTitle(tr("Delete model"));
    // Both the dialog result and the clicked button must say delete; closing the box in another
    // way leaves the model alone.
    if (box.exec() != 1 || box.clickedButtonType() != MessageBoxDialog::Delete) return;
    // The current model moves to the first other installed model before this one goes.
    if (m_manager->categoryPresetGroup() == model) {
        // A fallback needs a uuid and an installed model for its number. If none qualifies, the
        // current model is set to null, so it does not go on pointing at the group about to be
        // removed.
        PresetGroup* fallback = nullptr;
        for (PresetGroup* group : m_manager->groups())
            if (group != model && !group->uuid().isEmpty() &&
                Environment::hasModelForSDuid(group->uuid().toInt())) {
                fallback = group;
                break;
            }
        m_manager->setCategoryPresetGroup(fallback);
    }
    m_manager->removeGroup(model);
}
