// Loading 16 interleaved 8-bit pixels into per-channel vectors of 32-bit lanes, and back.
#ifndef LMV_ENGINE_PLANAR_VECTORS_H
#define LMV_ENGINE_PLANAR_VECTORS_H

#include <stdint.h>

#include "LumoraPro.h"

// Eight 32-bit lanes; a channel of 16 pixels is two of them (pixels 0-7, then 8-15).
typedef struct LMVInt32x8 {
    int32_t lane[8];
} LMVInt32x8;

// Loads the 16 pixels at data + offset (48 bytes for 3 channels, 64 for 4). Each channel
// argument points at two vectors. With swap the first and third channel are exchanged.
LMV_EXPORT void Load3Channel8BitPlanarVectorFromInterleavedData(const uint8_t* data, int32_t offset,
                                                                LMVInt32x8* first,
                                                                LMVInt32x8* second,
                                                                LMVInt32x8* third, bool swap);
LMV_EXPORT void Load4Channel8BitPlanarVectorFromInterleavedData(const uint8_t* data, int32_t offset,
                                                                LMVInt32x8* first,
                                                                LMVInt32x8* second,
                                                                LMVInt32x8* third,
                                                                LMVInt32x8* fourth, bool swap);

// Stores the vectors back as interleaved bytes, each lane saturated to 0..255.
LMV_EXPORT void Save3Channel8BitPlanarVectorFromInterleavedData(uint8_t* data, int32_t offset,
                                                                const LMVInt32x8* first,
                                                                const LMVInt32x8* second,
                                                                const LMVInt32x8* third, bool swap);
LMV_EXPORT void Save4Channel8BitPlanarVectorFromInterleavedData(
    uint8_t* data, int32_t offset, const LMVInt32x8* first, const LMVInt32x8* second,
    const LMVInt32x8* third, const LMVInt32x8* fourth, bool swap);

#endif
