// UberSettings: a layer taken at some global (develop) strength, and the strength to apply to it.
#ifndef KESTRUM_UBERSETTINGS_H
#define KESTRUM_UBERSETTINGS_H

#include <cstdint>

#include "LMVParams.h"

struct UberSettings {
    LMVParams params{};
    int32_t strength = 100;  // the slider runs 0 to 200; 100 leaves the layer as it is
    int32_t offset = 0;      // the strength at which `params` was taken, minus 100
};

#endif
