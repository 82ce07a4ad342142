// Generated images in several memory layouts for the correction tests.
#ifndef LMV_TESTS_CORRECTION_FIXTURE_H
#define LMV_TESTS_CORRECTION_FIXTURE_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "imageparam.h"

namespace correction_test {

// The settings of the analysis's trial pass: cast removal of the default method, levels of
// column 2 with the dynamic range, contrast by curve generator 6 at strength 80, no bias curve.
inline CorrectionSettings trialSettings() {
    CorrectionSettings s{};
    s.bAbnormalTintRemoval = 1;
    s.eTintMode = TINTCORRECT_DEFAULT;
    s.fTintScale = 1.0f;
    s.bVibrancy = 1;
    s.iVibrancy = 2;
    s.iBlackEnhancement = 12;
    s.iStrength = 80;
    s.bContrast = 1;
    s.fContrast = 0.05f;
    s.fInfrared = 1.0f;
    s.eDCFMode = DCF_STANDARD;
    s.fDCF = 1.0f;
    s.fLightDiffusion = 1.0f;
    s.curveMode = 6;
    s.eBiasMode = BIAS_SKIP;
    s.fBiasScale = 1.0f;
    s.iHighlightPreservation = 1;
    s.bDynamicRange = 1;
    return s;
}

// Planar RGB levels 0..255 of a generated image.
struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<int> r, g, b;
    Rgb() = default;
    Rgb(int w, int h) : width(w), height(h), r(w * h), g(w * h), b(w * h) {}
    bool operator==(const Rgb& o) const {
        return width == o.width && height == o.height && r == o.r && g == o.g && b == o.b;
    }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};

// Photograph-like content: a soft gradient, a few shapes and fine texture, scaled into
// [low, high] and tinted by the channel factors.
inline Rgb makePhoto(int w, int h, int low, int high, double tr = 1.0, double tg = 1.0,
                     double tb = 1.0) {
    Rgb img(w, h);
    uint32_t seed = 12345;
    auto rnd = [&]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) & 0x7fff);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 0.35 + 0.4 * x / w + 0.2 * y / h;
            const int cx = x - w / 3, cy = y - h / 2;
            if (cx * cx + cy * cy < (w * w) / 36) v -= 0.3;
            if ((x / 8 + y / 8) % 5 == 0) v += 0.12;
            v += (rnd() % 21 - 10) / 400.0;
            v = v < 0 ? 0 : (v > 1 ? 1 : v);
            const double level = low + v * (high - low);
            auto put = [](double l) { return l < 0 ? 0 : (l > 255 ? 255 : static_cast<int>(l)); };
            const int i = y * w + x;
            img.r[i] = put(level * tr * (0.95 + 0.1 * ((x * 7) % 13) / 13.0));
            img.g[i] = put(level * tg);
            img.b[i] = put(level * tb * (0.95 + 0.1 * ((y * 5) % 11) / 11.0));
        }
    return img;
}

// Memory layouts of a test image.
enum class Layout { RGB, BGRA, Planar };

// Pixels of one image in one layout and depth, with the transfer view over them.
struct Buffer {
    std::vector<uint8_t> bytes;
    LumoraImageTransfer view{};
    Layout layout = Layout::RGB;
    int depth = 0;

    Buffer(const Rgb& img, Layout l, int d) : layout(l), depth(d) {
        const int w = img.width, h = img.height;
        const int sample = d == 0 ? 1 : 2;
        view.depth = d;
        view.width = w;
        view.height = h;
        if (l == Layout::Planar) {
            const int stride = (w + 5) * sample;  // padded rows
            bytes.assign(static_cast<size_t>(stride) * h * 3 + 16, 0xAB);
            view.stride = stride;
            view.bytesPerPixel = sample;
            view.red = bytes.data();
            view.green = bytes.data() + static_cast<size_t>(stride) * h;
            view.blue = bytes.data() + static_cast<size_t>(stride) * h * 2;
        } else {
            const int channels = l == Layout::RGB ? 3 : 4;
            const int stride = (w * channels + 3) * sample;
            bytes.assign(static_cast<size_t>(stride) * h + 16, 0xAB);
            view.stride = stride;
            view.bytesPerPixel = channels * sample;
            uint8_t* base = bytes.data();
            if (l == Layout::RGB) {
                view.red = base;
                view.green = base + sample;
                view.blue = base + 2 * sample;
            } else {
                view.blue = base;
                view.green = base + sample;
                view.red = base + 2 * sample;
            }
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int i = y * w + x;
                set(view.red, x, y, img.r[i]);
                set(view.green, x, y, img.g[i]);
                set(view.blue, x, y, img.b[i]);
            }
    }

    size_t offset(int x, int y) const {
        return static_cast<size_t>(y) * view.stride + static_cast<size_t>(x) * view.bytesPerPixel;
    }
    // Level of a sample: 8-bit as stored, 16-bit as stored (0..65535).
    int get(const uint8_t* plane, int x, int y) const {
        const uint8_t* p = plane + offset(x, y);
        if (depth == 0) return *p;
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    // Stores an 8-bit level; 16-bit buffers store it times 256.
    void set(uint8_t* plane, int x, int y, int level) {
        uint8_t* p = plane + offset(x, y);
        if (depth == 0) {
            *p = static_cast<uint8_t>(level);
        } else {
            const uint16_t v = static_cast<uint16_t>(level << 8);
            std::memcpy(p, &v, 2);
        }
    }
    // The image as stored (16-bit samples unscaled).
    Rgb read() const {
        Rgb out(view.width, view.height);
        for (int y = 0; y < view.height; ++y)
            for (int x = 0; x < view.width; ++x) {
                const int i = y * view.width + x;
                out.r[i] = get(view.red, x, y);
                out.g[i] = get(view.green, x, y);
                out.b[i] = get(view.blue, x, y);
            }
        return out;
    }
};

// Interleaved blue, green, red copy of an 8-bit image in the layout of the analysis blob.
struct Blob {
    std::vector<uint8_t> bytes;
    LUMORAIMAGEBLOB blob{};
    explicit Blob(const Rgb& img) {
        const int stride = ((img.width * 24 + 31) / 32) * 4;
        bytes.assign(static_cast<size_t>(stride) * img.height, 0);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const int i = y * img.width + x;
                uint8_t* p = bytes.data() + static_cast<size_t>(y) * stride + x * 3;
                p[0] = static_cast<uint8_t>(img.b[i]);
                p[1] = static_cast<uint8_t>(img.g[i]);
                p[2] = static_cast<uint8_t>(img.r[i]);
            }
        blob.data = bytes.data();
        blob.depth = 0;
        blob.height = img.height;
        blob.width = img.width;
        blob.stride = stride;
    }
};

}  // namespace correction_test

#endif
