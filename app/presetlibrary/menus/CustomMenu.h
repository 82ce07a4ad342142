// CustomMenu: the base of the preset library's menus; it fits its width to its texts each time
// it is about to show. Beside it, what the menus share: their actions with normal and hover
// icons, the export and import file choices, and the boxes that report results.
#ifndef KESTRUM_CUSTOMMENU_H
#define KESTRUM_CUSTOMMENU_H

#include <QMenu>
#include <QString>
#include <QStringList>

class PresetFile;
class PresetGroup;
class PresetManager;

class CustomMenu : public QMenu {
    Q_OBJECT
public:
    explicit CustomMenu(QWidget* parent = nullptr);

public slots:
    // The widest action text, at least 125 px, plus 45 px.
    void updateWidth();
};

namespace presetmenus {

// An action with the icons ":/Style/Images/menu-<kind>.svg" and its "-hover" form.
QAction* addAction(QMenu* menu, const QString& text, const QString& kind);

// Where the export and import dialogs start: the folder of the stored "presetSavePath" when it
// still exists, else the desktop.
QString startFolder();
void rememberSavePath(const QString& path);

// Asks for the file to export to, starting at `folder` with `proposedName`; the ".preset"
// extension is added when missing. Empty when cancelled.
QString chooseExportFile(QWidget* parent, const QString& folder, const QString& proposedName);
// Writes the file in export form; a failed write tells the user and keeps any old file.
bool writeExport(QWidget* parent, const PresetFile& file, const QString& path);
// The preset and XML files to import; empty when cancelled.
QStringList chooseImportFiles(QWidget* parent);

// "<li>" before each name, every name escaped.
QString htmlList(const QStringList& names);
// The modal "Import result" box with the given rich text.
void showImportResult(const QString& text);
// Names the files that could not be read, or only in part.
void showUnreadableFiles(const QStringList& problems);

// The file a group's "Show in File Manager" reveals: its own file, else its file in the presets
// folder by name.
QString groupFilePath(const PresetGroup* group);

}  // namespace presetmenus

#endif
