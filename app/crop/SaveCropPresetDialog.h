// SaveCropPresetDialog: asks for the name under which a crop preset is saved; Save stays
// disabled while the name is blank, and replacing a preset of the same name needs confirming.
#ifndef KESTRUM_SAVECROPPRESETDIALOG_H
#define KESTRUM_SAVECROPPRESETDIALOG_H

#include <QDialog>

class CropPresetManager;

namespace Ui {
class SaveCropPresetDialog;
}

class SaveCropPresetDialog : public QDialog {
    Q_OBJECT
public:
    // The manager is borrowed: names are checked against its presets.
    SaveCropPresetDialog(CropPresetManager* manager, QWidget* parent = nullptr);
    ~SaveCropPresetDialog() override;

    void setPresetName(QString name);
    // The name as typed, not trimmed.
    QString presetName() const;

public slots:
    void validatePresetName(QString text);
    void savedClicked();

private:
    Ui::SaveCropPresetDialog* m_ui;
    CropPresetManager* m_manager;
};

#endif
