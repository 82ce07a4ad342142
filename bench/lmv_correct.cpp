// Analyses and corrects the photographs named on the command line (or generated ones, saved as
// JPEG and read back) with the default correction (the preset file beside the program), writes
// the corrected copies and prints the speed of each step, the peak memory of each image and, in
// the same run, how the times compare with the peers on the same image: vips sharpening,
// vips loading and saving the file, and ImageMagick's automatic correction.
//
//   lmv_correct [--out DIR] [--preset FILE] [--threads N] [--large] [--] [FILE...]
#include <dirent.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "LumoraPro.h"
#include "bench_correct.h"
#include "bench_image_io.h"
#include "bench_process.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

std::string baseName(const std::string& path) {
    auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

double peakMemoryMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

struct Input {
    std::string name;
    std::string path;  // empty for a generated image
    int width = 0, height = 0;
};

// Inputs with the same base name (a/photo.jpg, b/photo.png) get "-2", "-3", ... in the order
// given, so no output overwrites another.
void uniqueNames(std::vector<Input>& inputs) {
    std::set<std::string> taken;
    for (const Input& in : inputs) taken.insert(in.name);
    std::set<std::string> used;
    for (Input& in : inputs) {
        if (used.insert(in.name).second) continue;
        for (int n = 2;; ++n) {
            const std::string name = in.name + "-" + std::to_string(n);
            if (!taken.count(name) && used.insert(name).second) {
                in.name = name;
                break;
            }
        }
    }
}

// Time in milliseconds that the vips tool takes to sharpen the image, or a negative value
// when it cannot be measured. The image is first converted to vips's own format, which vips
// maps instead of decoding, so the timed run is mostly the sharpening.
double vipsSharpenMs(const std::string& vips, const std::string& dir, const BenchImage& image) {
    const std::string ppm = dir + "/in.ppm", in = dir + "/in.v", out = dir + "/out.v";
    double ms = -1;
    if (writePpm(ppm, image) && runProgram({vips, "copy", ppm, in})) {
        const auto t0 = Clock::now();
        if (runProgram({vips, "sharpen", in, out})) ms = msSince(t0);
    }
    std::remove(ppm.c_str());
    std::remove(in.c_str());
    std::remove(out.c_str());
    return ms;
}

// Time in milliseconds of ImageMagick's automatic correction (auto level and auto gamma) of
// the image, read and written as PPM, or a negative value when it cannot be measured.
double magickCorrectMs(const std::string& convert, const std::string& dir,
                       const BenchImage& image) {
    const std::string in = dir + "/magick_in.ppm", out = dir + "/magick_out.ppm";
    double ms = -1;
    if (writePpm(in, image)) {
        const auto t0 = Clock::now();
        if (runProgram({convert, in, "-auto-level", "-auto-gamma", out})) ms = msSince(t0);
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    return ms;
}

// Time in milliseconds that the vips tool takes to load the file and save it as `out` (its
// suffix and options choose the format), or a negative value.
double vipsLoadSaveMs(const std::string& vips, const std::string& file, const std::string& out) {
    const auto t0 = Clock::now();
    const bool ok = runProgram({vips, "copy", file, out});
    const double ms = msSince(t0);
    const std::string written = out.substr(0, out.find('['));
    std::remove(written.c_str());
    return ok ? ms : -1.0;
}

// Removes the partial outputs (<name>_corrected.jpg.part, .png.part) that an interrupted run
// left in the output folder: only regular files of this user, by name and by age, so a run
// writing into the same folder now keeps its own.
void removeStaleParts(const std::string& dir) {
    constexpr time_t kStaleSeconds = 10 * 60;
    DIR* folder = opendir(dir.c_str());
    if (!folder) return;
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        auto endsWith = [&name](const char* tail) {
            const size_t n = std::strlen(tail);
            return name.size() > n && name.compare(name.size() - n, n, tail) == 0;
        };
        if (!endsWith("_corrected.jpg.part") && !endsWith("_corrected.png.part")) continue;
        const std::string path = dir + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid() &&
            now - st.st_mtime > kStaleSeconds)
            unlink(path.c_str());
    }
    closedir(folder);
}

// Refuses a command line that does not follow the usage, with status 2.
int usageError(const char* program, const std::string& why) {
    std::fprintf(stderr, "%s: %s (%s --help shows the usage)\n", program, why.c_str(), program);
    return 2;
}

double megapixelsPerSecond(const BenchImage& image, double ms) {
    return ms > 0 ? static_cast<double>(image.width) * image.height / 1e6 / (ms / 1000.0) : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string outDir = "corrected";
    std::string presetPath = defaultPresetPath();
    int threadOption = 0;
    bool large = false;
    std::vector<Input> inputs;
    // Options come first; "--" ends them, so a file whose name starts with "-" is given after
    // it or as ./-name.
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!options || arg.empty() || arg[0] != '-' || arg == "-") {
            inputs.push_back({baseName(arg), arg});
            continue;
        }
        const bool takesValue = arg == "--out" || arg == "--preset" || arg == "--threads";
        if (takesValue && i + 1 >= argc) return usageError(argv[0], arg + " needs a value");
        if (arg == "--") {
            options = false;
        } else if (arg == "--out") {
            outDir = argv[++i];
        } else if (arg == "--preset") {
            presetPath = argv[++i];
        } else if (arg == "--threads") {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (!end || *end || n <= 0 || n > 4096)
                return usageError(argv[0],
                                  std::string("--threads takes a positive number, not ") + argv[i]);
            threadOption = int(n);
        } else if (arg == "--large") {
            large = true;
        } else if (arg == "--help" || arg == "-h") {
            std::printf(
                "usage: %s [--out DIR] [--preset FILE] [--threads N] [--large] [--] [FILE...]\n"
                "Corrects JPEG, PNG or PPM photographs (8 or 16 bits; generated ones of 1, 4 "
                "and 15 megapixels, saved as JPEG and read back, when none is given, and 59 "
                "with --large), turned upright from their EXIF orientation, and writes "
                "DIR/<name>_corrected.jpg, or .png for 16-bit images; inputs with the same name "
                "get <name>-2, <name>-3, ... The correction is the preset FILE, by default %s "
                "beside the program. The engine uses N threads, by default one per core. Each "
                "line gives the times and MP/s of reading, analysing, correcting and writing, "
                "what they added to the resident memory at most (MB and as a multiple of the "
                "image's RGB samples) and the "
                "ratios to vips sharpen, vips load+save of the same file and ImageMagick "
                "-auto-level -auto-gamma in the same run. A file that cannot be read or "
                "corrected is named with the reason and the others go on; the exit status is 1 "
                "when any failed. \"--\" ends the options (a file named -h is given as ./-h).\n",
                argv[0], kDefaultPresetName);
            return 0;
        } else {
            return usageError(argv[0], "unknown option " + arg);
        }
    }
    uniqueNames(inputs);
    if (inputs.empty()) {
        inputs.push_back({"generated1280x800", "", 1280, 800});
        inputs.push_back({"generated2560x1600", "", 2560, 1600});
        inputs.push_back({"generated5120x2880", "", 5120, 2880});
        if (large) inputs.push_back({"generated10240x5760", "", 10240, 5760});
    }

    LMVPARAM param;
    DynamicTone dynamic;
    std::string presetError;
    if (presetPath.empty()) {
        std::fprintf(stderr, "no correction: %s is not beside the program; give --preset FILE\n",
                     kDefaultPresetName);
        return 1;
    }
    if (!loadPreset(presetPath, param, presetError, &dynamic)) {
        std::fprintf(stderr, "%s\n", presetError.c_str());
        return 1;
    }

    if (!makePath(outDir)) {
        std::fprintf(stderr, "cannot create %s: %s\n", outDir.c_str(), std::strerror(errno));
        return 1;
    }
    removeStaleParts(outDir);

    int length = 0;
    LMV_GetVersion(nullptr, &length, false);
    std::string version(static_cast<size_t>(length), '\0');
    LMV_GetVersion(version.data(), &length, false);
    version.resize(std::strlen(version.c_str()));
    std::printf("libLumoraPro %s\n", version.c_str());

    LMVENGINE* engine = LMV_CreateEngine();
    if (!engine) {
        std::fprintf(stderr, "cannot create the correction engine\n");
        return 1;
    }
    if (!loadModels(engine, param, libraryDirBesideProgram(), presetError, dynamic)) {
        std::fprintf(stderr, "%s\n", presetError.c_str());
        LMV_DestroyEngine(engine);
        return 1;
    }
    LMV_SetEngineThreadCount(
        engine, threadOption > 0 ? threadOption : static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
    const int threads = engine->data->threadCount;

    // The comparison tool runs with as many threads as the engine.
    const std::string vips = findOnPath("vips");
    const std::string convert = findOnPath("convert");
    std::string vipsDir;
    if (!vips.empty() || !convert.empty()) {
        setenv("VIPS_CONCURRENCY", std::to_string(threads).c_str(), 1);
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lmv_correct.XXXXXX";
        if (mkdtemp(pattern.data())) vipsDir = pattern;
    }
    std::printf("threads %d, correction %s (analysis flags 0x%x), %s\n", threads,
                presetPath.c_str(), analysisFlags(param),
                vips.empty() ? "vips not installed" : "compared with vips sharpen");

    int failures = 0;
    std::printf("%-24s %11s %4s %8s %10s %6s %9s %6s %8s %8s %5s %8s %5s %8s %5s %8s %5s  %s\n",
                "image", "size", "bits", "read ms", "analyse ms", "MP/s", "apply ms", "MP/s",
                "write ms", "peak MB", "xRGB", "sharpen", "ratio", "ld+save", "ratio", "IM ms",
                "ratio", "output");
    // One input: read, correct, write and measure; false when it failed (the reason is printed
    // with its name). Whatever goes wrong with one, the next is processed.
    auto correctOne = [&](const Input& in) -> bool {
        BenchImage image;
        std::string error;
        // The file the peers read: the input itself, or the generated image saved as JPEG.
        std::string file = in.path;
        if (in.path.empty()) {
            if (vipsDir.empty()) {
                image = generateImage(in.width, in.height, static_cast<unsigned>(in.width));
            } else {
                file = vipsDir + "/" + in.name + ".jpg";
                if (!writeImage(file,
                                generateImage(in.width, in.height, static_cast<unsigned>(in.width)),
                                error)) {
                    std::fprintf(stderr, "%s: %s\n", file.c_str(), error.c_str());
                    return false;
                }
            }
        }
        const bool peakPerImage = resetResidentPeak();
        const double baseMB = peakPerImage ? statusMB("VmRSS") : 0.0;
        auto t0 = Clock::now();
        if (!file.empty() && !readImage(file, image, error)) {
            std::fprintf(stderr, "%s: %s\n", file.c_str(), error.c_str());
            return false;
        }
        const double readMs = file.empty() ? -1.0 : msSince(t0);
        CorrectionTiming t;
        if (!correctImage(engine, image, param, t, error, dynamic)) {
            std::fprintf(stderr, "%s: %s\n", (file.empty() ? in.name : file).c_str(),
                         error.c_str());
            return false;
        }
        const std::string out =
            outDir + "/" + in.name + (image.bits == 16 ? "_corrected.png" : "_corrected.jpg");
        t0 = Clock::now();
        if (!writeImage(out, image, error)) {
            std::fprintf(stderr, "%s: %s\n", out.c_str(), error.c_str());
            return false;
        }
        const double writeMs = msSince(t0);
        // What the image's read, correction and write added to the resident memory at most.
        const double peakMB = peakPerImage ? statusMB("VmHWM") - baseMB : peakMemoryMB();

        // The peers, after our own run so that they do not count in its peak.
        const bool havePeers = !vipsDir.empty();
        const double sharpenMs =
            havePeers && !vips.empty() ? vipsSharpenMs(vips, vipsDir, image) : -1.0;
        const double loadSaveMs =
            havePeers && !vips.empty() && !file.empty()
                ? vipsLoadSaveMs(
                      vips, file,
                      vipsDir + (image.bits == 16 ? "/vips_out.png" : "/vips_out.jpg[Q=92]"))
                : -1.0;
        const double magickMs =
            havePeers && !convert.empty() ? magickCorrectMs(convert, vipsDir, image) : -1.0;
        if (in.path.empty() && !file.empty()) std::remove(file.c_str());

        auto number = [](char* text, size_t size, double value, bool ratio) {
            if (value > 0)
                std::snprintf(text, size, ratio ? "%.2f" : "%.1f", value);
            else
                std::snprintf(text, size, "-");
        };
        const double ours = t.analyseMs + t.applyMs;
        char readText[32], sharpenText[32], sharpenRatio[32], loadText[32], loadRatio[32],
            magickText[32], magickRatio[32];
        number(readText, sizeof readText, readMs, false);
        number(sharpenText, sizeof sharpenText, sharpenMs, false);
        number(sharpenRatio, sizeof sharpenRatio, sharpenMs > 0 ? ours / sharpenMs : -1, true);
        number(loadText, sizeof loadText, loadSaveMs, false);
        number(loadRatio, sizeof loadRatio,
               loadSaveMs > 0 && readMs > 0 ? (readMs + writeMs) / loadSaveMs : -1, true);
        number(magickText, sizeof magickText, magickMs, false);
        number(magickRatio, sizeof magickRatio, magickMs > 0 ? ours / magickMs : -1, true);
        // Peak memory as a multiple of the image's RGB samples.
        const double rgbMB = static_cast<double>(image.width) * image.height * 3 *
                             (image.bits == 16 ? 2 : 1) / (1024.0 * 1024.0);
        std::printf(
            "%-24s %5dx%-5d %4d %8s %10.1f %6.1f %9.1f %6.1f %8.1f %8.1f %5.2f %8s %5s %8s %5s "
            "%8s %5s  %s\n",
            in.name.c_str(), image.width, image.height, image.bits, readText, t.analyseMs,
            megapixelsPerSecond(image, t.analyseMs), t.applyMs,
            megapixelsPerSecond(image, t.applyMs), writeMs, peakMB, peakMB / rgbMB, sharpenText,
            sharpenRatio, loadText, loadRatio, magickText, magickRatio, out.c_str());
        if (t.coreStatus != 0)
            std::printf("  core correction skipped: %s\n", coreRefusal(t.coreStatus).c_str());
        if (t.applyStatus > 0)
            std::printf("  stage statuses 0x%08x (noise, core, face beautification, red eye)\n",
                        static_cast<unsigned>(t.applyStatus));
        return true;
    };
    for (const Input& in : inputs) {
        const std::string name = in.path.empty() ? in.name : in.path;
        try {
            if (!correctOne(in)) ++failures;
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "%s: not enough memory\n", name.c_str());
            ++failures;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
            ++failures;
        }
    }
    if (failures) std::fprintf(stderr, "%d of %zu inputs failed\n", failures, inputs.size());
    if (!vips.empty() && vipsDir.empty())
        std::fprintf(stderr, "vips comparison skipped: no temporary folder\n");
    if (!vipsDir.empty()) rmdir(vipsDir.c_str());
    std::printf(
        "ratios of the same image in the same run: (analyse + apply) / vips sharpen, (read + "
        "write) / vips load+save of the same file, (analyse + apply) / ImageMagick -auto-level "
        "-auto-gamma; peak: what each image's read, correction and write added to the resident "
        "memory at most; process peak %.1f MB\n",
        peakMemoryMB());
    LMV_DestroyEngine(engine);
    return failures ? 1 : 0;
}
