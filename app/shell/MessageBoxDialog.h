// The program's modal message box: a title, a rich-text message whose links are reported to
// the caller, and up to four typed buttons with texts of the caller's choice.
#ifndef KESTRUM_MESSAGEBOXDIALOG_H
#define KESTRUM_MESSAGEBOXDIALOG_H

#include <QDialog>
#include <QMap>
#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;

class MessageBoxDialog : public QDialog {
    Q_OBJECT
public:
    // The values are fixed: callers compare them. 0 means that no button closed the dialog.
    enum ButtonType { Cancel = 1, Discard = 2, Delete = 3, Ok = 4 };
    Q_ENUM(ButtonType)

    MessageBoxDialog(const QString& title, const QString& message,
                     const QMap<ButtonType, QString>& buttons, QWidget* parent = nullptr);

    ButtonType clickedButtonType() const { return m_clicked; }
    // Null for a value outside 1 to 4.
    QPushButton* buttonTypeToButton(ButtonType type) const { return m_buttons.value(type); }
    // 0 for a pointer that is none of the four buttons.
    ButtonType buttonToButtonType(QPushButton* button) const;

    QString message() const;

signals:
    void linkActivated(QString link);

private:
    QLabel* m_messageLabel;
    QHBoxLayout* m_buttonLayout;
    QMap<ButtonType, QPushButton*> m_buttons;
    ButtonType m_clicked = ButtonType(0);
};

#endif
