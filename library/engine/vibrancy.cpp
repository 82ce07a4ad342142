/*
 * Corrects the tone of 8- and 16-bit images in place, at both ends of the range: one group of
 * methods subtracts a black level from the samples, the other stretches them so that a measured
 * white level reaches full scale. Both take their levels from smoothed 256-bin histograms, and an
 * optional face image can lower the black level and raise the white level. s_init_dict must fill
 * the dictionary first, since the measurements read its curves, filter and percentages. A s_pre__
 * call then stores levels in LMVV8PARAM for s_thrt_vibr_main_1a, s_vibr_main_1a or s_drng_main_1a,
 * while s_drng_full_1a measures for itself. In the stretch, pixels whose red is the largest level
 * are also drawn toward a skin curve.
 */
#include "vibrancy.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pixel_steps.h"

namespace {

// Each channel has its own base pointer and shares the image's byte stride and pixel size. The
// casts to ptrdiff_t come before the products, so a large row offset is not computed in 32 bits.
inline const uint8_t* at(const uint8_t* channel, const LumoraImageData* image, int32_t x,
                         int32_t y) {
    return channel + static_cast<ptrdiff_t>(y) * image->stride +
           static_cast<ptrdiff_t>(x) * image->bytesPerPixel;
}

inline uint8_t* at(uint8_t* channel, const LumoraImageData* image, int32_t x, int32_t y) {
    return channel + static_cast<ptrdiff_t>(y) * image->stride +
           static_cast<ptrdiff_t>(x) * image->bytesPerPixel;
}

// The sample is copied byte by byte because its address need not be aligned for a 16-bit read; the
// value is in host byte order.
inline int32_t load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Keeps the low 16 bits only, so callers must bring v into 0..65535 first.
inline void store16(uint8_t* p, int32_t v) {
    uint16_t u = static_cast<uint16_t>(v);
    std::memcpy(p, &u, 2);
}

inline int32_t clampInt(int32_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// Truncation of a level toward zero, limited to 0..limit (NaN gives 0).
inline int32_t truncLevel(float v, int32_t limit) {
    if (!(v > 0.0f)) return 0;
    // The limit is tested before the cast because converting a float outside the int32_t range,
    // infinity included, is undefined.
    if (v >= static_cast<float>(limit)) return limit;
    return static_cast<int32_t>(v);
}

// Rectangle clipped to the image.
struct Rect {
    // Half-open ranges: x0 <= x < x1 and y0 <= y < y1.
    int32_t x0, x1, y0, y1;
};

// Each bound is limited on its own side only, so a rectangle outside the image comes out with its
// start at or past its end. The callers' loops then run zero times.
Rect clip(const LumoraImageData* image, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    Rect r{x0 < 0 ? 0 : x0, x1 > image->width ? image->width : x1, y0 < 0 ? 0 : y0,
           y1 > image->height ? image->height : y1};
    return r;
}

// All three channels count into one histogram, so each visited pixel adds 3 to the total. The bins
// are cleared before the image is checked, so a missing image or channel gives an all-zero
// histogram. step must be positive or the loops do not advance.
void jointHistogram(const LumoraImageData* image, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                    int32_t step, float* hist) {
    std::memset(hist, 0, 256 * sizeof(float));
    if (!image || !image->red || !image->green || !image->blue) return;
    Rect r = clip(image, x0, x1, y0, y1);
    for (int32_t y = r.y0; y < r.y1; y += step)
        for (int32_t x = r.x0; x < r.x1; x += step) {
            hist[*at(image->red, image, x, y)] += 1.0f;
            hist[*at(image->green, image, x, y)] += 1.0f;
            hist[*at(image->blue, image, x, y)] += 1.0f;
        }
}

// Returns the green curve and hands back the blue one through the pointer. Both are indexed by red
// level, and a class that is neither black nor white gets the hispanic pair.
const uint16_t* classCurves(int32_t skinClass, const LMVV8DICTIONARY* dict, const uint16_t** blue) {
    if (skinClass == LMV_SKIN_BLACK) {
        *blue = dict->blackBlue;
        return dict->blackGreen;
    }
    if (skinClass == LMV_SKIN_WHITE) {
        *blue = dict->whiteBlue;
        return dict->whiteGreen;
    }
    *blue = dict->hispanicBlue;
    return dict->hispanicGreen;
}

// The class serves directly as the row of faceHeadroom; an unknown value is mapped to the hispanic
// row, which keeps the index inside the table.
int32_t headroomOf(const LMVV8DICTIONARY* dict, int32_t skinClass) {
    int32_t c = (skinClass == LMV_SKIN_BLACK || skinClass == LMV_SKIN_WHITE) ? skinClass
                                                                             : LMV_SKIN_HISPANIC;
    return dict->faceHeadroom[c][0];
}

// Raises the white level so that the face's own white stays `headroom` levels below it, and never
// lowers it. White 200 with face white 190 and headroom 15 becomes 205; face white 245 would need
// 260 and is held at 255. A higher white level means a weaker stretch.
int32_t faceRule(int32_t white, int32_t faceWhite, int32_t headroom) {
    int32_t target = faceWhite + headroom;
    if (white < target) white = target < 255 ? target : 255;
    return white;
}

// Central 60 % of the face image.
Rect faceRect(const LumoraImageData* face) {
    // A width of 100 gives 20..80. The margin truncates to 0 below 5 pixels, so a tiny face image
    // is measured whole and the rectangle is not empty.
    int32_t x0 = static_cast<int32_t>(static_cast<float>(face->width) * 0.2f);
    int32_t y0 = static_cast<int32_t>(static_cast<float>(face->height) * 0.2f);
    return Rect{x0, face->width - x0, y0, face->height - y0};
}

// Mode 0 makes `percent` a percentage of the histogram's total count.
int32_t upperEnd(float* hist, float percent) {
    int32_t upper, lower;
    s_hist_thrs_uppr_lowr_i(0, percent, hist, &upper, &lower);
    return upper;
}

// Face colour measured over a rectangle: centre of mass of its red histogram, then the
// average green and blue at that red.
colr measureFaceColour(const LumoraImageData* face, Rect r) {
    float hist[256];
    s_make_red__hist_1a(face, r.x0, r.x1, r.y0, r.y1, hist);
    int32_t red = f_calc_hist_cofm_i(hist);
    return f_calc_meas_face_rgb__u(face, r.x0, r.x1, r.y0, r.y1, red, 5);
}

// Also serves as the test for "a face was supplied": callers pass a null or empty face image when
// there is none.
bool hasPixels(const LumoraImageData* image) {
    return image && image->red && image->green && image->blue && image->width > 0 &&
           image->height > 0;
}

// Smoothed joint histogram of the whole image, subsampled.
void imageHistogram(const LumoraImageData* image, const LMVV8DICTIONARY* dict, float* hist) {
    s_make_rgb__hist_1a(image, 0, image ? image->width : 0, 0, image ? image->height : 0, hist);
    // The pointer goes to the middle of the tap array because the convolution indexes it with
    // negative offsets too.
    s_symm_conv_hist_1a(hist, &dict->filterTaps[100], dict->filterLength);
}

// White level of the central face rectangle.
int32_t faceWhite(const LumoraImageData* face, const LMVV8DICTIONARY* dict) {
    Rect r = faceRect(face);
    float hist[256];
    s_make_rgb__hist_full_1a(face, r.x0, r.x1, r.y0, r.y1, hist);
    s_symm_conv_hist_1a(hist, &dict->filterTaps[100], dict->filterLength);
    return upperEnd(hist, dict->whitePercent);
}

int32_t skinClassOf(colr colour, const LMVV8DICTIONARY* dict) {
    return f_find_race_s(colour, dict->whiteGreen, dict->whiteBlue, dict->hispanicGreen,
                         dict->hispanicBlue, dict->blackGreen, dict->blackBlue);
}

// Twice the red distance of the face colour below its class curve: the black level that
// keeps the face's own shadows.
int32_t faceBlackLimit(colr colour, int32_t skinClass, const LMVV8DICTIONARY* dict) {
    const uint16_t* blue;
    const uint16_t* green = classCurves(skinClass, dict, &blue);
    colr p = f_find_minm_errr_face_rgb__u(colour, green, blue);
    // A face of red 150 whose nearest curve point has red 160 gives 20. A face at or above its
    // curve point gives 0, which lowers the black level to 0 in the callers.
    int32_t u = 2 * (p.red - colour.red);
    return u < 0 ? 0 : u;
}

}  // namespace

// The work buffers must come from the malloc family. Clearing the whole record also nulls their
// pointers, so a second call frees nothing twice.
void FreeImageParam(LMVV8PARAM* param) {
    if (!param) return;
    for (void* buffer : param->workBuffers)
        if (buffer) std::free(buffer);
    std::memset(param, 0, sizeof(*param));
}

// The copy length is that of the built-in table, so each destination must hold at least as much;
// the same goes for the two methods below.
void s_make_whit_curv_ia(uint16_t* green, uint16_t* blue) {
    std::memcpy(green, s_curve_whiteGreen, sizeof(s_curve_whiteGreen));
    std::memcpy(blue, s_curve_whiteBlue, sizeof(s_curve_whiteBlue));
}

void s_make_hisp_curv_ia(uint16_t* green, uint16_t* blue) {
    std::memcpy(green, s_curve_hispanicGreen, sizeof(s_curve_hispanicGreen));
    std::memcpy(blue, s_curve_hispanicBlue, sizeof(s_curve_hispanicBlue));
}

void s_make_blck_curv_ia(uint16_t* green, uint16_t* blue) {
    std::memcpy(green, s_curve_blackGreen, sizeof(s_curve_blackGreen));
    std::memcpy(blue, s_curve_blackBlue, sizeof(s_curve_blackBlue));
}

// Clears the record first, so the taps outside the filter window are zero. Call it before any
// method that takes the dictionary.
void s_init_dict(LMVV8DICTIONARY* dict) {
    std::memset(dict, 0, sizeof(*dict));
    s_make_whit_curv_ia(dict->whiteGreen, dict->whiteBlue);
    s_make_hisp_curv_ia(dict->hispanicGreen, dict->hispanicBlue);
    s_make_blck_curv_ia(dict->blackGreen, dict->blackBlue);
    dict->filterLength = 9;
    // Normalised 9-tap Hann window, cos^2(pi k / 10) / 5.
    static const float taps[5] = {0.2f, 0.1809017f, 0.1309017f, 0.0690983f, 0.0190983f};
    // Mirrors the half window around index 100, the centre passed to s_symm_conv_hist_1a. The nine
    // taps add up to 1, so smoothing keeps the total count except near levels 0 and 255.
    for (int k = 0; k < 5; ++k) {
        dict->filterTaps[100 + k] = taps[k];
        dict->filterTaps[100 - k] = taps[k];
    }
    // One row per skin class; headroomOf reads the first column.
    static const int32_t headroom[3][2] = {{25, 20}, {15, 20}, {5, 5}};
    std::memcpy(dict->faceHeadroom, headroom, sizeof(headroom));
    static const int32_t reserved[6] = {0, 0, 0, 255, 255, 255};
    std::memcpy(dict->reservedLevels, reserved, sizeof(reserved));
    // The share of the plain stretched sample that the skin blend starts from, see DrngRule.
    dict->skinBlendFloor = 0.25f;
    // In percent, not a fraction: 0.01 stands for one count in 10000.
    dict->blackPercent = 0.01f;
    dict->whitePercent = 0.01f;
}

void s_make_rgb__hist_1a(const LumoraImageData* image, int32_t x0, int32_t x1, int32_t y0,
                         int32_t y1, float* hist) {
    // Step 2 takes every other pixel of every other row, about a quarter of the image.
    jointHistogram(image, x0, x1, y0, y1, 2, hist);
}

void s_make_rgb__hist_full_1a(const LumoraImageData* image, int32_t x0, int32_t x1, int32_t y0,
                              int32_t y1, float* hist) {
    jointHistogram(image, x0, x1, y0, y1, 1, hist);
}

void s_make_red__hist_1a(const LumoraImageData* image, int32_t x0, int32_t x1, int32_t y0,
                         int32_t y1, float* hist) {
    std::memset(hist, 0, 256 * sizeof(float));
    if (!image || !image->red) return;
    Rect r = clip(image, x0, x1, y0, y1);
    for (int32_t y = r.y0; y < r.y1; ++y)
        for (int32_t x = r.x0; x < r.x1; ++x) hist[*at(image->red, image, x, y)] += 1.0f;
}

// The filter reads filterCentre[-n..n] with n = length / 2, so the pointer needs n valid taps on
// both sides. The result is built in a separate array because writing in place would feed smoothed
// bins into later sums.
void s_symm_conv_hist_1a(float* hist, const float* filterCentre, int32_t length) {
    int32_t n = length / 2;
    // Taps farther than 255 from the centre cannot reach a bin.
    if (n > 255) n = 255;
    float out[256];
    for (int i = 0; i < 256; ++i) {
        float sum = 0.0f;
        for (int k = -n; k <= n; ++k) {
            int j = i + k;
            // Taps past the ends are dropped without rescaling the rest. With the dictionary's
            // window, 1000 counts at level 0 leave 200 there and about 600 in all.
            if (j < 0 || j > 255) continue;
            sum += hist[j] * filterCentre[k];
        }
        out[i] = sum;
    }
    std::memcpy(hist, out, sizeof(out));
}

int32_t f_calc_hist_cofm_i(const float* hist) {
    float s1 = 0.0f, s0 = 0.0f;
    for (int i = 0; i < 256; ++i) {
        s1 += static_cast<float>(i) * hist[i];
        s0 += hist[i];
    }
    // Holding both sums at 1 or more avoids dividing by zero; an empty histogram gives level 1.
    float centre = (s1 > 1.0f ? s1 : 1.0f) / (s0 > 1.0f ? s0 : 1.0f);
    return truncLevel(centre, 255);
}

// Finds the levels where the histogram starts to carry real weight, from the top for `upper` and
// from the bottom for `lower`. A scan stops at the first bin that alone exceeds `base`, or once
// the running sum exceeds `cap`, so a few stray pixels at an end are passed over. An empty
// histogram stops neither scan and returns upper 0 and lower 255.
void s_hist_thrs_uppr_lowr_i(NUMBERFAILUREMODE mode, float threshold, const float* hist,
                             int32_t* upper, int32_t* lower) {
    float total = 0.0f;
    for (int i = 0; i < 256; ++i) total += hist[i];
    // With mode 0, 3000000 counts and threshold 0.01, t is 300. One bin above 300 then ends the
    // scan, as does a running sum above 300^1.2, about 939.
    float t = mode == 0 ? total * threshold / 100.0f : threshold;
    float base = t > 1.0f ? t : 1.0f;
    float limit = base <= 300000.0f ? std::pow(base, 1.2f) : base * 7.86f;
    float half = total * 0.5f;
    // Half of the total bounds the running sum, so a scan of a sparse histogram still stops: a
    // single count has base 1 and limit 1, which it does not exceed, but it does exceed 0.5.
    float cap = half < limit ? half : limit;
    int32_t up = 0;
    float sum = 0.0f;
    for (int i = 255; i >= 0; --i) {
        sum += hist[i];
        if (hist[i] > base || sum > cap) {
            up = i;
            break;
        }
    }
    int32_t low = 255;
    sum = 0.0f;
    for (int i = 0; i < 256; ++i) {
        sum += hist[i];
        if (hist[i] > base || sum > cap) {
            low = i;
            break;
        }
    }
    *upper = up;
    *lower = low;
}

colr f_calc_meas_face_rgb__u(const LumoraImageData* image, int32_t x0, int32_t x1, int32_t y0,
                             int32_t y1, int32_t red, int32_t tolerance) {
    // Red is returned as passed in, not averaged. Without pixels, or with none in the red band,
    // green and blue are 0.
    colr result{red, 0, 0};
    if (!hasPixels(image)) return result;
    // The band is inclusive at both ends: red 180 with tolerance 5 takes 175..185.
    const int32_t lo = red - tolerance > 0 ? red - tolerance : 0;
    const int32_t hi = red + tolerance > 0 ? red + tolerance : 0;
    Rect r = clip(image, x0, x1, y0, y1);
    float sumG = 0.0f, sumB = 0.0f, count = 0.0f;
    for (int32_t y = r.y0; y < r.y1; ++y)
        for (int32_t x = r.x0; x < r.x1; ++x) {
            int32_t R = *at(image->red, image, x, y);
            if (R < lo || R > hi) continue;
            sumG += *at(image->green, image, x, y);
            sumB += *at(image->blue, image, x, y);
            count += 1.0f;
        }
    float n = count > 1.0f ? count : 1.0f;
    result.green = truncLevel(sumG / n, 255);
    result.blue = truncLevel(sumB / n, 255);
    return result;
}

// Compares the colour with the three curves at its own red level, by squared error in green and
// blue. The order of the tests settles ties: black must be strictly nearer than both others, and
// white wins a tie with hispanic.
int32_t f_find_race_s(colr colour, const uint16_t* whiteGreen, const uint16_t* whiteBlue,
                      const uint16_t* hispanicGreen, const uint16_t* hispanicBlue,
                      const uint16_t* blackGreen, const uint16_t* blackBlue) {
    // Red indexes the curves, so it is forced into their 256 entries.
    const int32_t r = clampInt(colour.red, 0, 255);
    auto error = [&](const uint16_t* g, const uint16_t* b) {
        int32_t dg = colour.green - g[r], db = colour.blue - b[r];
        return static_cast<float>(dg * dg + db * db);
    };
    float eWhite = error(whiteGreen, whiteBlue);
    float eHispanic = error(hispanicGreen, hispanicBlue);
    float eBlack = error(blackGreen, blackBlue);
    float nearer = eWhite < eHispanic ? eWhite : eHispanic;
    if (nearer > eBlack) return LMV_SKIN_BLACK;
    if (eWhite > eHispanic) return LMV_SKIN_HISPANIC;
    return LMV_SKIN_WHITE;
}

// Tries all 256 curve points and returns the nearest in red, green and blue, with the curve index
// as its red. Squared distances are enough to rank them, and the lowest index wins a tie.
colr f_find_minm_errr_face_rgb__u(colr colour, const uint16_t* green, const uint16_t* blue) {
    float best = 1e30f;
    int32_t bestIndex = 0;
    for (int32_t i = 0; i < 256; ++i) {
        float dr = static_cast<float>(std::abs(colour.red - i));
        float dg = static_cast<float>(std::abs(colour.green - green[i]));
        float db = static_cast<float>(std::abs(colour.blue - blue[i]));
        float e = dr * dr + dg * dg + db * db;
        if (e < best) {
            best = e;
            bestIndex = i;
        }
    }
    return colr{bestIndex, green[bestIndex], blue[bestIndex]};
}

// Fills the levels that s_drng_main_1a and s_thrt_vibr_main_1a read. The white level is stored
// without the face adjustment, which s_drng_main_1a applies later.
void s_pre__calc_vibr_dynr(const LumoraImageData* image, const LumoraImageData* face,
                           const LMVV8DICTIONARY* dict, LMVV8PARAM* param) {
    float hist[256];
    imageHistogram(image, dict, hist);
    int32_t upper, lower;
    s_hist_thrs_uppr_lowr_i(0, dict->blackPercent, hist, &upper, &lower);
    param->blackLevel = lower;
    param->whiteLevel = upperEnd(hist, dict->whitePercent);
    if (!hasPixels(face)) {
        // The other face fields keep their old contents here, so readers must check hasFace before
        // using them.
        param->hasFace = 0;
        return;
    }
    param->faceWhiteLevel = faceWhite(face, dict);
    param->faceColour = measureFaceColour(face, faceRect(face));
    param->skinClass = skinClassOf(param->faceColour, dict);
    param->hasFace = 1;
    int32_t u = faceBlackLimit(param->faceColour, param->skinClass, dict);
    // The face can only lower the black level, so the subtraction does not deepen the face's
    // shadows beyond its limit.
    if (u < param->blackLevel) param->blackLevel = u;
}

// Sets the black level alone and leaves hasFace and the other fields as they were, so it does not
// prepare a record for s_drng_main_1a.
void s_pre__calc_vibr(const LumoraImageData* image, const LumoraImageData* face,
                      const LMVV8DICTIONARY* dict, LMVV8PARAM* param) {
    float hist[256];
    imageHistogram(image, dict, hist);
    int32_t upper, lower;
    // The percentage is fixed here; changing blackPercent in the dictionary does not affect this
    // method.
    s_hist_thrs_uppr_lowr_i(0, 0.01f, hist, &upper, &lower);
    int32_t black = lower;
    if (hasPixels(face)) {
        colr colour = measureFaceColour(face, faceRect(face));
        int32_t u = faceBlackLimit(colour, skinClassOf(colour, dict), dict);
        if (u < black) black = u;
    }
    param->blackLevel = black;
}

// Subtracts the level from every sample and stops at 0. Level 10 turns an 8-bit 25 into 15 and a 7
// into 0; 16-bit samples lose 10 * 256 = 2560. Depth 0 means 8-bit and any other depth is handled
// as 16-bit.
void s_corr_vibr_ua(LumoraImageData* image, int32_t level) {
    if (!hasPixels(image)) return;
    // Callers pass 0..100; a negative level would raise samples past full scale.
    int32_t L = clampInt(level, 0, 254);
    uint8_t* channels[3] = {image->red, image->green, image->blue};
    if (image->depth == 0) {
        uint8_t table[256];
        for (int v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(v > L ? v - L : 0);
        withPixelStep(image->bytesPerPixel, [&](auto step) {
            for (int32_t y = 0; y < image->height; ++y) {
                uint8_t* r = at(channels[0], image, 0, y);
                uint8_t* g = at(channels[1], image, 0, y);
                uint8_t* b = at(channels[2], image, 0, y);
                for (int32_t x = 0; x < image->width; ++x) {
                    const ptrdiff_t o = x * step;
                    r[o] = table[r[o]];
                    g[o] = table[g[o]];
                    b[o] = table[b[o]];
                }
            }
        });
        return;
    }
    const int32_t L16 = L * 256;
    for (int32_t y = 0; y < image->height; ++y)
        for (int32_t x = 0; x < image->width; ++x)
            for (uint8_t* c : channels) {
                uint8_t* p = at(c, image, x, y);
                int32_t v = load16(p);
                store16(p, v < L16 ? 0 : v - L16);
            }
}

// Eases off large black levels before subtracting and returns the level used, even if the image
// has no pixels. Levels up to 20 pass unchanged, 40 becomes 30, and from 60 on the level is
// halved. A level of 0 or less still subtracts 1.
int32_t s_thrt_vibr_main_1a(LumoraImageData* image, const LMVV8DICTIONARY* /*dict*/,
                            const LMVV8PARAM* param) {
    int32_t b = param->blackLevel <= 0 ? 1 : param->blackLevel;
    if (b >= 21) {
        float f = static_cast<float>(b);
        // The two branches meet at 60, where the formula also gives 30: 60 + (40 / -40 * 0.5) *
        // 60.
        if (b >= 60)
            b = static_cast<int32_t>(f * 0.5f);
        else
            b = static_cast<int32_t>(f + ((f - 20.0f) / -40.0f * 0.5f) * f);
    }
    if (b > 100) b = 100;
    s_corr_vibr_ua(image, b);
    return b;
}

void s_vibr_main_1a(LumoraImageData* image, const LMVV8DICTIONARY* /*dict*/,
                    const LMVV8PARAM* param, float strength) {
    // Strength 10 applies the whole black level; strength 5 with black level 40 subtracts 20.
    float v = strength / 10.0f * static_cast<float>(param->blackLevel);
    // NaN and large values are settled before the cast, which would be undefined for them. A
    // negative result passes through but leaves the image unchanged, because s_corr_vibr_ua raises
    // it to 0.
    int32_t b = v != v ? 0 : v >= 100.0f ? 100 : v <= -100.0f ? -100 : static_cast<int32_t>(v);
    s_corr_vibr_ua(image, b);
}

// Maps each level i to 255 * i / whiteLevel, truncated and held at 255. With white 200, level 100
// becomes 127 and levels above 200 saturate.
void s_find_phot_drng_curv_ia(int32_t whiteLevel, uint16_t* stretch) {
    // Avoids a division by zero when the histogram was empty or the image black.
    const int32_t w = whiteLevel < 1 ? 1 : whiteLevel;
    const float gain = 255.0f / static_cast<float>(w);
    for (int i = 0; i < 256; ++i) {
        // The result is truncated, so regrouping these float operations can shift an entry by one
        // level.
        float v = gain * (static_cast<float>(i) / 255.0f) * 255.0f;
        stretch[i] = static_cast<uint16_t>(truncLevel(v, 255));
    }
}

void s_find_face_drng_curv_ia(int32_t whiteLevel, int32_t faceWhiteLevel, int32_t headroom,
                              uint16_t* stretch) {
    s_find_phot_drng_curv_ia(faceRule(whiteLevel, faceWhiteLevel, headroom), stretch);
}

namespace {

// Shared per-pixel rule of the 8- and 16-bit corrections. The decision levels (r, g, b) are
// 8-bit; the plain stretch applies to the full samples (R, G, B) and the skin targets are
// scaled by `scale`. Everything that depends on the decision levels alone is tabled once per
// call: the stretch factor of each maximum and, where red is the maximum, the skin blend weights
// of each (red, green) pair; the per-pixel arithmetic is unchanged.
struct DrngRule {
    // The curves are borrowed, not copied: the caller's arrays must outlive the rule.
    const uint16_t* green;
    const uint16_t* blue;
    int32_t target[256];  // stretched maximum
    float factor[256];    // stretched maximum / maximum
    // Blend weights P, Q of the skin rule for red r the maximum, green g <= r: at r * 256 + g.
    std::vector<float> blendP, blendQ;

    DrngRule(const uint16_t* stretch, const uint16_t* greenCurve, const uint16_t* blueCurve,
             const uint16_t* guard, float upper, float lower, float span, float floor)
        : green(greenCurve), blue(blueCurve), blendP(256 * 256), blendQ(256 * 256) {
        for (int32_t M = 0; M < 256; ++M) {
            const int32_t m = M == 0 ? 1 : M;  // black pixels use the stretch of level 1
            target[M] = stretch[m];
            // One factor for all three channels keeps their proportions. Entry 0 matters for
            // 16-bit images, where decision level 0 still covers samples up to 255.
            factor[M] = static_cast<float>(stretch[m]) / static_cast<float>(m);
        }
        // Red 0 is left out because black pixels skip the skin blend, and it would divide by zero
        // below.
        for (int32_t r = 1; r < 256; ++r)
            for (int32_t g = 0; g <= r; ++g) {
                const float F = static_cast<float>(g) / static_cast<float>(r);
                // K says how far the green to red ratio resembles the face's: 1 above `upper`, 0
                // below `lower`, a ramp in between.
                float K;
                if (F > 1.0f)
                    K = 0.0f;
                else if (F > upper)
                    K = 1.0f;
                else if (F < lower)
                    K = 0.0f;
                else
                    K = (F - lower) / span;
                float N = 1.0f;
                // From the guard curve upward the pull fades as green nears red: N is 1 on the
                // class curve and 0 at g = r, where only the plain stretch remains. With green[r]
                // = 150, r = 200 and g = 175, N is 1 - 25 / 50 = 0.5.
                if (g >= guard[r]) {
                    const int32_t d = r - green[r];
                    N = 1.0f - static_cast<float>(g - green[r]) / static_cast<float>(d > 1 ? d : 1);
                }
                // P and Q add up to 1. With K = 1, N = 0.5 and floor 0.25 they are 0.375 and
                // 0.625.
                blendP[r * 256 + g] = K * N * (1.0f - floor);
                blendQ[r * 256 + g] = floor + (1.0f - K * N) * (1.0f - floor);
            }
    }

    // k * sample is finite, not negative and below 2^31: truncation through an integer.
    static float stretched(float k, int32_t sample) {
        return static_cast<float>(static_cast<int32_t>(k * static_cast<float>(sample)));
    }
    // The skin blend of a stretched sample toward a target.
    static float blended(float P, float Q, int32_t target, float sample) {
        return P * static_cast<float>(target) + Q * sample;
    }

    // r, g and b must be the 8-bit levels of the samples in R, G and B, since they index the
    // tables. `scale` is the size of one level in samples, 1 or 256.
    void apply(int32_t r, int32_t g, int32_t b, int32_t* R, int32_t* G, int32_t* B, int32_t scale,
               int32_t limit) const {
        int32_t M = r > g ? r : g;
        if (b > M) M = b;
        const int32_t t = target[M];
        const float k = factor[M];
        float R1 = stretched(k, *R);
        float G1 = stretched(k, *G);
        float B1 = stretched(k, *B);
        // A tie for the largest level counts as red, so greys come this way too. The test also
        // ensures g <= r, the only part of the blend tables that is filled.
        if (M != 0 && r == M) {
            const float P = blendP[r * 256 + g];
            const float Q = blendQ[r * 256 + g];
            // Carries the pixel's distance from the curve over to the stretched level: with M 100,
            // t 127, green[100] = 70 and green[127] = 90, a green of 75 aims at 95. The target may
            // leave the range, hence the limiting at the end.
            const int32_t Gs = g - green[M] + green[t];
            const int32_t Bs = b + blue[t] - blue[M];
            R1 = blended(P, Q, scale * t, R1);
            G1 = blended(P, Q, scale * Gs, G1);
            B1 = blended(P, Q, scale * Bs, B1);
        }
        *R = truncLevel(R1, limit);
        *G = truncLevel(G1, limit);
        *B = truncLevel(B1, limit);
    }
};

DrngRule makeRule(const LMVV8DICTIONARY* dict, const uint16_t* stretch, const uint16_t* green,
                  const uint16_t* blue, const uint16_t* guard, colr face) {
    // The face's green to red ratio sets the ramp: red 200 and green 150 give d = 0.75, upper
    // 0.625 and lower 0.375. Without a face d is 0 and both bounds become 0, so every pixel with
    // some green gets K = 1.
    float d = static_cast<float>(face.green) / static_cast<float>(face.red > 1 ? face.red : 1);
    float upper = d - 0.5f * (1.0f - d);
    float lower = d - 1.5f * (1.0f - d);
    upper = upper > 0.0f ? upper : 0.0f;
    lower = lower > 0.0f ? lower : 0.0f;
    float span = upper - lower > 1.0f ? upper - lower : 1.0f;
    return DrngRule(stretch, green, blue, guard, upper, lower, span, dict->skinBlendFloor);
}

// The 8-bit rule's results read from tables where they depend on two levels: where red is not
// the largest level (or the pixel is black) each channel's by its level and the largest, at
// plain[M * 256 + c]; where red is the largest, red's and green's by red and green, at
// r * 256 + g. Blue's in the second case is computed.
struct DrngTables8 {
    std::vector<uint8_t> plain, redRed, redGreen;

    // Must give the same results as DrngRule::apply with scale 1 and limit 255, so a change to
    // that arithmetic has to be made in both. The tables have a fixed size, so building them costs
    // the same for a small image as for a large one.
    explicit DrngTables8(const DrngRule& rule)
        : plain(256 * 256), redRed(256 * 256), redGreen(256 * 256) {
        for (int32_t M = 0; M < 256; ++M)
            for (int32_t c = 0; c < 256; ++c)
                plain[M * 256 + c] =
                    static_cast<uint8_t>(truncLevel(DrngRule::stretched(rule.factor[M], c), 255));
        for (int32_t r = 1; r < 256; ++r) {
            const int32_t t = rule.target[r];
            const float k = rule.factor[r];
            for (int32_t g = 0; g <= r; ++g) {
                const int32_t i = r * 256 + g;
                const float P = rule.blendP[i], Q = rule.blendQ[i];
                redRed[i] = static_cast<uint8_t>(
                    truncLevel(DrngRule::blended(P, Q, t, DrngRule::stretched(k, r)), 255));
                redGreen[i] = static_cast<uint8_t>(
                    truncLevel(DrngRule::blended(P, Q, g - rule.green[r] + rule.green[t],
                                                 DrngRule::stretched(k, g)),
                               255));
            }
        }
    }

    // `rule` must be the one the tables were built from, as blue is still computed from it. All
    // three levels are read before any is written because the choice of case needs the original
    // pixel.
    void apply(const DrngRule& rule, uint8_t* pr, uint8_t* pg, uint8_t* pb) const {
        const int32_t r = *pr, g = *pg, b = *pb;
        const int32_t M = std::max(r, std::max(g, b));
        if (M != 0 && r == M) {
            const int32_t i = r * 256 + g;
            const int32_t t = rule.target[M];
            *pr = redRed[i];
            *pg = redGreen[i];
            *pb = static_cast<uint8_t>(truncLevel(
                DrngRule::blended(rule.blendP[i], rule.blendQ[i], b + rule.blue[t] - rule.blue[M],
                                  DrngRule::stretched(rule.factor[M], b)),
                255));
            return;
        }
        const uint8_t* row = &plain[M * 256];
        *pr = row[r];
        *pg = row[g];
        *pb = row[b];
    }
};

}  // namespace

void s_corr_imag_drng_8b___ua(LumoraImageData* image, const LMVV8DICTIONARY* dict,
                              const uint16_t* stretch, const uint16_t* green, const uint16_t* blue,
                              const uint16_t* guard, colr face) {
    if (!hasPixels(image)) return;
    const DrngRule rule = makeRule(dict, stretch, green, blue, guard, face);
    const DrngTables8 tables(rule);
    withPixelStep(image->bytesPerPixel, [&](auto step) {
        for (int32_t y = 0; y < image->height; ++y) {
            uint8_t* pr = at(image->red, image, 0, y);
            uint8_t* pg = at(image->green, image, 0, y);
            uint8_t* pb = at(image->blue, image, 0, y);
            for (int32_t x = 0; x < image->width; ++x) {
                const ptrdiff_t o = x * step;
                tables.apply(rule, pr + o, pg + o, pb + o);
            }
        }
    });
}

void s_corr_imag_drng_16b__ua(LumoraImageData* image, const LMVV8DICTIONARY* dict,
                              const uint16_t* stretch, const uint16_t* green, const uint16_t* blue,
                              const uint16_t* guard, colr face) {
    if (!hasPixels(image)) return;
    const DrngRule rule = makeRule(dict, stretch, green, blue, guard, face);
    // Pixels advance by whole 16-bit samples.
    const ptrdiff_t step = (image->bytesPerPixel / 2) * 2;
    for (int32_t y = 0; y < image->height; ++y) {
        uint8_t* pr = at(image->red, image, 0, y);
        uint8_t* pg = at(image->green, image, 0, y);
        uint8_t* pb = at(image->blue, image, 0, y);
        for (int32_t x = 0; x < image->width; ++x, pr += step, pg += step, pb += step) {
            int32_t R = load16(pr), G = load16(pg), B = load16(pb);
            // The high bytes choose the case and the table entries, while the stretch works on the
            // full samples, so their low bits still count.
            rule.apply(R >> 8, G >> 8, B >> 8, &R, &G, &B, 256, 65535);
            store16(pr, R);
            store16(pg, G);
            store16(pb, B);
        }
    }
}

// Any depth other than 0 or 1 leaves the image untouched.
void s_corr_imag_drng_ua(LumoraImageData* image, const LMVV8DICTIONARY* dict,
                         const uint16_t* stretch, const uint16_t* green, const uint16_t* blue,
                         const uint16_t* guard, colr face) {
    if (!image) return;
    if (image->depth == 0)
        s_corr_imag_drng_8b___ua(image, dict, stretch, green, blue, guard, face);
    else if (image->depth == 1)
        s_corr_imag_drng_16b__ua(image, dict, stretch, green, blue, guard, face);
}

// Needs a record filled by s_pre__calc_vibr_dynr. Without a face it uses the hispanic curves and a
// zero face colour; the guard is the white green curve in either case.
void s_drng_main_1a(LumoraImageData* image, const LMVV8DICTIONARY* dict, const LMVV8PARAM* param) {
    int32_t w = param->whiteLevel;
    if (param->hasFace) w = faceRule(w, param->faceWhiteLevel, headroomOf(dict, param->skinClass));
    uint16_t stretch[256];
    s_find_phot_drng_curv_ia(w, stretch);
    const uint16_t* blue = dict->hispanicBlue;
    const uint16_t* green = dict->hispanicGreen;
    colr face{0, 0, 0};
    if (param->hasFace) {
        green = classCurves(param->skinClass, dict, &blue);
        face = param->faceColour;
    }
    s_corr_imag_drng_ua(image, dict, stretch, green, blue, dict->whiteGreen, face);
}

// Measures and corrects in one call, without a LMVV8PARAM and without touching the black level.
void s_drng_full_1a(LumoraImageData* image, const LumoraImageData* face,
                    const LMVV8DICTIONARY* dict) {
    if (!image) return;
    float hist[256];
    imageHistogram(image, dict, hist);
    int32_t w = upperEnd(hist, dict->whitePercent);
    const uint16_t* blue = dict->hispanicBlue;
    const uint16_t* green = dict->hispanicGreen;
    colr colour{0, 0, 0};
    if (hasPixels(face)) {
        // The colour is averaged over the whole face image here, whereas faceWhite still looks at
        // its central part and s_pre__calc_vibr_dynr measures both in the centre. The two routes
        // can therefore pick different skin classes for one face.
        colour = measureFaceColour(face, Rect{0, face->width, 0, face->height});
        int32_t skinClass = skinClassOf(colour, dict);
        w = faceRule(w, faceWhite(face, dict), headroomOf(dict, skinClass));
        green = classCurves(skinClass, dict, &blue);
    }
    uint16_t stretch[256];
    s_find_phot_drng_curv_ia(w, stretch);
    s_corr_imag_drng_ua(image, dict, stretch, green, blue, dict->whiteGreen, colour);
}
