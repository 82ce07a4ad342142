/*
 * Maps a skin-tone type to a fixed lookup-table GUID with strengths, moves the skin-tone and
 * AI-colour fields in and out of a profile, and gathers lookup-table choices from a correction
 * record. GUIDs are handled as blocks of 32 characters without a terminator, and kNoGuid stands
 * for no table in the fixed table, the copying and the comparison alike. The profile functions
 * accept a null profile or one without image parameters. The output pointers for types, strengths
 * and colours are written without a check, so callers must pass real addresses.
 */
#include "skintone.h"

#include <cstring>

#include "imageparam.h"

namespace {

const char kNoGuid[] = "00000000000000000000000000000000";

struct SkintoneRow {
    int lut, exposure;
    const char* guid;
};

// Indexed directly by skin-tone type, so the order of the rows is part of the interface and the
// bounds test in getAutoSkintoneParameters must match their number. Type 8, for example, yields
// strength 20 and exposure -5.
const SkintoneRow kSkintone[12] = {
    {35, 10, "27f7be51234d402640f815b5f216c675"},
    {20, 10, "27f7be51234d402640f815b5f216c675"},
    {15, 10, "27f7be51234d402640f815b5f216c675"},
    {10, 15, "27f7be51234d402640f815b5f216c675"},
    {0, 15, kNoGuid},
    {10, 10, "64ee352e66c75c1cc76fdd4a17c54db4"},
    {15, 5, "64ee352e66c75c1cc76fdd4a17c54db4"},
    {10, 0, "64ee352e66c75c1cc76fdd4a17c54db4"},
    {20, -5, "dbc0d21cf6e12524d93efe9e20a84f78"},
    {30, -15, "dbc0d21cf6e12524d93efe9e20a84f78"},
    {35, -20, "dbc0d21cf6e12524d93efe9e20a84f78"},
    {40, -20, "dbc0d21cf6e12524d93efe9e20a84f78"},
};

void copyChoice(LMVLUTCHOICE& to, bool wanted, int32_t flag, int32_t strength,
                const tagStringBlock& text) {
    // An unwanted or switched-off choice leaves the target as it was, so the caller has to
    // initialise the selection beforehand.
    if (!wanted || !flag) return;
    to.strength = static_cast<uint8_t>(strength);
    if (text.text && std::strlen(text.text) > 32)
        std::memcpy(to.guid, text.text, 32);
    else
        std::memcpy(to.guid, kNoGuid, 32);
}

}  // namespace

// The returned text is static storage and must not be freed. A type outside 0 to 11 sets both
// strengths to 0 and returns kNoGuid.
const char* getAutoSkintoneParameters(int type, int* lutStrength, int* exposureStrength) {
    if (type < 0 || type > 11) {
        *lutStrength = *exposureStrength = 0;
        return kNoGuid;
    }
    *lutStrength = kSkintone[type].lut;
    *exposureStrength = kSkintone[type].exposure;
    return kSkintone[type].guid;
}

// The order of the arguments matters: when a is kNoGuid, a field b of 32 zero bytes also matches,
// as in a record that was cleared but never filled. The reverse pairing does not match.
bool compareGuid(const char* a, const char* b) {
    if (std::memcmp(a, b, 32) == 0) return true;
    if (std::memcmp(a, kNoGuid, 32) != 0) return false;
    for (int i = 0; i < 32; ++i)
        if (b[i] != 0) return false;
    return true;
}

// Copies exactly 32 bytes and adds no terminator; the two fields must not overlap.
void copyGuid(char* to, const char* from) {
    std::memcpy(to, from, 32);
}

void ReadLUT(const tagCorrection* s, LMVLUTSELECTION* d, bool sky, bool output, bool input) {
    copyChoice(d->lutInputCorrective, input, s->binLUT, s->iInLUTstrength, s->inLUT);
    copyChoice(d->lutInputSky, sky, s->bBuiltinInLutSky, s->iBuiltinInLutSky,
               s->guidBuiltinInlutSky);
    // Both foliage choices hang on one flag in the source but carry their own strength and GUID.
    copyChoice(d->lutInputFoliageGreen, sky, s->bBuiltinInLutFoliage, s->iBuiltinInLutFoliageGreen,
               s->guidBuiltinInlutFoliageGreen);
    copyChoice(d->lutInputFoliageBrown, sky, s->bBuiltinInLutFoliage, s->iBuiltinInLutFoliageBrown,
               s->guidBuiltinInlutFoliageBrown);
    copyChoice(d->lutOutput, output, s->boutLUT, s->iOutLUTstrength, s->outLUT);
}

extern "C" {

const char* LMV_GetAutoSkintoneParameters(int type, int* lutStrength, int* exposureStrength) {
    return getAutoSkintoneParameters(type, lutStrength, exposureStrength);
}

int LMV_GetSkintoneType(const LMVPROFILE* profile) {
    if (!profile || !profile->imageParams) return -1;
    return profile->imageParams->skintoneType;
}

void LMV_GetSkintoneAicolorDetection(const LMVPROFILE* profile, int* type, int* red, int* blue) {
    *type = -1;
    *red = *blue = 0;
    if (!profile || !profile->imageParams) return;
    const LMIMAGEPARAM* p = profile->imageParams;
    *type = p->skintoneType;
    // Converting a NaN or an out-of-range double to int is undefined, so such values become 0.
    // Others lose their fraction towards zero: 12.9 gives 12 and -12.9 gives -12.
    auto trunc = [](double v) {
        return v == v && v > -2147483648.0 && v < 2147483648.0 ? static_cast<int>(v) : 0;
    };
    *red = trunc(p->aicolorRed);
    *blue = trunc(p->aicolorBlue);
}

void LMV_SetSkintoneAicolorDetection(LMVPROFILE* profile, int type, int red, int blue) {
    if (!profile || !profile->imageParams) return;
    LMIMAGEPARAM* p = profile->imageParams;
    p->skintoneType = type;
    // Red and blue carry the detected colour; the other adjustments are reset so that values from
    // an earlier setting do not linger.
    p->aicolorDensity = p->aicolorGreen = p->aicolorContrast = p->aicolorSaturation = 0;
    p->aicolorGamma = 1.0;
    p->aicolorRed = red;
    p->aicolorBlue = blue;
    p->aicolorValid = 1;
}

}  // extern "C"
