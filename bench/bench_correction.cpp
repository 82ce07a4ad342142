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
        sub.width = (kWidth + kAnalysisFactor - 1) / kAnalysisFactor;
        sub.height = (kHeight + kAnalysisFactor - 1) / kAnalysisFactor;
        sub.stride *= kAnalysisFactor;
        sub.bytesPerPixel *= kAnalysisFactor;
        LUMORAIMAGEBLOB* blob = AllocImageBlob(&sub);
        if (!blob) return;
        LMIMAGEPARAM* r = CalcImageBlobParam(blob, 0, 1, nullptr, nullptr, 4);
        FreeImageBlob(blob);
        if (!IsAnalysisFailure(r)) record = r;
    }
    ~Prepared() { FreeImageParam(record); }
};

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
    const float scale = static_cast<float>(kWidth) / static_cast<float>(p.record->analysedWidth);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(pixels.data(), p.image.rgb.data(), pixels.size());
        LumoraImageTransfer view = rgbView(pixels, kWidth, kHeight);
        state.ResumeTiming();
        const int32_t status =
            preset ? ApplyImageParamMT(&view, p.record, scale, 1, 3, 0.25f, 1, 3, 1, 0, 40, 60, 1,
                                       0.6f, 1, 12, bias, 0.76f, 50, 0, 1, 1.0f, 1, 0, 1.0f, 0, 0,
                                       50.0f, 0, 20.0f, 1, threads)
                   : ApplyImageParamMT(&view, p.record, scale, 1, TINTCORRECT_DEFAULT, 1.0f, 1, 2,
                                       1, 1, 100, 80, 1, 0.3f, 0, 12, bias, 0.8f, 50, 1, 0, 1.0f, 0,
                                       0, 1.0f, 0, 0, 1.0f, 0, 1.0f, 1, threads);
        if (status != 0) state.SkipWithError("correction failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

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
