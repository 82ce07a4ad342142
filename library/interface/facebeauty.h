// Face-beautification entry points and the face-set utilities of the face kit interface.
#ifndef LMV_FACEBEAUTY_H
#define LMV_FACEBEAUTY_H

#include <stdint.h>

#include "LumoraPro.h"
#include "uyvy.h"

struct SFB_ENGINE;
struct GT_IMAGE;

// A face of the face kit interface (88 bytes).
struct SFB_FACE {
    int32_t id;
    int32_t x, y, width, height;  // face box
    int32_t word20, word24;       // copied unscaled
    int32_t eye1x, eye1y;         // the eye on the picture's left; (0, 0) is missing
    int32_t eye2x, eye2y;
    int32_t pointX, pointY;       // a further face point
    int32_t word52;
    int32_t* points;              // (x, y) pairs, owned by the face set
    int32_t pointCount;
    int32_t word68;
    uint8_t reserved72[8];
    void* shared;  // copied by reference
};
static_assert(sizeof(SFB_FACE) == 88, "SFB_FACE layout");

// Engine configuration of the face kit (136 bytes; values at fixed offsets).
struct _SFB_ENGINE_CFG {
    uint8_t bytes[136];
};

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
LMV_EXPORT void utilDestroySfbFaceSet(int32_t n, SFB_FACE* set);
LMV_EXPORT int32_t utilScaleSfbFaceSet(const SFB_FACE* set, int32_t n, SFB_FACE** out,
                                       int32_t from, int32_t to);
LMV_EXPORT void SFB_FillEmptyEyeCenters(SFB_FACE** set, int32_t* n);
LMV_EXPORT int64_t SFB_getRelativeValue(uint32_t value, uint32_t control);
LMV_EXPORT int32_t SFB_InitAnalyze_YUV(SFB_ENGINE* engine, GT_IMAGE* image, SFB_FACE** faces,
                                       int32_t* count, _SFB_ENGINE_CFG** config, bool flag);
}

// The apply step keeps its thirty i32 and two u32 settings; it changes nothing.
struct LMVSFBSettings {
    int32_t values[30];
    uint32_t colors[2];
};
extern "C" LMV_EXPORT int32_t ApplySFB(LumoraImageAlphaTransfer* picture, void* context,
                                       const LMVSFBSettings* settings);

#endif
