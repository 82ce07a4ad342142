/*
 * Registers three compiled-in resource sets, once per process, and reads style sheets from them as
 * UTF-8 text.
 */
#include "ToolResources.h"

#include <QFile>
#include <QtGlobal>

static void registerToolResources() {
    Q_INIT_RESOURCE(tools_images);
    Q_INIT_RESOURCE(dropdown_images);
    Q_INIT_RESOURCE(styles);
}

void initToolResources() {
    // The comma expression gives the void call a value, so the static's initialisation runs it
    // exactly once.
    static const bool once = (registerToolResources(), true);
    Q_UNUSED(once);
}

QString toolStyleSheet(const QString& resource) {
    initToolResources();
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}
