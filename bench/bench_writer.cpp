// Writing a corrected 5120 x 2880 photograph as JPEG with sharpening (crop chain, library
// sharpening, encoding, metadata, atomic replacement), next to the vips command-line tool
// loading, sharpening and saving the same file when it is installed; and the whole processing of
// one file (read, analyse, correct at full size, save as JPEG) next to the same vips run.
#include <benchmark/benchmark.h>
#include <png.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BatchWriter.h"
#include "ILMVPlatform.h"
#include "ImageEncoders.h"
#include "LMVPlatformImpl.h"
#include "LumoraPro.h"
#include "OutputBitmaps.h"
#include "OutputColorSpace.h"
#include "QLMVParams.h"
#include "bench_image_io.h"
#include "bench_process.h"

extern "C" int LMV_CalcAutoSharpness(LMVIMAGE* image, LMVPROFILE* profile, float* amount,
                                     float* measure, float* noise, uint8_t* grey);

namespace {

constexpr int kWidth = 5120, kHeight = 2880;

struct WriterScene {
    QTemporaryDir dir;
    BenchImage photo;
    LMVImageTransfer transfer{};
    std::string source;
    SaveSettings settings{QStringLiteral("/nonexistent/kestrum/SaveSettings.xml")};
    CorrectedImageWrite job;

    WriterScene(int width, int height) : photo(generateImage(width, height, 11)) {
        transfer.format = 0;
        transfer.width = photo.width;
        transfer.height = photo.height;
        transfer.bytesPerPixel = 3;
        transfer.stride = photo.width * 3;
        transfer.data[0] = photo.rgb.data();
        transfer.data[1] = photo.rgb.data() + 1;
        transfer.data[2] = photo.rgb.data() + 2;
        source = dir.filePath(QStringLiteral("source.jpg")).toStdString();
        std::string error;
        writeImage(source, photo, error);
        settings.setBSharpen(true);
        settings.setISharpen(50);
        job.sourcePath = source;
        job.outputPath = dir.filePath(QStringLiteral("out.jpg")).toStdString();
        job.settings = &settings;
        job.comment = "Kestrum";
        job.library.resize = LMV_Resize;
        job.library.sharpen = LMV_Sharpen;
        job.library.cropToFill = LMV_CropToFill;
        job.library.calcAutoSharpness = LMV_CalcAutoSharpness;
    }
    int write() { return writeCorrectedImage(transfer, true, job); }
};

WriterScene& scene() {
    static WriterScene s(kWidth, kHeight);
    return s;
}

// 10240 x 5760 (59 MP), for the resident peak at that size.
WriterScene& largeScene() {
    static WriterScene s(2 * kWidth, 2 * kHeight);
    return s;
}

void BM_WriteCorrectedJpeg5120x2880(benchmark::State& state) {
    WriterScene& s = scene();
    for (auto _ : state)
        if (s.write() != 0) state.SkipWithError("writing failed");
    state.counters["Mpix/s"] =
        benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WriteCorrectedJpeg5120x2880)->Unit(benchmark::kMillisecond)->UseRealTime();

// The writer's sharpening alone: the library's unsharp mask on the RGBA picture it writes.
void BM_Sharpen5120x2880(benchmark::State& state) {
    WriterScene& s = scene();
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4, 255);
    for (size_t i = 0, j = 0; j < s.photo.rgb.size(); i += 4, j += 3)
        std::memcpy(&rgba[i], &s.photo.rgb[j], 3);
    LMVIMAGE image{kWidth, kHeight, kWidth * 4, LMV_FMT_RGBA8, rgba.data()};
    for (auto _ : state)
        if (LMV_Sharpen(&image, 50, 0, 1.0f) != 0) state.SkipWithError("sharpening failed");
    state.counters["Mpix/s"] =
        benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Sharpen5120x2880)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteAgainstVips(benchmark::State& state) {
    WriterScene& s = scene();
    const QString in = QString::fromStdString(s.source);
    const QString out = s.dir.filePath(QStringLiteral("vips.jpg")) + QStringLiteral("[Q=93]");
    if (QProcess::execute(QStringLiteral("vips"), {QStringLiteral("--version")}) != 0) {
        state.SkipWithError("vips is not installed (libvips-tools)");
        return;
    }
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        s.write();
        const qint64 a = timer.nsecsElapsed();
        const int rc =
            QProcess::execute(QStringLiteral("vips"), {QStringLiteral("sharpen"), in, out});
        const qint64 b = timer.nsecsElapsed();
        if (rc != 0) {
            state.SkipWithError("vips sharpen failed");
            break;
        }
        ours += a / 1e6;
        theirs += (b - a) / 1e6;
        state.SetIterationTime(b / 1e9);
    }
    if (state.iterations() > 0 && theirs > 0) {
        state.counters["ours_ms"] = ours / state.iterations();
        state.counters["vips_ms"] = theirs / state.iterations();
        std::printf(
            "write 5120x2880 JPEG with sharpening: ours %.1f ms, vips load+sharpen+save "
            "%.1f ms\n",
            ours / state.iterations(), theirs / state.iterations());
    }
}
BENCHMARK(BM_WriteAgainstVips)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// A copy of the JPEG file whose EXIF says it is stored turned a quarter (orientation 6).
std::string turnedCopy(WriterScene& s) {
    const std::string path = s.dir.filePath(QStringLiteral("turned.jpg")).toStdString();
    std::ifstream in(s.source, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // APP1: "Exif", a little-endian TIFF header and one IFD entry, Orientation (SHORT) = 6.
    static const unsigned char app1[] = {
        0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0, 8, 0, 0, 0,
        1,    0,    0x12, 0x01, 3,   0,   1,   0,   0, 0, 6,   0,   0,    0, 0, 0, 0, 0};
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), 2);
    out.write(reinterpret_cast<const char*>(app1), sizeof app1);
    out.write(bytes.data() + 2, std::streamsize(bytes.size() - 2));
    return path;
}

// Analyse, correct and save: the platform reads the JPEG at full size, pre-calculates on a
// small copy, corrects the full picture and writes it as JPEG with sharpening. With the
// argument 0 the stack corrects nothing (read, sharpen and save); with 1 the first layer's
// automatic correction is on; with 2 nothing is corrected and the file is stored turned.
void processFileAgainstVips(benchmark::State& state, WriterScene& s) {
    const bool haveVips =
        QProcess::execute(QStringLiteral("vips"), {QStringLiteral("--version")}) == 0;
    // A turned file is written upright, as the program's save does.
    const bool turned = state.range(0) == 2;
    const std::string source = turned ? turnedCopy(s) : s.source;
    const QString in = QString::fromStdString(source);
    const QString vipsOut = s.dir.filePath(QStringLiteral("vips.jpg")) + QStringLiteral("[Q=93]");
    const std::string out = s.dir.filePath(QStringLiteral("processed.jpg")).toStdString();
    ILMVPlatform* platform = LmvPlatformCreate("kestrum", LMV_LIB_DIR, "/tmp", "", true, 0);
    QLMVParams params(4);
    params.params[0].dp2_bEnable = state.range(0) == 1;
    LMVParamsStack stack;
    params.ToLMVParamsStack(&stack);
    LMVSaveSettings save{};
    save.fJpegQuality = 0.93f;
    save.bSharpen = true;
    save.iSharpen = 50;
    save.iDefaultDPI = 72;
    double ours = 0, theirs = 0, peakMB = -1;
    for (auto _ : state) {
        const bool peak = resetResidentPeak();
        const double baseMB = statusMB("VmRSS");
        QElapsedTimer timer;
        timer.start();
        const int rc = platform->ProcessImageFromPath(
            source.c_str(), out.c_str(), &stack, true, &save, nullptr, turned, "Kestrum", nullptr,
            nullptr, nullptr, 0, 1, nullptr, nullptr, nullptr, nullptr);
        const qint64 a = timer.nsecsElapsed();
        if (peak) peakMB = std::max(peakMB, statusMB("VmHWM") - baseMB);
        if (rc != 0) {
            state.SkipWithError("processing failed");
            break;
        }
        if (haveVips && QProcess::execute(QStringLiteral("vips"),
                                          {QStringLiteral("sharpen"), in, vipsOut}) != 0) {
            state.SkipWithError("vips sharpen failed");
            break;
        }
        const qint64 b = timer.nsecsElapsed();
        ours += a / 1e6;
        theirs += (b - a) / 1e6;
        state.SetIterationTime(a / 1e9);
    }
    platform->Release();
    // LMV_BENCH_KEEP=folder keeps the written file there, to compare the output of two builds.
    if (const char* keep = std::getenv("LMV_BENCH_KEEP")) {
        const QString kept = QDir(QString::fromLocal8Bit(keep))
                                 .filePath(QStringLiteral("processed_%1x%2_%3.jpg")
                                               .arg(s.photo.width)
                                               .arg(s.photo.height)
                                               .arg(state.range(0)));
        QFile::remove(kept);
        QFile::copy(QString::fromStdString(out), kept);
    }
    static const char* const kinds[] = {"no correction", "corrected", "turned, no correction"};
    if (state.iterations() > 0) {
        const double o = ours / state.iterations(), t = theirs / state.iterations();
        state.counters["ours_ms"] = o;
        // What one run added to the resident memory at most, against the RGB samples.
        const int w = s.photo.width, h = s.photo.height;
        const double rgbMB = double(w) * h * 3 / (1024.0 * 1024.0);
        if (peakMB > 0) {
            state.counters["peak_MB"] = peakMB;
            state.counters["peak_xRGB"] = peakMB / rgbMB;
            std::printf("analyse-correct-save %dx%d JPEG (%s): peak %.1f MB, %.2f x RGB\n", w, h,
                        kinds[state.range(0)], peakMB, peakMB / rgbMB);
        }
        if (haveVips && t > 0) {
            state.counters["vips_ms"] = t;
            state.counters["ratio"] = o / t;
            std::printf(
                "analyse-correct-save %dx%d JPEG (%s): ours %.1f ms, vips "
                "load+sharpen+save %.1f ms, ratio %.2f\n",
                w, h, kinds[state.range(0)], o, t, o / t);
        } else {
            std::printf(
                "analyse-correct-save %dx%d JPEG (%s): ours %.1f ms (vips is not "
                "installed)\n",
                w, h, kinds[state.range(0)], o);
        }
    }
}
void BM_ProcessFileAgainstVips(benchmark::State& state) {
    processFileAgainstVips(state, scene());
}
BENCHMARK(BM_ProcessFileAgainstVips)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The same at 59 MP, once each: the peak is what this run is for.
void BM_ProcessFileAgainstVips59MP(benchmark::State& state) {
    processFileAgainstVips(state, largeScene());
}
BENCHMARK(BM_ProcessFileAgainstVips59MP)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// A 16-bit picture of the photograph: each sample times 257 with a little noise in the low
// bits, as a developed RAW file has.
BenchImage deepPhoto() {
    const BenchImage& photo = scene().photo;
    BenchImage deep;
    deep.width = photo.width;
    deep.height = photo.height;
    deep.bits = 16;
    deep.rgb16.resize(photo.rgb.size());
    uint32_t seed = 7;
    for (size_t i = 0; i < photo.rgb.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int v = photo.rgb[i] * 257 + int(seed >> 26) - 32;
        deep.rgb16[i] = uint16_t(v < 0 ? 0 : (v > 65535 ? 65535 : v));
    }
    return deep;
}

// libpng at its defaults (adaptive filters, compression level 6): the reference for the size.
bool writeDefaultPng(const std::string& path, const BenchImage& image) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, image.width, image.height, 16, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        png_set_swap(png);
        for (int y = 0; y < image.height; ++y)
            png_write_row(png, reinterpret_cast<png_const_bytep>(image.rgb16.data() +
                                                                 size_t(y) * image.width * 3));
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return std::fclose(file) == 0 && ok;
}

long long fileBytes(const std::string& path) {
    QFileInfo info(QString::fromStdString(path));
    return info.exists() ? info.size() : -1;
}

// The writer's 16-bit PNG (the Up filter at level 1) next to libpng's defaults on the same
// picture, and vips saving the same picture as PNG: times, sizes and the size cost.
void BM_Png16AgainstDefault(benchmark::State& state) {
    WriterScene& s = scene();
    const BenchImage deep = deepPhoto();
    LMVImageTransfer t{};
    t.format = 1;
    t.width = deep.width;
    t.height = deep.height;
    t.bytesPerPixel = 6;
    t.stride = deep.width * 6;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(const_cast<uint16_t*>(deep.rgb16.data()));
    t.data[0] = bytes;
    t.data[1] = bytes + 2;
    t.data[2] = bytes + 4;
    PicturePtr picture = OutputBitmaps::pictureFromTransfer(t, true, OutputColorSpace::sRGB());
    const std::string ours = s.dir.filePath(QStringLiteral("deep.png")).toStdString();
    const std::string reference = s.dir.filePath(QStringLiteral("default.png")).toStdString();
    const std::string vipsIn = s.dir.filePath(QStringLiteral("deep.v")).toStdString();
    const std::string vipsOut = s.dir.filePath(QStringLiteral("vips.png")).toStdString();
    // vips reads its own format by mapping it, so its run is mostly the encoding.
    const bool haveVips =
        writeDefaultPng(reference, deep) &&
        QProcess::execute(QStringLiteral("vips"),
                          {QStringLiteral("copy"), QString::fromStdString(reference),
                           QString::fromStdString(vipsIn)}) == 0;
    double oursMs = 0, defaultMs = 0, vipsMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        std::string error;
        EncodeOptions options;
        if (!picture || !encodePng(*picture, ours, options, error)) {
            state.SkipWithError("encoding failed");
            break;
        }
        const qint64 a = timer.nsecsElapsed();
        if (!writeDefaultPng(reference, deep)) {
            state.SkipWithError("the reference encoding failed");
            break;
        }
        const qint64 b = timer.nsecsElapsed();
        if (haveVips)
            QProcess::execute(QStringLiteral("vips"),
                              {QStringLiteral("copy"), QString::fromStdString(vipsIn),
                               QString::fromStdString(vipsOut)});
        const qint64 c = timer.nsecsElapsed();
        oursMs += a / 1e6;
        defaultMs += (b - a) / 1e6;
        vipsMs += (c - b) / 1e6;
        state.SetIterationTime(a / 1e9);
    }
    if (state.iterations() == 0) return;
    const double n = double(state.iterations());
    const long long oursBytes = fileBytes(ours), defaultBytes = fileBytes(reference);
    const long long vipsBytes = haveVips ? fileBytes(vipsOut) : -1;
    state.counters["ours_MB"] = oursBytes / 1e6;
    state.counters["default_MB"] = defaultBytes / 1e6;
    state.counters["size_cost_%"] = 100.0 * (oursBytes - defaultBytes) / defaultBytes;
    state.counters["time_ratio"] = oursMs / defaultMs;
    std::printf(
        "16-bit PNG %dx%d: ours (Up filter, level 1) %.1f ms %.1f MB, libpng defaults "
        "%.1f ms %.1f MB: time ratio %.2f, size cost %+.1f %%",
        deep.width, deep.height, oursMs / n, oursBytes / 1e6, defaultMs / n, defaultBytes / 1e6,
        oursMs / defaultMs, 100.0 * (oursBytes - defaultBytes) / defaultBytes);
    if (haveVips && vipsMs > 0)
        std::printf("; vips pngsave %.1f ms %.1f MB, ratio %.2f", vipsMs / n, vipsBytes / 1e6,
                    oursMs / vipsMs);
    std::printf("\n");
}
BENCHMARK(BM_Png16AgainstDefault)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}  // namespace
