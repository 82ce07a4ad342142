// Density and colour balance: per-channel tone shifts, gamma, contrast and saturation.
#ifndef LMV_ENGINE_DENSITY_BALANCE_H
#define LMV_ENGINE_DENSITY_BALANCE_H

#include "LumoraPro.h"

// DP2Param, the dp2 member of the correction parameter block, comes with LumoraPro.h.

// Curves hold DP2_CURVE_SAMPLES values at x = i / 100, i = 0..100, mapping 0..1 to 0..1.
#define DP2_CURVE_SAMPLES 101

// Adjusts 3- or 4-sample pixels in place with iDensity .. iSaturation of the parameters (alpha
// last, untouched; 16-bit samples are little-endian words). stride in bytes.
LMV_EXPORT void dp2_apply(DP2Param param, unsigned char* pixels, int width, int height, int stride,
                          int is16bit, int hasAlpha, int isBGR, bool linear);
LMV_EXPORT void dp2_fill_luts256(DP2Param param, unsigned char* lutR, unsigned char* lutG,
                                 unsigned char* lutB, bool linear);
// curve: DP2_CURVE_SAMPLES doubles.
LMV_EXPORT void dp2_delta_curve(int delta, double* curve);

// Value of a curve at v (0..1; values outside are held at the ends).
LMV_EXPORT double dp2_curve_lookup(const double* curve, double v);
// Contrast curve for iContrast (clamped to -100..100, nonzero).
LMV_EXPORT void dp2_contrast_curve(int contrast, double* curve);

// Tables of the contrast curve and the delta-curve parameters, as the curves use them.
extern const double dp2_contrast_k[37];
extern const double dp2_contrast_q[43];
struct DP2DeltaParams {
    int K;     // samples of the first segment
    int P;     // first sample of the last segment
    double s;  // lift
};
LMV_EXPORT DP2DeltaParams dp2_delta_params(int J);

#endif
