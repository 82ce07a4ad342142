// Built-in parameter sets and the overall strength rule of the parameter block.
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "LMVCoreFields.h"
#include "LumoraPro.h"
#include "auto_strength.h"

namespace {

// Columns of the built-in table: sets 0 to 6, 8, 9, then the default set.
constexpr int kColumns = 10;

// Set 7 and unknown numbers share the default column. LMV_SetParam handles -1 before it gets here.
int columnOf(int set) {
    if (set >= 0 && set <= 6) return set;
    if (set == 8) return 7;
    if (set == 9) return 8;
    return 9;
}

// Byte offsets from the start of LMVPARAM, so that one writer can fill fields of different
// sub-records.
#define CORE_I(f) offsetof(LMVPARAM, core) + offsetof(LMVCOREPARAM, f)
#define FB_I(f) offsetof(LMVPARAM, fb) + offsetof(LMVFBPARAM, f)

// Integers and flags are stored as floats too and converted when written, so a table value must be
// a whole number that a float holds exactly.
struct Row {
    size_t offset;
    bool isFloat;
    float values[kColumns];
};

// Takes the trailing arguments of a field line as its column values; there may be at most kColumns
// of them, in the order of columnOf.
#define LMV_CORE_SET_ROW(type, member, key, preset, handover, scale, low, high, feed, engine, \
                         element, preset_default, ...)                                        \
    {CORE_I(member), LMV_CORE_IS_FLOAT_##type, {__VA_ARGS__}},
#define LMV_CORE_IS_FLOAT_B false
#define LMV_CORE_IS_FLOAT_I false
#define LMV_CORE_IS_FLOAT_F true

// The record's fields, from the table; then the face-beautification and red-eye switches.
const Row kCoreSets[] = {LMV_CORE_FIELDS(LMV_CORE_SET_ROW)};

// Fields without a row, such as bCatchLight, bBlush or the noise settings, stay 0 from the memset
// in LMV_SetParam.
const Row kSets[] = {
    {FB_I(bEnabled), false, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {FB_I(bSmooth), false, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
    {FB_I(iSmoothLevel), false, {36, 53, 36, 36, 36, 36, 36, 0, 0, 0}},
    {FB_I(eSmoothMode), false, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {FB_I(eSmoothType), false, {2, 2, 2, 2, 1, 1, 1, 1, 1, 1}},
    {FB_I(bEnlarge), false, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {FB_I(iEnlargeLevel), false, {22, 22, 25, 25, 25, 25, 25, 0, 0, 0}},
    {FB_I(bEnhance), false, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {FB_I(iEnhanceLevel), false, {57, 57, 50, 50, 50, 50, 50, 50, 50, 50}},
    {FB_I(bEyeCirc), false, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {FB_I(iEyeCirc), false, {28, 63, 28, 28, 28, 28, 28, 28, 28, 28}},
    {FB_I(bTeeth), false, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
    {FB_I(iTeethLevel), false, {20, 45, 20, 20, 20, 20, 20, 0, 0, 0}},
    {FB_I(bBlemish), false, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
    {FB_I(iBlemish), false, {39, 48, 25, 25, 25, 25, 25, 0, 0, 0}},
    {FB_I(bSlim), false, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {FB_I(iSlim), false, {50, 50, 50, 50, 50, 50, 50, 0, 0, 0}},
    {FB_I(bDeFlash), false, {0, 1, 1, 1, 1, 1, 1, 0, 0, 0}},
    {FB_I(iDeFlash), false, {8, 25, 8, 8, 8, 8, 8, 0, 0, 0}},
    {FB_I(iCatchLight), false, {75, 75, 25, 25, 25, 25, 25, 0, 0, 0}},
    {FB_I(iCatchLightMode), false, {0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
    {FB_I(iSkinToning), false, {25, 25, 25, 25, 25, 25, 25, 25, 0, 25}},
    {FB_I(eSkinToningMode), false, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {FB_I(eSkinToningType), false, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {FB_I(iLipSharpen), false, {20, 20, 20, 20, 20, 20, 20, 20, 0, 20}},
    {FB_I(eLipSharpenType), false, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {FB_I(iBlush), false, {15, 15, 15, 15, 15, 15, 15, 15, 0, 15}},
    {offsetof(LMVPARAM, re) + offsetof(LMVREPARAM, bEnabled),
     false,
     {1, 1, 1, 1, 1, 0, 1, 0, 0, 0}},
};

#undef CORE_I
#undef FB_I
#undef LMV_CORE_SET_ROW

LMV_CORE_CHECK_LAYOUT();
// The parameter block is the C interface: its layout is fixed.
static_assert(sizeof(LMVCOREPARAM) == 612 && offsetof(LMVCOREPARAM, selectiveColor) == 160 &&
                  offsetof(LMVCOREPARAM, selectiveColor2) == 388,
              "LMVCOREPARAM layout");
static_assert(sizeof(LMVFBPARAM) == 132 && sizeof(LMVNRPARAM) == 16 && sizeof(LMVREPARAM) == 4 &&
                  sizeof(DP2Param) == 40,
              "parameter record layout");
// The records follow each other without padding: 612 + 132 = 744, + 16 = 760, + 4 = 764, + 40 =
// 804.
static_assert(offsetof(LMVPARAM, fb) == 612 && offsetof(LMVPARAM, nr) == 744 &&
                  offsetof(LMVPARAM, re) == 760 && offsetof(LMVPARAM, dp2) == 764 &&
                  sizeof(LMVPARAM) == 804,
              "LMVPARAM layout");

// The strength rule of a table line: uber between its bounds, or nothing.
#define LMV_CORE_STRENGTH_Scale(type, member, low, high) LMV_CORE_UBER_##type(c.member, low, high);
// Fields marked Fixed expand to nothing and keep their value at any strength.
#define LMV_CORE_STRENGTH_Fixed(type, member, low, high)
#define LMV_CORE_UBER_I(field, low, high) uberInt(percent, field, low, high)
#define LMV_CORE_UBER_F(field, low, high) uberFloat(percent, field, low, high)
// The expansion uses the names percent and c, so the function that expands the table must have
// both in scope.
#define LMV_CORE_STRENGTH(type, member, key, preset, handover, scale, low, high, ...) \
    LMV_CORE_STRENGTH_##scale(type, member, low, high)

// Float-to-int truncation toward zero, guarded against values outside int32.
int32_t truncToInt(float v) {
    // NaN is the one value unequal to itself. The limits matter because converting a float outside
    // the int32 range is undefined; 2147483520 is the largest float below 2^31.
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void uberInt(int percent, int32_t& field, float low, float high) {
    field = truncToInt(uber(percent, static_cast<float>(field), low, high));
}

void uberFloat(int percent, float& field, float low, float high) {
    field = uber(percent, field, low, high);
}

}  // namespace

extern "C" {

// Sets not -1 end with every table field written; -1 gives a zeroed block whose only nonzero value
// is the gamma of 1.
void LMV_SetParam(LMVPARAM* param, int set) {
    if (!param) return;
    std::memset(param, 0, sizeof *param);
    param->dp2.fGamma = 1.0f;
    if (set == -1) return;
    const int column = columnOf(set);
    auto* base = reinterpret_cast<unsigned char*>(param);
    const auto write = [&](const Row& row) {
        if (row.isFloat) {
            // Copying bytes at the offset avoids typed access through a computed pointer; the
            // row's flag must match the field's real type.
            std::memcpy(base + row.offset, &row.values[column], sizeof(float));
        } else {
            const int32_t v = static_cast<int32_t>(row.values[column]);
            std::memcpy(base + row.offset, &v, sizeof v);
        }
    };
    for (const Row& row : kCoreSets) write(row);
    for (const Row& row : kSets) write(row);
}

// 0 percent gives low, 100 the value itself, 200 and more high, with straight lines between. For
// value 36 in 0 to 100: 50 gives 18 and 150 gives 36 + 64 * 0.5 = 68. With a negative low the low
// end still counts: 0 in -30 to 30 becomes -15 at 50.
float uber(int percent, float value, float low, float high) {
    int d = (percent < 0 ? 0 : percent) - 100;
    if (d > 100) d = 100;
    if (d <= 0) return low + (value - low) * static_cast<float>(d + 100) / 100.0f;
    return value + (high - value) * static_cast<float>(d) / 100.0f;
}

// Scales the block in place, so a second call works on scaled values: a level of 36 at 50 percent
// becomes 18, then 9.
void LMV_ApplyStrengthToParam(LMVPARAM* param, int percent) {
    if (!param) return;
    LMVCOREPARAM& c = param->core;
    // An explicit strength replaces the automatic choice. The test comes before the table lines,
    // which may change fields of c.
    if (c.bEnabled && c.iStrength > 0 && percent != 0) c.bUseAutomaticStrengthSelection = 0;
    LMV_CORE_FIELDS(LMV_CORE_STRENGTH)
#undef LMV_CORE_STRENGTH
    uberInt(percent, param->nr.iStrengthOffset, -30, 30);
    // The detail offset follows the same rule between its bounds.
    uberInt(percent, param->nr.iDetailOffset, -5, 5);
    // Levels alone are scaled; the switches beside them stay, so a feature that is off remains
    // off.
    LMVFBPARAM& fb = param->fb;
    for (int32_t* level : {&fb.iSmoothLevel, &fb.iTeethLevel, &fb.iSlim, &fb.iEnhanceLevel,
                           &fb.iEnlargeLevel, &fb.iEyeCirc, &fb.iCatchLight, &fb.iBlemish,
                           &fb.iDeFlash, &fb.iSkinToning, &fb.iBlush, &fb.iLipSharpen})
        uberInt(percent, *level, 0, 100);
}

// Writes only the core part of out; the other records keep what the caller had there. Without a
// profile or its image parameters, the core is a plain copy of the input.
void LMV_GetRecommendedParam(LMVPROFILE* profile, LMVPARAM* out, const LMVPARAM* in) {
    if (!out || !in) return;
    // A copy, so in and out may be the same block and later reads still see the caller's settings.
    const LMVCOREPARAM c = in->core;
    out->core = c;
    if (!profile || !profile->imageParams) return;
    const LMIMAGEPARAM* record = profile->imageParams;
    const int32_t strength =
        getAutoStrength(record, c.bUseFAE, c.eAggressiveness, c.bAbnormalTintRemoval, c.eTintMode,
                        c.fTintScale, c.iMaxStrength, c.iMinStrength);
    if (c.bUseAutomaticStrengthSelection) {
        out->core.iStrength = strength;
        // The computed strength is now stored as a fixed one, so the flag must go off with it.
        out->core.bUseAutomaticStrengthSelection = 0;
    }
    // The bias is determined whether or not the strength was automatic, and overwrites the two
    // copied fields.
    getAutoBias(record, c.bUseFAE, c.eAggressiveness, c.bAbnormalTintRemoval, c.eTintMode,
                c.fTintScale, c.iMaxStrength, &out->core.eBiasMode, &out->core.fBiasScale,
                c.iMinStrength);
}

}  // extern "C"
