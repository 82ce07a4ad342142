// The program's modal message box: a title, a rich-text message whose links are reported to
// the caller, and up to four typed buttons with the caller's texts.
#ifndef KESTRUM_MESSAGEBOXDIALOG_H
#define KESTRUM_MESSAGEBOXDIALOG_H

#include <QDialog>
#include <QMap>
#include <QString>

class QLabel;
class QPushButton;

class MessageBoxDialog : public QDialog {
    Q_OBJECT
public:
    enum ButtonType { Cancel = 1, Discard = 2, Delete = 3, Ok = 4 };

    MessageBoxDialog(const QString& title, const QString& message,
                     const QMap<ButtonType, QString>& buttons, QWidget* parent = nullptr);

    // The type of the button that closed the dialog, 0 when none did.
    ButtonType clickedButtonType() const { return static_cast<ButtonType>(m_clicked); }
    QPushButton* buttonTypeToButton(ButtonType type) const { return m_buttons.value(type); }
    ButtonType buttonToButtonType(QPushButton* button) const;
    QString message() const;

signals:
    void linkActivated(QString link);

private:
    QMap<ButtonType, QPushButton*> m_buttons;
    QLabel* m_messageLabel = nullptr;
    int m_clicked = 0;
};

#endif
