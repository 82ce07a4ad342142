// Curve, histogram and image utilities of the vibrancy and dynamic-range engine.
#ifndef LMV_ENGINE_VIBRANCY_UTILS_H
#define LMV_ENGINE_VIBRANCY_UTILS_H

#include <stdint.h>

#include "vibrancy.h"

// out[i] = ln(1 + i / 255).
LMV_EXPORT void s_make_locl_cont_refr_curv_1a(float* out);

namespace COMMONV3 {
// The bias curves of the exposure stage, under the engine's own names.
LMV_EXPORT void s_kita_cur1_1a(float* curve, float strength);
LMV_EXPORT void s_kita_cur2_1a(float* curve, float strength);
LMV_EXPORT void s_kita_cur3_1a(float* curve, float strength);
LMV_EXPORT void s_kita_cur4_1a(float* curve, float strength);
}  // namespace COMMONV3

// Symmetric convolution of a 256-entry curve with its ends extended; the filter is read
// through its centre, taps -length/2 .. length/2 (at most 256 each side).
LMV_EXPORT void s_symm_conv_curv_1a(float* curve, const float* filterCentre, int32_t length);
LMV_EXPORT void s_symm_conv_curv_ia(uint16_t* curve, const float* filterCentre, int32_t length);
// Hann filter of `length` taps written through its centre over taps -span/2 .. span/2.
LMV_EXPORT void s_make_symm_hann_filt_1a(int32_t length, float* centre, int32_t span);

// Histogram of max(R, G, B) over x0 <= x < x1, y0 <= y < y1 (8-bit reads).
LMV_EXPORT void s_make_strn_hist_1a(const LumoraImageData* image, int32_t x0, int32_t x1,
                                    int32_t y0, int32_t y1, float* hist);
// width x height values max(R, G, B), rows packed; release with free(). Null on failure.
LMV_EXPORT uint16_t* s_rgb__to___strn_ia(const LumoraImageData* image);
// Share (per cent) of the curve that moves the histogram's mean position to 153, at most
// `maximum`.
LMV_EXPORT float s_find_auto_strn(const float* hist, const uint16_t* curve, float maximum);
// Sum (i + 1) v[i] / sum trunc(v[i]): the 1-based mean position.
LMV_EXPORT float CalcWeightedAvg(const float* values, int32_t count);

// Copy of a rectangle inside the source, blue, green, red per pixel, rows padded to four
// bytes; null when the rectangle is not inside or channels is not 3 or 4.
LMV_EXPORT LumoraImageData* CloneImage(const LumoraImageData* source, int32_t x, int32_t y,
                                       int32_t width, int32_t height);
LMV_EXPORT void FreeImageData(LumoraImageData* image);

// Converts each row in place to UYVY 4:2:2 (4 bytes per pixel pair from the row start).
LMV_EXPORT void SFB_RGB888toUYVY_422(uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                                     bool blueFirst);
// Writes "index  value" lines into a new file, only when LMV_DEBUG_HISTOGRAM is 1; returns the
// result of closing the file, -1 when it is off or the file exists, is a link or cannot be made.
LMV_EXPORT int32_t ShowHistogram(const float* values, int32_t count, const char* path);

#endif
