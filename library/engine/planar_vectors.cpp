/*
 * Converts 16 interleaved 8-bit pixels per call into a pair of eight-lane vectors per channel, and
 * back. The four exported functions gather their vector pointers into an array for load or save,
 * which turn the run-time swap flag into a template argument for the copying loops. Both
 * directions take byte places from the same mapping, so a load and a save with equal swap flags
 * restore the original bytes while the lanes stay within 0..255. No state is kept between calls.
 */
#include "planar_vectors.h"

namespace {

// Byte position inside a pixel of plane c: with swap the first and third exchange.
template <int Channels, bool Swap>
constexpr int position(int c) {
    // Exchanging 0 and 2 is its own inverse, so one mapping serves loading and saving; a fourth
    // channel stays at byte 3.
    return (Swap && c == 0) ? 2 : (Swap && c == 2) ? 0 : c;
}

template <int Channels, bool Swap>
void loadPlanar(const uint8_t* p, LMVInt32x8* const* planes) {
    for (int c = 0; c < Channels; ++c) {
        const int at = position<Channels, Swap>(c);
        for (int half = 0; half < 2; ++half) {
            int32_t* lanes = planes[c][half].lane;
            // With 3 channels and swap, plane 0 of the second half starts at byte 24 + 2 = 26 and
            // ends at 47, the block's last byte.
            const uint8_t* px = p + half * 8 * Channels + at;
            for (int i = 0; i < 8; ++i) lanes[i] = px[i * Channels];
        }
    }
}

inline uint8_t saturate(int32_t v) {
    // The clamp must precede the narrowing cast, which alone would wrap 300 to 44 and -1 to 255.
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

template <int Channels, bool Swap>
void savePlanar(uint8_t* p, const LMVInt32x8* const* planes) {
    for (int c = 0; c < Channels; ++c) {
        const int at = position<Channels, Swap>(c);
        for (int half = 0; half < 2; ++half) {
            const int32_t* lanes = planes[c][half].lane;
            uint8_t* px = p + half * 8 * Channels + at;
            for (int i = 0; i < 8; ++i) px[i * Channels] = saturate(lanes[i]);
        }
    }
}

template <int Channels>
void load(const uint8_t* data, int32_t offset, LMVInt32x8* const* planes, bool swap) {
    // Testing the flag once per block leaves the loops a constant pixel step and byte position.
    if (swap)
        loadPlanar<Channels, true>(data + offset, planes);
    else
        loadPlanar<Channels, false>(data + offset, planes);
}

template <int Channels>
void save(uint8_t* data, int32_t offset, const LMVInt32x8* const* planes, bool swap) {
    if (swap)
        savePlanar<Channels, true>(data + offset, planes);
    else
        savePlanar<Channels, false>(data + offset, planes);
}

}  // namespace

void Load3Channel8BitPlanarVectorFromInterleavedData(const uint8_t* data, int32_t offset,
                                                     LMVInt32x8* first, LMVInt32x8* second,
                                                     LMVInt32x8* third, bool swap) {
    LMVInt32x8* planes[3] = {first, second, third};
    load<3>(data, offset, planes, swap);
}

void Load4Channel8BitPlanarVectorFromInterleavedData(const uint8_t* data, int32_t offset,
                                                     LMVInt32x8* first, LMVInt32x8* second,
                                                     LMVInt32x8* third, LMVInt32x8* fourth,
                                                     bool swap) {
    LMVInt32x8* planes[4] = {first, second, third, fourth};
    load<4>(data, offset, planes, swap);
}

void Save3Channel8BitPlanarVectorFromInterleavedData(uint8_t* data, int32_t offset,
                                                     const LMVInt32x8* first,
                                                     const LMVInt32x8* second,
                                                     const LMVInt32x8* third, bool swap) {
    const LMVInt32x8* planes[3] = {first, second, third};
    save<3>(data, offset, planes, swap);
}

void Save4Channel8BitPlanarVectorFromInterleavedData(uint8_t* data, int32_t offset,
                                                     const LMVInt32x8* first,
                                                     const LMVInt32x8* second,
                                                     const LMVInt32x8* third,
                                                     const LMVInt32x8* fourth, bool swap) {
    // All 64 bytes are overwritten, so the fourth pair must hold valid lanes even when only the
    // first three channels changed.
    const LMVInt32x8* planes[4] = {first, second, third, fourth};
    save<4>(data, offset, planes, swap);
}
