/*
 * Removes a colour cast from, or applies a level table to, one band of 8-bit rows, and adds
 * constant offsets to whole planes. Both band workers hand a small per-pixel function to one
 * shared row loop, which stores the outputs and then derives the band's map from them. The cast
 * worker first turns its float factors into integer ones and builds 256-entry tables, so that most
 * of the arithmetic is done before the first pixel. The offset functions share a separate plane
 * loop and use no job record.
 */
#include "tint_removal.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "numeric.h"
#include "pixel_steps.h"

// Moves each factor toward 1 by the strength, then divides by the mid-range of the results.
// Factors 2, 1, 1 at strength 0.5 become 1.5, 1, 1 with mid-range 1.25, which gives 1200, 800,
// 800.
void TintFactors1000(const float factors[3], float strength, int32_t out[3]) {
    float t[3];
    for (int c = 0; c < 3; ++c) t[c] = 1.0f + strength * (factors[c] - 1.0f);
    const float n =
        (std::max(t[0], std::max(t[1], t[2])) + std::min(t[0], std::min(t[1], t[2]))) * 0.5f;
    // A degenerate estimate (NaN, or a mid-range that is not positive) leaves the image
    // unchanged; the range keeps every product with an 8- or 16-bit sample inside 32 bits.
    if (!(n > 0.0f) || !std::isfinite(n)) {
        out[0] = out[1] = out[2] = 1000;
        return;
    }
    for (int c = 0; c < 3; ++c) out[c] = truncClamp(1000.0f * t[c] / n, -1000000, 1000000, 1000);
}

namespace {

// One band's rows with the given source and destination steps.
template <typename Job, typename Pixel, typename SrcStep, typename DstStep>
void bandRows(const Job* job, Pixel& pixel, SrcStep srcStep, DstStep dstStep) {
    // Local copies: stores through the 8-bit planes could otherwise alias the job record.
    const ptrdiff_t srcStride = job->srcStride, dstStride = job->dstStride;
    const ptrdiff_t mapStride = job->mapStride;
    const int32_t rows = job->rows, columns = job->columns;
    const uint8_t* srcRed = job->srcRed;
    const uint8_t* srcGreen = job->srcGreen;
    const uint8_t* srcBlue = job->srcBlue;
    uint8_t* dstRed = job->dstRed;
    uint8_t* dstGreen = job->dstGreen;
    uint8_t* dstBlue = job->dstBlue;
    // Without planes the outputs of each row go to one row of scratch (step 1), for the map.
    std::vector<uint8_t> scratch;
    ptrdiff_t dstAdvance = dstStride;
    if (!dstRed) {
        // The extra byte keeps the buffer non-empty at zero columns, so data() points at real
        // storage.
        scratch.resize(3 * static_cast<size_t>(columns > 0 ? columns : 0) + 1);
        dstRed = scratch.data();
        dstGreen = dstRed + columns;
        dstBlue = dstGreen + columns;
        // No advance: every row overwrites the same scratch row once its map row has been taken.
        dstAdvance = 0;
    }
    int16_t* mapRow = job->map;
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < columns; ++x) {
            const ptrdiff_t s = x * srcStep;
            const ptrdiff_t d = x * dstStep;
            uint8_t out[3];
            // The three samples are passed by value before any output is stored, so source and
            // destination may be the same planes.
            pixel(srcRed[s], srcGreen[s], srcBlue[s], out);
            dstRed[d] = out[0];
            dstGreen[d] = out[1];
            dstBlue[d] = out[2];
        }
        // Reads the finished outputs, not the source, so it has to run after the column loop and
        // before the row pointers move on.
        pixelMaxima(dstRed, dstGreen, dstBlue, dstStep, columns, mapRow);
        srcRed += srcStride;
        srcGreen += srcStride;
        srcBlue += srcStride;
        dstRed += dstAdvance;
        dstGreen += dstAdvance;
        dstBlue += dstAdvance;
        mapRow += mapStride;
    }
}

// Runs pixel(source red, green, blue, output) over a job's band, storing the three outputs and
// their largest level x 128 in the map (only the map when the job has no destination planes).
template <typename Job, typename Pixel>
void forEachBandPixel(const Job* job, Pixel pixel) {
    // A null red plane alone selects the map-only form. Equal steps share one step value in the
    // loop; unequal ones, such as a 3-byte source with 4-byte destination pixels, are passed as
    // run-time values.
    const ptrdiff_t srcStep = job->srcStep, dstStep = job->dstStep;
    if (!job->dstRed)
        withPixelStep(srcStep, [&](auto step) {
            bandRows(job, pixel, step, std::integral_constant<ptrdiff_t, 1>());
        });
    else if (srcStep == dstStep)
        withPixelStep(srcStep, [&](auto step) { bandRows(job, pixel, step, step); });
    else
        bandRows(job, pixel, srcStep, dstStep);
}

// Levels stretch of one cast-removed channel (already limited to the maximum level).
inline int32_t stretched(int32_t v, int32_t low, int64_t gain) {
    // The product needs 64 bits because the gain can be close to the 32-bit limit. With low 10 and
    // gain 1100, level 130 gives 132000 and so 132, while 245 gives 258500, which is cut to 255.
    const int64_t p = (int64_t{v} - low) * gain;
    return p < -999 ? 0 : (p / 1000 > 255 ? 255 : static_cast<int32_t>(p / 1000));
}

}  // namespace

// Scales each channel by its cast factor, then applies the levels stretch. Overflow is judged on
// the scaled levels before the stretch, and a single overflowing channel sends the whole pixel
// through protect, so that its channels are changed together.
void* CalcApplyTintTrue8(void* argument) {
    const auto* job = static_cast<const ApplyTintTrueJob*>(argument);
    const float factors[3] = {job->redFactor, job->greenFactor, job->blueFactor};
    int32_t M[3];
    TintFactors1000(factors, job->strength, M);
    const int32_t low = job->lowLevel;
    const int64_t gain = job->gain;
    const int32_t overflow = job->overflowLevel;
    const int32_t maximum = job->maximumLevel;
    // Per-channel scaled levels of every source level, and the stretch of levels 0..255.
    int32_t scaled[3][256];
    // Multiplying before dividing keeps the thousandths. With black level 0 and factor 1300,
    // source 200 becomes 260 and overflows.
    for (int c = 0; c < 3; ++c)
        for (int s = 0; s < 256; ++s) scaled[c][s] = (s - job->blackLevel) * M[c] / 1000;
    uint8_t levels[256];
    for (int v = 0; v < 256; ++v)
        levels[v] = static_cast<uint8_t>(stretched(std::min(v, maximum), low, gain));
    // Scaled levels can be negative when the source is under the black level, so they cannot all
    // index the table. They are computed directly instead of being set to 0, because a negative
    // low level can still lift them: -5 with low -10 and gain 1000 gives 5.
    auto out = [&](int32_t v) {
        return v >= 0 && v <= 255
                   ? levels[v]
                   : static_cast<uint8_t>(stretched(std::min(v, maximum), low, gain));
    };
    // Output levels of each channel's source level while no channel overflows.
    uint8_t direct[3][256];
    for (int c = 0; c < 3; ++c)
        for (int s = 0; s < 256; ++s) direct[c][s] = out(scaled[c][s]);
    // Whether a channel's scaled level reaches the overflow level.
    uint8_t overflows[3][256];
    for (int c = 0; c < 3; ++c)
        for (int s = 0; s < 256; ++s) overflows[c][s] = scaled[c][s] >= overflow ? 1 : 0;
    // Highlight protection: the largest channel back to the maximum level, the others scaled
    // toward the same mid point.
    auto protect = [&](int32_t v0, int32_t v1, int32_t v2, uint8_t* o) {
        // Scales the channels about the middle of the largest and smallest. With maximum 255,
        // levels 305, 205, 105 have mid 205, span 100 and scale 0.5, and become 255, 205, 155
        // before the stretch. Nearly equal channels have span 0 and all take the mid level. A mid
        // above the maximum makes the scale negative; the results are then limited in out.
        int32_t v[3] = {v0, v1, v2};
        const int32_t mx = std::max(v[0], std::max(v[1], v[2]));
        const int32_t mn = std::min(v[0], std::min(v[1], v[2]));
        const float mid = (static_cast<float>(mx) + static_cast<float>(mn)) * 0.5f;
        const int32_t span = truncInt(static_cast<float>(mx) - mid);
        const float scale =
            span >= 1 ? static_cast<float>(maximum - truncInt(mid)) / static_cast<float>(span)
                      : 0.0f;
        for (int c = 0; c < 3; ++c)
            o[c] = out(truncInt(mid + (static_cast<float>(v[c]) - mid) * scale));
    };
    forEachBandPixel(job, [&](uint8_t sr, uint8_t sg, uint8_t sb, uint8_t* o) {
        // The flags are joined with a bitwise or, so the usual pixel costs one branch and three
        // table reads.
        if (overflows[0][sr] | overflows[1][sg] | overflows[2][sb]) {
            protect(scaled[0][sr], scaled[1][sg], scaled[2][sb], o);
            return;
        }
        o[0] = direct[0][sr];
        o[1] = direct[1][sg];
        o[2] = direct[2][sb];
    });
    return nullptr;
}

// Sends all three channels through the same table, with no factors and no overflow rule. Entries
// are narrowed to 8 bits without clamping, so the table must already hold 0..255.
void* CalcApplyTintFalse8(void* argument) {
    const auto* job = static_cast<const ApplyTintFalseJob*>(argument);
    const int16_t* table = job->table;
    forEachBandPixel(job, [&](uint8_t sr, uint8_t sg, uint8_t sb, uint8_t* o) {
        o[0] = static_cast<uint8_t>(table[sr]);
        o[1] = static_cast<uint8_t>(table[sg]);
        o[2] = static_cast<uint8_t>(table[sb]);
    });
    return nullptr;
}

namespace {

// Updates the planes one after another in place. Each pointer gets its own pass, so passing the
// same plane three times would add the offset three times.
template <typename T, typename Add>
void addToPlanes(T* red, T* green, T* blue, int32_t rows, int32_t columns, int32_t pixelStep,
                 int32_t rowStride, Add add) {
    T* planes[3] = {red, green, blue};
    for (T* plane : planes) {
        for (int32_t y = 0; y < rows; ++y) {
            // Widened before multiplying, since row times stride can exceed 32 bits in a large
            // image.
            T* row = plane + static_cast<ptrdiff_t>(y) * rowStride;
            for (int32_t x = 0; x < columns; ++x) {
                T& s = row[static_cast<ptrdiff_t>(x) * pixelStep];
                s = add(s);
            }
        }
    }
}

}  // namespace

void ApplyDeltaToImage8(uint8_t* red, uint8_t* green, uint8_t* blue, int32_t rows, int32_t columns,
                        int32_t pixelStep, int32_t rowStride, int32_t delta) {
    // Only delta modulo 256 matters: -10 becomes 246, so sample 20 gives 266, stored as 10, while
    // sample 5 wraps to 251.
    const auto d = static_cast<uint8_t>(static_cast<uint32_t>(delta));
    addToPlanes(red, green, blue, rows, columns, pixelStep, rowStride,
                [d](uint8_t s) { return static_cast<uint8_t>(s + d); });
}

void ApplyDeltaToImage16(uint16_t* red, uint16_t* green, uint16_t* blue, int32_t rows,
                         int32_t columns, int32_t pixelStep, int32_t rowStride, int32_t delta) {
    // The same modular addition over 65536: delta -1 turns 0 into 65535, and delta 65536 changes
    // nothing.
    const auto d = static_cast<uint16_t>(static_cast<uint32_t>(delta));
    addToPlanes(red, green, blue, rows, columns, pixelStep, rowStride,
                [d](uint16_t s) { return static_cast<uint16_t>(s + d); });
}

void ApplyDeltaToImageF(float* red, float* green, float* blue, int32_t rows, int32_t columns,
                        int32_t pixelStep, int32_t rowStride, int32_t delta) {
    // Float samples neither wrap nor clamp, so results may leave the nominal range.
    const float d = static_cast<float>(delta);
    addToPlanes(red, green, blue, rows, columns, pixelStep, rowStride,
                [d](float s) { return s + d; });
}

int32_t ApplyDeltaToImage(void* red, void* green, void* blue, int32_t rows, int32_t columns,
                          int32_t pixelStep, int32_t rowStride, int32_t delta,
                          int32_t bitsPerSample) {
    // The sample width selects the pointer type, so steps and strides count samples of that width:
    // interleaved 16-bit pixels of four channels have step 4, not 8.
    switch (bitsPerSample) {
        case 32:
            ApplyDeltaToImageF(static_cast<float*>(red), static_cast<float*>(green),
                               static_cast<float*>(blue), rows, columns, pixelStep, rowStride,
                               delta);
            break;
        case 16:
            ApplyDeltaToImage16(static_cast<uint16_t*>(red), static_cast<uint16_t*>(green),
                                static_cast<uint16_t*>(blue), rows, columns, pixelStep, rowStride,
                                delta);
            break;
        case 8:
            ApplyDeltaToImage8(static_cast<uint8_t*>(red), static_cast<uint8_t*>(green),
                               static_cast<uint8_t*>(blue), rows, columns, pixelStep, rowStride,
                               delta);
            break;
        default:
            break;
    }
    return 0;
}
