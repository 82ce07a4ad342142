/*
 * Pins the numbered parameter sets, the scaling of a set by a strength percentage, and the older C
 * entry points for image analysis. The parameter tests fill an LMVPARAM through LMV_SetParam,
 * change it with LMV_ApplyStrengthToParam where needed, and compare chosen fields or the whole
 * block byte by byte. The last test takes a synthetic picture through allocation, analysis and
 * release in the order a caller must use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "LumoraPro.h"
#include "imageparam.h"

namespace {

TEST(ParamSets, OutOfRangeSetsGiveTheDefaultSet) {
    // The blocks start uninitialised and are compared with memcmp, which also sees padding bytes.
    // LMV_SetParam therefore has to set the whole block, not just the named fields.
    LMVPARAM seven, other, def;
    LMV_SetParam(&seven, 7);
    LMV_SetParam(&other, 42);
    LMV_SetParam(&def, -7);
    EXPECT_EQ(std::memcmp(&seven, &other, sizeof seven), 0);
    EXPECT_EQ(std::memcmp(&seven, &def, sizeof seven), 0);
    EXPECT_EQ(seven.core.iStrength, 60);
    EXPECT_EQ(seven.core.eBiasMode, BIAS_AUTO);
    EXPECT_FLOAT_EQ(seven.core.fBiasScale, 0.76f);
    EXPECT_EQ(seven.core.iLocalContrast, 15);
    EXPECT_EQ(seven.re.bEnabled, 0);
    EXPECT_FLOAT_EQ(seven.dp2.fGamma, 1.0f);
}

TEST(ParamSets, MinusOneIsAZeroBlockWithNeutralGamma) {
    LMVPARAM p, zero;
    // Fills the block with a non-zero pattern so that any byte left unwritten shows up. Unlike -7
    // above, -1 does not select the default set.
    std::memset(&p, 0xAB, sizeof p);
    LMV_SetParam(&p, -1);
    std::memset(&zero, 0, sizeof zero);
    zero.dp2.fGamma = 1.0f;
    EXPECT_EQ(std::memcmp(&p, &zero, sizeof p), 0);
}

struct SetCase {
    int set;
    int32_t strength, contrast, tintMode, maxStrength, smooth, reEnabled;
    float tintScale, infrared;
};

TEST(ParamSets, NamedSetsMatchTheTable) {
    // Set 7 is absent because the first test covers it. In these columns sets 2 and 3 are equal, 4
    // differs from them only in tint mode, and 5 and 6 differ only in reEnabled.
    const SetCase cases[] = {
        {0, 20, 42, 1, 100, 36, 1, 0.5f, 0.71f},  {1, 20, 35, 1, 100, 53, 1, 0.5f, 0.71f},
        {2, 100, 93, 1, 100, 36, 1, 0.5f, 0.75f}, {3, 100, 93, 1, 100, 36, 1, 0.5f, 0.75f},
        {4, 100, 93, 3, 100, 36, 1, 0.5f, 0.75f}, {5, 71, 87, 3, 125, 36, 0, 0.49f, 1.0f},
        {6, 71, 87, 3, 125, 36, 1, 0.49f, 1.0f},  {8, 60, 87, 3, 125, 0, 0, 0.49f, 1.0f},
        {9, 19, 70, 1, 25, 0, 0, 0.49f, 0.8f},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.set);
        LMVPARAM p;
        LMV_SetParam(&p, c.set);
        EXPECT_EQ(p.core.iStrength, c.strength);
        EXPECT_EQ(p.core.iContrast, c.contrast);
        EXPECT_EQ(p.core.eTintMode, c.tintMode);
        EXPECT_EQ(p.core.iMaxStrength, c.maxStrength);
        EXPECT_EQ(p.fb.iSmoothLevel, c.smooth);
        EXPECT_EQ(p.re.bEnabled, c.reEnabled);
        EXPECT_FLOAT_EQ(p.core.fTintScale, c.tintScale);
        EXPECT_FLOAT_EQ(p.core.fInfrared, c.infrared);
        EXPECT_EQ(p.core.bAbnormalTintRemoval, 0);
        EXPECT_EQ(p.core.bEnabled, 1);
    }
    LMVPARAM nine;
    LMV_SetParam(&nine, 9);
    EXPECT_EQ(nine.core.iMinStrength, 10);
    EXPECT_EQ(nine.fb.iBlush, 0);
}

TEST(Strength, UberMovesBetweenTheBounds) {
    // 100 percent returns the value itself. Below that it moves linearly to the minimum, above it
    // to the maximum, which is reached at 200: for 150, 10 + (30 - 10) / 2 = 20. Percentages
    // outside 0 to 200 are clamped.
    EXPECT_FLOAT_EQ(uber(150, 10, 0, 30), 20);
    EXPECT_FLOAT_EQ(uber(50, 10, 0, 30), 5);
    EXPECT_FLOAT_EQ(uber(100, 10, 0, 30), 10);
    EXPECT_FLOAT_EQ(uber(200, 10, 0, 30), 30);
    EXPECT_FLOAT_EQ(uber(500, 10, 0, 30), 30);
    EXPECT_FLOAT_EQ(uber(-20, 10, 0, 30), 0);
}

TEST(Strength, HundredPercentKeepsValuesAndClearsAutomaticStrength) {
    LMVPARAM p, before;
    LMV_SetParam(&p, 5);
    // Non-zero offsets, so that a reset to zero would not go unnoticed.
    p.nr.iStrengthOffset = 7;
    p.nr.iDetailOffset = -2;
    before = p;
    LMV_ApplyStrengthToParam(&p, 100);
    EXPECT_EQ(p.core.bUseAutomaticStrengthSelection, 0);
    // The switch is the one field allowed to change, so it is put back before the byte comparison.
    p.core.bUseAutomaticStrengthSelection = before.core.bUseAutomaticStrengthSelection;
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
}

TEST(Strength, ExtremesReachTheBounds) {
    LMVPARAM p;
    LMV_SetParam(&p, 5);
    LMV_ApplyStrengthToParam(&p, 200);
    EXPECT_EQ(p.core.iStrength, 150);
    EXPECT_EQ(p.core.iVibrancy, 200);
    EXPECT_FLOAT_EQ(p.core.fTintScale, 1.5f);
    EXPECT_EQ(p.nr.iStrengthOffset, 30);
    for (int percent : {0, -5}) {
        // Scaling works in place, so each round reloads the set. A negative percentage must land
        // on the same bounds as 0; the offsets have a negative lower bound.
        LMV_SetParam(&p, 5);
        LMV_ApplyStrengthToParam(&p, percent);
        EXPECT_EQ(p.core.iStrength, 0);
        EXPECT_EQ(p.core.iVibrancy, 0);
        EXPECT_FLOAT_EQ(p.core.fTintScale, 0);
        EXPECT_EQ(p.nr.iStrengthOffset, -30);
        EXPECT_EQ(p.nr.iDetailOffset, -5);
    }
    // Percent 0 keeps the automatic strength switch.
    LMV_SetParam(&p, 5);
    LMV_ApplyStrengthToParam(&p, 0);
    EXPECT_EQ(p.core.bUseAutomaticStrengthSelection, 1);
}

}  // namespace

extern "C" {
// C linkage carries no parameter types, so these declarations must be kept in step with the
// definitions by hand; a mismatch would still link.
LUMORAIMAGEBLOB* _AllocImageBlob(LumoraImageTransfer* transfer);
void _FreeImageBlob(LUMORAIMAGEBLOB* blob);
LMIMAGEPARAM* _CalcImageBlobParam(LUMORAIMAGEBLOB* blob, int32_t threads, LMVStepProgress callback,
                                  void* context);
void _FreeImageParam(LMIMAGEPARAM* param);
}

namespace {

TEST(Forwarders, AnalyseThroughTheOlderEntries) {
    const int W = 64, H = 48;
    std::vector<uint8_t> px(W * H * 3);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t* p = &px[(y * W + x) * 3];
            // The largest values are 63 * 3 = 189 and 47 * 4 = 188, so the ramps never wrap around
            // in a byte.
            p[0] = static_cast<uint8_t>(x * 3), p[1] = static_cast<uint8_t>(y * 4), p[2] = 90;
        }
    // The three channel pointers enter the same interleaved buffer one byte apart, and each steps
    // by 3 bytes per pixel.
    LumoraImageTransfer t{0, W, H, W * 3, 3, px.data(), px.data() + 1, px.data() + 2};
    LUMORAIMAGEBLOB* blob = _AllocImageBlob(&t);
    ASSERT_NE(blob, nullptr);
    LMIMAGEPARAM* param = _CalcImageBlobParam(blob, 2, nullptr, nullptr);
    // Failure is tested separately from null, since a failed analysis can be reported through the
    // pointer itself.
    ASSERT_FALSE(IsAnalysisFailure(param));
    ASSERT_NE(param, nullptr);
    _FreeImageParam(param);
    _FreeImageBlob(blob);
}

}  // namespace
