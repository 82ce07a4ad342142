// How the default correction of one photograph scales with the engine's thread count: the wall
// time of each stage of the analysis and of the correction at every thread count, the counts
// interleaved round by round so that the machine's load falls on all of them alike, and the
// ratio of each count's time to the next one's.
//
//   lmv_scaling [--threads 1,4,15] [--rounds N] [--size WxH] [--preset FILE] [FILE]
//
// Without FILE the image is generated at the size given (5120x2880, 14.7 MP, by default) and
// saved as JPEG and read back, like lmv_correct's.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LumoraPro.h"
#include "bench_correct.h"
#include "bench_image_io.h"
#include "faceexposure.h"
#include "image_views.h"
#include "imageparam.h"
#include "lmv_internal.h"
#include "noise_detect.h"
#include "noise_remove.h"
#include "vibrancy.h"
#include "workers.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// CPU time of every thread of the process so far, in milliseconds.
double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Wall and CPU time of one stage.
struct Timing {
    double wall = 0, cpu = 0;
};

class Stopwatch {
public:
    Stopwatch() : m_wall(Clock::now()), m_cpu(cpuMs()) {}
    Timing read() const { return {msSince(m_wall), cpuMs() - m_cpu}; }

private:
    Clock::time_point m_wall;
    double m_cpu;
};

// The stages, in the order they run; the last two are the public calls that run them all.
enum Stage {
    kSpin,
    kNoiseMeasure,
    kBlobStatistics,
    kBlobAnalysis,
    kFacesVibrancy,
    kNoiseRemoval,
    kNoiseUncapped,
    kUnified,
    kCalc,
    kApply,
    kStages
};
const char* const kStageNames[kStages] = {
    "spin (free)",   "noise measure", " statistics",   "core analysis", " faces, vibr.",
    "noise removal", " no mem. cap",  "unified corr.", "LMV_Calc",      "LMV_Apply"};

std::vector<int> parseCounts(const char* text) {
    std::vector<int> counts;
    for (const char* p = text; *p;) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p) break;
        if (n > 0) counts.push_back(static_cast<int>(n));
        p = *end == ',' ? end + 1 : end;
    }
    return counts;
}

// One round at one thread count: every stage alone, then the public calls.
bool runRound(LMVENGINE* engine, const BenchImage& source, const LMVPARAM& param, int threads,
              Timing* ms) {
    LMV_SetEngineThreadCount(engine, threads);
    BenchImage image = source;
    LMVIMAGE view{image.width, image.height, image.width * 3, LMV_FMT_RGB8, image.rgb.data()};

    // What the machine gives the process now: every thread spins 20 ms, so the busy count
    // says how many cores were free for it.
    Stopwatch t0;
    runJobs(threads, threads, [](int32_t) {
        const auto end = Clock::now() + std::chrono::milliseconds(20);
        while (Clock::now() < end) {
        }
    });
    ms[kSpin] = t0.read();

    t0 = Stopwatch();
    LMVNBLOCK* block = PrecalcNoiseMT(&view, -1, nullptr, threads);
    ms[kNoiseMeasure] = t0.read();

    LumoraImageTransfer planar{};
    planarViewOf(&view, &planar);
    const int32_t longer = std::max(image.width, image.height);
    const int32_t scale = longer < 2048 ? 1 : (longer < 3072 ? 2 : 3);
    LumoraImageTransfer sub = planar;
    sub.width = (image.width + scale - 1) / scale;
    sub.height = (image.height + scale - 1) / scale;
    sub.stride *= scale;
    sub.bytesPerPixel *= scale;
    LUMORAIMAGEBLOB* blob = AllocImageBlob(&sub);
    LMIMAGEPARAM* statistics = NewImageParam();
    t0 = Stopwatch();
    if (blob && statistics) CalcImageBlobParamOrig8(blob, statistics, 1, 1, threads);
    ms[kBlobStatistics] = t0.read();
    FreeImageParam(statistics);
    if (blob) FreeImageBlob(blob);
    t0 = Stopwatch();
    blob = AllocImageBlob(&sub);
    LMIMAGEPARAM* record =
        blob ? CalcImageBlobParam(blob, 1, 1, nullptr, nullptr, threads) : nullptr;
    ms[kBlobAnalysis] = t0.read();
    if (blob) FreeImageBlob(blob);
    ms[kFacesVibrancy] = Timing();
    if (record && !IsAnalysisFailure(record)) {
        t0 = Stopwatch();
        FaceAwareExposure(&sub, record, 0, 0, nullptr);
        PrecalcQuessilVibDr(&sub, record);
        ms[kFacesVibrancy] = t0.read();
        ReleaseLMVBlock(record);
    }
    if (block) ReleaseLMVNBLOCK(block);

    t0 = Stopwatch();
    const unsigned flags = analysisFlags(param);
    LMVPROFILE* profile = LMV_Calc(&view, nullptr, engine, flags, -1, nullptr, nullptr, nullptr, 1,
                                   flags & LMV_CALC_AICOLOR ? engine : nullptr);
    ms[kCalc] = t0.read();
    if (!profile || profile->coreStatus != 0) {
        std::fprintf(stderr, "analysis failed\n");
        LMV_ReleaseProfile(profile);
        return false;
    }

    LMVPARAM working = param;
    LMV_FillAiAutoValues(&working, profile);
    ms[kNoiseRemoval] = ms[kNoiseUncapped] = Timing();
    if (working.nr.bEnabled && profile->noiseBlock) {
        // The removal without its memory budget first (every strip in flight), on a copy.
        BenchImage spare = source;
        LMVIMAGE copy{spare.width, spare.height, spare.width * 3, LMV_FMT_RGB8, spare.rgb.data()};
        t0 = Stopwatch();
        RemoveNoiseWithin(&copy, profile->noiseBlock, working.nr.iPreset,
                          working.nr.iStrengthOffset, working.nr.iDetailOffset, threads, SIZE_MAX);
        ms[kNoiseUncapped] = t0.read();
        t0 = Stopwatch();
        RemoveNoisePreset(&view, profile->noiseBlock, working.nr.iPreset,
                          working.nr.iStrengthOffset, working.nr.iDetailOffset, threads);
        ms[kNoiseRemoval] = t0.read();
    }
    LumoraImageTransfer corrected{};
    planarViewOf(&view, &corrected);
    t0 = Stopwatch();
    ApplyLMV(&corrected, profile, &working.core,
             static_cast<float>(image.width) / static_cast<float>(profile->analysedSize[0]),
             threads);
    ms[kUnified] = t0.read();

    std::memcpy(image.rgb.data(), source.rgb.data(), image.rgb.size());
    LMVPARAM applied = param;
    t0 = Stopwatch();
    const int status = LMV_Apply(&view, engine, profile, &applied, nullptr, 100, nullptr);
    ms[kApply] = t0.read();
    LMV_ReleaseProfile(profile);
    if (status < 0) {
        std::fprintf(stderr, "correction failed with status %d\n", status);
        return false;
    }
    return true;
}

double loadAverage() {
    double load = -1;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = -1;
        std::fclose(f);
    }
    return load;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> counts = {1, 4, 15};
    int rounds = 3, width = 5120, height = 2880;
    std::string presetPath = defaultPresetPath(), file;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            counts = parseCounts(argv[++i]);
        } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 64 ||
                height < 64) {
                std::fprintf(stderr, "bad size %s\n", argv[i]);
                return 1;
            }
        } else if (std::strcmp(argv[i], "--preset") == 0 && i + 1 < argc) {
            presetPath = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf(
                "usage: %s [--threads 1,4,15] [--rounds N] [--size WxH] [--preset FILE] [FILE]\n"
                "Times each stage of the default correction (%s beside the program unless "
                "--preset) at every thread count, interleaved over N rounds, and prints the best "
                "time of each with the ratio of the first count's time to each other's.\n",
                argv[0], kDefaultPresetName);
            return 0;
        } else {
            file = argv[i];
        }
    }
    if (counts.empty()) {
        std::fprintf(stderr, "no thread counts\n");
        return 1;
    }
    LMVPARAM param;
    std::string error;
    if (presetPath.empty() || !loadPreset(presetPath, param, error)) {
        std::fprintf(stderr, "no correction preset: %s\n", error.c_str());
        return 1;
    }

    BenchImage image;
    if (file.empty()) {
        char pattern[] = "/tmp/lmv_scaling.XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0) {
            std::fprintf(stderr, "no temporary file\n");
            return 1;
        }
        close(fd);
        const std::string jpeg = std::string(pattern) + ".jpg";
        const bool ok =
            writeImage(jpeg, generateImage(width, height, static_cast<unsigned>(width)), error) &&
            readImage(jpeg, image, error);
        std::remove(jpeg.c_str());
        std::remove(pattern);
        if (!ok) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    } else if (!readImage(file, image, error)) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), error.c_str());
        return 1;
    }
    if (image.bits != 8) {
        std::fprintf(stderr, "only 8-bit images\n");
        return 1;
    }

    LMVENGINE* engine = LMV_CreateEngine();
    if (!engine) {
        std::fprintf(stderr, "cannot create the correction engine\n");
        return 1;
    }
    if (!loadModels(engine, param, libraryDirBesideProgram(), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        LMV_DestroyEngine(engine);
        return 1;
    }
    std::printf("%dx%d (%.1f MP), %d rounds, load at start %.1f\n", image.width, image.height,
                image.width * static_cast<double>(image.height) / 1e6, rounds, loadAverage());

    const size_t n = counts.size();
    std::vector<Timing> best(n * kStages, Timing{1e300, 0});
    for (int r = 0; r < rounds; ++r) {
        // Each round starts at another count, so no count always follows the same one.
        for (size_t k = 0; k < n; ++k) {
            const size_t c = (k + static_cast<size_t>(r)) % n;
            Timing ms[kStages];
            if (!runRound(engine, image, param, counts[c], ms)) {
                LMV_DestroyEngine(engine);
                return 1;
            }
            for (int s = 0; s < kStages; ++s)
                if (ms[s].wall < best[c * kStages + s].wall) best[c * kStages + s] = ms[s];
        }
        std::printf("round %d done, load %.1f\n", r + 1, loadAverage());
    }
    LMV_DestroyEngine(engine);

    // The best wall time of each stage, the ratios between the counts, and how many threads
    // were busy on average in that best run (CPU time / wall time).
    std::printf("%-16s", "best ms");
    for (int c : counts) std::printf(" %9d", c);
    for (size_t c = 1; c < n; ++c) std::printf("  %3d->%-3d", counts[c - 1], counts[c]);
    std::printf("  busy at");
    for (int c : counts) std::printf(" %4d", c);
    std::printf("\n");
    auto line = [&](const char* name, auto timing) {
        std::printf("%-16s", name);
        for (size_t c = 0; c < n; ++c) std::printf(" %9.1f", timing(c).wall);
        for (size_t c = 1; c < n; ++c) std::printf("  %7.2fx", timing(c - 1).wall / timing(c).wall);
        std::printf("          ");
        for (size_t c = 0; c < n; ++c) {
            const Timing t = timing(c);
            std::printf(" %4.1f", t.wall > 0 ? t.cpu / t.wall : 0.0);
        }
        std::printf("\n");
    };
    for (int s = 0; s < kStages; ++s)
        line(kStageNames[s], [&](size_t c) { return best[c * kStages + s]; });
    line("Calc + Apply", [&](size_t c) {
        const Timing a = best[c * kStages + kCalc], b = best[c * kStages + kApply];
        return Timing{a.wall + b.wall, a.cpu + b.cpu};
    });
    std::printf("load at end %.1f\n", loadAverage());
    return 0;
}
