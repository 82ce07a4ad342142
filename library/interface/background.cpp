/*
 * Measures the background colour of images, collects it in a profile, shifts an image toward a
 * target colour and builds background masks. A measured colour travels as one word with red in the
 * lowest byte; a profile keeps the sums and the number of images, and the mean is formed only when
 * it is read. Profiles are filled first and then passed to LMV_BGSyncApply as the target.
 * Measuring and shifting split the rows into bands with one job each, so workers share pixels but
 * no results. Masks combine three per-pixel tests and are then cleaned up according to the
 * settings.
 */
#include "background.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "greytoolbox.h"
#include "image_views.h"
#include "morphology.h"
#include "workers.h"

namespace {

// Byte offsets of the channels within a pixel, and the pixel size in bytes.
struct Layout {
    int red, green, blue, bytes;
};

// Channel offsets of the 8-bit types the background functions handle.
bool layoutOf(int32_t format, Layout& l) {
    switch (format) {
        case LMV_FMT_BGR8:
            l = {2, 1, 0, 3};
            return true;
        case LMV_FMT_RGB8:
            l = {0, 1, 2, 3};
            return true;
        case LMV_FMT_RGBA8:
            l = {0, 1, 2, 4};
            return true;
        case LMV_FMT_BGRA8:
            l = {2, 1, 0, 4};
            return true;
        default:
            return false;
    }
}

struct Band {
    int32_t first, count;
};

// The last band takes the rows left over: 10 rows over 4 bands give 2, 2, 2 and 4. With more bands
// than rows, all but the last are empty.
Band bandOf(int32_t i, int32_t n, int32_t height) {
    const int32_t rows = height / n;
    return {i * rows, i == n - 1 ? height - i * rows : rows};
}

// The channel pointers address the first pixel of the measured area, not of the band. Each worker
// writes only its own sum and count, which the caller adds up afterwards.
struct AverageJob {
    const uint8_t *red, *green, *blue;
    int32_t width, bytes, stride;
    Band band;
    double sum[3];
    long long count;
    int32_t status;
};

void* averageWorker(void* p) {
    auto* job = static_cast<AverageJob*>(p);
    // Summed as integers, so the total of a band is exact before it becomes a double.
    unsigned long long s[3] = {0, 0, 0};
    long long n = 0;
    // Only the columns at the two sides count. At width 100 these are 0 to 24 and 76 to 99.
    const int32_t left = job->width / 4, right = 3 * job->width / 4;
    for (int32_t y = job->band.first; y < job->band.first + job->band.count; ++y) {
        const ptrdiff_t row = static_cast<ptrdiff_t>(y) * job->stride;
        for (int32_t j = 0; j < job->width; ++j) {
            if (!(j < left || j > right)) continue;
            const ptrdiff_t o = row + static_cast<ptrdiff_t>(j) * job->bytes;
            s[0] += job->red[o];
            s[1] += job->green[o];
            s[2] += job->blue[o];
            ++n;
        }
    }
    for (int c = 0; c < 3; ++c) job->sum[c] = static_cast<double>(s[c]);
    job->count = n;
    return nullptr;
}

struct SyncJob {
    uint8_t *red, *green, *blue;
    // One byte per pixel in packed rows of the image's width, or null to apply the full shift
    // everywhere.
    const uint8_t* mask;
    int32_t width, bytes, stride;
    Band band;
    float factor[3];
    // Weight of the shift where the mask is 255 and where it is 0; values between are
    // interpolated.
    float maxW, minW;
    int32_t status;
};

uint8_t syncChannel(uint8_t v, float f, float A) {
    const float fv = static_cast<float>(v);
    // Up to 230 the value is scaled by f; above that a straight line leads to 255, so white stays
    // white. With f = 0.8, 230 becomes 184, 240 becomes 184 + 10 x 71 / 25 = 212.4, and 255 stays
    // 255.
    const float corrected =
        v <= 230 ? fv * f : 230.0f * f + (fv - 230.0f) * (255.0f - 230.0f * f) / 25.0f;
    // A blends between the old and the corrected value. The cap is needed because a factor above
    // about 1.11 lifts 230 beyond 255.
    const float out = std::min(255.0f, fv * (1.0f - A) + A * corrected);
    return static_cast<uint8_t>(out > 0 ? out : 0.0f);
}

void* syncWorker(void* p) {
    auto* job = static_cast<SyncJob*>(p);
    for (int32_t y = job->band.first; y < job->band.first + job->band.count; ++y) {
        const ptrdiff_t row = static_cast<ptrdiff_t>(y) * job->stride;
        // Mask rows are addressed by width, not by the image stride.
        const uint8_t* m = job->mask ? job->mask + static_cast<size_t>(y) * job->width : nullptr;
        for (int32_t x = 0; x < job->width; ++x) {
            const float A =
                m ? job->minW + (job->maxW - job->minW) * static_cast<float>(m[x]) / 255.0f : 1.0f;
            const ptrdiff_t o = row + static_cast<ptrdiff_t>(x) * job->bytes;
            job->red[o] = syncChannel(job->red[o], job->factor[0], A);
            job->green[o] = syncChannel(job->green[o], job->factor[1], A);
            job->blue[o] = syncChannel(job->blue[o], job->factor[2], A);
        }
    }
    return nullptr;
}

int32_t threadsOf(const LMVENGINE* engine) {
    return engine && engine->data ? engine->data->threadCount : 1;
}

void unpack(uint32_t c, double& r, double& g, double& b) {
    r = c & 0xFF;
    g = (c >> 8) & 0xFF;
    b = (c >> 16) & 0xFF;
}

}  // namespace

uint32_t CalcAverageColor(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                          int32_t width, int32_t height, int32_t bytes, float margin,
                          int32_t stride, int32_t threads) {
    // The margin is a fraction cut from each side: 0.1 of a width of 1000 removes 100 columns left
    // and right. The pointers move to the new corner while the stride stays that of the full
    // image.
    if (margin != 0.0f) {
        const int32_t mx = static_cast<int32_t>(static_cast<float>(width) * margin);
        const int32_t my = static_cast<int32_t>(static_cast<float>(height) * margin);
        width -= 2 * mx;
        height -= 2 * my;
        const ptrdiff_t shift =
            static_cast<ptrdiff_t>(my) * stride + static_cast<ptrdiff_t>(mx) * bytes;
        red += shift, green += shift, blue += shift;
    }
    // An empty area gives 0, which a caller cannot tell from black.
    if (width <= 0 || height <= 0) return 0;
    const int32_t n = std::max(threads, 1);
    std::vector<AverageJob> jobs(n);
    std::vector<int32_t> statuses(n, 0);
    for (int32_t i = 0; i < n; ++i)
        jobs[i] = {red, green, blue, width, bytes, stride, bandOf(i, n, height), {0, 0, 0}, 0, 0};
    runWorkers(averageWorker, jobs.data(), statuses.data(), n, n >= 2);
    double sum[3] = {0, 0, 0};
    long long count = 0;
    for (const AverageJob& j : jobs) {
        if (j.count == 0) continue;
        for (int c = 0; c < 3; ++c) sum[c] += j.sum[c];
        count += j.count;
    }
    // Images less than 4 pixels wide have no side columns, so nothing is counted and the division
    // must be skipped.
    if (count == 0) return 0;
    uint32_t mean[3];
    for (int c = 0; c < 3; ++c)
        mean[c] = static_cast<uint32_t>(sum[c] / static_cast<double>(count));
    return mean[0] | mean[1] << 8 | mean[2] << 16;
}

// Measures the side columns in the upper part of the image: the top fifth without a face list,
// otherwise down to half the height above the highest face. A face at y = 400 of 1000 gives 0.5 x
// 0.4 = 0.2. A list without a usable entry leaves the full height.
uint32_t FindBGColor(const LMVIMAGE* image, int32_t, int32_t threads, LMVFaceRect* faces,
                     int32_t releaseList) {
    Layout l{};
    // 16-bit images are not measured: a background colour of them would mean nothing.
    const bool supported = layoutOf(image->format, l);
    float e = 0.2f;
    if (faces) {
        e = 1.0f;
        for (const LMVFaceRect* f = faces; f; f = f->next) {
            if (f->analysisHeight <= 0) continue;
            const float v =
                0.5f * (static_cast<float>(f->faceRect.y) / static_cast<float>(f->analysisHeight));
            if (v >= 0 && v < e) e = v;
        }
        // A non-zero releaseList hands the list over to this function. It is freed before the
        // format is checked, so an unsupported image does not leak it.
        if (releaseList) {
            while (faces) {
                // The link has to be read before its node is freed.
                LMVFaceRect* next = faces->next;
                std::free(faces);
                faces = next;
            }
        }
    }
    if (!supported) return 0;
    const auto* base = static_cast<const uint8_t*>(image->data);
    const int32_t rows = static_cast<int32_t>(e * static_cast<float>(image->height));
    return CalcAverageColor(base + l.red, base + l.green, base + l.blue, image->width, rows,
                            l.bytes, 0.0f, image->stride, threads);
}

void AccumulateBGColor(LMVBGPROFILE* profile, uint32_t c) {
    double r, g, b;
    unpack(c, r, g, b);
    profile->red += r;
    profile->green += g;
    profile->blue += b;
    profile->count += 1;
}

// For an unsupported format the transfer structure is left unwritten.
int32_t LMVImageToLMIT8(const LMVIMAGE* image, LumoraImageTransfer* t) {
    Layout l{};
    if (!layoutOf(image->format, l)) return LMV_ERR_FORMAT;
    planarViewOf(image, t);
    return 0;
}

// Compares each pixel with the mean colour found using the subject box, then turns the distances
// into a two-level mask. The box goes to the helpers with y before x.
bool FillBGMask_v6(const LMVIMAGE* image, uint8_t* out, const LMVSUBJECTBOX* box,
                   const uint8_t* region) {
    Layout l{};
    if (!layoutOf(image->format, l)) return false;
    const int32_t W = image->width, H = image->height;
    const bool bgr = l.red == 2;
    const auto* buffer = static_cast<const uint8_t*>(image->data);
    int32_t R, G, B;
    calcBgMean(&R, &G, &B, box->y, box->x, box->width, box->height, buffer, W, H, image->stride,
               l.bytes, bgr, region);
    // Filled by fillDeltaCMCDE and read by binarizeStdev, so the two calls must stay in this
    // order.
    std::vector<int32_t> histogram(256, 0);
    fillDeltaCMCDE(out, histogram.data(), R, G, B, buffer, W, H, image->stride, l.bytes, bgr, true);
    binarizeStdev(out, histogram.data(), W, H, box->y, box->x, box->width, box->height, 6.0, true);
    return true;
}

// A pixel becomes background only if three tests agree: its blue value passes the local threshold,
// its edge strength is within the limit from the 90th percentile, and its colour matches the
// background according to FillBGMask_v6.
bool FillBGMask_v7(const LMVIMAGE* image, uint8_t* mask, const LMVSUBJECTBOX* box) {
    Layout l{};
    if (!layoutOf(image->format, l)) return false;
    const int32_t W = image->width, H = image->height;
    const size_t n = static_cast<size_t>(W) * H;
    const auto* buffer = static_cast<const uint8_t*>(image->data);
    std::vector<uint8_t> blue(n), edges(n), dark, colour(n);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            blue[static_cast<size_t>(y) * W + x] =
                buffer[static_cast<ptrdiff_t>(y) * image->stride +
                       static_cast<ptrdiff_t>(x) * l.bytes + l.blue];
    fillSobel(edges.data(), blue.data(), W, H, nullptr);
    const int32_t edgeLimit =
        calcThreshPercentile(edges.data(), W, H, box->y, box->x, box->width, box->height, 90);
    // bradley_grey works in place, so it gets a copy of its own.
    dark = blue;
    bradley_grey(dark.data(), W, H, 20, 7, false, true, box->y, box->x, box->width, box->height);
    FillBGMask_v6(image, colour.data(), box, nullptr);
    for (size_t i = 0; i < n; ++i)
        mask[i] = (dark[i] == 0 && edges[i] <= edgeLimit && colour[i] != 0) ? 255 : 0;
    return true;
}

extern "C" {

// Zeroed memory is an empty profile: no sums and no images. It is to be released with
// LMV_ReleaseBGProfile.
LMVBGPROFILE* LMV_CreateBGProfile(void) {
    return static_cast<LMVBGPROFILE*>(std::calloc(1, sizeof(LMVBGPROFILE)));
}

void LMV_ReleaseBGProfile(LMVBGPROFILE* profile) {
    std::free(profile);
}

void LMV_ResetBGProfile(LMVBGPROFILE* p) {
    p->red = p->green = p->blue = 0;
    p->count = 0;
}

// Adding sums and counts weights the mean by the number of images: 300 from 3 images and 200 from
// 1 give 500 / 4 = 125.
void LMV_CombineBGProfile(LMVBGPROFILE* target, const LMVBGPROFILE* source) {
    target->red += source->red;
    target->green += source->green;
    target->blue += source->blue;
    target->count += source->count;
}

// The count stays as it is, so the mean changes by the same factors as the sums.
void LMV_ScaleBGProfile(LMVBGPROFILE* p, double r, double g, double b) {
    p->red *= r;
    p->green *= g;
    p->blue *= b;
}

void LMV_RGBFromBGProfile(const LMVBGPROFILE* p, double* r, double* g, double* b) {
    // With an empty profile the outputs keep their values, so the caller should set them
    // beforehand.
    if (p->count <= 0) return;
    *r = p->red / p->count;
    *g = p->green / p->count;
    *b = p->blue / p->count;
}

int LMV_BGSyncCalc(const LMVIMAGE* image, LMVENGINE* engine, LMVBGPROFILE* profile, int) {
    AccumulateBGColor(profile, FindBGColor(image, 0, threadsOf(engine), nullptr, 1));
    return 0;
}

// With a target profile both colours passed as numbers are ignored: the wanted colour is the
// profile's mean and the current one is measured here. Without it tr, tg, tb and cr, cg, cb are
// used. A return of 0 also covers the cases where nothing had to change.
int LMV_BGSyncApply(LMVIMAGE* image, const uint8_t* mask, LMVENGINE* engine,
                    const LMVBGPROFILE* target, int exposure, int tolerance, double tr, double tg,
                    double tb, double cr, double cg, double cb, int backgroundWeight,
                    int subjectWeight) {
    Layout l{};
    if (!layoutOf(image->format, l)) return 0;  // never write a 16-bit image as 8-bit
    const int32_t threads = threadsOf(engine);
    double t[3] = {tr, tg, tb}, c[3] = {cr, cg, cb};
    if (target) {
        if (target->count <= 0) return 0;
        t[0] = target->red / target->count;
        t[1] = target->green / target->count;
        t[2] = target->blue / target->count;
        // Measured without faces, as in LMV_BGSyncCalc, so both colours come from the same area of
        // their images.
        unpack(FindBGColor(image, 0, threads, nullptr, 0), c[0], c[1], c[2]);
    }
    // Exposure is a percentage on top of the target: 20 multiplies it by 1.2.
    const double k = exposure / 100.0 + 1.0;
    double d[3], distance = 0;
    for (int i = 0; i < 3; ++i) {
        t[i] *= k;
        d[i] = t[i] - c[i];
        distance += d[i] * d[i];
    }
    distance = std::sqrt(distance);
    // A tolerance of 0 or less counts as 1, which also keeps the distance above zero for the
    // division below.
    const double limit = tolerance > 0 ? tolerance : 1;
    if (!(distance > limit)) return 0;
    float factor[3];
    bool usable[3];
    float sum = 0;
    int usableCount = 0;
    for (int i = 0; i < 3; ++i) {
        // Moves the colour only until it is the tolerance away from the target. With c = 100, d =
        // 30 in one channel and limit 10, moved is 100 + 30 x 20 / 30 = 120 and the factor 121 /
        // 101, about 1.2.
        const double moved = c[i] + d[i] * (distance - limit) / distance;
        // Adding 1 to both sides avoids a division by zero for a black channel.
        factor[i] = static_cast<float>((1.0 + moved) / (1.0 + c[i]));
        // Ratios of very dark channels are unstable, so those take the mean factor of the usable
        // ones; if there are none, the image stays unchanged.
        usable[i] = c[i] > 8 && moved > 8;
        if (usable[i]) sum += factor[i], ++usableCount;
    }
    if (usableCount == 0) return 0;
    for (int i = 0; i < 3; ++i)
        if (!usable[i]) factor[i] = sum / static_cast<float>(usableCount);
    const float maxW = std::min(1.0f, static_cast<float>(backgroundWeight) / 100.0f);
    // Capped by the background weight, so the subject is not shifted more strongly than the
    // background.
    const float minW = std::min(maxW, static_cast<float>(subjectWeight) / 100.0f);
    auto* base = static_cast<uint8_t*>(image->data);
    const int32_t n = std::max(threads, 1);
    std::vector<SyncJob> jobs(n);
    std::vector<int32_t> statuses(n, 0);
    for (int32_t i = 0; i < n; ++i)
        jobs[i] = {base + l.red,
                   base + l.green,
                   base + l.blue,
                   mask,
                   image->width,
                   l.bytes,
                   image->stride,
                   bandOf(i, n, image->height),
                   {factor[0], factor[1], factor[2]},
                   maxW,
                   minW,
                   0};
    runWorkers(syncWorker, jobs.data(), statuses.data(), n, n >= 2);
    return 0;
}

int LMV_FillBGMask(const LMVIMAGE* image, LMVENGINE*, const LMVPROFILE* profile, uint8_t* mask,
                   const LMVBGMASKPARAM* settings) {
    const int32_t W = image->width, H = image->height;
    std::memset(mask, 0, static_cast<size_t>(W) * H);
    LMVSUBJECTBOX box{{0, 0, 0, 0}, W / 4, H / 4, W / 2, W / 2};
    // The face replaces the default box only when exactly one was found, since with several the
    // subject would be ambiguous.
    if (profile && profile->imageParams && profile->imageParams->faceCount == 1 &&
        profile->imageParams->faceList) {
        const LMVFaceRect* f = profile->imageParams->faceList;
        if (f->analysisWidth > 0) {
            // The width ratio scales both axes, so the analysed image must have the same
            // proportions. An image 3000 wide analysed at 1000 moves a face from x = 200 to 600.
            const double s = static_cast<double>(W) / f->analysisWidth;
            box.x = static_cast<int32_t>(f->faceRect.x * s);
            box.y = static_cast<int32_t>(f->faceRect.y * s);
            box.width = static_cast<int32_t>(f->faceRect.width * s);
            box.height = static_cast<int32_t>(f->faceRect.height * s);
        }
    }
    // The mask is already cleared here, so a rejected version leaves it all zero.
    if (!settings || settings->version != 7) return LMV_ERR_CANCELLED;
    const bool ok = FillBGMask_v7(image, mask, &box);
    // Anything other than 4 is treated as 8-connected.
    const int32_t conn = settings->connectivity == 4 ? 4 : 8;
    // The clean-up steps build on one another: holes are filled first, then small background areas
    // are removed, then small subject areas, each in the mask the previous step left.
    if (settings->fillHoles) imfill_grey(mask, W, H, conn, true);
    if (settings->removeSmallBackground)
        bwareaopen_grey(mask, W, H, settings->smallestBackground, conn, true);
    if (settings->removeSmallSubject)
        bwareaopen_grey(mask, W, H, settings->smallestSubject, conn, false);
    // The size argument grows with the image: 4000 x 3000 gives 350.
    bradley_grey(mask, W, H, (W + H) / 20, 0, false, false, box.y, box.x, box.width, box.height);
    return ok ? 0 : LMV_ERR_CANCELLED;
}

}  // extern "C"
