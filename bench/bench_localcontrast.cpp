// Speed of the local-contrast smoothing, the gradient maps and the dithered reduction.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "gradientmaps.h"
#include "localcontrast.h"

namespace {

// Times four image steps on synthetic planes: smoothing, gradient maps, edge probability and
// reduction. noisePlane draws from a generator seeded with 1 on each call, so equal arguments give
// the same plane in every run and timings stay comparable. Each benchmark prepares its buffers
// before the timed loop, calls its step once per iteration and reports pixels as items processed.
// GradientFixture supplies the tables and maps that both gradient benchmarks need.
template <typename T>
std::vector<T> noisePlane(size_t n, int lo, int hi) {
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> d(lo, hi);
    std::vector<T> v(n);
    for (auto& s : v) s = static_cast<T>(d(rng));
    return v;
}

// The unified correction's smoothing of an analysis map: 16-bit, decay from the larger side.
void BM_L1Norm16(benchmark::State& state) {
    const int32_t width = 2400, height = 1600;
    const int32_t threads = static_cast<int32_t>(state.range(0));
    // The integer division gives 2400 / 5 = 480, halved to 240, so decay is exp(-1 / 240), about
    // 0.9958.
    const float decay = std::exp(-1.0f / ((width / 5) * 0.5f));
    std::vector<uint16_t> w(width);
    L1NormWeights16(w.data(), width, decay);
    auto source = noisePlane<int16_t>(static_cast<size_t>(width) * height, 0, 32640);
    auto plane = source;
    for (auto _ : state) {
        // Starts each iteration from the same noise instead of the previous result; the copy is
        // part of the measured time.
        plane = source;
        L1NormTask::DoL1NormTasks(plane.data(), width, height, width, w.data(), decay,
                                  L1NormTask::kSigned16, threads);
        benchmark::ClobberMemory();
    }
    // iterations() is a 64-bit count and comes first, so the whole product is computed in 64 bits.
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_L1Norm16)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

struct GradientFixture {
    static constexpr int32_t kSide = 1024;
    std::vector<uint8_t> roots = std::vector<uint8_t>(kSqrtTableSize);
    std::vector<uint8_t> classes = std::vector<uint8_t>(kOrientationTableSize);
    std::vector<uint8_t> source = noisePlane<uint8_t>(kSide * kSide, 0, 255);
    std::vector<uint8_t> module = std::vector<uint8_t>(kSide * kSide);
    std::vector<uint8_t> orientation = std::vector<uint8_t>(kSide * kSide);
    GradientFixture() {
        // Both tables must be filled before gradients() reads them. That first call also leaves
        // valid module and orientation maps for BM_EdgeProbability, which doesn't compute its own.
        BuildSqrtTable(roots.data());
        BuildOrientationTable4(classes.data());
        gradients();
    }
    void gradients() {
        CalcModuleAndOrientationOfGradients(module.data(), orientation.data(), source.data(), kSide,
                                            kSide, kSide, roots.data(), classes.data());
    }
};

void BM_Gradients(benchmark::State& state) {
    GradientFixture f;
    for (auto _ : state) {
        f.gradients();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * f.kSide * f.kSide);
}
BENCHMARK(BM_Gradients)->Unit(benchmark::kMillisecond);

void BM_EdgeProbability(benchmark::State& state) {
    GradientFixture f;
    const size_t n = static_cast<size_t>(f.kSide) * f.kSide;
    std::vector<uint8_t> prob(n), coherence(n), threshold(n, 20), orientation = f.orientation;
    for (auto _ : state) {
        CalcProbSignal(prob.data(), coherence.data(), f.module.data(), orientation.data(), f.kSide,
                       f.kSide, f.kSide, threshold.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_EdgeProbability)->Unit(benchmark::kMillisecond);

void BM_Reduction(benchmark::State& state) {
    const int32_t side = 2048;
    auto dither = noisePlane<uint8_t>(kDitherTableSize, 0, 31);
    auto source = noisePlane<uint8_t>(side * side, 0, 255);
    auto plane = source;
    for (auto _ : state) {
        plane = source;
        // Passed by address, so the call may move it; resetting it makes every iteration start at
        // the same dither position.
        int32_t index = 0;
        Transform2DByte(plane.data(), side, side, &index, dither.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_Reduction)->Unit(benchmark::kMillisecond);

}  // namespace
