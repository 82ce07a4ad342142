/*
 * Holds the shared broadcaster, made on the first call to instance().
 */
#include "CategoryBroadcaster.h"

CategoryBroadcaster* CategoryBroadcaster::instance() {
    static CategoryBroadcaster broadcaster;
    return &broadcaster;
}
