// Hostile files through the command-line corrector: its reader refuses each with the reason (or
// reads it) within a small memory budget, and a batch of them is processed to the end, each
// failure named, the good photograph corrected and the exit status telling that some failed.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../support/address_space_cap.h"
#include "../support/hostile_files.h"
#include "bench_image_io.h"

extern char** environ;

namespace {

using test_support::capAddressSpace;
using test_support::kSanitized;

struct Dir {
    std::string path;
    Dir() {
        char pattern[] = "/tmp/lmv_corrector_hostile_XXXXXX";
        path = mkdtemp(pattern) ? pattern : "";
    }
    ~Dir() { remove(); }
    void remove() const {
        const pid_t pid = fork();
        if (pid == 0) {
            execlp("rm", "rm", "-rf", path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid > 0) waitpid(pid, nullptr, 0);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
};

std::string fixture(const char* name) {
    return std::string(LMV_TEST_DATA_DIR) + "/malformed/" + name;
}

std::string readText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Case {
    std::string name;
    std::string path;
    std::string reason;  // empty: the file is read
    int width = 0, height = 0;
};

std::vector<Case> hostileCases(const Dir& dir) {
    std::vector<Case> cases = {
        {"tEXt chunk claiming 2 GB", fixture("png-text-chunk-claims-2gb.png"),
         "the file is truncated"},
        {"PNG with damaged rows", fixture("png-damaged-rows.png"), "damaged PNG file"},
        {"336-byte PNG of 1 x 65535", fixture("png-336-bytes-1x65535.png"), "", 1, 65535},
        {"19-byte P6 declaring 30000 x 30000", fixture("ppm-19-bytes-declares-30000x30000.ppm"),
         "exceeds the decoding limit"},
        {"P3 declaring 30000 x 30000", dir.file("huge-ascii.ppm"), "exceeds the decoding limit"},
        {"P6 declaring 10000 x 10000 in 19 bytes", dir.file("big.ppm"), "PPM file is truncated"},
        {"P3 declaring 10000 x 10000", dir.file("big-ascii.ppm"), "PPM file is truncated"},
        {"JPEG cut in half", fixture("jpeg-cut-in-half.jpg"), "the file is truncated"},
        {"JPEG scan cut short", fixture("jpeg-scan-cut-short-with-eoi.jpg"), "Corrupt JPEG data"},
        {"311-byte JPEG declaring 16384 x 16384",
         fixture("jpeg-311-bytes-declares-16384x16384.jpg"),
         "311 bytes cannot hold the 16384 x 16384 picture"},
        {"JPEG header declaring 65500 x 65500", dir.file("huge.jpg"), "exceeds the decoding limit"},
        {"arithmetic-coded JPEG declaring 6000 x 6000", dir.file("arithmetic.jpg"),
         "the file is truncated"},
        {"PNG header declaring 65535 x 65535", dir.file("huge.png"), "exceeds the decoding limit"},
        {"JPEG cut in its scan", fixture("jpeg-cut-in-scan-without-eoi.jpg"),
         "the file is truncated"},
        {"BMP", fixture("bmp-292-bytes-declares-16136x14086.bmp"), "a BMP file"},
        {"HEIC grid canvas of 30000 x 30000", fixture("heic-grid-64x48-canvas-30000x30000.heic"),
         "not a JPEG, PNG or PPM file"},
        {"HEIC grid of 20 x 14 decoding to 34324 x 2574",
         fixture("heic-grid-20x14-decodes-34324x2574.heic"), "not a JPEG, PNG or PPM file"},
        {"HEIC tile of 25991 x 33234", fixture("heic-tile-25991x33234-in-44x1610-grid.heic"),
         "not a JPEG, PNG or PPM file"},
        {"empty file", dir.file("empty.jpg"), "an empty file"},
        {"progressive JPEG of 101 scans", dir.file("scans-101.jpg"),
         "the file has more than 100 scans"},
        {"progressive JPEG of 100 scans", dir.file("scans-100.jpg"), "", 64, 48},
    };
    hostile::writeProgressiveJpeg(dir.file("scans-101.jpg"), 64, 48, 101);
    hostile::writeProgressiveJpeg(dir.file("scans-100.jpg"), 64, 48, 100);
    hostile::writeBytes(dir.file("huge-ascii.ppm"), "P3 30000 30000 255\n0 0 0\n");
    hostile::writeBytes(dir.file("big.ppm"), "P6 10000 10000 255\n");
    hostile::writeBytes(dir.file("big-ascii.ppm"), "P3 10000 10000 255\n0 0 0\n");
    hostile::writeJpegDeclaring(dir.file("huge.jpg"), 65500, 65500);
    hostile::writeJpegDeclaring(dir.file("arithmetic.jpg"), 6000, 6000, true);
    hostile::writePngDeclaring(dir.file("huge.png"), 65535, 65535);
    hostile::writeBytes(dir.file("empty.jpg"), "");
    for (const hostile::Entry& e : hostile::specialEntries(dir.path))
        cases.push_back({e.name, e.path, "cannot open: " + e.reason + ", not a file"});
    return cases;
}

// Runs the corrector with `args`; its standard error goes to `errors`. The exit status, or
// 128 + the signal that ended it.
int runCorrector(const std::vector<std::string>& args, const std::string& errors) {
    std::vector<char*> argv{const_cast<char*>(LMV_CORRECT)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, LMV_CORRECT, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void writeGoodPpm(const std::string& path) {
    std::string px;
    for (int i = 0; i < 64 * 48; ++i) px += std::string("\x60\x80\xa0", 3);
    hostile::writeBytes(path, "P6 64 48 255\n" + px);
}

// The child's side of a read: 0 when the answer is right and within the budget.
int boundedRead(const Case& c) {
    alarm(20);  // a read that blocks fails the test instead of hanging it
    mallopt(M_ARENA_MAX, 1);
    if (!kSanitized) capAddressSpace(size_t(160) << 20);
    const bool measured = hostile::resetResidentPeak();
    const double before = hostile::statusMB("VmHWM");
    BenchImage image;
    std::string error;
    const bool read = readImage(c.path, image, error);
    const double grew = hostile::statusMB("VmHWM") - before;
    bool ok = c.reason.empty() ? read && image.width == c.width && image.height == c.height
                               : !read && error.find(c.reason) != std::string::npos;
    if (!ok) std::fprintf(stderr, "got \"%s\"\n", error.c_str());
    if (measured && !kSanitized && grew > 8) {
        std::fprintf(stderr, "resident peak grew by %.1f MB\n", grew);
        ok = false;
    }
    std::fflush(stderr);
    return ok ? 0 : 1;
}

}  // namespace

// Each hostile file read in a child whose address space is capped at what is mapped plus 160 MB:
// the refusal names the reason (no allocation of the declared size happens first), and the
// resident peak grows by a few megabytes at most.
TEST(CorrectorHostileDeathTest, EachFileIsRefusedOrReadWithinBudget) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Dir dir;
    for (const Case& c : hostileCases(dir)) {
        SCOPED_TRACE(c.name);
        // The child runs the test from its start and made a folder of its own: it removes it.
        EXPECT_EXIT(
            {
                const int status = boundedRead(c);
                dir.remove();
                std::_Exit(status);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// A batch of every hostile file around one good photograph: the run goes to the end, names each
// failed file with its reason, corrects the good one and exits 1 (not by a signal).
TEST(CorrectorHostile, BatchGoesOnPastEveryFailure) {
    Dir dir;
    const std::vector<Case> cases = hostileCases(dir);
    writeGoodPpm(dir.file("good.ppm"));
    std::vector<std::string> args{"--out", dir.file("out")};
    for (const Case& c : cases)
        if (!c.reason.empty()) args.push_back(c.path);
    args.push_back(dir.file("good.ppm"));
    const std::string errors = dir.file("errors.txt");
    EXPECT_EQ(runCorrector(args, errors), 1);
    const std::string text = readText(errors);
    for (const Case& c : cases) {
        if (c.reason.empty()) continue;
        EXPECT_NE(text.find(c.path + ": "), std::string::npos) << c.name << "\n" << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << c.name << "\n" << text;
    }
    EXPECT_EQ(access(dir.file("out/good_corrected.jpg").c_str(), R_OK), 0) << text;
}

// The usual conventions: "--" ends the options, so "-h" after it is a file; ./-h is a file too;
// an unknown option or a missing value is refused with status 2; -h alone is the help.
TEST(CorrectorHostile, ArgumentsFollowTheConventions) {
    Dir dir;
    writeGoodPpm(dir.file("-h"));
    const std::string errors = dir.file("errors.txt");
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    EXPECT_EQ(runCorrector({"--out", "out1", "--", "-h"}, errors), 0) << readText(errors);
    EXPECT_EQ(access(dir.file("out1/-h_corrected.jpg").c_str(), R_OK), 0);
    EXPECT_EQ(runCorrector({"--out", "out2", "./-h"}, errors), 0) << readText(errors);
    EXPECT_EQ(access(dir.file("out2/-h_corrected.jpg").c_str(), R_OK), 0);
    EXPECT_EQ(runCorrector({"--out", "out3", "--bogus", "./-h"}, errors), 2);
    EXPECT_NE(readText(errors).find("unknown option --bogus"), std::string::npos);
    EXPECT_EQ(access(dir.file("out3").c_str(), F_OK), -1);
    EXPECT_EQ(runCorrector({"--threads", "many", "./-h"}, errors), 2);
    EXPECT_EQ(runCorrector({"./-h", "--out"}, errors), 2);
    EXPECT_EQ(runCorrector({"-h"}, errors), 0);
    ASSERT_EQ(chdir("/"), 0);
}

// A partial output that an interrupted run left in the output folder is removed at the next
// start, however fresh, when no running writer holds it; one held by a live writer, one given
// as an input and other files stay.
TEST(CorrectorHostile, LeftoverPartialOutputsAreRemovedAtStart) {
    Dir dir;
    ASSERT_EQ(mkdir(dir.file("out").c_str(), 0755), 0);
    const std::string stale = dir.file("out/old_corrected.jpg.part");
    const std::string fresh = dir.file("out/new_corrected.png.part");
    const std::string held = dir.file("out/busy_corrected.jpg.part");
    const std::string input = dir.file("out/given_corrected.jpg.part");
    const std::string other = dir.file("out/notes.part");
    for (const std::string& p : {stale, fresh, held, other}) hostile::writeBytes(p, "partial");
    writeGoodPpm(input);
    const std::string old =
        "touch -d '2 hours ago' '" + stale + "' '" + other + "' '" + input + "'";
    ASSERT_EQ(std::system(old.c_str()), 0);
    // A run writing there now holds its partial file's lock.
    const int lock = open(held.c_str(), O_RDONLY);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    writeGoodPpm(dir.file("good.ppm"));
    EXPECT_EQ(
        runCorrector({"--out", dir.file("out"), dir.file("good.ppm"), input}, dir.file("e.txt")), 0)
        << readText(dir.file("e.txt"));
    close(lock);
    EXPECT_EQ(access(stale.c_str(), F_OK), -1);
    EXPECT_EQ(access(fresh.c_str(), F_OK), -1);
    EXPECT_EQ(access(held.c_str(), F_OK), 0);
    EXPECT_EQ(access(input.c_str(), F_OK), 0);
    EXPECT_EQ(access(other.c_str(), F_OK), 0);
    EXPECT_EQ(access(dir.file("out/given_corrected.jpg_corrected.jpg").c_str(), F_OK), 0);
}

// A run killed while it writes leaves its partial output; the next run, started at once,
// removes it.
namespace {

// Runs the corrector with `args` and the environment `env` (its output to /dev/null) and kills
// it the moment `seen` holds: `watched` is looked at whenever something is made in it, and every
// 100 ms. False when the run ended first.
bool killCorrectorWhen(const std::vector<std::string>& args, char* const* env,
                       const std::string& watched, const std::function<bool()>& seen) {
    std::vector<char*> argv{const_cast<char*>(LMV_CORRECT)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch >= 0) inotify_add_watch(watch, watched.c_str(), IN_CREATE);
    pid_t pid = -1;
    const bool spawned = posix_spawn(&pid, LMV_CORRECT, &actions, nullptr, argv.data(), env) == 0;
    posix_spawn_file_actions_destroy(&actions);
    bool caught = false;
    for (int turn = 0; spawned && turn < 600 && !caught; ++turn) {
        if (seen()) {
            kill(pid, SIGKILL);
            caught = true;
        } else if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            break;
        } else {
            // Until something is made in the folder, or a while passed to look at the run.
            pollfd ready{watch, POLLIN, 0};
            if (poll(&ready, 1, 100) > 0) {
                char events[4096];
                while (read(watch, events, sizeof events) > 0) {
                }
            }
        }
    }
    if (watch >= 0) close(watch);
    if (spawned && pid > 0) {
        if (!caught) kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return caught;
}

}  // namespace

TEST(CorrectorHostile, PartialOutputOfAKilledRunIsRemovedByTheNext) {
    Dir dir;
    // Large and noisy, so that its write lasts long enough to be caught.
    std::string px(size_t(3000) * 2000 * 3, '\0');
    uint32_t seed = 12345;
    for (char& c : px) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    hostile::writeBytes(dir.file("big.ppm"), "P6 3000 2000 255\n" + px);
    const std::string part = dir.file("out/big_corrected.jpg.part");
    const std::string outDir = dir.file("out");
    ASSERT_EQ(mkdir(outDir.c_str(), 0755), 0);
    ASSERT_TRUE(killCorrectorWhen({"--out", outDir, dir.file("big.ppm")}, environ, outDir, [&] {
        return access(part.c_str(), F_OK) == 0;
    })) << "the run ended before its write was seen";
    ASSERT_EQ(access(part.c_str(), F_OK), 0) << "the killed run left no partial output";
    writeGoodPpm(dir.file("good.ppm"));
    EXPECT_EQ(runCorrector({"--out", outDir, dir.file("good.ppm")}, dir.file("e.txt")), 0);
    EXPECT_EQ(access(part.c_str(), F_OK), -1);
}

// The temporary folder of a killed run (its generated pictures inside) goes at the next run.
TEST(CorrectorHostile, TemporaryFolderOfAKilledRunIsRemovedByTheNext) {
    Dir dir;
    const std::string tmp = dir.file("tmp");
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    const std::string outDir = dir.file("out"), tmpVar = "TMPDIR=" + tmp;
    std::vector<char*> env{const_cast<char*>(tmpVar.c_str())};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TMPDIR=", 7) != 0) env.push_back(*e);
    env.push_back(nullptr);
    auto tempFolders = [&] {
        std::vector<std::string> found;
        if (DIR* d = opendir(tmp.c_str())) {
            while (const dirent* e = readdir(d))
                if (std::strncmp(e->d_name, "lmv_correct.", 12) == 0) found.push_back(e->d_name);
            closedir(d);
        }
        return found;
    };
    // Without inputs the run corrects generated pictures, written to its temporary folder.
    ASSERT_TRUE(killCorrectorWhen({"--out", outDir}, env.data(), tmp, [&] {
        const std::vector<std::string> folders = tempFolders();
        return !folders.empty() &&
               access((tmp + "/" + folders.front() + "/generated1280x800.jpg").c_str(), F_OK) == 0;
    })) << "the run ended before its temporary folder was seen";
    ASSERT_EQ(tempFolders().size(), 1u);

    writeGoodPpm(dir.file("good.ppm"));
    const std::string runWithTmp = tmpVar + " '" + std::string(LMV_CORRECT) + "' --out '" + outDir +
                                   "' '" + dir.file("good.ppm") + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(("env " + runWithTmp).c_str()), 0);
    EXPECT_TRUE(tempFolders().empty());
}
