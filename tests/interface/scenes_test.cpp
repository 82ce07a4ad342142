/*
 * Checks scene classification and the presets chosen from its result, with scripted models in
 * place of real ones. FakeModel returns a fixed answer and records the size and number of its
 * runs; tests plug it into the engine's model pointers, load kPresets and then call detection,
 * analysis or correction. The class a model answers selects a preset by uid, and the id of the
 * loaded scene model must match the uuid of the preset group. The fakes belong to the tests, so
 * EngineFixture detaches them before it destroys the engine.
 */
#include "scenes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "calc_images.h"
#include "lmv_internal.h"

namespace {

// A classifier whose answers the test sets; it records the input it saw.
class FakeModel : public ILMVAIEngine {
public:
    // By default the picture is resized to an input of 224 with its proportions kept. The model id
    // equals the group uuid in kPresets, so those presets are accepted with this model.
    LMVAIInfo info{4, 224, 1, 0, 1, 20211221};
    // Class 3 is the uid of the Portrait preset in kPresets.
    LMVAIResult answer{3, 80, 0, 0, 1, 0};
    bool skintone = true;
    std::string embedded;
    // Both run functions update these, so runs counts every classification whichever way it was
    // started.
    int lastWidth = 0, lastHeight = 0, runs = 0;
    bool sawMetadata = false;
    bool released = false;

    void run(LMVAIResult* r, const void*, int32_t w, int32_t h, int32_t, int32_t, int32_t, int32_t,
             void*, void*, void*) override {
        lastWidth = w, lastHeight = h, ++runs;
        *r = answer;
    }
    void runWithMetadata(LMVAIResult* r, const void*, int32_t w, int32_t h, int32_t, int32_t,
                         int32_t, int32_t, LMVAIResult) override {
        lastWidth = w, lastHeight = h, ++runs;
        // Tells a run that was given another model's result from a plain one.
        sawMetadata = true;
        *r = answer;
    }
    bool isSkintone(LMVAIResult) override { return skintone; }
    void getInfo(LMVAIInfo* out, int32_t) override { *out = info; }
    bool getEmbeddedData(int32_t* size, char* buffer) override {
        if (embedded.empty()) return false;
        // Callers ask twice: first without a buffer for the size, which includes the terminating
        // zero, then with a buffer of at least that size.
        if (!buffer) {
            *size = static_cast<int32_t>(embedded.size() + 1);
            return true;
        }
        std::memcpy(buffer, embedded.c_str(), embedded.size() + 1);
        return true;
    }
    // Only notes the call. The fakes are ordinary members or locals, so deleting the object here
    // would be an error.
    void release() override { released = true; }
};

// One group with four kinds of profile: 3 is a normal preset, 4 has no correction and points to 3,
// 5 is the group default, and 1003 has an empty correction. The strengths 33 and 55 let tests tell
// which preset was read.
const char* kPresets =
    "<profiles><group uuid=\"20211221\"><names><name lang=\"en\">Scenes</name></names>"
    "<default_uid>5</default_uid>"
    "<profile><names><name lang=\"en\">Portrait</name></names><uid>3</uid><LMVersion>6</LMVersion>"
    "<correction><strength>33</strength></correction></profile>"
    "<profile><names><name lang=\"en\">Alias</name></names><uid>4</uid><mapto>3</mapto></profile>"
    "<profile><names><name lang=\"en\">Default</name></names><uid>5</uid>"
    "<correction><strength>55</strength></correction></profile>"
    "<profile><names><name lang=\"en\">Alternative</name></names><uid>1003</uid>"
    "<correction/></profile>"
    "</group></profiles>";

struct EngineFixture : testing::Test {
    LMVENGINE* engine = LMV_CreateEngine();
    FakeModel scene;
    ~EngineFixture() override {
        // Fakes declared inside a test body no longer exist when this runs, so the pointers are
        // overwritten without being followed.
        engine->data->sceneEngine = nullptr;  // the fakes are owned by the test
        engine->data->compositeEngine = nullptr;
        engine->data->skintoneEngine = nullptr;
        engine->data->aicolorEngine = nullptr;
        LMV_DestroyEngine(engine);
    }
};

TEST(SceneDetection, ResizesToTheModelInput) {
    FakeModel m;
    std::vector<uint8_t> px(400 * 300 * 3, 100);
    LMVIMAGE image{400, 300, 1200, LMV_FMT_RGB8, px.data()};
    LMVAIResult r;
    m.info.inputSize = 224;
    doSceneDetection(&r, &m, &image, nullptr);
    // The shorter side becomes 224 and the longer one follows: 400 * 224 / 300 = 298.67, cut to
    // 298.
    EXPECT_EQ(m.lastWidth, 298);
    EXPECT_EQ(m.lastHeight, 224);
    EXPECT_EQ(r.value1, 3);
    m.info.square = 1;
    doSceneDetection(&r, &m, &image, nullptr);
    EXPECT_EQ(m.lastWidth, 224);
    EXPECT_EQ(m.lastHeight, 224);
    // Without resizing the model gets the picture in its own size.
    m.info.resize = 0;
    doSceneDetection(&r, &m, &image, nullptr);
    EXPECT_EQ(m.lastWidth, 400);
    // r still holds the previous answer, so a missing model must clear it, not just return.
    doSceneDetection(&r, nullptr, &image, nullptr);
    EXPECT_EQ(r.valid, 0);
}

// A model asking for a huge input, or a picture so long its resized copy would be, is not run.
TEST(SceneDetection, RefusesInputSizesOutOfBounds) {
    std::vector<uint8_t> px(400 * 300 * 3, 100);
    const LMVIMAGE image{400, 300, 1200, LMV_FMT_RGB8, px.data()};
    std::vector<uint8_t> strip(20000 * 3, 100);
    const LMVIMAGE longStrip{20000, 1, 60000, LMV_FMT_RGB8, strip.data()};
    // 4097 is one above the largest input allowed. The strip fails even with an input of 224:
    // raising its height from 1 to 224 would make it 20000 * 224 = 4480000 pixels wide.
    const struct {
        int32_t input;
        const LMVIMAGE* picture;
    } cases[] = {{100000, &image}, {1000000000, &image}, {4097, &image}, {224, &longStrip}};
    for (const auto& c : cases) {
        FakeModel m;
        m.info.inputSize = c.input;
        LMVAIResult r{};
        doSceneDetection(&r, &m, c.picture, nullptr);
        EXPECT_EQ(m.runs, 0) << c.input;
        EXPECT_EQ(r.valid, 0) << c.input;
    }
    FakeModel largest;
    // Exactly 4096 is still accepted, which fixes the bound together with the 4097 above.
    largest.info.inputSize = 4096;
    largest.info.square = 1;
    LMVAIResult r{};
    doSceneDetection(&r, &largest, &image, nullptr);
    EXPECT_EQ(largest.lastWidth, 4096);
}

TEST_F(EngineFixture, PresetsFromTextWithoutSceneModel) {
    int group = 0;
    // No scene model is set, so there is no model id for the group uuid to disagree with.
    ASSERT_EQ(LMV_LoadScenePresetsFromStream(engine, kPresets,
                                             static_cast<int>(std::strlen(kPresets)), 0, &group),
              0);
    EXPECT_EQ(group, 20211221);
    // Only the first profile carries an LMVersion, and its value becomes the version of the whole
    // set.
    EXPECT_EQ(engine->data->scenePresetVersion, 6);
    LMVPARAM p;
    ASSERT_EQ(LMV_ReadScenePreset(&p, engine, 3), 0);
    EXPECT_EQ(p.core.iStrength, 33);
    ASSERT_EQ(LMV_ReadScenePreset(&p, engine, 4), 0);  // follows mapto
    EXPECT_EQ(p.core.iStrength, 33);
    // No profile has uid 77, so the group's default_uid 5 is used.
    ASSERT_EQ(LMV_ReadScenePreset(&p, engine, 77), 0);  // group default
    EXPECT_EQ(p.core.iStrength, 55);
    EXPECT_EQ(LMV_ReadScenePreset(&p, nullptr, 3), LMV_ERR_NO_PRESET);
    EXPECT_EQ(LMV_LoadScenePresets(engine, "/nonexistent/presets.xml", 0, nullptr),
              LMV_ERR_SCENE_MODEL);
    // The failed load has also dropped the presets loaded before it; the old set is not kept.
    EXPECT_EQ(engine->data->scenePresets, nullptr);
    EXPECT_EQ(LMV_LoadScenePresetsFromStream(nullptr, "x", 1, 0, nullptr), LMV_ERR_PROFILE);
}

TEST_F(EngineFixture, PresetsNamingAnUnloadableModelAreRefused) {
    scene.info.modelId = 5000200;  // the loaded model is another one; no folder to load from
    engine->data->sceneEngine = &scene;
    int group = 0;
    EXPECT_EQ(LMV_LoadScenePresetsFromStream(engine, kPresets,
                                             static_cast<int>(std::strlen(kPresets)), 0, &group),
              LMV_ERR_SCENE_MODEL);
    EXPECT_EQ(engine->data->scenePresets, nullptr);
    LMVPARAM p;
    EXPECT_EQ(LMV_ReadScenePreset(&p, engine, 3), LMV_ERR_NO_PRESET);
    // With the id equal to the group uuid the same text loads.
    scene.info.modelId = 20211221;
    EXPECT_EQ(LMV_LoadScenePresetsFromStream(engine, kPresets,
                                             static_cast<int>(std::strlen(kPresets)), 0, &group),
              0);
}

TEST_F(EngineFixture, DescriptionsAndEngineInfoFromEmbeddedText) {
    LMVSCENEDESCRIPTION d;
    // Without any model there is no embedded text to describe.
    EXPECT_FALSE(LMV_GetSceneDescription(engine, 0, &d));
    FakeModel skintone;
    scene.embedded = kPresets;
    engine->data->sceneEngine = &scene;
    engine->data->skintoneEngine = &skintone;
    ASSERT_TRUE(LMV_GetSceneDescription(engine, 0, &d));
    EXPECT_EQ(d.sceneId, 3);
    EXPECT_STREQ(d.name, "Portrait");
    ASSERT_TRUE(LMV_GetSceneDescription(engine, 1, &d));  // the alias and 1003 are skipped
    EXPECT_EQ(d.sceneId, 5);
    EXPECT_FALSE(LMV_GetSceneDescription(engine, 2, &d));
    int id = 0, count = 0;
    // With no id buffer only the count is returned. It includes the alias and 1003, which the
    // descriptions leave out.
    ASSERT_TRUE(LMV_GetSceneDetectionEngineInfo(engine, &id, nullptr, &count));
    EXPECT_EQ(id, 20211221);
    EXPECT_EQ(count, 4);
    std::vector<int> ids(count);
    ASSERT_TRUE(LMV_GetSceneDetectionEngineInfo(engine, &id, ids.data(), &count));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(ids, (std::vector<int>{3, 4, 5, 1003}));
    // a smaller buffer gets only what fits, and the count says how many there are
    std::vector<int> small{-7, -7};
    // On entry count is the room in the buffer, on return the total. The second -7 shows that
    // nothing is written past the room given.
    count = 1;
    LMV_GetSceneDetectionEngineInfo(engine, &id, small.data(), &count);
    EXPECT_EQ(small, (std::vector<int>{3, -7}));
    EXPECT_EQ(count, 4);
    count = 0;
    LMV_GetSceneDetectionEngineInfo(engine, &id, small.data(), &count);
    // The 3 is left over from the call before; with room for 0 ids nothing is written.
    EXPECT_EQ(small[0], 3);
    EXPECT_EQ(count, 4);
    // the embedded text loads as the engine's presets
    EXPECT_EQ(loadScenePresetsFromStreamOrFile(engine, nullptr, nullptr, 0, 20211221, nullptr), 0);
    EXPECT_NE(engine->data->scenePresets, nullptr);
}

// The analysis entry runs the classifying models beside its own steps when it has threads to
// spare, and after them on one: the same fields either way, each model run once a call.
TEST_F(EngineFixture, AnalysisClassifiesBesideItsStepsAsAfterThem) {
    FakeModel skintone, aicolor;
    engine->data->sceneEngine = &scene;
    engine->data->skintoneEngine = &skintone;
    engine->data->aicolorEngine = &aicolor;
    // Set by hand because this test loads no presets.
    engine->data->scenePresetVersion = 6;
    skintone.answer = {9, 0, 0, 0, 1, 0};
    aicolor.answer = {30000, 0, 41000, 0, 1, 0};
    TestPhoto photo(640, 480, LMV_FMT_RGB8);
    LMIMAGEPARAM* direct = NewImageParam();
    // The reference: the classification run on its own, outside the analysis, with the same fakes
    // and picture.
    ClassifyImage(direct, engine, engine, &photo.image, 0x200 | 0x1000);
    // Two noise settings with two thread counts give four analyses, each compared with the same
    // reference.
    for (const unsigned noise : {0u, unsigned(LMV_CALC_NOISE)})
        for (const int32_t threads : {1, 8}) {
            SCOPED_TRACE(std::to_string(threads) + (noise ? " with noise" : ""));
            LMV_SetEngineThreadCount(engine, threads);
            // The reference run and earlier rounds have already counted and stored a class, so
            // both are reset; a stale value could otherwise pass.
            scene.runs = skintone.runs = aicolor.runs = 0;
            engine->data->lastSceneClass = -1;
            ProfileHandle p(LMV_Calc(&photo.image, nullptr, engine,
                                     LMV_CALC_CORE | LMV_CALC_SCENE | LMV_CALC_AICOLOR | noise, -1,
                                     nullptr, nullptr, nullptr, 1, engine));
            ASSERT_NE(p.profile, nullptr);
            ASSERT_NE(p->imageParams, nullptr);
            const LMIMAGEPARAM& r = *p->imageParams;
            EXPECT_EQ(r.sceneClass, direct->sceneClass);
            EXPECT_EQ(r.sceneConfidence, direct->sceneConfidence);
            EXPECT_EQ(r.skintoneType, 9);
            EXPECT_EQ(r.scenePresetVersion, direct->scenePresetVersion);
            EXPECT_EQ(r.aicolorRed, direct->aicolorRed);
            EXPECT_EQ(r.aicolorBlue, direct->aicolorBlue);
            EXPECT_EQ(r.aicolorGamma, 1.0);
            EXPECT_EQ(r.aicolorValid, 1);
            EXPECT_EQ(engine->data->lastSceneClass, 3);
            // The counters are plain integers read right after LMV_Calc, so the models must have
            // finished by the time it returns.
            EXPECT_EQ(scene.runs, 1);
            EXPECT_EQ(skintone.runs, 1);
            EXPECT_EQ(aicolor.runs, 1);
        }
    FreeImageParam(direct);
}

TEST_F(EngineFixture, ClassificationWritesTheImageParameters) {
    FakeModel skintone, aicolor, composite;
    engine->data->sceneEngine = &scene;
    engine->data->skintoneEngine = &skintone;
    engine->data->aicolorEngine = &aicolor;
    engine->data->scenePresetVersion = 6;
    skintone.answer = {9, 0, 0, 0, 1, 0};
    aicolor.answer = {65025, 0, 0, 0, 1, 0};  // red near 0, blue -100
    std::vector<uint8_t> px(64 * 48 * 3, 90);
    LMVIMAGE image{64, 48, 192, LMV_FMT_RGB8, px.data()};
    LMIMAGEPARAM* p = NewImageParam();
    ClassifyImage(p, engine, engine, &image, 0x200 | 0x400 | 0x1000);
    EXPECT_EQ(p->sceneClass, 3);
    // The flags ask for a composite class too, but a missing model gives -1 and does not stop the
    // others.
    EXPECT_EQ(p->compositeClass, -1);  // no composite model
    EXPECT_EQ(p->skintoneType, 9);
    // The skin tone model is started through the entry that also takes another model's result.
    EXPECT_TRUE(skintone.sawMetadata);
    EXPECT_NEAR(p->aicolorRed, 0.0, 0.01);
    EXPECT_NEAR(p->aicolorBlue, -100.0, 1e-9);
    EXPECT_EQ(p->aicolorValid, 1);
    EXPECT_EQ(engine->data->lastSceneClass, 3);
    skintone.skintone = false;  // the predicate refuses: type 0, not -1
    ClassifyImage(p, engine, engine, &image, 0x800 | 0x200);
    EXPECT_EQ(p->skintoneType, 0);
    engine->data->compositeEngine = &composite;
    composite.answer = {1, 0, 0, 0, 1, 0};
    // The model's class is translated, not passed through: answer 1 comes back as 3.
    EXPECT_EQ(LMV_DetectCompositeImage(&image, engine), 3);
    composite.answer.valid = 0;
    // An invalid answer is reported with the same code as a missing engine.
    EXPECT_EQ(LMV_DetectCompositeImage(&image, engine), LMV_ERR_CANCELLED);
    EXPECT_EQ(LMV_DetectCompositeImage(&image, nullptr), LMV_ERR_CANCELLED);

    LMVPROFILE profile{};
    // The profile only borrows p, which is released once at the end of the test.
    profile.imageParams = p;
    p->scenePresetVersion = 5;
    p->sceneExtra = 1;
    int aux = 9;
    // Class 3 with sceneExtra set under preset version 5 gives 1000 + 3, the uid of the
    // alternative preset. aux starts at 9 and must be overwritten.
    EXPECT_EQ(LMV_GetScene(&profile, &aux), 1003);
    EXPECT_EQ(aux, 0);
    int cls = 0, conf = 0;
    // Without an engine the class is -1, which cannot be confused with the 0 it started with.
    LMV_GetLastSceneProperties(nullptr, &cls, &conf);
    EXPECT_EQ(cls, -1);
    FreeImageParam(p);
}

}  // namespace

namespace {

TEST_F(EngineFixture, OneCallCorrectionTakesTheScenePreset) {
    scene.info.resize = 0;
    scene.answer = {3, 90, 0, 0, 1, 0};
    engine->data->sceneEngine = &scene;
    FakeModel skintone;
    skintone.skintone = false;
    engine->data->skintoneEngine = &skintone;
    ASSERT_EQ(LMV_LoadScenePresetsFromStream(engine, kPresets,
                                             static_cast<int>(std::strlen(kPresets)), 0, nullptr),
              0);
    std::vector<uint8_t> px(96 * 64 * 3);
    // Values run from 40 to 136, so the picture has some contrast without clipped pixels.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(40 + i % 97);
    LMVIMAGE image{96, 64, 96 * 3, LMV_FMT_RGB8, px.data()};
    LMVPARAM p;
    // A different starting set, so a match below can only come from the preset being written back
    // into p.
    LMV_SetParam(&p, 7);
    LMV_AutoCorrect(&image, nullptr, &p, -1, nullptr, 0, nullptr, engine, 1);
    LMVPARAM expected;
    // Read straight from the engine by uid 3, the class the fake answers, as the reference for the
    // corrected block.
    ASSERT_EQ(LMV_ReadScenePreset(&expected, engine, 3), 0);
    EXPECT_EQ(p.core.bContrast, expected.core.bContrast);
    EXPECT_EQ(p.core.iContrast, expected.core.iContrast);  // the preset's values, not set 7's
    EXPECT_EQ(scene.runs > 0, true);
    LMVAIResult r;
    DetectScene(&r, &image, nullptr, engine, engine);
    EXPECT_EQ(r.value1, 3);
    // skintone is local to this body, so the engine lets go of it before it goes out of scope.
    engine->data->skintoneEngine = nullptr;
}

}  // namespace
