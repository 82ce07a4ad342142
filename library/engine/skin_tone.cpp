#include "skin_tone.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "pixel_steps.h"
#include "workers.h"

namespace {

const double kPi = 3.14159265358979323846;

// Whether green over red is inside the skin range (the first test of adjust).
inline bool skinRatio(float g) {
    return g > 0.35f && g < 0.85f;
}

inline int index(float v, int last) {
    if (!(v > 0.0f)) return 0;
    return v >= static_cast<float>(last) ? last : static_cast<int>(v);
}

// Blue above green by up to this much can pass the blue test (64 / 255 is above its 0.2).
constexpr int kBlueExcessLimit = 64;

// The pixels of a skin pass; pixelStep and rowStride in samples.
struct SkinRegion {
    int32_t rows, columns, pixelStep, rowStride;
};

struct SkinTables8 {
    static constexpr int32_t kRedFloor = 128;
    static const SkinTables8& get();
    bool skinGreen(int32_t R, int32_t G) const { return G >= greenLow[R] && G <= greenHigh[R]; }
    void adjustPixel(int32_t R, int32_t G, uint8_t* g, uint8_t* b, float strength) const;
    float bb[256];
    float bc[104];
    float bd[102];
    // Greens outside greenLow[R]..greenHigh[R] fail skinRatio for red R (empty: low > high).
    int16_t greenLow[256];
    int16_t greenHigh[256];
    // For red R and green G inside the range: 1 - (0.35 t + 0.65) with t the ratio weight of
    // G / R, at shade[shadeStart[R] + G - greenLow[R]].
    int32_t shadeStart[256];
    std::vector<float> shade;
    // Blue weight o by red minus green and blue minus green (1..63), or -1 where blue fails.
    float blueWeight[256][kBlueExcessLimit];
    // trunc(0.77 R) and trunc(0.6 R).
    float targetGreen[256];
    float targetBlue[256];
    SkinTables8() {
        for (int r = 0; r < 256; ++r) {
            greenLow[r] = 256;
            greenHigh[r] = -1;
            for (int g = 0; r > 0 && g < 256; ++g)
                if (skinRatio(static_cast<float>(g) / static_cast<float>(r))) {
                    greenLow[r] = static_cast<int16_t>(std::min<int>(greenLow[r], g));
                    greenHigh[r] = static_cast<int16_t>(g);
                }
        }
        for (int v = 0; v < 256; ++v)
            bb[v] = v <= 127   ? 0.0f
                    : v >= 191 ? 1.0f
                               : static_cast<float>((1.0 - std::cos(kPi * (v - 127) / 64.0)) / 2.0);
        for (int i = 0; i < 104; ++i)
            bc[i] = i <= 100 ? static_cast<float>((1.0 + std::cos(kPi * i / 100.0)) / 2.0) : 0.0f;
        for (int i = 0; i < 102; ++i)
            bd[i] = (i < 35 || (i >= 86 && i <= 100)) ? 1.0f
                    : i <= 85
                        ? static_cast<float>((1.0 + std::cos(2.0 * kPi * (i - 35) / 50.0)) / 2.0)
                        : 0.0f;
        for (int r = 0; r < 256; ++r) {
            shadeStart[r] = static_cast<int32_t>(shade.size());
            for (int g = greenLow[r]; g <= greenHigh[r]; ++g) {
                const float t =
                    bd[index(100.0f * (static_cast<float>(g) / static_cast<float>(r)), 101)];
                shade.push_back(1.0f - (0.35f * t + 0.65f));
            }
            targetGreen[r] = std::trunc(0.77f * static_cast<float>(r));
            targetBlue[r] = std::trunc(0.6f * static_cast<float>(r));
        }
        for (int d = 0; d < 256; ++d)
            for (int e = 0; e < kBlueExcessLimit; ++e) {
                const float rg = static_cast<float>(d);
                blueWeight[d][e] =
                    static_cast<float>(-e) / rg > -0.2f
                        ? bc[index(100.0f * (static_cast<float>(e) / rg) / 0.2f, 103)]
                        : -1.0f;
            }
    }
};

const SkinTables8& tables8() {
    static const SkinTables8 tables;
    return tables;
}

// Truncates a blended level into 0..limit; NaN keeps the old level.
inline int32_t toLevel(float v, int32_t old, int32_t limit) {
    if (v != v) return old;
    if (v <= 0.0f) return 0;
    if (v >= static_cast<float>(limit)) return limit;
    return static_cast<int32_t>(v);
}

// One pixel, left alone unless it is skin-like; redWeight is the red table's entry.
// The tables of the skin rule at one sample size: blue weights and ratio weights with their
// last indices, and the largest level.
struct SkinRule {
    const float* blueTable;
    int blueLast;
    const float* ratioTable;
    int ratioLast;
    int32_t limit;
};

template <typename Sample>
void adjust(int32_t R, Sample* green, Sample* blue, float redWeight, const SkinRule& rule,
            float strength) {
    const float* const blueTable = rule.blueTable;
    const float* const ratioTable = rule.ratioTable;
    const int blueLast = rule.blueLast, ratioLast = rule.ratioLast;
    const int32_t limit = rule.limit;
    int32_t G = *green, B = *blue;
    float g = static_cast<float>(G) / static_cast<float>(R);
    if (!skinRatio(g)) return;
    float rg = static_cast<float>(R - G);
    if (!(static_cast<float>(G - B) / rg > -0.2f)) return;
    float o = 1.0f;
    if (B > G) o = blueTable[index(100.0f * (static_cast<float>(B - G) / rg) / 0.2f, blueLast)];
    float t = ratioTable[index(100.0f * g, ratioLast)];
    float v = o * redWeight * (1.0f - (0.35f * t + 0.65f)) * strength;
    float targetG = std::trunc(0.77f * static_cast<float>(R));
    float targetB = std::trunc(0.6f * static_cast<float>(R));
    int32_t newG = toLevel(v * targetG + (1.0f - v) * static_cast<float>(G), G, limit);
    int32_t newB = toLevel(v * targetB + (1.0f - v) * static_cast<float>(B), B, limit);
    *green = static_cast<Sample>(newG);
    *blue = static_cast<Sample>(newB);
}

struct SkinTables16 {
    static constexpr int32_t kRedFloor = 32768;
    static const SkinTables16& get();
    bool skinGreen(int32_t R, int32_t G) const {
        return G >= greenLow[R - 32769] && G <= greenHigh[R - 32769];
    }
    void adjustPixel(int32_t R, int32_t, uint16_t* g, uint16_t* b, float strength) const;
    std::vector<float> red;
    float blue[100];
    // For red 32769 + i, the greens G with skinRatio(G / R) are greenLow[i]..greenHigh[i]. G / R
    // rounds monotonically in G, so they are one interval.
    std::vector<int32_t> greenLow;
    std::vector<int32_t> greenHigh;
    SkinTables16() : red(65536), greenLow(32767), greenHigh(32767) {
        const float pi = static_cast<float>(kPi);
        for (int v = 0; v < 65536; ++v) {
            if (v <= 32767) {
                red[v] = 0.0f;
            } else if (v <= 49151) {
                float c = std::cos(pi * static_cast<float>(49151 - v) / 32768.0f);
                red[v] = c * c;
            } else {
                red[v] = 1.0f;
            }
        }
        for (int i = 0; i < 100; ++i) {
            float c = std::cos(pi * static_cast<float>(i) / 200.0f);
            blue[i] = c * c;
        }
        // The first green in 0..65536 whose ratio passes `above`, searched from near share * r.
        const auto firstGreen = [](int32_t r, float share, auto above) {
            const auto passes = [&](int32_t g) {
                return g > 65535 || above(static_cast<float>(g) / static_cast<float>(r));
            };
            int32_t g = std::min(static_cast<int32_t>(share * static_cast<float>(r)), 65536);
            while (g > 0 && passes(g - 1)) --g;
            while (!passes(g)) ++g;
            return g;
        };
        for (int32_t r = 32769; r < 65536; ++r) {
            greenLow[r - 32769] = firstGreen(r, 0.35f, [](float g) { return g > 0.35f; });
            greenHigh[r - 32769] = firstGreen(r, 0.85f, [](float g) { return !(g < 0.85f); }) - 1;
        }
    }
};

const SkinTables16& tables16() {
    static const SkinTables16 tables;
    return tables;
}

const SkinTables8& SkinTables8::get() {
    return tables8();
}

const SkinTables16& SkinTables16::get() {
    return tables16();
}

// The rule of adjust with its quotients read from the tables.
inline void SkinTables8::adjustPixel(int32_t R, int32_t G, uint8_t* g, uint8_t* b,
                                     float strength) const {
    const int32_t B = *b;
    float o = 1.0f;
    if (B > G) {
        if (B - G >= kBlueExcessLimit) return;
        o = blueWeight[R - G][B - G];
        if (o < 0.0f) return;
    }
    const float v = o * bb[R] * shade[shadeStart[R] + G - greenLow[R]] * strength;
    *g = static_cast<uint8_t>(
        toLevel(v * targetGreen[R] + (1.0f - v) * static_cast<float>(G), G, 255));
    *b = static_cast<uint8_t>(
        toLevel(v * targetBlue[R] + (1.0f - v) * static_cast<float>(B), B, 255));
}

inline void SkinTables16::adjustPixel(int32_t R, int32_t, uint16_t* g, uint16_t* b,
                                      float strength) const {
    adjust<uint16_t>(R, g, b, red[R], {blue, 99, tables8().bd, 100, 65535}, strength);
}

}  // namespace

const float* SkinToneRedWeights8() {
    return tables8().bb;
}
const float* SkinToneBlueWeights8() {
    return tables8().bc;
}
const float* SkinToneRatioWeights8() {
    return tables8().bd;
}

void SkinTonePixelPlain8(uint8_t r, uint8_t* g, uint8_t* b, float strength) {
    const SkinTables8& t = tables8();
    if (r < 129) return;
    adjust<uint8_t>(r, g, b, t.bb[r], {t.bc, 103, t.bd, 101, 255}, strength);
}

void SkinTonePixelPlain16(uint16_t r, uint16_t* g, uint16_t* b, float strength) {
    const SkinTables16& t = tables16();
    if (r <= 32768) return;
    adjust<uint16_t>(r, g, b, t.red[r], {t.blue, 99, tables8().bd, 100, 65535}, strength);
}

namespace {

// One skin pass: pixels above the tables' red floor whose green is skin-like for their red go
// through the tables' rule.
template <typename Tables, typename Sample>
void skinPass(const Sample* red, Sample* green, Sample* blue, const SkinRegion& region,
              float strength) {
    if (!red || !green || !blue) return;
    const Tables& t = Tables::get();
    // Locals: the sample stores could otherwise alias the region's fields.
    const int32_t rows = region.rows, columns = region.columns, rowStride = region.rowStride;
    withPixelStep(region.pixelStep, [&](auto step) {
        for (int32_t y = 0; y < rows; ++y) {
            const ptrdiff_t row = static_cast<ptrdiff_t>(y) * rowStride;
            const Sample* r = red + row;
            Sample* g = green + row;
            Sample* b = blue + row;
            for (int32_t x = 0; x < columns; ++x) {
                const ptrdiff_t at = x * step;
                const int32_t R = r[at];
                // Most pixels are left alone: their path is kept the straight one.
                if (__builtin_expect(R <= Tables::kRedFloor, 1)) continue;
                const int32_t G = g[at];
                if (!t.skinGreen(R, G)) continue;
                t.adjustPixel(R, G, g + at, b + at, strength);
            }
        }
    });
}

}  // namespace

// Its scan of the pixels left alone is a loop of a few instructions whose speed depends on
// where it falls in the cache lines: the function starts on a line of its own.
__attribute__((aligned(64))) void sdf_modi_skin_ia8(const uint8_t* red, uint8_t* green,
                                                    uint8_t* blue, int32_t rows, int32_t columns,
                                                    int32_t pixelStep, int32_t rowStride,
                                                    float strength) {
    skinPass<SkinTables8>(red, green, blue, {rows, columns, pixelStep, rowStride}, strength);
}

void sdf_modi_skin_ia16(const uint16_t* red, uint16_t* green, uint16_t* blue, int32_t rows,
                        int32_t columns, int32_t pixelStep, int32_t rowStride, float strength) {
    skinPass<SkinTables16>(red, green, blue, {rows, columns, pixelStep, rowStride}, strength);
}
