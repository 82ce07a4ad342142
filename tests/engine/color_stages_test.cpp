// The skin-tone, colour-fidelity and vibrancy stages inside the unified correction. With no
// cast, no levels, contrast off and the bias stage skipped, the planes reach the late stages
// unchanged, so the stages' worked examples hold through the whole tile pipeline.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "unified_correction.h"
#include "vibrancy.h"

namespace {

// Runs one-colour images through ApplyImageParamMT and compares the output with values known for
// single stages. A test picks its stages in this struct, whose switches all start at 0. run()
// copies them into a CorrectionSettings whose other stages are neutral or skipped, where the skin
// switch and strength travel in bInfrared and fInfrared. The image is changed in place through
// pointers into its own buffer, so a test builds a fresh one for each call.
struct Stages {
    int32_t skinOn = 0;
    float skin = 1.0f;
    int32_t dcfOn = 0;
    DCFMODE dcfMode = DCF_STANDARD;
    float dcf = 0.5f;
    int32_t diffusionOn = 0;
    float diffusion = 0.5f;
    int32_t vibrancyOn = 0;
    int32_t dynamicRangeOn = 0;
};

// Builds a neutral record: zeroed, then tint multipliers of 1. The dictionary must be filled after
// the memset, which would wipe its curves.
std::unique_ptr<LMIMAGEPARAM> record(int32_t white, int32_t black) {
    auto p = std::make_unique<LMIMAGEPARAM>();
    std::memset(p.get(), 0, sizeof(LMIMAGEPARAM));
    for (auto& m : p->tintMultipliers)
        for (float& f : m) f = 1.0f;
    s_init_dict(&p->vibrancyDictionary);
    p->whiteLevel = white;
    p->blackLevel = black;
    return p;
}

int32_t run(LumoraImageTransfer* image, LMIMAGEPARAM* p, const Stages& s, int32_t threads) {
    CorrectionSettings c{};
    c.eTintMode = 1;
    c.fTintScale = 1.0f;
    c.bVibrancy = s.vibrancyOn;
    c.iStrength = 50;
    c.iBlackEnhancement = 12;
    c.eBiasMode = BIAS_SKIP;
    c.fBiasScale = 1.0f;
    c.bInfrared = s.skinOn;
    c.fInfrared = s.skin;
    c.bDCF = s.dcfOn;
    c.eDCFMode = s.dcfMode;
    c.fDCF = s.dcf;
    c.bLightDiffusion = s.diffusionOn;
    c.fLightDiffusion = s.diffusion;
    c.bDynamicRange = s.dynamicRangeOn;
    return ApplyImageParamMT(image, p, 1.0f, c, threads);
}

// Width x height RGB image filled with one pixel.
struct Image8 {
    int width, height;
    std::vector<uint8_t> px;
    Image8(int w, int h, uint8_t r, uint8_t g, uint8_t b)
        : width(w), height(h), px(size_t(w) * h * 3) {
        for (size_t i = 0; i < px.size(); i += 3) {
            px[i] = r;
            px[i + 1] = g;
            px[i + 2] = b;
        }
    }
    // The view borrows px, so the image has to outlive it. The leading 0 selects 8-bit samples;
    // the 16-bit test passes 1.
    LumoraImageTransfer transfer() {
        return {0, width, height, width * 3, 3, px.data(), px.data() + 1, px.data() + 2};
    }
    // A failed ASSERT leaves this method but not the test that called it, so later checks still
    // run. The index printed is that of the pixel.
    void expectEvery(uint8_t r, uint8_t g, uint8_t b) {
        for (size_t i = 0; i < px.size(); i += 3) {
            ASSERT_EQ(px[i], r) << i / 3;
            ASSERT_EQ(px[i + 1], g) << i / 3;
            ASSERT_EQ(px[i + 2], b) << i / 3;
        }
    }
};

// Baseline for the tests below: if this fails, their expected values no longer describe one stage
// alone.
TEST(ColorStages, PlanesReachTheLateStagesUnchanged) {
    auto p = record(255, 0);
    Image8 img(40, 6, 200, 120, 80);
    LumoraImageTransfer t = img.transfer();
    ASSERT_EQ(run(&t, p.get(), Stages{}, 1), 0);
    img.expectEvery(200, 120, 80);
}

TEST(ColorStages, SkinToneInTiles) {
    // One and four threads must agree, so tile borders may not show in the result. Green is
    // trunc(0.35 * 154 + 0.65 * 120) = 131.
    for (int32_t threads : {1, 4}) {
        auto p = record(255, 0);
        Image8 img(40, 6, 200, 120, 80);
        LumoraImageTransfer t = img.transfer();
        Stages s;
        s.skinOn = 1;
        ASSERT_EQ(run(&t, p.get(), s, threads), 0);
        img.expectEvery(200, 131, 94);
    }
}

TEST(ColorStages, ColourFidelityAndDiffusion) {
    for (int32_t threads : {1, 4}) {
        auto p = record(255, 0);
        Image8 img(40, 6, 200, 150, 120);
        LumoraImageTransfer t = img.transfer();
        Stages s;
        s.dcfOn = 1;
        ASSERT_EQ(run(&t, p.get(), s, threads), 0);
        img.expectEvery(199, 151, 120);

        Image8 grey(40, 6, 96, 96, 96);
        LumoraImageTransfer g = grey.transfer();
        // dcfOn is still 1 from above, so this changes just the mode. A grey must stay grey while
        // it darkens.
        s.dcfMode = DCF_VIVID;
        ASSERT_EQ(run(&g, p.get(), s, threads), 0);
        grey.expectEvery(89, 89, 89);

        Image8 d(40, 6, 200, 150, 120);
        LumoraImageTransfer dt = d.transfer();
        // A fresh Stages turns colour fidelity off again, so diffusion acts alone on the same
        // start colour.
        Stages ld;
        ld.diffusionOn = 1;
        ASSERT_EQ(run(&dt, p.get(), ld, threads), 0);
        d.expectEvery(197, 144, 114);
    }
}

TEST(ColorStages, DynamicRangeWorkedPixel) {
    // White level 200 makes the stretch map 200 to 255, which is why red ends at full scale.
    auto p = record(200, 0);
    Image8 img(40, 6, 200, 140, 110);
    LumoraImageTransfer t = img.transfer();
    Stages s;
    s.dynamicRangeOn = 1;
    ASSERT_EQ(run(&t, p.get(), s, 4), 0);
    img.expectEvery(255, 185, 157);
    EXPECT_EQ(p->whiteLevel, 200);  // the record is only read
}

TEST(ColorStages, SixteenBitWhiteThroughFidelity) {
    auto p = record(255, 0);
    std::vector<uint16_t> px(20 * 4 * 3, 65535);
    uint8_t* base = reinterpret_cast<uint8_t*>(px.data());
    // Samples are two bytes, so the channel pointers lie 2 bytes apart, a pixel takes 6 and a row
    // 20 * 6 = 120.
    LumoraImageTransfer t{1, 20, 4, 20 * 6, 6, base, base + 2, base + 4};
    Stages s;
    s.dcfOn = 1;
    ASSERT_EQ(run(&t, p.get(), s, 4), 0);
    for (uint16_t v : px) ASSERT_LE(v, 65280);
    // 65280 is 255 * 256: white comes out with high byte 255 and low byte 0.
    EXPECT_EQ(px[0], 65280);
}

}  // namespace
