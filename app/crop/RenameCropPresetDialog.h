// Asks for a new name for one user crop preset: Save only for a name that is not empty,
// differs from the current one and belongs to no other preset. The caller renames.
#ifndef KESTRUM_RENAMECROPPRESETDIALOG_H
#define KESTRUM_RENAMECROPPRESETDIALOG_H

#include <QDialog>
#include <QSharedPointer>

class CropPreset;
class CropPresetManager;
class QLineEdit;
class QPushButton;

class RenameCropPresetDialog : public QDialog {
    Q_OBJECT
public:
    RenameCropPresetDialog(QSharedPointer<CropPreset> preset, CropPresetManager* manager,
                           QWidget* parent = nullptr);

    // The name as typed, not trimmed.
    QString presetName() const;

public slots:
    void validatePresetName(QString text);

private:
    QSharedPointer<CropPreset> m_preset;
    CropPresetManager* m_manager;
    QLineEdit* m_edit;
    QPushButton* m_save;
};

#endif
