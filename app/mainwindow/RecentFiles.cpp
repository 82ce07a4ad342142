/*
 * Keeps the list in the settings alone and builds the menu as a snapshot of it. Remembering paths
 * changes only the setting, so the menu stays stale until updateMenu runs; clearing rebuilds it at
 * once. A picked entry only emits a signal and leaves the list as it is.
 */
#include "RecentFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

namespace {

const QString kRecentFilesKey = QStringLiteral("recentFiles");

// The menu's texts keep the main window's translation context.
QString windowTr(const char* text) {
    return QCoreApplication::translate("MainWindow", text);
}

}  // namespace

RecentFiles::RecentFiles(QWidget* window)
    : QObject(window), m_menu(new QMenu(windowTr("Open Recent"), window)) {
    m_menu->setSeparatorsCollapsible(false);
}

void RecentFiles::remember(const QString& path) {
    remember(QStringList{path});
}

void RecentFiles::remember(const QStringList& paths) {
    if (paths.isEmpty()) return;
    QSettings settings;
    QStringList recent = settings.value(kRecentFilesKey).toStringList();
    // With [c, a] stored, remembering {a, b} gives [a, c], then [b, a, c]: removing before
    // prepending keeps a path from appearing twice.
    for (const QString& path : paths) {
        recent.removeAll(path);
        recent.prepend(path);
    }
    while (recent.size() > kMaxRecentFiles) recent.removeLast();
    settings.setValue(kRecentFilesKey, recent);
}

void RecentFiles::updateMenu() {
    m_menu->clear();
    const QStringList recent = QSettings().value(kRecentFilesKey).toStringList();
    if (recent.isEmpty()) {
        m_menu->setEnabled(false);
        return;
    }
    for (const QString& path : recent) {
        QAction* entry = m_menu->addAction(QFileInfo(path).fileName());
        entry->setData(path);
        entry->setToolTip(path);
        // The lambda holds its own copy of the path, as it runs after this loop has ended.
        // Existence is tested at the click because the file may vanish after the menu is built.
        connect(entry, &QAction::triggered, this, [this, path] {
            if (QFile::exists(path))
                emit openRequested(path);
            else
                emit filesMissing({path});
        });
    }
    m_menu->addSeparator();
    QAction* clearEntry = m_menu->addAction(windowTr("Clear Recent Files"));
    connect(clearEntry, &QAction::triggered, this, &RecentFiles::clear);
    m_menu->setEnabled(true);
}

void RecentFiles::clear() {
    QSettings().remove(kRecentFilesKey);
    updateMenu();
}
