/*
 * Maps a pixel format code to layout flags and the flags to byte offsets, so the noise functions
 * read any format through one descriptor. It also stores the host record pointer and converts
 * doubles to integers with saturation.
 */
#include "noise_common.h"

#include <cmath>
#include <cstdlib>

void* g_pPSFilterRecord = nullptr;

void StoreNoiseHostRecord(void* record) {
    // Strips store it concurrently; an atomic store keeps that free of data races.
    __atomic_store_n(&g_pPSFilterRecord, record, __ATOMIC_RELAXED);
}

uint8_t NoiseLayoutFlags(int32_t format) {
    switch (format) {
        case LMV_FMT_BGR8:
            return 0;
        case LMV_FMT_RGBA8:
            return 3;
        case LMV_FMT_BGR16:
            return 24;
        case LMV_FMT_BGRA16:
            return 26;
        case LMV_FMT_BGRA8:
            return 2;
        case LMV_FMT_RGB16:
            return 25;
        case LMV_FMT_RGBA16:
            return 27;
        default:
            return 1;
    }
}

LMVNPixelLayout NoisePixelLayout(uint8_t layout) {
    LMVNPixelLayout l;
    const bool alpha = (layout & LMVN_LAYOUT_ALPHA) != 0;
    const int32_t a = (alpha && (layout & LMVN_LAYOUT_ALPHA_FIRST)) ? 1 : 0;
    l.pixelSize = alpha ? 4 : 3;
    l.blue = ((layout & LMVN_LAYOUT_RGB) ? 2 : 0) + a;
    // The exclusive or swaps the outer colour samples: 0 and 2 without a leading alpha, 1 and 3
    // with one.
    l.red = l.blue ^ 2;
    l.green = 1 + a;
    l.wide = (layout & LMVN_LAYOUT_16BIT) != 0;
    if (l.wide) {
        const int32_t high = (layout & LMVN_LAYOUT_HIGH_BYTE) ? 1 : 0;
        l.pixelSize *= 2;
        // The sample index doubles to a byte index; adding `high` picks the second byte of the
        // pair.
        l.blue = l.blue * 2 + high;
        l.red = l.red * 2 + high;
        l.green = l.green * 2 + high;
    }
    return l;
}

int32_t NoiseTruncClamp(double value, int32_t lo, int32_t hi) {
    if (!(value >= lo)) return lo;  // also NaN
    if (value >= hi) return hi;
    return static_cast<int32_t>(value);
}
