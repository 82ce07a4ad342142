// Conversions between 8-bit plane pictures and packed UYVY 4:2:2, and the bicubic scaler.
#ifndef LMV_UYVY_H
#define LMV_UYVY_H

#include <stdint.h>

#include "LumoraPro.h"
#include "imageparam.h"

// A picture view with an alpha pointer (null without alpha); the caller owns the pixels.
struct LumoraImageAlphaTransfer {
    int32_t depth;  // 0: 8-bit samples
    int32_t width;
    int32_t height;
    int32_t stride;
    int32_t bytesPerPixel;
    uint8_t* red;
    uint8_t* green;
    uint8_t* blue;
    uint8_t* alpha;
};

LMV_EXPORT int32_t clip(int32_t v);
LMV_EXPORT int32_t RGB_To_UYVY422(LumoraImageAlphaTransfer* picture, uint8_t* out);
LMV_EXPORT int32_t ARGB_To_UYVY422(LumoraImageAlphaTransfer* picture, uint8_t* out);
LMV_EXPORT int32_t ARGB_To_UYVY422_Interleaf(LumoraImageAlphaTransfer* picture);
LMV_EXPORT int32_t UYVY422_To_RGB(LumoraImageAlphaTransfer* picture, const uint8_t* in);
LMV_EXPORT int32_t UYVY422_To_ARGB(LumoraImageAlphaTransfer* picture, const uint8_t* in);
LMV_EXPORT int32_t UYVY422_To_ARGB_Interleaf(LumoraImageAlphaTransfer* picture);
LMV_EXPORT int32_t TR_RGB_To_UYVY422(LumoraImageTransfer* picture, bool lumaOnly);

LMV_EXPORT double BiCubicR(double t);
LMV_EXPORT void BiCubicScale(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight,
                             int32_t sourceStride, int32_t bytesPerPixel, uint8_t* destination,
                             int32_t destinationWidth, int32_t destinationHeight,
                             int32_t destinationStride);
// 0; -1 when the thread records cannot be allocated; -2 when a thread cannot be created.
LMV_EXPORT int32_t BiCubicScaleMT(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight,
                                  int32_t sourceStride, int32_t bytesPerPixel, uint8_t* destination,
                                  int32_t destinationWidth, int32_t destinationHeight,
                                  int32_t destinationStride);
LMV_EXPORT void ThreadProc(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight,
                           int32_t sourceStride, int32_t bytesPerPixel, uint8_t* destination,
                           int32_t destinationWidth, int32_t destinationHeight,
                           int32_t destinationStride, int32_t firstColumn, int32_t endColumn,
                           int32_t firstRow, int32_t endRow);

namespace lmv_bicubic {
// One quarter of the destination for one scaler thread.
struct ThreadRecord {
    const uint8_t* source;
    int32_t sourceWidth, sourceHeight, sourceStride, bytesPerPixel;
    uint8_t* destination;
    int32_t destinationWidth, destinationHeight, destinationStride;
    int32_t firstColumn, endColumn, firstRow, endRow;
};
LMV_EXPORT void* thread_start(void* record);
}  // namespace lmv_bicubic

#endif
