// Image reading: a 5120 x 2880 JPEG decoded to its 2400-pixel preview, and at full size; a
// progressive one next to plain libjpeg decoding the same file in the same run.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BitmapUtils.h"
#include "ImageDecoders.h"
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

// The full-size decode in bands of rows side by side (the argument; 1: one pass), so the
// ratios to one pass are in the same run.
void BM_JpegDecodeInBands(benchmark::State& state) {
    const std::string& path = benchJpeg();
    for (auto _ : state) {
        DecodedImage image;
        const imagedecode::Result result =
            imagedecode::decodeJpeg(path, 0, image, nullptr, int(state.range(0)));
        if (result.status != imagedecode::Status::Ok) {
            state.SkipWithError("decoding failed");
            return;
        }
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(BM_JpegDecodeInBands)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(6)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The photograph as a progressive JPEG (quality 92), written once per run.
const std::string& progressiveJpeg() {
    static const std::string path = [] {
        const std::string file = benchJpegPath() + ".progressive.jpg";
        const BenchImage image = generateImage(5120, 2880, 11);
        FILE* out = std::fopen(file.c_str(), "wb");
        if (!out) return file;
        jpeg_compress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_compress(&cinfo);
        jpeg_stdio_dest(&cinfo, out);
        cinfo.image_width = JDIMENSION(image.width);
        cinfo.image_height = JDIMENSION(image.height);
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 92, TRUE);
        jpeg_simple_progression(&cinfo);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(image.rgb.data() +
                                                size_t(cinfo.next_scanline) * image.width * 3);
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        std::fclose(out);
        std::atexit([] { std::remove((benchJpegPath() + ".progressive.jpg").c_str()); });
        return file;
    }();
    return path;
}

// libjpeg alone decoding the file to RGB rows at 1 / denom of its size: what the library
// allows. False when the file cannot be decoded.
bool plainDecode(const std::string& path, unsigned denom) {
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return false;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, in);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    cinfo.scale_num = 1;
    cinfo.scale_denom = denom;
    jpeg_start_decompress(&cinfo);
    std::vector<uint8_t> pixels(size_t(cinfo.output_width) * cinfo.output_height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels.data() + size_t(cinfo.output_scanline) * cinfo.output_width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(in);
    benchmark::DoNotOptimize(pixels.data());
    return true;
}

// The platform's read of the progressive file (decode and sRGB RGBA picture) against libjpeg
// decoding it alone: at full size, and for a 2400-pixel preview (a scaled decode at 1/2).
void progressiveAgainstLibjpeg(benchmark::State& state, int previewMaxDim, unsigned denom) {
    const std::string& path = progressiveJpeg();
    double ours = 0, plain = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<BitmapImageRep> image =
            BitmapUtils::sRGBA8imageFromFileName(path, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr, previewMaxDim);
        const qint64 a = timer.nsecsElapsed();
        if (!image || !plainDecode(path, denom)) {
            state.SkipWithError("decoding failed");
            return;
        }
        const qint64 b = timer.nsecsElapsed();
        ours += a / 1e6;
        plain += (b - a) / 1e6;
        state.SetIterationTime(a / 1e9);
    }
    if (state.iterations() == 0 || plain <= 0) return;
    state.counters["libjpeg_ms"] = plain / state.iterations();
    state.counters["ratio"] = ours / plain;
    state.counters["Mpix/s"] =
        benchmark::Counter(5120 * 2880 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ProgressiveJpegAgainstLibjpeg(benchmark::State& state) {
    progressiveAgainstLibjpeg(state, 0, 1);
}
BENCHMARK(BM_ProgressiveJpegAgainstLibjpeg)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ProgressiveJpegPreviewAgainstLibjpeg(benchmark::State& state) {
    progressiveAgainstLibjpeg(state, 2400, 2);
}
BENCHMARK(BM_ProgressiveJpegPreviewAgainstLibjpeg)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

namespace {

// Photographs (package plasma-workspace-wallpapers): progressive of 4 and 15 megapixels,
// sequential of 15 and of 4 (first argument), decoded in one pass (second argument 1) or side by
// side as the reader chooses (0), at full size (third argument 0) or reduced for a preview of at
// least that size.
void BM_PhotographDecode(benchmark::State& state) {
    static const char* const files[] = {
        "/usr/share/wallpapers/Autumn/contents/images/2560x1600.jpg",
        "/usr/share/wallpapers/Flow/contents/images/5120x2880.jpg",
        "/usr/share/wallpapers/SafeLanding/contents/images/5120x2880.jpg",
        "/usr/share/wallpapers/BytheWater/contents/images/2560x1600.jpg",
        "/usr/share/wallpapers/ColdRipple/contents/images/2560x1600.jpg"};
    const std::string file = files[state.range(0)];
    // The CPU time of every thread, beside the wall time.
    auto cpuMs = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    };
    const double before = cpuMs();
    for (auto _ : state) {
        DecodedImage image;
        const imagedecode::Result result =
            imagedecode::decodeJpeg(file, int(state.range(2)), image, nullptr, int(state.range(1)));
        if (result.status != imagedecode::Status::Ok) {
            state.SkipWithError("decoding failed");
            return;
        }
        benchmark::DoNotOptimize(image.pixels.data());
    }
    if (state.iterations() > 0)
        state.counters["cpu_ms"] = (cpuMs() - before) / double(state.iterations());
}
BENCHMARK(BM_PhotographDecode)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1, 0}, {0, 1200}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

namespace {

// A scaled copy of a 2560 x 1600 picture (3 channels of 8 bits, as a decoded JPEG) to 1280 or
// 517 pixels wide, or enlarged to 3000: the resampler behind the previews and the reduced copies.
void BM_ScaledTransfer(benchmark::State& state) {
    const int w = 2560, h = 1600;
    std::vector<uint8_t> pixels(size_t(w) * h * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 2654435761u) >> 24);
    LMVImageTransfer src{};
    src.width = w;
    src.height = h;
    src.stride = w * 3;
    src.bytesPerPixel = 3;
    src.data[0] = pixels.data();
    src.data[1] = pixels.data() + 1;
    src.data[2] = pixels.data() + 2;
    for (auto _ : state) {
        LMVImageTransfer* out = BitmapUtils::allocScaledTransfer(&src, int(state.range(0)));
        benchmark::DoNotOptimize(out);
        BitmapUtils::deleteTransfer(out);
    }
}
BENCHMARK(BM_ScaledTransfer)
    ->Arg(1280)
    ->Arg(517)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
