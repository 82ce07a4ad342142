/*
 * Builds tone curves first as output values and turns them into gains as the last step, so that a
 * value times its entry gives the new value. The cor5 and cor11 builders share one geometry, a
 * shadow part below a split and a logarithmic highlight part from it upward, while cor20 works on
 * curves normalised to 0..1. The S-shaped builders share one loop and differ in the shape function
 * they pass in, except for the fixed 256-entry one. Steps that use curve values as indices or mix
 * two value curves have to run before the conversion to gains.
 */
#include "dualcurves.h"

#include <cmath>
#include <cstring>

#include "workers.h"

namespace {

// Index of the curve entry a value points to: truncated toward zero, NaN and values below 0
// give 0, values beyond the curve its last entry.
int32_t curveIndex(float value, int32_t size) {
    // The negated test also catches NaN, for which the comparison is false.
    if (!(value >= 0.0f)) return 0;
    // Compared as floats before the cast, because converting a float beyond the int32_t range is
    // undefined.
    if (value >= static_cast<float>(size - 1)) return size - 1;
    return static_cast<int32_t>(value);
}

// Output values to gains: entry 0 becomes 1, entry i the value divided by i.
void toGains(float* curve, int32_t size) {
    // Set directly, since entry 0 has no quotient: its index is the divisor.
    curve[0] = 1.0f;
    for (int32_t i = 1; i < size; ++i) curve[i] = curve[i] / static_cast<float>(i);
}

// Geometry of the level-based builders (cor5 and cor11).
struct LevelSplit {
    int32_t c;      // size / 256
    int32_t full;   // size - c: the value of normalised 1
    int32_t split;  // first entry of the highlight part
    float h;        // level / full
};

// Writes to out only on success. Size 256 with level 100 gives c = 1, full = 255, split = 100 and
// h = 100 / 255. Size 65536 gives c = 256 and full = 65280, so the entries above full stand for
// normalised values over 1.
bool levelSplit(int32_t level, int32_t size, LevelSplit* out) {
    if (size < 2) return false;
    LevelSplit s;
    s.c = size / 256;
    s.full = size - s.c;
    if (level >= s.full) return false;  // the highlight part would not be finite
    int32_t lower = level > 1 ? level : 1;
    // At least 1, so entry 0 belongs to the shadow part even at level 0. The cap and the level
    // check above leave the highlight part at least one entry.
    s.split = size - 2 * s.c < lower ? size - 2 * s.c : lower;
    s.h = static_cast<float>(level) / static_cast<float>(s.full);
    *out = s;
    return true;
}

// Entries below the split: mode 0 a darkening shadow curve, any other mode the identity.
void shadowPart(float* a, float* b, const LevelSplit& s, int32_t mode, int32_t strength) {
    const float full = static_cast<float>(s.full);
    const float k = static_cast<float>(strength) / 100.0f;
    for (int32_t i = 0; i < s.split; ++i) {
        float value;
        if (mode == 0) {
            float p = static_cast<float>(i) / full;
            // The exponential runs from 0 to h and meets the identity at both ends; k blends
            // towards it. With size 256, level 100 and strength 100, entry 50 has p / h = 0.5 and
            // becomes 100 * (3.162 - 1) / 9, about 24.
            p = p + k * (s.h * (std::pow(10.0f, p / s.h) - 1.0f) / 9.0f - p);
            // The test also turns NaN into 0, which arises at level 0, where p / h is 0 / 0.
            value = (p > 0.0f ? p : 0.0f) * full;
        } else {
            value = static_cast<float>(i);
        }
        a[i] = value;
        b[i] = value;
    }
}

// Entries from the split up: a logarithmic brightening from (h, h) to (1, 1).
void highlightPart(float* a, const LevelSplit& s, int32_t strength, int32_t size) {
    // From 101 on the strength is halved because applyTwice runs the part through itself: 150
    // gives two passes at 75.
    const int32_t g = strength >= 101 ? strength / 2 : strength;
    const float v = static_cast<float>(g) / 100.0f;
    const double t = 9.0 / (1.0 - static_cast<double>(s.h));
    const float u = (1.0f - s.h) / 2.3025851f;
    const float full = static_cast<float>(s.full);
    for (int32_t i = s.split; i < size; ++i) {
        float p = static_cast<float>(i) / full;
        // The argument of the logarithm is 1 at p = h and 10 at p = 1, so q runs from h to 1. With
        // h = 0 and p = 0.5 it is 5.5, and q is about 0.74.
        float lg = static_cast<float>(std::log(10.0 - static_cast<double>(1.0f - p) * t));
        float q = u * lg + s.h;
        p = p + v * (q - p);
        a[i] = (p > 0.0f ? p : 0.0f) * full;
    }
}

// Strength of 101 or more applies the highlight part of A a second time.
void applyTwice(float* a, const LevelSplit& s, int32_t strength, int32_t size) {
    if (strength < 101) return;
    // Works in place going upward, because an entry raised above its own index looks up a later
    // one that still holds its first-pass value.
    for (int32_t i = s.split; i < size; ++i) a[i] = a[curveIndex(a[i], size)];
}

float* allocCurve(int32_t size) {
    // Keeps the byte count within int32_t, the type it is computed in. The caller releases the
    // buffer with DeallocBuffer.
    if (size > INT32_MAX / static_cast<int32_t>(sizeof(float))) return nullptr;
    return reinterpret_cast<float*>(AllocBuffer(size * static_cast<int32_t>(sizeof(float))));
}

}  // namespace

int32_t s_vfsp_dual_cor5_univ_1a(float* curveA, float* curveB, int32_t level, int32_t mode,
                                 int32_t strength, float mix, int32_t size) {
    LevelSplit s;
    if (!curveA || !curveB || !levelSplit(level, size, &s)) return 0;
    shadowPart(curveA, curveB, s, mode, strength);
    highlightPart(curveA, s, strength, size);

    // A quarter into the highlight range, where the sine below peaks. With split 100 and size 256,
    // w is 139 and the period 156, so the angle there is a quarter turn. The amplitude is A's lift
    // over the identity at that entry, scaled by 1 - mix.
    const int32_t w = s.split + (size - s.split) / 4;
    const float amplitude = (1.0f - mix) * (curveA[w] - static_cast<float>(w));
    const float period = static_cast<float>(size - s.split);
    for (int32_t i = s.split; i < size; ++i) {
        // The sine rides on the identity: above it in the first half of the range, below it in the
        // second when the amplitude is positive.
        curveB[i] =
            std::sin(static_cast<float>(i - s.split) * 2.0f * 3.1415925f / period) * amplitude +
            static_cast<float>(i);
    }

    // Comes after curve B, whose amplitude is taken from the single-pass A, and before toGains,
    // because the lookup needs values and not gains.
    applyTwice(curveA, s, strength, size);
    toGains(curveA, size);
    toGains(curveB, size);
    return 1;
}

namespace {

// The settings of the cor11 curves.
struct Cor11 {
    int32_t level, mode, strength;
    float mix;
    int32_t divisor;
    float slope;
};

// The cor11 curves with a caller's working curve t of `size` entries.
void dualCor11(float* curveA, float* curveB, const LevelSplit& s, const Cor11& c, int32_t size,
               float* t) {
    const int32_t level = c.level, mode = c.mode, strength = c.strength, divisor = c.divisor;
    const float mix = c.mix, slope = c.slope;
    // The shadow part goes into A and t alike, so the mix at the end leaves it the same in both
    // curves.
    shadowPart(curveA, t, s, mode, strength);
    highlightPart(curveA, s, strength, size);
    applyTwice(curveA, s, strength, size);

    // Integer division: size 256, level 100 and divisor 2 give 100 + 155 / 2 = 177. The line
    // starts there at the value 177, so it joins the identity without a step.
    const int32_t end = level + (size - s.c - level) / divisor;
    const float k = mix * (1.0f - slope) + slope;
    // A negative divisor can put end below the split; starting at the split keeps the shadow
    // entries as they are.
    const int32_t lineStart = end > s.split ? end : s.split;
    for (int32_t i = s.split; i < lineStart && i < size; ++i) t[i] = static_cast<float>(i);
    for (int32_t i = lineStart; i < size; ++i)
        t[i] = static_cast<float>(end) + k * static_cast<float>(i - end);

    for (int32_t i = 0; i < size; ++i) curveB[i] = mix * curveA[i] + (1.0f - mix) * t[i];
    toGains(curveA, size);
    toGains(curveB, size);
}

}  // namespace

int32_t s_vfsp_dual_cor11_univ_1a(float* curveA, float* curveB, int32_t level, int32_t mode,
                                  int32_t strength, float mix, int32_t divisor, float slope,
                                  int32_t size) {
    LevelSplit s;
    // Divisor 0 is rejected here because dualCor11 divides by it. The curves are written only once
    // the working curve exists.
    if (!curveA || !curveB || divisor == 0 || !levelSplit(level, size, &s)) return 0;
    float* t = allocCurve(size);
    if (!t) return 0;
    dualCor11(curveA, curveB, s, {level, mode, strength, mix, divisor, slope}, size, t);
    DeallocBuffer(t);
    return 1;
}

extern "C" int32_t s_vfsp_dual_cor11_univ_1a(float* curveA, float* curveB, int32_t level,
                                             int32_t mode, int32_t strength, float mix,
                                             int32_t divisor, float slope) {
    LevelSplit s;
    // With 256 entries, levels of 255 and more are rejected.
    if (!curveA || !curveB || divisor == 0 || !levelSplit(level, 256, &s)) return 0;
    float t[256];
    dualCor11(curveA, curveB, s, {level, mode, strength, mix, divisor, slope}, 256, t);
    return 1;
}

int32_t s_vfsp_dual_cor20_univ_1a(float* curveA, float* curveB, int32_t level, int32_t strength,
                                  float mix, int32_t size) {
    if (!curveA || !curveB || size < 2 || level < 0 || level > size) return 0;
    float* t = allocCurve(size);
    if (!t) return 0;
    float* logCurve = allocCurve(size);
    // Each later allocation that fails has to release the ones before it.
    if (!logCurve) {
        DeallocBuffer(t);
        return 0;
    }
    float* expCurve = allocCurve(size);
    if (!expCurve) {
        DeallocBuffer(logCurve);
        DeallocBuffer(t);
        return 0;
    }

    // Strength is capped at 150, where the factor 1.25 * s below goes a quarter past the
    // logarithmic curve.
    const float s = static_cast<float>(strength < 150 ? strength : 150) / 150.0f;
    const float last = static_cast<float>(size - 1);
    const float n = static_cast<float>(size);
    for (int32_t i = 0; i < size; ++i) t[i] = static_cast<float>(i) / last;

    // A level equal to size is allowed and leaves no highlight entries; the loop after this block
    // then fills the whole curve.
    if (level < size) {
        const float h = static_cast<float>(level) / last;
        for (int32_t i = level; i < size; ++i) {
            // At the level itself u is 0; this also keeps a level at the last entry finite.
            const float u = t[i] == h ? 0.0f : (t[i] - h) / (1.0f - h);
            // Both curves run from h at u = 0 to 1 at u = 1. At u = 0.5 the logarithmic one has
            // covered about 0.74 of the way and the exponential one about 0.24.
            logCurve[i] = h + (1.0f - h) * std::log(1.0f + 9.0f * u) / 2.3025851f;
            expCurve[i] = h + (1.0f - h) * (std::pow(10.0f, u) * 0.1111111f - 0.1111111f);
        }
        for (int32_t i = level; i < size; ++i) {
            curveA[i] = (t[i] + 1.25f * s * (logCurve[i] - t[i])) * n;
            float b = (t[i] + mix * (expCurve[i] - t[i])) * n;
            // Weighted by position: B is mostly A where t is small and purely the exponential
            // blend b at t = 1.
            curveB[i] = (t[i] * b / n + (1.0f - t[i]) * curveA[i] / n) * n;
        }
    }
    for (int32_t i = 0; i < level && i < size; ++i) {
        curveA[i] = t[i] * n;
        curveB[i] = t[i] * n;
    }

    DeallocBuffer(expCurve);
    DeallocBuffer(logCurve);
    DeallocBuffer(t);
    toGains(curveA, size);
    toGains(curveB, size);
    return 1;
}

namespace {

// Value curve (0..1 per entry) to a gain blended by strength.
void valuesToGains(float* curve, int32_t size, float strength) {
    const float last = static_cast<float>(size - 1);
    curve[0] = 1.0f;
    // The blend is between gain 1 and the full gain. With 256 entries, a value of 0.1 at entry 51
    // gives 25.5 / 51 = 0.5, and strength 0.5 makes that 0.75.
    for (int32_t j = 1; j < size; ++j)
        curve[j] = strength * (last * curve[j] / static_cast<float>(j) - 1.0f) + 1.0f;
}

float clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Calls valueOf(i, e, last) with e = i / last for the shape's value, clamps it to 0..1 and only
// then blends by strength. A null curve or a size below 1 writes nothing.
template <typename ValueOf>
void buildY3(float* curve, int32_t size, float strength, ValueOf valueOf) {
    if (!curve || size < 1) return;
    // With one entry, last would be 0 and e would be 0 / 0.
    if (size == 1) {
        curve[0] = 1.0f;
        return;
    }
    const float last = static_cast<float>(size - 1);
    for (int32_t i = 0; i < size; ++i) {
        const float e = static_cast<float>(i) / last;
        curve[i] = clamp01(valueOf(i, e, last));
    }
    valuesToGains(curve, size, strength);
}

// Offsets of s_Y3V4_univ_1a: cubic Hermite segments through the shape's turning points,
// with the listed samples pinned.
void y3v4Offsets(float* d) {
    struct Knot {
        float x, y, slope;
    };
    // The slopes are per entry, not per segment. The offsets dip to their lowest at entry 51,
    // cross zero at 102 and peak at 168.
    static const Knot knots[] = {{0.0f, 0.0f, -0.0019591f},
                                 {51.0f, -0.0771015f, 0.0f},
                                 {102.0f, 0.0f, 0.00148f},
                                 {168.0f, 0.0951117f, 0.0f},
                                 {255.0f, 0.0f, -0.0013072f}};
    // The segment only moves forward as i grows, and stops at 3 so that knots[k + 1] exists. Entry
    // 51 still belongs to segment 0 with t = 1 and gets exactly that knot's value.
    int k = 0;
    for (int i = 0; i < 256; ++i) {
        const float x = static_cast<float>(i);
        while (k < 3 && x > knots[k + 1].x) ++k;
        const Knot& p = knots[k];
        const Knot& q = knots[k + 1];
        // The slopes are multiplied by this length because t covers a whole segment from 0 to 1.
        const float len = q.x - p.x;
        const float t = (x - p.x) / len;
        const float t2 = t * t, t3 = t2 * t;
        d[i] = (2.0f * t3 - 3.0f * t2 + 1.0f) * p.y + (t3 - 2.0f * t2 + t) * len * p.slope +
               (-2.0f * t3 + 3.0f * t2) * q.y + (t3 - t2) * len * q.slope;
    }
    // Has to follow the loop, which also writes these entries.
    d[1] = -0.0019591f;
    d[2] = -0.0039192f;
    d[254] = 0.0013072f;
    d[255] = 0.0f;
}

}  // namespace

void s_Y3V1_univ_1a(float* curve, int32_t size, float strength) {
    buildY3(curve, size, strength, [](int32_t, float e, float) {
        // The tangent runs from 0 to 1 and lies above e in the lower half, below it in the upper.
        // Taking twice the difference away turns that into an S shape: e = 0.25 gives s of about
        // 0.293 and a result of about 0.164.
        const float s = std::tan(e * 3.1415925f * 0.5f - 0.7853981f) * 0.5f + 0.5f;
        return e - 2.0f * (s - e);
    });
}

void s_Y3V2_univ_1a(float* curve, int32_t size, float strength) {
    buildY3(curve, size, strength, [](int32_t, float e, float) {
        // 1.63185 is the tangent at the ends of the widened angle range, so dividing by it brings
        // s back to 0..1.
        const float s =
            (std::tan((e * 3.1415925f * 0.5f - 0.7853981f) * 1.3f) + 1.63185f) / 1.63185f * 0.5f;
        return e + (e - s);
    });
}

void s_Y3V3_univ_1a(float* curve, int32_t size, float strength) {
    buildY3(curve, size, strength, [](int32_t i, float e, float last) {
        // Twice the tangent's difference from e, with the sign turned; full applies all of it and
        // half applies half.
        const float f = (std::tan(e * 1.5707963f - 0.7853981f) * 0.5f + 0.5f - e) * -2.0f;
        const float full = e + f;
        const float half = e + f * 0.5f;
        // The blend weight is laid out on the 256-entry scale.
        const float x = static_cast<float>(i) * 255.0f / last;
        float d;
        // Rises from 0 to 1 over the first 48 units, stays at 1 and falls back to 0 over the last
        // 48. At x = 24 the weight is 0.5, so three quarters of f is applied.
        if (x <= 48.0f)
            d = x / 48.0f;
        else if (x < 207.0f)
            d = 1.0f;
        else
            d = 1.0f - (x - 207.0f) / 48.0f;
        return full * d + half * (1.0f - d);
    });
}

void s_Y3V4_univ_1a(float* curve, float strength) {
    if (!curve) return;
    float d[256];
    y3v4Offsets(d);
    // Strength scales the offset before the clamp here. At strength 1, entry 51 becomes 0.2 -
    // 0.0771 = 0.1229, a gain of about 0.61.
    for (int i = 0; i < 256; ++i)
        curve[i] = clamp01(static_cast<float>(i) / 255.0f + strength * d[i]);
    curve[0] = 1.0f;
    for (int i = 1; i < 256; ++i) curve[i] = 255.0f * curve[i] / static_cast<float>(i);
}
