// Asks before a crop preset of the same name is replaced: "Replace" accepts, "Cancel" rejects.
#ifndef KESTRUM_DUPLICATECROPPRESETDIALOG_H
#define KESTRUM_DUPLICATECROPPRESETDIALOG_H

#include <QDialog>

class QPushButton;

class DuplicateCropPresetDialog : public QDialog {
    Q_OBJECT
public:
    explicit DuplicateCropPresetDialog(QWidget* parent = nullptr);

    QPushButton* replaceButton() const { return m_replace; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QPushButton* m_replace;
    QPushButton* m_cancel;
};

#endif
