// Dynamic tone correction on the main processor and portrait light.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "DynamicTone.h"
#include "pipeline_support.h"

namespace {

// The three correction tables in fixed point, where 65025 (255 * 255) stands for 1.0. The global
// table has 9 knots of 3 channels with a gain and an offset each, 54 integers; the local table
// repeats that block for 256 nodes. Fusion weighs the two: 65025 takes the local result, 0 the
// global one. They start as the identity, and each test changes only what it needs.
struct Tables {
    std::vector<int32_t> global, local, fusion;
    Tables() { spy::identityTables(&global, &local, &fusion); }
    // Every curve of the global (and, with `both`, the local) table becomes gain x + offset.
    void setGain(float gain, float offset, bool both) {
        for (int knot = 0; knot < 9; ++knot)
            for (int ch = 0; ch < 3; ++ch) {
                // Gain and offset alternate, six integers to a knot: the gain of channel 2 at knot
                // 3 is entry 3 * 6 + 4 = 22 and its offset entry 23. A gain of 0.5 is stored as
                // 32512.
                global[knot * 6 + ch * 2] = static_cast<int32_t>(gain * 65025);
                global[knot * 6 + ch * 2 + 1] = static_cast<int32_t>(offset * 65025);
            }
        // Without `both` the local table keeps its earlier contents, which lets a test tell the
        // two tables apart.
        if (both)
            for (int node = 0; node < 256; ++node)
                std::copy(global.begin(), global.end(), local.begin() + node * 54);
    }
};

// Wraps the vector's memory for an 8-bit call that edits in place. The vector must stay alive and
// must not be resized while the view is in use.
LumoraImageTransfer view8(std::vector<uint8_t>& px, int w, int h, int samples) {
    return makeLumoraImageTransfer(px.data(), 0, w, h, w * samples, samples);
}

TEST(dyntone_Dynamic, IdentityTablesLeaveTheBufferUnchanged) {
    Tables t;
    for (int samples : {3, 4}) {
        std::vector<uint8_t> px = spy::randomPixels(37 * 23 * samples, 5);
        const std::vector<uint8_t> before = px;
        ASSERT_TRUE(applyDynamicTables(view8(px, 37, 23, samples), t.global.data(), t.local.data(),
                                       t.fusion.data(), 100, false, 100));
        // Identity has to be exact for 8 bits; the 16-bit check below allows a difference of 1 for
        // rounding.
        EXPECT_EQ(px, before);
    }
    std::vector<uint16_t> px16(19 * 7 * 3);
    // The step of 977 wraps several times over the 399 samples, so dark and bright values are both
    // covered.
    for (size_t i = 0; i < px16.size(); ++i) px16[i] = static_cast<uint16_t>(i * 977 % 65536);
    const std::vector<uint16_t> before16 = px16;
    LumoraImageTransfer im =
        makeLumoraImageTransfer(reinterpret_cast<uint8_t*>(px16.data()), 1, 19, 7, 19 * 6, 6);
    ASSERT_TRUE(
        applyDynamicTables(im, t.global.data(), t.local.data(), t.fusion.data(), 100, false, 100));
    for (size_t i = 0; i < px16.size(); ++i) EXPECT_NEAR(px16[i], before16[i], 1) << i;
}

// The global curve's values are taken once per sample value on a large picture: the same
// values, 8 and 16 bits, RGB and BGR, as a picture too small for that has sample by sample.
TEST(dyntone_Dynamic, GlobalCurveValuesOfLargePicturesAreThoseOfEachSample) {
    Tables t;
    std::vector<uint8_t> noise = spy::randomPixels(t.global.size() * 2, 11);
    // Even entries are gains, from 30000 to 106500 or about 0.46 to 1.64; odd entries are offsets
    // within about 0.08 of zero. Uneven knots make a wrong segment or channel visible.
    for (size_t i = 0; i < t.global.size(); ++i)
        t.global[i] = i % 2 == 0 ? 30000 + noise[i] * 300 : (int32_t(noise[i]) - 128) * 40;
    // With no local part the result depends only on channel and sample value, not on position.
    // That is what allows a small picture to predict a large one of another layout.
    std::fill(t.fusion.begin(), t.fusion.end(), 0);  // the global curve alone
    for (bool bgr : {false, true}) {
        for (int depth : {0, 1}) {
            SCOPED_TRACE(std::string(bgr ? "BGR " : "RGB ") + (depth ? "16-bit" : "8-bit"));
            const int levels = depth ? 65536 : 256;
            const int bytes = depth ? 2 : 1;
            // Small: one pixel per value, the channels running through the values apart.
            const int side = depth ? 256 : 16;
            std::vector<uint8_t> small(size_t(side) * side * 3 * bytes);
            // Copies the two low bytes of the int, which are its value only on a little-endian
            // machine; get relies on the same order and clears the int first.
            auto put = [&](std::vector<uint8_t>& px, size_t i, int v) {
                if (depth)
                    std::memcpy(&px[2 * i], &v, 2);
                else
                    px[i] = uint8_t(v);
            };
            auto get = [&](const std::vector<uint8_t>& px, size_t i) {
                int v = 0;
                if (depth)
                    std::memcpy(&v, &px[2 * i], 2);
                else
                    v = px[i];
                return v;
            };
            // The factors 7, 9 and 11 are odd and the number of levels is a power of two, so each
            // channel meets every value exactly once, and the three channels of a pixel mostly
            // differ.
            for (int p = 0; p < levels; ++p)
                for (int k = 0; k < 3; ++k)
                    put(small, size_t(p) * 3 + k, (p * (2 * k + 7)) % levels);
            const std::vector<uint8_t> smallBefore = small;
            ASSERT_TRUE(applyDynamicTables(makeLumoraImageTransfer(small.data(), depth, side, side,
                                                                   side * 3 * bytes, 3 * bytes),
                                           t.global.data(), t.local.data(), t.fusion.data(), 100,
                                           bgr, 100));
            // Maps channel and input value to the output of the small picture. The -1 marks a
            // value not yet seen; after the loop none is left.
            std::vector<std::vector<int>> expected(3, std::vector<int>(levels, -1));
            for (int p = 0; p < levels; ++p)
                for (int k = 0; k < 3; ++k)
                    expected[k][get(smallBefore, size_t(p) * 3 + k)] =
                        get(small, size_t(p) * 3 + k);
            // Large: every value again, in another order, with more pixels than values.
            const int width = depth ? 300 : 40, height = depth ? 300 : 40;
            // 40 * 40 = 1600 pixels against 256 values, and 300 * 300 = 90000 against 65536, so
            // both depths have more pixels than values.
            std::vector<uint8_t> large(size_t(width) * height * 3 * bytes);
            for (size_t p = 0; p < size_t(width) * height; ++p)
                for (int k = 0; k < 3; ++k) put(large, p * 3 + k, int((p * 13 + k * 5) % levels));
            const std::vector<uint8_t> largeBefore = large;
            ASSERT_TRUE(applyDynamicTables(
                makeLumoraImageTransfer(large.data(), depth, width, height, width * 3 * bytes,
                                        3 * bytes),
                t.global.data(), t.local.data(), t.fusion.data(), 100, bgr, 100));
            // Differences are counted and checked once, since a check for each sample could print
            // many thousands of messages.
            int differing = 0;
            for (size_t p = 0; p < size_t(width) * height; ++p)
                for (int k = 0; k < 3; ++k)
                    differing += get(large, p * 3 + k) != expected[k][get(largeBefore, p * 3 + k)];
            EXPECT_EQ(differing, 0);
            // Without this, a call that returned true and changed nothing could pass as long as
            // the small picture was left alone too.
            EXPECT_NE(large, largeBefore);
        }
    }
}

// A large picture takes the curves' values from tables: the same pixels, to the bit, as
// computing them pixel by pixel, for uneven local curves and fusion, 8 bits with and without
// alpha, RGB and BGR, full and partial strength and white balance, and 16 bits.
TEST(dyntone_Dynamic, ValueTablesGiveThePixelsComputedOneByOne) {
    Tables t;
    std::vector<uint8_t> noise = spy::randomPixels(t.local.size() + t.global.size(), 23);
    for (size_t i = 0; i < t.global.size(); ++i)
        t.global[i] = i % 2 == 0 ? 40000 + noise[i] * 200 : (int32_t(noise[i]) - 128) * 30;
    // Each of the 256 nodes gets its own curves, with gains from about 0.46 to 1.44, so picking a
    // wrong neighbouring node changes pixels.
    for (size_t i = 0; i < t.local.size(); ++i) {
        const int n = noise[t.global.size() + i];
        t.local[i] = i % 2 == 0 ? 30000 + n * 250 : (n - 128) * 50;
    }
    // Spreads the weights over the whole range from 0 to 65025; the modulus is one more than full
    // weight so that full weight itself is allowed.
    for (size_t i = 0; i < t.fusion.size(); ++i) t.fusion[i] = int32_t(i * 7919 % 65026);
    struct Case {
        int depth, samples, strength, whiteBalance;
        bool bgr;
    } cases[] = {{0, 3, 100, 100, false},
                 {0, 4, 100, 100, true},
                 {0, 3, 60, 40, true},
                 {0, 4, 85, 100, false},
                 {1, 3, 100, 70, false}};
    const int width = 421, height = 317;  // more pixels than the tables' values
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " samples " << c.samples
                                        << " strength " << c.strength << " white balance "
                                        << c.whiteBalance << (c.bgr ? " BGR" : " RGB"));
        const int bytes = c.depth ? 2 : 1;
        const std::vector<uint8_t> original =
            spy::randomPixels(size_t(width) * height * c.samples * bytes, 31);
        std::vector<uint8_t> tables = original, oneByOne = original;
        // Both runs share this call, so the value-table switch is the only thing that differs
        // between them.
        auto run = [&](std::vector<uint8_t>& px) {
            return applyDynamicTables(
                makeLumoraImageTransfer(px.data(), c.depth, width, height,
                                        width * c.samples * bytes, c.samples * bytes),
                t.global.data(), t.local.data(), t.fusion.data(), c.strength, c.bgr,
                c.whiteBalance);
        };
        ASSERT_TRUE(run(tables));
        // The switch is global state. The result is kept in a variable and asserted only after the
        // tables are on again, because a failing ASSERT returns at once and would leave them off
        // for later tests.
        setDynamicValueTables(false);
        const bool computed = run(oneByOne);
        setDynamicValueTables(true);
        ASSERT_TRUE(computed);
        EXPECT_NE(tables, original);
        // EXPECT_TRUE on the comparison keeps a failure short; EXPECT_EQ would try to print the
        // two buffers.
        EXPECT_TRUE(tables == oneByOne);
    }
}

TEST(dyntone_Dynamic, StrengthMixesWithTheOriginal) {
    Tables t;
    t.setGain(0.5f, 0.0f, true);
    // The full correction turns 200 into 100. Strength 50 lands halfway at 150, 0 keeps 200, and
    // 150 acts like 100, so strength is capped.
    struct Case {
        int strength;
        int expected;  // for a sample of 200
    } cases[] = {{100, 100}, {150, 100}, {50, 150}, {0, 200}};
    for (const Case& c : cases) {
        std::vector<uint8_t> px(8 * 8 * 3, 200);
        ASSERT_TRUE(applyDynamicTables(view8(px, 8, 8, 3), t.global.data(), t.local.data(),
                                       t.fusion.data(), c.strength, false, 100));
        EXPECT_NEAR(px[0], c.expected, 1) << "strength " << c.strength;
        EXPECT_NEAR(px[px.size() - 1], c.expected, 1) << "strength " << c.strength;
    }
}

TEST(dyntone_Dynamic, FusionSelectsTheLocalTable) {
    Tables t;
    t.setGain(0.5f, 0.0f, false);  // global halves, local is the identity
    // Full weight for the local identity: the halving global curve must have no effect. The buffer
    // is therefore still about 120 and serves again for the second call.
    for (auto& f : t.fusion) f = 65025;
    std::vector<uint8_t> px(6 * 6 * 3, 120);
    ASSERT_TRUE(applyDynamicTables(view8(px, 6, 6, 3), t.global.data(), t.local.data(),
                                   t.fusion.data(), 100, false, 100));
    EXPECT_NEAR(px[0], 120, 1);
    std::fill(t.fusion.begin(), t.fusion.end(), 0);
    ASSERT_TRUE(applyDynamicTables(view8(px, 6, 6, 3), t.global.data(), t.local.data(),
                                   t.fusion.data(), 100, false, 100));
    EXPECT_NEAR(px[0], 60, 1);
}

TEST(dyntone_Dynamic, WhiteBalanceKeepsTheOriginalRatios) {
    Tables t;
    t.setGain(1.5f, 0.0f, true);
    std::vector<uint8_t> px(4 * 4 * 3);
    for (size_t i = 0; i < px.size(); i += 3) {
        px[i] = 40;
        px[i + 1] = 80;
        px[i + 2] = 120;
    }
    // Copied before the first call, which edits px in place, so that both white balance settings
    // start from the same pixels.
    std::vector<uint8_t> full = px;
    // At white balance 0 the corrected sum is shared out by the original ratios: 40 + 80 + 120 =
    // 240 becomes 360, which splits into 60, 120 and 180.
    ASSERT_TRUE(applyDynamicTables(view8(px, 4, 4, 3), t.global.data(), t.local.data(),
                                   t.fusion.data(), 100, false, 0));
    // Brighter by the corrected sum, same 1 : 2 : 3 balance.
    EXPECT_NEAR(px[1], 2 * px[0], 2);
    EXPECT_NEAR(px[2], 3 * px[0], 2);
    EXPECT_GT(px[0], 40);
    ASSERT_TRUE(applyDynamicTables(view8(full, 4, 4, 3), t.global.data(), t.local.data(),
                                   t.fusion.data(), 100, false, 100));
    EXPECT_NEAR(full[0], 60, 1);
    EXPECT_NEAR(full[2], 180, 1);
}

TEST(dyntone_Dynamic, TopSampleStaysOnTheLastSegment) {
    Tables t;
    // Knot 8 halves, knot 7 is the identity: 255 sits almost on knot 8.
    for (int ch = 0; ch < 3; ++ch) t.global[8 * 6 + ch * 2] = 65025 / 2;
    // The table ends at knot 8, so the top sample has to use segment 7 with knot 8 as its upper
    // end; a further segment would read past the 54 global entries. A gain near 0.5 gives about
    // 127.5.
    std::vector<uint8_t> px(3 * 3, 255);
    ASSERT_TRUE(applyDynamicTables(view8(px, 3, 1, 3), t.global.data(), t.local.data(),
                                   t.fusion.data(), 100, false, 100));
    EXPECT_NEAR(px[0], 128, 2);
}

TEST(dyntone_Dynamic, SixteenBitKnotFromTheHighByte) {
    Tables t;
    // Only segment 4 (high bytes 128..159) differs: offset 0.1 there.
    for (int knot : {4, 5})
        for (int ch = 0; ch < 3; ++ch) t.global[knot * 6 + ch * 2 + 1] = 6502;
    // One pixel of 33023. Its high byte is 128, and 128 / 32 selects segment 4. Knots 4 and 5
    // carry the same offset, so interpolation leaves it constant, and 0.1 of 65535 adds 6553.
    std::vector<uint16_t> px(3, 0x80FF);
    LumoraImageTransfer im =
        makeLumoraImageTransfer(reinterpret_cast<uint8_t*>(px.data()), 1, 1, 1, 6, 6);
    ASSERT_TRUE(
        applyDynamicTables(im, t.global.data(), t.local.data(), t.fusion.data(), 100, false, 100));
    EXPECT_NEAR(px[0], 33023 + 6553, 2);
}

TEST(dyntone_Dynamic, MissingTablesLeaveThePixels) {
    spy::install();
    std::vector<uint8_t> px(4 * 4 * 3, 77);
    const std::vector<uint8_t> before = px;
    // The spy world has no tables yet, so DoDynamic must report false and leave the buffer as it
    // was.
    EXPECT_FALSE(DoDynamic(view8(px, 4, 4, 3), spy::precalc(), 100, false, 100));
    EXPECT_EQ(px, before);
    Tables t;
    t.setGain(0.5f, 0.0f, true);
    spy::World& w = spy::world();
    // From here the spy supplies the halving tables, and the same call succeeds: 77 becomes about
    // 38.
    w.global = t.global;
    w.local = t.local;
    w.fusion = t.fusion;
    w.hasTables = true;
    EXPECT_TRUE(DoDynamic(view8(px, 4, 4, 3), spy::precalc(), 100, false, 100));
    EXPECT_NEAR(px[0], 38, 1);
    // The checks above are EXPECTs, so even a failed one lets control reach this call and the spy
    // does not stay installed for the next test.
    spy::uninstall();
}

// A face mesh with one face: every landmark on a small ellipse around (cx, cy).
void addFace(std::vector<float>* landmarks, float cx, float cy, float r) {
    // Appends 478 points of x, y and z in picture fractions, 0 to 1 over width and height. Calling
    // it again places the next face directly behind the first.
    for (int i = 0; i < 478; ++i) {
        const float a = static_cast<float>(i) * 6.2831853f / 478.0f;
        landmarks->push_back(cx + r * std::cos(a));
        landmarks->push_back(cy + r * 1.3f * std::sin(a));
        landmarks->push_back(0.0f);
    }
}

TEST(dyntone_PortraitLight, LightsTheFacesOnly) {
    spy::World& w = spy::install();
    w.applyDelta = 60;
    addFace(&w.landmarks, 0.35f, 0.5f, 0.12f);
    addFace(&w.landmarks, 0.5f, 0.5f, 0.12f);
    w.faces.faceCount = 2;
    // Taken only after both faces are added, because a growing vector may move its memory and
    // leave an earlier pointer dangling.
    w.faces.landmarks = w.landmarks.data();
    const int W = 200, H = 120;
    std::vector<uint8_t> px(W * H * 3, 100);
    EXPECT_FALSE(DoPortraitLight(view8(px, W, H, 3), false, spy::precalc(), 40, 0, 50, false, false)
                     .failed());
    // Two faces lead to a single block, so they are lit in one pass. ASSERT guards the access to
    // blocks[0].
    ASSERT_EQ(w.blocks.size(), 1u);
    EXPECT_EQ(w.blocks[0].core.iStrength, 60);  // 1.5 x 40
    EXPECT_EQ(w.blocks[0].core.bContrast, 0);
    // Turns picture fractions into the first channel of a pixel: (0.5, 0.5) is row 60, column 100,
    // sample (60 * 200 + 100) * 3 = 36300.
    auto at = [&](float x, float y) {
        return px[(static_cast<int>(y * H) * W + static_cast<int>(x * W)) * 3];
    };
    EXPECT_GT(at(0.35f, 0.5f), 140);   // inside the first face
    EXPECT_GT(at(0.5f, 0.5f), 140);    // inside the second
    // The faces reach from 0.23 to 0.47 and from 0.38 to 0.62 across, so 0.425 is the middle of
    // the overlap.
    EXPECT_GT(at(0.425f, 0.5f), 140);  // where they overlap
    EXPECT_EQ(at(0.95f, 0.1f), 100);   // outside both
    EXPECT_EQ(at(0.02f, 0.95f), 100);

    // Depth switches contrast on.
    w.blocks.clear();
    DoPortraitLight(view8(px, W, H, 3), false, spy::precalc(), 40, 30, 50, false, false);
    ASSERT_EQ(w.blocks.size(), 1u);
    EXPECT_EQ(w.blocks[0].core.bContrast, 1);
    // Depth is passed on unchanged, unlike strength, which is scaled by 1.5.
    EXPECT_EQ(w.blocks[0].core.iContrast, 30);

    // No faces or no strength: nothing happens.
    w.blocks.clear();
    // The earlier calls have already lit the picture, so the reference is taken here and not from
    // the initial 100.
    const std::vector<uint8_t> before = px;
    // Strength 0 is tried while two faces are present, and the missing faces with strength 40, so
    // each condition has to stop the work by itself.
    DoPortraitLight(view8(px, W, H, 3), false, spy::precalc(), 0, 0, 50, false, false);
    w.faces.faceCount = 0;
    DoPortraitLight(view8(px, W, H, 3), false, spy::precalc(), 40, 0, 50, false, false);
    EXPECT_TRUE(w.blocks.empty());
    EXPECT_EQ(px, before);
    spy::uninstall();
}

}  // namespace
