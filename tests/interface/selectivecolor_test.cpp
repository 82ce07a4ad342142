/*
 * Exercises selective colour at three levels: filling the per-degree shift tables, applying them
 * to pixels of several formats, and the angle, colour and preset helpers. The table tests go
 * through Luts, so they can read the weights directly. The pixel tests build a parameter set with
 * paramWith, wrap a local buffer in an LMVIMAGE and inspect the buffer after applySelectiveColor
 * has worked on it in place. An entry's weight rises from angle r to a and is full from a to m.
 */
#include "selectivecolor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

// One slot per whole degree, all zero at the start. Members are initialised in order, so sat and
// lum copy the 360 zeros of hue. Repeated fills write to the same tables, which shows how entries
// add up.
struct Luts {
    std::vector<int32_t> hue = std::vector<int32_t>(360), sat = hue, lum = hue;
    std::vector<uint8_t> mask = std::vector<uint8_t>(360);
    int32_t fill(int r, int a, int m, int p, int H, int S, int L) {
        return fillHSLLutsInRange(r, a, m, p, H, S, L, mask.data(), hue.data(), sat.data(),
                                  lum.data());
    }
};

LMVPARAM paramWith(const SELECTIVECOLOR& entry) {
    LMVPARAM p;
    LMV_SetParam(&p, -1);
    p.core.bSelectiveColor = 1;
    p.core.selectiveColor[0] = entry;
    return p;
}

std::vector<uint8_t> randomPixels(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

TEST(SelectiveColor, DegenerateEntriesAreSkipped) {
    // The angles must advance from r to p: the first three cases each make two neighbours equal,
    // the last puts a = 50 past m = 30.
    struct Case {
        int r, a, m, p;
    } cases[] = {{10, 10, 40, 60}, {10, 30, 30, 60}, {10, 30, 60, 60}, {10, 50, 30, 60}};
    for (const Case& c : cases) {
        Luts l;
        EXPECT_EQ(l.fill(c.r, c.a, c.m, c.p, 10, 0, 0), 0);
        for (uint8_t m : l.mask) EXPECT_EQ(m, 0);
    }
}

TEST(SelectiveColor, RangeWrapsThroughZero) {
    Luts l;
    EXPECT_EQ(l.fill(330, 0, 50, 60, 0, 20, 0), 90);
    for (int k = 0; k < 360; ++k) {
        // The start is excluded and the end included: 331 to 359 gives 29 degrees and 0 to 60
        // gives 61, together the 90 that fill returned.
        bool inside = k >= 331 || k <= 60;
        EXPECT_EQ(l.mask[k], inside ? 1 : 0) << k;
    }
    EXPECT_EQ(l.sat[330], 0);
    EXPECT_EQ(l.sat[10], 20);  // full weight between a and m
    EXPECT_EQ(l.sat[345], 9);  // j = 14 of A = 30: floor(14/30 * 20)
}

TEST(SelectiveColor, NegativeAndLargeAnglesAreBroughtOntoTheCircle) {
    Luts a, b;
    EXPECT_EQ(a.fill(-30, 0, 50, 60, 0, 20, 0), 90);
    EXPECT_EQ(b.fill(330, 720, 410, -300, 0, 20, 0), 90);
    EXPECT_EQ(a.mask, b.mask);
    EXPECT_EQ(a.sat, b.sat);
    Luts c;
    EXPECT_GE(c.fill(INT32_MIN, 10, 20, 30, 5, 0, 0), 0);  // any angle indexes inside the tables
}

TEST(SelectiveColor, OverlappingShiftsAddAndClamp) {
    Luts l;
    l.fill(0, 10, 100, 120, 120, 0, 0);
    // The second fill would take the shift at 50 degrees, which has full weight, to 240; it stops
    // at 180.
    l.fill(0, 10, 100, 120, 120, 0, 0);
    EXPECT_EQ(l.hue[50], 180);
}

TEST(SelectiveColor, NoActiveEntryLeavesImagesUntouched) {
    for (int format : {LMV_FMT_RGB8, LMV_FMT_BGRA8, LMV_FMT_RGB16, LMV_FMT_RGBA16}) {
        const int bpp = (format == LMV_FMT_RGB8    ? 3
                         : format == LMV_FMT_BGRA8 ? 4
                         : format == LMV_FMT_RGB16 ? 6
                                                   : 8);
        auto pixels = randomPixels(static_cast<size_t>(bpp) * 64 * 8, 3);
        auto original = pixels;
        LMVIMAGE image{64, 8, bpp * 64, format, pixels.data()};
        // The feature is on, but an entry whose three shifts are 0 counts as inactive.
        SELECTIVECOLOR zero{330, 0, 50, 60, 0, 0, 0};
        LMVPARAM p = paramWith(zero);
        applySelectiveColor(&image, &p);
        EXPECT_EQ(pixels, original);
        SELECTIVECOLOR active{330, 0, 50, 60, 30, 40, 0};
        p = paramWith(active);
        p.core.bSelectiveColor = 0;
        applySelectiveColor(&image, &p);
        EXPECT_EQ(pixels, original);
    }
}

TEST(SelectiveColor, DesaturatingRedGivesGrey) {
    uint8_t px[3] = {255, 0, 0};
    LMVIMAGE image{1, 1, 3, LMV_FMT_RGB8, px};
    LMVPARAM p = paramWith({330, 340, 20, 30, 0, -100, 0});
    applySelectiveColor(&image, &p);
    // Pure red has lightness 0.5; without saturation each channel is 0.5 * 255 = 127.5, cut to
    // 127.
    EXPECT_EQ(px[0], 127);
    EXPECT_EQ(px[1], 127);
    EXPECT_EQ(px[2], 127);
}

TEST(SelectiveColor, GreyKeepsItsValue) {
    std::vector<uint8_t> px;
    for (int v = 0; v < 256; ++v) px.insert(px.end(), {uint8_t(v), uint8_t(v), uint8_t(v)});
    auto original = px;
    LMVIMAGE image{256, 1, 256 * 3, LMV_FMT_RGB8, px.data()};
    // Grey reports hue 0, which this range covers, so the mask alone does not keep it unchanged
    // under a full lightness shift.
    LMVPARAM p = paramWith({330, 0, 50, 60, 90, 100, 100});
    applySelectiveColor(&image, &p);
    EXPECT_EQ(px, original);
}

TEST(SelectiveColor, SixteenBitChangedPixelsLoseLowBytesOthersKeepThem) {
    // pixel 0: red (changed), pixel 1: blue (outside the range); BGRA 16-bit with alpha
    uint16_t px[8] = {0x00AB, 0x00CD, 0xFF12, 0x1234, 0xFF34, 0x0056, 0x0078, 0x5678};
    auto original = std::vector<uint16_t>(px, px + 8);
    LMVIMAGE image{2, 1, 16, LMV_FMT_BGRA16, px};
    LMVPARAM p = paramWith({330, 340, 20, 30, 0, -100, 0});
    applySelectiveColor(&image, &p);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(px[c] & 0xFF, 0) << c;
    // The high bytes 0, 0, 255 are handled as an 8-bit red, and the result 127 is stored as
    // 0x7F00.
    EXPECT_EQ(px[0] >> 8, 127);
    EXPECT_EQ(px[3], 0x1234);  // alpha untouched
    for (int c = 4; c < 8; ++c) EXPECT_EQ(px[c], original[c]) << c;
}

TEST(SelectiveColor, HueShiftMovesRedTowardGreen) {
    uint8_t px[4] = {200, 40, 40, 77};
    LMVIMAGE image{1, 1, 4, LMV_FMT_RGBA8, px};
    LMVPARAM p = paramWith({330, 340, 20, 30, 120, 0, 0});
    applySelectiveColor(&image, &p);
    EXPECT_GT(px[1], px[0]);
    EXPECT_EQ(px[3], 77);
}

TEST(SelectiveColor, ConversionsAndHelpers) {
    double h, s, l;
    RGB2HSV(0, 255, 0, &h, &s, &l);
    EXPECT_DOUBLE_EQ(h, 120);
    EXPECT_DOUBLE_EQ(l, 0.5);
    EXPECT_DOUBLE_EQ(s, 1);
    int R, G, B;
    HSV2RGB(&R, &G, &B, h, s, l);
    EXPECT_EQ(R, 0);
    EXPECT_EQ(G, 255);
    EXPECT_EQ(B, 0);
    // This variant reports lightness out of 100: 128 / 255 gives 50.2.
    RGB2HSV_(128, 128, 128, &h, &s, &l);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 0);
    EXPECT_NEAR(l, 50.2, 0.01);
    EXPECT_TRUE(betweenAngles(10, 30, 20));
    EXPECT_TRUE(betweenAngles(30, 10, 20));
    EXPECT_FALSE(betweenAngles(10, 20, 30));
    EXPECT_FLOAT_EQ(floatmod(370, 360), 10);
    SELECTIVECOLOR e;
    fillSelectiveColorPredefined(&e, 40, 1);
    EXPECT_EQ(e.r, 105);
    EXPECT_EQ(e.p, 300);
    EXPECT_EQ(e.S, 40);
    // The struct still holds the preset from index 1, so the zeros show that index 7 overwrites it
    // and ignores the strength 40.
    fillSelectiveColorPredefined(&e, 40, 7);
    EXPECT_EQ(e.r, 0);
    EXPECT_EQ(e.S, 0);
}

}  // namespace
