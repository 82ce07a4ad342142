// Generated photographs in any of the eight pixel types for the analysis and correction entry
// tests, and the handles they need.
#ifndef LMV_TESTS_CALC_IMAGES_H
#define LMV_TESTS_CALC_IMAGES_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "LumoraPro.h"

// A darkish scene: sky gradient, a warm subject, fine texture; every pixel type.
struct TestPhoto {
    LMVIMAGE image{};
    // Backing store of image.data: the view is valid only while this object lives and the vector
    // is not resized.
    std::vector<uint8_t> pixels;

    TestPhoto(int32_t w, int32_t h, int32_t format, int32_t pad = 0) {
        int is16, bgr, alpha;
        getPropertiesFromFormat(format, &is16, &bgr, &alpha);
        const int32_t sample = is16 ? 2 : 1, bpp = sample * (alpha ? 4 : 3);
        // The pad bytes at the end of each row stay 0, so a reader has to step by stride and not
        // by w * bpp.
        const int32_t stride = w * bpp + pad;
        pixels.assign(static_cast<size_t>(stride) * h, 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                int rgb[3];
                colourAt(x, y, w, h, rgb);
                uint8_t* p =
                    &pixels[static_cast<size_t>(y) * stride + static_cast<size_t>(x) * bpp];
                const int order[3] = {bgr ? rgb[2] : rgb[0], rgb[1], bgr ? rgb[0] : rgb[2]};
                // x + y feeds only the lower byte of 16-bit samples; 8-bit formats ignore it.
                for (int c = 0; c < 3; ++c) put(p + c * sample, order[c], is16, x + y);
                if (alpha) put(p + 3 * sample, 200, is16, 0);
            }
        image = {w, h, stride, format, pixels.data()};
    }
    // The copied view still points into the source's vector, so it is redirected to the new one.
    // Default assignment would leave that same stale pointer, hence the deletion below.
    TestPhoto(const TestPhoto& o) : image(o.image), pixels(o.pixels) { image.data = pixels.data(); }
    TestPhoto& operator=(const TestPhoto&) = delete;

    static void colourAt(int32_t x, int32_t y, int32_t w, int32_t h, int rgb[3]) {
        const uint32_t hash =
            (static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 40503u);
        // The remainder 0 to 8 becomes -4 to 4, and all three channels share it. The hash depends
        // on the coordinates alone, so every run draws the same texture.
        const int grain = static_cast<int>((hash >> 13) % 9) - 4;
        const int dx = x - w / 2, dy = y - h * 3 / 5;
        // An ellipse sized by the width alone: w = 120 gives 30 pixels to either side and 20 up
        // and down.
        const bool subject = dx * dx * 4 + dy * dy * 9 < (w * w) / 4;
        if (subject) {
            rgb[0] = 120 + 40 * x / w + grain;
            rgb[1] = 70 + 30 * y / h + grain;
            rgb[2] = 50 + grain;
        } else {
            rgb[0] = 30 + 60 * y / h + grain;
            rgb[1] = 40 + 70 * y / h + grain;
            rgb[2] = 70 + 90 * y / h + 10 * x / w + grain;
        }
        for (int c = 0; c < 3; ++c) rgb[c] = rgb[c] < 0 ? 0 : (rgb[c] > 255 ? 255 : rgb[c]);
    }

    static void put(uint8_t* p, int v, int is16, int low) {
        if (is16) {
            // v = 200 with low = 10 gives 51200 + 370 % 256 = 51314. The upper byte stays v, and
            // the largest result, 65535, still fits.
            const auto word = static_cast<uint16_t>(v * 256 + (low * 37) % 256);
            std::memcpy(p, &word, 2);
        } else {
            *p = static_cast<uint8_t>(v);
        }
    }
};

// Progress callback that records every report and cancels at one chosen percentage.
struct ProgressLog {
    static std::vector<int>& reports() {
        static std::vector<int> r;
        return r;
    }
    // The default -1 matches no percentage from 0 to 100, so nothing is cancelled.
    static int& cancelAt() {
        static int at = -1;
        return at;
    }
    static int record(int percent) {
        reports().push_back(percent);
        // Equality, not a limit: a percentage that is never reported never cancels.
        return percent == cancelAt() ? 1 : 0;
    }
    // Both statics outlive a single test, so call this before a run whose reports are checked.
    static void reset(int at = -1) {
        reports().clear();
        cancelAt() = at;
    }
};

// Owns an engine and releases it.
struct EngineHandle {
    LMVENGINE* engine = LMV_CreateEngine();
    ~EngineHandle() { LMV_DestroyEngine(engine); }
};

// Owns a profile and releases it.
struct ProfileHandle {
    LMVPROFILE* profile = nullptr;
    explicit ProfileHandle(LMVPROFILE* p = nullptr) : profile(p) {}
    ~ProfileHandle() { LMV_ReleaseProfile(profile); }
    LMVPROFILE* operator->() const { return profile; }
};

#endif
