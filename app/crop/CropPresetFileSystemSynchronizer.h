// Keeps the crop preset registry and the crop preset folder in step: fills the registry from
// the built-in resource files and the folder, writes the folder's files when a preset is added
// or changed, deletes a preset's file when it is removed, and reloads when the folder changes
// from outside. Each user preset keeps one file, remembered in CropPreset::filePath.
#ifndef KESTRUM_CROPPRESETFILESYSTEMSYNCHRONIZER_H
#define KESTRUM_CROPPRESETFILESYSTEMSYNCHRONIZER_H

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include "CropPreset.h"

class CropPresetManager;
class QFileSystemWatcher;
class QTimer;

// The folder of the user's crop presets, cleaned (no doubled separators).
QString cropPresetFolder();
// The file base name of a preset name: sanitised, every leading full stop removed, at most
// 200 UTF-8 bytes; "preset" when nothing is left.
QString cropPresetFileBaseName(const QString& presetName);
// Whether path names a file directly inside folder (cleaned paths compared).
bool isFileInFolder(const QString& path, const QString& folder);

// Reads every "*.crop" file of a folder; files that are not crop presets are skipped with a
// warning naming them.
class CropPresetDirectoryLoader {
public:
    explicit CropPresetDirectoryLoader(QString folder = QString());
    void load();
    QList<QSharedPointer<CropPreset>> presets() const { return m_presets; }
    QStringList skippedFiles() const { return m_skipped; }

private:
    QString m_folder;
    QList<QSharedPointer<CropPreset>> m_presets;
    QStringList m_skipped;
};

// Writes every preset that is not built in into a folder, one file each; a name whose file name
// another preset already uses gets " 2", " 3", and the file a preset had under an earlier name
// is removed once the new one is written.
class CropPresetDirectorySaver {
public:
    explicit CropPresetDirectorySaver(QList<QSharedPointer<CropPreset>> presets);
    // True when every write succeeded; the failures are in errors().
    bool save(QString folder = QString());
    QStringList errors() const { return m_errors; }

private:
    QList<QSharedPointer<CropPreset>> m_presets;
    QStringList m_errors;
};

// Removes the file a preset was read from or written to.
class CropPresetDeleter {
public:
    explicit CropPresetDeleter(QSharedPointer<CropPreset> preset);
    bool deletePreset(QString folder = QString());

private:
    QSharedPointer<CropPreset> m_preset;
};

class CropPresetFileSystemSynchronizer : public QObject {
    Q_OBJECT
public:
    explicit CropPresetFileSystemSynchronizer(QObject* parent = nullptr);

    static QStringList defaultBuiltInPresetFiles();

    void setBuiltInPresetFiles(QStringList files) { m_builtInPresetFiles = files; }
    QStringList builtInPresetFiles() const { return m_builtInPresetFiles; }
    void setWatchedDirectory(QString folder);
    QString watchedDirectory() const { return m_watchedDirectory; }
    void setSynchronizedPresetManager(CropPresetManager* manager);
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isWatching() const { return m_watching; }
    // How long after watch() folder changes are acted on, and how long after each own write.
    void setDelays(int startMs, int quietMs);

    void watch();
    void stop();
    void loadPresets();
    void savePresets();
    void deleteCropPreset(QSharedPointer<CropPreset> preset);
    void addWatchedPresetFiles();

signals:
    void presetsLoaded(QList<QSharedPointer<CropPreset>> presets);
    // A preset file could not be written or removed; the earlier file is kept.
    void writeFailed(QString message);

private:
    void holdNotices();

    bool m_watching = false;
    bool m_loading = false;
    bool m_readOnly = false;
    CropPresetManager* m_manager = nullptr;
    QStringList m_builtInPresetFiles;
    QString m_watchedDirectory;
    QFileSystemWatcher* m_watcher;
    QTimer* m_quietTimer;
    int m_startDelayMs = 10000;
};

#endif
