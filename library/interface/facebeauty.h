// Face-beautification entry points and the face-set utilities of the face kit interface.
#ifndef LMV_FACEBEAUTY_H
#define LMV_FACEBEAUTY_H

#include <stdint.h>

#include "LumoraPro.h"
#include "sfb_records.h"
#include "uyvy.h"

// Forward declarations are enough here because the prototypes below take these types by pointer;
// code that reads their fields needs the full definitions.
struct SFB_ENGINE;
struct GT_IMAGE;

struct DOCFBBLOCK {
    SFB_FACE* faces;
    int32_t faceCount;
    void* extra;
    int32_t status;
};

struct LMVFBFACEINFO {
    int32_t eye1x, eye1y, eye2x, eye2y;
    int32_t x, y, width, height;
};

extern "C" {
LMV_EXPORT bool InitFaceBeautificationEngine(void);
LMV_EXPORT void ReleaseFaceBeautificationEngine(void);
LMV_EXPORT void ReleaseDOCFBBLOCK(DOCFBBLOCK* block);
LMV_EXPORT DOCFBBLOCK* PrecalcSFB(LumoraImageAlphaTransfer* picture, LMVENGINE* engine);
LMV_EXPORT int32_t GetFaceCount(const DOCFBBLOCK* block);
LMV_EXPORT bool GetFaceInfo(const DOCFBBLOCK* block, LMVFBFACEINFO* out, int32_t index);
LMV_EXPORT void initSfbeCfg(_SFB_ENGINE_CFG* config);
// The count comes before the set here but after it in utilScaleSfbFaceSet.
LMV_EXPORT void utilDestroySfbFaceSet(int32_t n, SFB_FACE* set);
LMV_EXPORT int32_t utilScaleSfbFaceSet(const SFB_FACE* set, int32_t n, SFB_FACE** out, int32_t from,
                                       int32_t to);
// Both arguments point to the caller's variables, so the callee can replace the array as well as
// its length.
LMV_EXPORT void SFB_FillEmptyEyeCenters(SFB_FACE** set, int32_t* n);
LMV_EXPORT int64_t SFB_getRelativeValue(uint32_t value, uint32_t control);
LMV_EXPORT int32_t SFB_InitAnalyze_YUV(SFB_ENGINE* engine, GT_IMAGE* image, SFB_FACE** faces,
                                       int32_t* count, _SFB_ENGINE_CFG** config, bool flag);
}

// The apply step keeps its thirty i32 and two u32 settings; it changes nothing.
struct LMVSFBSettings {
    // Thirty-two 4-byte fields make a 128-byte block without padding. It crosses a C interface, so
    // reordering or inserting a field shifts the settings for callers built against this layout.
    int32_t values[30];
    uint32_t colors[2];
};
extern "C" LMV_EXPORT int32_t ApplySFB(LumoraImageAlphaTransfer* picture, void* context,
                                       const LMVSFBSettings* settings);

#endif
