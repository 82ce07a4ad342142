// The dialogs that tell where a preset serves as the default of scenes: the preset's
// information with its name and description, the question before such a preset is
// overwritten, and the notice that such a preset or group cannot be deleted.
#ifndef KESTRUM_PRESETINFODIALOGS_H
#define KESTRUM_PRESETINFODIALOGS_H

#include <QDialog>
#include <QSharedPointer>

class Preset;
class PresetGroup;
class PresetManager;

namespace Ui {
class PresetInfoDialog;
class OverwritePresetDialog;
class PresetUsageDialog;
}  // namespace Ui

class PresetInfoDialog : public QDialog {
    Q_OBJECT
public:
    // The preset belongs to a group, the scope of a new name.
    PresetInfoDialog(QSharedPointer<Preset> preset, PresetManager* manager,
                     QWidget* parent = nullptr);
    ~PresetInfoDialog() override;

    bool validate();
    bool hasError() const;
    // Re-points the scenes, then stores the name and description and announces the change.
    void savePreset();
    void hideSaveButton();
    void updateError(const QString& message);

private:
    Ui::PresetInfoDialog* m_ui;
    QSharedPointer<Preset> m_preset;
    PresetManager* m_manager;
};

class OverwritePresetDialog : public QDialog {
    Q_OBJECT
public:
    OverwritePresetDialog(QSharedPointer<Preset> preset, PresetManager* manager,
                          const QString& title, QWidget* parent = nullptr);
    ~OverwritePresetDialog() override;

private:
    Ui::OverwritePresetDialog* m_ui;
    PresetManager* m_manager;
};

class PresetUsageDialog : public QDialog {
    Q_OBJECT
public:
    PresetUsageDialog(QSharedPointer<Preset> preset, PresetManager* manager,
                      QWidget* parent = nullptr);
    PresetUsageDialog(PresetGroup* group, PresetManager* manager, QWidget* parent = nullptr);
    ~PresetUsageDialog() override;

private:
    void initialize();

    Ui::PresetUsageDialog* m_ui;
    PresetManager* m_manager;
};

#endif
