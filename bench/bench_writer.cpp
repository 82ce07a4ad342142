// Writing a corrected 5120 x 2880 photograph as JPEG with sharpening (crop chain, library
// sharpening, encoding, metadata, atomic replacement), next to the vips command-line tool
// loading, sharpening and saving the same file when it is installed; and the whole processing of
// one file (read, analyse, correct at full size, save as JPEG) next to the same vips run.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <vector>

#include "BatchWriter.h"
#include "ILMVPlatform.h"
#include "ImageEncoders.h"
#include "LMVPlatformImpl.h"
#include "QLMVParams.h"
#include "LumoraPro.h"
#include "bench_image_io.h"

extern "C" int LMV_CalcAutoSharpness(LMVIMAGE* image, LMVPROFILE* profile, float* amount,
                                     float* measure, float* noise, uint8_t* grey);

namespace {

constexpr int kWidth = 5120, kHeight = 2880;

struct WriterScene {
    QTemporaryDir dir;
    BenchImage photo = generateImage(kWidth, kHeight, 11);
    LMVImageTransfer transfer{};
    std::string source;
    SaveSettings settings{QStringLiteral("/nonexistent/kestrum/SaveSettings.xml")};
    CorrectedImageWrite job;

    WriterScene() {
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
    static WriterScene s;
    return s;
}

void BM_WriteCorrectedJpeg5120x2880(benchmark::State& state) {
    WriterScene& s = scene();
    for (auto _ : state)
        if (s.write() != 0)
            state.SkipWithError("writing failed");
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
        const int rc = QProcess::execute(QStringLiteral("vips"), {QStringLiteral("sharpen"), in, out});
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
        std::printf("write 5120x2880 JPEG with sharpening: ours %.1f ms, vips load+sharpen+save "
                    "%.1f ms\n",
                    ours / state.iterations(), theirs / state.iterations());
    }
}
BENCHMARK(BM_WriteAgainstVips)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Analyse, correct and save: the platform reads the JPEG at full size, pre-calculates on a
// small copy, corrects the full picture and writes it as JPEG with sharpening.
void BM_ProcessFileAgainstVips(benchmark::State& state) {
    WriterScene& s = scene();
    const bool haveVips =
        QProcess::execute(QStringLiteral("vips"), {QStringLiteral("--version")}) == 0;
    const QString in = QString::fromStdString(s.source);
    const QString vipsOut = s.dir.filePath(QStringLiteral("vips.jpg")) + QStringLiteral("[Q=93]");
    const std::string out = s.dir.filePath(QStringLiteral("processed.jpg")).toStdString();
    ILMVPlatform* platform = LmvPlatformCreate("kestrum", LMV_LIB_DIR, "/tmp", "", true, 0);
    QLMVParams params(4);
    LMVParamsStack stack;
    params.ToLMVParamsStack(&stack);
    LMVSaveSettings save{};
    save.fJpegQuality = 0.93f;
    save.bSharpen = true;
    save.iSharpen = 50;
    save.iDefaultDPI = 72;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const int rc = platform->ProcessImageFromPath(s.source.c_str(), out.c_str(), &stack, true,
                                                      &save, nullptr, false, "Kestrum", nullptr,
                                                      nullptr, nullptr, 0, 1, nullptr, nullptr,
                                                      nullptr, nullptr);
        const qint64 a = timer.nsecsElapsed();
        if (rc != 0) {
            state.SkipWithError("processing failed");
            break;
        }
        if (haveVips &&
            QProcess::execute(QStringLiteral("vips"), {QStringLiteral("sharpen"), in, vipsOut}) != 0) {
            state.SkipWithError("vips sharpen failed");
            break;
        }
        const qint64 b = timer.nsecsElapsed();
        ours += a / 1e6;
        theirs += (b - a) / 1e6;
        state.SetIterationTime(a / 1e9);
    }
    platform->Release();
    if (state.iterations() > 0) {
        const double o = ours / state.iterations(), t = theirs / state.iterations();
        state.counters["ours_ms"] = o;
        if (haveVips && t > 0) {
            state.counters["vips_ms"] = t;
            state.counters["ratio"] = o / t;
            std::printf("analyse-correct-save 5120x2880 JPEG: ours %.1f ms, vips "
                        "load+sharpen+save %.1f ms, ratio %.2f\n",
                        o, t, o / t);
        } else {
            std::printf("analyse-correct-save 5120x2880 JPEG: ours %.1f ms (vips is not "
                        "installed)\n",
                        o);
        }
    }
}
BENCHMARK(BM_ProcessFileAgainstVips)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
