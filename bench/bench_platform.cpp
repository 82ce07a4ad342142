// The platform: a 5120 x 2880 JPEG loaded to its 2400-pixel preview, and loaded, analysed and
// corrected at preview size.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "LMVPlatformImpl.h"
#include "QLMVParams.h"
#include "bench_image_io.h"

namespace {

// Times loading a generated JPEG through the platform to a 2400-pixel preview, with or without
// correction. The process id in the file name keeps simultaneous runs apart. The photograph is
// written on first use, before the timed loop, and removed at exit; one platform instance then
// serves all iterations of a run and is released at its end.
std::string photographPath() {
    return QDir::temp()
        .filePath(QString("kestrum_bench_platform_%1.jpg").arg(QCoreApplication::applicationPid()))
        .toStdString();
}

void removePhotograph() {
    // An atexit handler takes no arguments, so the path is built again; the process id makes it
    // the same.
    std::remove(photographPath().c_str());
}

const std::string& photograph() {
    static const std::string path = [] {
        std::string file = photographPath();
        std::string error;
        // A failed write is only printed; the path is still returned, and the benchmark then
        // reports the failed load.
        if (!writeImage(file, generateImage(5120, 2880, 23), error))
            std::fprintf(stderr, "%s\n", error.c_str());
        std::atexit(removePhotograph);
        return file;
    }();
    return path;
}

void loadPlatform(benchmark::State& state, bool correct) {
    const std::string& path = photograph();
    // Preview only; pre-calculated on the preview when it is corrected.
    ILMVPlatform* platform =
        LmvPlatformCreate("kestrum", LMV_LIB_DIR, "/tmp", "", true, correct ? 1 : 2);
    QLMVParams params(4);
    LMVParamsStack stack;
    params.ToLMVParamsStack(&stack);
    for (auto _ : state) {
        if (platform->LoadImageFromPath(path.c_str(), &stack, 2400, nullptr, nullptr, nullptr,
                                        nullptr) != 0) {
            state.SkipWithError("loading failed");
            // Breaking instead of returning still reaches Release below.
            break;
        }
        if (correct) {
            LMVDetector detector;
            std::memset(&detector, 0, sizeof detector);
            platform->ApplyCorrection(&stack, &detector, false);
        }
        LMVImageTransfer image;
        // The second argument is true for the load-only run and false once a correction has been
        // applied.
        platform->GetImage(&image, !correct, false);
        benchmark::DoNotOptimize(image.data[0]);
    }
    platform->Release();
}

void BM_PlatformLoadToPreview(benchmark::State& state) {
    loadPlatform(state, false);
}
BENCHMARK(BM_PlatformLoadToPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlatformLoadToCorrectedPreview(benchmark::State& state) {
    loadPlatform(state, true);
}
BENCHMARK(BM_PlatformLoadToCorrectedPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
