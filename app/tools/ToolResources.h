// Registers the pictures and the style sheets of the tool panels (a static library's
// resources must be named).
#ifndef KESTRUM_TOOLRESOURCES_H
#define KESTRUM_TOOLRESOURCES_H

#include <QString>

void initToolResources();
// The text of a style sheet resource, empty when it is missing.
QString toolStyleSheet(const QString& resource);

#endif
