// The dialogs that ask for a custom preset group: the save-preset dialog (group, preset name,
// description and whether the preset becomes the current scene's default) and the select-group
// dialog (a group only). Both offer the registry's custom groups and accept a new name typed in;
// they store nothing themselves.
#ifndef KESTRUM_GROUPDIALOGS_H
#define KESTRUM_GROUPDIALOGS_H

#include <QDialog>
#include <QSharedPointer>
#include <QString>

class Preset;
class PresetManager;
class QComboBox;

namespace Ui {
class SavePresetDialog;
class SelectGroupDialog;
}  // namespace Ui

class SavePresetDialog : public QDialog {
    Q_OBJECT
public:
    // Empty texts keep the form's own; the preset fills the entries and may be null.
    SavePresetDialog(QSharedPointer<Preset> preset, PresetManager* manager, const QString& title,
                     const QString& info, const QString& buttonText, QWidget* parent = nullptr);
    ~SavePresetDialog() override;

    QString groupName() const;
    QString presetName() const;
    QString presetDescription() const;
    bool setAsDefault() const;

private:
    void initializeComboBox(QComboBox* box);
    void initializeGroups();
    void initializePresets();
    void updateSaveButton();
    void savePreset();
    void updateSetAsDefaultCheckBox();

    Ui::SavePresetDialog* m_ui;
    PresetManager* m_manager;
};

class SelectGroupDialog : public QDialog {
    Q_OBJECT
public:
    SelectGroupDialog(PresetManager* manager, const QString& title, const QString& info,
                      const QString& buttonText, QWidget* parent = nullptr);
    ~SelectGroupDialog() override;

    QString groupName() const;

private:
    void initializeComboBox(QComboBox* box);
    void initializeGroups();
    void updateOkButton();

    Ui::SelectGroupDialog* m_ui;
    PresetManager* m_manager;
};

#endif
