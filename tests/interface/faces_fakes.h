// Small model objects for the face tests. The detector and the mesh look at their input: a
// "face" is the box of pixels whose red byte is above 200, so the records and landmarks follow
// the picture through letterboxing, crops and rotations.
#ifndef LMV_TESTS_FACES_FAKES_H
#define LMV_TESTS_FACES_FAKES_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include "ILMVAIEngine.h"
#include "LumoraPro.h"
#include "facefinder.h"
#include "imageparam.h"

namespace faces_test {

struct BrightBox {
    bool found = false;
    int x = 0, y = 0, w = 0, h = 0;
};

// A face is where the red byte is above 200, or 10..99 with `dark` (black is letterbox
// padding); only columns
// [from, to) are searched.
inline BrightBox findBright(const void* pixels, int width, int height, int stride, int b,
                            bool dark = false, int from = 0, int to = -1) {
    BrightBox box;
    if (to < 0) to = width;
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    const auto* p = static_cast<const uint8_t*>(pixels);
    for (int y = 0; y < height; ++y)
        for (int x = from; x < to; ++x)
            if (const int v = p[static_cast<size_t>(y) * stride + static_cast<size_t>(x) * b];
                dark ? (v >= 10 && v < 100) : v > 200) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) return box;
    box = {true, x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    return box;
}

class FakeModel : public ILMVAIEngine {
public:
    LMVAIInfo info;
    bool valid = true;
    int runs = 0;
    explicit FakeModel(LMVAIInfo i) : info(i) {}
    virtual ~FakeModel() = default;
    void runWithMetadata(LMVAIResult* r, const void*, int32_t, int32_t, int32_t, int32_t, int32_t,
                         int32_t, LMVAIResult) override {
        *r = LMVAIResult{};
    }
    bool isSkintone(LMVAIResult) override { return false; }
    void getInfo(LMVAIInfo* i, int32_t) override { *i = info; }
    bool getEmbeddedData(int32_t*, char*) override { return false; }
    void release() override {}
};

// Detector: one record for the bright box of its input, with the eye and ear pairs tilted by
// `tiltDegrees`; `extra` records (in input pixels) follow; `count` overrides the count word.
class FakeDetector : public FakeModel {
public:
    int score;
    double tiltDegrees = 0.0;
    std::vector<std::vector<int32_t>> extra;  // 17 values each
    bool overrideCount = false;
    int32_t count = 0;
    std::vector<int> inputWidths;
    std::vector<int> firstPixels;  // red + 256 x green of each input's first pixel
    std::vector<int> lastPixels;   // and of its last pixel
    bool dark = false;
    bool halves = false;  // one face in each half of the input
    struct Lock {         // a copied detector has a lock of its own
        std::mutex mutex;
        Lock() = default;
        Lock(const Lock&) {}
        Lock& operator=(const Lock&) { return *this; }
    } record;
    explicit FakeDetector(int s, int size = 128) : FakeModel({5, size, 1, 1, 1, -2}), score(s) {}
    // The finder searches several parts of a picture at once: the record of the calls is kept
    // under a lock, in the order they came.
    void run(LMVAIResult* r, const void* pixels, int32_t width, int32_t height, int32_t stride,
             int32_t, int32_t, int32_t hasAlpha, void*, void* out2, void*) override {
        {
            std::lock_guard<std::mutex> lock(record.mutex);
            ++runs;
            inputWidths.push_back(width);
            const auto* first = static_cast<const uint8_t*>(pixels);
            firstPixels.push_back(first[0] + 256 * first[1]);
            const uint8_t* last = first + static_cast<ptrdiff_t>(height - 1) * stride +
                                  static_cast<ptrdiff_t>(width - 1) * (hasAlpha ? 4 : 3);
            lastPixels.push_back(last[0] + 256 * last[1]);
        }
        *r = LMVAIResult{};
        r->valid = valid;
        auto* o = static_cast<int32_t*>(out2);
        int n = 0;
        const int b = hasAlpha ? 4 : 3;
        for (int part = 0; part < (halves ? 2 : 1); ++part) {
            const BrightBox box = halves ? findBright(pixels, width, height, stride, b, dark,
                                                      part * width / 2, (part + 1) * width / 2)
                                         : findBright(pixels, width, height, stride, b, dark);
            if (!box.found) continue;
            int32_t* d = o + 1 + 17 * n;
            const int dy =
                static_cast<int>(std::lround(1000.0 * std::tan(tiltDegrees * M_PI / 180.0)));
            const int32_t v[17] = {score, box.x,        box.y,      box.w,        box.h,     box.x,
                                   box.y, box.x + 1000, box.y + dy, box.x,        box.y,     box.x,
                                   box.y, box.x,        box.y,      box.x + 1000, box.y + dy};
            std::memcpy(d, v, sizeof v);
            ++n;
        }
        for (const auto& e : extra) {
            std::memcpy(o + 1 + 17 * n, e.data(), 17 * sizeof(int32_t));
            ++n;
        }
        o[0] = overrideCount ? count : n;
    }
};

// Face mesh: 478 points placed on the bright box of its input (oval, eyes, irises, mouth);
// remembers the red byte of the input's first pixel.
class FakeMesh : public FakeModel {
public:
    bool nonFinite = false;
    bool dark = false;
    std::vector<int> cornerRed;
    explicit FakeMesh(int size = 64) : FakeModel({5, size, 1, 1, 1, 478}) {}
    void run(LMVAIResult* r, const void* pixels, int32_t width, int32_t height, int32_t stride,
             int32_t, int32_t, int32_t hasAlpha, void*, void* out2, void*) override {
        ++runs;
        *r = LMVAIResult{};
        r->valid = valid;
        cornerRed.push_back(static_cast<const uint8_t*>(pixels)[0]);
        BrightBox b = findBright(pixels, width, height, stride, hasAlpha ? 4 : 3, dark);
        if (!b.found) b = {true, width / 4, height / 4, width / 2, height / 2};
        auto* p = static_cast<float*>(out2);
        const float cx = b.x + 0.5f * b.w, cy = b.y + 0.5f * b.h;
        auto set = [&](int i, float x, float y) {
            p[3 * i] = x;
            p[3 * i + 1] = y;
            p[3 * i + 2] = 0.0f;
        };
        for (int i = 0; i < kFaceLandmarkCount; ++i) set(i, cx, cy);
        static const int oval[36] = {10,  338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288,
                                     397, 365, 379, 378, 400, 377, 152, 148, 176, 149, 150, 136,
                                     172, 58,  132, 93,  234, 127, 162, 21,  54,  103, 67,  109};
        for (int k = 0; k < 36; ++k) {
            const float a = static_cast<float>(k) / 36.0f * 6.2831853f;
            set(oval[k], cx + 0.5f * b.w * std::sin(a), cy - 0.5f * b.h * std::cos(a));
        }
        static const int leftEye[16] = {362, 382, 381, 380, 374, 373, 390, 249,
                                        263, 466, 388, 387, 386, 385, 384, 398};
        static const int rightEye[16] = {33,  7,   163, 144, 145, 153, 154, 155,
                                         133, 173, 157, 158, 159, 160, 161, 246};
        const float ey = b.y + 0.4f * b.h, r0 = 0.08f * b.w;
        const float lx = b.x + 0.7f * b.w, rx = b.x + 0.3f * b.w;
        for (int k = 0; k < 16; ++k) {
            const float a = static_cast<float>(k) / 16.0f * 6.2831853f;
            set(leftEye[k], lx + r0 * std::cos(a), ey + 0.5f * r0 * std::sin(a));
            set(rightEye[k], rx + r0 * std::cos(a), ey + 0.5f * r0 * std::sin(a));
        }
        for (int k = 0; k < 4; ++k) {
            const float a = static_cast<float>(k) * 1.5707963f;
            set(474 + k, lx + 0.3f * r0 * std::cos(a), ey + 0.3f * r0 * std::sin(a));
            set(469 + k, rx + 0.3f * r0 * std::cos(a), ey + 0.3f * r0 * std::sin(a));
        }
        static const int mouth[20] = {61,  146, 91, 181, 84, 17, 314, 405, 321, 375,
                                      291, 185, 40, 39,  37, 0,  267, 269, 270, 409};
        for (int k = 0; k < 20; ++k) {
            const float a = static_cast<float>(k) / 20.0f * 6.2831853f;
            set(mouth[k], cx + 0.2f * b.w * std::cos(a),
                b.y + 0.75f * b.h + 0.05f * b.h * std::sin(a));
        }
        if (nonFinite) p[3 * 100] = std::numeric_limits<float>::quiet_NaN();
    }
};

// Face shape: blink values 0.2 and 0.4, smile values 0.6 and 0.8.
class FakeShape : public FakeModel {
public:
    std::vector<float> lastInput;
    FakeShape() : FakeModel({5, 146, 0, 0, 1, 52}) {}
    void run(LMVAIResult* r, const void* pixels, int32_t width, int32_t, int32_t, int32_t, int32_t,
             int32_t, void*, void* out2, void*) override {
        ++runs;
        *r = LMVAIResult{};
        r->valid = valid;
        const auto* in = static_cast<const float*>(pixels);
        lastInput.assign(in, in + 2 * width);
        auto* v = static_cast<float*>(out2);
        v[9] = 0.2f;
        v[10] = 0.4f;
        v[44] = 0.6f;
        v[45] = 0.8f;
    }
};

// The four models of one face search.
struct Models {
    FakeDetector front{90};
    FakeDetector back{70, 160};
    FakeMesh mesh;
    FakeShape shape;
};

// R, G, B picture of grey 100 with bright rectangles (value `bright`).
struct RgbPicture {
    int width, height, stride;
    std::vector<uint8_t> pixels;
    RgbPicture(int w, int h, uint8_t grey = 100) : width(w), height(h), stride(3 * w) {
        pixels.assign(static_cast<size_t>(stride) * h, grey);
    }
    void fill(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) {
                uint8_t* p = &pixels[static_cast<size_t>(j) * stride + 3 * i];
                p[0] = r;
                p[1] = g;
                p[2] = b;
            }
    }
    LumoraImageTransfer view() {
        return {0, width, height, stride, 3, pixels.data(), pixels.data() + 1, pixels.data() + 2};
    }
};

}  // namespace faces_test

#endif
