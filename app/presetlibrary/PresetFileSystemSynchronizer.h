// PresetFileSystemSynchronizer: keeps the preset registry and the user's presets folder in step.
// It fills the registry from the built-in preset files and the folder's files, picks the current
// AI-model group, rewrites a group's file whenever the registry reports a change of the group or
// of one of its presets, deletes the file of a removed group and reloads everything when the
// folder changes behind its back. The files it writes itself are remembered with their size and
// time, so its own writes never cause a reload.
#ifndef KESTRUM_PRESETFILESYSTEMSYNCHRONIZER_H
#define KESTRUM_PRESETFILESYSTEMSYNCHRONIZER_H

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class Preset;
class PresetGroup;
class PresetManager;
class QFileSystemWatcher;
class QTimer;

class PresetFileSystemSynchronizer : public QObject {
    Q_OBJECT
public:
    explicit PresetFileSystemSynchronizer(QObject* parent = nullptr);

    // The program's nine compiled-in preset files, in loading order.
    static QStringList defaultBuiltInPresetFiles();

    void setBuiltInPresetFiles(const QStringList& files) { m_builtInPresetFiles = files; }
    QStringList builtInPresetFiles() const { return m_builtInPresetFiles; }
    void setBuiltInPresetDirectory(const QString& directory) {
        m_builtInPresetDirectory = directory;
    }
    QString builtInPresetDirectory() const { return m_builtInPresetDirectory; }
    // Replaces the folder that is loaded and saved and watches it and its files.
    void setWatchedDirectory(const QString& directory);
    QString watchedDirectory() const { return m_watchedDirectory; }

    void setSynchronizedPresetManager(PresetManager* manager);

    // Loads at once; folder notices count from the start-up delay on.
    void watch();
    void stop();
    bool isWatching() const { return m_watching; }

    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    QString movedCategoryGroup() const { return m_movedCategoryGroup; }
    // The folder's preset files the last load could not read whole, each named with its reason
    // (what could be read of them is loaded).
    QStringList readProblems() const { return m_readProblems; }

    // The waits in milliseconds: from watch() to the first notice taken (10000), and from a write
    // to the next one (1000).
    void setStartupDelay(int milliseconds) { m_startupDelay = milliseconds; }
    void setReopenDelay(int milliseconds) { m_reopenDelay = milliseconds; }

    // The file a group without one is written to: its sanitized name in the folder, else with
    // " 2", " 3"... until no file and no other group's file has that name, ignoring case.
    QString freeFileName(const PresetGroup* group) const;
    // The same for any folder and registry (which may be null).
    static QString freeFileName(const PresetGroup* group, const QString& folder,
                                const PresetManager* registry);

signals:
    void presetsLoaded(QList<PresetGroup*> newPresets);
    // After every load, with readProblems(); empty when every file was read.
    void readProblemsChanged(QStringList problems);

public slots:
    void loadPresets();
    void savePresetGroup(PresetGroup* group);
    void savePresetGroups(const QList<PresetGroup*>& groups);
    void saveParentPresetGroup(QSharedPointer<Preset> preset);
    void saveAllPresets();
    void deleteGroup(PresetGroup* group);
    void onDirectoryChanged(const QString& path);

protected:
    void addWatchedPresetFiles();
    QStringList getBuiltInPresetFiles() const;
    void appendBuiltInPresetGroups(const QList<PresetGroup*>& groups, QList<PresetGroup*>& result);
    void appendDirectoryPresetGroups(const QList<PresetGroup*>& groups,
                                     QList<PresetGroup*>& result);
    void setupCurrentCategoryGroup(QList<PresetGroup*>& groups);

private:
    struct FileState {
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const FileState& o) const {
            return size == o.size && modified == o.modified;
        }
        bool operator!=(const FileState& o) const { return !(*this == o); }
    };
    using FolderState = QHash<QString, FileState>;

    void onFileChanged(const QString& path);
    void blockWatcher();
    void reopenWatcherLater();
    void reopenWatcher();
    FolderState readFolderState() const;
    void remember(const QString& path);
    void forget(const QString& path);
    bool insideWatchedDirectory(const QString& path) const;
    // Every registry group written to that file, in registry order.
    QList<PresetGroup*> groupsOfFile(const QString& path,
                                     const PresetGroup* except = nullptr) const;
    bool writeFile(const QString& path, const QList<PresetGroup*>& groups);

    bool m_watching = false;
    bool m_loading = false;
    PresetManager* m_manager = nullptr;
    QStringList m_builtInPresetFiles;
    QString m_builtInPresetDirectory;
    QString m_watchedDirectory;
    QFileSystemWatcher* m_watcher = nullptr;
    QString m_movedCategoryGroup;
    bool m_readOnly = false;
    QStringList m_readProblems;

    int m_startupDelay = 10000;
    int m_reopenDelay = 1000;
    QTimer* m_startupTimer = nullptr;
    QTimer* m_reopenTimer = nullptr;
    // The files of the folder as last read or written by this object.
    FolderState m_known;
    // The ungrouped presets of each folder file, written back with the file's groups.
    QHash<QString, QList<QSharedPointer<Preset>>> m_ungrouped;
};

#endif
