// Bridge between LMVIMAGE buffers and imaging-kit images (exported under these names).
#ifndef LMV_UTILS_H
#define LMV_UTILS_H

#include "LumoraPro.h"
#include "imaging.h"

extern "C" {
LMV_EXPORT int get_unpacker(KitCodecState* state, KitImage* image, const char* rawmode);
LMV_EXPORT int get_packer(KitCodecState* state, KitImage* image, const char* rawmode);
LMV_EXPORT bool ImagingFromRGB(KitImage* image, const LMVIMAGE* source, const char* rawmode);
LMV_EXPORT bool RGBFromImaging(LMVIMAGE* destination, KitImage* image, const char* rawmode);
LMV_EXPORT void resize8(const LMVIMAGE* source, LMVIMAGE* destination, const char* mode);
// Blurs an 8-bit plane in place; false when short of memory, the plane then partly blurred.
LMV_EXPORT bool gaussianBlur8(LMVIMAGE* plane, const char* mode, float radius);
LMV_EXPORT void toRGB8(const LMVIMAGE* source, LMVIMAGE* destination);
LMV_EXPORT void splitToLoHi(const LMVIMAGE* source, LMVIMAGE* high, LMVIMAGE* low);
LMV_EXPORT void combineLoHi(LMVIMAGE* destination, const LMVIMAGE* high, const LMVIMAGE* low);
}

#endif
