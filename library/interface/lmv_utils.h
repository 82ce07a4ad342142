// Bridge between LMVIMAGE buffers and imaging-kit images (exported under these names).
#ifndef LMV_UTILS_H
#define LMV_UTILS_H

#include "imaging.h"
#include "LumoraPro.h"

extern "C" {
LMV_EXPORT int get_unpacker(KitCodecState* state, KitImage* image, const char* rawmode);
LMV_EXPORT int get_packer(KitCodecState* state, KitImage* image, const char* rawmode);
LMV_EXPORT bool ImagingFromRGB(KitImage* image, const LMVIMAGE* source, const char* rawmode);
LMV_EXPORT bool RGBFromImaging(LMVIMAGE* destination, KitImage* image, const char* rawmode);
LMV_EXPORT void resize8(const LMVIMAGE* source, LMVIMAGE* destination, const char* mode);
LMV_EXPORT bool gaussianBlur8(LMVIMAGE* plane, const char* mode, float radius);
LMV_EXPORT void toRGB8(const LMVIMAGE* source, LMVIMAGE* destination);
LMV_EXPORT void splitToLoHi(const LMVIMAGE* source, LMVIMAGE* high, LMVIMAGE* low);
LMV_EXPORT void combineLoHi(LMVIMAGE* destination, const LMVIMAGE* high, const LMVIMAGE* low);
}

#endif
