// The parameter panels of the pages read and fill layer 0 of a stack only when it has one.
#ifndef KESTRUM_PAGEPARAMS_H
#define KESTRUM_PAGEPARAMS_H

#include "QLMVParams.h"

inline bool hasLayer0(const QLMVParams* stack) {
    return stack && stack->count() > 0 && stack->params;
}

#endif
