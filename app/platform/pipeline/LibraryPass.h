// The library correction pass of the platform: the translation of a platform parameter set
// into the library's parameter block, one library pass over a buffer, and the library-backed
// sharpening and resizing of the save path.
#ifndef KESTRUM_LIBRARYPASS_H
#define KESTRUM_LIBRARYPASS_H

#include "LumoraPro.h"
#include "LumoraProInternal.h"
#include "ParametersLM.h"

class PrecalcParams;
class LMVPlatformImpl;

// Fills the whole block (every member not taken from the set is 0).
void setLMV7Param(LMVPARAM* block, const ParametersLM* set);

// One library pass with the pre-calculation's profile. False, with the pixels untouched, when
// there is no profile, LMV_Apply is not bound or reports an error. With autoExposure the
// strength the library chose is stored in `exposure`.
bool DoLumora(ParametersLM* set, const LumoraImageTransfer& image, PrecalcParams* precalc,
              bool autoExposure, int* exposure, bool isBGR);

// The same pass, answering with LMV_Apply's result (see lmvApplyFailed); LMV_OK when the pass
// was skipped for want of a profile or of LMV_Apply.
int libraryPass(ParametersLM* set, const LumoraImageTransfer& image, PrecalcParams* precalc,
                bool autoExposure, int* exposure, bool isBGR);

// Sharpening, optionally by the automatic amount moved by `amount` (-100..100).
bool lmvSharpen(LMVIMAGE* image, bool enabled, bool automatic, int amount,
                LMVPlatformImpl* platform, float radius, int threshold);

// A resized copy of `source` in new pixels (malloc'd, the caller frees them), fitted into the
// width x height box or cropped to fill it.
bool allocLmvResized(const LMVIMAGE* source, LMVIMAGE* target, int width, int height,
                     bool cropToFill, LMVPlatformImpl* platform);

void lmvimagePropertiesFromFormat(int format, bool* is16, bool* isBGR, bool* hasAlpha);

// Debugging aid: writes stride x height bytes to "<prefix>_<name>_<w>x<h>_stride_<stride>.raw".
void dump_data(const char* prefix, const uint8_t* pixels, const char* name, int width, int height,
               int stride);

#endif
