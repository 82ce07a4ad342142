/*
 * Registers the view_images resource once, however often initViewResources is called.
 */
#include "ViewResources.h"

#include <QtGlobal>

static void registerViewImages() {
    Q_INIT_RESOURCE(view_images);
}

void initViewResources() {
    static const bool once = (registerViewImages(), true);
    Q_UNUSED(once);
}
