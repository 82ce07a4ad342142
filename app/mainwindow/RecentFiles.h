// RecentFiles: the files opened last (at most 20, most recent first, in the setting
// "recentFiles") and the window's "Open Recent" menu of them with its Clear Recent Files entry.
// A picked entry whose file exists is asked to open; one whose file is gone is reported.
#ifndef KESTRUM_RECENTFILES_H
#define KESTRUM_RECENTFILES_H

#include <QObject>
#include <QStringList>

class QMenu;
class QWidget;

class RecentFiles : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRecentFiles = 20;

    // The menu is a child of the window.
    explicit RecentFiles(QWidget* window);

    QMenu* menu() const { return m_menu; }
    // The path heads the list (once); the menu follows on updateMenu.
    static void remember(const QString& path);
    // The paths head the list, the last one first, as if remembered one by one: the setting is
    // written once.
    static void remember(const QStringList& paths);
    void updateMenu();
    void clear();

signals:
    void openRequested(QString path);
    void filesMissing(QStringList paths);

private:
    QMenu* m_menu;
};

#endif
