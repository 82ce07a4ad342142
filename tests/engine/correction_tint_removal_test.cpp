/*
 * Exercises the 8-bit routines that write a band of pixels together with a map of each pixel's
 * largest output level, and the routine that adds a constant to an image. The tests fill a job
 * with source, destination and map pointers, steps and strides, call the routine, and compare both
 * the planes and the map with values worked out here. One routine multiplies the channels by cast
 * factors and then applies levels; the other looks each sample up in a table. Source and
 * destination may be the same planes, separate ones, or the destination may be null so that just
 * the map is written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "correction_fixture.h"
#include "tint_removal.h"

using namespace correction_test;

namespace {

// Cast removal of an image in place (source = destination planes).
struct TintRun {
    Buffer buf;
    std::vector<int16_t> map;
    ApplyTintTrueJob job{};

    // Fills the job for one in-place run. The job points into this object's buffer and map, so use
    // the object where it was built and do not copy it. The map starts at -1, a value that no
    // pixel gives, so an entry left unwritten is noticed.
    TintRun(const Rgb& img, Layout layout, float r, float g, float b, float strength, int black,
            int low, int gain)
        : buf(img, layout, 0), map(static_cast<size_t>(img.width) * img.height, -1) {
        job.dstRed = buf.view.red;
        job.dstGreen = buf.view.green;
        job.dstBlue = buf.view.blue;
        job.srcRed = buf.view.red;
        job.srcGreen = buf.view.green;
        job.srcBlue = buf.view.blue;
        job.map = map.data();
        job.dstStep = job.srcStep = buf.view.bytesPerPixel;
        job.dstStride = job.srcStride = buf.view.stride;
        job.columns = img.width;
        job.rows = img.height;
        job.mapStride = img.width;
        job.redFactor = r;
        job.greenFactor = g;
        job.blueFactor = b;
        job.strength = strength;
        job.blackLevel = black;
        job.lowLevel = low;
        job.gain = gain;
        job.overflowLevel = 256;
        job.maximumLevel = 255;
    }
    // The routine returns null on success. It changes the buffer in place, so a second call would
    // correct pixels that are already corrected.
    Rgb run() {
        EXPECT_EQ(CalcApplyTintTrue8(&job), nullptr);
        return buf.read();
    }
};

// Builds a one-row image from three channel lists, which must be of equal length because the width
// is taken from red alone.
Rgb pixels(std::vector<int> r, std::vector<int> g, std::vector<int> b) {
    Rgb img(static_cast<int>(r.size()), 1);
    img.r = r;
    img.g = g;
    img.b = b;
    return img;
}

TEST(CorrectionTintRemoval, NeutralFactorsKeepPixelsAndWriteTheMap) {
    const Rgb img = makePhoto(9, 4, 0, 255);
    for (Layout layout : {Layout::RGB, Layout::BGRA, Layout::Planar}) {
        // Unit factors, no black or low level and a gain of 1000, which stands for 1, leave the
        // samples as they are. The map still has to be written: a pixel whose largest level is 255
        // gives 255 x 128 = 32640, which fits in 16 signed bits.
        TintRun neutral(img, layout, 1.0f, 1.0f, 1.0f, 1.0f, 0, 0, 1000);
        EXPECT_EQ(neutral.run(), img);
        for (size_t i = 0; i < neutral.map.size(); ++i)
            EXPECT_EQ(neutral.map[i], std::max(img.r[i], std::max(img.g[i], img.b[i])) << 7);
        // Strength 0 ignores the factors.
        TintRun weak(img, layout, 1.7f, 0.4f, 2.0f, 0.0f, 0, 0, 1000);
        EXPECT_EQ(weak.run(), img);
    }
}

TEST(CorrectionTintRemoval, CastHighlightsLevelsAndBlack) {
    struct Case {
        const char* name;
        float fr, fg, fb;
        int black, low, gain;
        Rgb in, out;
    };
    // In the highlight case the excess of 100 on either side of 200 shrinks to 55, which gives 255
    // and 145. In the levels case both levels are taken off before the doubling: 20 - 5 - 10 = 5
    // becomes 10, 140 becomes 125 x 2 = 250, and 200 becomes 370 and is cut to 255.
    const Case cases[] = {
        // Green would reach 300 with red 200 and blue 100: mid 200, scale 0.55.
        {"highlight", 1.0f, 1.5f, 0.5f, 0, 0, 1000, pixels({200}, {200}, {200}),
         pixels({200}, {255}, {145})},
        // Factors are normalised by their mid-range: (1.2, 1, 0.8) has mid 1.0.
        {"cast", 1.2f, 1.0f, 0.8f, 0, 0, 1000, pixels({100, 10}, {100, 10}, {100, 10}),
         pixels({120, 12}, {100, 10}, {80, 8})},
        // Below the black level gives 0; the stretch doubles above level 10.
        {"levels", 1.0f, 1.0f, 1.0f, 5, 10, 2000, pixels({4, 20, 200}, {15, 30, 140}, {5, 16, 255}),
         pixels({0, 10, 255}, {0, 30, 250}, {0, 2, 255})},
    };
    // The map is checked against the corrected output, not the input, so it must be taken after
    // the levels and the cut at 255.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TintRun run(c.in, Layout::RGB, c.fr, c.fg, c.fb, 1.0f, c.black, c.low, c.gain);
        const Rgb out = run.run();
        EXPECT_EQ(out.r, c.out.r);
        EXPECT_EQ(out.g, c.out.g);
        EXPECT_EQ(out.b, c.out.b);
        for (size_t i = 0; i < out.r.size(); ++i)
            EXPECT_EQ(run.map[i], std::max(out.r[i], std::max(out.g[i], out.b[i])) << 7);
    }
}

TEST(CorrectionTintRemoval, DegenerateFactorsLeaveChannelsUnchanged) {
    const Rgb img = pixels({10, 200}, {20, 100}, {30, 0});
    // A NaN factor cannot be normalised, so the pixels must come through unchanged instead of
    // turning into garbage.
    TintRun nan(img, Layout::RGB, std::nanf(""), 1.0f, 1.0f, 1.0f, 0, 0, 1000);
    EXPECT_EQ(nan.run(), img);
    // The largest and smallest factors, 1 and -1, average to 0, and dividing by that would give no
    // usable factor.
    TintRun zero(img, Layout::RGB, 1.0f, -1.0f, 1.0f, 1.0f, 0, 0, 1000);  // mid-range 0
    EXPECT_EQ(zero.run(), img);
}

TEST(CorrectionTintRemoval, BlobSourceIntoPlanesWithinTheBand) {
    const Rgb img = makePhoto(7, 5, 20, 230);
    Blob blob(img);
    Buffer dst(Rgb(7, 5), Layout::Planar, 0);
    // Map rows hold 8 entries for 7 columns. The 77 marks entries that the routine must leave
    // alone.
    std::vector<int16_t> map(8 * 5, 77);
    std::vector<int16_t> table(256);
    for (int i = 0; i < 256; ++i) table[i] = static_cast<int16_t>(255 - i);
    ApplyTintFalseJob job{};
    const int firstRow = 1;
    // The pointers are moved to row 1 by the caller and the job has just 3 rows, so rows 0 and 4
    // must stay untouched in the planes and in the map.
    job.dstRed = dst.view.red + firstRow * dst.view.stride;
    job.dstGreen = dst.view.green + firstRow * dst.view.stride;
    job.dstBlue = dst.view.blue + firstRow * dst.view.stride;
    // The blob stores blue, green, red, so red starts at byte 2 and all three channels advance by
    // 3.
    job.srcRed = blob.blob.data + 2 + firstRow * blob.blob.stride;
    job.srcGreen = blob.blob.data + 1 + firstRow * blob.blob.stride;
    job.srcBlue = blob.blob.data + firstRow * blob.blob.stride;
    job.map = map.data() + firstRow * 8;
    job.dstStep = 1;
    job.srcStep = 3;
    job.dstStride = dst.view.stride;
    job.srcStride = blob.blob.stride;
    job.columns = 7;
    job.rows = 3;
    job.mapStride = 8;
    job.table = table.data();
    EXPECT_EQ(CalcApplyTintFalse8(&job), nullptr);
    const Rgb out = dst.read();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            const int i = y * 7 + x;
            const bool inside = y >= firstRow && y < firstRow + 3;
            EXPECT_EQ(out.r[i], inside ? 255 - img.r[i] : 0);
            EXPECT_EQ(out.g[i], inside ? 255 - img.g[i] : 0);
            EXPECT_EQ(out.b[i], inside ? 255 - img.b[i] : 0);
            // The table reverses the order of levels, so the largest output comes from the
            // smallest input: 20, 100, 230 become 235, 155, 25, and 235 = 255 - 20.
            const int m = 255 - std::min(img.r[i], std::min(img.g[i], img.b[i]));
            EXPECT_EQ(map[y * 8 + x], inside ? m << 7 : 77);
        }
}

// Bands without destination planes (the analysis's trial) write only the map, the same map.
TEST(CorrectionTintRemoval, BandsWithoutPlanesWriteTheSameMap) {
    const Rgb img = makePhoto(37, 6, 0, 255);
    Blob blob(img);
    std::vector<int16_t> table(256);
    // Since 7 and 256 share no factor, the table is a permutation that is not monotonic: 36 gives
    // 252 and 37 gives 3. The largest input therefore need not give the largest output.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<int16_t>((i * 7) % 256);
    // Takes the job by value, so one lambda serves both job types and the caller's job keeps its
    // own fields. It runs the routine with planes, then without, into two maps that start alike.
    const auto both = [&](auto job, auto routine) {
        Buffer dst(Rgb(37, 6), Layout::Planar, 0);
        std::vector<int16_t> planes(40 * 6, 77), alone(40 * 6, 77);
        job.srcRed = blob.blob.data + 2;
        job.srcGreen = blob.blob.data + 1;
        job.srcBlue = blob.blob.data;
        job.srcStep = 3;
        job.srcStride = blob.blob.stride;
        job.columns = 37;
        job.rows = 6;
        job.mapStride = 40;
        job.dstRed = dst.view.red;
        job.dstGreen = dst.view.green;
        job.dstBlue = dst.view.blue;
        job.dstStep = 1;
        job.dstStride = dst.view.stride;
        job.map = planes.data();
        routine(&job);
        job.dstRed = job.dstGreen = job.dstBlue = nullptr;
        job.map = alone.data();
        routine(&job);
        EXPECT_EQ(alone, planes);
        EXPECT_EQ(planes[39], 77);  // the map's row padding
    };
    ApplyTintFalseJob levels{};
    levels.table = table.data();
    both(levels, CalcApplyTintFalse8);
    ApplyTintTrueJob cast{};
    // The mid-range is (1.6 + 0.7) / 2 = 1.15, so red is multiplied by about 1.39 and a red of 200
    // reaches 278 before it is protected.
    cast.redFactor = 1.6f;  // bright reds overflow and are protected
    cast.greenFactor = 1.0f;
    cast.blueFactor = 0.7f;
    cast.strength = 1.0f;
    cast.blackLevel = 3;
    cast.lowLevel = 10;
    cast.gain = 1100;
    cast.overflowLevel = 256;
    cast.maximumLevel = 255;
    both(cast, CalcApplyTintTrue8);
}

// The map takes the largest level of each written pixel, 16 interleaved pixels at a time with a
// scalar tail: every pair of red and green levels, with blue below, between and above them.
TEST(CorrectionTintRemoval, MapHoldsTheLargestLevelOfEveryPixel) {
    // The width is 775 = 48 x 16 + 7, so each row runs whole groups of 16 pixels and then a tail
    // of 7.
    const int w = 256 * 3 + 7, h = 256;
    Rgb img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = y * w + x, g = x % 256;
            img.r[i] = y;
            img.g[i] = g;
            // The first 256 columns have no blue, the next 256 the mean of red and green, and the
            // rest a blue of 251 to 255.
            img.b[i] = x < 256 ? 0 : x < 512 ? (y + g) / 2 : 255 - (x % 5);
        }
    std::vector<int16_t> identity(256);
    // With an identity table the planes must come back unchanged, which leaves the map as the one
    // visible effect.
    for (int i = 0; i < 256; ++i) identity[i] = static_cast<int16_t>(i);
    for (Layout layout : {Layout::RGB, Layout::BGRA, Layout::Planar}) {
        SCOPED_TRACE(static_cast<int>(layout));
        Buffer buf(img, layout, 0);
        const std::vector<uint8_t> before = buf.bytes;
        std::vector<int16_t> map(static_cast<size_t>(w) * h, -1);
        ApplyTintFalseJob job{};
        job.srcRed = job.dstRed = buf.view.red;
        job.srcGreen = job.dstGreen = buf.view.green;
        job.srcBlue = job.dstBlue = buf.view.blue;
        job.map = map.data();
        job.dstStep = job.srcStep = buf.view.bytesPerPixel;
        job.dstStride = job.srcStride = buf.view.stride;
        job.columns = w;
        job.rows = h;
        job.mapStride = w;
        job.table = identity.data();
        EXPECT_EQ(CalcApplyTintFalse8(&job), nullptr);
        // Compares the raw bytes, so samples that belong to no channel count as well. EXPECT_TRUE
        // avoids printing two large buffers on a difference.
        EXPECT_TRUE(buf.bytes == before);
        // Differences are counted and checked once, as a wrong rule could otherwise print a
        // failure for each of 198400 pixels.
        int wrong = 0;
        for (int i = 0; i < w * h; ++i)
            wrong += map[i] != (std::max(img.r[i], std::max(img.g[i], img.b[i])) << 7);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(CorrectionDelta, WrapsAndSelectsBySampleSize) {
    uint8_t p8[3] = {250, 5, 0};
    // The sum wraps in 8 bits and is not clamped: 250 + 10 = 260 leaves 4.
    ApplyDeltaToImage8(&p8[0], &p8[1], &p8[2], 1, 1, 3, 3, 10);
    EXPECT_EQ(p8[0], 4);
    EXPECT_EQ(p8[1], 15);
    EXPECT_EQ(p8[2], 10);

    uint16_t p16[6] = {65530, 1, 2, 3, 4, 5};
    // Two pixels of three samples in one row, with the sample size in bits as the last argument.
    // 65530 + 10 wraps to 4, and the second pixel starts at sample 3, so 3 becomes 13.
    ApplyDeltaToImage(&p16[0], &p16[1], &p16[2], 1, 2, 3, 6, 10, 16);
    EXPECT_EQ(p16[0], 4);
    EXPECT_EQ(p16[3], 13);

    float pf[3] = {0.5f, 1.0f, -2.0f};
    ApplyDeltaToImage(&pf[0], &pf[1], &pf[2], 1, 1, 3, 3, -1, 32);
    EXPECT_EQ(pf[0], -0.5f);
    EXPECT_EQ(pf[2], -3.0f);

    uint8_t same[3] = {1, 2, 3};
    // 12 is none of the sample sizes used above, and such a call must leave the samples alone.
    ApplyDeltaToImage(&same[0], &same[1], &same[2], 1, 1, 3, 3, 9, 12);
    EXPECT_EQ(same[0], 1);
    EXPECT_EQ(same[2], 3);
}

}  // namespace
