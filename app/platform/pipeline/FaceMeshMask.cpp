/*
 * Turns face-mesh landmarks into an elliptical radial mask, and paints dots or point masks at
 * normalised positions. lmvmaskFromFaceFeacemesh takes the width from facemeshLeftRight and the
 * height and rotation from dist and angle. Landmark y runs downwards while the mask's centre runs
 * upwards, so centerY holds the flip. The functions share no state between calls.
 */
#include "FaceMeshMask.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "PlatformNumeric.h"

namespace {

const int kOutline[] = {127, 143, 154, 6, 463, 380, 249, 446, 265, 356};

inline float lx(const float* m, int k) {
    return m[3 * k];
}
inline float ly(const float* m, int k) {
    return m[3 * k + 1];
}
inline float lz(const float* m, int k) {
    return m[3 * k + 2];
}

int clampInt(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

// Uses x and y only. Both are normalised, so on an image that is not square the same pixel length
// gives different values across and down.
float dist(const float* landmarks, int a, int b) {
    const float dx = lx(landmarks, a) - lx(landmarks, b);
    const float dy = ly(landmarks, a) - ly(landmarks, b);
    return std::sqrt(dx * dx + dy * dy);
}

float pitch(const float* landmarks, int a, int b) {
    return (lz(landmarks, a) - lz(landmarks, b)) / dist(landmarks, a, b);
}

// Degrees from -90 to 90, positive when b lies lower in the image than a. The clamp keeps rounding
// from pushing the ratio outside asin's domain.
float angle(const float* landmarks, int a, int b) {
    const float ratio = (ly(landmarks, b) - ly(landmarks, a)) / dist(landmarks, a, b);
    return std::asin(std::min(1.0f, std::max(-1.0f, ratio))) * 180.0f / 3.1415926f;
}

void facemeshLeftRight(const float* landmarks, float* minX, float* maxX) {
    float lo = 1, hi = 0;
    for (int k : kOutline) {
        lo = std::min(lo, lx(landmarks, k));
        hi = std::max(hi, lx(landmarks, k));
    }
    if (minX) *minX = lo;
    if (maxX) *maxX = hi;
}

void lmvmaskFromFaceFeacemesh(LMVMask* mask, const float* m, float featherPercent) {
    if (!mask || !m) return;
    float xmin = 1, xmax = 0;
    facemeshLeftRight(m, &xmin, &xmax);
    const float t = xmax - xmin;
    // Cleared first, so fields not set below are zero.
    std::memset(mask, 0, sizeof *mask);
    mask->type = MASK_RADIAL;
    mask->width = 1.25f * t;
    mask->centerX = xmin + t / 2;
    mask->height = 1.1f * (dist(m, 10, 6) + dist(m, 6, 152));
    const float d = dist(m, 10, 199);
    // Depth change per unit of length between landmarks 10 and 199; it shifts the centre by this
    // slope times a quarter of the height.
    const float tilt = d > 0 ? (lz(m, 199) - lz(m, 10)) / d : 0.0f;
    mask->centerY = tilt * mask->height * 0.25f + (1 - ly(m, 5));
    const float eyes = dist(m, 33, 263);
    // Coinciding points would make 0 / 0 inside angle, so they count as level.
    mask->angle = eyes > 0 ? angle(m, 33, 263) : 0.0f;
    mask->feather = featherPercent * 0.8f / 100 + 0.2f;
}

void drawDot(uint8_t* pixels, int width, int height, int stride, bool is16, int, bool hasAlpha,
             float x, float y, int size, int red, int green, int blue) {
    if (!pixels || width <= 0 || height <= 0 || size <= 0) return;
    // Shrinking first keeps width - size and height - size from going negative in the clamps
    // below. Width 100, x 0.5 and size 5 start at column 50 - 2 = 48.
    size = std::min(size, std::min(width, height));
    const int x0 = clampInt(truncToInt(x * width - size / 2), 0, width - size);
    const int y0 = clampInt(truncToInt(y * height - size / 2), 0, height - size);
    const int samples = hasAlpha ? 4 : 3;
    const int colour[3] = {clampInt(red, 0, 255), clampInt(green, 0, 255), clampInt(blue, 0, 255)};
    for (int row = y0; row < y0 + size; ++row) {
        uint8_t* line = pixels + static_cast<size_t>(row) * stride;
        for (int col = x0; col < x0 + size; ++col) {
            for (int c = 0; c < 3; ++c) {
                if (is16)
                    reinterpret_cast<uint16_t*>(line)[col * samples + c] =
                        static_cast<uint16_t>(colour[c] * 256);
                else
                    line[col * samples + c] = static_cast<uint8_t>(colour[c]);
            }
        }
    }
}

// The caller releases the mask with free. Null landmarks give an all-zero mask.
uint8_t* allocFullMaskFacemesh(int width, int height, int faceCount, const float* landmarks,
                               int* stride, int) {
    if (width <= 0 || height <= 0) return nullptr;
    uint8_t* mask = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(width), height));
    if (!mask) return nullptr;
    if (stride) *stride = width;
    // Side of each square: width 1000 gives 5, width 100 is raised from 0 to 2.
    int s = truncToInt(width * 0.005);
    if (s < 3) s = 2;
    s = std::min(s, std::min(width, height));
    for (int f = 0; landmarks && f < faceCount; ++f) {
        const float* face = landmarks + static_cast<size_t>(f) * FACEMESH_LANDMARKS * 3;
        for (int k = 0; k < FACEMESH_MESH_POINTS; ++k) {
            // Away from the borders the square ends just before the landmark's pixel: x 0.5 at
            // width 1000 covers columns 495 to 499.
            const int x0 = clampInt(truncToInt(std::floor(lx(face, k) * width)) - s, 0, width - s);
            const int y0 =
                clampInt(truncToInt(std::floor(ly(face, k) * height)) - s, 0, height - s);
            for (int row = y0; row < y0 + s; ++row)
                std::memset(mask + static_cast<size_t>(row) * width + x0, 255,
                            static_cast<size_t>(s));
        }
    }
    return mask;
}
