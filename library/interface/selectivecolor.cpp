/*
 * Shifts hue, saturation and lightness of the pixels that fall in chosen hue ranges.
 * applySelectiveColor adds each adjustment into three tables with one entry per degree, plus a
 * mask of the degrees touched. doSelectiveColorHSL then converts each pixel, interpolates the
 * tables at its hue and writes it back in place, leaving unmasked hues alone. RGB2HSV and HSV2RGB
 * exchange hue in degrees with HSL saturation and lightness in 0..1, whereas RGB2HSV_ returns the
 * last two as percentages.
 */
#include "selectivecolor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The table code also uses 360 and 359 literally, so the size can't be changed here alone.
constexpr int kHues = 360;

// Hue in degrees, single precision, from the sector rule; also the saturation of the value
// form.
float hueOf(int R, int G, int B, int mx, int mn) {
    float value;
    // Callers must rule out grey first, since equal maximum and minimum would divide by zero.
    const float range = static_cast<float>(mx - mn);
    if (R >= G && R >= B)
        value = static_cast<float>(G - B) / range;
    else if (mx == G)
        value = static_cast<float>(B - R) / range + 2.0f;
    else
        value = static_cast<float>(R - G) / range + 4.0f;
    // Adding a full turn keeps reds that lean to blue positive: 255, 0, 128 gives -30.1 and so
    // 329.9 degrees.
    return std::fmod(value * 60.0f + 360.0f, 360.0f);
}

// Truncation limited to 0..255 (values at or below 0 give 0, 256 or more give 255).
int limitByte(double v) {
    // Written as a negated test so that NaN also gives 0 rather than reaching the integer cast.
    if (!(v > 0.0)) return 0;
    if (v >= 256.0) return 255;
    return static_cast<int>(v);
}

int roundByte(float v) {
    if (!(v > 0.0f)) return 0;
    float r = std::round(v);
    return r >= 255.0f ? 255 : static_cast<int>(r);
}

int32_t clampFloor(float v, float low, float high) {
    // Floors rather than truncates, so negative values move away from zero: -2.5 becomes -3.
    return static_cast<int32_t>(std::floor(std::clamp(v, low, high)));
}

// A format outside 0..7 decodes as 8-bit with three channels and red first.
void decodeFlags(int format, int32_t& is16, int32_t& bgr, int32_t& alpha) {
    is16 = format == 3 || format == 4 || format == 6 || format == 7;
    bgr = format == 0 || format == 3 || format == 4 || format == 5;
    alpha = format == 2 || format == 4 || format == 5 || format == 7;
}

}  // namespace

extern "C" {

// Goes through the HSV value and saturation to reach HSL. For 200, 100, 100 the value is 0.784 and
// s is 0.5, so the lightness is 0.784 * 0.75 = 0.588 and the saturation 0.196 / 0.412 = 0.476.
void RGB2HSV(int32_t R, int32_t G, int32_t B, double* hue, double* saturation, double* lightness) {
    const int mx = std::max({R, G, B}), mn = std::min({R, G, B});
    const double V = mx / 255.0;
    double h = 0, s = 0;
    // Grey keeps hue and saturation 0; the test also keeps black from dividing by a zero maximum.
    if (mx != mn) {
        s = 1.0 - static_cast<double>(mn) / mx;
        h = hueOf(R, G, B, mx, mn);
    }
    const double Lt = V * (1.0 - s / 2.0);
    double Sh = 0;
    // Close to black or white the divisor nears zero, so the saturation is set to 0.
    if (!(Lt < 0.00001 || 1.0 - Lt < 0.00001)) Sh = (V - Lt) / std::min(Lt, 1.0 - Lt);
    *hue = h;
    *saturation = Sh;
    *lightness = Lt;
}

// Reverses RGB2HSV only approximately, because hue, saturation and value are first cut to byte
// steps; one hue step is about 1.4 degrees. Hue 120 gives x = 85, e = 510 and y = 2, the start of
// the green sector.
void HSV2RGB(int32_t* R, int32_t* G, int32_t* B, double hue, double saturation, double lightness) {
    const double V = lightness + saturation * std::min(lightness, 1.0 - lightness);
    // HSV saturation scaled to 0..255; black has no ratio to take, hence the zero case.
    const double Sv = V == 0.0 ? 0.0 : 2.0 * (1.0 - lightness / V) * 255.0;
    const int vq = limitByte(V * 255.0);
    const int sq = limitByte(Sv);
    const double x = hue * 255.0 / 360.0;
    int e;
    if (!(x > 0.0))
        e = 0;
    else if (x >= 256.0)
        e = 1530;
    else
        e = static_cast<int>(x) * 6;
    // Without saturation the hue has no effect, and all channels equal the value.
    if (sq == 0) {
        *R = *G = *B = vq;
        return;
    }
    const float y = static_cast<float>(e) / 255.0f;
    const int sector = static_cast<int>(std::floor(y));
    const float f = y - static_cast<float>(sector);
    const float ms = static_cast<float>(sq) / 255.0f;
    const float fv = static_cast<float>(vq);
    // The three levels besides the full value: pp is the floor, q falls across the sector and t
    // rises.
    const int pp = roundByte((1.0f - ms) * fv);
    const int q = roundByte((1.0f - ms * f) * fv);
    const int t = roundByte((1.0f - (1.0f - f) * ms) * fv);
    // Hue 360 gives y = 6, which the remainder wraps back to the red sector.
    switch (sector % 6) {
        case 0:
            *R = vq;
            *G = t;
            *B = pp;
            break;
        case 1:
            *R = q;
            *G = vq;
            *B = pp;
            break;
        case 2:
            *R = pp;
            *G = vq;
            *B = t;
            break;
        case 3:
            *R = pp;
            *G = q;
            *B = vq;
            break;
        case 4:
            *R = t;
            *G = pp;
            *B = vq;
            break;
        default:
            *R = vq;
            *G = pp;
            *B = q;
            break;
    }
}

void RGB2HSV_(int32_t R, int32_t G, int32_t B, double* hue, double* saturation, double* lightness) {
    const double r = R / 255.0, g = G / 255.0, b = B / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double l = (mx + mn) / 2.0;
    double h = 0, s = 0;
    if (mx != mn) {
        // Both forms divide by the largest range possible at this lightness; from 0.5 upwards that
        // is 2 - mx - mn.
        s = l < 0.5 ? (mx - mn) / (mx + mn) : (mx - mn) / (1.0 - std::fabs(2.0 * l - 1.0));
        h = hueOf(R, G, B, std::max({R, G, B}), std::min({R, G, B}));
    }
    *hue = h;
    *saturation = s * 100.0;
    *lightness = l * 100.0;
}

bool betweenAngles(float a, float b, float c) {
    float d1 = c - a;
    if (d1 > 180.0f) d1 = c - a - 360.0f;
    float d2 = c - b;
    if (d2 > 180.0f) d2 = c - b - 360.0f;
    return (d1 < 0 && d2 > 0) || (d1 > 0 && d2 < 0);
}

float floatmod(float x, float y) {
    return std::fmod(x, y);
}

// The four corners form a ramp around the hue circle. Kind 0 crosses zero: it rises from 330 to 0,
// holds to 50 and fades out at 60. Any other kind leaves the entry zeroed, and applySelectiveColor
// skips such an entry.
SELECTIVECOLOR* fillSelectiveColorPredefined(SELECTIVECOLOR* entry, int32_t saturation,
                                             int32_t kind) {
    std::memset(entry, 0, sizeof *entry);
    if (kind == 0) {
        entry->r = 330, entry->a = 0, entry->m = 50, entry->p = 60;
        entry->S = saturation;
    } else if (kind == 1) {
        entry->r = 105, entry->a = 140, entry->m = 260, entry->p = 300;
        entry->S = saturation;
    }
    return entry;
}

// Adds one trapezoid of weights to the tables and returns its span in degrees, or 0 if the corners
// don't follow each other round the circle. Corners 330, 0, 50, 60 become offsets A = 30, M = 80,
// P = 90 from r; at j = 85 the weight is 1 - 5/10 = 0.5, stored at degree 56.
int32_t fillHSLLutsInRange(int32_t r, int32_t a, int32_t m, int32_t p, int32_t H, int32_t S,
                           int32_t L, uint8_t* mask, int32_t* hue, int32_t* sat, int32_t* lum) {
    // Angles may come from preset text: bring every one onto the circle first.
    auto circle = [](int32_t v) { return ((v % 360) + 360) % 360; };
    r = circle(r), a = circle(a), m = circle(m), p = circle(p);
    const int32_t A = (a - r + 360) % 360;
    const int32_t M = (m - r + 360) % 360;
    const int32_t P = (p - r + 360) % 360;
    // Strict order also keeps both ramp divisors, A and P - M, above zero.
    if (!(A < M && M < P && A > 0)) return 0;
    for (int32_t j = 0; j < P; ++j) {
        const int32_t k = (r + j + 1) % 360;
        float w;
        if (j < A)
            w = static_cast<float>(j) / static_cast<float>(A);
        else if (j > M)
            w = 1.0f - static_cast<float>(j - M) / static_cast<float>(P - M);
        else
            w = 1.0f;
        // Overlapping ranges add up. The limit applies after each addition, so at the limits the
        // order of entries can change the result.
        hue[k] = clampFloor(w * static_cast<float>(H) + static_cast<float>(hue[k]), -180, 180);
        sat[k] = clampFloor(w * static_cast<float>(S) + static_cast<float>(sat[k]), -100, 100);
        lum[k] = clampFloor(w * static_cast<float>(L) + static_cast<float>(lum[k]), -100, 100);
        mask[k] = 1;
    }
    return P;
}

void doSelectiveColorHSL(uint8_t* pixels, int32_t stride, int32_t width, int32_t height,
                         int32_t is16bit, int32_t isBGR, int32_t hasAlpha, const int32_t* hueLut,
                         const int32_t* satLut, const int32_t* lumLut, const uint8_t* mask) {
    // Eighth powers of 0 to 0.999 in steps of 0.001, built once per call to spare a pow for each
    // pixel.
    float power[1000];
    for (int i = 0; i < 1000; ++i) power[i] = static_cast<float>(std::pow(i * 0.001, 8.0));
    const int channels = hasAlpha ? 4 : 3;
    const int step = is16bit ? channels * 2 : channels;
    for (int32_t y = 0; y < height; ++y) {
        // Widened before multiplying, so the offset of a large image doesn't overflow 32 bits.
        uint8_t* px = pixels + static_cast<ptrdiff_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x, px += step) {
            int c0, c1, c2;
            if (is16bit) {
                // Takes the high byte of each little-endian 16-bit channel; the calculation works
                // on 8 bits.
                c0 = px[1], c1 = px[3], c2 = px[5];
            } else {
                c0 = px[0], c1 = px[1], c2 = px[2];
            }
            const int R = isBGR ? c2 : c0, G = c1, B = isBGR ? c0 : c2;
            double hue, Sh, Lt;
            RGB2HSV(R, G, B, &hue, &Sh, &Lt);
            const int k0 = static_cast<int>(std::floor(hue));
            // The last degree blends into degree 0, closing the circle.
            const int k1 = k0 == 359 ? 0 : k0 + 1;
            // Skipped pixels keep their exact bytes, including the low bytes of 16-bit data. One
            // marked neighbour is enough to process a pixel.
            if (mask[k0] != 1 && mask[k1] != 1) continue;
            // Linear weights between two whole degrees: hue 30.25 takes 0.75 of entry 30 and 0.25
            // of entry 31.
            const float w0 = static_cast<float>(k0 + 1) - static_cast<float>(hue);
            const float w1 = static_cast<float>(hue) - static_cast<float>(k0);
            const float dHue =
                w0 * static_cast<float>(hueLut[k0]) + w1 * static_cast<float>(hueLut[k1]);
            const float dSat =
                w0 * static_cast<float>(satLut[k0]) + w1 * static_cast<float>(satLut[k1]);
            const float dLum =
                w0 * static_cast<float>(lumLut[k0]) + w1 * static_cast<float>(lumLut[k1]);
            // The full turn keeps negative shifts in range: hue 10 shifted by -30 gives 340.
            const float newHue = std::fmod(static_cast<float>(hue) + dHue + 360.0f, 360.0f);
            double g;
            // Fades the change out towards grey, where hue means little. The pieces join: 0.05
            // gives 0.0625, 0.1 gives 0.125, and from 0.2 on the factor is 1.
            if (Sh < 0.1)
                g = Sh * 0.25 / 0.2;
            else if (Sh < 0.2)
                g = (Sh - 0.1) * 1.75 / 0.2 + 0.125;
            else
                g = 1.0;
            const double newSat = std::clamp(Sh + g * 0.01 * dSat, 0.0, 1.0);
            // Lowering lightness blends towards its eighth power, raising it moves away from it.
            // With Lt 0.5 and g 1, -100 gives I = 0.5 and about 0.252; +100 gives I = -0.5 and
            // about 0.748.
            const double I = g * -0.005 * dLum;
            const int index = static_cast<int>(Lt * 1000.0);
            // Full lightness gives index 1000, one past the table; using Lt itself leaves white
            // unchanged.
            const double J = index > 999 ? Lt : power[index];
            const double newLum = Lt * (1.0 - I) + J * I;
            int nR, nG, nB;
            HSV2RGB(&nR, &nG, &nB, newHue, newSat, newLum);
            const int o0 = isBGR ? nB : nR, o2 = isBGR ? nR : nB;
            if (is16bit) {
                // Results go back into the high byte, so 200 is stored as 51200 and the low byte
                // of a changed pixel is 0. Alpha is not written in either depth.
                const uint16_t s0 = static_cast<uint16_t>(o0 << 8),
                               s1 = static_cast<uint16_t>(nG << 8),
                               s2 = static_cast<uint16_t>(o2 << 8);
                std::memcpy(px, &s0, 2);
                std::memcpy(px + 2, &s1, 2);
                std::memcpy(px + 4, &s2, 2);
            } else {
                px[0] = static_cast<uint8_t>(o0);
                px[1] = static_cast<uint8_t>(nG);
                px[2] = static_cast<uint8_t>(o2);
            }
        }
    }
}

void applySelectiveColor(LMVIMAGE* image, const LMVPARAM* parameters) {
    if (!image || !parameters || !image->data || !parameters->core.bSelectiveColor) return;
    std::vector<int32_t> hue(kHues, 0), sat(kHues, 0), lum(kHues, 0);
    std::vector<uint8_t> mask(kHues, 0);
    int32_t total = 0;
    for (const SELECTIVECOLOR& e : parameters->core.selectiveColor) {
        // Skipping neutral entries keeps their degrees unmasked, so those pixels avoid the lossy
        // conversion.
        if (e.H == 0 && e.S == 0 && e.L == 0) continue;
        total += fillHSLLutsInRange(e.r, e.a, e.m, e.p, e.H, e.S, e.L, mask.data(), hue.data(),
                                    sat.data(), lum.data());
    }
    // The spans add up to zero only when no entry had a usable range; the image then stays as it
    // is.
    if (total <= 0) return;
    int32_t is16, bgr, alpha;
    decodeFlags(image->format, is16, bgr, alpha);
    doSelectiveColorHSL(static_cast<uint8_t*>(image->data), image->stride, image->width,
                        image->height, is16, bgr, alpha, hue.data(), sat.data(), lum.data(),
                        mask.data());
}

}  // extern "C"
