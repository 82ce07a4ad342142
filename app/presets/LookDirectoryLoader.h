// LookDirectoryLoader: turns one looks root, with all its subfolders, into look groups: a folder
// with a "localize.xml" gives the catalogue's groups, any other folder that directly holds
// lookup-table files gives one folder group. What it makes outlives it. The files it could not
// read, or could read only in part, are named with their reasons.
#ifndef KESTRUM_LOOKDIRECTORYLOADER_H
#define KESTRUM_LOOKDIRECTORYLOADER_H

#include <QList>
#include <QString>
#include <QStringList>

class LookFile;
class LookGroup;

// Whether the folder directly holds a visible lookup-table file.
bool containsCubes(const QString& folder);

class LookDirectoryLoader {
public:
    // An empty root stands for the looks location.
    explicit LookDirectoryLoader(const QString& root = QString());

    // Scans the root and its subfolders (hidden ones skipped, linked ones examined but not
    // walked into); the guid prefix goes in front of every look's relative path.
    void load(const QString& guidPrefix);
    // The catalogues' groups in scan and file order, then the folder groups in scan order.
    QList<LookGroup*> groups() const;
    QList<LookFile*> files() const { return m_files; }
    // Each catalogue that could not be read whole and each look whose lookup-table file is
    // missing, empty or no file, as "path: reason", in scan order.
    QStringList problems() const;
    // The lookup-table files of the looks that problems() does not name, in scan order.
    QStringList tableFiles() const;
    // Each of `paths` that holds no table the platform can read, as "path: reason". Reads every
    // file whole, so it belongs off the GUI thread.
    static QStringList unreadableTables(const QStringList& paths);
    // Writes an empty catalogue.
    static bool saveCustomToXml(const QString& path);

private:
    void examine(const QString& folder, const QString& rootParent, const QString& relativeFolder,
                 const QString& guidPrefix);
    void walk(const QString& folder, const QString& rootParent, const QString& guidPrefix);

    QString m_root;
    QList<LookFile*> m_files;
    QList<LookGroup*> m_folderGroups;
};

#endif
