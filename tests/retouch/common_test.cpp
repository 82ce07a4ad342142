/*
 * Checks the retouch pixel helpers against values worked out by hand: clipping, RGB to planar YUV
 * and back, median and box blur, alpha blending, the stage timer and the raw dump. The conversion
 * tests use images of one pixel, so the three planes are simply yuv[0], yuv[1] and yuv[2]. Timing
 * tests compare only the fixed part of a text, as the times change from run to run. The dump test
 * also changes process state, the XDG_CACHE_HOME variable and a folder under /tmp, and restores
 * both at its end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "retouch-common.h"
#include "retouch_types.h"

using retouch::RGB_To_YUVplanar8;
using retouch::YUVplanar8_To_RGB;

TEST(RetouchClip, ClampsToByteAndWordRanges) {
    EXPECT_EQ(retouch::clip(-1), 0);
    EXPECT_EQ(retouch::clip(300), 255);
    EXPECT_EQ(retouch::clip(77), 77);
    EXPECT_EQ(retouch::clip16(70000), 65535);
    EXPECT_EQ(retouch::clip16(-5), 0);
}

// Red's luma agrees with the usual weight of 0.299: 0.299 x 255 = 76.2, stored as 76.
TEST(RgbToYuv, ReferenceColours) {
    struct Case {
        uint8_t r, g, b, y, u, v;
    } cases[] = {{0, 0, 0, 0, 128, 128},
                 {255, 255, 255, 255, 128, 127},  // V lands just below 128
                 {255, 0, 0, 76, 90, 255}};       // V clamped from 284
    for (const Case& c : cases) {
        const uint8_t px[3] = {c.r, c.g, c.b};
        uint8_t yuv[3];
        // After the size come the row stride in bytes and three flags: 16-bit samples, blue first,
        // alpha present. The last argument asks for luma only.
        RGB_To_YUVplanar8(px, 1, 1, 3, 0, 0, 0, yuv, false);
        EXPECT_EQ(yuv[0], c.y);
        EXPECT_EQ(yuv[1], c.u);
        EXPECT_EQ(yuv[2], c.v);
        // yuv still holds the full conversion here, so the zeros expected below show that a
        // luma-only call writes the chroma planes instead of leaving them as they were.
        RGB_To_YUVplanar8(px, 1, 1, 3, 0, 0, 0, yuv, true);
        EXPECT_EQ(yuv[0], c.y);
        EXPECT_EQ(yuv[1], 0);  // luma only stores 0, not 128
        EXPECT_EQ(yuv[2], 0);
    }
}

TEST(RgbToYuv, LayoutsReadTheSameColour) {
    // Pure red in four layouts: 8-bit BGR with alpha, 16-bit RGB, 16-bit BGR with alpha.
    const uint8_t bgra[4] = {0, 0, 255, 17};
    const uint16_t rgb16[3] = {0xFF12, 0x0034, 0x00FF};  // high bytes 255, 0, 0
    // In memory order this is blue, green, red, alpha. Blue has a low byte of 255 but a high byte
    // of 0, so taking the wrong half of each sample would read magenta instead of red.
    const uint16_t bgra16[4] = {0x00FF, 0x0001, 0xFFFF, 0x1234};
    uint8_t yuv[3];
    RGB_To_YUVplanar8(bgra, 1, 1, 4, 0, 1, 1, yuv, false);
    EXPECT_EQ(yuv[0], 76);
    EXPECT_EQ(yuv[2], 255);
    RGB_To_YUVplanar8(reinterpret_cast<const uint8_t*>(rgb16), 1, 1, 6, 1, 0, 0, yuv, false);
    EXPECT_EQ(yuv[0], 76);
    EXPECT_EQ(yuv[1], 90);
    RGB_To_YUVplanar8(reinterpret_cast<const uint8_t*>(bgra16), 1, 1, 8, 1, 1, 1, yuv, false);
    EXPECT_EQ(yuv[0], 76);
    EXPECT_EQ(yuv[1], 90);
}

TEST(YuvToRgb, PlainConversionWithoutMask) {
    uint8_t px[3] = {1, 2, 3};
    const uint8_t yuv[3] = {128, 128, 128};
    // With a null mask no old pixel is mixed in, so 1, 2, 3 must vanish completely. Chroma of 128
    // is neutral, which makes the three channels equal to the luma.
    YUVplanar8_To_RGB(px, 1, 1, 3, 0, 0, 0, yuv, nullptr, 0, false, 4, 0);
    EXPECT_EQ(px[0], 128);
    EXPECT_EQ(px[1], 128);
    EXPECT_EQ(px[2], 128);
    uint16_t px16[4] = {0, 0, 0, 0xBEEF};
    YUVplanar8_To_RGB(reinterpret_cast<uint8_t*>(px16), 1, 1, 8, 1, 0, 1, yuv, nullptr, 0, false, 4,
                      0);
    // The 8-bit result goes to the high byte with a low byte of 0: 128 x 256 = 32768.
    EXPECT_EQ(px16[0], 32768);
    EXPECT_EQ(px16[3], 0xBEEF);  // alpha left alone
}

TEST(YuvToRgb, MaskAndBrightenKeepOldPixels) {
    const uint8_t yuvBright[3] = {200, 128, 128};
    const uint8_t yuvDark[3] = {20, 128, 128};
    // The mask runs opposite to an opacity: 255 keeps the old pixel, 0 takes the new one in full.
    const uint8_t full = 255, none = 0;
    {  // t = 1 outside the ratio path: the pixel keeps its colour
        uint8_t px[3] = {90, 60, 30};
        YUVplanar8_To_RGB(px, 1, 1, 3, 0, 0, 0, yuvBright, &full, 1, false, 4, 0);
        EXPECT_EQ(px[0], 90);
        EXPECT_EQ(px[1], 60);
        EXPECT_EQ(px[2], 30);
    }
    {  // onlyBrighten keeps a pixel that would get darker, whatever the mask says
        uint8_t px[3] = {90, 60, 30};
        // Mask 0 would let the new grey through, so the brighten flag alone holds the pixel: 20 is
        // below each of 90, 60 and 30.
        YUVplanar8_To_RGB(px, 1, 1, 3, 0, 0, 0, yuvDark, &none, 1, true, 4, 0);
        EXPECT_EQ(px[0], 90);
        EXPECT_EQ(px[1], 60);
        EXPECT_EQ(px[2], 30);
    }
    {  // a brighter result goes through with mask 0
        uint8_t px[3] = {90, 60, 30};
        YUVplanar8_To_RGB(px, 1, 1, 3, 0, 0, 0, yuvBright, &none, 1, true, 4, 0);
        EXPECT_EQ(px[0], 200);
        EXPECT_EQ(px[1], 200);
        EXPECT_EQ(px[2], 200);
    }
}

TEST(YuvToRgb, RatioPathKeepsHueAndSkipsDarkPixels) {
    const uint8_t yuv[3] = {200, 128, 128};
    const uint8_t none = 0;
    {  // mode 1, level 7: green and blue follow red in their old proportion
        uint8_t px[3] = {100, 50, 25};
        // Red goes from 100 to the new 200; green becomes 200 x 50 / 100 = 100 and blue 200 x 25 /
        // 100 = 50.
        YUVplanar8_To_RGB(px, 1, 1, 3, 0, 0, 0, yuv, &none, 1, false, 1, 7);
        EXPECT_EQ(px[0], 200);
        EXPECT_EQ(px[1], 100);
        EXPECT_EQ(px[2], 50);
    }
    {  // first channel 16 or below: the plain blend, never the ratio path
        uint8_t px[3] = {16, 50, 25};
        // Dividing by so small a channel would blow up the others: 200 x 50 / 16 = 625, far past a
        // byte.
        YUVplanar8_To_RGB(px, 1, 1, 3, 0, 0, 0, yuv, &none, 1, false, 1, 7);
        EXPECT_EQ(px[0], 200);
        EXPECT_EQ(px[1], 200);
        EXPECT_EQ(px[2], 200);
    }
    {  // blue first: the ratios are taken against blue, the first channel in memory
        uint8_t px[3] = {100, 50, 25};
        YUVplanar8_To_RGB(px, 1, 1, 3, 0, 1, 0, yuv, &none, 1, false, 1, 7);
        EXPECT_EQ(px[0], 200);
        EXPECT_EQ(px[1], 100);
        EXPECT_EQ(px[2], 50);
    }
}

// Each call mixes a first value of 200 with a second of 100, so the expected result minus 100 is
// the first value's share in percent. Mode 1 rises from 35 at level 4 over 50 and 80 to 100 at
// level 7; mode 0 jumps from 0 to 100 between levels 3 and 4; mode 2 has the full share even at
// level 0. Modes 4 and -1, and the disabled case, return the second value.
TEST(MixFractAndYuv, Table) {
    struct Case {
        int mode, level;
        bool enabled;
        int expected;
    } cases[] = {{1, 4, false, 100}, {2, 0, true, 200}, {1, 3, true, 100}, {1, 4, true, 135},
                 {1, 5, true, 150},  {1, 6, true, 180}, {1, 7, true, 200}, {1, 9, true, 200},
                 {0, 4, true, 200},  {0, 3, true, 100}, {4, 9, true, 100}, {-1, 9, true, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(retouch::mixFractAndYUV(200, 100, c.mode, c.level, c.enabled), c.expected)
            << c.mode << "/" << c.level;
}

// The sizes sit on both sides of the scale changes: 5 runs at full size and 6 at half, 17 still at
// half and 18 at a quarter. The sides 64 and 80 divide by 8, so no reduced size needs rounding.
TEST(MedianBlur8, LargeSizesWorkReduced) {
    cv::Mat src(64, 80, CV_8UC1);
    // The upper bound of randu is exclusive, so 256 is needed for the value 255 to occur.
    cv::randu(src, 0, 256);
    struct Case {
        int size;
        double scale;
        int aperture;
    } cases[] = {{6, 0.5, 3}, {17, 0.5, 7}, {18, 0.25, 5}, {100, 0.125, 9}};
    for (const Case& c : cases) {
        cv::Mat small, expected, dst;
        cv::resize(src, small, cv::Size(), c.scale, c.scale, cv::INTER_LINEAR);
        cv::medianBlur(small, small, c.aperture);
        cv::resize(small, expected, src.size(), 0, 0, cv::INTER_LINEAR);
        retouch::medianBlur8(src, dst, c.size);
        EXPECT_EQ(cv::norm(dst, expected, cv::NORM_INF), 0) << c.size;
    }
    cv::Mat direct, dst;
    cv::medianBlur(src, direct, 5);
    retouch::medianBlur8(src, dst, 5);
    EXPECT_EQ(cv::norm(dst, direct, cv::NORM_INF), 0);
    cv::Mat tiny(3, 3, CV_8UC1, cv::Scalar(40)), out;  // an eighth of 3 pixels is still one
    // 3 x 0.125 = 0.375 would round to an empty size, which cv::resize rejects. The flat 40 must
    // survive both resizes.
    retouch::medianBlur8(tiny, out, 40);
    EXPECT_EQ(out.size(), tiny.size());
    EXPECT_EQ(out.at<uint8_t>(1, 1), 40);
}

TEST(AlphaBlend, WeightsForegroundByAlpha) {
    const cv::Mat fg(2, 2, CV_8UC3, cv::Scalar(200, 100, 0));
    const cv::Mat bg(2, 2, CV_8UC3, cv::Scalar(0, 100, 200));
    // Each channel has its own weight: 255 gives the foreground's 200, 0 the background's 100, and
    // 51 / 255 = 0.2 gives 0.2 x 0 + 0.8 x 200 = 160.
    cv::Mat alpha(2, 2, CV_8UC3, cv::Scalar(255, 0, 51));
    cv::Mat out;
    retouch::alphaBlend(fg, bg, alpha, out);
    EXPECT_EQ(out.at<cv::Vec3b>(1, 1), cv::Vec3b(200, 100, 160));
    const cv::Mat other(3, 2, CV_8UC3, cv::Scalar(0));
    EXPECT_THROW(retouch::alphaBlend(fg, other, alpha, out), cv::Exception);
}

TEST(Profiler, QuietTimerCollectsButNeverPrints) {
    // Capture starts before the timer exists and is read after its scope has closed, so output
    // from its destructor counts too.
    testing::internal::CaptureStdout();
    {
        retouch::Profiler quiet("stage", true);
        for (int i = 0; i < 50; ++i) quiet.clockTick("step");
        EXPECT_NE(quiet.log().find("stage: step: "), std::string::npos);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    {
        retouch::Profiler loud("stage", false);
        loud.clockTick("step");
    }
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(out.rfind("stage: step: ", 0), 0u);
    EXPECT_NE(out.find("stage: TOTAL: "), std::string::npos);
}

TEST(DoBlur, WritesOneTimingLineAndBlursInPlace) {
    cv::Mat img(20, 20, CV_8UC3, cv::Scalar(0, 0, 0));
    img.at<cv::Vec3b>(10, 10) = cv::Vec3b(255, 255, 255);
    DEBUGRETOUCHParam debug;
    doBlur(img.data, 20, 20, 60, 0, 0, 0, 5, nullptr, 2, &debug);  // r 3, k trunc(3 x 1.8) | 1 = 5
    EXPECT_EQ(std::string(debug.debugText).rfind("cv::boxFilter  5 \t\t", 0), 0u);
    // Column 12 is two away from the white pixel, the furthest a width of 5 reaches; a width of 3
    // would leave it at 0.
    EXPECT_EQ(img.at<cv::Vec3b>(10, 12)[0], 10);  // 255 / 25
    std::strcpy(debug.debugText, "kept");
    doBlur(img.data, 20, 20, 60, 0, 0, 0, 9, nullptr, 2, &debug);  // unknown method
    EXPECT_STREQ(debug.debugText, "kept");
}

TEST(RetouchDump, FilesAreNewAndPrivateAndLinksAreNotFollowed) {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char root[] = "/tmp/retouch-dump-XXXXXX";
    ASSERT_NE(mkdtemp(root), nullptr);
    const std::string cache = std::string(root) + "/cache";
    ASSERT_EQ(mkdir(cache.c_str(), 0700), 0);
    const char* old = std::getenv("XDG_CACHE_HOME");
    // The value is copied because setenv may invalidate the string that getenv returned; later,
    // old is only tested for null.
    const std::string saved = old ? old : "";
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const std::string dir = cache + "/" + KESTRUM_RETOUCH_DUMP_FOLDER;
    const uint8_t first[6] = {1, 2, 3, 4, 5, 6}, second[6] = {9, 9, 9, 9, 9, 9};
    retouch::dumpRaw("mat", first, 2, 1, 6);
    struct stat st;
    ASSERT_EQ(lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The name carries width, height and bytes per pixel: a stride of 6 over 2 pixels gives 3.
    const std::string file = dir + "/mat-2-1-3.raw";
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto contents = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    retouch::dumpRaw("mat", second, 2, 1, 6);  // exists: left alone
    EXPECT_EQ(contents(file), std::string(first, first + 6));
    // A link planted under a dump's name is not written through.
    const std::string target = std::string(root) + "/victim";
    { std::ofstream(target) << "keep"; }
    ASSERT_EQ(symlink(target.c_str(), (dir + "/mat1-2-1-3.raw").c_str()), 0);
    retouch::dumpRaw("mat1", second, 2, 1, 6);
    EXPECT_EQ(contents(target), "keep");
    // If the name were joined to the folder as it stands, the file would land one level up, in
    // cache, which is where the next line looks.
    retouch::dumpRaw("../escape", first, 2, 1, 6);
    EXPECT_NE(lstat((cache + "/escape-2-1-3.raw").c_str(), &st), 0);
    // A folder others may write to is not used.
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    // mat2 is a new name, so an existing file cannot be the reason that nothing is written.
    retouch::dumpRaw("mat2", first, 2, 1, 6);
    EXPECT_NE(lstat((dir + "/mat2-2-1-3.raw").c_str(), &st), 0);
    // A variable that was unset must be removed again, since an empty value is not the same as
    // none.
    if (old)
        setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
    // Files go first and folders from the inside out, because rmdir removes only empty folders.
    // For mat1, unlink removes the link itself, not its target.
    for (const std::string& f : {file, dir + "/mat1-2-1-3.raw", target}) unlink(f.c_str());
    for (const std::string& d : {dir, cache, std::string(root)}) rmdir(d.c_str());
}
