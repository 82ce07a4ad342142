// The image-parameter record, the analysis copy of an image and the analysis flow.
#include "imageparam.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "workers.h"

// ---- records

void initCartoonDetector(LMIMAGEPARAM* record) {
    if (!record) return;
    std::memset(record->cartoonDescriptors, 0, sizeof record->cartoonDescriptors);
}

void initAicolorDetection(LMIMAGEPARAM* record) {
    if (!record) return;
    record->aicolorDensity = 0.0;
    record->aicolorRed = 0.0;
    record->aicolorGreen = 0.0;
    record->aicolorBlue = 0.0;
    record->aicolorContrast = 0.0;
    record->aicolorGamma = 1.0;
    record->aicolorSaturation = 0.0;
    record->aicolorValid = 0;
}

LMIMAGEPARAM* NewImageParam() {
    auto* record = static_cast<LMIMAGEPARAM*>(std::calloc(1, sizeof(LMIMAGEPARAM)));
    if (!record) return nullptr;
    initCartoonDetector(record);
    record->autoSharpness = -1.0f;
    initAicolorDetection(record);
    record->dynamicGlobal = record->dynamicLocal = record->dynamicFusion = nullptr;
    return record;
}

void FreeImageParam(LMIMAGEPARAM* record) {
    if (!record) return;
    if (record->localContrastDetail) DeallocBuffer(record->localContrastDetail);
    if (record->dynamicGlobal) DeallocBuffer(record->dynamicGlobal);
    if (record->dynamicLocal) DeallocBuffer(record->dynamicLocal);
    if (record->dynamicFusion) DeallocBuffer(record->dynamicFusion);
    std::free(record->aiCorrectionsPreview);
    std::free(record);
}

void FreeFaceList(LMIMAGEPARAM* record) {
    if (!record) return;
    LMVFaceRect* face = record->faceList;
    while (face) {
        LMVFaceRect* next = face->next;
        std::free(face);
        face = next;
    }
    record->faceList = nullptr;
}

extern "C" void ReleaseLMVBlock(LMIMAGEPARAM* param) {
    if (!param) return;
    FreeFaceList(param);
    FreeImageParam(param);
}

int32_t GetParamWidth(const LMIMAGEPARAM* record) {
    return record ? record->analysedWidth : 0;
}
int32_t GetParamHeight(const LMIMAGEPARAM* record) {
    return record ? record->analysedHeight : 0;
}

void CopyTintParam(LMIMAGEPARAM* destination, const LMIMAGEPARAM* source) {
    if (!destination || !source) return;
    for (int q = 0; q < LMV_TINT_METHODS; ++q) {
        destination->tintDetected[q] = source->tintDetected[q];
        for (int c = 0; c < 3; ++c)
            destination->tintMultipliers[q][c] = source->tintMultipliers[q][c];
    }
}

void freeLUMORAPARAMBLOCK(LUMORAPARAMBLOCK* block) {
    if (!block) return;
    if (block->buffer) DeallocBuffer(block->buffer);
    std::free(block);
}

// ---- analysis copy

namespace {

// Rows y0..y1-1 of the analysis copy: blue, green, red per pixel.
template <typename Sample>
void copyBlobRows(const LumoraImageTransfer* transfer, LUMORAIMAGEBLOB* blob, int32_t y0,
                  int32_t y1) {
    const int32_t step = transfer->bytesPerPixel / static_cast<int32_t>(sizeof(Sample));
    const ptrdiff_t rowStep = transfer->stride / static_cast<ptrdiff_t>(sizeof(Sample));
    const int64_t used = static_cast<int64_t>(transfer->width) * 3 * sizeof(Sample);
    for (int32_t y = y0; y < y1; ++y) {
        const ptrdiff_t row = static_cast<ptrdiff_t>(y) * rowStep;
        const auto* r = reinterpret_cast<const Sample*>(transfer->red) + row;
        const auto* g = reinterpret_cast<const Sample*>(transfer->green) + row;
        const auto* b = reinterpret_cast<const Sample*>(transfer->blue) + row;
        uint8_t* line = blob->data + static_cast<ptrdiff_t>(y) * blob->stride;
        auto* d = reinterpret_cast<Sample*>(line);
        for (int32_t x = 0; x < transfer->width; ++x) {
            const ptrdiff_t o = static_cast<ptrdiff_t>(x) * step;
            d[0] = b[o];
            d[1] = g[o];
            d[2] = r[o];
            d += 3;
        }
        // Clear the row padding so the copy holds no uninitialised bytes.
        std::memset(line + used, 0, static_cast<size_t>(blob->stride - used));
    }
}

}  // namespace

LUMORAIMAGEBLOB* AllocImageBlob(LumoraImageTransfer* transfer) {
    return AllocImageBlobMT(transfer, 1);
}

LUMORAIMAGEBLOB* AllocImageBlobMT(LumoraImageTransfer* transfer, int32_t threads) {
    if (!transfer) return nullptr;
    auto* blob = static_cast<LUMORAIMAGEBLOB*>(std::calloc(1, sizeof(LUMORAIMAGEBLOB)));
    if (!blob) return nullptr;
    blob->depth = transfer->depth;
    blob->width = transfer->width;
    blob->height = transfer->height;
    if (transfer->depth != 0 && transfer->depth != 1) return blob;
    if (transfer->width <= 0 || transfer->height <= 0 || !transfer->red || !transfer->green ||
        !transfer->blue) {
        std::free(blob);
        return nullptr;
    }
    const int64_t w = transfer->width;
    const int64_t rowBytes = transfer->depth == 0 ? ((w * 24 + 31) / 32) * 4 : w * 6;
    const int64_t total = rowBytes * transfer->height;
    if (rowBytes > INT32_MAX || total > INT32_MAX) {
        std::free(blob);
        return nullptr;
    }
    blob->stride = static_cast<int32_t>(rowBytes);
    blob->data = AllocBuffer(static_cast<int32_t>(total));
    if (!blob->data) {
        std::free(blob);
        return nullptr;
    }
    // The copy reads every analysed pixel of the (often much larger) source: rows in bands of
    // at least 64 on the threads given.
    const int32_t height = transfer->height;
    const int32_t bands = std::max(1, std::min(std::max(threads, 1), height / 64));
    runJobs(bands, bands, [&](int32_t i) {
        const int32_t y0 = static_cast<int32_t>(static_cast<int64_t>(height) * i / bands);
        const int32_t y1 = static_cast<int32_t>(static_cast<int64_t>(height) * (i + 1) / bands);
        if (transfer->depth == 0)
            copyBlobRows<uint8_t>(transfer, blob, y0, y1);
        else
            copyBlobRows<uint16_t>(transfer, blob, y0, y1);
    });
    return blob;
}

void FreeImageBlob(LUMORAIMAGEBLOB* blob) {
    if (!blob) return;
    if (blob->data) DeallocBuffer(blob->data);
    std::free(blob);
}

// ---- analysis flow

namespace {

// n cleared 32-bit counts from the allocator; null when memory runs out.
uint32_t* counts(Allocator& buffers, int32_t n) {
    auto* c = reinterpret_cast<uint32_t*>(buffers.Alloc(n * 4));
    if (c) std::memset(c, 0, static_cast<size_t>(n) * 4);
    return c;
}

// Most bands of the analysis passes whose result does not depend on the cut.
constexpr int32_t kMaxFreeBands = 16;

// Adds or removes the static white over all bands of the blob (up to `threads` of them: each
// sample is shifted on its own).
void shiftStaticWhite(LUMORAIMAGEBLOB* blob, int32_t level, int32_t threads,
                      LMVWorkerRoutine routine, int32_t sampleBytes) {
    const int32_t T = std::min(std::max(threads, 1), kMaxFreeBands);
    StaticWhiteTask tasks[kMaxFreeBands];
    const int32_t stride = blob->stride / sampleBytes;
    for (int32_t i = 0; i < T; ++i) {
        const AnalysisBand band = analysisBand(blob->height, T, i);
        uint8_t* row = blob->data + static_cast<ptrdiff_t>(band.firstRow) * blob->stride;
        tasks[i] = {row + 2 * sampleBytes,
                    row + sampleBytes,
                    row,
                    level,
                    3,
                    stride,
                    band.rows,
                    blob->width,
                    999};
    }
    runWorkers(routine, tasks, nullptr, T, T >= 2);
}

// The four colour-cast estimates, one task per tint method, into the record.
void measureTint(LUMORAIMAGEBLOB* blob, LMIMAGEPARAM* record, int32_t T, LMVWorkerRoutine routine,
                 int32_t sampleBytes) {
    TintCoreTask tasks[LMV_TINT_METHODS];
    for (int q = 0; q < LMV_TINT_METHODS; ++q) {
        TintCoreTask& t = tasks[q];
        t = {};
        t.red = blob->data + 2 * sampleBytes;
        t.green = blob->data + sampleBytes;
        t.blue = blob->data;
        t.rows = blob->height;
        t.columns = blob->width;
        t.stride = blob->stride / sampleBytes;
        t.pixelStep = 3;
        t.method = q;
        t.spread = 10;
        t.reserved = 0;
        t.redFactor = &record->tintMultipliers[q][0];
        t.greenFactor = &record->tintMultipliers[q][1];
        t.blueFactor = &record->tintMultipliers[q][2];
    }
    runWorkers(routine, tasks, nullptr, LMV_TINT_METHODS, T >= 2);
    for (int q = 0; q < LMV_TINT_METHODS; ++q) {
        const float* m = record->tintMultipliers[q];
        // A NaN factor counts as different from 1.
        record->tintDetected[q] = !(m[0] == 1.0f) || !(m[1] == 1.0f) || !(m[2] == 1.0f);
    }
}

void noTint(LMIMAGEPARAM* record) {
    for (int q = 0; q < LMV_TINT_METHODS; ++q) {
        record->tintDetected[q] = 0;
        for (float& f : record->tintMultipliers[q]) f = 1.0f;
    }
}

void storeSize(LUMORAIMAGEBLOB* blob, LMIMAGEPARAM* record) {
    record->analysedWidth = blob->width;
    record->analysedHeight = blob->height;
    record->alignedWidth = (blob->width + 3) & ~3;
}

// Lowest and highest level present in a histogram; false when it is empty.
bool levelRange(const uint32_t* histogram, int32_t levels, int32_t* lowest, int32_t* highest) {
    int32_t lo = -1, hi = -1;
    for (int32_t k = 0; k < levels; ++k)
        if (histogram[k]) {
            if (lo < 0) lo = k;
            hi = k;
        }
    *lowest = lo;
    *highest = hi;
    return lo >= 0;
}

// Share of the maximum-channel histogram held by the 5 most populated 5-level bins, percent.
double topBinsShare(const uint32_t* maxChannel, int64_t npix) {
    float bins[50] = {};
    for (int k = 0; k < 250; ++k) bins[k / 5] += static_cast<float>(maxChannel[k]);
    std::sort(bins, bins + 50);
    float top = 0.0f;
    for (int k = 45; k < 50; ++k) top += bins[k];
    return top / static_cast<float>(npix) * 100.0f;
}

}  // namespace

int32_t CalcImageBlobParamOrig8(LUMORAIMAGEBLOB* blob, LMIMAGEPARAM* record, int32_t mode,
                                int32_t tintAnalysis, int32_t threads) {
    if (!blob || !record || blob->depth != 0 || !blob->data || blob->width <= 0 ||
        blob->height <= 0)
        return -1;
    const int32_t T = analysisThreads(threads);
    storeSize(blob, record);

    Allocator buffers;
    uint32_t* all = counts(buffers, 256);
    uint32_t* mx = counts(buffers, 256);
    uint32_t* classes = counts(buffers, 45);
    if (!all || !mx || !classes) return -1;
    const bool colourStatistics =
        (mode & (LMV_MODE_REFUSE_CLIPART | LMV_MODE_COLOUR_DESCRIPTORS)) != 0;
    {
        Allocator bandBuffers;
        CalcHistogram8Task tasks[4];
        float sums[4] = {};
        for (int32_t i = 0; i < T; ++i) {
            const AnalysisBand band = analysisBand(blob->height, T, i);
            uint32_t* ba = counts(bandBuffers, 256);
            uint32_t* bm = counts(bandBuffers, 256);
            uint32_t* bc = counts(bandBuffers, 45);
            if (!ba || !bm || !bc) return -1;
            const uint8_t* row = blob->data + static_cast<ptrdiff_t>(band.firstRow) * blob->stride;
            tasks[i] = {
                row + 2,      row + 1,   row,         3,
                blob->stride, band.rows, blob->width, static_cast<uint8_t>(colourStatistics),
                &sums[i],     ba,        bm,          bc,
                999};
        }
        runWorkers(&CalcHistogram8, tasks, nullptr, T, T >= 2);
        for (int32_t i = 0; i < T; ++i) {
            for (int k = 0; k < 256; ++k) {
                all[k] += tasks[i].allChannel[k];
                mx[k] += tasks[i].maxChannel[k];
            }
            if (colourStatistics) {
                for (int k = 0; k < 45; ++k) classes[k] += tasks[i].colourClasses[k];
                record->cartoonDescriptors[1] += static_cast<double>(sums[i]);
            }
        }
    }

    const int64_t npix = static_cast<int64_t>(blob->width) * blob->height;
    if (colourStatistics) {
        record->cartoonDescriptors[1] /= static_cast<double>(npix) * 255.0;
        for (int k = 0; k < 45; ++k)
            record->cartoonDescriptors[2 + k] =
                static_cast<double>(classes[k]) / static_cast<double>(npix);
    }

    int32_t tones = 0;
    const float populated = static_cast<float>(npix) * 0.00390625f;
    for (int k = 0; k < 256; ++k)
        if (static_cast<float>(mx[k]) > populated) ++tones;
    record->fewTones = tones < 9 ? 1 : 0;

    if (colourStatistics) {
        uint64_t bright = 0;
        for (int k = 52; k < 256; ++k) bright += mx[k];
        record->cartoonDescriptors[0] = static_cast<float>(bright) / static_cast<float>(npix);
        record->cartoonDescriptors[89] = topBinsShare(mx, npix);
        calcGradientDescriptors(record, blob->data, blob->height, blob->width, blob->stride);
        const int32_t clipart = isCartoon(record, 0);
        if ((mode & LMV_MODE_REFUSE_CLIPART) && clipart) return -3;
    }
    if ((mode & LMV_MODE_REFUSE_FEW_TONES) && tones < 9) return -2;

    int32_t lowest, highest;
    levelRange(all, 256, &lowest, &highest);
    if (lowest == highest) return -2;
    record->staticWhite = lowest;

    shiftStaticWhite(blob, record->staticWhite, threads, &CalcSubtractStaticWhite8, 1);
    if (tintAnalysis)
        measureTint(blob, record, T, &TintCore8QuadWrapper, 1);
    else
        noTint(record);
    const int32_t deep = DeepCalcImageParam8(blob, record, threads, 6, nullptr, nullptr);
    // The blob is the caller's: it gets its levels back whatever the statistics did.
    shiftStaticWhite(blob, record->staticWhite, threads, &CalcAddStaticWhite8, 1);
    return deep ? 0 : -1;
}

int32_t CalcImageBlobParamOrig16(LUMORAIMAGEBLOB* blob, LMIMAGEPARAM* record, int32_t threads) {
    if (!blob || !record || blob->depth != 1 || !blob->data || blob->width <= 0 ||
        blob->height <= 0)
        return -1;
    const int32_t T = analysisThreads(threads);
    storeSize(blob, record);
    Allocator buffers;
    uint32_t* all = counts(buffers, 65536);
    uint32_t* mx = counts(buffers, 65536);
    if (!all || !mx) return -1;
    {
        Allocator bandBuffers;
        CalcHistogram16Task tasks[4];
        for (int32_t i = 0; i < T; ++i) {
            const AnalysisBand band = analysisBand(blob->height, T, i);
            uint32_t* ba = counts(bandBuffers, 65536);
            uint32_t* bm = counts(bandBuffers, 65536);
            if (!ba || !bm) return -1;
            const auto* row = reinterpret_cast<const uint16_t*>(
                blob->data + static_cast<ptrdiff_t>(band.firstRow) * blob->stride);
            tasks[i] = {row + 2,   row + 1,     row, 3,  blob->stride / 2,
                        band.rows, blob->width, ba,  bm, 999};
        }
        runWorkers(&CalcHistogram16, tasks, nullptr, T, T >= 2);
        for (int32_t i = 0; i < T; ++i)
            for (int32_t k = 0; k < 65536; ++k) {
                all[k] += tasks[i].allChannel[k];
                mx[k] += tasks[i].maxChannel[k];
            }
    }
    int32_t lowest, highest;
    levelRange(all, 65536, &lowest, &highest);
    if (lowest == highest) return 0;
    record->staticWhite = lowest;
    shiftStaticWhite(blob, lowest, threads, &CalcSubtractStaticWhite16, 2);
    measureTint(blob, record, T, &TintCore16QuadWrapper, 2);
    const int32_t deep = DeepCalcImageParam16(blob, record, T, 6, nullptr, nullptr);
    shiftStaticWhite(blob, lowest, threads, &CalcAddStaticWhite16, 2);
    return deep ? 0 : -1;
}

namespace {

// With `copiedFrom` (the pixels the blob was copied from) the blob is freed on every path, as
// soon as the statistics are done, and the trial reads those pixels instead.
LMIMAGEPARAM* analyseBlob(LUMORAIMAGEBLOB* blob, const LumoraImageTransfer* copiedFrom,
                          int32_t mode, int32_t tintAnalysis, LMVStepProgress progress,
                          void* context, int32_t threads) {
    struct Owned {
        LUMORAIMAGEBLOB* blob;
        ~Owned() { FreeImageBlob(blob); }
    } owned{copiedFrom ? blob : nullptr};
    auto* failed = reinterpret_cast<LMIMAGEPARAM*>(static_cast<uintptr_t>(LMV_ANALYSIS_FAILED));
    if (!blob) return failed;
    LMIMAGEPARAM* record = NewImageParam();
    if (!record) return failed;
    // Only 8-bit blobs are analysed here.
    if (blob->depth != 0) {
        FreeImageParam(record);
        return failed;
    }
    const int32_t result = CalcImageBlobParamOrig8(blob, record, mode, tintAnalysis, threads);
    if (result < 0) {
        FreeImageParam(record);
        return reinterpret_cast<LMIMAGEPARAM*>(static_cast<uintptr_t>(-result));
    }

    // Trial correction: fills the local-contrast cache of the record. The statistics gave the
    // blob its levels back, so it holds the pixels it was copied from.
    const LumoraImageTransfer own{0, blob->width,    blob->height,   blob->stride,
                                  3, blob->data + 2, blob->data + 1, blob->data};
    const LumoraImageTransfer* pixels = copiedFrom ? copiedFrom : &own;
    if (int64_t{blob->width} * blob->height > INT32_MAX || pixels->width != blob->width ||
        pixels->height != blob->height) {
        FreeImageParam(record);
        return nullptr;
    }
    if (copiedFrom) {
        FreeImageBlob(blob);
        owned.blob = nullptr;
    }
    if (!AnalysisTrialCorrection8(pixels, record, threads, progress, context)) {
        FreeImageParam(record);
        return nullptr;
    }
    return record;
}

}  // namespace

LMIMAGEPARAM* CalcImageBlobParam(LUMORAIMAGEBLOB* blob, int32_t mode, int32_t tintAnalysis,
                                 LMVStepProgress progress, void* context, int32_t threads) {
    return analyseBlob(blob, nullptr, mode, tintAnalysis, progress, context, threads);
}

LMIMAGEPARAM* CalcImageBlobParamFreeing(LUMORAIMAGEBLOB* blob, const LumoraImageTransfer* pixels,
                                        int32_t mode, int32_t tintAnalysis, int32_t threads) {
    if (!pixels) {
        FreeImageBlob(blob);
        return reinterpret_cast<LMIMAGEPARAM*>(static_cast<uintptr_t>(LMV_ANALYSIS_FAILED));
    }
    return analyseBlob(blob, pixels, mode, tintAnalysis, nullptr, nullptr, threads);
}
