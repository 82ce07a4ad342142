// Test support: a skin-segmentation model with a known answer and synthetic face landmarks.
#ifndef KESTRUM_TEST_RETOUCH_SUPPORT_H
#define KESTRUM_TEST_RETOUCH_SUPPORT_H

#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ILMVAIEngine.h"

// Labels a pixel skin (3) when its first byte is at least 128, else background (0).
class FakeSkinSeg : public ILMVAIEngine {
public:
    int inputSize = 256;
    int runs = 0;
    bool throwOnRun = false;
    int sleepMs = 0;
    std::vector<std::vector<uint8_t>> inputs;  // RGB pixels of every run

    void run(LMVAIResult* result, const void* pixels, int32_t width, int32_t height, int32_t stride,
             int32_t, int32_t, int32_t, void*, void* out2, void*) override {
        ++runs;
        if (sleepMs) std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
        if (throwOnRun) throw std::runtime_error("model failed");
        const uint8_t* p = static_cast<const uint8_t*>(pixels);
        inputs.emplace_back(p, p + size_t(stride) * size_t(height));
        uint8_t* labels = static_cast<uint8_t*>(out2);  // segmentation labels go to the second
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                labels[size_t(y) * size_t(width) + size_t(x)] =
                    p[size_t(y) * size_t(stride) + size_t(x) * 3] >= 128 ? 3 : 0;
        std::memset(result, 0, sizeof *result);
        result->valid = 1;
    }
    void runWithMetadata(LMVAIResult*, const void*, int32_t, int32_t, int32_t, int32_t, int32_t,
                         int32_t, LMVAIResult) override {}
    bool isSkintone(LMVAIResult) override { return false; }
    void getInfo(LMVAIInfo* info, int32_t) override {
        std::memset(info, 0, sizeof *info);
        info->kind = 5;
        info->inputSize = inputSize;
        info->loaded = 1;
    }
    bool getEmbeddedData(int32_t* size, char*) override {
        *size = 0;
        return false;
    }
    void release() override {}
};

// 478 landmarks of a face centred at (cx, cy) with half sizes rx, ry (fractions of the photo):
// the face oval on the ellipse with 127 and 356 at its sides and 10 and 152 at its top and
// bottom, eyes with their irises, the other points inside; z is the face's depth.
inline std::vector<float> syntheticFace(float cx, float cy, float rx, float ry, float z = 0) {
    static const int oval[] = {10,  338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288,
                               397, 365, 379, 378, 400, 377, 152, 148, 176, 149, 150, 136,
                               172, 58,  132, 93,  234, 127, 162, 21,  54,  103, 67,  109};
    static const int leftEye[] = {362, 382, 381, 380, 374, 373, 390, 249,
                                  263, 466, 388, 387, 386, 385, 384, 398};
    static const int rightEye[] = {33,  7,   163, 144, 145, 153, 154, 155,
                                   133, 173, 157, 158, 159, 160, 161, 246};
    std::vector<float> lm(478 * 3);
    auto set = [&](int k, float x, float y) {
        lm[size_t(3 * k)] = x;
        lm[size_t(3 * k + 1)] = y;
        lm[size_t(3 * k + 2)] = z;
    };
    uint32_t seed = 12345;
    auto rnd = [&]() {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    for (int k = 0; k < 478; ++k) {
        const float a = rnd() * 6.2831853f, r = 0.75f * std::sqrt(rnd());
        set(k, cx + rx * r * std::cos(a), cy + ry * r * std::sin(a));
    }
    for (int i = 0; i < 36; ++i) {
        const float a = -1.5707963f + float(i) * 6.2831853f / 36;
        set(oval[i], cx + rx * std::cos(a), cy + ry * std::sin(a));
    }
    set(127, cx - rx, cy);
    set(356, cx + rx, cy);
    set(10, cx, cy - ry);
    set(152, cx, cy + ry);
    auto eye = [&](const int(&idx)[16], float ex, float ey, int iris) {
        for (int i = 0; i < 16; ++i) {
            const float a = float(i) * 6.2831853f / 16;
            set(idx[i], ex + 0.12f * rx * std::cos(a), ey + 0.06f * ry * std::sin(a));
        }
        set(iris, ex, ey);
        for (int i = 1; i <= 4; ++i) {
            const float a = float(i) * 1.5707963f;
            set(iris + i, ex + 0.03f * rx * std::cos(a), ey + 0.03f * ry * std::sin(a));
        }
    };
    eye(rightEye, cx - 0.35f * rx, cy - 0.2f * ry, 468);
    eye(leftEye, cx + 0.35f * rx, cy - 0.2f * ry, 473);
    // Outlines of the face parts drawn as masks, in face units from the centre, laid out so
    // that their polygons are simple where outlines share landmarks. `arc` puts the listed
    // points on an ellipse from angle a0 to a1 (y downward).
    auto arc = [&](std::initializer_list<int> idx, float ex, float ey, float erx, float ery,
                   float a0, float a1, bool ends = true) {
        const float n = float(idx.size()) + (ends ? -1.0f : 1.0f);
        int i = ends ? 0 : 1;
        for (int k : idx) {
            const float a = a0 + (a1 - a0) * float(i++) / n;
            set(k, cx + rx * (ex + erx * std::cos(a)), cy + ry * (ey + ery * std::sin(a)));
        }
    };
    auto line = [&](std::initializer_list<int> idx, float x0, float y0, float x1, float y1) {
        int i = 0;
        const float n = float(idx.size()) - 1;
        for (int k : idx) {
            const float t = float(i++) / n;
            set(k, cx + rx * (x0 + (x1 - x0) * t), cy + ry * (y0 + (y1 - y0) * t));
        }
    };
    const float pi = 3.1415927f;
    // Brows, nostrils.
    arc({139, 70, 63, 105, 66, 107, 55, 65, 52, 53, 46, 156}, -0.35f, -0.4f, 0.15f, 0.04f, 0,
        2 * pi, false);
    arc({336, 296, 334, 293, 300, 383, 276, 282, 295, 285}, 0.35f, -0.4f, 0.15f, 0.04f, 0, 2 * pi,
        false);
    arc({240, 218, 237, 141, 97}, -0.14f, 0.14f, 0.05f, 0.04f, 0, 2 * pi, false);
    arc({370, 354, 457, 392, 460, 328}, 0.14f, 0.14f, 0.05f, 0.04f, 0, 2 * pi, false);
    // The shine stage's own nostril and brow points.
    arc({79, 20, 60, 166}, -0.14f, 0.14f, 0.05f, 0.04f, 0, 2 * pi, false);
    arc({309, 392, 290, 250}, 0.14f, 0.14f, 0.05f, 0.04f, 0, 2 * pi, false);
    set(283, (lm[3 * 276] + lm[3 * 282]) / 2, (lm[3 * 276 + 1] + lm[3 * 282 + 1]) / 2);
    // Eye areas: upper arc, then the lower arc they share with the under-eye outlines, whose
    // lower edges lie on the cheeks with the targets of the under-eye point moves below them.
    arc({226, 247, 30, 29, 27, 28, 56, 190, 244}, -0.35f, -0.2f, 0.2f, 0.11f, pi, 2 * pi);
    arc({112, 26, 22, 23, 24, 110, 25}, -0.35f, -0.2f, 0.2f, 0.11f, 0, pi, false);
    set(130, cx - 0.55f * rx, cy - 0.2f * ry);
    set(243, cx - 0.15f * rx, cy - 0.2f * ry);
    line({128, 114, 126, 101, 118, 228}, -0.17f, -0.02f, -0.53f, -0.02f);
    line({233, 232, 231, 230, 229}, -0.2f, 0.06f, -0.5f, 0.06f);
    arc({463, 414, 286, 258, 257, 259, 260, 467, 446}, 0.35f, -0.2f, 0.2f, 0.11f, pi, 2 * pi);
    arc({255, 339, 254, 253, 252, 256, 341}, 0.35f, -0.2f, 0.2f, 0.11f, 0, pi, false);
    set(359, cx + 0.55f * rx, cy - 0.2f * ry);
    line({261, 347, 330, 355, 343, 357}, 0.53f, -0.02f, 0.17f, -0.02f);
    line({452, 451, 450, 449, 448}, 0.2f, 0.06f, 0.5f, 0.06f);
    set(5, cx, cy);
    set(4, cx, cy + 0.1f * ry);
    // Lips from the face's right corner (image left) over the top, and the mouth opening.
    arc({61, 185, 40, 39, 37, 0, 267, 269, 270, 409, 308, 375, 321, 405, 314, 17, 84, 181, 91, 146},
        0, 0.5f, 0.3f, 0.12f, pi, 3 * pi, false);
    arc({78, 191, 80, 81, 82, 13, 312, 311, 310, 415, 308, 325, 319, 403, 316, 15, 86, 179, 89, 96},
        0, 0.5f, 0.28f, 0.04f, pi, 3 * pi, false);
    set(291, cx + 0.3f * rx, cy + 0.5f * ry);
    // The cheek-to-cheek line under the nose between oval points 132 and 361, the jaw line
    // under the mouth, and the corners of the upper-lip zone.
    line({213, 207, 206, 97, 94, 326, 426, 427, 433}, -0.8f, 0.2f, 0.8f, 0.2f);
    const int jaw[] = {212, 43, 106, 182, 83, 18, 313, 406, 335, 273, 432, 433, 435};
    for (int i = 0; i < 13; ++i) {
        const float t = -0.76f + 1.66f * float(i) / 12;
        if (jaw[i] != 433) set(jaw[i], cx + rx * t, cy + ry * (0.68f - 0.45f * t * t));
    }
    set(186, cx - 0.25f * rx, cy + 0.42f * ry);
    set(410, cx + 0.25f * rx, cy + 0.42f * ry);
    set(287, cx + 0.35f * rx, cy + 0.48f * ry);
    return lm;
}

// A buffer layout of the retouch engine's entry points.
struct Layout {
    int is16bit, isBGR, hasAlpha;
};
// The seven layouts other than packed 8-bit R, G, B.
inline std::vector<Layout> convertedLayouts() {
    std::vector<Layout> layouts;
    for (int is16bit : {0, 1})
        for (int isBGR : {0, 1})
            for (int hasAlpha : {0, 1})
                if (is16bit || isBGR || hasAlpha) layouts.push_back({is16bit, isBGR, hasAlpha});
    return layouts;
}

// A picture in one of the retouch engine's layouts made from packed 8-bit R, G, B pixels:
// 16-bit samples get the byte as their high byte and a random low byte; alpha and row padding
// are random too.
struct LayoutPicture {
    int width, height, stride, is16bit, isBGR, hasAlpha;
    std::vector<uint8_t> bytes;
    int bpp() const { return (hasAlpha ? 4 : 3) * (is16bit ? 2 : 1); }
    // Byte offset of channel c (0 red, 1 green, 2 blue)'s high byte in pixel (x, y).
    size_t at(int x, int y, int c) const {
        const int sample = is16bit ? 2 : 1;
        return size_t(y) * size_t(stride) + size_t(x) * size_t(bpp()) +
               size_t((isBGR ? 2 - c : c) * sample + sample - 1);
    }
};

inline LayoutPicture layoutFromRgb(const uint8_t* rgb, int width, int height, int is16bit,
                                   int isBGR, int hasAlpha, int padding = 5) {
    LayoutPicture p{width, height, 0, is16bit, isBGR, hasAlpha, {}};
    p.stride = width * p.bpp() + padding;
    p.bytes.resize(size_t(p.stride) * size_t(height));
    uint32_t seed = uint32_t(17 + is16bit * 3 + isBGR * 5 + hasAlpha * 7);
    for (auto& b : p.bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                p.bytes[p.at(x, y, c)] = rgb[(size_t(y) * width + x) * 3 + c];
    return p;
}

// Compares a retouched layout picture with the packed RGB path: pixels the RGB path changed
// carry its bytes (16-bit: low byte 0), every other byte (unchanged pixels, alpha, padding) is
// as it was. Returns the number of wrong bytes.
inline size_t layoutMismatches(const LayoutPicture& after, const LayoutPicture& before,
                               const uint8_t* rgbBefore, const uint8_t* rgbAfter) {
    std::vector<uint8_t> expected = before.bytes;
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x) {
            const size_t i = (size_t(y) * size_t(after.width) + size_t(x)) * 3;
            if (rgbBefore[i] == rgbAfter[i] && rgbBefore[i + 1] == rgbAfter[i + 1] &&
                rgbBefore[i + 2] == rgbAfter[i + 2])
                continue;
            for (int c = 0; c < 3; ++c) {
                expected[after.at(x, y, c)] = rgbAfter[i + size_t(c)];
                if (after.is16bit) expected[after.at(x, y, c) - 1] = 0;
            }
        }
    size_t wrong = 0;
    for (size_t k = 0; k < expected.size(); ++k) wrong += expected[k] != after.bytes[k];
    return wrong;
}

#endif
