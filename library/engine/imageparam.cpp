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

// The routines and table sizes of the analysis of one sample type.
template <typename Sample>
struct LevelAnalysis;

template <>
struct LevelAnalysis<uint8_t> {
    using HistogramTask = CalcHistogram8Task;
    static constexpr int32_t kDepth = 0;
    static constexpr int32_t kLevels = 256;
    static constexpr LMVWorkerRoutine histogram = &CalcHistogram8;
    static constexpr LMVWorkerRoutine subtractWhite = &CalcSubtractStaticWhite8;
    static constexpr LMVWorkerRoutine addWhite = &CalcAddStaticWhite8;
    static constexpr LMVWorkerRoutine tint = &TintCore8QuadWrapper;
    static constexpr auto deep = &DeepCalcImageParam8;
};

template <>
struct LevelAnalysis<uint16_t> {
    using HistogramTask = CalcHistogram16Task;
    static constexpr int32_t kDepth = 1;
    static constexpr int32_t kLevels = 65536;
    static constexpr LMVWorkerRoutine histogram = &CalcHistogram16;
    static constexpr LMVWorkerRoutine subtractWhite = &CalcSubtractStaticWhite16;
    static constexpr LMVWorkerRoutine addWhite = &CalcAddStaticWhite16;
    static constexpr LMVWorkerRoutine tint = &TintCore16QuadWrapper;
    static constexpr auto deep = &DeepCalcImageParam16;
};

// How a blob is analysed: the mode bits and the tint switch apply to 8-bit blobs.
struct LevelRequest {
    int32_t mode;
    int32_t tintAnalysis;
    int32_t threads;
};

// All-channel and maximum-channel counts of the blob and, for 8-bit colour statistics, its
// 45 colour classes.
struct LevelCounts {
    uint32_t* all;
    uint32_t* max;
    uint32_t* classes;
};

bool isValidBlob(const LUMORAIMAGEBLOB* blob, const LMIMAGEPARAM* record, int32_t depth) {
    return blob && record && blob->depth == depth && blob->data && blob->width > 0 &&
           blob->height > 0;
}

// The histogram task of one band; false when memory runs out.
bool bandTask(Allocator& buffers, const uint8_t* row, const LUMORAIMAGEBLOB* blob, int32_t rows,
              bool colourStatistics, float* sum, CalcHistogram8Task* task) {
    uint32_t* ba = counts(buffers, 256);
    uint32_t* bm = counts(buffers, 256);
    uint32_t* bc = counts(buffers, 45);
    if (!ba || !bm || !bc) return false;
    *task = {row + 2,      row + 1, row,         3,
             blob->stride, rows,    blob->width, static_cast<uint8_t>(colourStatistics),
             sum,          ba,      bm,          bc,
             999};
    return true;
}

bool bandTask(Allocator& buffers, const uint8_t* bytes, const LUMORAIMAGEBLOB* blob, int32_t rows,
              bool, float*, CalcHistogram16Task* task) {
    uint32_t* ba = counts(buffers, 65536);
    uint32_t* bm = counts(buffers, 65536);
    if (!ba || !bm) return false;
    const auto* row = reinterpret_cast<const uint16_t*>(bytes);
    *task = {row + 2, row + 1, row, 3, blob->stride / 2, rows, blob->width, ba, bm, 999};
    return true;
}

// Counts the blob in T bands into `total`; with colour statistics the colour classes are
// added and the saturation sums go to the record's second descriptor. False when memory runs
// out.
template <typename Sample>
bool countBlobLevels(LUMORAIMAGEBLOB* blob, LMIMAGEPARAM* record, int32_t T, bool colourStatistics,
                     const LevelCounts& total) {
    using Kind = LevelAnalysis<Sample>;
    Allocator bandBuffers;
    typename Kind::HistogramTask tasks[4];
    float sums[4] = {};
    for (int32_t i = 0; i < T; ++i) {
        const AnalysisBand band = analysisBand(blob->height, T, i);
        const uint8_t* row = blob->data + static_cast<ptrdiff_t>(band.firstRow) * blob->stride;
        if (!bandTask(bandBuffers, row, blob, band.rows, colourStatistics, &sums[i], &tasks[i]))
            return false;
    }
    runWorkers(Kind::histogram, tasks, nullptr, T, T >= 2);
    for (int32_t i = 0; i < T; ++i) {
        for (int32_t k = 0; k < Kind::kLevels; ++k) {
            total.all[k] += tasks[i].allChannel[k];
            total.max[k] += tasks[i].maxChannel[k];
        }
        if constexpr (sizeof(Sample) == 1) {
            if (colourStatistics) {
                for (int k = 0; k < 45; ++k) total.classes[k] += tasks[i].colourClasses[k];
                record->cartoonDescriptors[1] += static_cast<double>(sums[i]);
            }
        }
    }
    return true;
}

// The tone count and, with colour statistics, the clip-art descriptors of an 8-bit blob;
// -3 for a refused clip-art picture, -2 for refused few tones, else 0.
int32_t judgeTones(LUMORAIMAGEBLOB* blob, LMIMAGEPARAM* record, int32_t mode, bool colourStatistics,
                   const LevelCounts& c) {
    const int64_t npix = static_cast<int64_t>(blob->width) * blob->height;
    if (colourStatistics) {
        record->cartoonDescriptors[1] /= static_cast<double>(npix) * 255.0;
        for (int k = 0; k < 45; ++k)
            record->cartoonDescriptors[2 + k] =
                static_cast<double>(c.classes[k]) / static_cast<double>(npix);
    }

    int32_t tones = 0;
    const float populated = static_cast<float>(npix) * 0.00390625f;
    for (int k = 0; k < 256; ++k)
        if (static_cast<float>(c.max[k]) > populated) ++tones;
    record->fewTones = tones < 9 ? 1 : 0;

    if (colourStatistics) {
        uint64_t bright = 0;
        for (int k = 52; k < 256; ++k) bright += c.max[k];
        record->cartoonDescriptors[0] = static_cast<float>(bright) / static_cast<float>(npix);
        record->cartoonDescriptors[89] = topBinsShare(c.max, npix);
        calcGradientDescriptors(record, blob->data, blob->height, blob->width, blob->stride);
        const int32_t clipart = isCartoon(record, 0);
        if ((mode & LMV_MODE_REFUSE_CLIPART) && clipart) return -3;
    }
    if ((mode & LMV_MODE_REFUSE_FEW_TONES) && tones < 9) return -2;
    return 0;
}

// The statistics with the static white removed, the blob's levels restored after them.
template <typename Sample>
int32_t analyseWithoutWhite(LUMORAIMAGEBLOB* blob, LMIMAGEPARAM* record, int32_t T,
                            const LevelRequest& request) {
    using Kind = LevelAnalysis<Sample>;
    const int32_t bytes = static_cast<int32_t>(sizeof(Sample));
    shiftStaticWhite(blob, record->staticWhite, request.threads, Kind::subtractWhite, bytes);
    if (request.tintAnalysis)
        measureTint(blob, record, T, Kind::tint, bytes);
    else
        noTint(record);
    // The 8-bit statistics run on the threads asked for, the 16-bit ones on the bands.
    const int32_t deepThreads = sizeof(Sample) == 1 ? request.threads : T;
    const int32_t deep = Kind::deep(blob, record, deepThreads, 6, nullptr, nullptr);
    // The blob is the caller's: it gets its levels back whatever the statistics did.
    shiftStaticWhite(blob, record->staticWhite, request.threads, Kind::addWhite, bytes);
    return deep ? 0 : -1;
}

template <typename Sample>
int32_t analyseLevels(LUMORAIMAGEBLOB* blob, LMIMAGEPARAM* record, const LevelRequest& request) {
    using Kind = LevelAnalysis<Sample>;
    constexpr bool eightBit = sizeof(Sample) == 1;
    if (!isValidBlob(blob, record, Kind::kDepth)) return -1;
    const int32_t T = analysisThreads(request.threads);
    storeSize(blob, record);

    Allocator buffers;
    const LevelCounts c{counts(buffers, Kind::kLevels), counts(buffers, Kind::kLevels),
                        eightBit ? counts(buffers, 45) : nullptr};
    if (!c.all || !c.max || (eightBit && !c.classes)) return -1;
    const bool colourStatistics =
        eightBit && (request.mode & (LMV_MODE_REFUSE_CLIPART | LMV_MODE_COLOUR_DESCRIPTORS)) != 0;
    if (!countBlobLevels<Sample>(blob, record, T, colourStatistics, c)) return -1;
    if constexpr (eightBit) {
        const int32_t refused = judgeTones(blob, record, request.mode, colourStatistics, c);
        if (refused) return refused;
    }

    int32_t lowest, highest;
    levelRange(c.all, Kind::kLevels, &lowest, &highest);
    // A flat 8-bit picture is refused; a flat 16-bit one keeps the record's defaults.
    if (lowest == highest) return eightBit ? -2 : 0;
    record->staticWhite = lowest;
    return analyseWithoutWhite<Sample>(blob, record, T, request);
}

}  // namespace

int32_t CalcImageBlobParamOrig8(LUMORAIMAGEBLOB* blob, LMIMAGEPARAM* record, int32_t mode,
                                int32_t tintAnalysis, int32_t threads) {
    return analyseLevels<uint8_t>(blob, record, {mode, tintAnalysis, threads});
}

int32_t CalcImageBlobParamOrig16(LUMORAIMAGEBLOB* blob, LMIMAGEPARAM* record, int32_t threads) {
    return analyseLevels<uint16_t>(blob, record, {0, 1, threads});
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
