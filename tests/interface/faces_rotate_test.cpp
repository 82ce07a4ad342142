/*
 * Checks picture rotation and the one-row shear on small synthetic images whose results can be
 * worked out by hand. The rotation tests build a packed pixel buffer, wrap it in an image header
 * without copying, and let Rotate45 fill a second header whose buffer the test then owns. From
 * there they check size, fill colour, direction of turn and refusal of bad input. The shear test
 * calls HorizontalSkew directly on two pixels and compares exact bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "facefinder.h"

namespace {

// Owns the pixels of one result and releases them with std::free, which also accepts the null of a
// refused call. Copying a filled one would free the buffer twice, so each result gets its own
// object.
struct Rotated {
    LMVIMAGE image = {};
    ~Rotated() { std::free(image.data); }
    // No bounds check: callers keep x and y inside the image. Formats other than RGBA8 count as
    // three bytes a pixel.
    const uint8_t* at(int x, int y) const {
        const int b = image.format == LMV_FMT_RGBA8 ? 4 : 3;
        return static_cast<const uint8_t*>(image.data) + y * image.stride + x * b;
    }
};

// Rows are packed, so the stride is w * b. Values wrap at 256 in larger pictures; at 9 x 6 with
// four channels the peak is 10 + 56 + 15 + 150 = 231, so nothing wraps.
std::vector<uint8_t> gradient(int w, int h, int b) {
    std::vector<uint8_t> p(static_cast<size_t>(w) * h * b);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < b; ++c)
                p[(y * w + x) * b + c] = static_cast<uint8_t>(10 + 7 * x + 3 * y + 50 * c);
    return p;
}

TEST(FacesRotate, AngleZeroCopiesIntoOneMoreColumnAndRow) {
    for (int format : {LMV_FMT_RGB8, LMV_FMT_RGBA8}) {
        const int b = format == LMV_FMT_RGBA8 ? 4 : 3;
        std::vector<uint8_t> p = gradient(9, 6, b);
        const LMVIMAGE src = {9, 6, 9 * b, format, p.data()};
        const uint8_t fill[4] = {1, 2, 3, 4};
        Rotated r;
        ASSERT_TRUE(Rotate45(&src, &r.image, 0.0, fill));
        EXPECT_EQ(r.image.width, 10);
        EXPECT_EQ(r.image.height, 7);
        EXPECT_EQ(r.image.stride, 10 * b);
        EXPECT_EQ(r.image.format, format);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 10; ++x)
                for (int c = 0; c < b; ++c) {
                    // Source pixels stay at the top left unblended; only column 9 and row 6 take
                    // the fill, in the fourth channel too.
                    const int expected = (x < 9 && y < 6) ? p[(y * 9 + x) * b + c] : fill[c];
                    ASSERT_EQ(r.at(x, y)[c], expected) << x << "," << y;
                }
    }
}

TEST(FacesRotate, ResultSizes) {
    std::vector<uint8_t> p = gradient(40, 40, 3);
    const LMVIMAGE square = {40, 40, 120, LMV_FMT_RGB8, p.data()};
    // Shares the square's buffer and reads just its first 20 rows.
    const LMVIMAGE wide = {40, 20, 120, LMV_FMT_RGB8, p.data()};
    for (double a : {8.5, 30.0, 45.0, 89.0}) {
        Rotated plus, minus, w;
        ASSERT_TRUE(Rotate45(&square, &plus.image, a, nullptr));
        ASSERT_TRUE(Rotate45(&square, &minus.image, -a, nullptr));
        EXPECT_EQ(plus.image.width, plus.image.height) << a;
        EXPECT_EQ(plus.image.width, minus.image.width) << a;
        EXPECT_EQ(plus.image.height, minus.image.height) << a;
        ASSERT_TRUE(Rotate45(&wide, &w.image, a, nullptr));
        const double t = a * M_PI / 180;
        // At 30 degrees the height is int(20 + 17.32 + 0.5) + 1 = 38 and the width int(10 + 34.64
        // + 0.5) + 1 = 46.
        EXPECT_EQ(w.image.height, static_cast<int>(std::sin(t) * 40 + std::cos(t) * 20 + 0.5) + 1);
        EXPECT_EQ(w.image.width, static_cast<int>(std::sin(t) * 20 + std::cos(t) * 40 + 0.5) + 1);
    }
    Rotated r;
    EXPECT_FALSE(Rotate45(&square, &r.image, NAN, nullptr));
    EXPECT_FALSE(Rotate45(&square, &r.image, 150.0, nullptr));  // past a quarter turn
    const LMVIMAGE empty = {0, 40, 120, LMV_FMT_RGB8, p.data()};
    EXPECT_FALSE(Rotate45(&empty, &r.image, 10.0, nullptr));
    // The refused calls share one output, so a null here shows that none left a buffer behind.
    EXPECT_EQ(r.image.data, nullptr);
}

TEST(FacesRotate, CornersHoldTheFillColourAndContentTurnsCounterClockwise) {
    // An odd side puts the centre on pixel (20, 20), and the dot's middle at (32, 20) is exactly
    // 12 to its right.
    const int n = 41;
    std::vector<uint8_t> p(n * n * 3, 200);
    // A dark dot 12 pixels right of the centre.
    for (int y = 19; y <= 21; ++y)
        for (int x = 31; x <= 33; ++x)
            for (int c = 0; c < 3; ++c) p[(y * n + x) * 3 + c] = 0;
    const LMVIMAGE src = {n, n, n * 3, LMV_FMT_RGB8, p.data()};
    const uint8_t fill[3] = {9, 90, 190};
    Rotated r, black;
    ASSERT_TRUE(Rotate45(&src, &r.image, 30.0, fill));
    ASSERT_TRUE(Rotate45(&src, &black.image, 30.0, nullptr));
    const int W = r.image.width, H = r.image.height;
    for (auto [x, y] : {std::pair{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}}) {
        EXPECT_EQ(r.at(x, y)[0], 9);
        EXPECT_EQ(r.at(x, y)[1], 90);
        EXPECT_EQ(r.at(x, y)[2], 190);
        EXPECT_EQ(black.at(x, y)[0] + black.at(x, y)[1] + black.at(x, y)[2], 0);
    }
    // (12, 0) from the centre moves to about (12 cos 30, -12 sin 30): up and to the right.
    // Centroid of what the dot darkens against the same picture rotated without it.
    std::vector<uint8_t> plain(n * n * 3, 200);
    const LMVIMAGE plainSrc = {n, n, n * 3, LMV_FMT_RGB8, plain.data()};
    Rotated reference;
    ASSERT_TRUE(Rotate45(&plainSrc, &reference.image, 30.0, nullptr));
    double sx = 0, sy = 0, sw = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Both pictures have the same black corners and blended edges, which cancel here, so
            // only the dot weighs in the centroid.
            const int d = reference.at(x, y)[0] - black.at(x, y)[0];
            sx += d * x, sy += d * y, sw += d;
        }
    // Guards the divisions below against a zero weight.
    ASSERT_GT(sw, 0);
    const double dx = sx / sw, dy = sy / sw;
    EXPECT_NEAR(dx - (W - 1) / 2.0, 12 * std::cos(M_PI / 6), 1.0);
    // Rows count downwards, so a point that moved up has a negative offset.
    EXPECT_NEAR(dy - (H - 1) / 2.0, -12 * std::sin(M_PI / 6), 1.0);
}

TEST(FacesRotate, ShearSpreadsEachPixelOverTwoNeighbours) {
    uint8_t src[6] = {100, 100, 100, 200, 200, 200};
    uint8_t dst[12];
    const LMVIMAGE s = {2, 1, 6, LMV_FMT_RGB8, src};
    LMVIMAGE d = {4, 1, 12, LMV_FMT_RGB8, dst};
    HorizontalSkew(&s, &d, 0, 1, 0.5, nullptr);
    // spill 50 then 100; out = p - spill + carry; the last carry lands behind the line.
    const uint8_t expected[4] = {0, 50, 150, 100};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dst[3 * i], expected[i]) << i;
    // With a background colour the shares are taken of the difference to it.
    const uint8_t bg[3] = {10, 10, 10};
    // Spills are (100 - 10) / 2 = 45 and (200 - 10) / 2 = 95, giving 100 - 45 = 55, 200 - 95 + 45
    // = 150 and 10 + 95 = 105.
    HorizontalSkew(&s, &d, 0, 1, 0.5, bg);
    const uint8_t withFill[4] = {10, 55, 150, 105};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dst[3 * i], withFill[i]) << i;
    // A line shifted out to the left writes only what still falls inside.
    std::fill(dst, dst + 12, 7);
    // One pixel wide over the same 12 bytes, so the 7 in byte 3 reveals any write past the line's
    // end.
    LMVIMAGE one = {1, 1, 3, LMV_FMT_RGB8, dst};
    // The first pixel lands at column -1 and is dropped, but its spill of 50 still carries into
    // column 0: 200 - 100 + 50 = 150.
    HorizontalSkew(&s, &one, 0, -1, 0.5, nullptr);
    EXPECT_EQ(dst[0], 150);
    EXPECT_EQ(dst[3], 7);
}

}  // namespace
