// Generated test images for the noise tests.
#ifndef LMV_TESTS_NOISE_TEST_IMAGES_H
#define LMV_TESTS_NOISE_TEST_IMAGES_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "LumoraPro.h"
#include "noise_common.h"
#include "noise_detect.h"

struct NoiseTestImage {
    std::vector<uint8_t> pixels;
    LMVIMAGE image{};

    NoiseTestImage(int32_t width, int32_t height, int32_t format) {
        int32_t is16 = 0, isBGR = 0, alpha = 0;
        getPropertiesFromFormat(format, &is16, &isBGR, &alpha);
        const int32_t bytes = (alpha ? 4 : 3) * (is16 ? 2 : 1);
        image.width = width;
        image.height = height;
        image.stride = width * bytes + 8;  // padded rows
        image.format = format;
        pixels.assign(static_cast<size_t>(image.stride) * height, 0);
        image.data = pixels.data();
    }
    LMVNPixelLayout layout() const { return NoisePixelLayout(NoiseLayoutFlags(image.format)); }
    uint8_t* at(int32_t x, int32_t y) {
        return pixels.data() + static_cast<size_t>(y) * image.stride +
               static_cast<size_t>(x) * layout().pixelSize;
    }
    // Sets the colour of a pixel (8-bit values; 16-bit images get them in the high byte and
    // `low` in the low byte).
    void set(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, uint8_t low = 0) {
        const LMVNPixelLayout l = layout();
        uint8_t* p = at(x, y);
        p[l.red] = static_cast<uint8_t>(r);
        p[l.green] = static_cast<uint8_t>(g);
        p[l.blue] = static_cast<uint8_t>(b);
        if (l.wide) p[l.red - 1] = p[l.green - 1] = p[l.blue - 1] = low;
    }
    int32_t luma(int32_t x, int32_t y) {
        const LMVNPixelLayout l = layout();
        const uint8_t* p = at(x, y);
        return NoiseLuma(p[l.red], p[l.green], p[l.blue]);
    }
    // Standard deviation of the luminance over the image without a 16-pixel margin.
    double lumaSigma() {
        double sum = 0, sq = 0;
        int64_t n = 0;
        for (int32_t y = 16; y < image.height - 16; ++y)
            for (int32_t x = 16; x < image.width - 16; ++x) {
                const double v = luma(x, y);
                sum += v;
                sq += v * v;
                ++n;
            }
        const double mean = sum / n;
        return std::sqrt(sq / n - mean * mean);
    }
};

struct NoiseBlockDeleter {
    void operator()(LMVNBLOCK* b) const { ReleaseLMVNBLOCK(b); }
};
using BlockPtr = std::unique_ptr<LMVNBLOCK, NoiseBlockDeleter>;

inline int32_t clampSample(double v) {
    return v < 0 ? 0 : v > 255 ? 255 : static_cast<int32_t>(std::lround(v));
}

// A flat colour with grey Gaussian noise of the given sigma (the same offset in R, G and B).
inline void fillFlatNoise(NoiseTestImage& img, int32_t r, int32_t g, int32_t b, double sigma,
                          unsigned seed = 7) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    for (int32_t y = 0; y < img.image.height; ++y)
        for (int32_t x = 0; x < img.image.width; ++x) {
            const double n = noise(gen);
            img.set(x, y, clampSample(r + n), clampSample(g + n), clampSample(b + n),
                    static_cast<uint8_t>((x * 7 + y * 13) & 255));
        }
}

// Noise with edges: fillFlatNoise's noise, and a checker of 41 x 37 blocks in other colours.
inline void fillNoisyBlocks(NoiseTestImage& img) {
    fillFlatNoise(img, 120, 128, 110, 4.0);
    for (int32_t y = 0; y < img.image.height; ++y)
        for (int32_t x = 0; x < img.image.width; ++x)
            if ((x / 41 + y / 37) % 3 == 0) {
                uint8_t* p = img.at(x, y);
                p[0] = static_cast<uint8_t>(p[0] / 2);
                p[2] = static_cast<uint8_t>(p[2] / 2 + 100);
            }
}

// A clean horizontal grey ramp from `from` to `to`.
inline void fillGradient(NoiseTestImage& img, int32_t from, int32_t to) {
    for (int32_t y = 0; y < img.image.height; ++y)
        for (int32_t x = 0; x < img.image.width; ++x) {
            const int32_t v = from + (to - from) * x / (img.image.width - 1);
            img.set(x, y, v, v, v);
        }
}

#endif
