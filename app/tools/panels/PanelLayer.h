// The main layer of a parameter stack as the panels fill and read it: null for a missing stack
// or one without layers, which the panels leave alone.
#ifndef KESTRUM_PANELLAYER_H
#define KESTRUM_PANELLAYER_H

#include "QLMVParams.h"

inline LMVParams* mainLayer(const QLMVParams* stack) {
    return stack && stack->count() >= 1 ? stack->params : nullptr;
}

#endif
