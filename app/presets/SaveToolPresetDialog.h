// The modal dialog in which the user names a new tool preset. It refuses the names of the
// tool's built-in presets and asks before a user preset of the same name is replaced.
#ifndef KESTRUM_SAVETOOLPRESETDIALOG_H
#define KESTRUM_SAVETOOLPRESETDIALOG_H

#include <QDialog>
#include <QList>
#include <QStringList>

namespace Ui {
class SaveToolPresetDialog;
}

class SaveToolPresetDialog : public QDialog {
    Q_OBJECT
public:
    // One list of names per built-in folder of the tool, and the names of its user presets.
    SaveToolPresetDialog(const QList<QStringList>& builtInNames, const QStringList& userNames,
                         QWidget* parent = nullptr);
    ~SaveToolPresetDialog() override;

    // The name as typed, not trimmed.
    QString presetName() const;

private:
    void onSaveClicked();

    Ui::SaveToolPresetDialog* m_ui;
    QList<QStringList> m_builtInNames;
    QStringList m_userNames;
};

// The file-name form of a typed tool-preset name: trimmed and sanitized. Null when the name is
// blank or the cleaned form still could leave the folder.
QString toolPresetFileName(const QString& typedName);

#endif
