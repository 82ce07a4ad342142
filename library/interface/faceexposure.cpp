/*
 * Measures how much extra exposure the faces of a picture need and turns that into the record's
 * strength table. SearchExposureFaces makes a packed copy of the picture, reduced when it is
 * large, and runs the finder on a second, red-first copy. ApplyExposureFaces then measures each
 * face on the first copy, weights the needs by face area and passes them to SmartFaceExposure2.
 * The two steps share an ExposureFaces: its face chain moves to the record, and its copy is freed
 * at the end of the second step. FaceAwareExposure runs both in that order.
 */
#include "faceexposure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "clipart.h"
#include "dualcurves.h"
#include "facefinder.h"
#include "localcontrast.h"

namespace {

const int32_t kTargets[3] = {153, 173, 193};

// Rounds 24 bits a pixel up to whole 32-bit words: width 5 needs 15 bytes and gets 16. The 64-bit
// product keeps very large widths from overflowing before the division.
int32_t packedStride(int32_t width) {
    return static_cast<int32_t>((static_cast<int64_t>(width) * 24 + 31) / 32 * 4);
}

bool viewValid(const LumoraImageTransfer* v) {
    return v && v->red && v->green && v->blue && v->width > 0 && v->height > 0;
}

// A packed copy of every `step`-th pixel of every step-th row, width x height pixels, red first
// or blue first in memory. False when the buffer cannot be allocated.
bool packCopy(const LumoraImageTransfer& src, LumoraImageTransfer* dst, int32_t width,
              int32_t height, int32_t step, bool redFirst) {
    const int32_t stride = packedStride(width);
    // For a negative height this value is meaningless, but it is not used until the next line has
    // rejected such sizes.
    const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    if (width < 1 || height < 1 || static_cast<int64_t>(stride) * height > INT32_MAX) return false;
    auto* buffer = static_cast<uint8_t*>(std::malloc(bytes));
    if (!buffer) return false;
    // These offsets also place the plane pointers, so whichever of red and blue gets offset 0
    // points at the start of the allocation. FreeLMVImageTransfer relies on that to find the
    // block.
    const int r = redFirst ? 0 : 2, b = redFirst ? 2 : 0;
    for (int32_t i = 0; i < height; ++i) {
        const ptrdiff_t row = static_cast<ptrdiff_t>(i) * step * src.stride;
        uint8_t* o = buffer + static_cast<ptrdiff_t>(i) * stride;
        // The row padding is cleared so that no uninitialised bytes remain in the copy.
        std::memset(o + 3 * width, 0, stride - 3 * width);
        for (int32_t j = 0; j < width; ++j) {
            const ptrdiff_t at = row + static_cast<ptrdiff_t>(j) * step * src.bytesPerPixel;
            o[3 * j + r] = src.red[at];
            o[3 * j + 1] = src.green[at];
            o[3 * j + b] = src.blue[at];
        }
    }
    *dst = {src.depth, width, height, stride, 3, buffer + r, buffer + 1, buffer + b};
    return true;
}

// The box shrunk by `margin` of its sides and clipped to the picture; false when empty (or
// for a margin outside -1..1).
bool innerBox(const LumoraImageTransfer* p, int32_t x, int32_t y, int32_t w, int32_t h,
              float margin, int64_t* x0, int64_t* y0, int64_t* x1, int64_t* y1) {
    int64_t bx = x, by = y, bw = w, bh = h;
    // Written as a negated range test so that a NaN margin is refused too.
    if (!(margin > -1.0f && margin < 1.0f)) return false;
    if (margin != 0.0f) {
        // The margin is taken from both ends of a side: 0.2 of a width of 100 moves the left edge
        // by 20 and leaves 60. A margin of about one half or more leaves nothing, and a negative
        // one enlarges the box.
        const int64_t dx = static_cast<int64_t>(margin * static_cast<float>(w));
        const int64_t dy = static_cast<int64_t>(margin * static_cast<float>(h));
        bx += dx;
        bw -= 2 * dx;
        by += dy;
        bh -= 2 * dy;
    }
    *x0 = std::max<int64_t>(bx, 0);
    *y0 = std::max<int64_t>(by, 0);
    *x1 = std::min<int64_t>(bx + bw, p->width);
    *y1 = std::min<int64_t>(by + bh, p->height);
    return *x1 > *x0 && *y1 > *y0;
}

// The ranges are half-open: x1 and y1 are not visited, matching the edges innerBox returns. There
// is no bounds check here, so the box must already be clipped.
template <typename F>
void forEachPixel(const LumoraImageTransfer* p, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                  F f) {
    for (int64_t y = y0; y < y1; ++y) {
        const ptrdiff_t row = static_cast<ptrdiff_t>(y) * p->stride;
        for (int64_t x = x0; x < x1; ++x) {
            const ptrdiff_t at = row + static_cast<ptrdiff_t>(x) * p->bytesPerPixel;
            f(p->red[at], p->green[at], p->blue[at]);
        }
    }
}

}  // namespace

int32_t myCallBack() {
    return 0;
}

namespace {

// Size and sampling step of DownSampleLMVImageTransfer's copy of a w x h picture.
void downSampledSize(int32_t w, int32_t h, int32_t target, int32_t* width, int32_t* height,
                     int32_t* step) {
    // The integer division means the copy may stay longer than the target. For 4000 x 3000 and
    // target 1024 the step is 3, giving 1333 x 999. Very thin pictures would round to zero on the
    // short side, so both sides are raised to at least 1.
    const int32_t a = std::max(1, std::max(w, h) / target);
    int32_t nw, nh;
    if (h < w) {
        nw = w / a;
        nh = static_cast<int32_t>(static_cast<float>(h) * static_cast<float>(nw) /
                                  static_cast<float>(w));
    } else {
        nh = h / a;
        nw = static_cast<int32_t>(static_cast<float>(w) * static_cast<float>(nh) /
                                  static_cast<float>(h));
    }
    *width = std::max(nw, 1);
    *height = std::max(nh, 1);
    *step = a;
}

// CreateFaceList finds no face without an engine to search with.
bool canFindFaces(const LMVENGINE* engine) {
    return engine && engine->data;
}

}  // namespace

int32_t DownSampleLMVImageTransfer(const LumoraImageTransfer* source,
                                   LumoraImageTransfer* destination, int32_t target) {
    if (!viewValid(source) || !destination || target < 1) return 0;
    int32_t nw, nh, a;
    downSampledSize(source->width, source->height, target, &nw, &nh, &a);
    return packCopy(*source, destination, nw, nh, a, false) ? 1 : 0;
}

int32_t DupLMVImageTransfer(const LumoraImageTransfer* source, LumoraImageTransfer* destination) {
    if (!viewValid(source) || !destination) return 0;
    // Colour order is read from the addresses: red before blue in memory makes the copy red first.
    return packCopy(*source, destination, source->width, source->height, 1,
                    source->red < source->blue)
               ? 1
               : 0;
}

void FreeLMVImageTransfer(LumoraImageTransfer* copy) {
    if (!copy) return;
    // The lower of the two pointers is the address malloc returned. Clearing the pointers
    // afterwards makes a second call harmless, since it then frees null.
    std::free(std::min(copy->red, copy->blue));
    copy->red = copy->green = copy->blue = nullptr;
}

float ClipRatio(const LumoraImageTransfer* picture, int32_t x, int32_t y, int32_t w, int32_t h,
                float margin) {
    int64_t x0, y0, x1, y1;
    if (!viewValid(picture) || !innerBox(picture, x, y, w, h, margin, &x0, &y0, &x1, &y1))
        return 0.0f;
    int64_t clipped = 0;
    forEachPixel(picture, x0, y0, x1, y1, [&](uint8_t r, uint8_t g, uint8_t b) {
        // A pixel counts once however many of its channels are above the limit.
        if (r > 250 || g > 250 || b > 250) ++clipped;
    });
    // innerBox has returned true, so the area is at least one pixel and the division is defined.
    return static_cast<float>(clipped) / static_cast<float>((x1 - x0) * (y1 - y0));
}

// Gets the strengths by proportion: it measures the mean brightness before and after one test
// curve, then scales that gain to reach each target. Results that cannot be computed stay 0 from
// the initial clearing.
void CalcLocalExposure(LOCALEXPOSURE* out, const LumoraImageTransfer* picture, int32_t x, int32_t y,
                       int32_t w, int32_t h, float margin, bool classify) {
    if (!out) return;
    std::memset(out, 0, sizeof *out);
    int64_t x0, y0, x1, y1;
    if (!viewValid(picture) || !innerBox(picture, x, y, w, h, margin, &x0, &y0, &x1, &y1)) return;

    float curveA[256], curveB[256];
    s_vfsp_dual_cor11_univ_1a(curveA, curveB, 4, 1, 100, 0.0f, 3, 0.6f);

    // A pixel is filed under its brightest channel, so (40, 200, 90) counts at level 200.
    uint64_t hist[256] = {};
    forEachPixel(picture, x0, y0, x1, y1,
                 [&](uint8_t r, uint8_t g, uint8_t b) { ++hist[std::max(r, std::max(g, b))]; });
    // The mode is taken from the raw counts, so this has to run before the loop below overwrites
    // hist with weighted ones.
    if (classify) {
        int32_t dark = 0;
        double confidence = 0.0;
        if (getHistogramMode(hist, &dark, &confidence)) {
            out->histogramClass = dark;
            out->classWeight = static_cast<float>(confidence);
        }
    }

    uint64_t remapped[256] = {};
    for (int k = 0; k < 256; ++k) {
        // Dark levels weigh more: the factor is 1.5 at level 0, 1.0 at 128 and about 0.5 at 255.
        // The product is cut to a whole count, so a single pixel at level 200 (factor 0.72) drops
        // out.
        hist[k] = static_cast<uint64_t>((1.5f - static_cast<float>(k) * 0.00390625f) *
                                        static_cast<float>(hist[k]));
        // curveA acts as a gain per level. The result is limited before the cast to int, and a NaN
        // ends up at level 0.
        const float to = static_cast<float>(k) * curveA[k];
        const int j = to >= 255.0f ? 255 : (to > 0.0f ? static_cast<int>(to) : 0);
        remapped[j] += hist[k];
    }
    const float m1 = CalcWeightedAvg(hist, 256), m2 = CalcWeightedAvg(remapped, 256);
    const double d = static_cast<double>(m2 - m1);
    // A box the full curve cannot brighten (all black or all clipped, or nothing left after
    // the weighting) needs no strength.
    if (!(d > 0.0)) return;
    for (int t = 0; t < 3; ++t) {
        // A shift as large as the test curve's own gain gives 100. With m1 = 93 and d = 50 the
        // targets 153, 173 and 193 give 120, 160 and 200. Faces already brighter than a target get
        // 0.
        const double s = (kTargets[t] - static_cast<double>(m1)) * 200.0 / d * 0.5;
        out->strength[t] = s > 0.0 ? static_cast<int32_t>(std::min(s, 1e9)) : 0;
    }
}

// Chooses between two cases. If the need exceeds the automatic strength or the base, the need
// leads and anything above the base is compressed; otherwise the need is raised by part of the
// automatic strength.
int32_t SmartFaceExposure2(int32_t need, int32_t strength, int32_t low, float areaRatio,
                           float clipRatio) {
    const int32_t N = need, P = strength, L = low;
    if (std::min(P, L) < N) {
        if (N <= L) return N;
        // Also keeps the division by L below from meeting zero.
        if (L <= 0) return std::min(N, 150);
        const float excess = static_cast<float>(std::min(L + 100, N) - L);
        // 2.3025851 is the natural logarithm of 10, so this is 50 times a base-10 logarithm. Need
        // 150 with base 50 gives an excess of 100, log10(19) * 50 = 63, and a result of 113.
        const float v = std::log(9.0f * excess / static_cast<float>(L) + 1.0f) * 50.0f / 2.3025851f;
        return std::min<int64_t>(150, static_cast<int64_t>(L) + static_cast<int32_t>(v));
    }
    const float c = std::isfinite(clipRatio) ? std::clamp(clipRatio, 0.0f, 1.0f) : 0.0f;
    const float a = std::isfinite(areaRatio) ? std::max(areaRatio, 0.0f) : 0.0f;
    // Clipped highlights reduce the boost: k is 0.25 without clipping and falls to about 0 when
    // the whole box is clipped.
    const float k = std::log(9.0f * c + 1.0f) * 0.25f / -2.3025851f + 0.25f;
    // Small faces get more: the factor is 1.5 at area 0, 1.25 at a share of 0.05 and 1 from 0.1
    // upwards.
    const float b = a < 0.1f ? 0.5f - a / 0.1f * 0.5f + 1.0f : 1.0f;
    const float excess = static_cast<float>(std::min<int64_t>(static_cast<int64_t>(P) - N, 300));
    // Here the logarithm stays natural. Need 20, strength 320, base 50, no clipping and a large
    // face give 2.3026 * 0.25 * 50 = 28, hence 48.
    const float v = std::log(excess / 300.0f * 9.0f + 1.0f) * k * static_cast<float>(L) * b;
    return static_cast<int32_t>(
        std::min<int64_t>(150, static_cast<int64_t>(N) + static_cast<int32_t>(v)));
}

void FreeFaceInfoList(LMVFaceRect* first) {
    while (first) {
        LMVFaceRect* next = first->next;
        std::free(first);
        first = next;
    }
}

// The pixels are read as interleaved RGB from the red pointer, so the picture has to be red first
// with 3 bytes a pixel. The finder's records die with it, so each is copied into its own malloc'ed
// node for FreeFaceInfoList to free.
LMVFaceRect* CreateFaceList(void*, LMVENGINE* engine, LumoraImageTransfer picture) {
    if (!canFindFaces(engine) || !picture.red) return nullptr;
    const LMVENGINEDATA* d = engine->data;
    LMVFaceRect* first = nullptr;
    try {
        LMVFaceMesh mesh;
        if (!mesh.detectFaceMesh(picture.red, picture.width, picture.height, picture.stride, 0, 0,
                                 0, d->fdfrontEngine, d->fdbackEngine, d->facemeshEngine,
                                 d->faceshapeEngine, false))
            return nullptr;
        // tail points at the link to fill next, which keeps the finder's order and needs no
        // special case for the first node. Each link is null until filled, so stopping early
        // leaves a valid chain.
        LMVFaceRect** tail = &first;
        for (const LMVFaceRect& r : mesh.faceRects) {
            auto* copy = static_cast<LMVFaceRect*>(std::malloc(sizeof(LMVFaceRect)));
            if (!copy) break;
            *copy = r;
            copy->next = nullptr;
            *tail = copy;
            tail = &copy->next;
        }
    } catch (const std::bad_alloc&) {
        // Out of memory in the finder: the faces found so far are kept.
    }
    return first;
}

void SearchExposureFaces(const LumoraImageTransfer* picture, int32_t fast, LMVENGINE* engine,
                         ExposureFaces* out) {
    *out = ExposureFaces{};
    if (!viewValid(picture)) return;
    // Each limit is twice its target, so a reduced copy has a step of at least 2.
    const int32_t limit = fast ? 640 : 2048;
    const bool reduce = std::max(picture->width, picture->height) > limit;
    const int32_t target = fast ? 320 : 1024;
    if (!canFindFaces(engine)) {
        // Nothing to search: the copies are not needed, only the size they would have.
        int32_t step = 1;
        out->width = picture->width;
        out->height = picture->height;
        if (reduce)
            downSampledSize(picture->width, picture->height, target, &out->width, &out->height,
                            &step);
        return;
    }
    out->haveMeasure = reduce ? DownSampleLMVImageTransfer(picture, &out->measure, target) != 0
                              : DupLMVImageTransfer(picture, &out->measure) != 0;
    if (!out->haveMeasure) return;
    out->width = out->measure.width;
    out->height = out->measure.height;
    LumoraImageTransfer finder = {};
    // The measuring copy may be blue first, but CreateFaceList needs red first. If this copy
    // fails, the measuring copy is still held and must be released through ApplyExposureFaces or
    // ReleaseExposureFaces.
    if (!packCopy(out->measure, &finder, out->measure.width, out->measure.height, 1, true)) return;
    out->faces = CreateFaceList(nullptr, engine, finder);
    FreeLMVImageTransfer(&finder);
}

void ReleaseExposureFaces(ExposureFaces* found) {
    FreeFaceInfoList(found->faces);
    found->faces = nullptr;
    if (found->haveMeasure) FreeLMVImageTransfer(&found->measure);
    found->haveMeasure = false;
}

int32_t ApplyExposureFaces(LMIMAGEPARAM* record, ExposureFaces* found) {
    if (!record) {
        ReleaseExposureFaces(found);
        return 0;
    }
    record->faceCount = 0;
    FreeFaceList(record);
    record->faceClipRatio = 0.0f;
    record->faceAreaRatio = 0.0f;
    std::memset(record->faceExposureNeed, 0, sizeof record->faceExposureNeed);
    record->faceHistogramClass = 0;
    record->faceHistogramWeight = 0.0f;
    record->faceAnalysisWidth = found->width;
    record->faceAnalysisHeight = found->height;

    const LumoraImageTransfer& measure = found->measure;
    LMVFaceRect* faces = found->faces;
    // Detaches the chain so that the release at the end frees just the pixel copy and not the list
    // handed to the record.
    found->faces = nullptr;
    int32_t n = 0;
    int64_t totalArea = 0, largest = 0;
    for (LMVFaceRect* f = faces; f; f = f->next) {
        const LMVRect& r = f->faceRect;
        const int64_t area = static_cast<int64_t>(r.width) * r.height;
        // Histogram classification is requested just for a face larger than those before it, so
        // the first of equally large faces counts. If the larger face yields no class, the earlier
        // answer stays.
        const bool larger = area > largest;
        if (larger) largest = area;
        LOCALEXPOSURE e;
        CalcLocalExposure(&e, &measure, r.x, r.y, r.width, r.height, 0.2f, larger);
        std::memcpy(f->exposureStrength, e.strength, sizeof e.strength);
        record->faceClipRatio =
            std::max(record->faceClipRatio, ClipRatio(&measure, r.x, r.y, r.width, r.height, 0.2f));
        if (larger && e.classWeight > 0.0f) {
            record->faceHistogramClass = e.histogramClass;
            record->faceHistogramWeight = e.classWeight;
        }
        if (area > 0) totalArea += area;
        ++n;
    }
    if (n > 0) {
        // Faces without area carry no weight; no area at all gives needs and share 0.
        if (totalArea > 0) {
            for (int t = 0; t < 3; ++t) {
                int32_t sum = 0;
                for (LMVFaceRect* f = faces; f; f = f->next) {
                    const int64_t area = std::max<int64_t>(
                        0, static_cast<int64_t>(f->faceRect.width) * f->faceRect.height);
                    // An area-weighted mean: strengths 120 and 40 on areas 3000 and 1000 give 90 +
                    // 10 = 100. Each part is truncated before it is added.
                    sum += static_cast<int32_t>(static_cast<float>(f->exposureStrength[t]) *
                                                static_cast<float>(area) /
                                                static_cast<float>(totalArea));
                }
                record->faceExposureNeed[t] = sum;
            }
            record->faceAreaRatio =
                static_cast<float>(totalArea) /
                (static_cast<float>(measure.width) * static_cast<float>(measure.height));
        }
        record->faceCount = n;
    }

    // Runs without faces as well, with need, area share and clip ratio all 0. The bases for the
    // three targets are 50, 100 and 150.
    for (int t = 0; t < 3; ++t)
        for (int g = 0; g < LMV_TINT_VARIANTS; ++g)
            record->faceStrength[t][g] =
                SmartFaceExposure2(record->faceExposureNeed[t], record->autoStrengthBright[t][g],
                                   50 + 50 * t, record->faceAreaRatio, record->faceClipRatio);

    // From here the record holds the chain.
    record->faceList = faces;
    ReleaseExposureFaces(found);
    return 0;
}

int32_t FaceAwareExposure(LumoraImageTransfer* picture, LMIMAGEPARAM* record, int32_t fast,
                          int32_t skip, LMVENGINE* engine) {
    if (!record) return 0;
    record->faceCount = 0;
    if (skip) return 0;
    ExposureFaces found;
    SearchExposureFaces(picture, fast, engine, &found);
    return ApplyExposureFaces(record, &found);
}

extern "C" {

int LMV_FAEFaceCount(LMVPROFILE* profile) {
    return profile && profile->imageParams ? profile->imageParams->faceCount : 0;
}

// Pass null to get the first face, then the previous result to get the next. The caller has to
// stop at null, because passing that null back starts again at the first face.
LMVFaceRect* LMV_EnumFAEFaceRect(LMVPROFILE* profile, LMVFaceRect* previous) {
    if (previous) return previous->next;
    return profile && profile->imageParams ? profile->imageParams->faceList : nullptr;
}

}  // extern "C"
