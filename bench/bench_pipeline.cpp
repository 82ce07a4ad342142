// The whole correction pipeline on a 5120 x 2880 photograph with the default stack, and its
// ratio to the library pass alone (printed as a counter).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "CorrectionPipeline.h"
#include "DynamicTone.h"
#include "LMVLibraryEntries.h"
#include "LibraryPass.h"
#include "LutContext.h"
#include "PipelineFormats.h"
#include "PipelineSeams.h"
#include "PrecalcParams.h"
#include "QLMVPlatform.h"
#include "bench_image_io.h"

namespace {

// Times the full correction of a large photograph, dynamic tone correction and the application of
// a look. The pipeline benchmark shares one lazily built BenchPrecalc, and installSeams must run
// first so that the pipeline's lookups reach that object's library. It averages two plain library
// passes, times the pipeline on fresh copies of the same pixels and reports the quotient. The
// other two benchmarks build their own inputs and compare two ways of doing the same work.
constexpr int kWidth = 5120, kHeight = 2880;

// The photograph, the library bound as the platform binds it, and a pre-calculation of the
// photograph made by PrecalcParams.
struct BenchPrecalc {
    LMVLibraryEntries library;
    LMVPlatformLibraries libraries;
    BenchImage photo;
    PrecalcParams* precalc = nullptr;

    BenchPrecalc() : photo(generateImage(kWidth, kHeight, 11)) {
        bindLinkedLMVLibrary(&library);
        // RTLD_NOLOAD yields a handle only if the library is already in the process, and null
        // otherwise. The dlclose gives back just the reference taken here, so the bound functions
        // stay valid while the library remains loaded.
        if (void* handle = dlopen("libLumoraPro.so", RTLD_NOW | RTLD_NOLOAD)) {
            libraries.lmv = bindLibraryFunctions(handle);
            dlclose(handle);
        }
        // Both tables get the same engine, and this must happen before PrecalcParams receives the
        // libraries.
        library.engine = libraries.engine = library.LMV_CreateEngine();
        precalc = new PrecalcParams(&libraries);
        LMVImageTransfer view;
        std::memset(&view, 0, sizeof view);
        view.width = kWidth;
        view.height = kHeight;
        view.stride = kWidth * 3;
        view.bytesPerPixel = 3;
        // The view owns nothing: its three channel pointers start at bytes 0, 1 and 2 of the
        // interleaved photo and step by 3, so photo must not be resized while the view is in use.
        view.data[0] = photo.rgb.data();
        view.data[1] = photo.rgb.data() + 1;
        view.data[2] = photo.rgb.data() + 2;
        precalc->precalculateParams(&view, &view, nullptr, -1, "", false, nullptr, true, true,
                                    false, false, false, false, false, 0, nullptr, 0, "", nullptr);
    }
    ~BenchPrecalc() {
        // The pre-calculation was built on the libraries that hold this engine, so it goes before
        // the engine does.
        delete precalc;
        library.LMV_DestroyEngine(library.engine);
    }
};

// Built on the first call and kept until exit. In BM_PipelineDefaultStack that call is the first
// photo copy, outside secondsOf, so generating the image and pre-calculating count in neither
// time.
BenchPrecalc& bench() {
    static BenchPrecalc b;
    return b;
}

PrecalcParams* handle() {
    return bench().precalc;
}

void installSeams() {
    PipelineSeams& s = pipelineSeams();
    // The pointer is only a non-null token for the BenchPrecalc, not a real platform object. The
    // library seam below ignores it and returns the shared entries, so nothing may read platform
    // members through it.
    s.precalcPlatform = [](PrecalcParams*) { return reinterpret_cast<LMVPlatformImpl*>(&bench()); };
    s.library = [](LMVPlatformImpl*) -> const LMVLibraryEntries* { return &bench().library; };
}

ParametersLMStack defaultStack() {
    LMVParams params;
    QLMVPlatform::initializeDefaultParams(&params, ProductLine::Kestrum);
    // The tool groups are open, as the panels show a new photograph.
    params.bGroupTone = params.bGroupColor = params.bGroupDetails = params.bGroupFace = true;
    params.bGroupEyes = params.bGroupSkin = params.bGroupMakeup = params.bGroupLooks = true;
    params.bGroupPreprocess = params.bGroupQuickCorrect = true;
    ParametersLMStack stack(4);
    // Only layer 0 is filled from the defaults; the other layers keep what the constructor gives
    // them.
    stack.layers[0].FromLMVParams(&params);
    return stack;
}

double secondsOf(void (*f)(std::vector<uint8_t>&), std::vector<uint8_t>& pixels) {
    // steady_clock never goes backwards, so a change of the system time can't distort the
    // interval.
    const auto t0 = std::chrono::steady_clock::now();
    f(pixels);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void libraryPassOnce(std::vector<uint8_t>& pixels) {
    // Building the stack falls inside the timed call, here and in pipelineOnce alike, so the ratio
    // compares equal overheads.
    ParametersLMStack stack = defaultStack();
    LumoraImageTransfer image =
        makeLumoraImageTransfer(pixels.data(), 0, kWidth, kHeight, kWidth * 3, 3);
    int exposure = 0;
    DoLumora(&stack.layers[0], image, handle(), true, &exposure, false);
}

void pipelineOnce(std::vector<uint8_t>& pixels) {
    ParametersLMStack stack = defaultStack();
    LumoraImageTransfer image =
        makeLumoraImageTransfer(pixels.data(), 0, kWidth, kHeight, kWidth * 3, 3);
    applyCorrectionToBufferStacked(image, nullptr, &stack, handle(), nullptr, nullptr, 2, 11,
                                   nullptr, nullptr);
}

void BM_PipelineDefaultStack(benchmark::State& state) {
    installSeams();
    std::vector<uint8_t> pixels;
    double library = 0;
    for (int i = 0; i < 2; ++i) {
        pixels = bench().photo.rgb;
        library += secondsOf(libraryPassOnce, pixels);
    }
    library /= 2;
    double pipeline = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pixels = bench().photo.rgb;
        state.ResumeTiming();
        pipeline += secondsOf(pipelineOnce, pixels);
        ++runs;
    }
    // The mean pipeline time over the mean library time: 1.2 s over 3 runs against 0.2 s gives 0.4
    // / 0.2 = 2. Without any run the counter is 0, which avoids dividing by zero.
    state.counters["ratio_to_library_pass"] = runs ? (pipeline / runs) / library : 0.0;
    state.counters["library_pass_ms"] = library * 1000.0;
    // Undoes installSeams, so that later benchmarks in the process don't get this file's lookups.
    resetPipelineSeams();
}
BENCHMARK(BM_PipelineDefaultStack)->Unit(benchmark::kMillisecond)->Iterations(3);

// Dynamic tone correction of a 2560 x 1600 8-bit picture with uneven curves: the curves'
// values from tables made per call (arg 1) against computed pixel by pixel (arg 0).
void BM_DynamicTone(benchmark::State& state) {
    constexpr int w = 2560, h = 1600;
    const BenchImage photo = generateImage(w, h, 5);
    std::vector<int32_t> global(54), local(16 * 16 * 54), fusion(16 * 16);
    // Even entries lie in 60000 to 63999 and odd ones in -1500 to 1499: index 1 gives 53 - 1500 =
    // -1447, index 2 gives 60074. The local curves follow the same pattern with wider ranges.
    for (size_t i = 0; i < global.size(); ++i)
        global[i] = i % 2 == 0 ? 60000 + int32_t(i * 37 % 4000) : int32_t(i * 53 % 3000) - 1500;
    for (size_t i = 0; i < local.size(); ++i)
        local[i] = i % 2 == 0 ? 55000 + int32_t(i * 41 % 9000) : int32_t(i * 29 % 4000) - 2000;
    for (size_t i = 0; i < fusion.size(); ++i) fusion[i] = int32_t(i * 7919 % 65026);
    setDynamicValueTables(state.range(0) != 0);
    std::vector<uint8_t> pixels;
    for (auto _ : state) {
        state.PauseTiming();
        pixels = photo.rgb;
        state.ResumeTiming();
        applyDynamicTables(makeLumoraImageTransfer(pixels.data(), 0, w, h, w * 3, 3), global.data(),
                           local.data(), fusion.data(), 100, false, 100);
    }
    // The setting outlasts the call, so the tables are switched back on after the run that turned
    // them off.
    setDynamicValueTables(true);
}
BENCHMARK(BM_DynamicTone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 16-point look applied at strength 70 (tetrahedral) to a 2400 x 1600 RGBA preview: the
// whole picture in one call (arg 1, bands side by side) against a row at a time (arg 0).
void BM_ApplyLook(benchmark::State& state) {
    constexpr int w = 2400, h = 1600, n = LUT_LATTICE_SIZE;
    LutContext* look = createLutContext(nullptr);
    LutContext* source = createLutContext(nullptr);
    source->table->lutsize = n;
    // Red follows a power curve, green a square, and blue averages blue and green, so the look
    // also mixes channels. With n = 16, r = 15 gives 1.0, g = 5 gives (5 / 15) squared, about
    // 0.11, and b = 15 with g = 0 gives 0.5.
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b)
                source->table->lut[r][g][b] =
                    LutRgb{std::pow(r / float(n - 1), 0.7f), g / float(n - 1) * (g / float(n - 1)),
                           0.5f * (b + g) / float(n - 1)};
    combineWithLutContext(look, source, 100);
    const BenchImage photo = generateImage(w, h, 5);
    // Filling with 255 first sets every alpha byte; the loop then copies three of each four bytes
    // and leaves alpha alone.
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 255);
    for (size_t i = 0, j = 0; i < photo.rgb.size(); i += 3, j += 4)
        std::memcpy(&rgba[j], &photo.rgb[i], 3);
    std::vector<uint8_t> pixels;
    for (auto _ : state) {
        state.PauseTiming();
        pixels = rgba;
        state.ResumeTiming();
        if (state.range(0) != 0) {
            apply_lut_lmv(look, pixels.data(), w * 4, w, h, false, false, true, 2, 70);
        } else {
            // The same arguments with a height of 1 and a moving start, so one iteration makes
            // 1600 calls.
            for (int y = 0; y < h; ++y)
                apply_lut_lmv(look, pixels.data() + static_cast<size_t>(y) * w * 4, w * 4, w, 1,
                              false, false, true, 2, 70);
        }
    }
    deleteLutContext(source);
    deleteLutContext(look);
}
BENCHMARK(BM_ApplyLook)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
