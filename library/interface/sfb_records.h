// Records of the face kit interface, shared by the library, the platform and the face kit.
#ifndef LMV_SFB_RECORDS_H
#define LMV_SFB_RECORDS_H

#include <stdint.h>

// A face of the face kit interface (88 bytes).
struct SFB_FACE {
    int32_t id;
    int32_t x, y, width, height;  // face box
    int32_t word20, word24;       // copied unscaled
    int32_t eye1x, eye1y;         // the eye on the picture's left; (0, 0) is missing
    int32_t eye2x, eye2y;
    int32_t pointX, pointY;  // a further face point
    int32_t word52;
    int32_t* points;  // (x, y) pairs, owned by the face set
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

#endif
