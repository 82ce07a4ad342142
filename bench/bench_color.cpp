// Colour stages on a photograph-sized image: colour fidelity, skin tone, dynamic range and
// density and colour balance.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench_image_io.h"
#include "color_fidelity.h"
#include "density_balance.h"
#include "skin_tone.h"
#include "vibrancy.h"

namespace {

void BM_DCF_correction8(benchmark::State& state) {
    BenchImage img = generateImage(2400, 1600, 3);
    uint8_t* p = img.rgb.data();
    for (auto _ : state)
        DCF_correction8(DCF_STANDARD, 0.5f, static_cast<int32_t>(state.range(0)), 0.5f, p, p + 1,
                        p + 2, img.width, img.height, 3, img.width * 3);
}
BENCHMARK(BM_DCF_correction8)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DCF_correction16(benchmark::State& state) {
    BenchImage img = generateImage(2400, 1600, 3);
    std::vector<uint16_t> px(img.rgb.size());
    // Multiplying by 257 spreads 8 bits over the full 16-bit range: 0 stays 0, 128 becomes 32896
    // and 255 becomes 65535.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint16_t>(img.rgb[i] * 257);
    // The row step passed here is 2400 * 3 = 7200, the row's length in 16-bit samples and not in
    // bytes. The three channel pointers likewise lie one sample apart.
    for (auto _ : state)
        DCF_correction16(DCF_VIVID, 0.5f, 0, 0.0f, px.data(), px.data() + 1, px.data() + 2,
                         img.width, img.height, 3, img.width * 3);
}
BENCHMARK(BM_DCF_correction16)->Unit(benchmark::kMillisecond);

void BM_sdf_modi_skin_ia8(benchmark::State& state) {
    BenchImage img = generateImage(2400, 1600, 3);
    uint8_t* p = img.rgb.data();
    for (auto _ : state)
        sdf_modi_skin_ia8(p, p + 1, p + 2, img.height, img.width, 3, img.width * 3, 0.75f);
}
BENCHMARK(BM_sdf_modi_skin_ia8)->Unit(benchmark::kMillisecond);

void BM_s_drng_main_1a(benchmark::State& state) {
    BenchImage img = generateImage(2400, 1600, 3);
    uint8_t* p = img.rgb.data();
    // The dictionary lives on the heap and is filled once before the loop, so neither its
    // allocation nor its set-up is timed.
    auto dict = std::make_unique<LMVV8DICTIONARY>();
    s_init_dict(dict.get());
    LMVV8PARAM levels;
    // Every field not named below is zero, which leaves the white level as the only setting.
    std::memset(&levels, 0, sizeof(levels));
    levels.whiteLevel = 230;
    // Unlike LumoraImageTransfer, this view takes an extra value, the first 3, ahead of the width.
    LumoraImageData view{0, 3, img.width, img.height, img.width * 3, 3, p, p + 1, p + 2};
    for (auto _ : state) s_drng_main_1a(&view, dict.get(), &levels);
}
BENCHMARK(BM_s_drng_main_1a)->Unit(benchmark::kMillisecond);

void BM_dp2_apply(benchmark::State& state) {
    BenchImage img = generateImage(2400, 1600, 3);
    // The benchmark argument goes into the seventh value, so the two runs, 0 and 20, differ in
    // nothing else.
    DP2Param p{10, 15, 5, -10, 1.2f, 20, static_cast<int32_t>(state.range(0)), 0, 0, 1};
    for (auto _ : state)
        dp2_apply(p, img.rgb.data(), img.width, img.height, img.width * 3, 0, 0, 0, false);
}
BENCHMARK(BM_dp2_apply)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace
