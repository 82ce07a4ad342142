// The OpenGL dynamic delegate against the main-processor computation, on an X server of its
// own (Xvfb with Mesa). Skips, saying why, when no OpenGL context can be made here.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSettings>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CorrectionPipeline.h"
#include "DynamicTone.h"
#include "ProcessingDelegate.h"
#include "pipeline_support.h"

namespace {

// Starts Xvfb on a free display (it reports the number itself) and stops it again.
class XServer {
public:
    // Blocks until Xvfb has written its display number to a pipe or closed it, so on true the
    // server has a display to connect to. On false, `why` holds the text that the suite uses as
    // its skip reason.
    bool start(std::string* why) {
        if (access("/usr/bin/Xvfb", X_OK) != 0) {
            *why = "Xvfb is not installed (package xvfb)";
            return false;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            *why = "no pipe for Xvfb";
            return false;
        }
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) {
                dup2(devnull, 1);
                dup2(devnull, 2);
            }
            // The write end of the pipe stays open across execl, as pipe() sets no close-on-exec
            // flag, so Xvfb can write to the descriptor number given after -displayfd.
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24",
                  "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit skips the exit handlers and stream buffers copied
            // from the test process, and the closed pipe lets the parent's read end with no
            // number.
            _exit(127);
        }
        // The parent has to drop its write end before reading; otherwise the read loop would never
        // see end of file when the child dies, and the tests would hang.
        close(fds[1]);
        if (m_pid < 0) {
            close(fds[0]);
            *why = "cannot start Xvfb";
            return false;
        }
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) {
            *why = "Xvfb did not report a display";
            // The child was forked even though it gave no number, so it is ended and reaped here.
            stop();
            return false;
        }
        m_display = ":" + number;
        return true;
    }
    // Can be called repeatedly or after a failed start. The check on m_pid matters because kill()
    // with -1 would signal every process the user may signal; waitpid keeps no zombie behind.
    void stop() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }
    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

XServer gServer;
std::unique_ptr<QGuiApplication> gApp;
std::unique_ptr<ProcessingDelegateDynamic> gDelegate;
// Empty means the suite can run. Any text here makes SetUp skip each test of the fixture, and
// gDelegate may then be null.
std::string gSkipReason;
std::string gSettingsFolder;
// QGuiApplication keeps a reference to argc and uses argv for its whole life, so both have static
// storage instead of being locals of SetUpTestSuite.
int gArgc = 1;
char gArg0[] = "test_platform";
char* gArgv[] = {gArg0, nullptr};

class gldelegate_GL : public ::testing::Test {
protected:
    // Runs once for the suite, in a fixed order: server, environment, application, trial context,
    // delegate. Each step needs the one before it, and a failure leaves the reason in gSkipReason
    // and returns early.
    static void SetUpTestSuite() {
        gSkipReason.clear();
        // Qt allows one application object per process, so a second one can't be made beside an
        // existing one.
        if (QCoreApplication::instance()) {
            gSkipReason = "an application object of another kind exists in this process";
            return;
        }
        if (!gServer.start(&gSkipReason)) return;
        // Keep the software driver mapped after its last context goes, so that what it keeps
        // for the process stays attributable to it.
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
        // Both variables must be set before the QGuiApplication is constructed, because it picks
        // its platform plugin and connects to the display there.
        setenv("DISPLAY", gServer.display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        // Settings of this process go to a folder of its own.
        char folder[] = "/tmp/gldelegate-settings-XXXXXX";
        // mkdtemp replaces the X characters in `folder` with the name it made. If it fails,
        // gSettingsFolder stays empty and the teardown removes nothing.
        if (mkdtemp(folder)) {
            gSettingsFolder = folder;
            setenv("XDG_CONFIG_HOME", folder, 1);
        }
        gApp.reset(new QGuiApplication(gArgc, gArgv));
        QOffscreenSurface probeSurface;
        probeSurface.create();
        QOpenGLContext probe;
        QSurfaceFormat format;
        format.setVersion(4, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        probe.setFormat(format);
        if (!probeSurface.isValid() || !probe.create() || !probe.makeCurrent(&probeSurface)) {
            gSkipReason = "no OpenGL 4.3 context can be made on " + gServer.display();
            return;
        }
        // The trial context is released before it and its surface go out of scope, so the delegate
        // starts with no context current on this thread.
        probe.doneCurrent();
        gDelegate.reset(new ProcessingDelegateDynamic());
    }
    // Reverse order of the setup: the delegate goes while the application still exists, and the
    // application closes its display connection before the server is stopped, since losing the
    // server would end the process. It also copes with a setup that stopped halfway.
    static void TearDownTestSuite() {
        gDelegate.reset();
        gApp.reset();
        gServer.stop();
        if (!gSettingsFolder.empty())
            QDir(QString::fromStdString(gSettingsFolder)).removeRecursively();
        gSettingsFolder.clear();
    }
    void SetUp() override {
        if (!gSkipReason.empty()) GTEST_SKIP() << gSkipReason;
    }
};

// Repeatable tables in fixed point, where 65025 stands for 1.0. A curve has 9 knots of 6 values, a
// gain and an offset for each of 3 channels, so 54 in all; `global` holds one curve, `local` one
// for each of 256 nodes, and `fusion` one weight per node.
struct Tables {
    std::vector<int32_t> global, local, fusion;
    explicit Tables(unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> small(-0.06f, 0.06f);
        // The loops below only assign by index, so this call has to give the three vectors their
        // full size first.
        spy::identityTables(&global, &local, &fusion);
        for (int knot = 0; knot < 9; ++knot)
            for (int ch = 0; ch < 3; ++ch) {
                // Gains are 0.8, 0.85 and 0.9 for channels 0, 1 and 2; offsets grow with the knot
                // from 0 to 0.16. Differing channels make a swapped channel order show up.
                global[knot * 6 + ch * 2] = static_cast<int32_t>((0.8f + 0.05f * ch) * 65025);
                global[knot * 6 + ch * 2 + 1] = static_cast<int32_t>((0.02f * knot) * 65025);
            }
        // Each node strays from the global curve by up to 0.06, about 3901 units, so mixing up
        // nodes or local and global tables changes the result.
        for (int node = 0; node < 256; ++node)
            for (int i = 0; i < 54; ++i)
                local[node * 54 + i] = global[i] + static_cast<int32_t>(small(rng) * 65025);
        // The weight depends on the column alone: 0.3 in column 0 up to 0.7 in column 15, repeated
        // in all 16 rows. The display mode test relies on this ramp.
        for (int node = 0; node < 256; ++node)
            fusion[node] = static_cast<int32_t>((0.3f + 0.4f * (node % 16) / 15.0f) * 65025);
    }
};

// `b` must be at least as long as `a`, and `a` must not be empty, or the mean is a division by
// zero. Bytes are promoted to int before subtracting, so 3 - 5 gives 2 after abs and doesn't wrap.
int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, double* mean) {
    int worst = 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const int d = std::abs(a[i] - b[i]);
        worst = std::max(worst, d);
        sum += d;
    }
    *mean = sum / a.size();
    return worst;
}

TEST_F(gldelegate_GL, MatchesTheMainProcessor) {
    struct Case {
        int width, height, samples, strength, whiteBalance;
    } cases[] = {{96, 64, 4, 100, 100}, {80, 50, 3, 60, 100}, {64, 64, 4, 100, 30}};
    for (const Case& c : cases) {
        Tables t(static_cast<unsigned>(c.width));
        std::vector<uint8_t> cpu =
            spy::randomPixels(static_cast<size_t>(c.width) * c.height * c.samples, 3);
        // Copied before the main processor corrects `cpu` in place, so both paths start from the
        // same pixels.
        std::vector<uint8_t> gpu = cpu;
        LumoraImageTransfer im = makeLumoraImageTransfer(cpu.data(), 0, c.width, c.height,
                                                         c.width * c.samples, c.samples);
        ASSERT_TRUE(applyDynamicTables(im, t.global.data(), t.local.data(), t.fusion.data(),
                                       c.strength, false, c.whiteBalance));
        ASSERT_TRUE(gDelegate->processDynamic(
            gpu.data(), false, false, c.samples == 4, c.width, c.height, c.width * c.samples,
            t.global.data(), t.local.data(), t.fusion.data(), c.strength, c.whiteBalance));
        double mean = 0;
        EXPECT_LE(maxDifference(cpu, gpu, &mean), 6) << c.width << "x" << c.height;
        // A limit on the mean as well, because a shift of a few levels across the whole picture
        // would pass the maximum of 6.
        EXPECT_LT(mean, 1.0) << c.width << "x" << c.height;
    }
}

TEST_F(gldelegate_GL, SixteenBitMatches) {
    Tables t(7);
    const int w = 40, h = 30;
    std::vector<uint16_t> cpu(w * h * 4);
    std::mt19937 rng(9);
    for (auto& v : cpu) v = static_cast<uint16_t>(rng() & 0xFFFF);
    std::vector<uint16_t> gpu = cpu;
    // Row length and pixel size are in bytes here: 4 samples of 2 bytes give 8 per pixel and 320
    // per row.
    LumoraImageTransfer im =
        makeLumoraImageTransfer(reinterpret_cast<uint8_t*>(cpu.data()), 1, w, h, w * 8, 8);
    ASSERT_TRUE(
        applyDynamicTables(im, t.global.data(), t.local.data(), t.fusion.data(), 100, false, 100));
    ASSERT_TRUE(gDelegate->processDynamic(reinterpret_cast<uint8_t*>(gpu.data()), true, false, true,
                                          w, h, w * 8, t.global.data(), t.local.data(),
                                          t.fusion.data(), 100, 100));
    int worst = 0;
    for (size_t i = 0; i < cpu.size(); ++i) worst = std::max(worst, std::abs(cpu[i] - gpu[i]));
    // The 8-bit tolerance of 6 levels on the 16-bit scale: 65535 / 255 is 257, so 1542.
    EXPECT_LE(worst, 6 * 257);
}

TEST_F(gldelegate_GL, BGRWithPaddedRowsComesBackInPlace) {
    Tables t(11);
    // Rows take 308 bytes, of which 303 are pixels and 5 are padding, so neither the row length
    // nor the width is a multiple of 4.
    const int w = 101, h = 61, stride = w * 3 + 5;
    std::vector<uint8_t> bgr = spy::randomPixels(static_cast<size_t>(stride) * h, 13);
    // The same picture in RGB order, corrected on the main processor.
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                rgb[(y * w + x) * 3 + k] = bgr[y * stride + x * 3 + (2 - k)];
    LumoraImageTransfer im = makeLumoraImageTransfer(rgb.data(), 0, w, h, w * 3, 3);
    ASSERT_TRUE(
        applyDynamicTables(im, t.global.data(), t.local.data(), t.fusion.data(), 100, false, 100));
    const std::vector<uint8_t> before = bgr;
    ASSERT_TRUE(gDelegate->processDynamic(bgr.data(), false, true, false, w, h, stride,
                                          t.global.data(), t.local.data(), t.fusion.data(), 100,
                                          100));
    int worst = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                worst = std::max(
                    worst, std::abs(bgr[y * stride + x * 3 + (2 - k)] - rgb[(y * w + x) * 3 + k]));
        // Bytes 303 to 307 of each row belong to the caller and must keep their old values.
        for (int p = w * 3; p < stride; ++p)
            ASSERT_EQ(bgr[y * stride + p], before[y * stride + p]) << "row end " << y;
    }
    EXPECT_LE(worst, 6);
}

TEST_F(gldelegate_GL, ZeroStrengthTouchesNothing) {
    Tables t(1);
    std::vector<uint8_t> px = spy::randomPixels(16 * 16 * 4, 2);
    const std::vector<uint8_t> before = px;
    EXPECT_TRUE(gDelegate->processDynamic(px.data(), false, false, true, 16, 16, 64,
                                          t.global.data(), t.local.data(), t.fusion.data(), 0,
                                          100));
    EXPECT_EQ(px, before);
    // A missing table is reported as false, with the pixels still untouched.
    EXPECT_FALSE(gDelegate->processDynamic(px.data(), false, false, true, 16, 16, 64, nullptr,
                                           t.local.data(), t.fusion.data(), 50, 100));
    EXPECT_EQ(px, before);
}

// The local tables have nonzero offsets even at knot 0, so black isn't kept by the table values
// alone. Alpha starts at 255 and must stay there.
TEST_F(gldelegate_GL, BlackStaysBlack) {
    Tables t(5);
    std::vector<uint8_t> px(8 * 8 * 4, 0);
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    ASSERT_TRUE(gDelegate->processDynamic(px.data(), false, false, true, 8, 8, 32, t.global.data(),
                                          t.local.data(), t.fusion.data(), 100, 0));
    for (size_t i = 0; i < px.size(); ++i) ASSERT_EQ(px[i], (i % 4 == 3) ? 255 : 0) << i;
}

TEST_F(gldelegate_GL, DisplayModeThreeShowsTheFusionWeights) {
    Tables t(8);
    const int w = 64, h = 32;
    std::vector<uint8_t> px = spy::randomPixels(static_cast<size_t>(w) * h * 4, 21);
    QSettings(QStringLiteral("Tolvane"), QStringLiteral("LumoraKestrum"))
        .setValue(QStringLiteral("displayMode"), 3);
    const bool ok =
        gDelegate->processDynamic(px.data(), false, false, true, w, h, w * 4, t.global.data(),
                                  t.local.data(), t.fusion.data(), 100, 100);
    // Removed before the result is asserted, since ASSERT_TRUE leaves the function on failure and
    // the mode would otherwise carry over to later tests.
    QSettings(QStringLiteral("Tolvane"), QStringLiteral("LumoraKestrum"))
        .remove(QStringLiteral("displayMode"));
    ASSERT_TRUE(ok);
    // The weights run from 0.3 at the left to 0.7 at the right, the same in every row.
    for (int y : {0, h / 2, h - 1}) {
        const uint8_t* left = px.data() + static_cast<size_t>(y) * w * 4;
        const uint8_t* right = left + (w - 1) * 4;
        EXPECT_NEAR(left[0], 0.3 * 255, 3);
        EXPECT_EQ(left[0], left[1]);
        EXPECT_EQ(left[1], left[2]);
        EXPECT_NEAR(right[0], 0.7 * 255, 3);
    }
}

TEST_F(gldelegate_GL, PipelineUsesTheDelegate) {
    spy::World& w = spy::install();
    Tables t(3);
    w.global = t.global;
    w.local = t.local;
    w.fusion = t.fusion;
    w.hasTables = true;
    // The world gets a plain pointer; gDelegate remains the owner.
    w.delegate = gDelegate.get();
    std::vector<uint8_t> px = spy::randomPixels(48 * 32 * 3, 4);
    std::vector<uint8_t> cpu = px;
    ParametersLM run = spy::quietRun();
    run.bDynamic = true;
    run.iDynamic = 100;
    run.iDynamicWB = 100;
    LumoraImageTransfer im = makeLumoraImageTransfer(px.data(), 0, 48, 32, 48 * 3, 3);
    EXPECT_TRUE(applyCorrectionToBuffer(im, nullptr, &run, spy::precalc(), nullptr, nullptr, 0, 11,
                                        nullptr, nullptr));
    LumoraImageTransfer imCpu = makeLumoraImageTransfer(cpu.data(), 0, 48, 32, 48 * 3, 3);
    applyDynamicTables(imCpu, t.global.data(), t.local.data(), t.fusion.data(), 100, false, 100);
    double mean = 0;
    EXPECT_LE(maxDifference(px, cpu, &mean), 6);
    // The checks above are EXPECT, which continue after a failure, so the shared world is always
    // reset.
    spy::uninstall();
}

TEST(gldelegate_NoContext, FailsSoThePipelineFallsBack) {
    if (QCoreApplication::instance())
        GTEST_SKIP() << "an application object exists in this process";
    int argc = 1;
    QCoreApplication app(argc, gArgv);  // no GUI: no offscreen surface can be made
    // Declared after `app`, so it is destroyed first.
    ProcessingDelegateDynamic delegate;
    Tables t(2);
    std::vector<uint8_t> px = spy::randomPixels(16 * 16 * 3, 6);
    const std::vector<uint8_t> before = px;
    // Failing has to leave the pixels as they were, because the pipeline then computes from the
    // same buffer.
    EXPECT_FALSE(delegate.processDynamic(px.data(), false, false, false, 16, 16, 48,
                                         t.global.data(), t.local.data(), t.fusion.data(), 100,
                                         100));
    EXPECT_EQ(px, before);

    spy::World& w = spy::install();
    w.global = t.global;
    w.local = t.local;
    w.fusion = t.fusion;
    w.hasTables = true;
    w.delegate = &delegate;
    ParametersLM run = spy::quietRun();
    run.bDynamic = true;
    run.iDynamic = 100;
    run.iDynamicWB = 100;
    std::vector<uint8_t> cpu = px;
    LumoraImageTransfer im = makeLumoraImageTransfer(px.data(), 0, 16, 16, 48, 3);
    EXPECT_TRUE(applyCorrectionToBuffer(im, nullptr, &run, spy::precalc(), nullptr, nullptr, 0, 11,
                                        nullptr, nullptr));
    LumoraImageTransfer imCpu = makeLumoraImageTransfer(cpu.data(), 0, 16, 16, 48, 3);
    applyDynamicTables(imCpu, t.global.data(), t.local.data(), t.fusion.data(), 100, false, 100);
    // Exact equality, unlike the delegate tests: after the fallback both buffers go through the
    // main-processor computation.
    EXPECT_EQ(px, cpu);
    spy::uninstall();
}

TEST(gldelegate_Errors, ErrorTexts) {
    EXPECT_STREQ(GetGLErrorStr(0), "No error");
    EXPECT_STREQ(GetGLErrorStr(1280), "Invalid enum");
    EXPECT_STREQ(GetGLErrorStr(1285), "Out of memory");
    // 7 is no OpenGL error code and gets the general text.
    EXPECT_STREQ(GetGLErrorStr(7), "Unknown error");
}

// Needs no context, as the tables are built in plain memory. Strength 50 mixes each curve half and
// half with identity: a gain of 0.85 becomes 0.925, an offset of 0.06 becomes 0.03.
TEST(gldelegate_Tables, StrengthIsFoldedIn) {
    Tables t(4);
    std::vector<float> g(64), l(16 * 512 * 2), f(256);
    ProcessingDelegateOpenGL::buildTextureTables(t.global.data(), t.local.data(), t.fusion.data(),
                                                 50, g.data(), l.data(), f.data());
    // The 54 curve values sit at 5 to 58 of the 64, with zeros on both sides.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g[i], 0.0f);
    for (int i = 59; i < 64; ++i) EXPECT_EQ(g[i], 0.0f);
    // knot 3, channel 1: gain and offset.
    const float gain = t.global[3 * 6 + 2] / 65025.0f, offset = t.global[3 * 6 + 3] / 65025.0f;
    EXPECT_NEAR(g[5 + 18 + 2], 0.5f + 0.5f * gain, 1e-6);
    EXPECT_NEAR(g[5 + 18 + 3], 0.5f * offset, 1e-6);
    // local node (row 2, column 7), knot 4, channel 2 at texel 40 + 27 x 7 + 3 x 4 + 2.
    const int32_t* node = t.local.data() + (2 * 16 + 7) * 54;
    // A texel is a gain and offset pair, and a node takes 27 of them (9 knots x 3 channels).
    // Sixteen nodes fill 432 of the 512 texels in a row, leaving 40 at each end.
    const float* texel = l.data() + (2 * 512 + 40 + 27 * 7 + 12 + 2) * 2;
    EXPECT_NEAR(texel[0], 0.5f + 0.5f * node[4 * 6 + 4] / 65025.0f, 1e-6);
    EXPECT_NEAR(texel[1], 0.5f * node[4 * 6 + 5] / 65025.0f, 1e-6);
    // Texel 39 is the last one of the left margin, just before the first node.
    EXPECT_EQ(l[(3 * 512 + 39) * 2], 0.0f);
    // Fusion weights are only rescaled; strength doesn't change them.
    EXPECT_NEAR(f[16 * 5 + 9], t.fusion[16 * 5 + 9] / 65025.0f, 1e-6);
}

}  // namespace
