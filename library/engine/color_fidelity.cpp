/*
 * Moves each pixel toward a target colour computed by a polynomial lookup over a grid of RGB
 * cells. The exported filters choose a stored set and go through veskorPass, which uses
 * fixed-point arithmetic for 8-bit samples and double precision for 16-bit ones. Both depths share
 * decoded sets and search tables that are filled once, before first use, and only read afterwards
 * by the code here. In 8-bit rows, blocks of 16 pixels come first where layout and knots allow it,
 * and the other pixels follow one by one with a selectable rounding.
 */
#include "color_fidelity.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "planar_vectors.h"

// Cell index along each axis for an 8-bit level. The tables come from the knots of coeffs_full
// alone but serve whichever set is filtered, so that set has to share those knots; otherwise a
// cell and the offset inside it would not belong together.
uint8_t search_Rlut[256];
uint8_t search_Glut[256];
uint8_t search_Blut[256];

namespace {

std::once_flag g_veskorOnce;
s_VeskorCoeffs g_fixed[3];
s_VeskorCoeffsFloat g_float[3];
// The position in this list is also the index into g_fixed and g_float, and entry 0 supplies the
// search tables, so the order matters.
const uint8_t* const g_stored[3] = {coeffs_full, coeffs_vivid, coeffs_diffusion};

// Entry v holds the j with K[j] <= v < K[j + 1]; entry K[n] holds n - 1.
void buildSearch(const uint8_t* knots, int n, uint8_t* table) {
    for (int v = 0; v < 256; ++v) {
        // The bound j + 1 < n keeps the last knot from opening a cell of its own. With knots 0,
        // 32, ..., 224, 255 and n = 8, level 40 gives 1 and level 255 gives 7.
        int j = 0;
        while (j + 1 < n && v >= knots[j + 1]) ++j;
        table[v] = static_cast<uint8_t>(j);
    }
}

void initialise() {
    for (int s = 0; s < 3; ++s) {
        VeskorDecode(g_stored[s], &g_fixed[s]);
        convert_fixed_to_float(&g_fixed[s], &g_float[s]);
    }
    const s_VeskorCoeffs& full = g_fixed[0];
    buildSearch(full.KR, full.nR, search_Rlut);
    buildSearch(full.KG, full.nG, search_Glut);
    buildSearch(full.KB, full.nB, search_Blut);
}

// Concurrent first callers wait here until the tables are complete; later calls return without
// decoding again.
void ensureInitialised() {
    std::call_once(g_veskorOnce, initialise);
}

// Compares addresses, not contents, so a copy of a stored set yields -1.
int setIndex(const uint8_t* stored) {
    for (int s = 0; s < 3; ++s)
        if (g_stored[s] == stored) return s;
    return -1;
}

// Sum of the eight products in 32-bit two's-complement arithmetic: the built-in sets keep
// every partial sum in range, and unsigned lanes keep the evaluation free of overflow traps.
inline int32_t cellTarget(const int32_t* c, int32_t dR, int32_t dG, int32_t dB) {
    uint32_t r = static_cast<uint32_t>(dR), g = static_cast<uint32_t>(dG),
             b = static_cast<uint32_t>(dB);
    uint32_t sum = static_cast<uint32_t>(c[0]) * r * g * b + static_cast<uint32_t>(c[1]) * r * g +
                   static_cast<uint32_t>(c[2]) * r * b + static_cast<uint32_t>(c[3]) * r +
                   static_cast<uint32_t>(c[4]) * g * b + static_cast<uint32_t>(c[5]) * g +
                   static_cast<uint32_t>(c[6]) * b + static_cast<uint32_t>(c[7]);
    // Coefficients carry 22 fraction bits, and the shift rounds down. With c[7] = 419430400
    // (100.0), c[3] = 2097152 (0.5), the rest 0 and dR = 3, the sum is 425721856, or 101.5, and
    // the result is 101.
    return static_cast<int32_t>(sum) >> 22;
}

// Targets of one 8-bit pixel through the search tables.
inline void pixelTargets8(const s_VeskorCoeffs* set, int R, int G, int B, int32_t T[3]) {
    int iR = search_Rlut[R], iG = search_Glut[G], iB = search_Blut[B];
    int32_t dR = R - set->KR[iR], dG = G - set->KG[iG], dB = B - set->KB[iB];
    // Blue varies fastest, then green, then red. Each cell owns eight consecutive coefficients in
    // each of the three output planes.
    int cell = (iR * set->nG + iG) * set->nB + iB;
    for (int k = 0; k < 3; ++k)
        T[k] = cellTarget(set->coeffs + k * VESKOR_PLANE_COEFFS + cell * 8, dR, dG, dB);
}

// Block blend: nearest, ties to even, in single precision; NaN keeps the old level.
inline int32_t blendEven(int32_t old, int32_t T, float a) {
    // The factor 2 makes a strength of 0.5 land on the target. At 0.25, going from 100 toward 111
    // gives 105.5, rounded to 106, while a target of 109 gives 104.5, rounded to 104.
    float v = static_cast<float>(old) + 2.0f * a * static_cast<float>(T - old);
    if (v != v) return old;
    v = v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v;
    // Adding and removing 1.5 x 2^23 rounds to the nearest whole number, ties to even, in the
    // default rounding mode (exact for 0..255).
    const float shifter = 12582912.0f;
    const float shifted = v + shifter;
    return static_cast<int32_t>(shifted - shifter);
}

// Blend for single pixels. At strength 0.25, 100 toward 111 becomes 105 when truncated and 106
// when rounded. For 100 toward 89 both forms give 95 but blendEven gives 94, so equal colours can
// differ by one level between a block and the rest of its row.
inline uint8_t blendTail(int32_t old, int32_t T, float a, VeskorTailRounding tail) {
    float change = static_cast<float>(T - old) * a * 2.0f;
    // Only NaN differs from itself. It has to be caught before the integer conversions, which are
    // undefined for it.
    if (change != change) return static_cast<uint8_t>(old);
    int32_t v;
    if (tail == VESKOR_TAIL_TRUNCATE) {
        // Keeps the conversion within the int range. A change beyond 255 saturates in the final
        // clamp anyway, so a limit of 512 alters no pixel.
        change = change < -512.0f ? -512.0f : change > 512.0f ? 512.0f : change;
        v = old + static_cast<int32_t>(change);
    } else {
        float f = change + static_cast<float>(old) + 0.5f;
        f = f < -1.0f ? -1.0f : f > 256.0f ? 256.0f : f;
        v = static_cast<int32_t>(std::floor(f));
    }
    return static_cast<uint8_t>(v < 1 ? 0 : v > 255 ? 255 : v);
}

// Each target depends on all three channels, so the old levels are copied before the first write
// replaces one of them.
void tailPixel(const s_VeskorCoeffs* set, float a, VeskorTailRounding tail, uint8_t* r, uint8_t* g,
               uint8_t* b) {
    int32_t T[3];
    int32_t R = *r, G = *g, B = *b;
    pixelTargets8(set, R, G, B, T);
    *r = blendTail(R, T[0], a, tail);
    *g = blendTail(G, T[1], a, tail);
    *b = blendTail(B, T[2], a, tail);
}

// The three channels are interleaved bytes of one pixel of 3 or 4 bytes, green in the middle.
bool interleaved(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t step) {
    if (step != 3 && step != 4) return false;
    // Starting from the lower of red and blue accepts both RGB and BGR order. Separate planes fail
    // the test and are filtered pixel by pixel.
    const uint8_t* base = red < blue ? red : blue;
    const uint8_t* top = red < blue ? blue : red;
    return green == base + 1 && top == base + 2;
}

}  // namespace

// 4194304 is 2^22, the scale that cellTarget removes with its shift. The quotient is exact in
// double: 6291456 becomes 1.5.
double convert_coefftype_to_double(int32_t coefficient) {
    return static_cast<double>(coefficient) / 4194304.0;
}

// Reads a format byte, three cell counts, three runs of nine knots from byte 4 and the
// coefficients from byte 32. No length is passed, so the input must hold 32 + 4 *
// VESKOR_COEFF_COUNT bytes. On false, out is all zero after a bad count, but holds counts and
// knots without coefficients after a bad knot row.
bool VeskorDecode(const uint8_t* bytes, s_VeskorCoeffs* out) {
    std::memset(out, 0, sizeof(*out));
    if (bytes[1] != 8 || bytes[2] != 8 || bytes[3] != 8) return false;
    out->format = bytes[0];
    out->nR = bytes[1];
    out->nG = bytes[2];
    out->nB = bytes[3];
    std::memcpy(out->KR, bytes + 4, 9);
    std::memcpy(out->KG, bytes + 13, 9);
    std::memcpy(out->KB, bytes + 22, 9);
    const uint8_t* axes[3] = {out->KR, out->KG, out->KB};
    for (const uint8_t* k : axes) {
        // Knots that run from 0 to 255 and rise strictly give every 8-bit level a cell and leave
        // no cell empty.
        if (k[0] != 0 || k[8] != 255) return false;
        for (int i = 0; i < 8; ++i)
            if (k[i + 1] <= k[i]) return false;
    }
    const uint8_t* p = bytes + 32;
    for (int i = 0; i < VESKOR_COEFF_COUNT; ++i, p += 4) {
        // Assembled low byte first, so the result does not depend on the machine's byte order or
        // on alignment.
        uint32_t u =
            uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        out->coeffs[i] = static_cast<int32_t>(u);
    }
    return true;
}

void convert_fixed_to_float(const s_VeskorCoeffs* set, s_VeskorCoeffsFloat* out) {
    out->format = set->format;
    out->nR = set->nR;
    out->nG = set->nG;
    out->nB = set->nB;
    for (int i = 0; i < 9; ++i) {
        out->KR[i] = set->KR[i];
        out->KG[i] = set->KG[i];
        out->KB[i] = set->KB[i];
    }
    for (int i = 0; i < VESKOR_COEFF_COUNT; ++i)
        out->coeffs[i] = convert_coefftype_to_double(set->coeffs[i]);
}

void VeskorInit8(void) {
    ensureInitialised();
}
void VeskorInit16(void) {
    VeskorInit8();
}

// The result points to static storage and must not be freed. An unknown address gives null, on
// which the passes return without touching the image.
const s_VeskorCoeffs* VeskorFixedSet(const uint8_t* stored) {
    ensureInitialised();
    int s = setIndex(stored);
    return s < 0 ? nullptr : &g_fixed[s];
}

const s_VeskorCoeffsFloat* VeskorFloatSet(const uint8_t* stored) {
    ensureInitialised();
    int s = setIndex(stored);
    return s < 0 ? nullptr : &g_float[s];
}

// Works on two halves of eight pixels and takes cells from the bits of each level, so it needs the
// evenly spaced knots that VeskorPass8 checks for. All 16 pixels must exist. A fourth channel is
// loaded and handed back without being changed in between.
void DCF_correction8_one_vector(uint8_t* base, const s_VeskorCoeffs* set, float strength,
                                bool blueFirst, int32_t channels, int32_t firstPixel) {
    LMVInt32x8 ch[4][2];
    int32_t offset = firstPixel * channels;
    if (channels == 4)
        Load4Channel8BitPlanarVectorFromInterleavedData(base, offset, ch[0], ch[1], ch[2], ch[3],
                                                        blueFirst);
    else
        Load3Channel8BitPlanarVectorFromInterleavedData(base, offset, ch[0], ch[1], ch[2],
                                                        blueFirst);
    const int32_t nG = set->nG, nB = set->nB;
    for (int half = 0; half < 2; ++half) {
        int32_t cell[8], dR[8], dG[8], dB[8];
        for (int i = 0; i < 8; ++i) {
            int32_t R = ch[0][half].lane[i], G = ch[1][half].lane[i], B = ch[2][half].lane[i];
            // For R = 100, G = 40, B = 200 and eight cells per axis, the cell is (3 * 8 + 1) * 8 +
            // 6 = 206, and the offsets inside it are 4, 8 and 8.
            cell[i] = ((R >> 5) * nG + (G >> 5)) * nB + (B >> 5);
            dR[i] = R & 31;
            dG[i] = G & 31;
            dB[i] = B & 31;
        }
        int32_t T[3][8];
        for (int k = 0; k < 3; ++k) {
            const int32_t* plane = set->coeffs + k * VESKOR_PLANE_COEFFS;
            for (int i = 0; i < 8; ++i)
                T[k][i] = cellTarget(plane + cell[i] * 8, dR[i], dG[i], dB[i]);
        }
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 8; ++i)
                ch[k][half].lane[i] = blendEven(ch[k][half].lane[i], T[k][i], strength);
    }
    if (channels == 4)
        Save4Channel8BitPlanarVectorFromInterleavedData(base, offset, ch[0], ch[1], ch[2], ch[3],
                                                        blueFirst);
    else
        Save3Channel8BitPlanarVectorFromInterleavedData(base, offset, ch[0], ch[1], ch[2],
                                                        blueFirst);
}

void VeskorPass8(const s_VeskorCoeffs* set, float strength, VeskorTailRounding tail,
                 const VeskorPlanes<uint8_t>& planes) {
    uint8_t *const red = planes.red, *const green = planes.green, *const blue = planes.blue;
    const int32_t width = planes.width, height = planes.height, pixelStep = planes.pixelStep,
                  rowStride = planes.rowStride;
    // Needed even if the caller decoded the set itself, because the single-pixel path reads the
    // search tables.
    ensureInitialised();
    if (!set || !red || !green || !blue || width <= 0 || height <= 0) return;
    // The block form reads whole interleaved pixels and derives cells as (v >> 5, v & 31),
    // which holds for knots 0, 32, ..., 224, 255 only.
    bool blocks = width >= 17 && interleaved(red, green, blue, pixelStep);
    for (int i = 0; blocks && i < 8; ++i)
        if (set->KR[i] != 32 * i || set->KG[i] != 32 * i || set->KB[i] != 32 * i) blocks = false;
    bool blueFirst = blue < red;
    for (int32_t y = 0; y < height; ++y) {
        // Widened before the multiplication so that large images do not overflow 32 bits.
        ptrdiff_t row = static_cast<ptrdiff_t>(y) * rowStride;
        uint8_t* r = red + row;
        uint8_t* g = green + row;
        uint8_t* b = blue + row;
        int32_t x = 0;
        if (blocks) {
            uint8_t* base = blueFirst ? b : r;
            // The strict bound leaves at least one pixel for the loop below: width 17 gives one
            // block and one pixel, width 32 one block and 16 pixels. Since the two paths round
            // differently, moving the bound changes the output.
            for (; x < width - 16; x += 16)
                DCF_correction8_one_vector(base, set, strength, blueFirst, pixelStep, x);
        }
        for (; x < width; ++x) {
            ptrdiff_t at = static_cast<ptrdiff_t>(x) * pixelStep;
            tailPixel(set, strength, tail, r + at, g + at, b + at);
        }
    }
}

// Levels are sample / 256, which puts 16-bit values on the same scale as the 0..255 knots. There
// is no block form, so a pixel's result does not depend on its place in the row.
void VeskorPass16(const s_VeskorCoeffsFloat* set, float strength,
                  const VeskorPlanes<uint16_t>& planes) {
    uint16_t *const red = planes.red, *const green = planes.green, *const blue = planes.blue;
    const int32_t width = planes.width, height = planes.height, pixelStep = planes.pixelStep,
                  rowStride = planes.rowStride;
    ensureInitialised();
    if (!set || !red || !green || !blue || width <= 0 || height <= 0) return;
    const double a2 = 2.0 * static_cast<double>(strength);
    for (int32_t y = 0; y < height; ++y) {
        ptrdiff_t row = static_cast<ptrdiff_t>(y) * rowStride;
        for (int32_t x = 0; x < width; ++x) {
            ptrdiff_t at = row + static_cast<ptrdiff_t>(x) * pixelStep;
            uint16_t* px[3] = {red + at, green + at, blue + at};
            double level[3];
            int cellIndex[3];
            const uint8_t* search[3] = {search_Rlut, search_Glut, search_Blut};
            const double* knots[3] = {set->KR, set->KG, set->KB};
            double d[3];
            for (int k = 0; k < 3; ++k) {
                int v = *px[k];
                level[k] = v / 256.0;
                // The level is rounded up before the table lookup, so a sample just below a knot
                // uses the cell above it with a tiny negative offset: 8191 gives high = 32 and,
                // with a knot at 32, d = -0.0039. Samples above 65280 would give 256 and are held
                // at 255.
                int high = (v + 255) >> 8;
                cellIndex[k] = search[k][high > 255 ? 255 : high];
                d[k] = level[k] - knots[k][cellIndex[k]];
            }
            int cell = (cellIndex[0] * set->nG + cellIndex[1]) * set->nB + cellIndex[2];
            uint16_t out[3];
            for (int k = 0; k < 3; ++k) {
                const double* c = set->coeffs + k * VESKOR_PLANE_COEFFS + cell * 8;
                double T = c[0] * d[0] * d[1] * d[2] + c[1] * d[0] * d[1] + c[2] * d[0] * d[2] +
                           c[3] * d[0] + c[4] * d[1] * d[2] + c[5] * d[1] + c[6] * d[2] + c[7];
                double v = level[k] + a2 * (T - level[k]);
                if (v != v) {
                    out[k] = *px[k];
                    continue;
                }
                v = v < 0.0 ? 0.0 : v > 255.0 ? 255.0 : v;
                // With the clamp to 255.0, the highest blended value is 65280; the conversion
                // drops the fraction.
                out[k] = static_cast<uint16_t>(256.0 * v);
            }
            for (int k = 0; k < 3; ++k) *px[k] = out[k];
        }
    }
}

namespace {

// One pass of a stored set: fixed point with the given tail rounding on 8-bit samples, double
// precision on 16-bit ones.
void veskorPass(const uint8_t* stored, float strength, VeskorTailRounding tail,
                const VeskorPlanes<uint8_t>& p) {
    VeskorPass8(VeskorFixedSet(stored), strength, tail, p);
}

// The rounding argument has no effect here; it is accepted so that fidelity can call both depths
// alike.
void veskorPass(const uint8_t* stored, float strength, VeskorTailRounding,
                const VeskorPlanes<uint16_t>& p) {
    VeskorPass16(VeskorFloatSet(stored), strength, p);
}

// The diffusion pass reads what the first pass wrote, so their order shapes the result. Modes
// other than DCF_STANDARD select coeffs_vivid. The return value is 1 even when a pass does nothing
// because of a null channel or an empty size.
template <typename Sample>
int32_t fidelity(DCFMODE mode, float strength, int32_t diffusionOn, float diffusionStrength,
                 const VeskorPlanes<Sample>& p) {
    veskorPass(mode == DCF_STANDARD ? coeffs_full : coeffs_vivid, strength, VESKOR_TAIL_TRUNCATE,
               p);
    if (diffusionOn) veskorPass(coeffs_diffusion, diffusionStrength, VESKOR_TAIL_TRUNCATE, p);
    return 1;
}

}  // namespace

int32_t DCF_correction8(DCFMODE mode, float strength, int32_t diffusionOn, float diffusionStrength,
                        uint8_t* red, uint8_t* green, uint8_t* blue, int32_t width, int32_t height,
                        int32_t pixelStep, int32_t rowStride) {
    return fidelity<uint8_t>(mode, strength, diffusionOn, diffusionStrength,
                             {red, green, blue, width, height, pixelStep, rowStride});
}

// Steps count uint16_t samples, not bytes: unpadded RGB rows of 100 pixels have pixelStep 3 and
// rowStride 300.
int32_t DCF_correction16(DCFMODE mode, float strength, int32_t diffusionOn, float diffusionStrength,
                         uint16_t* red, uint16_t* green, uint16_t* blue, int32_t width,
                         int32_t height, int32_t pixelStep, int32_t rowStride) {
    return fidelity<uint16_t>(mode, strength, diffusionOn, diffusionStrength,
                              {red, green, blue, width, height, pixelStep, rowStride});
}

// Rounds the single pixels to nearest, whereas the diffusion pass inside DCF_correction8 truncates
// them.
int32_t LightDiffusion8(float strength, uint8_t* red, uint8_t* green, uint8_t* blue, int32_t width,
                        int32_t height, int32_t pixelStep, int32_t rowStride) {
    veskorPass(coeffs_diffusion, strength, VESKOR_TAIL_ROUND,
               VeskorPlanes<uint8_t>{red, green, blue, width, height, pixelStep, rowStride});
    return 1;
}

int32_t LightDiffusion16(float strength, uint16_t* red, uint16_t* green, uint16_t* blue,
                         int32_t width, int32_t height, int32_t pixelStep, int32_t rowStride) {
    veskorPass(coeffs_diffusion, strength, VESKOR_TAIL_ROUND,
               VeskorPlanes<uint16_t>{red, green, blue, width, height, pixelStep, rowStride});
    return 1;
}
