/*
 * Registers the compiled-in resources once per process, on first use from either function, and
 * returns the button style sheet, or an empty string if it cannot be opened.
 */
#include "PagesResources.h"

#include <QFile>
#include <QtGlobal>

static void registerPagesResources() {
    Q_INIT_RESOURCE(pages);
}

void initPagesResources() {
    static const bool once = (registerPagesResources(), true);
    Q_UNUSED(once);
}

QString pagesStyleSheet() {
    initPagesResources();
    QFile file(QStringLiteral(":/Style/quickcorrect-styles.css"));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}
