// The library's dynamic tone correction of a 4 MP 8-bit photograph-like image with tables of
// the kind the dynamic-range model gives, on 1 and 15 threads.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench_image_io.h"
#include "dynamic.h"

namespace {

struct DynamicTables {
    std::vector<int32_t> global = std::vector<int32_t>(kDynamicRecordValues),
                         local = std::vector<int32_t>(kDynamicLocalValues),
                         fusion = std::vector<int32_t>(kDynamicFusionValues);
    DynamicTables() {
        // The fixed seed gives the same tables in every run, so timings can be compared.
        std::mt19937 rng(3);
        // Fills pairs: an even slot gets 50000 to 79999, the odd one after it -2000 to 1999. The
        // cast comes before the subtraction because the generator is unsigned: 100 - 2000 would
        // otherwise wrap round to a huge number.
        for (int i = 0; i < kDynamicRecordValues; i += 2)
            global[i] = 50000 + rng() % 30000, global[i + 1] = int32_t(rng() % 4000) - 2000;
        for (int i = 0; i < kDynamicLocalValues; i += 2)
            local[i] = 50000 + rng() % 30000, local[i + 1] = int32_t(rng() % 4000) - 2000;
        for (auto& f : fusion) f = 6502;
    }
};

void BM_LibraryDynamicTone(benchmark::State& state) {
    const int width = 2560, height = 1600;
    // Static, so both thread counts work on one image and one set of tables.
    static const BenchImage image = generateImage(width, height, 5);
    static const DynamicTables t;
    std::vector<uint8_t> pixels;
    for (auto _ : state) {
        state.PauseTiming();
        // Restores the untouched pixels, outside the timing, because the correction overwrites
        // them.
        pixels = image.rgb;
        state.ResumeTiming();
        doDynamic({pixels.data(), width, height, width * 3, 0, 0, 0},
                  {t.global.data(), t.local.data(), t.fusion.data()}, 80, 100,
                  static_cast<int32_t>(state.range(0)));
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_LibraryDynamicTone)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
