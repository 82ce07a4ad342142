// Analyses and corrects the photographs named on the command line (or generated ones, saved as
// JPEG and read back) with the default correction (the preset file beside the program), writes
// the corrected copies and prints the speed of each step and the peak memory of each image.
// With --compare it also times the peers on the same image in the same run: vips sharpening,
// vips loading and saving the file, and ImageMagick's automatic correction.
//
//   lmv_correct [--out DIR] [--preset FILE] [--threads N] [--large] [--overwrite] [--compare]
//               [--] [FILE...]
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
#include <utility>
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
    Input(const std::string& name, const std::string& path, int width = 0, int height = 0)
        : name(name), path(path), width(width), height(height), base(name) {}
    std::string name;  // of its output, unique in the run
    std::string path;  // empty for a generated image
    int width, height;
    std::string base;  // the input's own base name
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

// The files a run must not write over: its inputs, each known by device and inode (through
// links as well), and the outputs written so far.
class OutputNames {
public:
    OutputNames(const std::vector<Input>& inputs, bool overwrite) : m_overwrite(overwrite) {
        for (const Input& in : inputs) {
            m_planned.insert(in.name);
            struct stat st;
            if (in.path.empty()) continue;
            if (stat(in.path.c_str(), &st) == 0) m_inputs.insert({st.st_dev, st.st_ino});
            if (lstat(in.path.c_str(), &st) == 0) m_inputs.insert({st.st_dev, st.st_ino});
        }
    }

    bool isInput(const std::string& path) const {
        struct stat st;
        return (stat(path.c_str(), &st) == 0 && m_inputs.count({st.st_dev, st.st_ino})) ||
               (lstat(path.c_str(), &st) == 0 && m_inputs.count({st.st_dev, st.st_ino}));
    }

    // The path for `in`'s output in `dir` with `suffix`: its own name, or when that would write
    // over an input, an existing file (unless overwriting) or an output of this run, the next
    // free "-N" name that no other input is given. `why` says what was in the way, or is empty.
    std::string choose(const Input& in, const std::string& dir, const std::string& suffix,
                       std::string& why) const {
        why.clear();
        const std::string own = dir + "/" + in.name + suffix;
        if (in.name != in.base) why = in.base + suffix + " is the output of another input";
        for (int n = 1;; ++n) {
            const std::string name = n == 1 ? in.name : in.base + "-" + std::to_string(n);
            if (n > 1 && (name == in.name || m_planned.count(name))) continue;
            const std::string path = dir + "/" + name + suffix;
            const std::string blocked = inTheWay(path);
            if (blocked.empty()) return path;
            if (path == own) why = own + " " + blocked;
        }
    }

    void written(const std::string& path) { m_written.insert(path); }
    bool overwrite() const { return m_overwrite; }

private:
    // Why `path` (or its partial file) cannot be written, or empty.
    std::string inTheWay(const std::string& path) const {
        if (isInput(path) || isInput(path + kPartialSuffix)) return "is one of the inputs";
        if (m_written.count(path)) return "was written by this run";
        struct stat st;
        if (!m_overwrite && lstat(path.c_str(), &st) == 0)
            return "exists (--overwrite replaces it)";
        return std::string();
    }

    bool m_overwrite;
    std::set<std::pair<dev_t, ino_t>> m_inputs;
    std::set<std::string> m_planned;
    std::set<std::string> m_written;
};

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
// left in the output folder: only regular files of this user that no running writer holds (a
// run writing into the same folder now keeps its own), and never one of the inputs.
void removeStaleParts(const std::string& dir, const OutputNames& names) {
    constexpr long kStaleSeconds = 10 * 60;  // where the file system has no locks
    DIR* folder = opendir(dir.c_str());
    if (!folder) return;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        auto endsWith = [&name](const std::string& tail) {
            return name.size() >= tail.size() &&
                   name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
        };
        if (!endsWith(std::string("_corrected.jpg") + kPartialSuffix) &&
            !endsWith(std::string("_corrected.png") + kPartialSuffix))
            continue;
        const std::string path = dir + "/" + name;
        if (!names.isInput(path)) removeAbandonedPart(path, kStaleSeconds);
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
    bool large = false, overwrite = false, compare = false;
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
        } else if (arg == "--overwrite") {
            overwrite = true;
        } else if (arg == "--compare") {
            compare = true;
        } else if (arg == "--help" || arg == "-h") {
            std::printf(
                "usage: %s [--out DIR] [--preset FILE] [--threads N] [--large] [--overwrite] "
                "[--compare] [--] [FILE...]\n"
                "Corrects JPEG, PNG or PPM photographs (8 or 16 bits; generated ones of 1, 4 "
                "and 15 megapixels, saved as JPEG and read back, when none is given, and 59 "
                "with --large), turned upright from their EXIF orientation, and writes "
                "DIR/<name>_corrected.jpg, or .png for 16-bit images; inputs with the same name "
                "get <name>-2, <name>-3, ..., and so does an output whose name is taken by an "
                "input or an existing file (--overwrite replaces existing files that are not "
                "inputs); each such change is said. A picture narrower or lower than %d pixels "
                "is too small to analyse and is written unchanged. The correction is the preset "
                "FILE, by default %s beside the program. The engine uses N threads, by default "
                "one per core. Each line gives the times and MP/s of reading, analysing, "
                "correcting and writing, and what they added to the resident memory at most (MB "
                "and as a multiple of the image's RGB samples); --compare adds the times and "
                "ratios of vips sharpen, vips load+save of the same file and ImageMagick "
                "-auto-level -auto-gamma on the same image in the same run. A file that cannot "
                "be read or corrected is named with the reason and the others go on; the exit "
                "status is 1 when any failed. \"--\" ends the options (a file named -h is given "
                "as ./-h).\n",
                argv[0], kSmallestAnalysedSide, kDefaultPresetName);
            return 0;
        } else {
            return usageError(argv[0], "unknown option " + arg);
        }
    }
    if (inputs.empty()) {
        inputs.push_back({"generated1280x800", "", 1280, 800});
        inputs.push_back({"generated2560x1600", "", 2560, 1600});
        inputs.push_back({"generated5120x2880", "", 5120, 2880});
        if (large) inputs.push_back({"generated10240x5760", "", 10240, 5760});
    }
    uniqueNames(inputs);
    OutputNames names(inputs, overwrite);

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
    removeStaleParts(outDir, names);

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

    // The peers run only when asked for, with as many threads as the engine.
    const std::string vips = compare ? findOnPath("vips") : std::string();
    const std::string convert = compare ? findOnPath("convert") : std::string();
    bool generated = false;
    for (const Input& in : inputs) generated = generated || in.path.empty();
    // The temporary folder holds the generated images' JPEG files and the peers' files.
    std::string tempDir;
    if (generated || !vips.empty() || !convert.empty()) {
        if (!vips.empty()) setenv("VIPS_CONCURRENCY", std::to_string(threads).c_str(), 1);
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lmv_correct.XXXXXX";
        if (mkdtemp(pattern.data())) tempDir = pattern;
    }
    const bool havePeers = !tempDir.empty() && (!vips.empty() || !convert.empty());
    std::printf("threads %d, correction %s (analysis flags 0x%x)%s\n", threads, presetPath.c_str(),
                analysisFlags(param),
                !compare          ? ""
                : vips.empty()    ? ", vips not installed"
                : tempDir.empty() ? ", no comparison: no temporary folder"
                                  : ", compared with vips sharpen");

    int failures = 0;
    std::printf("%-24s %11s %4s %8s %10s %6s %9s %6s %8s %8s %5s", "image", "size", "bits",
                "read ms", "analyse ms", "MP/s", "apply ms", "MP/s", "write ms", "peak MB", "xRGB");
    if (compare)
        std::printf(" %8s %5s %8s %5s %8s %5s", "sharpen", "ratio", "ld+save", "ratio", "IM ms",
                    "ratio");
    std::printf("  %s\n", "output");
    // One input: read, correct, write and measure; false when it failed (the reason is printed
    // with its name). Whatever goes wrong with one, the next is processed.
    auto correctOne = [&](const Input& in) -> bool {
        BenchImage image;
        std::string error;
        // The file the peers read: the input itself, or the generated image saved as JPEG.
        std::string file = in.path;
        if (in.path.empty()) {
            if (tempDir.empty()) {
                image = generateImage(in.width, in.height, static_cast<unsigned>(in.width));
            } else {
                file = tempDir + "/" + in.name + ".jpg";
                if (!writeImage(file,
                                generateImage(in.width, in.height, static_cast<unsigned>(in.width)),
                                error)) {
                    std::fprintf(stderr, "%s: %s\n", file.c_str(), error.c_str());
                    return false;
                }
            }
        }
        // The generated image's file lasts as long as the image's turn.
        struct RemoveFile {
            std::string path;
            ~RemoveFile() {
                if (!path.empty()) std::remove(path.c_str());
            }
        } generatedFile{in.path.empty() ? file : std::string()};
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
        std::string renamed;
        const std::string out = names.choose(
            in, outDir, image.bits == 16 ? "_corrected.png" : "_corrected.jpg", renamed);
        t0 = Clock::now();
        if (!writeImage(out, image, error, names.overwrite())) {
            std::fprintf(stderr, "%s: %s\n", out.c_str(), error.c_str());
            return false;
        }
        const double writeMs = msSince(t0);
        names.written(out);
        // What the image's read, correction and write added to the resident memory at most.
        const double peakMB = peakPerImage ? statusMB("VmHWM") - baseMB : peakMemoryMB();

        // The peers, after our own run so that they do not count in its peak.
        const double sharpenMs =
            havePeers && !vips.empty() ? vipsSharpenMs(vips, tempDir, image) : -1.0;
        const double loadSaveMs =
            havePeers && !vips.empty() && !file.empty()
                ? vipsLoadSaveMs(
                      vips, file,
                      tempDir + (image.bits == 16 ? "/vips_out.png" : "/vips_out.jpg[Q=92]"))
                : -1.0;
        const double magickMs =
            havePeers && !convert.empty() ? magickCorrectMs(convert, tempDir, image) : -1.0;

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
        std::printf("%-24s %5dx%-5d %4d %8s %10.1f %6.1f %9.1f %6.1f %8.1f %8.1f %5.2f",
                    in.name.c_str(), image.width, image.height, image.bits, readText, t.analyseMs,
                    megapixelsPerSecond(image, t.analyseMs), t.applyMs,
                    megapixelsPerSecond(image, t.applyMs), writeMs, peakMB, peakMB / rgbMB);
        if (compare)
            std::printf(" %8s %5s %8s %5s %8s %5s", sharpenText, sharpenRatio, loadText, loadRatio,
                        magickText, magickRatio);
        std::printf("  %s\n", out.c_str());
        if (!renamed.empty()) std::printf("  %s: written as %s\n", renamed.c_str(), out.c_str());
        if (t.tooSmall)
            std::printf(
                "  not corrected: %d x %d is too small to analyse (it needs %d pixels on each "
                "side); written unchanged\n",
                image.width, image.height, kSmallestAnalysedSide);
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
    if (!tempDir.empty()) rmdir(tempDir.c_str());
    if (compare)
        std::printf(
            "ratios of the same image in the same run: (analyse + apply) / vips sharpen, (read "
            "+ write) / vips load+save of the same file, (analyse + apply) / ImageMagick "
            "-auto-level -auto-gamma; ");
    std::printf(
        "peak: what each image's read, correction and write added to the resident memory at "
        "most; process peak %.1f MB\n",
        peakMemoryMB());
    LMV_DestroyEngine(engine);
    return failures ? 1 : 0;
}
