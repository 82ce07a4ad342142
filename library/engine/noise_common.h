// Helpers shared by noise detection and noise removal.
#ifndef LMV_ENGINE_NOISE_COMMON_H
#define LMV_ENGINE_NOISE_COMMON_H

#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <random>

#include "gradientmaps.h"
#include "noise_detect.h"
#include "workers.h"

// Layout of one pixel as the noise functions read it.
struct LMVNPixelLayout {
    int32_t pixelSize;         // bytes per pixel
    int32_t blue, green, red;  // byte index of each colour sample (high byte when 16-bit)
    bool wide;                 // 16-bit samples
};

// Layout flags of an LMVIMAGE pixel type (any unknown type reads as RGB8).
uint8_t NoiseLayoutFlags(int32_t format);
LMVNPixelLayout NoisePixelLayout(uint8_t layout);

// Built-in phone profiles 0..6 (generated data).
extern const LMVNProfile kPhoneNoiseProfiles[7];

// Dither generator of the noise functions: the minimal standard Park-Miller generator
// (multiplier 48271, modulus 2^31 - 1), one instance per call, seeded with 1 every time,
// so concurrent detections and strips never share generator state.
using NoiseDitherGenerator = std::minstd_rand;

// Double to int with truncation toward zero, clamped to lo..hi; NaN gives lo.
int32_t NoiseTruncClamp(double value, int32_t lo, int32_t hi);

// RGB to the 8-bit Y, U and V of the noise functions (12-bit fixed point).
inline int32_t NoiseLuma(int32_t r, int32_t g, int32_t b) {
    return (1224 * r + 2403 * g + 469 * b + 2048) >> 12;
}
inline int32_t NoiseChromaU(int32_t r, int32_t g, int32_t b) {
    return (2048 * b - 1357 * g - 691 * r + 522240) >> 12;
}
inline int32_t NoiseChromaV(int32_t r, int32_t g, int32_t b) {
    return (2048 * r - 1713 * g - 335 * b + 522240) >> 12;
}

// A byte buffer (not cleared) released on scope exit; null when the allocation failed. Very
// large buffers go back to the system when released (TakeWorkMemory).
class NoiseBuffer {
public:
    explicit NoiseBuffer(size_t size) : m_size(size), m_data(TakeWorkMemory(size)) {}
    ~NoiseBuffer() { ReleaseWorkMemory(m_data, m_size); }
    NoiseBuffer(const NoiseBuffer&) = delete;
    NoiseBuffer& operator=(const NoiseBuffer&) = delete;
    uint8_t* get() const { return m_data; }
    explicit operator bool() const { return m_data != nullptr; }

private:
    size_t m_size;
    uint8_t* m_data;
};

// Stores the host record argument of a detection or filter call.
void StoreNoiseHostRecord(void* record);

#endif
