// Environment members of the open images.
#include "Environment.h"

namespace {
// Starts true, so a load that runs before the setter is ever called is still told it needs one.
std::atomic<bool> g_imagesNeedCategoryPresetOnLoad{true};
}

QHash<QString, double> Environment::aspectsCache;

bool Environment::imagesNeedCategoryPresetOnLoad() {
    return g_imagesNeedCategoryPresetOnLoad.load();
}

void Environment::setImagesNeedCategoryPresetOnLoad(bool need) {
    g_imagesNeedCategoryPresetOnLoad.store(need);
}
