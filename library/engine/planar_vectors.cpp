#include "planar_vectors.h"

namespace {

template <int Channels>
void loadPlanar(const uint8_t* data, int32_t offset, LMVInt32x8* const* planes, bool swap) {
    const uint8_t* p = data + offset;
    for (int i = 0; i < 16; ++i) {
        const uint8_t* px = p + i * Channels;
        for (int c = 0; c < Channels; ++c) {
            int source = c;
            if (swap && c != 1 && c < 3) source = 2 - c;
            planes[c][i >> 3].lane[i & 7] = px[source];
        }
    }
}

inline uint8_t saturate(int32_t v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

template <int Channels>
void savePlanar(uint8_t* data, int32_t offset, const LMVInt32x8* const* planes, bool swap) {
    uint8_t* p = data + offset;
    for (int i = 0; i < 16; ++i) {
        uint8_t* px = p + i * Channels;
        for (int c = 0; c < Channels; ++c) {
            int target = c;
            if (swap && c != 1 && c < 3) target = 2 - c;
            px[target] = saturate(planes[c][i >> 3].lane[i & 7]);
        }
    }
}

}  // namespace

void Load3Channel8BitPlanarVectorFromInterleavedData(const uint8_t* data, int32_t offset,
                                                     LMVInt32x8* first, LMVInt32x8* second,
                                                     LMVInt32x8* third, bool swap) {
    LMVInt32x8* planes[3] = {first, second, third};
    loadPlanar<3>(data, offset, planes, swap);
}

void Load4Channel8BitPlanarVectorFromInterleavedData(const uint8_t* data, int32_t offset,
                                                     LMVInt32x8* first, LMVInt32x8* second,
                                                     LMVInt32x8* third, LMVInt32x8* fourth,
                                                     bool swap) {
    LMVInt32x8* planes[4] = {first, second, third, fourth};
    loadPlanar<4>(data, offset, planes, swap);
}

void Save3Channel8BitPlanarVectorFromInterleavedData(uint8_t* data, int32_t offset,
                                                     const LMVInt32x8* first,
                                                     const LMVInt32x8* second,
                                                     const LMVInt32x8* third, bool swap) {
    const LMVInt32x8* planes[3] = {first, second, third};
    savePlanar<3>(data, offset, planes, swap);
}

void Save4Channel8BitPlanarVectorFromInterleavedData(uint8_t* data, int32_t offset,
                                                     const LMVInt32x8* first,
                                                     const LMVInt32x8* second,
                                                     const LMVInt32x8* third,
                                                     const LMVInt32x8* fourth, bool swap) {
    const LMVInt32x8* planes[4] = {first, second, third, fourth};
    savePlanar<4>(data, offset, planes, swap);
}
