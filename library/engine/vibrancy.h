// Vibrancy and dynamic-range engine: black and white levels measured at analysis time, the
// damped black-level subtraction and the skin-aware stretch applied at correction time.
#ifndef LMV_ENGINE_VIBRANCY_H
#define LMV_ENGINE_VIBRANCY_H

#include <stdint.h>

#include "imageparam.h"
#include "vibrancy_stage.h"  // LumoraImageData, s_appl_vibr_dynr_v7___adpt
#include "vibrancy_types.h"  // colr, LMVV8DICTIONARY

// Skin classes.
enum { LMV_SKIN_BLACK = 0, LMV_SKIN_HISPANIC = 1, LMV_SKIN_WHITE = 2 };

struct LMVV8PARAM {
    void* workBuffers[4];  // malloc'ed buffers owned by the record
    uint8_t hasFace;
    int32_t skinClass;
    colr faceColour;
    int32_t whiteLevel;
    int32_t faceWhiteLevel;
    int32_t blackLevel;
};

// Mode of the histogram ends: 0 takes the threshold as a percentage of the total, any other
// value as a count.
typedef int32_t NUMBERFAILUREMODE;

// The six skin curves, index = red level.
extern const uint16_t s_curve_whiteGreen[256];
extern const uint16_t s_curve_whiteBlue[256];
extern const uint16_t s_curve_hispanicGreen[256];
extern const uint16_t s_curve_hispanicBlue[256];
extern const uint16_t s_curve_blackGreen[256];
extern const uint16_t s_curve_blackBlue[256];

// Releases the work buffers that are set, then clears the whole record.
LMV_EXPORT void FreeImageParam(LMVV8PARAM* param);

LMV_EXPORT void s_init_dict(LMVV8DICTIONARY* dict);
LMV_EXPORT void s_make_whit_curv_ia(uint16_t* green, uint16_t* blue);
LMV_EXPORT void s_make_hisp_curv_ia(uint16_t* green, uint16_t* blue);
LMV_EXPORT void s_make_blck_curv_ia(uint16_t* green, uint16_t* blue);

// Histograms of 256 bins over x0 <= x < x1, y0 <= y < y1 (clipped to the image), 8-bit reads.
LMV_EXPORT void s_make_rgb__hist_1a(const LumoraImageData* image, int32_t x0, int32_t x1,
                                    int32_t y0, int32_t y1, float* hist);
LMV_EXPORT void s_make_rgb__hist_full_1a(const LumoraImageData* image, int32_t x0, int32_t x1,
                                         int32_t y0, int32_t y1, float* hist);
LMV_EXPORT void s_make_red__hist_1a(const LumoraImageData* image, int32_t x0, int32_t x1,
                                    int32_t y0, int32_t y1, float* hist);
LMV_EXPORT void s_symm_conv_hist_1a(float* hist, const float* filterCentre, int32_t length);
LMV_EXPORT int32_t f_calc_hist_cofm_i(const float* hist);
LMV_EXPORT void s_hist_thrs_uppr_lowr_i(NUMBERFAILUREMODE mode, float threshold, const float* hist,
                                        int32_t* upper, int32_t* lower);

LMV_EXPORT colr f_calc_meas_face_rgb__u(const LumoraImageData* image, int32_t x0, int32_t x1,
                                        int32_t y0, int32_t y1, int32_t red, int32_t tolerance);
LMV_EXPORT int32_t f_find_race_s(colr colour, const uint16_t* whiteGreen, const uint16_t* whiteBlue,
                                 const uint16_t* hispanicGreen, const uint16_t* hispanicBlue,
                                 const uint16_t* blackGreen, const uint16_t* blackBlue);
LMV_EXPORT colr f_find_minm_errr_face_rgb__u(colr colour, const uint16_t* green,
                                             const uint16_t* blue);

LMV_EXPORT void s_pre__calc_vibr_dynr(const LumoraImageData* image, const LumoraImageData* face,
                                      const LMVV8DICTIONARY* dict, LMVV8PARAM* param);
LMV_EXPORT void s_pre__calc_vibr(const LumoraImageData* image, const LumoraImageData* face,
                                 const LMVV8DICTIONARY* dict, LMVV8PARAM* param);

LMV_EXPORT void s_corr_vibr_ua(LumoraImageData* image, int32_t level);
LMV_EXPORT int32_t s_thrt_vibr_main_1a(LumoraImageData* image, const LMVV8DICTIONARY* dict,
                                       const LMVV8PARAM* param);
LMV_EXPORT void s_vibr_main_1a(LumoraImageData* image, const LMVV8DICTIONARY* dict,
                               const LMVV8PARAM* param, float strength);

LMV_EXPORT void s_find_phot_drng_curv_ia(int32_t whiteLevel, uint16_t* stretch);
LMV_EXPORT void s_find_face_drng_curv_ia(int32_t whiteLevel, int32_t faceWhiteLevel,
                                         int32_t headroom, uint16_t* stretch);
LMV_EXPORT void s_corr_imag_drng_ua(LumoraImageData* image, const LMVV8DICTIONARY* dict,
                                    const uint16_t* stretch, const uint16_t* green,
                                    const uint16_t* blue, const uint16_t* guard, colr face);
LMV_EXPORT void s_corr_imag_drng_8b___ua(LumoraImageData* image, const LMVV8DICTIONARY* dict,
                                         const uint16_t* stretch, const uint16_t* green,
                                         const uint16_t* blue, const uint16_t* guard, colr face);
LMV_EXPORT void s_corr_imag_drng_16b__ua(LumoraImageData* image, const LMVV8DICTIONARY* dict,
                                         const uint16_t* stretch, const uint16_t* green,
                                         const uint16_t* blue, const uint16_t* guard, colr face);
LMV_EXPORT void s_drng_main_1a(LumoraImageData* image, const LMVV8DICTIONARY* dict,
                               const LMVV8PARAM* param);
LMV_EXPORT void s_drng_full_1a(LumoraImageData* image, const LumoraImageData* face,
                               const LMVV8DICTIONARY* dict);

// Analysis entry: rebuilds the record's dictionary, measures the levels of the 8-bit analysis
// image (and of the face image when given) and stores them; returns the black level.
LMV_EXPORT int32_t s_pre__calc_vibr_dynr_v7___adpt(const LumoraImageData* image,
                                                   const LumoraImageData* face,
                                                   LMIMAGEPARAM* imageParam);
// The analysis entry over a transfer view, without a face image. Returns 0.
extern "C" LMV_EXPORT int32_t PrecalcQuessilVibDr(LumoraImageTransfer* transfer,
                                                  LMIMAGEPARAM* imageParam);

#endif
