/*
 * Checks the AI-correction calls against a fake model whose output is known in advance. The
 * fixture puts that fake into the engine's dynamic slot when a test needs it, and the calls leave
 * their tables, detection block and preview in the profile's image parameters, where the tests
 * read them back. The last test also covers the sizing of pictures for models, which works on
 * plain image structs.
 */
#include "aicorrections.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dynamic.h"

namespace {

// A dynamic-range model that writes known tables in its own value order.
class FakeDynamic : public ILMVAIEngine {
public:
    LMVAIInfo info{1, 128, 1, 0, 1, 0};
    bool valid = true;
    int runs = 0, lastWidth = 0, lastHeight = 0;
    void run(LMVAIResult* r, const void*, int32_t w, int32_t h, int32_t, int32_t, int32_t, int32_t,
             void* g, void* l, void* f) override {
        ++runs, lastWidth = w, lastHeight = h;
        *r = LMVAIResult{};
        r->valid = valid;
        auto* gi = static_cast<int32_t*>(g);
        auto* li = static_cast<int32_t*>(l);
        auto* fi = static_cast<int32_t*>(f);
        // Each value is its own index, so after reordering, slot k must hold kDynamicFrom[k]; a
        // table copied straight through would show k instead.
        for (int i = 0; i < 54; ++i) gi[i] = i;
        for (int i = 0; i < kDynamicLocalValues; ++i) li[i] = i % 54;
        for (int i = 0; i < kDynamicFusionValues; ++i) fi[i] = 7;
    }
    void runWithMetadata(LMVAIResult* r, const void*, int32_t, int32_t, int32_t, int32_t, int32_t,
                         int32_t, LMVAIResult) override {
        *r = LMVAIResult{};
    }
    bool isSkintone(LMVAIResult) override { return false; }
    void getInfo(LMVAIInfo* out, int32_t) override { *out = info; }
    bool getEmbeddedData(int32_t*, char*) override { return false; }
    void release() override {}
};

struct AiCorrections : testing::Test {
    LMVENGINE* engine = LMV_CreateEngine();
    FakeDynamic model;
    LMVPROFILE profile{};
    std::vector<uint8_t> px = std::vector<uint8_t>(400 * 200 * 3, 120);
    LMVIMAGE image{400, 200, 1200, LMV_FMT_RGB8, px.data()};
    AiCorrections() { profile.imageParams = NewImageParam(); }
    // The model is a member of the fixture, so its slot is emptied before the engine is destroyed,
    // which keeps the engine from handling an object it does not own.
    ~AiCorrections() override {
        engine->data->dynamicEngine = nullptr;
        LMV_DestroyEngine(engine);
        FreeImageParam(profile.imageParams);
    }
};

TEST_F(AiCorrections, PrecalcKeepsReorderedTablesAndReusesBuffers) {
    EXPECT_EQ(LMV_PrecalcAiCorrections(engine, &image, &profile), 0);  // no model
    EXPECT_EQ(profile.imageParams->dynamicGlobal, nullptr);
    engine->data->dynamicEngine = &model;
    ASSERT_EQ(LMV_PrecalcAiCorrections(engine, &image, &profile), 1);
    // The 400 x 200 picture is scaled by 128 / 200, which gives 256 x 128.
    EXPECT_EQ(model.lastWidth, 256);  // shorter side to the input size 128
    EXPECT_EQ(model.lastHeight, 128);
    const auto* g = static_cast<const int32_t*>(profile.imageParams->dynamicGlobal);
    EXPECT_EQ(g[0], kDynamicFrom[0]);
    EXPECT_EQ(g[53], kDynamicFrom[53]);
    void* buffer = profile.imageParams->dynamicGlobal;
    ASSERT_EQ(LMV_PrecalcAiCorrections(engine, &image, &profile), 1);
    EXPECT_EQ(profile.imageParams->dynamicGlobal, buffer);
    // An invalid result must also remove the tables of the run before, or a caller would go on
    // using corrections that belong to an earlier picture.
    model.valid = false;
    EXPECT_EQ(LMV_PrecalcAiCorrections(engine, &image, &profile), 0);
    EXPECT_EQ(profile.imageParams->dynamicGlobal, nullptr);
}

TEST_F(AiCorrections, DetectionBlockRoundTrips) {
    std::vector<uint8_t> block(kDynamicBlockBytes), back(kDynamicBlockBytes, 0);
    // Byte 5 becomes 35, so the zero check on back[5] below can tell an untouched buffer from a
    // filled one. Products above 255 wrap.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);
    LMVPARAM param;
    LMV_SetParam(&param, 7);
    param.dp2.bEnabled = 1;
    param.dp2.iDensity = 12;
    LMV_GetAiCorrectionDetection(&profile, back.data());  // nothing yet: untouched
    EXPECT_EQ(back[5], 0);
    LMV_SetAiCorrectionsDetection(&profile, &param, block.data());
    LMV_GetAiCorrectionDetection(&profile, back.data());
    EXPECT_EQ(back, block);
    EXPECT_EQ(profile.imageParams->bDp2Enabled, 1);
    EXPECT_EQ(profile.imageParams->iDensity, 12);
    EXPECT_EQ(LMV_NeedsAiCorrectionsRecalc(), 0);
}

TEST_F(AiCorrections, ImagesForModelsAndPreviews) {
    std::vector<uint8_t> big(1000 * 500 * 3, 50);
    LMVIMAGE in{1000, 500, 3000, LMV_FMT_RGB8, big.data()};
    LMVIMAGE out{0, 0, 0, 0, nullptr};
    // With null data the call just fills in the layout and returns the bytes to allocate: 500
    // shrinks to 224, 1000 to 448, the stride is 448 * 3 = 1344, and 1344 * 224 = 301056. The
    // second call writes the pixels.
    EXPECT_EQ(LMV_FillImageForAiDetection(&out, &in, true, false, 224), 301056);
    EXPECT_EQ(out.width, 448);
    EXPECT_EQ(out.height, 224);
    EXPECT_EQ(out.stride, 1344);
    EXPECT_EQ(out.format, LMV_FMT_RGB8);
    std::vector<uint8_t> pixels(301056, 0);
    out.data = pixels.data();
    LMV_FillImageForAiDetection(&out, &in, true, false, 224);
    EXPECT_EQ(pixels[1000], 50);
    EXPECT_EQ(LMV_FillImageForAiDetection(nullptr, &in, true, false, 224), LMV_ERR_PROFILE);

    LMVPARAM param;
    LMV_SetParam(&param, 7);
    int context = 0;
    LMVIMAGE preview{};
    // A null context is refused; any non-null pointer, here to a plain int, gets past that check.
    EXPECT_FALSE(LMV_GetImageForAiCorrections(&preview, &in, &profile, &param, nullptr, 100, 1));
    ASSERT_TRUE(LMV_GetImageForAiCorrections(&preview, &in, &profile, &param, &context, 100, 1));
    EXPECT_EQ(preview.width, 100);
    EXPECT_EQ(preview.height, 100);
    EXPECT_EQ(static_cast<uint8_t*>(preview.data)[0], 50);  // dp2 off: plainly resized
    // The pixels lie in a buffer held by the image parameters, so preview.data is borrowed and
    // must not be freed through the preview.
    EXPECT_EQ(preview.data, profile.imageParams->aiCorrectionsPreview);
}

}  // namespace
