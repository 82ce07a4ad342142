/*
 * Checks the grey-plane helpers on small planes whose results can be worked out by hand. Each test
 * builds its own buffers and calls the helpers directly, so the tests share no state and run in
 * any order. Several helpers work in place, so a copy of the input is kept where it is needed for
 * comparison, and a second call on the same buffer starts from the first call's output. Planes are
 * row-major, with pixel x, y at index y * width + x.
 */
#include "greytoolbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

TEST(GreyToolbox, BradleyModes) {
    std::vector<uint8_t> p(20 * 15, 90);
    auto q = p;
    bradley_grey(q.data(), 20, 15, 7, 0, false, false, 0, 0, 0, 0);
    EXPECT_EQ(q, p);  // box filter of a constant plane
    // q still holds 90 everywhere, because the call before it left the plane unchanged.
    bradley_grey(q.data(), 20, 15, 7, 10, false, true, 0, 0, 0, 0);
    for (uint8_t v : q) EXPECT_EQ(v, 0);  // foreground
    std::vector<uint8_t> z(20 * 15, 0);
    bradley_grey(z.data(), 20, 15, 7, 10, false, true, 0, 0, 0, 0);
    for (uint8_t v : z) EXPECT_EQ(v, 255);  // background
    // The same zero plane with the sixth argument set: the output flips from 255 to 0.
    std::vector<uint8_t> zi(20 * 15, 0);
    bradley_grey(zi.data(), 20, 15, 7, 10, true, true, 0, 0, 0, 0);
    for (uint8_t v : zi) EXPECT_EQ(v, 0);
}

TEST(GreyToolbox, BradleyMirrorsAtTheBorder) {
    // Constant plane except the last column; the box filter there sees the mirrored content.
    const int W = 10, H = 6;
    std::vector<uint8_t> p(W * H, 100);
    for (int y = 0; y < H; ++y) p[y * W + W - 1] = 40;
    auto q = p;
    bradley_grey(q.data(), W, H, 3, 0, false, false, 0, 0, 0, 0);
    // window of the last column: columns W-2, W-1 and mirrored W-2: (100 + 40 + 100) / 3
    EXPECT_EQ(q[2 * W + W - 1], 80);
    // The window here is columns W-3 to W-1 with no mirroring: (100 + 100 + 40) / 3 is 80 as well.
    // Column 3 is too far away to see the 40.
    EXPECT_EQ(q[2 * W + W - 2], 80);
    EXPECT_EQ(q[2 * W + 3], 100);
}

TEST(GreyToolbox, PaddingRules) {
    const uint8_t plane[6] = {1, 2, 3, 4, 5, 6};  // 3 x 2
    int32_t Wp = 0;
    // Two pixels are added on each side, so the padded plane is 3 + 2 * 2 = 7 wide and 6 high,
    // with the image in rows 2 and 3.
    uint8_t* p = create_padded(plane, 3, 2, 9, 2, true, &Wp);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(Wp, 7);
    // row 2 is image row 0: columns mirror without repeating the edge
    const uint8_t row0[7] = {3, 2, 1, 2, 3, 2, 1};
    for (int x = 0; x < 7; ++x) EXPECT_EQ(p[2 * 7 + x], row0[x]) << x;
    // rows mirror with the edge repeated: padded row 1 copies image row 0, row 0 copies row 1
    EXPECT_EQ(p[1 * 7 + 2], 1);
    EXPECT_EQ(p[0 * 7 + 2], 4);
    // Padded row 4 is the first one below the image and repeats image row 1, whose first pixel is
    // 4.
    EXPECT_EQ(p[4 * 7 + 2], 4);
    uint8_t back[6];
    unpad(back, p, 3, 2, 2);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 6), std::vector<uint8_t>(plane, plane + 6));
    // The caller owns the padded plane and releases it with free, not delete.
    std::free(p);
    // Without mirroring the border takes the fill value 9. One pixel of padding makes the row
    // length 5, so the image starts at index 1 * 5 + 1.
    p = create_padded(plane, 3, 2, 9, 1, false, &Wp);
    EXPECT_EQ(p[0], 9);
    EXPECT_EQ(p[1 * 5 + 1], 1);
    std::free(p);
}

TEST(GreyToolbox, DeltaOfTheReferenceIsZero) {
    std::vector<uint8_t> rgb(8 * 4 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 200, rgb[i + 1] = 100, rgb[i + 2] = 50;
    // Starts at 1, so the zeros expected below must really have been written.
    std::vector<uint8_t> out(32, 1);
    std::vector<int32_t> hist(256, 0);
    fillDeltaE(out.data(), hist.data(), 200, 100, 50, rgb.data(), 8, 4, 24, 3, false);
    for (uint8_t v : out) EXPECT_EQ(v, 0);
    EXPECT_EQ(hist[0], 32);
    fillDeltaCMCDE(out.data(), nullptr, 200, 100, 50, rgb.data(), 8, 4, 24, 3, false, false);
    for (uint8_t v : out) EXPECT_EQ(v, 0);
    rgb[0] = 0, rgb[1] = 0, rgb[2] = 255;  // one pixel far away
    fillDeltaE(out.data(), nullptr, 200, 100, 50, rgb.data(), 8, 4, 24, 3, false);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 0);
}

TEST(GreyToolbox, Thresholds) {
    std::vector<int32_t> hist(256, 0);
    hist[77] = 50;
    // All 10 * 5 pixels share one level, so there are no two classes to separate and the result is
    // 0.
    EXPECT_EQ(otsuThreshold(hist.data(), 10, 5), 0);
    hist[77] = 25;
    hist[200] = 25;
    // Any cut from 77 to 199 separates the two levels equally well; the lowest of these is
    // expected.
    EXPECT_EQ(otsuThreshold(hist.data(), 10, 5), 77);

    std::vector<uint8_t> p(100 * 100, 10);
    EXPECT_FLOAT_EQ(calcEdgeThreshold(p.data(), 100, 100), 40.0f);
    EXPECT_EQ(calcThreshPercentile(p.data(), 100, 100, 10, 1, 99, 50, 50), 0);
    EXPECT_EQ(calcThreshPercentile(p.data(), 100, 100, 10, 40, 20, 50, 50), 10);
    EXPECT_EQ(stdev_grey(p.data(), 15, 15, 4), 0.0);
}

TEST(GreyToolbox, BinarizeStdevMaximumMode) {
    const int W = 40, H = 20;
    std::vector<uint8_t> p(W * H, 40);
    for (int x = 16; x < 24; ++x)
        for (int y = 0; y < H; ++y) p[y * W + x] = static_cast<uint8_t>(x < 20 ? 30 : 90);
    std::vector<int32_t> hist(256, 0);
    // subject box in the middle; its columns hold both darker and brighter pixels
    binarizeStdev(p.data(), hist.data(), W, H, 0, 16, 8, 20, 1.0, true);
    EXPECT_EQ(p[5 * W + 2], 255);   // 40: up to the maximum
    EXPECT_EQ(p[5 * W + 17], 255);  // 30
    EXPECT_EQ(p[5 * W + 21], 0);    // 90 is above
}

TEST(GreyToolbox, SmallUtilities) {
    const uint8_t src[4] = {1, 2, 3, 4};
    uint8_t big[16];
    stretchNNgrey(big, src, 4, 4, 2, 2);
    const uint8_t expected[16] = {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4};
    EXPECT_EQ(std::vector<uint8_t>(big, big + 16), std::vector<uint8_t>(expected, expected + 16));
    uint8_t t[4];
    transpose(t, src, 2, 2);
    EXPECT_EQ(t[1], 3);
    EXPECT_EQ(capTo255(300), 255);
    EXPECT_EQ(capTo255(-1), 0);
    EXPECT_EQ(capTo255(12.7), 12);
    // 0.0625 agrees with (1 / 4) squared; an input above the limit gives 1.
    EXPECT_FLOAT_EQ(softmax(1, 4), 0.0625f);
    EXPECT_FLOAT_EQ(softmax(5, 4), 1.0f);
    EXPECT_TRUE(areClose(1.0, 1.05, 0.1));
    EXPECT_FALSE(areClose(1.0, 1.2, 0.1));
    int32_t r0, r1, l0, l1, q0, q1;
    getBGrects(&r0, &r1, &l0, &l1, &q0, &q1, 10, 20, 40, 30, 100, 80);
    EXPECT_EQ(r1, 25);
    EXPECT_EQ(l1, 10);
    EXPECT_EQ(q0, 80);
    EXPECT_EQ(q1, 100);
    std::vector<uint8_t> g(10 * 10, 255);
    addGrad(g.data(), 10, 10, 50, 20, 100);
    EXPECT_EQ(g[2 * 10], 255);
    EXPECT_EQ(g[3 * 10], 255);
    // Halfway between 255 and 100 is 177.5, cut to 177.
    EXPECT_EQ(g[4 * 10], 177);
    EXPECT_EQ(g[9 * 10], 100);
    int32_t R, G, B;
    std::vector<uint8_t> rgb(10 * 10 * 3, 60);
    calcBgMean(&R, &G, &B, 0, 4, 2, 10, rgb.data(), 10, 10, 30, 3, false, nullptr);
    EXPECT_EQ(R, 60);
}

}  // namespace
