// Small generated images for the analysis tests.
#ifndef LMV_TESTS_ANALYSIS_IMAGES_H
#define LMV_TESTS_ANALYSIS_IMAGES_H

#include <cstdint>
#include <functional>
#include <vector>

#include "imageparam.h"

// Interleaved RGB image with 8-bit samples.
struct RgbImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // r, g, b per pixel, rows packed

    RgbImage(int32_t w, int32_t h, const std::function<void(int, int, uint8_t*)>& fill)
        : width(w), height(h), pixels(static_cast<size_t>(w) * h * 3) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) fill(x, y, &pixels[(static_cast<size_t>(y) * w + x) * 3]);
    }

    LumoraImageTransfer transfer() {
        return {
            0, width, height, width * 3, 3, pixels.data(), pixels.data() + 1, pixels.data() + 2};
    }

    // The analysis copy; the caller frees it with FreeImageBlob.
    LUMORAIMAGEBLOB* blob() {
        LumoraImageTransfer t = transfer();
        return AllocImageBlob(&t);
    }
};

// Grey ramp whose green and blue are scaled against red: a tinted photograph of grey.
inline RgbImage tintedRamp(int32_t w, int32_t h, float green, float blue, int lo = 60,
                           int hi = 240) {
    return RgbImage(w, h, [=](int x, int y, uint8_t* p) {
        const int v = lo + (x + y * w) * (hi - lo) / (w * h - 1);
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v * green);
        p[2] = static_cast<uint8_t>(v * blue);
    });
}

// Blob samples at (x, y): blue, green, red.
inline const uint8_t* blobPixel(const LUMORAIMAGEBLOB* b, int x, int y) {
    return b->data + static_cast<ptrdiff_t>(y) * b->stride + x * 3;
}

#endif
