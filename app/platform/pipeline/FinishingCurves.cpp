/*
 * Builds 256-entry tone curves and runs pixels through them. Alloc1DLut8 makes one tool's curve
 * from a power function, a Bezier curve or a fixed table; allocFinishing1DLut8 chains the tools of
 * a layer into a single curve, so the pixels are walked once however many tools are on.
 * applyFinishingCurves wraps plain amounts in a temporary layer to use that path, while applyEV
 * goes straight to the power curve. All pixel work ends in applyCurves, which looks 8-bit samples
 * up directly and widens the curves to 65536 entries for 16-bit ones.
 */
#include "FinishingCurves.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "LayerMasks.h"
#include "PlatformNumeric.h"

// The curve that type 8 reaches at amount 100; Alloc1DLut8 scales its distance from the identity
// for other amounts.
const uint8_t gPositiveContrast[256] = {
    0,   1,   2,   2,   3,   4,   5,   6,   6,   7,   8,   9,   10,  10,  11,  12,  13,  14,  14,
    15,  16,  17,  18,  19,  20,  20,  21,  22,  23,  24,  25,  25,  26,  27,  28,  29,  30,  31,
    32,  33,  34,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  46,  47,  48,
    49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  65,  66,  67,
    68,  69,  70,  71,  72,  73,  74,  76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  86,  87,
    88,  90,  91,  92,  93,  94,  95,  96,  97,  98,  100, 101, 102, 103, 104, 105, 106, 108, 109,
    110, 111, 112, 113, 114, 116, 117, 118, 119, 120, 122, 123, 124, 125, 126, 128, 129, 130, 131,
    132, 134, 135, 136, 137, 138, 140, 141, 142, 143, 144, 145, 147, 148, 149, 150, 151, 153, 154,
    155, 156, 157, 158, 159, 161, 162, 163, 164, 165, 166, 167, 168, 169, 171, 172, 173, 174, 175,
    176, 177, 178, 179, 180, 181, 182, 183, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195,
    196, 197, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214,
    215, 216, 217, 218, 218, 219, 220, 221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 230, 231,
    232, 233, 234, 235, 236, 237, 237, 238, 239, 240, 241, 242, 243, 243, 244, 245, 246, 247, 248,
    248, 249, 250, 251, 252, 253, 253, 254, 255};

namespace {

// Curves come from malloc, so they must be released with free and not with delete.
struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Curve = std::unique_ptr<uint8_t, FreeDeleter>;

uint8_t* allocIdentity() {
    uint8_t* curve = static_cast<uint8_t*>(std::malloc(256));
    if (curve) {
        for (int x = 0; x < 256; ++x) curve[x] = static_cast<uint8_t>(x);
    }
    return curve;
}

// y = 255 (x/255)^p for F > 0, else 255 - 255 ((255 - x)/255)^p, with p = |F| / 20.
void powerCurve(uint8_t* curve, double F) {
    // |F| = 20 gives p = 1, the identity, and larger values bend further. F = 40 darkens, taking
    // 128 to 64; F = -40 brightens, taking 128 to 191. F = 0 would turn the whole curve black, and
    // neither caller passes it.
    const double p = std::fabs(F) / 20;
    for (int x = 0; x < 256; ++x) {
        const double y =
            F > 0 ? 255 * std::pow(x / 255.0, p) : 255 - 255 * std::pow((255 - x) / 255.0, p);
        curve[x] = static_cast<uint8_t>(std::max(0, std::min(255, truncToInt(y))));
    }
}

// Sets the end points and two control points of a Bezier curve in the unit square. For types 2 to
// 6 the sign of amount picks the shape, param bends it, and the size of amount only decides how
// much of it is blended in at the end. Type 7 instead puts amount into the control points
// themselves.
void bezierCurve(uint8_t* curve, int type, int amount, int param) {
    const int P = std::min(std::max(param, 0), 100);
    // param 0..100 becomes D 0..0.25 and D4 0..1, so the constants below give the values at param
    // 0 and their growth up to param 100.
    const float D = P / 100.0f * 0.25f;
    const float D4 = 4 * D;
    const bool up = amount > 0;
    float x1 = 0, y1 = 0, ex = 1, ey = 1, c1x = 0, c1y = 0, c2x = 0, c2y = 0;
    switch (type) {
        case 2:
            if (up) {
                c1x = 0.5f, c1y = 0, c2x = 0.5f, c2y = 0.97f;
            } else {
                c1x = 0, c1y = 0.5f, c2x = 0.97f, c2y = 0.5f;
            }
            break;
        case 3:
            if (up) {
                const float q = (2 * D + 1) * (2 * D + 1);
                // Ends on the diagonal, so the curve meets the identity there. With param 10, D is
                // 0.025 and the end lies at 0.525.
                ex = ey = D + 0.5f;
                c1x = 0.16f * q, c1y = 0.34f * q;
                c2x = c2y = 2 * D + 0.15f;
            } else {
                ex = ey = 0.38f * D4 + 0.4f;
                c1x = 0.65f * D4 + 0.1f, c1y = 0;
                c2x = 0.59f * D4, c2y = 0;
            }
            break;
        case 4:
            if (up) {
                ex = ey = 0.8f + 0.2f * D4;
                c1x = D + 0.25f, c1y = 0.5f + 0.5f * D4;
                c2x = c2y = 0.12f + 0.73f * D4;
            } else {
                ex = ey = 0.96f;
                c1x = 0.53f * D4 + 0.25f, c1y = 0;
                c2x = 0.48f * D4, c2y = 0;
            }
            break;
        case 5:
            if (up) {
                const float f = 0.25f + 0.47f * D4;
                // Output reaches full white before input does: param 70 gives D4 = 0.7 and an end
                // at x = 0.834.
                ex = 0.54f + 0.42f * D4, ey = 1;
                c1x = c1y = f;
                c2x = f, c2y = 1;
            } else {
                const float g = 0.25f + 0.62f * D4;
                c1x = c1y = g;
                c2x = 0.57f + 0.1f * D4, c2y = 0.26f * D4;
            }
            break;
        case 6:
            if (up) {
                const float h = 0.66f + 0.14f * D4;
                // Starts on the diagonal at 0.53, so the bend belongs to the upper part of the
                // range.
                x1 = y1 = 0.53f;
                ex = 0.8f + 0.15f * D4, ey = 1;
                c1x = c1y = h;
                c2x = 0.66f + 0.22f * D4, c2y = 1;
            } else {
                const float k = 0.77f + 0.09f * D4;
                x1 = y1 = 0.48f + 0.27f * D4;
                c1x = c1y = k;
                c2x = 0.88f + 0.03f * D4, c2y = 0.58f + 0.18f * D4;
            }
            break;
        case 7: {
            // 10000 is neutral: e = 1 puts both control points at (1, 1), on the diagonal. Amount
            // 20000 gives e = 2 and a first control point at (0.5, 1); param then slides the
            // second from there towards (1, 1).
            const float e = amount / 10000.0f;
            if (e > 1) {
                c1x = 1 / e, c1y = 1;
                c2x = (1 - 1 / e) * P / 100.0f + 1 / e, c2y = 1;
            } else {
                c1x = 1, c1y = e;
                c2x = 1, c2y = (1 - e) * P / 100.0f + e;
            }
            break;
        }
        // Both control points stay on the start point, which describes the straight diagonal.
        default:
            break;
    }
    drawBezierCurve(curve, x1, y1, ex, ey, c1x, c1y, c2x, c2y);
    // Below 100 in size, the amount is a percentage of the way from the identity: an entry of 80
    // at x = 60 becomes 70 at amount 50 or -50. From 100 up the curve is used whole and is not
    // exaggerated. Type 7 has already used its amount.
    if (type != 7 && amount >= -99 && amount <= 99) {
        const double share = std::abs(amount) / 100.0;
        for (int x = 0; x < 256; ++x)
            curve[x] = static_cast<uint8_t>(truncToInt(x + (curve[x] - x) * share));
    }
}

// Replaces every entry of `curve` by step[entry].
void compose(uint8_t* curve, const uint8_t* step) {
    for (int x = 0; x < 256; ++x) curve[x] = step[curve[x]];
}

// stride is in bytes for both sample sizes. The tables must cover every value of Sample, 256 or
// 65536 entries, since lookups are not checked. A fourth sample is skipped, so alpha keeps its
// value.
template <typename Sample, typename Table>
void applyTables(uint8_t* pixels, int stride, int width, int height, bool hasAlpha, const Table* t0,
                 const Table* t1, const Table* t2) {
    const int step = hasAlpha ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        Sample* p = reinterpret_cast<Sample*>(pixels + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x, p += step) {
            p[0] = t0[p[0]];
            p[1] = t1[p[1]];
            p[2] = t2[p[2]];
        }
    }
}

bool applyCurves(uint8_t* pixels, int stride, int width, int height, bool is16, bool hasAlpha,
                 const uint8_t* c0, const uint8_t* c1, const uint8_t* c2) {
    if (!pixels || !c0 || !c1 || !c2 || width <= 0 || height <= 0) return false;
    if (!is16) {
        applyTables<uint8_t>(pixels, stride, width, height, hasAlpha, c0, c1, c2);
        return true;
    }
    // The same pointer passed for several channels is widened once and shared. The vectors must
    // live until applyTables returns, because t1 and t2 point into them.
    std::vector<uint16_t> w0(65536), w1, w2;
    widenCurve16(c0, w0.data());
    const uint16_t* t1 = w0.data();
    const uint16_t* t2 = w0.data();
    if (c1 != c0) {
        w1.resize(65536);
        widenCurve16(c1, w1.data());
        t1 = w1.data();
    }
    if (c2 != c0) {
        w2.resize(65536);
        widenCurve16(c2, w2.data());
        t2 = w2.data();
    }
    applyTables<uint16_t>(pixels, stride, width, height, hasAlpha, w0.data(), t1, t2);
    return true;
}

}  // namespace

void widenCurve16(const uint8_t* curve, uint16_t* wide) {
    for (int i = 0; i < 256; ++i) {
        const int next = curve[i < 255 ? i + 1 : 255];  // the last row stays flat
        const int diff = next - curve[i];
        for (int j = 0; j < 256; ++j) {
            // Interpolates towards the next entry and reaches it at j = 255. With entries 120 and
            // 122 at i = 100 and 101, sample 25727 (j = 127) gives 256 * 120 + 2 * 128 = 30976,
            // halfway between the two. A falling curve works too, with a negative diff.
            const int v = 256 * curve[i] + diff * (j + 1);
            wide[256 * i + j] = static_cast<uint16_t>(std::max(0, std::min(65535, v)));
        }
    }
}

uint8_t* Alloc1DLut8(int type, int amount, int param) {
    uint8_t* curve = allocIdentity();
    if (!curve || amount == 0) return curve;
    switch (type) {
        case 1:
            // Amount 20 gives F = -40 and amount -20 gives F = 40, so every 20 units add 1 to the
            // exponent. Positive amounts brighten, negative ones darken.
            powerCurve(curve, static_cast<double>(amount < 1 ? 40 : 0) - amount - 20);
            break;
        case 8: {
            // Negative amounts leave the identity. Up to 200 the distance is stretched past the
            // table, which is why the result is clamped: where the table is 10 above x, amount 50
            // adds 5 and amount 200 adds 20.
            if (amount <= 0) break;
            const double share = std::min(amount, 200) / 100.0;
            for (int x = 0; x < 256; ++x)
                curve[x] = static_cast<uint8_t>(
                    std::max(0, std::min(255, truncToInt(x + (gPositiveContrast[x] - x) * share))));
            break;
        }
        default:
            bezierCurve(curve, type, amount, param);
            break;
    }
    return curve;
}

// A null layer or a disabled finishing group gives the identity; null comes back only when an
// allocation fails.
uint8_t* allocFinishing1DLut8(const LMVParams* layer, int, int, int highlightsParam) {
    uint8_t* curve = allocIdentity();
    if (!curve || !layer || !layer->bGroupFinishing) return curve;
    // The order of the rows is the order of the tools and changes the result, since each one looks
    // up the output of those before it. If exposure takes 100 to 150, contrast is read at 150.
    const struct {
        bool on;
        int type;
        int amount;
        int param;
    } steps[] = {
        {layer->bFinishExposure, 1, layer->iFinishExposure, 0},
        {layer->bFinishContrast, 2, layer->iFinishContrast, 0},
        {layer->bFinishShadows, 4, layer->iFinishShadows, 1},
        {layer->bFinishBlacks, 3, layer->iFinishBlacks, 10},
        {layer->bFinishWhites, 6, layer->iFinishWhites, 100},
        {layer->bFinishHighlights, 5, layer->iFinishHighlights, highlightsParam},
        {layer->bFinishPositiveContrast, 8, layer->iFinishPositiveContrast, 0},
    };
    for (const auto& s : steps) {
        if (!s.on) continue;
        Curve step(Alloc1DLut8(s.type, s.amount, s.param));
        if (!step) {
            // curve is a raw pointer here, so it has to be freed by hand before leaving.
            std::free(curve);
            return nullptr;
        }
        compose(curve, step.get());
    }
    return curve;
}

bool applyEV(uint8_t* pixels, int stride, int width, int height, bool is16, int, bool hasAlpha,
             int ev) {
    // ev sits on the scale of powerCurve's F, with 20 and -20 as the neutral settings. Beyond them
    // F equals ev: ev 40 gives t = -20 and F = 20 + 20 = 40.
    const int s = ev > 0 ? 20 : -20;
    // Computed in 64 bits, because subtracting an ev near the smallest int would overflow an int.
    const long long t = static_cast<long long>(s) - ev;
    if (t == 0) return true;
    Curve curve(allocIdentity());
    // True is returned on this path as well, with the pixels unchanged, so the result does not
    // tell whether a curve was applied.
    if (!curve) return true;
    powerCurve(curve.get(), static_cast<double>(t > 0 ? -20 : 20) - static_cast<double>(t));
    applyCurves(pixels, stride, width, height, is16, hasAlpha, curve.get(), curve.get(),
                curve.get());
    return true;
}

bool applyFinishingCurves(uint8_t* pixels, int stride, int width, int height, bool is16, int,
                          bool hasAlpha, int exposure, int contrast, int shadows, int blacks,
                          int whites, int highlights, int positiveContrast) {
    // Leaving early also keeps 16-bit pixels exact: even an identity curve, once widened, would
    // turn sample 100 into 101.
    if (!exposure && !contrast && !shadows && !blacks && !whites && !highlights &&
        !positiveContrast)
        return true;
    std::unique_ptr<LMVParams> layer(new LMVParams);
    // Must come before the tool calls; it leaves every other field of the layer at zero.
    std::memset(layer.get(), 0, sizeof(LMVParams));
    layer->bGroupFinishing = true;
    // Each tool is on exactly when its amount is not 0.
    auto tool = [](bool& on, int32_t& field, int amount) {
        field = amount;
        on = amount != 0;
    };
    tool(layer->bFinishExposure, layer->iFinishExposure, exposure);
    tool(layer->bFinishContrast, layer->iFinishContrast, contrast);
    tool(layer->bFinishShadows, layer->iFinishShadows, shadows);
    tool(layer->bFinishBlacks, layer->iFinishBlacks, blacks);
    tool(layer->bFinishWhites, layer->iFinishWhites, whites);
    tool(layer->bFinishHighlights, layer->iFinishHighlights, highlights);
    tool(layer->bFinishPositiveContrast, layer->iFinishPositiveContrast, positiveContrast);
    Curve curve(allocFinishing1DLut8(layer.get(), 0, 0, 70));
    if (curve)
        applyCurves(pixels, stride, width, height, is16, hasAlpha, curve.get(), curve.get(),
                    curve.get());
    return true;
}

// If a curve or the pixel pointer is null, or a size is not positive, the pixels stay as they are
// and the caller is not told.
void Apply1DLuts(uint8_t* pixels, int stride, int width, int height, bool is16, int, bool hasAlpha,
                 const uint8_t* curve0, const uint8_t* curve1, const uint8_t* curve2) {
    applyCurves(pixels, stride, width, height, is16, hasAlpha, curve0, curve1, curve2);
}
