#include "HueRamp.h"

#include <algorithm>

const int kHueRangeCenters[8] = {0, 20, 60, 120, 180, 240, 280, 320};

namespace HueRamp {
namespace {

// Degrees into 0..359; computed wide so that no width can overflow.
int wrap(long long x) {
    long long w = (x + 360) % 360;
    return static_cast<int>(w < 0 ? w + 360 : w);
}

}  // namespace

void rampAroundCenter(int* r, int* a, int* m, int* p, int center, int range, int feather) {
    const long long c = center, rg = range, f = feather;
    const int rr = wrap(c - f - (rg + 1) / 2);
    const int aa = wrap(rr + f);
    *r = rr;
    *a = aa;
    *m = wrap(aa + rg);
    *p = wrap(rr + rg + 2 * f);
}

void rangefeather2ramp(int* r, int* a, int* m, int* p, int index, int range, int feather) {
    // A negative index is never passed; it is held to the table like a large one.
    const int i = std::clamp(index, 0, 7);
    rampAroundCenter(r, a, m, p, kHueRangeCenters[i], range, feather);
}

int rampCenter(int a, int m) {
    return wrap(static_cast<long long>(a) + (wrap(static_cast<long long>(m) - a) + 1) / 2);
}

void ramp2rangefeather(int r, int a, int m, int p, int* range, int* feather) {
    const int A = wrap(static_cast<long long>(a) - r);
    const int M = wrap(static_cast<long long>(m) - r);
    const int P = wrap(static_cast<long long>(p) - r);
    if (0 < A && A < M && M < P) {
        *range = M - A;
        *feather = (P - *range) / 2;
    } else {
        *range = 0;
        *feather = 0;
    }
}

}  // namespace HueRamp
