/*
 * Registers the style resource before opening the sheet in it, and reads it anew for each dialog;
 * if it cannot be opened, the dialog gets an empty sheet.
 */
#include "DialogStyle.h"

#include <QByteArray>
#include <QDialog>
#include <QFile>

QString dialogStyleSheet() {
    Q_INIT_RESOURCE(styles);
    QFile file(QStringLiteral(":/Style/dialog-styles.css"));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    QByteArray bytes = file.readAll();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}

void applyDialogStyle(QDialog* dialog) {
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog->setStyleSheet(dialogStyleSheet());
}
