// The compiled-in style sheet and pictures of the page cells and the quick-corrections panel.
#ifndef KESTRUM_PAGESRESOURCES_H
#define KESTRUM_PAGESRESOURCES_H

#include <QString>

void initPagesResources();
// The quick-correct buttons' style sheet.
QString pagesStyleSheet();

#endif
