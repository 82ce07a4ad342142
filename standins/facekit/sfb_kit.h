// The face-beautification kit: an engine object whose first word is a table of operations, the
// planar image record it works on, and the face and settings records it exchanges.
#ifndef SFB_KIT_H
#define SFB_KIT_H

#include <stddef.h>
#include <stdint.h>

#include "LumoraProInternal.h"

#if defined(SFB_BUILDING_KIT)
#define SFB_EXPORT __attribute__((visibility("default")))
#else
#define SFB_EXPORT
#endif

// Planar YUV 4:2:0 with three planes.
#define GT_FORMAT_YUV420_P3 0x30200001u

struct GT_PLANE {
    int32_t pitch;  // bytes per row
    int32_t reserved;
    uint8_t* data;
};

struct GT_IMAGE {
    uint32_t format;
    int32_t width;
    int32_t height;
    int32_t reserved12;
    GT_PLANE planes[3];  // Y, U, V
    uint8_t reserved64[16];
};
static_assert(sizeof(GT_IMAGE) == 80 && offsetof(GT_IMAGE, planes) == 16 &&
                  offsetof(GT_IMAGE, reserved64) == 64,
              "GT_IMAGE layout");
static_assert(sizeof(_SFB_ENGINE_CFG) == 136, "_SFB_ENGINE_CFG layout");

// Results of the operations.
enum {
    SFB_OK = 0,
    SFB_ERR_ARGUMENT = 1,
    SFB_ERR_MEMORY = 2,
    SFB_ERR_NO_DETECTOR = 3,  // the face detector's data could not be found
    SFB_NO_FACE = 97          // detection ran and found nothing
};

struct SFB_ENGINE;

typedef void (*SfbDestroyFn)(SFB_ENGINE* engine);
typedef void (*SfbFreeFaceSetFn)(SFB_ENGINE* engine, SFB_FACE* set, int32_t count);
typedef int32_t (*SfbDetectFn)(SFB_ENGINE* engine, GT_IMAGE* image, SFB_FACE** set, int32_t* count);
typedef int32_t (*SfbAnalyzeFn)(SFB_ENGINE* engine, GT_IMAGE* image, SFB_FACE* set, int32_t count);
typedef int32_t (*SfbResultsFn)(SFB_ENGINE* engine, GT_IMAGE* image, SFB_FACE* set, int32_t count,
                                _SFB_ENGINE_CFG* results);
typedef int32_t (*SfbProcessFn)(SFB_ENGINE* engine, GT_IMAGE* image, SFB_FACE* face, int32_t count,
                                _SFB_ENGINE_CFG* settings);
typedef int32_t (*SfbMakeFaceSetFn)(SFB_ENGINE* engine, const SFB_FACE* faces, int32_t count,
                                    SFB_FACE** set, int32_t* setCount);

// The operation table. Slots 3 and 7 to 13 are not offered (null).
struct SFB_ENGINE_OPS {
    SfbDestroyFn destroy;          // 0
    SfbFreeFaceSetFn freeFaceSet;  // 1
    SfbDetectFn detect;            // 2: SFB_OK or SFB_NO_FACE on success
    void* slot3;
    SfbAnalyzeFn analyze;  // 4
    SfbResultsFn results;  // 5: one settings record per face
    SfbProcessFn process;  // 6: changes the planes in place
    void* slots7to13[7];
    SfbMakeFaceSetFn makeFaceSet;  // 14
};
static_assert(offsetof(SFB_ENGINE_OPS, process) == 6 * sizeof(void*) &&
                  offsetof(SFB_ENGINE_OPS, makeFaceSet) == 14 * sizeof(void*),
              "SFB_ENGINE_OPS layout");

struct SFB_ENGINE {
    const SFB_ENGINE_OPS* ops;
};

// Settings fields that the kit reads (byte offsets into _SFB_ENGINE_CFG, 32-bit levels 0..255).
enum {
    SFB_CFG_SMOOTH_LEVEL = 0,
    SFB_CFG_EYE_ENHANCE_LEVEL = 12,
    SFB_CFG_TEETH_LEVEL = 16,
    SFB_CFG_SKIN_TONING_LEVEL = 20,
    SFB_CFG_EYE_ENLARGE_LEVEL = 36,
    SFB_CFG_DEFLASH_LEVEL = 40,
    SFB_CFG_FACE_SLIM_LEVEL = 44,
    SFB_CFG_EYE_CIRCLES_LEVEL = 128,
    SFB_CFG_BLEMISH_LEVEL = 132
};

extern "C" {
// Makes an engine; 0 when made, with *engine set.
SFB_EXPORT int32_t SfbEngineCreate(SFB_ENGINE** engine);
// The face finder's models are shared by every engine and read at the first detection.
// SfbReadModels reads them now; SfbReleaseModels lets them go (detections running keep them to
// their end, the next detection reads them again).
SFB_EXPORT void SfbReadModels(void);
SFB_EXPORT void SfbReleaseModels(void);
}

#endif
