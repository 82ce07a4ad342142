// Finishing curves: the curve generator, the finishing curve of a layer, the exposure
// pre-step and the application of curves to 8- and 16-bit buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "FinishingCurves.h"
#include "LayerMasks.h"

namespace {

// The deleter of Curve: the curve buffers came from a C-style allocation, so std::free has to
// release them; the default delete would be undefined behaviour.
struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Curve = std::unique_ptr<uint8_t, FreeDeleter>;

// Widens the 256 bytes to int, so that sums and differences in the tests can go below 0 or above
// 255 without wrapping, and a failure prints numbers instead of characters.
std::vector<int> table(int type, int amount, int param = 0) {
    Curve c(Alloc1DLut8(type, amount, param));
    EXPECT_TRUE(c);
    return std::vector<int>(c.get(), c.get() + 256);
}

std::vector<int> identity() {
    std::vector<int> t(256);
    for (int x = 0; x < 256; ++x) t[x] = x;
    return t;
}

// The mirror image of darken: the power is taken of the distance from white. For x = 128 and p =
// 2, (127 / 255)^2 * 255 is 63.25, and 255 - 63.25 truncates to 191.
int brighten(int x, double p) {
    return std::min(255, int(255 - 255 * std::pow((255 - x) / 255.0, p)));
}
// Truncates like the generator, because the tests compare for equality. For x = 128 and p = 2 the
// product is 64.25, giving 64.
int darken(int x, double p) {
    return std::min(255, int(255 * std::pow(x / 255.0, p)));
}

// All tools are off and all amounts zero; a test then needs both the tool's own switch and its
// amount, since only the group switch is set here.
LMVParams finishingLayer() {
    LMVParams layer;
    std::memset(&layer, 0, sizeof layer);
    layer.bGroupFinishing = true;
    return layer;
}

}  // namespace

TEST(Curves, AmountZeroIsTheIdentityForEveryType) {
    for (int type = 0; type <= 10; ++type) EXPECT_EQ(table(type, 0, 50), identity()) << type;
    EXPECT_EQ(table(8, -30), identity());
}

TEST(Curves, ExposureIsAPowerCurve) {
    // The exponent grows by one for each 20 units of amount: 20 gives 2 and 40 gives 3. The sign
    // chooses between brightening and darkening.
    const std::vector<int> up = table(1, 20), down = table(1, -20), up40 = table(1, 40);
    for (int x = 0; x < 256; ++x) {
        EXPECT_EQ(up[x], brighten(x, 2)) << x;
        EXPECT_EQ(down[x], darken(x, 2)) << x;
        EXPECT_EQ(up40[x], brighten(x, 3)) << x;
    }
}

TEST(Curves, BezierCurvesPullTowardTheIdentity) {
    const std::vector<int> full = table(2, 100), half = table(2, 50);
    EXPECT_EQ(table(2, 150), full);
    // The mix is truncated after x is added, not before. With x = 65 and a full value of 40 the
    // sum is 52.5 and the entry 52.
    for (int x = 0; x < 256; ++x) EXPECT_EQ(half[x], int(x + (full[x] - x) * 0.5)) << x;
    // A contrast S-curve: darker shadows, brighter highlights, never falling.
    EXPECT_LT(full[64], 64 - 10);
    EXPECT_GT(full[192], 192 + 10);
    EXPECT_LE(full[0], 2);
    EXPECT_GE(full[255], 253);
    for (int x = 1; x < 256; ++x) EXPECT_GE(full[x], full[x - 1]) << x;
    // Negative contrast flattens; an unknown type draws about the diagonal.
    const std::vector<int> flat = table(2, -100), other = table(12, 100);
    EXPECT_GT(flat[64], 64);
    EXPECT_LT(flat[192], 192);
    for (int x = 0; x < 256; ++x) EXPECT_NEAR(other[x], x, 2) << x;
    // Shadows lift the low end, highlights with a negative amount pull the top down.
    EXPECT_GT(table(4, 100, 1)[60], 60);
    EXPECT_LT(table(5, -100, 70)[220], 220);
}

TEST(Curves, PositiveContrastCapsAt200) {
    const std::vector<int> capped = table(8, 250), at200 = table(8, 200), at50 = table(8, 50);
    EXPECT_EQ(capped, at200);
    for (int x = 0; x < 256; ++x) {
        // Above 100 the distance from x is stretched, so the result can leave the byte range and
        // needs the clamp: a table value of 230 at x = 200 would give 260. At 50 the result stays
        // between x and the table value.
        EXPECT_EQ(at200[x], std::max(0, std::min(255, x + 2 * (gPositiveContrast[x] - x)))) << x;
        EXPECT_EQ(at50[x], int(x + (gPositiveContrast[x] - x) * 0.5)) << x;
    }
}

TEST(Curves, FinishingCurveComposesTheToolsInOrder) {
    LMVParams layer = finishingLayer();
    layer.bFinishExposure = true;
    layer.iFinishExposure = 20;
    layer.bFinishContrast = true;
    layer.iFinishContrast = 60;
    layer.bFinishPositiveContrast = true;
    layer.iFinishPositiveContrast = 100;
    Curve curve(allocFinishing1DLut8(&layer, 0, 0, 70));
    const std::vector<int> ev = table(1, 20), contrast = table(2, 60), positive = table(8, 100);
    // Read from the inside out: exposure indexes first, contrast takes its output, positive
    // contrast comes last. The curves are not linear, so another order would give other values.
    for (int x = 0; x < 256; ++x) EXPECT_EQ(curve.get()[x], positive[contrast[ev[x]]]) << x;

    // The tool switches and amounts stay set, which shows that the group switch alone turns them
    // all off.
    layer.bGroupFinishing = false;
    Curve off(allocFinishing1DLut8(&layer, 0, 0, 70));
    EXPECT_EQ(std::vector<int>(off.get(), off.get() + 256), identity());
}

TEST(Curves, ApplyFinishingCurvesOnBuffers) {
    // Two pixels of four samples in one row of 8 bytes; 7 and 9 are the alpha values.
    std::vector<uint8_t> pixels = {0, 64, 128, 7, 200, 255, 30, 9};
    const std::vector<uint8_t> original = pixels;
    applyFinishingCurves(pixels.data(), 8, 2, 1, false, 0, true, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(pixels, original);
    // The first amount after the alpha flag is exposure, and 20 means exponent 2 as in the single
    // curve.
    applyFinishingCurves(pixels.data(), 8, 2, 1, false, 0, true, 20, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(pixels[1], brighten(64, 2));
    EXPECT_EQ(pixels[2], brighten(128, 2));
    EXPECT_EQ(pixels[3], 7);  // alpha
    EXPECT_EQ(pixels[4], brighten(200, 2));
    EXPECT_EQ(pixels[7], 9);
}

TEST(Curves, ExposurePreStep) {
    std::vector<uint8_t> px = {128, 0, 255, 64, 200, 10};
    const std::vector<uint8_t> original = px;
    // Both -20 and 20 are neutral points of the pre-step, so the buffer can be reused without a
    // reset.
    for (int ev : {-20, 20}) {
        applyEV(px.data(), 6, 2, 1, false, 0, false, ev);
        EXPECT_EQ(px, original) << ev;
    }
    applyEV(px.data(), 6, 2, 1, false, 0, false, -40);  // one stop up
    EXPECT_EQ(px[0], 191);
    EXPECT_EQ(px[3], brighten(64, 2));
    px = original;
    applyEV(px.data(), 6, 2, 1, false, 0, false, 40);  // one stop down
    EXPECT_EQ(px[0], darken(128, 2));
    px = original;
    // The sign does not give the direction: -40 brightens, yet -10 darkens, with exponent 1 + 10 /
    // 20 = 1.5.
    applyEV(px.data(), 6, 2, 1, false, 0, false, -10);  // between the stops: t = -10
    EXPECT_EQ(px[0], darken(128, 1.5));
}

TEST(Curves, SixteenBitCurvesWidenWithoutWrapping) {
    std::vector<uint16_t> wide(65536);
    const std::vector<int> id = identity();
    std::vector<uint8_t> rising(id.begin(), id.end()), falling(256);
    widenCurve16(rising.data(), wide.data());
    // Each 8-bit step is spread over 256 entries and reaches the next value at the last of them:
    // entry 255 already holds 256, the widened value of 1.
    for (int i = 0; i < 255; ++i) EXPECT_EQ(wide[256 * i + 255], 256 * (i + 1)) << i;
    EXPECT_EQ(wide[65535], 65280);  // the last row stays flat
    for (int x = 0; x < 256; ++x) falling[x] = uint8_t(255 - x);
    widenCurve16(falling.data(), wide.data());
    // A negative step handled as unsigned would show up as a jump upwards. ASSERT stops at the
    // first one instead of reporting thousands.
    for (int k = 1; k < 65536; ++k) ASSERT_LE(wide[k], wide[k - 1]) << k;
    EXPECT_EQ(wide[0], 65279);

    // Two four-sample pixels in a 16-byte row. The outer channels use the falling curve and the
    // middle one the rising curve, so swapped channels would be noticed.
    uint16_t px[8] = {0, 32768, 65535, 999, 12800, 256, 1, 4242};
    Apply1DLuts(reinterpret_cast<uint8_t*>(px), 16, 2, 1, true, 0, true, falling.data(),
                rising.data(), falling.data());
    EXPECT_EQ(px[0], 65279);
    EXPECT_EQ(px[1], 32769);
    EXPECT_EQ(px[2], 0);
    EXPECT_EQ(px[3], 999);
    EXPECT_EQ(px[7], 4242);
}

TEST(Curves, BezierRasterKeepsTheLowestStrokedRow) {
    uint8_t t[256];
    drawBezierCurve(t, 0, 0, 1, 1, 0, 0, 0, 0);  // the diagonal
    for (int x = 0; x < 256; ++x) EXPECT_NEAR(t[x], x, 2) << x;
    // A curve that reaches the top early fills the rest with 255.
    drawBezierCurve(t, 0, 0, 0.5f, 0.98f, 0, 0.5f, 0.2f, 0.98f);
    // The curve ends at x = 0.5, about column 128, and at 0.98 of the height, so the 255 in
    // columns 250 and 255 comes from the fill and not from the stroke.
    EXPECT_GT(t[100], 235);
    EXPECT_EQ(t[250], 255);
    EXPECT_EQ(t[255], 255);
    EXPECT_LT(t[0], 5);
}
