/*
 * Runs the Opt and Ref forms of the dynamic mapping, and the threaded doDynamic, on small
 * synthetic pictures and checks the results against identity records, hand-computed shifts, each
 * other and stored hashes. Tables owns the three record arrays; each call gets pointers to them
 * together with a description of the pixels. The mapping writes into the picture it is given, so a
 * test that needs the original keeps a copy. The random generators have fixed seeds, and the
 * stored hashes hold only while the tables and pixels are drawn in the same order.
 */
#include "dynamic.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

// Global and local records are interleaved pairs, slope at the even index and offset at the odd
// one, so the 54 global values are 27 records. Fusion values are single weights from 0 to 65025.
struct Tables {
    std::vector<int32_t> global = std::vector<int32_t>(54),
                         local = std::vector<int32_t>(kDynamicLocalValues),
                         fusion = std::vector<int32_t>(kDynamicFusionValues);
    // Every record: slope s and offset o (65025 = 1.0).
    void fill(int32_t gs, int32_t go, int32_t ls, int32_t lo, int32_t w) {
        // The comma joins both assignments into one loop body; a semicolon there would leave the
        // offset outside the loop.
        for (int i = 0; i < 54; i += 2) global[i] = gs, global[i + 1] = go;
        for (int i = 0; i < kDynamicLocalValues; i += 2) local[i] = ls, local[i + 1] = lo;
        for (auto& f : fusion) f = w;
    }
};

using Fn = bool (*)(const LMVDynamicPixels&, const LMVDynamicRecords&, int32_t, int32_t, int32_t);

// The seed is fixed, so equal sizes give equal bytes. The hashes in SamePixelsOnAnyThreadCount
// depend on this sequence.
std::vector<uint8_t> randomPixels(size_t n) {
    std::mt19937 rng(11);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

TEST(Dynamic, DeshuffleIsThePermutation) {
    // A set drops duplicates, so 54 distinct entries mean that no source place is used twice.
    // Below, dst[0] = 143 shows that place 0 takes source 43, and dst[53] = 111 that place 53
    // takes source 11.
    std::set<int32_t> seen(kDynamicFrom, kDynamicFrom + 54);
    EXPECT_EQ(seen.size(), 54u);
    std::vector<int32_t> src(54), dst(54);
    for (int i = 0; i < 54; ++i) src[i] = 100 + i;
    deshuffleDynamic(src.data(), dst.data());
    EXPECT_EQ(dst[0], 143);
    EXPECT_EQ(dst[53], 111);
}

// Global and local records are both the identity, so the fusion weight must not matter.
// Fixed-point truncation may lower a sample by one but may not raise it.
TEST(Dynamic, IdentityRecordsKeepSamplesOrOneLower) {
    for (Fn fn : {&doDynamicOpt, &doDynamicRef}) {
        for (int32_t w : {0, 30000, 65025}) {
            Tables t;
            t.fill(65025, 0, 65025, 0, w);
            const int W = 37, H = 19;
            auto px = randomPixels(W * H * 4);
            auto before = px;
            // The pixel fields are data, width, height, bytes per row, then the flags for 16 bits,
            // alpha and BGR. The last three arguments are strength, white balance and thread
            // count.
            ASSERT_TRUE(fn({px.data(), W, H, W * 4, 0, 1, 0},
                           {t.global.data(), t.local.data(), t.fusion.data()}, 100, 100, 3));
            for (size_t i = 0; i < px.size(); ++i) {
                // Alpha must come back exactly, without the tolerance of one that the colour
                // samples get.
                if (i % 4 == 3) {
                    EXPECT_EQ(px[i], before[i]);  // alpha
                    continue;
                }
                EXPECT_LE(before[i] - px[i], 1) << i;
                EXPECT_GE(before[i] - px[i], 0) << i;
            }
        }
    }
}

TEST(Dynamic, FusionSelectsGlobalOrLocal) {
    const int W = 20, H = 10;
    for (Fn fn : {&doDynamicOpt, &doDynamicRef}) {
        std::vector<uint8_t> px(W * H * 3, 100);
        Tables t;
        // 6502 / 65025 is 0.1, or 25.5 of 255, so a sample of 100 should land near 125.
        t.fill(65025, 6502, 65025, 0, 0);  // global adds 0.1, local none; global only
        ASSERT_TRUE(fn({px.data(), W, H, W * 3, 0, 0, 0},
                       {t.global.data(), t.local.data(), t.fusion.data()}, 100, 100, 1));
        EXPECT_NEAR(px[0], 125, 1);
        std::vector<uint8_t> qx(W * H * 3, 100);
        // The global offset is still 0.1 here. At full weight only the local records count, so the
        // sample has to stay near 100.
        t.fill(65025, 6502, 65025, 0, 65025);  // local only
        ASSERT_TRUE(fn({qx.data(), W, H, W * 3, 0, 0, 0},
                       {t.global.data(), t.local.data(), t.fusion.data()}, 100, 100, 4));
        EXPECT_NEAR(qx[0], 100, 1);
    }
}

TEST(Dynamic, StrengthAndWhiteBalance) {
    const int W = 16, H = 16;
    Tables t;
    t.fill(65025, 6502, 65025, 6502, 0);
    std::vector<uint8_t> px(W * H * 3, 80), before = px;
    EXPECT_TRUE(doDynamicOpt({px.data(), W, H, W * 3, 0, 0, 0},
                             {t.global.data(), t.local.data(), t.fusion.data()}, 0, 100, 2));
    // The comparison is exact: strength 0 may not even cost the one level that identity records
    // can.
    EXPECT_EQ(px, before);  // strength 0
    // strength 300 acts as 200
    std::vector<uint8_t> a(W * H * 3, 80), b(W * H * 3, 80);
    doDynamicOpt({a.data(), W, H, W * 3, 0, 0, 0},
                 {t.global.data(), t.local.data(), t.fusion.data()}, 300, 100, 2);
    doDynamicOpt({b.data(), W, H, W * 3, 0, 0, 0},
                 {t.global.data(), t.local.data(), t.fusion.data()}, 200, 100, 2);
    EXPECT_EQ(a, b);
    // white balance 0 keeps the input channel ratios
    std::vector<uint8_t> c(W * H * 3);
    // Channels in the ratio 1 : 2 : 3. One level of rounding in c[0] becomes two or three levels
    // in the expected c[1] and c[2], hence the tolerances of 2 and 3.
    for (size_t i = 0; i < c.size(); i += 3) c[i] = 40, c[i + 1] = 80, c[i + 2] = 120;
    doDynamicOpt({c.data(), W, H, W * 3, 0, 0, 0},
                 {t.global.data(), t.local.data(), t.fusion.data()}, 100, 0, 2);
    EXPECT_NEAR(c[1], 2 * c[0], 2);
    EXPECT_NEAR(c[2], 3 * c[0], 3);
    // Without this check an unchanged picture would also pass the ratio tests.
    EXPECT_GT(c[0], 40);
    EXPECT_FALSE(doDynamicOpt({c.data(), W, H, W * 3, 0, 0, 0},
                              {nullptr, t.local.data(), t.fusion.data()}, 100, 100, 1));
}

TEST(Dynamic, SixteenBitAndFormsAgree) {
    const int W = 24, H = 12;
    Tables t;
    std::mt19937 rng(3);
    // Slopes run from 50000 to 79999, about 0.77 to 1.23, and offsets from -4000 to 3999, about
    // 0.06 either way.
    for (int i = 0; i < 54; i += 2)
        t.global[i] = 50000 + rng() % 30000, t.global[i + 1] = (rng() % 8000) - 4000;
    for (int i = 0; i < kDynamicLocalValues; i += 2)
        t.local[i] = 50000 + rng() % 30000, t.local[i + 1] = (rng() % 8000) - 4000;
    for (auto& f : t.fusion) f = rng() % 65026;
    std::vector<uint16_t> px(W * H * 3);
    for (auto& v : px) v = static_cast<uint16_t>(rng());
    auto opt = px, ref = px;
    // The stride is in bytes: three channels of two bytes make W * 6.
    ASSERT_TRUE(doDynamicOpt({reinterpret_cast<uint8_t*>(opt.data()), W, H, W * 6, 1, 0, 1},
                             {t.global.data(), t.local.data(), t.fusion.data()}, 100, 100, 3));
    ASSERT_TRUE(doDynamicRef({reinterpret_cast<uint8_t*>(ref.data()), W, H, W * 6, 1, 0, 1},
                             {t.global.data(), t.local.data(), t.fusion.data()}, 100, 100, 1));
    for (size_t i = 0; i < px.size(); ++i)
        EXPECT_NEAR(opt[i], ref[i], 40) << i;  // fixed-point rounding
    auto threaded = px;
    doDynamic({reinterpret_cast<uint8_t*>(threaded.data()), W, H, W * 6, 1, 0, 1},
              {t.global.data(), t.local.data(), t.fusion.data()}, 100, 100, 1);
    // The tolerance of 40 applies only between Opt and Ref. doDynamic has to give the Opt result
    // bit for bit, although Opt ran above with thread count 3 and this call with 1.
    EXPECT_EQ(threaded, opt);
}

}  // namespace

namespace {

// Each byte is xored in before the multiplication, and the 64-bit product wraps. Changing either
// constant or this order invalidates the stored hashes.
uint64_t fnv1a(const void* data, size_t size) {
    uint64_t h = 1469598103934665603ull;
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

}  // namespace

// Pictures wide and narrow, 8 bits RGB with alpha and 16 bits BGR, through the dynamic tone on
// 1, 2, 4 and 15 threads: the same pixels on every count, and the pixels these tables gave
// before the mapping was computed per row (hashes of that result).
TEST(Dynamic, SamePixelsOnAnyThreadCount) {
    Tables t;
    std::mt19937 rng(5);
    // The comma operator fixes the order of the draws, slope before offset. Another order would
    // give other tables and other hashes.
    for (int i = 0; i < 54; i += 2)
        t.global[i] = 40000 + rng() % 50000, t.global[i + 1] = int32_t(rng() % 9000) - 4500;
    for (int i = 0; i < kDynamicLocalValues; i += 2)
        t.local[i] = 40000 + rng() % 50000, t.local[i + 1] = int32_t(rng() % 9000) - 4500;
    for (auto& f : t.fusion) f = rng() % 65026;
    const struct Case {
        int width, height, is16, alpha, bgr, whiteBalance;
        uint64_t hash;
    } cases[] = {
        {2100, 40, 0, 1, 0, 100, 6543703279237170082ull},
        {2200, 30, 1, 0, 1, 60, 15315988476819934118ull},
        {200, 90, 0, 0, 0, 60, 18271298489563093665ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) +
                     (c.is16 ? " 16-bit" : " 8-bit"));
        const int pixelBytes = (c.alpha ? 4 : 3) * (c.is16 ? 2 : 1);
        // Eight bytes of padding follow each row. They hold random bytes and are hashed too, so a
        // write past the width changes the result. For 2200 pixels of six bytes the stride is
        // 13208, which is even and keeps 16-bit samples aligned.
        const int stride = c.width * pixelBytes + 8;
        const std::vector<uint8_t> source = randomPixels(size_t(stride) * c.height);
        for (int threads : {1, 2, 4, 15}) {
            SCOPED_TRACE(threads);
            // A fresh copy for each thread count, because the previous run has already mapped its
            // own pixels.
            std::vector<uint8_t> px = source;
            ASSERT_TRUE(doDynamic({px.data(), c.width, c.height, stride, c.is16, c.alpha, c.bgr},
                                  {t.global.data(), t.local.data(), t.fusion.data()}, 85,
                                  c.whiteBalance, threads));
            EXPECT_EQ(fnv1a(px.data(), px.size()), c.hash);
        }
    }
}
