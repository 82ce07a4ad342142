// Colour fidelity and light diffusion: the built-in sets, the search tables, the three
// rounding paths and the 16-bit filters.
#include "color_fidelity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Runs the colour-fidelity and light-diffusion filters over small synthetic images and compares
// the result with reference colours, hand-worked values or a second route to the same answer. A
// stored set is decoded to fixed-point coefficients, a pixel's levels select a grid cell, and the
// cell's polynomial gives a target colour. The pixel then moves toward that target by twice the
// strength, so 0.5 lands on it; Row holds an input with its three targets. Wide interleaved 8-bit
// images go through 16-column blocks with a per-pixel tail, which round differently, so many cases
// check a column from both.
struct Row {
    uint8_t in[3];
    uint8_t full[3], vivid[3], diffusion[3];
};

const Row kRows[] = {
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {{96, 96, 96}, {96, 96, 96}, {89, 89, 89}, {99, 99, 99}},
    {{224, 224, 224}, {224, 224, 224}, {230, 230, 230}, {220, 220, 220}},
    {{255, 255, 255}, {255, 255, 255}, {255, 255, 254}, {254, 254, 254}},
    {{224, 0, 0}, {221, 11, 0}, {227, 8, 0}, {224, 0, 0}},
    {{0, 224, 0}, {74, 215, 0}, {65, 222, 0}, {0, 224, 0}},
    {{0, 0, 224}, {33, 0, 217}, {26, 0, 224}, {0, 0, 224}},
    {{200, 150, 120}, {199, 151, 120}, {206, 155, 117}, {197, 144, 114}},
};

// Interleaved RGB (or BGR) test image: rows of the given pixels repeated.
struct Image {
    int width, height, step, stride;
    bool bgr;
    // Must stay declared after stride: members are initialised in declaration order, and the size
    // of this buffer is computed from stride.
    std::vector<uint8_t> bytes;
    Image(int w, int h, int pixelStep, bool blueFirst, int padding = 0)
        : width(w),
          height(h),
          step(pixelStep),
          stride(w * pixelStep + padding),
          bgr(blueFirst),
          bytes(static_cast<size_t>(stride) * h, 0) {}
    // Gives the first byte of the pixel, which is blue when bgr is set; the channel order is
    // resolved in set() and get().
    uint8_t* px(int x, int y) { return &bytes[static_cast<size_t>(y) * stride + x * step]; }
    // The three channel pointers address the first pixel, and the filters reach later ones through
    // step and stride. They are taken afresh from bytes for each call, so replacing the contents
    // of bytes between passes is fine.
    uint8_t* red() { return bytes.data() + (bgr ? 2 : 0); }
    uint8_t* green() { return bytes.data() + 1; }
    uint8_t* blue() { return bytes.data() + (bgr ? 0 : 2); }
    void set(int x, int y, const uint8_t rgb[3]) {
        uint8_t* p = px(x, y);
        p[bgr ? 2 : 0] = rgb[0];
        p[1] = rgb[1];
        p[bgr ? 0 : 2] = rgb[2];
    }
    void get(int x, int y, uint8_t rgb[3]) {
        uint8_t* p = px(x, y);
        rgb[0] = p[bgr ? 2 : 0];
        rgb[1] = p[1];
        rgb[2] = p[bgr ? 0 : 2];
    }
};

// A set whose every target is `level`, on the built-in knots.
s_VeskorCoeffs constantSet(int level) {
    s_VeskorCoeffs set;
    // Copies the whole built-in set first to keep its header and knots, which the cell search
    // needs; just the coefficients are replaced.
    std::memcpy(&set, VeskorFixedSet(coeffs_full), sizeof(set));
    std::memset(set.coeffs, 0, sizeof(set.coeffs));
    for (int i = 0; i < VESKOR_COEFF_COUNT; i += 8) set.coeffs[i + 7] = level << 22;
    return set;
}

TEST(ColorFidelitySets, StoredFormAndHeader) {
    const uint8_t* sets[3] = {coeffs_full, coeffs_vivid, coeffs_diffusion};
    const uint8_t knots[9] = {0, 32, 64, 96, 128, 160, 192, 224, 255};
    for (const uint8_t* s : sets) {
        EXPECT_EQ(s[0], 1);
        EXPECT_EQ(s[1], 8);
        EXPECT_EQ(s[2], 8);
        EXPECT_EQ(s[3], 8);
        // The three knot lists start at bytes 4, 13 and 22 and end at byte 30. Byte 31 fills the
        // header up to 32, where the coefficients begin.
        for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(0, std::memcmp(s + 4 + axis * 9, knots, 9));
        EXPECT_EQ(s[31], 0);
        s_VeskorCoeffs decoded;
        ASSERT_TRUE(VeskorDecode(s, &decoded));
        // First coefficient, little-endian.
        int32_t first = static_cast<int32_t>(uint32_t(s[32]) | uint32_t(s[33]) << 8 |
                                             uint32_t(s[34]) << 16 | uint32_t(s[35]) << 24);
        EXPECT_EQ(decoded.coeffs[0], first);
    }
    // 32 header bytes plus 12288 coefficients of 4 bytes: 3 channels x 512 cells x 8 terms.
    EXPECT_EQ(sizeof(coeffs_full), 49184u);
}

TEST(ColorFidelitySets, DecodeRejectsForeignHeaders) {
    std::vector<uint8_t> bytes(coeffs_full, coeffs_full + VESKOR_SET_BYTES);
    s_VeskorCoeffs out;
    bytes[2] = 9;
    EXPECT_FALSE(VeskorDecode(bytes.data(), &out));
    // Restores the header, so the second rejection can come from the knots alone.
    bytes[2] = 8;
    // Byte 8 is the fifth knot of the first axis; 200 in place of 128 is followed by 160, which
    // breaks the rising order.
    bytes[8] = 200;  // knots no longer rise
    EXPECT_FALSE(VeskorDecode(bytes.data(), &out));
}

TEST(ColorFidelitySets, DoubleFormIsExactDivision) {
    const s_VeskorCoeffs* fixed = VeskorFixedSet(coeffs_vivid);
    const s_VeskorCoeffsFloat* dbl = VeskorFloatSet(coeffs_vivid);
    ASSERT_TRUE(fixed && dbl);
    // 4194304 is 2 to the 22nd. Dividing a 32-bit integer by a power of two is exact in double, so
    // plain equality is right here. The indices take in both ends of the array and the two sides
    // of its first third.
    for (int i : {0, 7, 4095, 4096, 12287}) EXPECT_EQ(dbl->coeffs[i], fixed->coeffs[i] / 4194304.0);
    EXPECT_EQ(dbl->KB[8], 255.0);
    EXPECT_EQ(convert_coefftype_to_double(1 << 22), 1.0);
    EXPECT_EQ(convert_coefftype_to_double(-3), -3.0 / 4194304.0);
}

TEST(ColorFidelitySets, SearchTables) {
    // The search tables are read directly below, without a filter call that could fill them first.
    VeskorInit8();
    for (int v = 0; v < 255; ++v) {
        // A level that lies on a knot belongs to the cell above it: 31 is in cell 0, 32 in cell 1.
        EXPECT_EQ(search_Rlut[v], v / 32);
        EXPECT_EQ(search_Glut[v], v / 32);
        EXPECT_EQ(search_Blut[v], v / 32);
    }
    // 255 is the last knot and has no cell above it, so it stays in cell 7 with offset 31. An
    // index of 8 would read outside the grid.
    EXPECT_EQ(search_Rlut[255], 7);
    EXPECT_EQ(search_Blut[255], 7);
}

// Every partial sum of the 32-bit evaluation stays in range: each is multilinear in the
// offsets, so checking the eight offset corners of every cell covers all inputs.
TEST(ColorFidelitySets, PartialSumsStayInThirtyTwoBits) {
    for (const uint8_t* stored : {coeffs_full, coeffs_vivid, coeffs_diffusion}) {
        const s_VeskorCoeffs* set = VeskorFixedSet(stored);
        for (int i = 0; i < VESKOR_COEFF_COUNT; i += 8) {
            const int32_t* c = set->coeffs + i;
            for (int corner = 0; corner < 8; ++corner) {
                // Offsets run from 0 to 31 in all cells, because the last one spans 224 to 255.
                // The three bits of corner pick one end per axis.
                int64_t r = (corner & 4) ? 31 : 0, g = (corner & 2) ? 31 : 0,
                        b = (corner & 1) ? 31 : 0;
                // The 64-bit offsets widen the products, so the check itself cannot overflow. The
                // order of the terms matters: adding them in another order gives different partial
                // sums, and this test would then say nothing about the real evaluation.
                int64_t terms[8] = {c[0] * r * g * b, c[1] * r * g, c[2] * r * b, c[3] * r,
                                    c[4] * g * b,     c[5] * g,     c[6] * b,     c[7]};
                int64_t sum = 0;
                for (int64_t t : terms) {
                    sum += t;
                    ASSERT_GE(sum, INT32_MIN);
                    ASSERT_LE(sum, INT32_MAX);
                }
            }
        }
    }
}

// Strength 0.5 reproduces the table: the reference rows, through the per-pixel path (width 1)
// and through the block path (width 17, the rows in the first block).
TEST(ColorFidelity8, ReferenceRowsAtHalfStrength) {
    // Width 17 is the smallest that has a block, and column 0, the one compared below, lies inside
    // it.
    for (int width : {1, 17}) {
        for (int set = 0; set < 3; ++set) {
            Image img(width, 8, 3, false);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < width; ++x) img.set(x, y, kRows[y].in);
            // Light diffusion has an entry point of its own, with no mode and no second pass.
            if (set == 2)
                LightDiffusion8(0.5f, img.red(), img.green(), img.blue(), width, 8, 3, img.stride);
            else
                DCF_correction8(set == 0 ? DCF_STANDARD : DCF_VIVID, 0.5f, 0, 0.0f, img.red(),
                                img.green(), img.blue(), width, 8, 3, img.stride);
            for (int y = 0; y < 8; ++y) {
                const uint8_t* want = set == 0   ? kRows[y].full
                                      : set == 1 ? kRows[y].vivid
                                                 : kRows[y].diffusion;
                uint8_t got[3];
                img.get(0, y, got);
                EXPECT_EQ(got[0], want[0]) << "set " << set << " row " << y << " width " << width;
                EXPECT_EQ(got[1], want[1]) << "set " << set << " row " << y << " width " << width;
                EXPECT_EQ(got[2], want[2]) << "set " << set << " row " << y << " width " << width;
            }
        }
    }
}

TEST(ColorFidelity8, StandardSetKeepsGreysAtTheKnots) {
    const s_VeskorCoeffs* set = VeskorFixedSet(coeffs_full);
    Image img(17, 9, 4, true);
    const int knots[9] = {0, 32, 64, 96, 128, 160, 192, 224, 255};
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17; ++x) {
            // On a knot the offsets are zero and the constant term alone decides the result. The
            // exception is 255, which is offset 31 of the last cell and uses all eight terms.
            uint8_t g[3] = {uint8_t(knots[y]), uint8_t(knots[y]), uint8_t(knots[y])};
            img.set(x, y, g);
            // A marker in the fourth byte; the block path handles 16 whole pixels at a time and
            // must still put this byte back.
            img.px(x, y)[3] = 77;
        }
    VeskorPass8(set, 0.5f, VESKOR_TAIL_TRUNCATE,
                {img.red(), img.green(), img.blue(), 17, 9, 4, img.stride});
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17; ++x) {
            uint8_t got[3];
            img.get(x, y, got);
            EXPECT_EQ(got[0], knots[y]);
            EXPECT_EQ(got[1], knots[y]);
            EXPECT_EQ(got[2], knots[y]);
            EXPECT_EQ(img.px(x, y)[3], 77);  // fourth channel untouched
        }
}

// Greys between the knots interpolate between the grey knots: the standard set keeps every
// grey, the others keep greys neutral (the vivid set's white has blue 254).
TEST(ColorFidelity8, GreysStayGrey) {
    Image img(17, 256, 3, false);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 17; ++x) {
            uint8_t g[3] = {uint8_t(y), uint8_t(y), uint8_t(y)};
            img.set(x, y, g);
        }
    // The filters work in place, so each set has to start again from this copy.
    std::vector<uint8_t> grey = img.bytes;
    DCF_correction8(DCF_STANDARD, 0.5f, 0, 0.0f, img.red(), img.green(), img.blue(), 17, 256, 3,
                    img.stride);
    EXPECT_EQ(img.bytes, grey);
    for (int set = 1; set < 3; ++set) {
        img.bytes = grey;
        if (set == 1)
            DCF_correction8(DCF_VIVID, 0.5f, 0, 0.0f, img.red(), img.green(), img.blue(), 17, 256,
                            3, img.stride);
        else
            LightDiffusion8(0.5f, img.red(), img.green(), img.blue(), 17, 256, 3, img.stride);
        // Vivid rows from 224 up are left out, since they interpolate toward a white whose blue is
        // 254 and need not stay neutral.
        for (int y = 0; y < (set == 1 ? 224 : 256); ++y)
            for (int x : {0, 16}) {
                uint8_t got[3];
                img.get(x, y, got);
                ASSERT_EQ(got[0], got[1]) << set << " grey " << y;
                ASSERT_EQ(got[1], got[2]) << set << " grey " << y;
                if (y > 0) {
                    uint8_t below[3];
                    img.get(x, y - 1, below);
                    // Output may not drop from one grey to the next, which would show as a
                    // reversed step in a smooth gradient.
                    ASSERT_LE(below[0], got[0]) << set << " grey " << y;
                }
            }
    }
    std::vector<uint16_t> px;
    for (int v = 0; v < 256; ++v)
        for (int k = 0; k < 3; ++k) px.push_back(static_cast<uint16_t>(v * 256));
    std::vector<uint16_t> before = px;
    // The last argument is the row stride in samples, not bytes: 256 pixels x 3 = 768.
    DCF_correction16(DCF_STANDARD, 0.5f, 0, 0.0f, px.data(), px.data() + 1, px.data() + 2, 256, 1,
                     3, 768);
    EXPECT_EQ(px, before);
}

TEST(ColorFidelity8, StrengthZeroChangesNothing) {
    // Five bytes of padding follow each row, and comparing the whole buffer shows that they are
    // not written either.
    Image img(40, 3, 3, false, 5);
    for (size_t i = 0; i < img.bytes.size(); ++i) img.bytes[i] = static_cast<uint8_t>(i * 37);
    std::vector<uint8_t> before = img.bytes;
    DCF_correction8(DCF_VIVID, 0.0f, 1, 0.0f, img.red(), img.green(), img.blue(), 40, 3, 3,
                    img.stride);
    LightDiffusion8(0.0f, img.red(), img.green(), img.blue(), 40, 3, 3, img.stride);
    EXPECT_EQ(img.bytes, before);
}

// Old 100, target 103, strength 0.25: the block path rounds 101.5 to even (102), the colour-
// fidelity tail truncates the change (101), the light-diffusion tail rounds up (102).
TEST(ColorFidelity8, RoundingDiffersByPath) {
    // A target 3 levels away at strength 0.25 gives a change of 1.5, a tie on which the rounding
    // rules part. At strength 0.5 the change would be exactly 3 and the paths would agree.
    s_VeskorCoeffs set = constantSet(103);
    const uint8_t grey[3] = {100, 100, 100};
    for (VeskorTailRounding tail : {VESKOR_TAIL_TRUNCATE, VESKOR_TAIL_ROUND}) {
        Image img(17, 1, 3, false);
        for (int x = 0; x < 17; ++x) img.set(x, 0, grey);
        VeskorPass8(&set, 0.25f, tail, {img.red(), img.green(), img.blue(), 17, 1, 3, img.stride});
        uint8_t got[3];
        for (int x = 0; x < 16; ++x) {
            img.get(x, 0, got);
            EXPECT_EQ(got[0], 102) << x;
        }
        img.get(16, 0, got);
        EXPECT_EQ(got[0], tail == VESKOR_TAIL_TRUNCATE ? 101 : 102);
        EXPECT_EQ(got[2], tail == VESKOR_TAIL_TRUNCATE ? 101 : 102);
    }
}

// Blocks start at columns below width - 16: width 16 has none, 17 and 32 one, 33 two.
TEST(ColorFidelity8, BlockCoverageByWidth) {
    s_VeskorCoeffs set = constantSet(103);
    const uint8_t grey[3] = {100, 100, 100};
    // blockColumns counts the columns covered by blocks. For width 48, starts 0 and 16 lie below
    // 32, so 32 columns are covered; for width 49 the start at 32 also lies below 33, giving 48.
    struct Case {
        int width;
        int blockColumns;
    } cases[] = {{16, 0}, {17, 16}, {32, 16}, {33, 32}, {48, 32}, {49, 48}};
    for (const Case& c : cases) {
        Image img(c.width, 1, 3, false);
        for (int x = 0; x < c.width; ++x) img.set(x, 0, grey);
        VeskorPass8(&set, 0.25f, VESKOR_TAIL_TRUNCATE,
                    {img.red(), img.green(), img.blue(), c.width, 1, 3, img.stride});
        for (int x = 0; x < c.width; ++x) {
            uint8_t got[3];
            img.get(x, 0, got);
            // The rounding difference serves as a probe: 102 marks a column done by a block, 101
            // one done by the truncating tail.
            EXPECT_EQ(got[1], x < c.blockColumns ? 102 : 101) << c.width << " column " << x;
        }
    }
}

TEST(ColorFidelity8, TailClampsAndBlueFirstOrder) {
    // Strength 1 doubles the change: target 250 from 200 gives 300, limited to 255; from 10
    // toward 0 gives -10, limited to 0.
    s_VeskorCoeffs high = constantSet(250);
    s_VeskorCoeffs low = constantSet(0);
    // Of 20 columns, 0 to 15 form a block and 16 to 19 the tail, so checking columns 0 and 19
    // covers the limits in both paths.
    Image img(20, 1, 3, true);
    const uint8_t c[3] = {200, 150, 10};
    for (int x = 0; x < 20; ++x) img.set(x, 0, c);
    VeskorPass8(&high, 1.0f, VESKOR_TAIL_TRUNCATE,
                {img.red(), img.green(), img.blue(), 20, 1, 3, img.stride});
    uint8_t got[3];
    for (int x : {0, 19}) {
        img.get(x, 0, got);
        EXPECT_EQ(got[0], 255);
        EXPECT_EQ(got[1], 255);  // 150 + 200
        EXPECT_EQ(got[2], 255);  // 10 + 480
    }
    // The first pass left 255 in the pixels, so the input has to be written again before the
    // downward case.
    for (int x = 0; x < 20; ++x) img.set(x, 0, c);
    VeskorPass8(&low, 1.0f, VESKOR_TAIL_ROUND,
                {img.red(), img.green(), img.blue(), 20, 1, 3, img.stride});
    for (int x : {0, 19}) {
        img.get(x, 0, got);
        EXPECT_EQ(got[0], 0);
        EXPECT_EQ(got[2], 0);
    }
}

TEST(ColorFidelity8, NanStrengthLeavesPixels) {
    Image img(20, 2, 3, false);
    for (size_t i = 0; i < img.bytes.size(); ++i) img.bytes[i] = static_cast<uint8_t>(i * 11);
    std::vector<uint8_t> before = img.bytes;
    // Both strengths are NaN and the second pass is switched on, so either pass could spoil the
    // pixels. A NaN carried into the sum would have no defined conversion back to a byte.
    DCF_correction8(DCF_STANDARD, NAN, 1, NAN, img.red(), img.green(), img.blue(), 20, 2, 3,
                    img.stride);
    EXPECT_EQ(img.bytes, before);
}

// Separate planes (pixel step 1) cannot take the block form; every pixel goes one by one.
TEST(ColorFidelity8, SeparatePlanesMatchInterleaved) {
    // 40 columns would be wide enough for two blocks, so it is the pixel step that has to rule
    // them out here.
    const int w = 40;
    Image inter(w, 1, 3, false);
    std::vector<uint8_t> r(w), g(w), b(w);
    for (int x = 0; x < w; ++x) {
        uint8_t c[3] = {uint8_t(x * 6), uint8_t(255 - x * 5), uint8_t(x * 3 + 20)};
        inter.set(x, 0, c);
        r[x] = c[0];
        g[x] = c[1];
        b[x] = c[2];
    }
    Image single(w, 1, 3, false);
    // Both images start from the same bytes; the loop below then filters this one in place, one
    // column per call.
    single.bytes = inter.bytes;
    // Reference: the remaining-column path for every pixel (one column at a time).
    for (int x = 0; x < w; ++x)
        DCF_correction8(DCF_VIVID, 0.3f, 0, 0.0f, single.red() + 3 * x, single.green() + 3 * x,
                        single.blue() + 3 * x, 1, 1, 3, single.stride);
    // Strength 0.3 scales the change by 0.6, which mostly leaves fractions. A block rounding to
    // nearest would therefore differ from the truncated reference.
    DCF_correction8(DCF_VIVID, 0.3f, 0, 0.0f, r.data(), g.data(), b.data(), w, 1, 1, w);
    for (int x = 0; x < w; ++x) {
        uint8_t want[3];
        single.get(x, 0, want);
        EXPECT_EQ(r[x], want[0]);
        EXPECT_EQ(g[x], want[1]);
        EXPECT_EQ(b[x], want[2]);
    }
}

TEST(ColorFidelity8, DiffusionPassFollowsFidelity) {
    Image a(5, 1, 3, false), b(5, 1, 3, false);
    const uint8_t c[3] = {200, 150, 120};
    for (int x = 0; x < 5; ++x) {
        a.set(x, 0, c);
        b.set(x, 0, c);
    }
    // The 1 switches on the light-diffusion pass, and the 0.5 after it is that pass's own
    // strength.
    DCF_correction8(DCF_STANDARD, 0.5f, 1, 0.5f, a.red(), a.green(), a.blue(), 5, 1, 3, a.stride);
    DCF_correction8(DCF_STANDARD, 0.5f, 0, 0.0f, b.red(), b.green(), b.blue(), 5, 1, 3, b.stride);
    // Calls VeskorPass8 with the truncating tail because the second pass inside DCF_correction8
    // keeps that rounding, while LightDiffusion8 rounds its tail. At width 5 all pixels are tail
    // pixels, so the choice matters.
    VeskorPass8(VeskorFixedSet(coeffs_diffusion), 0.5f, VESKOR_TAIL_TRUNCATE,
                {b.red(), b.green(), b.blue(), 5, 1, 3, b.stride});
    EXPECT_EQ(a.bytes, b.bytes);
}

TEST(ColorFidelity16, WhiteAndGreys) {
    std::vector<uint16_t> px = {65535, 65535, 65535, 24576, 24576, 24576, 0, 0, 0};
    DCF_correction16(DCF_STANDARD, 0.5f, 0, 0.0f, px.data(), px.data() + 1, px.data() + 2, 3, 1, 3,
                     9);
    // 65535 / 256 is just under 256, but levels are limited to 255, so full white comes back as
    // 255 x 256 = 65280.
    EXPECT_EQ(px[0], 65280);
    EXPECT_EQ(px[1], 65280);
    EXPECT_EQ(px[2], 65280);
    // 24576 is 96 x 256, exactly on a knot, and passes through unchanged.
    EXPECT_EQ(px[3], 24576);
    EXPECT_EQ(px[5], 24576);
    EXPECT_EQ(px[6], 0);
}

TEST(ColorFidelity16, FollowsTheEightBitTableAtWholeLevels) {
    // A 16-bit sample v * 256 sits exactly on 8-bit level v, so strength 0.5 gives the table's
    // value (within the coefficient rounding) times 256.
    for (const Row& row : kRows) {
        uint16_t px[3] = {uint16_t(row.in[0] * 256), uint16_t(row.in[1] * 256),
                          uint16_t(row.in[2] * 256)};
        DCF_correction16(DCF_VIVID, 0.5f, 0, 0.0f, px, px + 1, px + 2, 1, 1, 3, 3);
        // Compares the whole level and ignores the low byte, where coefficient rounding may leave
        // a small fraction.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(px[k] >> 8, row.vivid[k]);
    }
    // The last reference colour with a fourth sample added; a pixel step of 4 must leave that
    // sample alone.
    uint16_t px[4] = {200 * 256, 150 * 256, 120 * 256, 1234};
    LightDiffusion16(0.5f, px, px + 1, px + 2, 1, 1, 4, 4);
    EXPECT_EQ(px[0] >> 8, 197);
    EXPECT_EQ(px[1] >> 8, 144);
    EXPECT_EQ(px[2] >> 8, 114);
    EXPECT_EQ(px[3], 1234);
}

TEST(ColorFidelity16, StrengthZeroKeepsSamplesUpToTheLimit) {
    // x + 0 stored as trunc(256 x) = v, except above 65280 (255 x 256), the limit.
    std::vector<uint16_t> px;
    // Steps of 97 vary the low byte as well as the high one. The last three values, 65281, 65378
    // and 65475, lie above the limit and so exercise it.
    for (int v = 0; v < 65536; v += 97) px.push_back(static_cast<uint16_t>(v));
    while (px.size() % 3) px.push_back(0);
    std::vector<uint16_t> before = px;
    // Applies the limit to the expected values, since samples above it change even at strength
    // zero.
    for (uint16_t& v : before) v = v > 65280 ? 65280 : v;
    int n = static_cast<int>(px.size() / 3);
    DCF_correction16(DCF_VIVID, 0.0f, 0, 0.0f, px.data(), px.data() + 1, px.data() + 2, n, 1, 3,
                     3 * n);
    EXPECT_EQ(px, before);
}

TEST(ColorFidelityInit, ConcurrentFirstUse) {
    std::vector<std::thread> threads;
    std::vector<std::vector<uint8_t>> images(4, std::vector<uint8_t>(3 * 64));
    // All four images get the same contents, so the results can be compared with one another and
    // no reference is needed.
    for (auto& img : images)
        for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<uint8_t>(i * 7);
    for (auto& img : images)
        threads.emplace_back([&img] {
            // The captured reference stays valid because images is not resized while the threads
            // run, and each thread writes its own buffer. What they share is the lazily prepared
            // coefficient and search data.
            DCF_correction8(DCF_STANDARD, 0.5f, 1, 0.5f, img.data(), img.data() + 1, img.data() + 2,
                            64, 1, 3, 192);
        });
    // Joining first means the comparison below reads finished images and does not race with the
    // filters.
    for (auto& t : threads) t.join();
    // A thread that used half-prepared tables would be expected to produce an image unlike the
    // others.
    for (auto& img : images) EXPECT_EQ(img, images[0]);
}

}  // namespace
