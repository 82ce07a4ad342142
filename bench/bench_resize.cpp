// Resize speed: a 5120 x 2880 photograph reduced to 2400 pixels on its long side, and the same
// reduction by the vips command-line tool when it is installed (ratio printed as a counter).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LumoraPro.h"
#include "bench_image_io.h"
#include "bench_process.h"

extern char** environ;

namespace {

constexpr int kWidth = 5120, kHeight = 2880, kTarget = 2400;
// Multiplying first keeps the integer division from giving 0: 2880 * 2400 / 5120 = 1350.
constexpr int kTargetHeight = kHeight * kTarget / kWidth;

const BenchImage& photo() {
    // Built on the first call and kept, so later calls cost nothing and both benchmarks resize the
    // same pixels.
    static const BenchImage image = generateImage(kWidth, kHeight, 7);
    return image;
}

int resizeOnce(std::vector<uint8_t>& out) {
    const BenchImage& in = photo();
    LMVIMAGE src{in.width, in.height, in.width * 3, LMV_FMT_RGB8,
                 const_cast<uint8_t*>(in.rgb.data())};
    // Allocates only when the caller's vector is new; with a reused vector the size stays the same
    // and the timed calls do no allocation here.
    out.resize(static_cast<size_t>(kTarget) * kTargetHeight * 3);
    LMVIMAGE dst{kTarget, kTargetHeight, kTarget * 3, LMV_FMT_RGB8, out.data()};
    return LMV_Resize(&src, &dst);
}

void BM_Resize5120x2880To2400(benchmark::State& state) {
    std::vector<uint8_t> out;
    resizeOnce(out);  // makes the photograph and the output buffer before timing
    for (auto _ : state) {
        if (resizeOnce(out) != 0) state.SkipWithError("LMV_Resize failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["Mpix/s"] =
        benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Resize5120x2880To2400)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ResizeAgainstVips(benchmark::State& state) {
    const std::string vips = findOnPath("vips");
    if (vips.empty()) {
        state.SkipWithError("vips is not installed (libvips-tools)");
        return;
    }
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char dir[] = "/tmp/lmv_bench_resize_XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string ppm = std::string(dir) + "/in.ppm", in = std::string(dir) + "/in.v",
                      out = std::string(dir) + "/out.v";
    {
        const BenchImage& p = photo();
        FILE* f = std::fopen(ppm.c_str(), "wb");
        if (f) {
            // Binary PPM: a text header with size and maximum value, then the bare RGB bytes.
            std::fprintf(f, "P6\n%d %d\n255\n", p.width, p.height);
            std::fwrite(p.rgb.data(), 1, p.rgb.size(), f);
            std::fclose(f);
        }
    }
    // vips reads its own format by mapping it, so the timed run is mostly the resampling.
    if (!runProgram({vips, "copy", ppm, in})) {
        state.SkipWithError("vips could not read the test image");
        return;
    }
    // 2400 / 5120 = 0.46875, which the six decimals of to_string hold exactly.
    const std::string scale = std::to_string(static_cast<double>(kTarget) / kWidth);
    std::vector<uint8_t> buffer;
    // Allocates the output buffer before the first timed pass.
    resizeOnce(buffer);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        resizeOnce(buffer);
        const auto t1 = std::chrono::steady_clock::now();
        // The time for vips includes starting the process, opening the input and writing the
        // result file, while ours is a call in memory.
        const bool ok = runProgram({vips, "resize", in, out, scale, "--kernel", "lanczos3"});
        const auto t2 = std::chrono::steady_clock::now();
        if (!ok) {
            state.SkipWithError("vips resize failed");
            // Leaves before the sums are updated, so both totals cover the same passes.
            break;
        }
        ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
        theirs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        // The benchmark's own time column is therefore both runs together; the separate times are
        // in the counters below.
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    }
    // The files go first because rmdir removes only an empty folder. A missing output file does no
    // harm, as unlink's result is ignored.
    for (const std::string& f : {ppm, in, out}) unlink(f.c_str());
    rmdir(dir);
    if (state.iterations() > 0 && theirs > 0) {
        state.counters["ours_ms"] = ours / state.iterations();
        state.counters["vips_ms"] = theirs / state.iterations();
        // Below 1 means the library was faster: 20 ms against 80 ms gives 0.25.
        state.counters["ratio"] = ours / theirs;
        std::printf("resize 5120x2880 -> %dx%d: ours %.1f ms, vips %.1f ms, ratio %.2f\n", kTarget,
                    kTargetHeight, ours / state.iterations(), theirs / state.iterations(),
                    ours / theirs);
    }
}
// The fixed count keeps the number of vips launches at five per run instead of letting the
// framework choose it.
BENCHMARK(BM_ResizeAgainstVips)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
