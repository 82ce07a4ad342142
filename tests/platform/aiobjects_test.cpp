// Calls of AI engine objects: information first, resize when asked, then the run.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AIEngineObjects.h"
#include "recording_engine.h"

namespace {

// Checks how engine objects are put to use: aiEngineInfo asks for the information, aiTargetSize
// works out the input size, and runAIEngine resizes the picture if the information asks for it and
// then runs the model. Recorder plays the engine and notes its calls and the size and stride it
// was given, which shows whether a run took place and on which picture. g_resizeResult decides
// whether the resize function below succeeds. The last test does the same with real models from
// the engine library.
class Recorder : public RecordingEngine {
public:
    Recorder() : RecordingEngine(LMVAIInfo{6, 64, 0, 0, 1, 7}) {}
    int width = 0, height = 0, stride = 0;
    void run(LMVAIResult* r, const void*, int32_t w, int32_t h, int32_t s, int32_t a, int32_t b,
             int32_t c, void*, void*, void*) override {
        // The three flags are joined without separators, so false, true, true is logged as "run
        // 011".
        calls.push_back("run " + std::to_string(a) + std::to_string(b) + std::to_string(c));
        width = w, height = h, stride = s;
        *r = LMVAIResult{11, 22, 33, 44, 1, 66};
    }
};

int g_resizeResult = 0;
// The caller must already have given the target a buffer and the source's format. A result other
// than 0 stands for a failed resize.
int resize(const LMVIMAGE* s, LMVIMAGE* t) {
    EXPECT_EQ(s->format, t->format);
    EXPECT_NE(t->data, nullptr);
    return g_resizeResult;
}

}  // namespace

// Without the square flag the shorter side becomes the input size and the longer one follows,
// rounded down: 640 x 480 at 256 gives 640 * 256 / 480 = 341. With it both sides become the input
// size. A very long picture is not capped: 4000 x 150 at 224 gives 5973.
TEST(AIEngineObjects, TargetSizes) {
    struct Case {
        int input, square, w, h, tw, th;
    } cases[] = {{256, 0, 640, 480, 341, 256},
                 {256, 0, 480, 640, 256, 341},
                 {256, 0, 500, 500, 256, 256},
                 {256, 1, 640, 480, 256, 256},
                 {224, 0, 4000, 150, 5973, 224}};
    for (const Case& c : cases) {
        int tw = 0, th = 0;
        aiTargetSize(LMVAIInfo{1, c.input, 1, c.square, 1, 0}, c.w, c.h, &tw, &th);
        EXPECT_EQ(tw, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(th, c.th) << c.w << "x" << c.h;
    }
}

TEST(AIEngineObjects, InformationThenRun) {
    Recorder model;
    // Without an engine the information comes back with kind 0.
    EXPECT_EQ(aiEngineInfo(nullptr, 0).kind, 0);
    const LMVAIInfo info = aiEngineInfo(&model, 1);
    EXPECT_EQ(info.modelId, 7);
    std::vector<uint8_t> pixels(100 * 50 * 4);
    const LMVIMAGE image{100, 50, 400, LMV_FMT_RGBA8, pixels.data()};
    LMVAIResult r{};
    // The information does not ask for resizing, so the picture arrives 100 wide despite an input
    // size of 64, and no resize function is needed.
    ASSERT_TRUE(runAIEngine(&model, info, image, nullptr, false, true, true, nullptr, nullptr,
                            nullptr, &r));
    EXPECT_EQ(r.value1, 11);
    EXPECT_EQ(model.width, 100);
    EXPECT_EQ(model.calls, (std::vector<std::string>{"getInfo 1", "run 011"}));

    // Resized to the input size: the stride keeps the bytes per pixel.
    LMVAIInfo resized = info;
    resized.resize = 1;
    ASSERT_TRUE(runAIEngine(&model, resized, image, resize, false, false, true, nullptr, nullptr,
                            nullptr, &r));
    // The shorter side, 50, becomes 64 and the longer 100 * 64 / 50 = 128; at 4 bytes per pixel
    // the stride is 512.
    EXPECT_EQ(model.width, 128);
    EXPECT_EQ(model.height, 64);
    EXPECT_EQ(model.stride, 512);

    // A failed resize, or none available, runs nothing.
    model.calls.clear();
    g_resizeResult = -5;
    // Cleared so that valid can show that a refused run leaves no result behind.
    r = LMVAIResult{};
    EXPECT_FALSE(runAIEngine(&model, resized, image, resize, false, false, true, nullptr, nullptr,
                             nullptr, &r));
    EXPECT_FALSE(runAIEngine(&model, resized, image, nullptr, false, false, true, nullptr, nullptr,
                             nullptr, &r));
    EXPECT_TRUE(model.calls.empty());
    EXPECT_EQ(r.valid, 0);
    g_resizeResult = 0;
    EXPECT_FALSE(runAIEngine(nullptr, info, image, nullptr, false, false, true, nullptr, nullptr,
                             nullptr, &r));
}

// Our AI engine library's models as the platform calls them.
TEST(AIEngineObjects, ModelsOfTheEngineLibrary) {
    void* lib = dlopen(LMV_AIENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto create = reinterpret_cast<LMVCreateAIEngineFn>(dlsym(lib, "createLMVAIEngine"));
    ASSERT_NE(create, nullptr);
    void* lumora = dlopen(LMV_LUMORA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lumora, nullptr);
    const LMVLibraryFunctions fn = bindLibraryFunctions(lumora);
    ASSERT_NE(fn.resize, nullptr);
    struct Case {
        const char* file;
        int kind;
    } cases[] = {{"dynamic.pnn", LMV_AI_KIND_DYNAMIC}, {"aicolor.pnn", LMV_AI_KIND_AICOLOR}};
    // Three bytes per pixel without padding give the stride of 960 used below.
    std::vector<uint8_t> pixels(320 * 240 * 3, 90);
    const LMVIMAGE image{320, 240, 960, LMV_FMT_RGB8, pixels.data()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ILMVAIEngine* model = create((std::string(LMV_RESOURCES_DIR) + "/" + c.file).c_str());
        ASSERT_NE(model, nullptr);
        const LMVAIInfo info = aiEngineInfo(model, 0);
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_NE(info.loaded, 0);
        std::vector<int32_t> a(54), b(16 * 16 * 54), e(256);
        LMVAIResult r{};
        // The resize function comes from the other library, so both must stay open during the run.
        EXPECT_TRUE(runAIEngine(model, info, image, fn.resize, false, false, false, a.data(),
                                b.data(), e.data(), &r));
        EXPECT_NE(r.valid, 0);
        // The model's code lives in lib, so it has to be released before that library is closed.
        model->release();
    }
    dlclose(lumora);
    dlclose(lib);
}
