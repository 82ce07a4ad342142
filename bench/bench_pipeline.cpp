// The whole correction pipeline on a 5120 x 2880 photograph with the default stack, and its
// ratio to the library pass alone (printed as a counter).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "CorrectionPipeline.h"
#include "DynamicTone.h"
#include "LMVLibraryEntries.h"
#include "LibraryPass.h"
#include "PipelineFormats.h"
#include "PipelineSeams.h"
#include "PrecalcParams.h"
#include "QLMVPlatform.h"
#include "bench_image_io.h"

namespace {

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
        if (void* handle = dlopen("libLumoraPro.so", RTLD_NOW | RTLD_NOLOAD)) {
            libraries.lmv = bindLibraryFunctions(handle);
            dlclose(handle);
        }
        library.engine = libraries.engine = library.LMV_CreateEngine();
        precalc = new PrecalcParams(&libraries);
        LMVImageTransfer view;
        std::memset(&view, 0, sizeof view);
        view.width = kWidth;
        view.height = kHeight;
        view.stride = kWidth * 3;
        view.bytesPerPixel = 3;
        view.data[0] = photo.rgb.data();
        view.data[1] = photo.rgb.data() + 1;
        view.data[2] = photo.rgb.data() + 2;
        precalc->precalculateParams(&view, &view, nullptr, -1, "", false, nullptr, true, true,
                                    false, false, false, false, false, 0, nullptr, 0, "", nullptr);
    }
    ~BenchPrecalc() {
        delete precalc;
        library.LMV_DestroyEngine(library.engine);
    }
};

BenchPrecalc& bench() {
    static BenchPrecalc b;
    return b;
}

PrecalcParams* handle() {
    return bench().precalc;
}

void installSeams() {
    PipelineSeams& s = pipelineSeams();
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
    stack.layers[0].FromLMVParams(&params);
    return stack;
}

double secondsOf(void (*f)(std::vector<uint8_t>&), std::vector<uint8_t>& pixels) {
    const auto t0 = std::chrono::steady_clock::now();
    f(pixels);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void libraryPassOnce(std::vector<uint8_t>& pixels) {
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
    state.counters["ratio_to_library_pass"] = runs ? (pipeline / runs) / library : 0.0;
    state.counters["library_pass_ms"] = library * 1000.0;
    resetPipelineSeams();
}
BENCHMARK(BM_PipelineDefaultStack)->Unit(benchmark::kMillisecond)->Iterations(3);

// Dynamic tone correction of a 2560 x 1600 8-bit picture with uneven curves: the curves'
// values from tables made per call (arg 1) against computed pixel by pixel (arg 0).
void BM_DynamicTone(benchmark::State& state) {
    constexpr int w = 2560, h = 1600;
    const BenchImage photo = generateImage(w, h, 5);
    std::vector<int32_t> global(54), local(16 * 16 * 54), fusion(16 * 16);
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
    setDynamicValueTables(true);
}
BENCHMARK(BM_DynamicTone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
