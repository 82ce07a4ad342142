// Noise removal speed on a 2400 x 1600 photograph-like image, in megapixels per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_image_io.h"
#include "noise_detect.h"
#include "noise_remove.h"

namespace {

// Measures a noise profile once on a generated photograph, then times its removal with 1, 4 and 15
// threads. The image struct points into pixels, which is refilled from the untouched source before
// every removal with the clock paused, so each iteration cleans equally noisy data.
constexpr int kWidth = 2400;
constexpr int kHeight = 1600;

void BM_NoiseRemoval(benchmark::State& state) {
    const int32_t threads = static_cast<int32_t>(state.range(0));
    const BenchImage source = generateImage(kWidth, kHeight, 11);
    std::vector<uint8_t> pixels = source.rgb;
    LMVIMAGE image{kWidth, kHeight, kWidth * 3, LMV_FMT_RGB8, pixels.data()};
    LMVNBLOCK* block = PrecalcNoise(&image, -1, nullptr);
    if (!block) {
        state.SkipWithError("noise block allocation failed");
        return;
    }
    // The preset whose level was measured (4: level 5, 0: level 0).
    const int32_t preset = block->iStatus5 == 0 ? 4 : 0;
    if (!IsNoiseDetected(block, preset)) {
        ReleaseLMVNBLOCK(block);
        state.SkipWithError("no noise profile measured on the test image");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(pixels.data(), source.rgb.data(), pixels.size());
        state.ResumeTiming();
        const int32_t status = RemoveNoisePreset(&image, block, preset, 0, 0, threads);
        benchmark::DoNotOptimize(status);
        // Leaves the loop with break, not return, so that the block is still released below.
        if (status != 0) {
            state.SkipWithError("noise removal failed");
            break;
        }
    }
    ReleaseLMVNBLOCK(block);
    // kIsRate divides the total by elapsed time: 10 iterations of 3.84 megapixels in 2 seconds
    // show as 19.2.
    state.counters["MP/s"] = benchmark::Counter(
        static_cast<double>(kWidth) * kHeight / 1e6 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_NoiseRemoval)->Arg(1)->Arg(4)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();
