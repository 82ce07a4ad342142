// One layer of correction parameters (LMVParams) and the RAW development settings
// (LMVRAWParams). Plain records: copied by value, no pointers inside. The layer's fields are
// listed in LMVParamFields.h; their names are also the element names of the preset file's
// correction block, so they are part of the stored format; bool fields are one byte.
#ifndef KESTRUM_LMVPARAMS_H
#define KESTRUM_LMVPARAMS_H

#include <cstddef>
#include <cstdint>

#include "LMVParamFields.h"
#include "ProductProfile.h"

// Identifier of a 3-D lookup table (a look); all zero means no table.
typedef struct LMV_GUID {
    uint8_t bytes[16];
} LMV_GUID;

// One hue range: the four corners r, a, m, p (degrees) of a trapezoid over the hue circle and
// the hue, saturation and lightness shifts H, S, L applied inside it.
typedef struct LMVP_SELECTIVECOLOR {
    int32_t r;
    int32_t a;
    int32_t m;
    int32_t p;
    int32_t H;
    int32_t S;
    int32_t L;
} LMVP_SELECTIVECOLOR;

enum { LMV_SELECTIVE_COLOR_RANGES = 8 };

// The version a layer written by this program carries (LMVersion).
constexpr int32_t kLMVParamsVersion = 6;

// One layer, field by field as LMVParamFields.h lists them.
typedef struct LMVParams {
#define LMV_DECLARE_FIELD(type, name, ...) LMV_FIELD_TYPE_##type name LMV_FIELD_EXTENT_##type;
    LMV_PARAM_FIELDS(LMV_DECLARE_FIELD)
#undef LMV_DECLARE_FIELD
} LMVParams;

typedef struct LMVRAWParams {
    bool bEnabled;
    bool bLensCorrection;
    double dBlacks;
    bool bExposure;
    float fExposure;
    bool bHighlights;
    int32_t iHighlights;
    int32_t iHighlightRange;
    bool bFillLight;
    double dFillLight;
    double dFillRange;
    int32_t iContrast;
    int32_t iSharpen;
    bool bWhiteBalance;
    int32_t iWhiteBalance;  // 0-6 decoder presets, 128 custom multipliers, 129 tint/temperature
    int32_t iProfile;
    int32_t iCustomWB1;
    int32_t iCustomWB2;
    int32_t iTint;
    int32_t iTemperature;
    int32_t iBitDepth;  // 1: 16 bits per sample, otherwise 8
    bool bPreviewQuality;
    LMVParams params;
} LMVRAWParams;

// The layouts cross the platform interface; keep them fixed.
static_assert(sizeof(LMV_GUID) == 16, "LMV_GUID layout");
static_assert(sizeof(LMVP_SELECTIVECOLOR) == 28, "LMVP_SELECTIVECOLOR layout");
static_assert(offsetof(LMVParams, tintMethod) == 4 && offsetof(LMVParams, tintScale) == 8,
              "LMVParams layout");
static_assert(offsetof(LMVParams, redeye) == 88 && offsetof(LMVParams, lmOpacity) == 92,
              "LMVParams layout");
static_assert(offsetof(LMVParams, inLUT) == 244 && offsetof(LMVParams, outLUT) == 261,
              "LMVParams layout");
static_assert(offsetof(LMVParams, bGroupTone) == 376 && offsetof(LMVParams, bFAE) == 390,
              "LMVParams layout");
static_assert(offsetof(LMVParams, bgm_iTolerance) == 568 &&
                  offsetof(LMVParams, bgm_iMinArea) == 580,
              "LMVParams layout");
static_assert(offsetof(LMVParams, LMVersion) == 652, "LMVParams layout");
static_assert(offsetof(LMVParams, selectiveColor) == 728 &&
                  offsetof(LMVParams, selectiveColor2) == 956,
              "LMVParams layout");
static_assert(offsetof(LMVParams, iPortraitLightFeather) == 1192 && sizeof(LMVParams) == 1196,
              "LMVParams layout");
static_assert(offsetof(LMVRAWParams, dBlacks) == 8 && offsetof(LMVRAWParams, dFillLight) == 40 &&
                  offsetof(LMVRAWParams, iBitDepth) == 92 &&
                  offsetof(LMVRAWParams, params) == 100 && sizeof(LMVRAWParams) == 1296,
              "LMVRAWParams layout");

#endif
