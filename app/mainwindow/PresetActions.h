// PresetActions: the main window's preset commands that need the current image: saving its
// settings as a preset, overwriting a preset with them, switching between the root and the
// sub-categories of its scene, and exporting a preset's parameters as library source code.
// The dialogs of the presets panel and the panel's signals reach it through a Host.
#ifndef KESTRUM_PRESETACTIONS_H
#define KESTRUM_PRESETACTIONS_H

#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <functional>

class LmvImage;
class Preset;
class PresetManager;
class QWidget;

class PresetActions : public QObject {
    Q_OBJECT
public:
    // The answers of the save-preset dialog; `accepted` false for anything but Accepted.
    struct SaveAnswer {
        bool accepted = false;
        QString groupName;
        QString presetName;
        QString description;
        bool setAsDefault = false;
    };

    struct Host {
        QPointer<QWidget> window;
        PresetManager* presetManager = nullptr;
        std::function<QSharedPointer<LmvImage>()> currentImage;
        // Runs the save-preset dialog modally, starting from `start`, titled `title`.
        std::function<SaveAnswer(QSharedPointer<Preset> start, const QString& title)>
            savePresetDialog;
        // Runs the overwrite confirmation that lists the scenes using `preset`; true when
        // accepted.
        std::function<bool(QSharedPointer<Preset> preset, const QString& title)>
            overwritePresetDialog;
        // Every tool-preset picker forgets its active tool preset.
        std::function<void()> deactivateToolPresets;
        // The presets panel's requestActivatePreset and defaultPresetChanged signals.
        std::function<void(QSharedPointer<Preset>)> requestActivatePreset;
        std::function<void(QSharedPointer<Preset>)> defaultPresetChanged;
    };

    explicit PresetActions(Host host, QObject* parent = nullptr);

    void savePreset();
    void updatePreset(QSharedPointer<Preset> preset);
    void requestRootOrSubcategoryPreset(bool root, int subCategory);
    void onExportToAPI(QSharedPointer<Preset> preset);

    // The export file's default: "LM_API_param.txt" on the desktop.
    static QString defaultExportPath();
    // The chosen name with ".txt" added unless it ends with it (case-sensitive).
    static QString exportFileName(const QString& chosen);
    // Writes the parameter code of `preset` to `fileName` by temporary file and rename, so a
    // failure keeps any file that was there. True when written.
    static bool writeApiFile(QSharedPointer<Preset> preset, const QString& fileName);

private:
    // The base preset takes the current settings back and is current again.
    void takeBackIntoBase(const QSharedPointer<LmvImage>& image,
                          const QSharedPointer<Preset>& base);

    Host m_host;
};

#endif
