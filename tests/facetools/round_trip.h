// What a parameter panel shows of a stored layer and writes back: the round trip the panel
// tests run their cases through.
#ifndef KESTRUM_TESTS_FACETOOLS_ROUND_TRIP_H
#define KESTRUM_TESTS_FACETOOLS_ROUND_TRIP_H

#include "QLMVParams.h"

namespace facetools_test {

// A fresh default layer.
inline LMVParams layer() {
    QLMVParams stack(1);
    return stack.params[0];
}

// Reads `stored` into the panel, then fills a copy of `target` (a fresh default layer unless
// given) and returns its layer 0.
template <class Panel>
LMVParams roundTrip(Panel& panel, const LMVParams& stored, const LMVParams* target = nullptr) {
    QLMVParams in(1);
    in.params[0] = stored;
    panel.readParams(&in);
    QLMVParams out(1);
    if (target) out.params[0] = *target;
    panel.fillParams(&out);
    return out.params[0];
}

}  // namespace facetools_test

#endif
