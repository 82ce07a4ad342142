// ToolPresetManager: the store of one tool's presets. It finds the tool's built-in files (among
// the resources) and the user's files (in the presets location), lists their names, reads a file
// into the tool panel, writes the panel's values to a file and watches the user folder so that
// outside changes reach the selector. It keeps no list of its own: every answer comes from the
// folders at that moment. GUI thread only.
#ifndef KESTRUM_TOOLPRESETMANAGER_H
#define KESTRUM_TOOLPRESETMANAGER_H

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>

#include "ToolPreset.h"
#include "ToolWidgetType.h"

class LMVParamsFill;
class QFileSystemWatcher;
class QLMVParams;

class ToolPresetManager : public QObject {
    Q_OBJECT
public:
    ToolPresetManager(ToolWidgetType type, const QString& directory, const QString& extension,
                      LMVParamsFill& panel, QObject* parent);

    ToolWidgetType getToolWidgetType() const { return m_type; }
    QString getPresetDirectory() const { return m_directory; }
    QString getPresetFileExtension() const { return m_extension; }

    // The built-in names, one list per group folder, then the folder's own files.
    QList<QStringList> getBuiltInPresetFileNames() const;
    // A folder's own files, sorted without regard to case, named after their first "_".
    static QStringList getPresetFileNames(const QString& folder);
    QStringList getUserDefinedPresetFileNames() const;

    QString builtInPresetDirectoryPath() const;
    QString userDefinedPresetDirectoryPath() const;
    // Empty for a name that cannot name a file of the user folder.
    QString userDefinedPresetPath(const QString& name) const;
    QString getPresetPath(const QString& name, ToolPresetType type) const;
    // Built-in first, else the user path.
    QString getPresetPath(const QString& name) const;
    // A name that equals its cleaned form and holds no separator.
    static bool isValidPresetName(const QString& name);

    QString getPresetName(const QString& name) const;
    // The file read over the panel's current values; null when it cannot be opened. `complete`
    // tells whether the document was read to its end without an XML error.
    QSharedPointer<ToolPreset> getPreset(const QString& path, bool* complete = nullptr) const;

    // Each returns whether a file was read and reached the panel.
    bool activatePreset(const QString& name, ToolPresetType type);
    bool readPreset(const QString& path);
    // Only a whole, well-formed file reaches the panel.
    bool importPreset(const QString& path);

    // Each returns whether the file was written; a failed write keeps the old file.
    bool savePreset(const QString& name);
    bool writePreset(const QString& path);
    bool exportPreset(const QString& path) { return writePreset(path); }
    void deletePreset(const QString& name);

    bool paramsEqual(const QString& name, const QLMVParams* stack) const;

signals:
    void presetAdded(QString presetFileName);
    void presetRemoved(QString presetFileName);
    void presetUpdated(QString presetFileName);

private:
    void initWatcher();
    void onFileChanged(const QString& path);
    void onDirectoryChanged(const QString& path);
    bool applyToPanel(const QSharedPointer<ToolPreset>& preset);

    ToolWidgetType m_type;
    QString m_directory;
    QString m_extension;
    LMVParamsFill& m_panel;
    QFileSystemWatcher* m_watcher;
};

#endif
