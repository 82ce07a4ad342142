// The rules every name of a preset, group or AI model passes, in order: not empty, at most the
// longest allowed length, not a duplicate in its scope ignoring letter case, and unchanged by
// the file-name sanitizer. The dialogs that ask for names share them and their helpers.
#ifndef KESTRUM_NAMERULES_H
#define KESTRUM_NAMERULES_H

#include <QString>
#include <functional>

class QDialog;
class QLabel;
class QPushButton;
class CustomLineEdit;

namespace namerules {

struct Messages {
    QString empty;
    QString tooLong;  // "%1": the longest length
    QString duplicate;
    QString characters;  // "%1": the characters shown as not allowed
};

// Unicode lower-casing of both sides.
bool sameName(const QString& a, const QString& b);

// The message of the first rule the name breaks; empty when it passes every rule.
QString check(const QString& name, const std::function<bool(const QString&)>& isDuplicate,
              const Messages& messages);

// Shows a refusal inline: the message in the error line, the edit's error state, and the
// confirming button enabled only without a message.
void showError(QLabel* errorLabel, CustomLineEdit* edit, QPushButton* confirm,
               const QString& message);

// The dialog look shared by the preset-library dialogs: no context-help button and the dialog
// style sheet.
void applyDialogStyle(QDialog* dialog);
// Natural size, then fixed.
void fixSize(QDialog* dialog);

}  // namespace namerules

#endif
