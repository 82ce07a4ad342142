// Image reading: a 5120 x 2880 JPEG decoded to its 2400-pixel preview, and at full size.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BitmapUtils.h"
#include "bench_image_io.h"

namespace {

std::string benchJpegPath() {
    return QDir::temp()
        .filePath(QString("kestrum_bench_imageread_%1.jpg").arg(QCoreApplication::applicationPid()))
        .toStdString();
}

void removeBenchJpeg() {
    std::remove(benchJpegPath().c_str());
}

// The photograph, written once per run into the temporary directory and removed at exit.
const std::string& benchJpeg() {
    static const std::string path = [] {
        std::string file = benchJpegPath();
        std::string error;
        if (!writeImage(file, generateImage(5120, 2880, 11), error))
            std::fprintf(stderr, "%s\n", error.c_str());
        std::atexit(removeBenchJpeg);
        return file;
    }();
    return path;
}

// Decode, orientation at full size and the preview, as a load does them.
void readToPreview(benchmark::State& state, int decodeHint) {
    const std::string& path = benchJpeg();
    for (auto _ : state) {
        int orientation = 1;
        std::unique_ptr<BitmapImageRep> image = BitmapUtils::sRGBA8imageFromFileName(
            path, nullptr, &orientation, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
            nullptr, decodeHint);
        if (!image) {
            state.SkipWithError("decoding failed");
            return;
        }
        const int longer = std::max(image->pixelsWide(), image->pixelsHigh());
        std::unique_ptr<BitmapImageRep> full =
            BitmapUtils::scaledImageRep(*image, orientation, longer, 8, kDeviceRGBColorSpace);
        std::unique_ptr<BitmapImageRep> preview =
            BitmapUtils::scaledImageRep(*full, 1, 2400, 8, kDeviceRGBColorSpace);
        benchmark::DoNotOptimize(preview->bitmapData());
    }
}

void BM_ImageReadPreview2400(benchmark::State& state) {
    readToPreview(state, 2400);
}
BENCHMARK(BM_ImageReadPreview2400)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImageReadFullAndPreview(benchmark::State& state) {
    readToPreview(state, 0);
}
BENCHMARK(BM_ImageReadFullAndPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImageReadFullSize(benchmark::State& state) {
    const std::string& path = benchJpeg();
    for (auto _ : state) {
        std::unique_ptr<BitmapImageRep> image = BitmapUtils::sRGBA8imageFromFileName(
            path, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (!image) {
            state.SkipWithError("decoding failed");
            return;
        }
        benchmark::DoNotOptimize(image->bitmapData());
    }
}
BENCHMARK(BM_ImageReadFullSize)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
