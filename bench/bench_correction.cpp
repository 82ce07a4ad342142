// Timing of the unified correction on a 2400 x 1600 8-bit photograph-like image.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_image_io.h"
#include "unified_correction.h"

namespace {

constexpr int kWidth = 2400;
constexpr int kHeight = 1600;
constexpr int kAnalysisFactor = 4;

// The view points into the vector without copying, so the vector must keep its storage while the
// view is used.
LumoraImageTransfer rgbView(std::vector<uint8_t>& rgb, int width, int height) {
    LumoraImageTransfer view{};
    view.depth = 0;
    view.width = width;
    view.height = height;
    view.stride = width * 3;
    view.bytesPerPixel = 3;
    view.red = rgb.data();
    view.green = rgb.data() + 1;
    view.blue = rgb.data() + 2;
    return view;
}

// The image and its analysis (on a view subsampled by 4, as the analysis entry does).
struct Prepared {
    BenchImage image;
    LMIMAGEPARAM* record = nullptr;
    Prepared() {
        image = generateImage(kWidth, kHeight, 7);
        LumoraImageTransfer sub = rgbView(image.rgb, kWidth, kHeight);
        // Subsampling needs no second buffer: the view keeps the first pixel's address and takes
        // steps four times as long, 28800 bytes a row and 12 a pixel. The size becomes 600 x 400.
        // Rounding up counts a last partial step, whose first pixel is still inside the image: a
        // width of 2401 would give 601 columns, the last at pixel 2400.
        sub.width = (kWidth + kAnalysisFactor - 1) / kAnalysisFactor;
        sub.height = (kHeight + kAnalysisFactor - 1) / kAnalysisFactor;
        sub.stride *= kAnalysisFactor;
        sub.bytesPerPixel *= kAnalysisFactor;
        LUMORAIMAGEBLOB* blob = AllocImageBlob(&sub);
        if (!blob) return;
        LMIMAGEPARAM* r = CalcImageBlobParam(blob, 0, 1, nullptr, nullptr, 4);
        FreeImageBlob(blob);
        // A failed analysis leaves `record` null, which is what the benchmark tests before it
        // starts.
        if (!IsAnalysisFailure(r)) record = r;
    }
    ~Prepared() { FreeImageParam(record); }
};

// Built on the first call and shared by all the argument sets, so the image and its analysis are
// made once, outside the timed loop.
Prepared& prepared() {
    static Prepared p;
    return p;
}

void BM_ApplyImageParamMT(benchmark::State& state) {
    Prepared& p = prepared();
    if (!p.record) {
        state.SkipWithError("analysis failed");
        return;
    }
    const int threads = static_cast<int>(state.range(0));
    const int bias = static_cast<int>(state.range(1));
    // Settings 1: those of the default correction (stronger curves, sharpening, skin tones).
    const bool preset = state.range(2) != 0;
    std::vector<uint8_t> pixels(p.image.rgb.size());
    // Ratio of the full image to the one analysed: a record 600 columns wide gives 4.0.
    const float scale = static_cast<float>(kWidth) / static_cast<float>(p.record->analysedWidth);
    // Fields not set below are zero, so the plain settings have sharpening and infrared switched
    // off.
    CorrectionSettings plain{};
    plain.bAbnormalTintRemoval = 1;
    plain.eTintMode = TINTCORRECT_DEFAULT;
    plain.fTintScale = 1.0f;
    plain.bVibrancy = 1;
    plain.iVibrancy = 2;
    plain.iStrength = 80;
    plain.bContrast = 1;
    plain.fContrast = 0.3f;
    plain.iBlackEnhancement = 12;
    plain.eBiasMode = bias;
    plain.fBiasScale = 0.8f;
    plain.iHighlightPreservation = 50;
    plain.bHighlightPreservation = 1;
    plain.fInfrared = 1.0f;
    plain.fDCF = 1.0f;
    plain.fLightDiffusion = 1.0f;
    plain.bDynamicRange = 1;
    // Starts as a copy, so whatever is not overridden below, such as the bias mode and the black
    // enhancement, is shared. A change to the plain settings therefore reaches both variants.
    CorrectionSettings stronger = plain;
    stronger.eTintMode = 3;
    stronger.fTintScale = 0.25f;
    stronger.iVibrancy = 3;
    stronger.iStrength = 60;
    stronger.fContrast = 0.6f;
    stronger.eContrastMode = 1;
    stronger.fBiasScale = 0.76f;
    stronger.bHighlightPreservation = 0;
    stronger.bSharpen = 1;
    stronger.bInfrared = 1;
    stronger.fDCF = 50.0f;
    stronger.fLightDiffusion = 20.0f;
    for (auto _ : state) {
        state.PauseTiming();
        // The correction works in place, so each run needs the original pixels again; the copy is
        // made while the clock is stopped.
        std::memcpy(pixels.data(), p.image.rgb.data(), pixels.size());
        LumoraImageTransfer view = rgbView(pixels, kWidth, kHeight);
        state.ResumeTiming();
        const int32_t status =
            ApplyImageParamMT(&view, p.record, scale, preset ? stronger : plain, threads);
        if (status != 0) state.SkipWithError("correction failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    // Counts pixels, 3840000 a run, so the report shows pixels per second.
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

// The numbers in each row are read as state.range(0), (1) and (2), in the order of the names. Wall
// time is used because the main thread's CPU time would leave out the work of other threads.
BENCHMARK(BM_ApplyImageParamMT)
    ->ArgNames({"threads", "bias", "preset"})
    ->Args({1, BIAS_NONE, 0})
    ->Args({4, BIAS_NONE, 0})
    ->Args({15, BIAS_NONE, 0})
    ->Args({4, BIAS_AVERAGE_PREFERENCE, 0})
    ->Args({15, BIAS_AVERAGE_PREFERENCE, 0})
    ->Args({1, BIAS_NONE, 1})
    ->Args({1, BIAS_AVERAGE_PREFERENCE, 1})
    ->Args({15, BIAS_NONE, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
