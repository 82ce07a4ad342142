// Skin-tone and AI-colour detection results, the fixed skin-tone table and GUID helpers.
#ifndef LMV_SKINTONE_H
#define LMV_SKINTONE_H

#include <stdint.h>

#include "LumoraPro.h"
#include "presets.h"

extern "C" {
// The C-linkage entry forwards to getAutoSkintoneParameters, so both return the same static text.
LMV_EXPORT const char* LMV_GetAutoSkintoneParameters(int type, int* lutStrength,
                                                     int* exposureStrength);
LMV_EXPORT int LMV_GetSkintoneType(const LMVPROFILE* profile);
LMV_EXPORT void LMV_GetSkintoneAicolorDetection(const LMVPROFILE* profile, int* type, int* red,
                                                int* blue);
LMV_EXPORT void LMV_SetSkintoneAicolorDetection(LMVPROFILE* profile, int type, int red, int blue);
}

LMV_EXPORT const char* getAutoSkintoneParameters(int type, int* lutStrength, int* exposureStrength);
LMV_EXPORT bool compareGuid(const char* a, const char* b);
LMV_EXPORT void copyGuid(char* to, const char* from);

// One lookup-table choice: a 32-character GUID text (no terminator) and a strength.
struct LMVLUTCHOICE {
    // Compare and copy this with compareGuid and copyGuid; string functions would run on into the
    // strength byte.
    char guid[32];
    uint8_t strength;
};

// ReadLUT writes only the members whose choice is asked for and switched on, so clear the record
// before the call.
struct LMVLUTSELECTION {
    LMVLUTCHOICE lutInputCorrective;
    LMVLUTCHOICE lutInputSky;
    LMVLUTCHOICE lutInputFoliageGreen;
    LMVLUTCHOICE lutInputFoliageBrown;
    LMVLUTCHOICE lutOutput;
};

// The three switches are all bool and come in the order sky, output, input, which differs from the
// member order; the compiler cannot catch a swap.
LMV_EXPORT void ReadLUT(const tagCorrection* source, LMVLUTSELECTION* destination, bool sky,
                        bool output, bool input);

#endif
