/*
 * Manages face records for beautification: it hands out and frees blocks, copies face sets from
 * one picture size to another, and estimates eye centres that are missing. Scaled sets own their
 * point arrays and go back through utilDestroySfbFaceSet, while blocks go through
 * ReleaseDOCFBBLOCK. The eye estimates use the landmark points when a face has enough of them and
 * otherwise the face box and the other eye.
 */
#include "facebeauty.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "lmv_internal.h"

namespace {

void putI32(uint8_t* bytes, size_t offset, std::initializer_list<int32_t> values) {
    for (int32_t v : values) {
        std::memcpy(bytes + offset, &v, 4);
        offset += 4;
    }
}

void putU8(uint8_t* bytes, size_t offset, std::initializer_list<uint8_t> values) {
    for (uint8_t v : values) bytes[offset++] = v;
}

// Multiplies in 64 bits so that large coordinates do not overflow, then truncates towards zero:
// 101 scaled from 200 to 100 gives 50. from must not be 0.
int32_t scale(int32_t v, int32_t from, int32_t to) {
    return static_cast<int32_t>(static_cast<int64_t>(to) * v / from);
}

// Stores an estimate only strictly inside the face box.
void storeEye(const SFB_FACE& f, float ex, float ey, int32_t& outX, int32_t& outY) {
    // A rejected estimate leaves the eye as it was, at 0, 0. The negated test turns away NaN as
    // well.
    if (!(ex > f.x && ex < f.x + f.width && ey > f.y && ey < f.y + f.height)) return;
    outX = static_cast<int32_t>(ex > 0 ? ex : 0.0f);
    outY = static_cast<int32_t>(ey > 0 ? ey : 0.0f);
}

bool meanOfPoints(const SFB_FACE& f, int first, int last, float& mx, float& my) {
    // last is included, so pointCount must be greater than it. Points are x, y pairs: points 12 to
    // 17 are array entries 24 to 35.
    if (!f.points || f.pointCount <= last) return false;
    float sx = 0, sy = 0;
    for (int i = first; i <= last; ++i) {
        sx += static_cast<float>(f.points[2 * i]);
        sy += static_cast<float>(f.points[2 * i + 1]);
    }
    const float n = static_cast<float>(last - first + 1);
    mx = sx / n;
    my = sy / n;
    return true;
}

}  // namespace

extern "C" {

bool InitFaceBeautificationEngine(void) {
    return true;
}
void ReleaseFaceBeautificationEngine(void) {}

DOCFBBLOCK* PrecalcSFB(LumoraImageAlphaTransfer*, LMVENGINE* engine) {
    if (!engine) return nullptr;
    // The zeroed memory makes GetFaceCount return 0 and lets ReleaseDOCFBBLOCK free extra while
    // nothing has been stored there.
    auto* block = static_cast<DOCFBBLOCK*>(std::calloc(1, sizeof(DOCFBBLOCK)));
    if (block) block->status = 1;
    return block;
}

int32_t ApplySFB(LumoraImageAlphaTransfer*, void*, const LMVSFBSettings*) {
    return 1;
}

void ReleaseDOCFBBLOCK(DOCFBBLOCK* block) {
    if (!block) return;
    std::free(block->extra);
    std::free(block);
}

int32_t GetFaceCount(const DOCFBBLOCK* block) {
    return block ? block->faceCount : 0;
}

bool GetFaceInfo(const DOCFBBLOCK* block, LMVFBFACEINFO* out, int32_t index) {
    if (!block || !out || block->faceCount == 0 || index < 0 || index >= block->faceCount ||
        !block->faces)
        return false;
    const SFB_FACE& f = block->faces[index];
    *out = {f.eye1x, f.eye1y, f.eye2x, f.eye2y, f.x, f.y, f.width, f.height};
    return true;
}

int32_t SFB_InitAnalyze_YUV(SFB_ENGINE*, GT_IMAGE*, SFB_FACE**, int32_t*, _SFB_ENGINE_CFG**, bool) {
    return 0;
}

void initSfbeCfg(_SFB_ENGINE_CFG* config) {
    uint8_t* b = config->bytes;
    // Clearing comes first, so the gaps between the groups written below stay 0. The last group
    // ends at byte 135.
    std::memset(b, 0, sizeof config->bytes);
    putI32(b, 0, {39, 1, 3, 120, 39, 0, 1, 1});
    putI32(b, 52, {3});
    putU8(b, 60, {254, 80, 80});
    putI32(b, 68, {3, 3});
    putI32(b, 80, {4});
    putU8(b, 87, {254, 130, 87});
    putU8(b, 100, {255, 40, 40});
    putI32(b, 108, {4});
    putU8(b, 116, {120, 40});
    putI32(b, 120, {0, 3, 122, 0});
}

// n must be the set's full length, or the remaining point arrays are lost. shared is left alone,
// since a scaled copy carries the same value as its source.
void utilDestroySfbFaceSet(int32_t n, SFB_FACE* set) {
    if (!set) return;
    for (int32_t i = 0; i < n; ++i) {
        std::free(set[i].points);
        set[i].points = nullptr;
    }
    std::free(set);
}

int32_t utilScaleSfbFaceSet(const SFB_FACE* set, int32_t n, SFB_FACE** out, int32_t from,
                            int32_t to) {
    *out = nullptr;
    if (n < 1 || !set || from == 0) return 0;
    auto* copy = static_cast<SFB_FACE*>(std::calloc(static_cast<size_t>(n), sizeof(SFB_FACE)));
    if (!copy) return 0;
    // All point arrays are allocated before any coordinate is copied. If one fails, the entries
    // after it still hold null from calloc, so the whole set can be destroyed with the full n.
    for (int32_t i = 0; i < n; ++i) {
        if (set[i].pointCount > 0 && set[i].points) {
            copy[i].points = static_cast<int32_t*>(
                std::calloc(static_cast<size_t>(set[i].pointCount), 2 * sizeof(int32_t)));
            if (!copy[i].points) {
                utilDestroySfbFaceSet(n, copy);
                return 0;
            }
        }
        copy[i].shared = set[i].shared;
    }
    for (int32_t i = 0; i < n; ++i) {
        const SFB_FACE& s = set[i];
        SFB_FACE& d = copy[i];
        d.id = s.id;
        d.word20 = s.word20;
        d.word24 = s.word24;
        d.pointCount = s.pointCount;
        d.word68 = s.word68;
        d.x = scale(s.x, from, to);
        d.y = scale(s.y, from, to);
        d.width = scale(s.width, from, to);
        d.height = scale(s.height, from, to);
        d.eye1x = scale(s.eye1x, from, to);
        d.eye1y = scale(s.eye1y, from, to);
        d.eye2x = scale(s.eye2x, from, to);
        d.eye2y = scale(s.eye2y, from, to);
        d.pointX = scale(s.pointX, from, to);
        d.pointY = scale(s.pointY, from, to);
        if (s.points && d.points)
            for (int32_t k = 0; k < 2 * s.pointCount; ++k)
                d.points[k] = scale(s.points[k], from, to);
    }
    *out = copy;
    return 1;
}

void SFB_FillEmptyEyeCenters(SFB_FACE** set, int32_t* n) {
    if (!set || !*set || !n) return;
    for (int32_t i = 0; i < *n; ++i) {
        SFB_FACE& f = (*set)[i];
        // 0, 0 marks a missing eye. Both flags are read before either eye is filled, so a first
        // eye estimated here does not count as known for the second.
        const bool firstMissing = f.eye1x == 0 && f.eye1y == 0;
        const bool secondMissing = f.eye2x == 0 && f.eye2y == 0;
        const double w = f.width, h = f.height;
        if (firstMissing) {
            float ex, ey;
            if (!meanOfPoints(f, 12, 17, ex, ey)) {
                // Without points, a 200 x 200 face at 100, 100 gets its eyes at 160, 160 and 240,
                // 160. If only the second is known, at x 240, the first goes to 240 - 0.455 * 200
                // = 149.
                if (secondMissing) {
                    ex = static_cast<float>(f.x + 0.3 * w);
                    ey = static_cast<float>(f.y + 0.3 * h);
                } else {
                    ex = static_cast<float>(f.eye2x - 0.455 * w);
                    ey = static_cast<float>(f.eye2y);
                }
            }
            storeEye(f, ex, ey, f.eye1x, f.eye1y);
        }
        if (secondMissing) {
            float ex, ey;
            if (!meanOfPoints(f, 18, 23, ex, ey)) {
                if (firstMissing) {
                    ex = static_cast<float>(f.x + w - 0.3 * w);
                    ey = static_cast<float>(f.y + 0.3 * h);
                } else {
                    ex = static_cast<float>(f.eye1x + 0.455 * w);
                    ey = static_cast<float>(f.eye1y);
                }
            }
            storeEye(f, ex, ey, f.eye2x, f.eye2y);
        }
    }
}

// Control 128 leaves value as it is; lower controls scale it towards 0, higher ones move it
// towards 255. Value 100 gives 50 at control 64, and at 192 it gives 100 + 64 * 155 / 128,
// truncated to 177.
int64_t SFB_getRelativeValue(uint32_t value, uint32_t control) {
    if (control <= 128)
        return static_cast<int64_t>(static_cast<double>(value) * control * 0.0078125);
    return static_cast<int64_t>((static_cast<double>(control) - 128) * (255.0 - value) * 0.0078125 +
                                value);
}

}  // extern "C"
