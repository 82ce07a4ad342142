#include "DialogStyle.h"

#include <QDialog>
#include <QFile>

void applyDialogStyle(QDialog* dialog) {
    Q_INIT_RESOURCE(styles);
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QFile style(QStringLiteral(":/Style/dialog-styles.css"));
    if (style.open(QIODevice::ReadOnly))
        dialog->setStyleSheet(QString::fromUtf8(style.readAll()));
}
