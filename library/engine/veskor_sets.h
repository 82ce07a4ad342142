// Built-in colour lookup sets of colour fidelity and light diffusion, and the process-wide
// tables derived from them.
#ifndef LMV_ENGINE_VESKOR_SETS_H
#define LMV_ENGINE_VESKOR_SETS_H

#include <stddef.h>
#include <stdint.h>

#include "LumoraPro.h"

#define VESKOR_SET_BYTES 49184
#define VESKOR_COEFF_COUNT 12288
#define VESKOR_PLANE_COEFFS 4096

// Stored form of a set (VESKOR_SET_BYTES bytes): format byte, interval counts of the red,
// green and blue axes, 9 knots per axis, one padding byte, then three planes (red, green,
// blue output) of 512 cells x 8 little-endian int32 coefficients with 22 fraction bits.
extern const uint8_t coeffs_full[VESKOR_SET_BYTES];
extern const uint8_t coeffs_vivid[VESKOR_SET_BYTES];
extern const uint8_t coeffs_diffusion[VESKOR_SET_BYTES];

// A set decoded to host integers, same field order as the stored form.
struct s_VeskorCoeffs {
    uint8_t format;
    uint8_t nR, nG, nB;
    uint8_t KR[9], KG[9], KB[9];
    uint8_t padding;
    int32_t coeffs[VESKOR_COEFF_COUNT];
};
static_assert(sizeof(s_VeskorCoeffs) == VESKOR_SET_BYTES, "stored set layout");
static_assert(offsetof(s_VeskorCoeffs, coeffs) == 32, "stored set layout");

// Double form: knots as levels, coefficients divided by 2^22.
struct s_VeskorCoeffsFloat {
    uint8_t format;
    uint8_t nR, nG, nB;
    double KR[9], KG[9], KB[9];
    double coeffs[VESKOR_COEFF_COUNT];
};

// Builds the search tables (and, for the 16-bit filters, the double sets). Both run the one
// process-wide initialisation exactly once; concurrent callers wait until it has finished.
LMV_EXPORT void VeskorInit8(void);
LMV_EXPORT void VeskorInit16(void);

LMV_EXPORT double convert_coefftype_to_double(int32_t coefficient);
LMV_EXPORT void convert_fixed_to_float(const s_VeskorCoeffs* set, s_VeskorCoeffsFloat* out);

// Decodes a stored set; false when the bytes are not a set of 8 x 8 x 8 cells with rising
// knots that start at 0 and end at 255.
LMV_EXPORT bool VeskorDecode(const uint8_t* bytes, s_VeskorCoeffs* out);

// The decoded sets and their double forms (valid after VeskorInit8 / VeskorInit16).
LMV_EXPORT const s_VeskorCoeffs* VeskorFixedSet(const uint8_t* stored);
LMV_EXPORT const s_VeskorCoeffsFloat* VeskorFloatSet(const uint8_t* stored);

// Interval search tables, built from the knots of coeffs_full (all sets share them).
extern uint8_t search_Rlut[256];
extern uint8_t search_Glut[256];
extern uint8_t search_Blut[256];

#endif
