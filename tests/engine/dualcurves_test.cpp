#include "dualcurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "failing_host.h"

namespace {

struct Curves {
    explicit Curves(int32_t n) : a(n, -7.0f), b(n, -7.0f) {}
    std::vector<float> a, b;
    bool untouched() const {
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != -7.0f || b[i] != -7.0f) return false;
        return true;
    }
    bool finite() const {
        for (size_t i = 0; i < a.size(); ++i)
            if (!std::isfinite(a[i]) || !std::isfinite(b[i])) return false;
        return true;
    }
};

TEST(DualCurves, Cor5ZeroStrengthIsIdentityAtBothSizes) {
    for (int32_t size : {256, 65536}) {
        Curves c(size);
        ASSERT_EQ(s_vfsp_dual_cor5_univ_1a(c.a.data(), c.b.data(), size / 64, 1, 0, 1.0f, size), 1);
        for (int32_t i = 0; i < size; ++i) {
            ASSERT_FLOAT_EQ(c.a[i], 1.0f) << size << " " << i;
            ASSERT_FLOAT_EQ(c.b[i], 1.0f) << size << " " << i;
        }
    }
}

TEST(DualCurves, Cor5FullStrengthBrightensAndEndsAtWhite) {
    Curves c(256);
    ASSERT_EQ(s_vfsp_dual_cor5_univ_1a(c.a.data(), c.b.data(), 4, 1, 100, 0.0f, 256), 1);
    EXPECT_NEAR(c.a[255], 1.0f, 1e-5f);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(c.a[i], 1.0f);  // identity below the level
    float previous = 0.0f;
    for (int i = 5; i < 255; ++i) {
        EXPECT_GT(c.a[i], 1.0f) << i;
        EXPECT_GE(c.a[i] * i, previous) << i;  // output values rise
        previous = c.a[i] * i;
    }
    // With mix 0 curve B is one full sine period of amplitude A[w] - w over the highlights:
    // it meets A at a quarter of the range and mirrors it at three quarters.
    const int w = 4 + (256 - 4) / 4;
    EXPECT_NEAR(c.b[w] * w, c.a[w] * w, 1e-3f);
    const int w3 = 4 + 3 * (256 - 4) / 4;
    EXPECT_NEAR(c.b[w3] * w3, w3 - (c.a[w] * w - w), 1e-2f);
}

TEST(DualCurves, StrengthAbove100AppliesHighlightPartTwice) {
    for (int32_t size : {256, 65536}) {
        const int32_t level = size / 32;
        Curves once(size), twice(size);
        ASSERT_EQ(s_vfsp_dual_cor5_univ_1a(once.a.data(), once.b.data(), level, 1, 100, 0.5f, size),
                  1);
        ASSERT_EQ(
            s_vfsp_dual_cor5_univ_1a(twice.a.data(), twice.b.data(), level, 1, 200, 0.5f, size), 1);
        // Values of the single curve, then the second application in ascending order.
        std::vector<float> v(size);
        for (int32_t i = 0; i < size; ++i) v[i] = once.a[i] * static_cast<float>(i);
        for (int32_t i = level; i < size; ++i) {
            int32_t k = static_cast<int32_t>(v[i]);
            v[i] = v[k < size - 1 ? k : size - 1];
        }
        // Values rebuilt from gains may fall on the other side of an integer, which moves
        // the second lookup by one entry (a few levels of the curve).
        int32_t moved = 0;
        for (int32_t i = 1; i < size; ++i) {
            const float got = twice.a[i] * static_cast<float>(i);
            ASSERT_NEAR(got, v[i], 8.0f) << size << " " << i;
            moved += std::fabs(got - v[i]) > 1e-3f * v[i];
        }
        EXPECT_LE(moved, size / 200) << size;
        // Curve B is built before the second application, from the same halved strength.
        for (int32_t i = 0; i < size; ++i) ASSERT_FLOAT_EQ(twice.b[i], once.b[i]);
    }
}

TEST(DualCurves, LevelZeroLeavesOnlyEntryZeroInTheShadows) {
    for (int mode : {0, 1}) {
        Curves c(256);
        ASSERT_EQ(s_vfsp_dual_cor5_univ_1a(c.a.data(), c.b.data(), 0, mode, 100, 0.3f, 256), 1);
        EXPECT_TRUE(c.finite());
        EXPECT_FLOAT_EQ(c.a[0], 1.0f);
        EXPECT_FLOAT_EQ(c.b[0], 1.0f);
        EXPECT_GT(c.a[1], 1.0f);  // entry 1 already belongs to the highlight part
    }
}

TEST(DualCurves, ShadowModeZeroDarkensBelowTheLevel) {
    Curves c(256);
    ASSERT_EQ(s_vfsp_dual_cor5_univ_1a(c.a.data(), c.b.data(), 40, 0, 100, 0.0f, 256), 1);
    for (int i = 1; i < 40; ++i) {
        EXPECT_LT(c.a[i], 1.0f) << i;
        EXPECT_FLOAT_EQ(c.a[i], c.b[i]) << i;
    }
    // At the level the shadow curve meets the identity (p = h gives h).
    EXPECT_NEAR(c.a[39] * 39, 39.0f, 2.0f);
}

TEST(DualCurves, Cor11BlendsCurveAWithTheBentLine) {
    Curves mixOne(256), mixZero(256), a5(256);
    ASSERT_EQ(
        s_vfsp_dual_cor11_univ_1a(mixOne.a.data(), mixOne.b.data(), 4, 1, 100, 1.0f, 3, 0.6f, 256),
        1);
    ASSERT_EQ(s_vfsp_dual_cor11_univ_1a(mixZero.a.data(), mixZero.b.data(), 4, 1, 100, 0.0f, 3,
                                        0.6f, 256),
              1);
    ASSERT_EQ(s_vfsp_dual_cor5_univ_1a(a5.a.data(), a5.b.data(), 4, 1, 100, 0.0f, 256), 1);
    for (int i = 0; i < 256; ++i) {
        EXPECT_FLOAT_EQ(mixOne.b[i], mixOne.a[i]) << i;
        EXPECT_FLOAT_EQ(mixOne.a[i], a5.a[i]) << i;  // the same curve A as cor5
    }
    // end = 4 + (255 - 4) / 3 = 87; above it the line has slope 0.6.
    EXPECT_FLOAT_EQ(mixZero.b[50], 1.0f);
    EXPECT_FLOAT_EQ(mixZero.b[87], 1.0f);
    EXPECT_NEAR(mixZero.b[200] * 200, 87 + 0.6f * (200 - 87), 1e-3f);
}

TEST(DualCurves, RejectedArgumentsAndFailedAllocationsWriteNothing) {
    Curves c(256);
    EXPECT_EQ(s_vfsp_dual_cor5_univ_1a(c.a.data(), c.b.data(), 255, 1, 100, 0.0f, 256), 0);
    EXPECT_EQ(s_vfsp_dual_cor5_univ_1a(c.a.data(), c.b.data(), 4, 1, 100, 0.0f, 1), 0);
    EXPECT_EQ(s_vfsp_dual_cor5_univ_1a(nullptr, c.b.data(), 4, 1, 100, 0.0f, 256), 0);
    EXPECT_EQ(s_vfsp_dual_cor11_univ_1a(c.a.data(), c.b.data(), 4, 1, 100, 0.0f, 0, 0.6f, 256), 0);
    EXPECT_EQ(s_vfsp_dual_cor20_univ_1a(c.a.data(), c.b.data(), 257, 100, 0.0f, 256), 0);
    EXPECT_EQ(s_vfsp_dual_cor20_univ_1a(c.a.data(), c.b.data(), -1, 100, 0.0f, 256), 0);
    EXPECT_TRUE(c.untouched());
    {
        FailingHost host;
        EXPECT_EQ(s_vfsp_dual_cor11_univ_1a(c.a.data(), c.b.data(), 4, 1, 100, 0.0f, 3, 0.6f, 256),
                  0);
        EXPECT_EQ(s_vfsp_dual_cor20_univ_1a(c.a.data(), c.b.data(), 12, 100, 0.0f, 256), 0);
        // The builder without working storage does not depend on the host.
        Curves ok(256);
        EXPECT_EQ(s_vfsp_dual_cor5_univ_1a(ok.a.data(), ok.b.data(), 4, 1, 100, 0.0f, 256), 1);
    }
    EXPECT_TRUE(c.untouched());
}

TEST(DualCurves, Cor20StrengthIsLimitedTo150) {
    Curves s150(256), s300(256), s100(256);
    ASSERT_EQ(s_vfsp_dual_cor20_univ_1a(s150.a.data(), s150.b.data(), 12, 150, 0.4f, 256), 1);
    ASSERT_EQ(s_vfsp_dual_cor20_univ_1a(s300.a.data(), s300.b.data(), 12, 300, 0.4f, 256), 1);
    ASSERT_EQ(s_vfsp_dual_cor20_univ_1a(s100.a.data(), s100.b.data(), 12, 100, 0.4f, 256), 1);
    for (int i = 0; i < 256; ++i) {
        ASSERT_FLOAT_EQ(s150.a[i], s300.a[i]) << i;
        ASSERT_FLOAT_EQ(s150.b[i], s300.b[i]) << i;
    }
    EXPECT_GT(s150.a[60], s100.a[60]);
    // Below and at the level both curves are t * n, that is gain n / (n - 1).
    for (int i = 1; i <= 12; ++i) {
        EXPECT_FLOAT_EQ(s100.a[i], 256.0f / 255.0f) << i;
        EXPECT_FLOAT_EQ(s100.b[i], 256.0f / 255.0f) << i;
    }
    EXPECT_NEAR(s100.a[255], 256.0f / 255.0f, 1e-4f);
    EXPECT_NEAR(s100.b[255], 256.0f / 255.0f, 1e-4f);
}

TEST(DualCurves, Cor20LevelAtTheTopStaysFinite) {
    for (int32_t level : {254, 255, 256}) {
        Curves c(256);
        ASSERT_EQ(s_vfsp_dual_cor20_univ_1a(c.a.data(), c.b.data(), level, 100, 0.5f, 256), 1);
        EXPECT_TRUE(c.finite()) << level;
        EXPECT_NEAR(c.a[255], 256.0f / 255.0f, 1e-4f) << level;
    }
}

TEST(SingleCurves, ZeroStrengthIsGainOne) {
    for (auto build : {s_Y3V1_univ_1a, s_Y3V2_univ_1a, s_Y3V3_univ_1a}) {
        std::vector<float> c(256, -1.0f);
        build(c.data(), 256, 0.0f);
        for (float g : c) ASSERT_FLOAT_EQ(g, 1.0f);
    }
    std::vector<float> c(256, -1.0f);
    s_Y3V4_univ_1a(c.data(), 0.0f);
    for (float g : c) ASSERT_FLOAT_EQ(g, 1.0f);
}

TEST(SingleCurves, FullStrengthSpreadsValuesAwayFromTheMiddle) {
    for (auto build : {s_Y3V1_univ_1a, s_Y3V2_univ_1a, s_Y3V3_univ_1a}) {
        for (int32_t n : {256, 1024}) {
            std::vector<float> c(n);
            build(c.data(), n, 1.0f);
            EXPECT_FLOAT_EQ(c[0], 1.0f);
            for (int32_t i = 1; i < n; ++i) {
                ASSERT_TRUE(std::isfinite(c[i]));
                const float value = c[i] * i / (n - 1);
                ASSERT_GE(value, 0.0f);
                ASSERT_LE(value, 1.0f + 1e-6f);
            }
            EXPECT_LT(c[n / 5], 1.0f) << n;      // shadows darkened
            EXPECT_GT(c[4 * n / 5], 1.0f) << n;  // highlights brightened
        }
    }
}

TEST(SingleCurves, Y3V4FollowsItsOffsetTable) {
    std::vector<float> c(256);
    s_Y3V4_univ_1a(c.data(), 1.0f);
    const struct {
        int i;
        float d;
    } points[] = {{1, -0.0019591f},
                  {2, -0.0039192f},
                  {51, -0.0771015f},
                  {168, 0.0951117f},
                  {254, 0.0013072f}};
    for (const auto& p : points)
        EXPECT_NEAR(c[p.i], 255.0f * (p.i / 255.0f + p.d) / p.i, 1e-5f) << p.i;
    for (int i = 1; i <= 101; ++i) EXPECT_LT(c[i], 1.0f) << i;
    for (int i = 103; i <= 254; ++i) EXPECT_GT(c[i], 1.0f) << i;
    EXPECT_FLOAT_EQ(c[255], 1.0f);
    // The offsets are smooth: the largest lies at 168, the smallest at 51.
    for (int i = 1; i < 256; ++i) {
        const float d = (c[i] * i - i) / 255.0f;
        EXPECT_GE(d, -0.0771016f) << i;
        EXPECT_LE(d, 0.0951118f) << i;
    }
}

}  // namespace
