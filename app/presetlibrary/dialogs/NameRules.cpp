/*
 * Runs a typed name through a fixed chain of rules, then puts the outcome on the dialog's widgets.
 * An empty string means success throughout, so the result of check can go straight into showError.
 */
#include "NameRules.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include "PresetFileNameSanitizer.h"
#include "StyledInputs.h"

// Outside any namespace: the macro declares the resource's initializer.
static void initStyleResources() {
    // Registers the compiled-in resources, which Qt does not do by itself when they are linked
    // from a static library; the style sheet below would not be found without it. Repeated calls
    // do no harm.
    Q_INIT_RESOURCE(styles);
}

namespace namerules {

bool sameName(const QString& a, const QString& b) {
    return a.toLower() == b.toLower();
}

QString check(const QString& name, const std::function<bool(const QString&)>& isDuplicate,
              const Messages& messages) {
    if (name.isEmpty()) return messages.empty;
    // A name of exactly the longest length passes.
    if (name.size() > PresetFileNameSanitizer::maxLength())
        return messages.tooLong.arg(PresetFileNameSanitizer::maxLength());
    // An empty callback skips this rule, for names without a scope.
    if (isDuplicate && isDuplicate(name)) return messages.duplicate;
    if (PresetFileNameSanitizer::sanitizeFileName(name) != name)
        return messages.characters.arg(PresetFileNameSanitizer::illegalCharacters());
    return QString();
}

void showError(QLabel* errorLabel, CustomLineEdit* edit, QPushButton* confirm,
               const QString& message) {
    errorLabel->setText(message);
    edit->setHasError(!message.isEmpty());
    if (confirm) confirm->setEnabled(message.isEmpty());
}

void applyDialogStyle(QDialog* dialog) {
    initStyleResources();
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QFile style(QStringLiteral(":/Style/dialog-styles.css"));
    if (style.open(QIODevice::ReadOnly)) dialog->setStyleSheet(QString::fromUtf8(style.readAll()));
}

void fixSize(QDialog* dialog) {
    dialog->adjustSize();
    dialog->setFixedSize(dialog->size());
}

}  // namespace namerules
