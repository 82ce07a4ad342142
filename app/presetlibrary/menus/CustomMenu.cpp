/*
 * Sizes the library's menus to their texts and provides the steps they share for moving presets to
 * and from files. An export asks for a path, writes the file and only then remembers the path, so
 * the next dialog starts where the last successful export went. An empty path or list means the
 * user cancelled, and callers stop there. The functions keep no state of their own apart from the
 * stored path in QSettings.
 */
#include "CustomMenu.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>

#include "Environment.h"
#include "MessageBoxDialog.h"
#include "PresetFile.h"
#include "PresetFileNameSanitizer.h"
#include "PresetGroup.h"

// Kept outside any namespace, as the resource macro requires, and called before a menu loads its
// first icon.
static void initPresetLibraryResources() {
    Q_INIT_RESOURCE(presetlibrary);
}

CustomMenu::CustomMenu(QWidget* parent) : QMenu(parent) {
    initPresetLibraryResources();
    // Actions are added after construction, so the width can be measured only when the menu is
    // about to show.
    connect(this, &QMenu::aboutToShow, this, &CustomMenu::updateWidth);
}

void CustomMenu::updateWidth() {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (QAction* action : actions())
        widest = std::max(widest, metrics.horizontalAdvance(action->text()));
    // The fixed width is set anew each time, so the menu can shrink as well as grow. A widest text
    // of 90 px gives 125 + 45 = 170 px, one of 200 px gives 245 px.
    setFixedWidth(std::max(widest, 125) + 45);
}

namespace presetmenus {

namespace {
const char* const kSavePathKey = "presetSavePath";

// Free functions have no tr(), so their texts are looked up in the "PresetMenu" context by hand.
QString translate(const char* text) {
    return QCoreApplication::translate("PresetMenu", text);
}
}  // namespace

// The Active pixmap is the one drawn while the pointer is over the entry. The menu owns the
// returned action.
QAction* addAction(QMenu* menu, const QString& text, const QString& kind) {
    QIcon icon;
    icon.addPixmap(QPixmap(QStringLiteral(":/Style/Images/menu-%1.svg").arg(kind)), QIcon::Normal);
    icon.addPixmap(QPixmap(QStringLiteral(":/Style/Images/menu-%1-hover.svg").arg(kind)),
                   QIcon::Active);
    QAction* action = menu->addAction(icon, text);
    action->setIconVisibleInMenu(true);
    return action;
}

QString startFolder() {
    const QString stored = QSettings().value(QLatin1String(kSavePathKey)).toString();
    const QFileInfo info(stored);
    // The stored path may name a file or a folder; for a file its containing folder is used. A
    // path that has since been deleted falls through to the desktop.
    if (!stored.isEmpty() && info.exists())
        return info.isDir() ? info.canonicalFilePath() : info.canonicalPath();
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

// Call this after the file has been written: canonicalPath is empty for a path that does not
// exist, and startFolder would then go back to the desktop.
void rememberSavePath(const QString& path) {
    QSettings().setValue(QLatin1String(kSavePathKey), QDir(path).canonicalPath());
}

QString chooseExportFile(QWidget* parent, const QString& folder, const QString& proposedName) {
    const QString extension = Environment::presetExtension();
    QFileDialog dialog(parent, translate("Export to file\u2026"),
                       folder + QLatin1Char('/') + proposedName + extension,
                       QLatin1Char('*') + extension);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The overwrite question then covers the name that is written.
    dialog.setDefaultSuffix(extension.mid(1));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    QString path = dialog.selectedFiles().first();
    // The comparison respects letter case, so with the extension ".preset" a chosen "Warm.PRESET"
    // becomes "Warm.PRESET.preset".
    if (!path.endsWith(extension, Qt::CaseSensitive)) path += extension;
    return path;
}

// Returns false after telling the user, so the caller skips whatever should follow a successful
// export. The path is escaped because it is placed in the message with names the user may have
// typed.
bool writeExport(QWidget* parent, const PresetFile& file, const QString& path) {
    if (file.save(path, true)) return true;
    MessageBoxDialog box(translate("The preset file could not be written."),
                         translate("Nothing was written to %1. Choose another folder or file name.")
                             .arg(QDir::toNativeSeparators(path).toHtmlEscaped()),
                         {{MessageBoxDialog::Ok, translate("OK")}}, parent);
    box.setWindowTitle(translate("Export to file\u2026"));
    box.exec();
    return false;
}

QStringList chooseImportFiles(QWidget* parent) {
    const QString extension = Environment::presetExtension();
    QFileDialog dialog(parent, translate("Import presets"), startFolder(),
                       QLatin1Char('*') + extension + QStringLiteral(" *.xml"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

// The prefix marks the first name and the separator marks each following one, so two names give
// two list items.
QString htmlList(const QStringList& names) {
    QStringList escaped;
    for (const QString& name : names) escaped << name.toHtmlEscaped();
    return QStringLiteral("<li>") + escaped.join(QStringLiteral("<li>"));
}

// The text is rendered as rich text, so names in it must already be escaped, as htmlList does.
void showImportResult(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, translate("Import result"), text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("smallMessageBox"));
    box.setTextFormat(Qt::RichText);
    box.exec();
}

void showUnreadableFiles(const QStringList& problems) {
    // Lets callers pass their list without checking whether anything went wrong.
    if (problems.isEmpty()) return;
    QStringList lines;
    for (const QString& problem : problems) lines << problem.toHtmlEscaped();
    MessageBoxDialog box(translate("Some files could not be imported."),
                         translate("These files could not be read, or only in part:") +
                             QStringLiteral("<br>") + lines.join(QStringLiteral("<br>")),
                         {{MessageBoxDialog::Ok, translate("OK")}});
    box.setWindowTitle(translate("Import presets"));
    box.exec();
}

QString groupFilePath(const PresetGroup* group) {
    // A path starting with a colon is a Qt resource inside the program, which a file manager
    // cannot show, so it is treated like a group without a file.
    if (!group->fileName().isEmpty() && !group->fileName().startsWith(QLatin1Char(':')))
        return group->fileName();
    QString location = Environment::presetsLocation();
    // Adds the separator only when the location lacks one.
    if (!location.endsWith(QLatin1Char('/'))) location += QDir::separator();
    return location + PresetFileNameSanitizer::sanitizeFileName(group->name(QString())) +
           Environment::presetExtension();
}

}  // namespace presetmenus
