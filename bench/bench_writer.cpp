// Writing a corrected 5120 x 2880 photograph as JPEG with sharpening (crop chain, library
// sharpening, encoding, metadata, atomic replacement), next to the vips command-line tool
// loading, sharpening and saving the same file when it is installed.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

#include "BatchWriter.h"
#include "ImageEncoders.h"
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

}  // namespace
