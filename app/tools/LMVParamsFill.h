// LMVParamsFill: the parameter interface of a tool panel. A panel writes its controls into its
// own fields of a stack and shows a stack in its controls without emitting; panels that show
// detected values after a correction override postApply.
#ifndef KESTRUM_LMVPARAMSFILL_H
#define KESTRUM_LMVPARAMSFILL_H

#include "LMVPlatformTypes.h"

class QLMVParams;

class LMVParamsFill {
public:
    virtual ~LMVParamsFill() = default;
    virtual void fillParams(QLMVParams* stack) = 0;
    virtual void readParams(const QLMVParams* stack) = 0;
    virtual void postApply(QLMVParams* stack, LMVDetector* detector) {
        (void)stack;
        (void)detector;
    }
};

#endif
