// Image analysis: the whole analysis of a photograph and its colour-cast detector.
#include <benchmark/benchmark.h>

#include "bench_image_io.h"
#include "imageparam.h"

namespace {

// The view borrows the image's buffer and copies nothing, so the image must outlive it. The three
// pointers start one byte apart and step 3 bytes a pixel, which reads the interleaved channels.
LumoraImageTransfer viewOf(BenchImage& img) {
    uint8_t* p = img.rgb.data();
    return {0, img.width, img.height, img.width * 3, 3, p, p + 1, p + 2};
}

void BM_CalcImageBlobParam(benchmark::State& state) {
    BenchImage img = generateImage(1600, 1067, 7);
    LumoraImageTransfer view = viewOf(img);
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // The blob is made and freed inside the loop, so its cost is part of the measured time.
        LUMORAIMAGEBLOB* blob = AllocImageBlob(&view);
        LMIMAGEPARAM* record = CalcImageBlobParam(blob, 1, 1, nullptr, nullptr, threads);
        // A flagged failure and a null both count as failed, so FreeImageParam only gets a real
        // record.
        if (IsAnalysisFailure(record) || !record)
            state.SkipWithError("analysis failed");
        else
            FreeImageParam(record);
        FreeImageBlob(blob);
    }
}
BENCHMARK(BM_CalcImageBlobParam)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_TintCore8Quad(benchmark::State& state) {
    BenchImage img = generateImage(1600, 1067, 7);
    const uint8_t* p = img.rgb.data();
    for (auto _ : state) {
        // Fresh zeroed factors for each run, so no result carries over into the next.
        TintFactors f{};
        benchmark::DoNotOptimize(
            TintCore8Quad({p, p + 1, p + 2, img.height, img.width, img.width * 3, 3},
                          {static_cast<int32_t>(state.range(0)), 10}, &f));
    }
}
BENCHMARK(BM_TintCore8Quad)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
