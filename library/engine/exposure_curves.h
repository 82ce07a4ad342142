// Exposure-bias curves and the stage that turns the maximum-channel map into channel levels.
#ifndef LMV_ENGINE_EXPOSURE_CURVES_H
#define LMV_ENGINE_EXPOSURE_CURVES_H

#include <stdint.h>

#include "LumoraPro.h"
#include "imageparam.h"  // BIASCURVE

// Tone offsets of the bias tone curves (256 levels each).
extern const float kBiasToneOffset2[256];
extern const float kBiasToneOffset3[256];
extern const float kBiasToneOffset4[256];

// Bias gain curve A[i] = 1 - x * g[i].
LMV_EXPORT void s_kita_cur1_1a(float* curve, float x);
// Bias tone curves B[i] = i / 255 + x * delta[i] with the offsets 2, 3 and 4.
LMV_EXPORT void s_kita_cur2_1a(float* curve, float x);
LMV_EXPORT void s_kita_cur3_1a(float* curve, float x);
LMV_EXPORT void s_kita_cur4_1a(float* curve, float x);

// 8-bit planes; map: 16-bit maximum-channel map (level x 128), mapPitch in values.
// Returns 1, or 0 when a curve buffer cannot be allocated (nothing changed).
LMV_EXPORT int32_t Bias8S(uint8_t* red, uint8_t* green, uint8_t* blue, void* map, int32_t width,
                          int32_t height, int32_t mapPitch, int32_t bytesPerPixel, int32_t stride,
                          BIASCURVE curve, float x);

// The rule of Bias8S for one bias curve and amount, prepared once and applied to any rows.
class BiasRule8 {
public:
    BiasRule8(BIASCURVE curve, float x);
    ~BiasRule8();
    BiasRule8(const BiasRule8&) = delete;
    BiasRule8& operator=(const BiasRule8&) = delete;
    // False for a curve outside the bias curves or when memory runs out; apply then does nothing.
    bool ready() const { return state_ != nullptr; }
    void apply(uint8_t* red, uint8_t* green, uint8_t* blue, const int16_t* map, int32_t width,
               int32_t height, int32_t mapPitch, int32_t bytesPerPixel, int32_t stride) const;

private:
    struct State;
    State* state_ = nullptr;
};

// The rule of Bias8S for the 16 interleaved pixels from column x0 of a row; `row` points to the
// lower-addressed of the red and blue samples of the row's first pixel.
LMV_EXPORT void Bias8S_BIAS_notNONE_one_vec(uint8_t* row, const int16_t* mapRow, int32_t x0,
                                            int32_t bytesPerPixel, bool reversed, BIASCURVE curve,
                                            const float* A, const float* B);

// Plain rescaling of 16 interleaved pixels to the map.
LMV_EXPORT void Bias8S_BIAS_NONE_one_vec(uint8_t* row, const int16_t* mapRow, int32_t x0,
                                         int32_t bytesPerPixel, bool reversed);

// 16-bit planes, float map holding levels; bytesPerPixel and stride in samples.
LMV_EXPORT int32_t Bias16S(uint16_t* red, uint16_t* green, uint16_t* blue, const float* map,
                           int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                           BIASCURVE curve, float x);

// Weight generators offered by the library.
LMV_EXPORT int32_t s_make_strn_wght_1a(int32_t first, int32_t end, float* weights, int32_t count);
LMV_EXPORT void s_make_gbra_wght_1a(float ignored, float* weights);
LMV_EXPORT void s_make_grra_wght_1a(float a, float b, float c, float* weights);

// Plain rescaling of every pixel to the map (the BIAS_NONE form of the stage): 8-bit planes with
// a map of level x 128 (pitch in values), and 16-bit planes with a float map of levels (tile
// width per row; steps in samples).
void RescaleToMap8(uint8_t* red, uint8_t* green, uint8_t* blue, const int16_t* map, int32_t width,
                   int32_t height, int32_t mapPitch, int32_t bytesPerPixel, int32_t stride);
void RescaleToMap16(uint16_t* red, uint16_t* green, uint16_t* blue, const float* map, int32_t width,
                    int32_t height, int32_t bytesPerPixel, int32_t stride);

#endif
