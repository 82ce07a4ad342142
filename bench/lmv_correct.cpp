// Analyses and corrects the photographs named on the command line (or generated ones, saved as
// JPEG and read back) with the default correction (the preset file beside the program), writes
// the corrected copies and prints the speed of each step and the peak memory of each image.
// Several images are corrected at once within a memory budget. With --compare it also times
// the peers in the same run: vips sharpening, vips loading and saving the file, and
// ImageMagick's automatic correction of each image, and vips sharpening over the whole batch.
//
//   lmv_correct [--out DIR] [--preset FILE] [--threads N] [--jobs N] [--memory MB] [--large]
//               [--overwrite] [--compare] [--] [FILE...]
#include <dirent.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AllocatorTrim.h"
#include "LumoraPro.h"
#include "bench_correct.h"
#include "bench_image_io.h"
#include "bench_process.h"

extern char** environ;

using lmv::kSystemAllocator;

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

constexpr const char* kTempPrefix = "lmv_correct.";
constexpr const char* kTempOwner = ".owner";

// Empties and removes one of our temporary folders: only its regular files and links go; a
// folder in it keeps it.
void removeTempFolder(const std::string& dir) {
    if (DIR* folder = opendir(dir.c_str())) {
        while (const dirent* entry = readdir(folder)) {
            const std::string path = dir + "/" + entry->d_name;
            struct stat st;
            if (lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(path.c_str());
        }
        closedir(folder);
    }
    rmdir(dir.c_str());
}

// A temporary folder of ours whose run is gone (killed or stopped): nobody holds its owner
// file's lock, or it has none and is older than a run takes to lock it.
void removeStaleTempFolders(const std::string& base) {
    constexpr long kStaleSeconds = 10 * 60;  // where the file system has no locks
    DIR* folder = opendir(base.c_str());
    if (!folder) return;
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.compare(0, std::strlen(kTempPrefix), kTempPrefix) != 0) continue;
        const std::string dir = base + "/" + name;
        struct stat st;
        if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) continue;
        const std::string owner = dir + "/" + kTempOwner;
        if (removeAbandonedPart(owner, kStaleSeconds) ||
            (access(owner.c_str(), F_OK) != 0 && time(nullptr) - st.st_mtime > kStaleSeconds))
            stale.push_back(dir);
    }
    closedir(folder);
    for (const std::string& dir : stale) removeTempFolder(dir);
}

// Makes the run's temporary folder in `base`, owned by this run for as long as the returned
// descriptor stays open; an empty path when it cannot be made.
std::string makeTempFolder(const std::string& base, int& ownerFd) {
    std::string pattern = base + "/" + kTempPrefix + "XXXXXX";
    if (!mkdtemp(pattern.data())) return std::string();
    ownerFd = openLockedPart(pattern + "/" + kTempOwner);
    return pattern;
}

// Refuses a command line that does not follow the usage, with status 2.
int usageError(const char* program, const std::string& why) {
    std::fprintf(stderr, "%s: %s (%s --help shows the usage)\n", program, why.c_str(), program);
    return 2;
}

// Bytes an image takes while it is read, corrected and written: per byte of its samples (the
// picture, the dynamic-range model's copy, the correction's planes, the encoder's rows), and
// the noise removal's least working memory (measured: 83 MB for 4 MP, 137 MB for 15 MP).
constexpr double kImageBytesPerSample = 3.0;
constexpr size_t kImageFixedBytes = size_t{64} << 20;

// The memory budget of the images in flight when none is given: half of what the system has
// available, or 2 GiB when that cannot be read.
size_t defaultBudget() {
    FILE* f = std::fopen("/proc/meminfo", "r");
    double kb = -1;
    if (f) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "MemAvailable: %lf kB", &kb) == 1) break;
        std::fclose(f);
    }
    if (kb <= 0) return size_t{2} << 30;
    return std::max<size_t>(size_t{256} << 20, static_cast<size_t>(kb * 1024.0 / 2));
}

// What correcting the input takes in memory, from its header; SIZE_MAX when the header does
// not say (it then runs alone).
size_t imageBytes(const Input& in) {
    int width = in.width, height = in.height, bits = 8;
    if (!in.path.empty() && !peekImageSize(in.path, width, height, bits)) return SIZE_MAX;
    return kImageFixedBytes +
           static_cast<size_t>(kImageBytesPerSample * static_cast<double>(width) * height * 3 *
                               (bits == 16 ? 2 : 1));
}

// The load average of the last minute, as the kernel gives it, or "?".
std::string loadAverage() {
    FILE* f = std::fopen("/proc/loadavg", "r");
    double load = -1;
    if (f) {
        if (std::fscanf(f, "%lf", &load) != 1) load = -1;
        std::fclose(f);
    }
    if (load < 0) return "?";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", load);
    return text;
}

// Milliseconds that `vips sharpen` takes over the files (each saved as a JPEG in `dir` and
// removed), `wide` of them at once, or a negative value when one fails.
double vipsSharpenBatchMs(const std::string& vips, const std::string& dir,
                          const std::vector<std::string>& files, int wide) {
    const auto t0 = Clock::now();
    std::set<pid_t> running;
    bool ok = true;
    auto reap = [&]() {
        int status = 0;
        const pid_t pid = wait(&status);
        if (pid <= 0) {
            running.clear();
            ok = false;
            return;
        }
        running.erase(pid);
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    for (size_t i = 0; i < files.size(); ++i) {
        while (static_cast<int>(running.size()) >= std::max(wide, 1)) reap();
        const std::string out = dir + "/batch_" + std::to_string(i) + ".jpg";
        const std::vector<std::string> args = {vips, "sharpen", files[i], out + "[Q=92]"};
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            ok = false;
            break;
        }
        running.insert(pid);
    }
    while (!running.empty()) reap();
    const double ms = msSince(t0);
    for (size_t i = 0; i < files.size(); ++i)
        std::remove((dir + "/batch_" + std::to_string(i) + ".jpg").c_str());
    return ok ? ms : -1.0;
}

}  // namespace

int main(int argc, char** argv) {
    // Freed pictures go back to the system: blocks of 1 MiB and more are mapped on their own,
    // and the allocator never raises that bound after freeing one, which would keep each
    // arena's freed pictures and let the resident memory grow with the files corrected.
    if (kSystemAllocator) {
        mallopt(M_MMAP_THRESHOLD, 1 << 20);
        mallopt(M_TRIM_THRESHOLD, 1 << 20);
    }
    std::string outDir = "corrected";
    std::string presetPath = defaultPresetPath();
    int threadOption = 0, jobOption = 0;
    size_t memoryOption = 0;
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
        const bool takesValue = arg == "--out" || arg == "--preset" || arg == "--threads" ||
                                arg == "--jobs" || arg == "--memory";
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
        } else if (arg == "--jobs" || arg == "--memory") {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (!end || *end || n <= 0 || n > (arg == "--jobs" ? 4096 : 1L << 24))
                return usageError(argv[0], arg + " takes a positive number, not " + argv[i]);
            if (arg == "--jobs")
                jobOption = int(n);
            else
                memoryOption = static_cast<size_t>(n) << 20;
        } else if (arg == "--large") {
            large = true;
        } else if (arg == "--overwrite") {
            overwrite = true;
        } else if (arg == "--compare") {
            compare = true;
        } else if (arg == "--help" || arg == "-h") {
            std::printf(
                "usage: %s [--out DIR] [--preset FILE] [--threads N] [--jobs N] [--memory MB] "
                "[--large] [--overwrite] [--compare] [--] [FILE...]\n"
                "Corrects JPEG, PNG or PPM photographs (8 or 16 bits; generated ones of 1, 4 "
                "and 15 megapixels, saved as JPEG and read back, when none is given, and 59 "
                "with --large), turned upright from their EXIF orientation, and writes "
                "DIR/<name>_corrected.jpg, or .png for 16-bit images; inputs with the same name "
                "get <name>-2, <name>-3, ..., and so does an output whose name is taken by an "
                "input or an existing file (--overwrite replaces existing files that are not "
                "inputs); each such change is said. A picture narrower or lower than %d pixels "
                "is too small to analyse and is written unchanged. The correction is the preset "
                "FILE, by default %s beside the program. The engine uses N threads, by default "
                "one per core. Up to --jobs images are corrected at once (by default as many as "
                "the engine has threads) while what they need stays within --memory MB (by "
                "default half of the available memory); one always runs, and the lines come in "
                "the order of the inputs. Each line gives the times and MP/s of reading, "
                "analysing, "
                "correcting and writing, and what they added to the resident memory at most (MB "
                "and as a multiple of the image's RGB samples, measured when one image is "
                "corrected "
                "at a time); --compare adds the times and "
                "ratios of vips sharpen, vips load+save of the same file and ImageMagick "
                "-auto-level -auto-gamma on the same image in the same run, run after the whole "
                "batch, "
                "and the batch's time against vips sharpen over the same files one after the "
                "other and as many at once as the engine has threads. A file that cannot "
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
    const char* tmp = std::getenv("TMPDIR");
    const std::string tempBase = tmp && *tmp ? tmp : "/tmp";
    removeStaleTempFolders(tempBase);
    std::string tempDir;
    int tempOwnerFd = -1;
    if (generated || !vips.empty() || !convert.empty()) {
        if (!vips.empty()) setenv("VIPS_CONCURRENCY", std::to_string(threads).c_str(), 1);
        tempDir = makeTempFolder(tempBase, tempOwnerFd);
    }
    const bool havePeers = !tempDir.empty() && (!vips.empty() || !convert.empty());
    std::printf("threads %d, correction %s (analysis flags 0x%x)%s\n", threads, presetPath.c_str(),
                analysisFlags(param),
                !compare          ? ""
                : vips.empty()    ? ", vips not installed"
                : tempDir.empty() ? ", no comparison: no temporary folder"
                                  : ", compared with vips sharpen");

    // Images at once: each needs about imageBytes() while it is read, corrected and written;
    // they are taken in the order given while what the images in
    // flight need stays within the budget, and one is always in flight.
    const size_t budget = memoryOption > 0 ? memoryOption : defaultBudget();
    const int jobs = std::max(
        1, std::min<int>(jobOption > 0 ? jobOption : threads, static_cast<int>(inputs.size())));
    std::vector<LMVENGINE*> engines(static_cast<size_t>(jobs), nullptr);
    engines[0] = engine;
    for (int k = 1; k < jobs; ++k) {
        engines[k] = LMV_CreateEngine();
        if (!engines[k] ||
            !loadModels(engines[k], param, libraryDirBesideProgram(), presetError, dynamic)) {
            std::fprintf(stderr, "cannot create the correction engine of image slot %d%s%s\n",
                         k + 1, engines[k] ? ": " : "", engines[k] ? presetError.c_str() : "");
            for (LMVENGINE* e : engines) LMV_DestroyEngine(e);
            return 1;
        }
        LMV_SetEngineThreadCount(engines[k], threads);
    }
    // Each image's resident peak is measured only when it is alone in flight.
    const bool peakPerImage = jobs == 1;
    std::printf("%d image%s at once within %.0f MB\n", jobs, jobs == 1 ? "" : "s",
                static_cast<double>(budget) / (1024.0 * 1024.0));

    std::printf("%-24s %11s %4s %8s %10s %6s %9s %6s %8s %8s %5s", "image", "size", "bits",
                "read ms", "analyse ms", "MP/s", "apply ms", "MP/s", "write ms", "peak MB", "xRGB");
    if (compare)
        std::printf(" %8s %5s %8s %5s %8s %5s", "sharpen", "ratio", "ld+save", "ratio", "IM ms",
                    "ratio");
    std::printf("  %s\n", "output");
    std::fflush(stdout);

    // What one input's turn measured, and the text it prints.
    struct Result {
        bool ok = false;
        std::string file;  // the file the peers read: the input, or the generated image's JPEG
        int width = 0, height = 0, bits = 8;
        double readMs = -1, writeMs = 0, peakMB = -1;
        CorrectionTiming timing;
        std::string out, renamed, errors;
    };
    std::vector<Result> results(inputs.size());
    std::mutex mutex;  // guards the names, the budget, the results and the printing
    std::condition_variable changed;

    // The generated image's file lasts as long as its turn, or with --compare until its peers
    // have run.
    std::vector<std::string> generatedFiles;
    // One input: read, correct, write and measure; false when it failed (the reason is in its
    // errors). Whatever goes wrong with one, the others are processed.
    auto correctOne = [&](const Input& in, LMVENGINE* slotEngine, Result& r) -> bool {
        BenchImage image;
        std::string error;
        r.file = in.path;
        if (in.path.empty()) {
            if (tempDir.empty()) {
                image = generateImage(in.width, in.height, static_cast<unsigned>(in.width));
            } else {
                r.file = tempDir + "/" + in.name + ".jpg";
                if (!writeImage(r.file,
                                generateImage(in.width, in.height, static_cast<unsigned>(in.width)),
                                error)) {
                    r.errors += r.file + ": " + error + "\n";
                    return false;
                }
            }
        }
        const double baseMB = peakPerImage && resetResidentPeak() ? statusMB("VmRSS") : -1.0;
        auto t0 = Clock::now();
        if (!r.file.empty() && !readImage(r.file, image, error)) {
            r.errors += r.file + ": " + error + "\n";
            return false;
        }
        r.readMs = r.file.empty() ? -1.0 : msSince(t0);
        r.width = image.width;
        r.height = image.height;
        r.bits = image.bits;
        if (!correctImage(slotEngine, image, param, r.timing, error, dynamic)) {
            r.errors += (r.file.empty() ? in.name : r.file) + ": " + error + "\n";
            return false;
        }
        const char* suffix = image.bits == 16 ? "_corrected.png" : "_corrected.jpg";
        {
            // The name is chosen and taken at once, so that two images in flight never get
            // the same one.
            std::lock_guard<std::mutex> lock(mutex);
            r.out = names.choose(in, outDir, suffix, r.renamed);
            names.written(r.out);
        }
        t0 = Clock::now();
        if (!writeImage(r.out, image, error, names.overwrite())) {
            r.errors += r.out + ": " + error + "\n";
            r.out.clear();
            return false;
        }
        r.writeMs = msSince(t0);
        // What the image's read, correction and write added to the resident memory at most.
        if (baseMB >= 0) r.peakMB = statusMB("VmHWM") - baseMB;
        return true;
    };

    auto number = [](double value, bool ratio) {
        char text[32];
        if (value > 0)
            std::snprintf(text, sizeof text, ratio ? "%.2f" : "%.1f", value);
        else
            std::snprintf(text, sizeof text, "-");
        return std::string(text);
    };
    // The line of a corrected input and the lines under it; the peers' columns with --compare.
    auto print = [&](const Input& in, const Result& r, double sharpenMs, double loadSaveMs,
                     double magickMs) {
        if (!r.ok) {
            std::fputs(r.errors.c_str(), stderr);
            std::fflush(stderr);
            return;
        }
        const CorrectionTiming& t = r.timing;
        const double ours = t.analyseMs + t.applyMs;
        const double megapixels = static_cast<double>(r.width) * r.height / 1e6;
        auto perSecond = [&](double ms) { return ms > 0 ? megapixels / (ms / 1000.0) : 0.0; };
        // Peak memory as a multiple of the image's RGB samples.
        const double rgbMB = megapixels * 1e6 * 3 * (r.bits == 16 ? 2 : 1) / (1024.0 * 1024.0);
        std::printf("%-24s %5dx%-5d %4d %8s %10.1f %6.1f %9.1f %6.1f %8.1f %8s %5s",
                    in.name.c_str(), r.width, r.height, r.bits, number(r.readMs, false).c_str(),
                    t.analyseMs, perSecond(t.analyseMs), t.applyMs, perSecond(t.applyMs), r.writeMs,
                    number(r.peakMB, false).c_str(),
                    number(r.peakMB > 0 ? r.peakMB / rgbMB : -1, true).c_str());
        if (compare)
            std::printf(
                " %8s %5s %8s %5s %8s %5s", number(sharpenMs, false).c_str(),
                number(sharpenMs > 0 ? ours / sharpenMs : -1, true).c_str(),
                number(loadSaveMs, false).c_str(),
                number(loadSaveMs > 0 && r.readMs > 0 ? (r.readMs + r.writeMs) / loadSaveMs : -1,
                       true)
                    .c_str(),
                number(magickMs, false).c_str(),
                number(magickMs > 0 ? ours / magickMs : -1, true).c_str());
        std::printf("  %s\n", r.out.c_str());
        if (!r.renamed.empty())
            std::printf("  %s: written as %s\n", r.renamed.c_str(), r.out.c_str());
        if (t.tooSmall)
            std::printf(
                "  not corrected: %d x %d is too small to analyse (it needs %d pixels on each "
                "side); written unchanged\n",
                r.width, r.height, kSmallestAnalysedSide);
        if (t.coreStatus != 0)
            std::printf("  core correction skipped: %s\n", coreRefusal(t.coreStatus).c_str());
        if (t.applyStatus > 0)
            std::printf("  stage statuses 0x%08x (noise, core, face beautification, red eye)\n",
                        static_cast<unsigned>(t.applyStatus));
        std::fflush(stdout);
    };

    // The batch: each slot takes the next input in order; an input starts once the ones before
    // it have started and the budget holds it. Lines are printed in the order of the inputs,
    // each as soon as it and those before it are done (with --compare after the peers).
    const size_t count = inputs.size();
    size_t nextTaken = 0, nextStarted = 0, nextPrinted = 0, inFlightBytes = 0;
    int inFlight = 0;
    std::vector<char> done(count, 0);
    auto slot = [&](int k) {
        for (;;) {
            size_t i;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (nextTaken >= count) return;
                i = nextTaken++;
            }
            const Input& in = inputs[i];
            const size_t need = imageBytes(in);
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] {
                    return nextStarted == i && (inFlight == 0 || inFlightBytes + need <= budget);
                });
                ++nextStarted;
                ++inFlight;
                inFlightBytes += need;
            }
            changed.notify_all();
            Result& r = results[i];
            const std::string name = in.path.empty() ? in.name : in.path;
            try {
                r.ok = correctOne(in, engines[static_cast<size_t>(k)], r);
            } catch (const std::bad_alloc&) {
                r.errors += name + ": not enough memory\n";
            } catch (const std::exception& e) {
                r.errors += name + ": " + e.what() + "\n";
            }
            // What the image no longer needs goes back to the system before the next starts.
            lmv::trimAllocator();
            {
                std::lock_guard<std::mutex> lock(mutex);
                --inFlight;
                inFlightBytes -= need;
                done[i] = 1;
                if (in.path.empty() && !r.file.empty()) {
                    if (compare)
                        generatedFiles.push_back(r.file);
                    else
                        std::remove(r.file.c_str());
                }
                if (!compare)
                    for (; nextPrinted < count && done[nextPrinted]; ++nextPrinted)
                        print(inputs[nextPrinted], results[nextPrinted], -1, -1, -1);
            }
            changed.notify_all();
        }
    };
    const auto batchStart = Clock::now();
    {
        std::vector<std::thread> slots;
        for (int k = 1; k < jobs; ++k) slots.emplace_back(slot, k);
        slot(0);
        for (std::thread& t : slots) t.join();
    }
    const double batchMs = msSince(batchStart);
    int failures = 0;
    for (const Result& r : results) failures += r.ok ? 0 : 1;

    // The peers, after the whole batch so that they do not count in its time nor its peak.
    if (compare) {
        for (size_t i = 0; i < count; ++i) {
            const Result& r = results[i];
            double sharpenMs = -1, loadSaveMs = -1, magickMs = -1;
            BenchImage image;
            std::string error;
            if (r.ok && havePeers && !r.file.empty() && readImage(r.file, image, error)) {
                if (!vips.empty()) {
                    sharpenMs = vipsSharpenMs(vips, tempDir, image);
                    loadSaveMs = vipsLoadSaveMs(
                        vips, r.file,
                        tempDir + (image.bits == 16 ? "/vips_out.png" : "/vips_out.jpg[Q=92]"));
                }
                if (!convert.empty()) magickMs = magickCorrectMs(convert, tempDir, image);
            }
            print(inputs[i], r, sharpenMs, loadSaveMs, magickMs);
        }
        // The whole batch against vips sharpen over the same files, one after the other and
        // as many at once as the engine has threads.
        std::vector<std::string> files;
        for (const Result& r : results)
            if (r.ok && !r.file.empty()) files.push_back(r.file);
        if (havePeers && !vips.empty() && !files.empty()) {
            const double loop = vipsSharpenBatchMs(vips, tempDir, files, 1);
            const double wide = vipsSharpenBatchMs(vips, tempDir, files, threads);
            std::printf(
                "batch of %zu: %.1f ms; vips sharpen of the same files one after the other %s ms "
                "(ratio %s), %d at once %s ms (ratio %s); load %s\n",
                files.size(), batchMs, number(loop, false).c_str(),
                number(loop > 0 ? batchMs / loop : -1, true).c_str(), threads,
                number(wide, false).c_str(), number(wide > 0 ? batchMs / wide : -1, true).c_str(),
                loadAverage().c_str());
        }
        for (const std::string& file : generatedFiles) std::remove(file.c_str());
    }
    if (failures) std::fprintf(stderr, "%d of %zu inputs failed\n", failures, inputs.size());
    if (!tempDir.empty()) {
        std::remove((tempDir + "/" + kTempOwner).c_str());
        rmdir(tempDir.c_str());
    }
    if (tempOwnerFd >= 0) close(tempOwnerFd);
    std::printf("batch %.1f ms; ", batchMs);
    if (compare)
        std::printf(
            "ratios of the same image in the same run: (analyse + apply) / vips sharpen, (read "
            "+ write) / vips load+save of the same file, (analyse + apply) / ImageMagick "
            "-auto-level -auto-gamma; ");
    std::printf(
        "peak: what each image's read, correction and write added to the resident memory at "
        "most (measured with one image at a time); process peak %.1f MB\n",
        peakMemoryMB());
    for (LMVENGINE* e : engines) LMV_DestroyEngine(e);
    return failures ? 1 : 0;
}
