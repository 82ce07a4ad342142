// Face and clip-art routines of the analysis: the three-shear rotation of a face crop, the
// face-aware exposure of one face box and the clip-art gradient descriptors of an analysis
// image.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_image_io.h"
#include "clipart.h"
#include "faceexposure.h"
#include "facefinder.h"

namespace {

const BenchImage& picture() {
    static const BenchImage image = generateImage(2048, 1536, 11);
    return image;
}

void BM_Rotate45FaceCrop(benchmark::State& state) {
    const BenchImage& p = picture();
    const int side = static_cast<int>(state.range(0));
    const LMVIMAGE crop = {side, side, 3 * p.width, LMV_FMT_RGB8,
                           const_cast<uint8_t*>(p.rgb.data())};
    for (auto _ : state) {
        LMVIMAGE out = {};
        benchmark::DoNotOptimize(Rotate45(&crop, &out, 23.0, nullptr));
        std::free(out.data);
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_Rotate45FaceCrop)->Arg(192)->Arg(1024);

void BM_LocalExposureOfAFace(benchmark::State& state) {
    BenchImage& p = const_cast<BenchImage&>(picture());
    uint8_t* d = p.rgb.data();
    const LumoraImageTransfer v = {0, p.width, p.height, 3 * p.width, 3, d, d + 1, d + 2};
    for (auto _ : state) {
        LOCALEXPOSURE e;
        CalcLocalExposure(&e, &v, 512, 256, 768, 768, 0.2f, true);
        benchmark::DoNotOptimize(e.strength[0]);
        benchmark::DoNotOptimize(ClipRatio(&v, 512, 256, 768, 768, 0.2f));
    }
}
BENCHMARK(BM_LocalExposureOfAFace);

void BM_ClipartGradientDescriptors(benchmark::State& state) {
    const BenchImage& p = picture();
    LMIMAGEPARAM* record = NewImageParam();
    for (auto _ : state) {
        calcGradientDescriptors(record, p.rgb.data(), p.height, p.width, 3 * p.width);
        benchmark::DoNotOptimize(isCartoon(record, 0));
    }
    state.SetItemsProcessed(state.iterations() * p.width * p.height);
    FreeImageParam(record);
}
BENCHMARK(BM_ClipartGradientDescriptors)->Unit(benchmark::kMillisecond);

}  // namespace
