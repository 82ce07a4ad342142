#include "tint_removal.h"

#include <algorithm>
#include <cmath>

#include "numeric.h"

void TintFactors1000(const float factors[3], float strength, int32_t out[3]) {
    float t[3];
    for (int c = 0; c < 3; ++c) t[c] = 1.0f + strength * (factors[c] - 1.0f);
    const float n = (std::max(t[0], std::max(t[1], t[2])) + std::min(t[0], std::min(t[1], t[2]))) * 0.5f;
    // A degenerate estimate (NaN, or a mid-range that is not positive) leaves the image
    // unchanged; the range keeps every product with an 8- or 16-bit sample inside 32 bits.
    if (!(n > 0.0f) || !std::isfinite(n)) {
        out[0] = out[1] = out[2] = 1000;
        return;
    }
    for (int c = 0; c < 3; ++c) out[c] = truncClamp(1000.0f * t[c] / n, -1000000, 1000000, 1000);
}

void* CalcApplyTintTrue8(void* argument) {
    const auto* job = static_cast<const ApplyTintTrueJob*>(argument);
    const float factors[3] = {job->redFactor, job->greenFactor, job->blueFactor};
    int32_t M[3];
    TintFactors1000(factors, job->strength, M);
    const int32_t black = job->blackLevel;
    const int32_t low = job->lowLevel;
    const int64_t gain = job->gain;
    const int32_t overflow = job->overflowLevel;
    const int32_t maximum = job->maximumLevel;
    for (int32_t y = 0; y < job->rows; ++y) {
        const uint8_t* sr = job->srcRed + static_cast<ptrdiff_t>(y) * job->srcStride;
        const uint8_t* sg = job->srcGreen + static_cast<ptrdiff_t>(y) * job->srcStride;
        const uint8_t* sb = job->srcBlue + static_cast<ptrdiff_t>(y) * job->srcStride;
        uint8_t* dr = job->dstRed + static_cast<ptrdiff_t>(y) * job->dstStride;
        uint8_t* dg = job->dstGreen + static_cast<ptrdiff_t>(y) * job->dstStride;
        uint8_t* db = job->dstBlue + static_cast<ptrdiff_t>(y) * job->dstStride;
        int16_t* map = job->map + static_cast<ptrdiff_t>(y) * job->mapStride;
        for (int32_t x = 0; x < job->columns; ++x) {
            const ptrdiff_t so = static_cast<ptrdiff_t>(x) * job->srcStep;
            const ptrdiff_t d = static_cast<ptrdiff_t>(x) * job->dstStep;
            int32_t v[3] = {(sr[so] - black) * M[0] / 1000, (sg[so] - black) * M[1] / 1000,
                            (sb[so] - black) * M[2] / 1000};
            const int32_t mx = std::max(v[0], std::max(v[1], v[2]));
            if (mx >= overflow) {
                const int32_t mn = std::min(v[0], std::min(v[1], v[2]));
                const float mid = (static_cast<float>(mx) + static_cast<float>(mn)) * 0.5f;
                const int32_t span = truncInt(static_cast<float>(mx) - mid);
                const float scale =
                    span >= 1 ? static_cast<float>(maximum - truncInt(mid)) / static_cast<float>(span) : 0.0f;
                for (int32_t& c : v) c = truncInt(mid + (static_cast<float>(c) - mid) * scale);
            }
            int32_t out[3];
            for (int c = 0; c < 3; ++c) {
                const int64_t p = (int64_t{std::min(v[c], maximum)} - low) * gain;
                out[c] = p < -999 ? 0 : (p / 1000 > 255 ? 255 : static_cast<int32_t>(p / 1000));
            }
            dr[d] = static_cast<uint8_t>(out[0]);
            dg[d] = static_cast<uint8_t>(out[1]);
            db[d] = static_cast<uint8_t>(out[2]);
            map[x] = static_cast<int16_t>(std::max(out[0], std::max(out[1], out[2])) << 7);
        }
    }
    return nullptr;
}

void* CalcApplyTintFalse8(void* argument) {
    const auto* job = static_cast<const ApplyTintFalseJob*>(argument);
    const int16_t* table = job->table;
    for (int32_t y = 0; y < job->rows; ++y) {
        const uint8_t* sr = job->srcRed + static_cast<ptrdiff_t>(y) * job->srcStride;
        const uint8_t* sg = job->srcGreen + static_cast<ptrdiff_t>(y) * job->srcStride;
        const uint8_t* sb = job->srcBlue + static_cast<ptrdiff_t>(y) * job->srcStride;
        uint8_t* dr = job->dstRed + static_cast<ptrdiff_t>(y) * job->dstStride;
        uint8_t* dg = job->dstGreen + static_cast<ptrdiff_t>(y) * job->dstStride;
        uint8_t* db = job->dstBlue + static_cast<ptrdiff_t>(y) * job->dstStride;
        int16_t* map = job->map + static_cast<ptrdiff_t>(y) * job->mapStride;
        for (int32_t x = 0; x < job->columns; ++x) {
            const ptrdiff_t so = static_cast<ptrdiff_t>(x) * job->srcStep;
            const ptrdiff_t d = static_cast<ptrdiff_t>(x) * job->dstStep;
            const int16_t r = table[sr[so]];
            const int16_t g = table[sg[so]];
            const int16_t b = table[sb[so]];
            dr[d] = static_cast<uint8_t>(r);
            dg[d] = static_cast<uint8_t>(g);
            db[d] = static_cast<uint8_t>(b);
            map[x] = static_cast<int16_t>(std::max(r, std::max(g, b)) << 7);
        }
    }
    return nullptr;
}

namespace {

template <typename T, typename Add>
void addToPlanes(T* red, T* green, T* blue, int32_t rows, int32_t columns, int32_t pixelStep,
                 int32_t rowStride, Add add) {
    T* planes[3] = {red, green, blue};
    for (T* plane : planes) {
        for (int32_t y = 0; y < rows; ++y) {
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
    const auto d = static_cast<uint8_t>(static_cast<uint32_t>(delta));
    addToPlanes(red, green, blue, rows, columns, pixelStep, rowStride,
                [d](uint8_t s) { return static_cast<uint8_t>(s + d); });
}

void ApplyDeltaToImage16(uint16_t* red, uint16_t* green, uint16_t* blue, int32_t rows,
                         int32_t columns, int32_t pixelStep, int32_t rowStride, int32_t delta) {
    const auto d = static_cast<uint16_t>(static_cast<uint32_t>(delta));
    addToPlanes(red, green, blue, rows, columns, pixelStep, rowStride,
                [d](uint16_t s) { return static_cast<uint16_t>(s + d); });
}

void ApplyDeltaToImageF(float* red, float* green, float* blue, int32_t rows, int32_t columns,
                        int32_t pixelStep, int32_t rowStride, int32_t delta) {
    const float d = static_cast<float>(delta);
    addToPlanes(red, green, blue, rows, columns, pixelStep, rowStride, [d](float s) { return s + d; });
}

int32_t ApplyDeltaToImage(void* red, void* green, void* blue, int32_t rows, int32_t columns,
                          int32_t pixelStep, int32_t rowStride, int32_t delta, int32_t bitsPerSample) {
    switch (bitsPerSample) {
    case 32:
        ApplyDeltaToImageF(static_cast<float*>(red), static_cast<float*>(green),
                           static_cast<float*>(blue), rows, columns, pixelStep, rowStride, delta);
        break;
    case 16:
        ApplyDeltaToImage16(static_cast<uint16_t*>(red), static_cast<uint16_t*>(green),
                            static_cast<uint16_t*>(blue), rows, columns, pixelStep, rowStride, delta);
        break;
    case 8:
        ApplyDeltaToImage8(static_cast<uint8_t*>(red), static_cast<uint8_t*>(green),
                           static_cast<uint8_t*>(blue), rows, columns, pixelStep, rowStride, delta);
        break;
    default: break;
    }
    return 0;
}
