/*
 * Checks the packed UYVY conversions and the bicubic scaler against worked values. A small helper
 * lays an image descriptor over a plain byte vector, and the conversions reach the pixels through
 * its pointers. Given an output buffer, an encode writes there; given nullptr it packs into the
 * picture itself, so the matching decode must run before those bytes are RGB again. The scaler's
 * plain and MT forms must agree byte for byte.
 */
#include "uyvy.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The view borrows the vector's storage, so px must outlive it and must not reallocate. Rows are
// unpadded, and the alpha pointer is null unless bpp is 4.
LumoraImageAlphaTransfer rgbView(std::vector<uint8_t>& px, int w, int h, int bpp) {
    uint8_t* b = px.data();
    return {0, w, h, w * bpp, bpp, b, b + 1, b + 2, bpp == 4 ? b + 3 : nullptr};
}

TEST(Uyvy, CoefficientsAndRoundTrip) {
    struct Case {
        uint8_t r, g, b, y, u, v;
    } cases[] = {{0, 0, 0, 16, 128, 128}, {255, 255, 255, 235, 128, 128}, {255, 0, 0, 82, 90, 240}};
    for (const Case& c : cases) {
        std::vector<uint8_t> px = {c.r, c.g, c.b, c.r, c.g, c.b};
        auto view = rgbView(px, 2, 1, 3);
        std::vector<uint8_t> out(4);
        RGB_To_UYVY422(&view, out.data());
        EXPECT_EQ(out, (std::vector<uint8_t>{c.u, c.y, c.v, c.y}));
    }
    std::vector<uint8_t> px(6, 0);
    auto view = rgbView(px, 2, 1, 3);
    const uint8_t packed[4] = {90, 82, 240, 82};
    UYVY422_To_RGB(&view, packed);
    // Y 82 gives C = 66 and V 240 gives E = 112, so red is (298*66 + 409*112 + 128) >> 8 = 256,
    // clipped to 255. Integer rounding leaves green at 1.
    EXPECT_EQ(px, (std::vector<uint8_t>{255, 1, 0, 255, 1, 0}));
}

TEST(Uyvy, OddRowsAndSinglePixelWidth) {
    std::vector<uint8_t> px = {255, 0, 0, 0, 0, 255, 0, 255, 0};
    auto view = rgbView(px, 3, 1, 3);
    std::vector<uint8_t> out(6);
    RGB_To_UYVY422(&view, out.data());
    // U0 Y0 V1 Y1 U2 Y2
    EXPECT_EQ(out[0], 90);
    // V comes from the second pixel of the pair, blue: (-4590 + 128) >> 8 is -18, giving 110.
    EXPECT_EQ(out[2], ((112 * 0 - 94 * 0 - 18 * 255 + 128) >> 8) + 128);
    EXPECT_EQ(out[4], ((-38 * 0 - 74 * 255 + 112 * 0 + 128) >> 8) + 128);
    // decoding the third pixel uses its own U and the V of the pair
    std::vector<uint8_t> back(9, 0);
    auto bv = rgbView(back, 3, 1, 3);
    UYVY422_To_RGB(&bv, out.data());
    const int C = out[5] - 16, D = out[4] - 128, E = out[2] - 128;
    EXPECT_EQ(back[6], clip((298 * C + 409 * E + 128) >> 8));
    EXPECT_EQ(back[7], clip((298 * C - 100 * D - 208 * E + 128) >> 8));

    std::vector<uint8_t> one = {0, 0, 0, 0, 0, 0};
    auto ov = rgbView(one, 1, 2, 3);
    // rows of one pixel hold only U and Y: no chroma V, so E = 0
    const uint8_t col[4] = {128, 100, 128, 150};
    UYVY422_To_RGB(&ov, col);
    EXPECT_EQ(one, (std::vector<uint8_t>{98, 98, 98, 156, 156, 156}));
}

TEST(Uyvy, InPlaceConversionsRoundTrip) {
    const int w = 5, h = 3;
    std::vector<uint8_t> px(w * h * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i * 37) % 256);
    auto original = px;
    auto view = rgbView(px, w, h, 4);
    ARGB_To_UYVY422_Interleaf(&view);
    UYVY422_To_ARGB_Interleaf(&view);
    for (int i = 0; i < w * h; ++i) EXPECT_EQ(px[i * 4 + 3], original[i * 4 + 3]);  // alpha kept
    // Same-size assignment reuses the storage, so view still points at these pixels.
    px = original;
    ARGB_To_UYVY422(&view, nullptr);
    UYVY422_To_ARGB(&view, nullptr);
    for (int i = 0; i < w * h; ++i) EXPECT_EQ(px[i * 4 + 3], original[i * 4 + 3]);
    // colour survives within the chroma subsampling error on a flat picture
    std::vector<uint8_t> flat(w * h * 3);
    for (size_t i = 0; i < flat.size(); i += 3) flat[i] = 120, flat[i + 1] = 80, flat[i + 2] = 60;
    auto fv = rgbView(flat, w, h, 3);
    RGB_To_UYVY422(&fv, nullptr);
    UYVY422_To_RGB(&fv, nullptr);
    for (size_t i = 0; i < flat.size(); i += 3) {
        EXPECT_NEAR(flat[i], 120, 3);
        EXPECT_NEAR(flat[i + 1], 80, 3);
        EXPECT_NEAR(flat[i + 2], 60, 3);
    }
}

TEST(Uyvy, LumaOnlyRowsAreWidthBytes) {
    std::vector<uint8_t> px(4 * 2 * 3, 255);
    LumoraImageTransfer t{0, 4, 2, 12, 3, px.data(), px.data() + 1, px.data() + 2};
    TR_RGB_To_UYVY422(&t, true);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(px[i], 235);
    // Two rows of four luma bytes end at index 7, so byte 8 must stay untouched.
    EXPECT_EQ(px[8], 255);
}

TEST(BiCubic, FlatPictureAndThreadedEqualsSingle) {
    const int sw = 37, sh = 23, dw = 64, dh = 48;
    std::vector<uint8_t> flat(sw * sh * 3, 200), out(dw * dh * 3);
    BiCubicScale(flat.data(), sw, sh, sw * 3, 3, out.data(), dw, dh, dw * 3);
    for (uint8_t v : out) EXPECT_TRUE(v == 200 || v == 199) << int(v);

    std::vector<uint8_t> src(sw * sh * 4);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>((i * 13) ^ (i >> 3));
    std::vector<uint8_t> a(dw * dh * 4), b(dw * dh * 4);
    BiCubicScale(src.data(), sw, sh, sw * 4, 4, a.data(), dw, dh, dw * 4);
    EXPECT_EQ(BiCubicScaleMT(src.data(), sw, sh, sw * 4, 4, b.data(), dw, dh, dw * 4), 0);
    EXPECT_EQ(a, b);
    double sum = 0;
    // The four weights at offsets -1.3, -0.3, 0.7 and 1.7 must sum to one, or flat areas would
    // change brightness.
    for (int m = -1; m <= 2; ++m) sum += BiCubicR(m - 0.3);
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_GE(BiCubicR(1.9), 0.0);
}

}  // namespace
