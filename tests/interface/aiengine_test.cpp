// Loading of the AI engine library: the built libLMVAIEngine.so is opened by name from a
// model folder (a symbolic link to the build's library folder, or that folder itself).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LumoraPro.h"
#include "lmv_internal.h"

namespace {

// Finds the build folder from the running program's own path by cutting two components:
// /b/tests/prog gives /b/tests, then /b. The tests therefore work from any current folder, as long
// as the program lies one level below the build folder.
std::string buildDir() {
    char exe[4096];
    // readlink adds no terminating zero, so the string is built from the returned length. A path
    // longer than 4095 bytes would come back cut.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return ".";
    std::string path(exe, static_cast<size_t>(n));
    path = path.substr(0, path.find_last_of('/'));  // <build>/tests
    return path.substr(0, path.find_last_of('/'));
}

std::string libraryDir() {
    return buildDir() + "/lib";
}
std::string resourcesDir() {
    return buildDir() + "/Resources";
}

// The temporary stream is closed at the end of the statement, so the file is complete when the
// loader opens it. A failed write is not reported here.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, which copyModel turns into a test failure.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Counts lines that start with the prefix; rfind with position 0 looks nowhere else in the line.
int countLines(const std::string& text, const std::string& prefix) {
    int n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) ++n;
    return n;
}

// copyShipped copies this whole list. The scene and skin tone models come in two ids, 20211221 and
// 5000200, so that a test can switch from one to the other.
const char* const kShippedModels[] = {"dynamic.pnn",
                                      "fdfront.pnn",
                                      "fdback.pnn",
                                      "facemesh.pnn",
                                      "faceshape.pnn",
                                      "aicolor.pnn",
                                      "composite.pnn",
                                      "pro_and_universal_20211221.pnn",
                                      "school_and_sports_5000200.pnn",
                                      "skintone_20211221.pnn",
                                      "skintone_5000200.pnn"};

// A temporary model folder "<tmp>/models" with the engine library linked in.
class ModelFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name into its argument, so this has to be a writable array, not
        // a pointer to a literal.
        char tmpl[] = "/tmp/lmv_aiengine_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        dir = root + "/models";
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        ASSERT_EQ(access((libraryDir() + "/libLMVAIEngine.so").c_str(), R_OK), 0)
            << "the engine library is built into " << libraryDir();
        linkLibrary("libLMVAIEngine.so");
        engine = LMV_CreateEngine();
        ASSERT_NE(engine, nullptr);
    }
    // The engine goes first, because its library and models were loaded from the folder removed
    // next. A test that has destroyed the engine itself leaves a null pointer here. Removing the
    // folder deletes the link to the library, not the built library.
    void TearDown() override {
        LMV_DestroyEngine(engine);
        std::string cmd = "rm -rf '" + root + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // The link keeps the name the loader looks for, whichever built library it points to; that is
    // how a test offers a wrong library. The old link is removed first because symlink fails when
    // the name exists.
    void linkLibrary(const char* builtName) {
        const std::string target = libraryDir() + "/" + builtName;
        const std::string link = dir + "/libLMVAIEngine.so";
        unlink(link.c_str());
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    }
    void copyShipped() {
        for (const char* name : kShippedModels) copyModel(name);
    }
    // An empty target means the current value of dir, so a test that points dir elsewhere gets its
    // models in the new folder.
    void copyModel(const char* name, const std::string& to = "") {
        const std::string text = readFile(resourcesDir() + "/" + name);
        ASSERT_FALSE(text.empty()) << name;
        writeFile((to.empty() ? dir : to) + "/" + name, text);
    }
    // A scriptable model file; its calls are logged to <name>.log.
    std::string writeDouble(const std::string& name, const std::string& info) {
        // The model file names its log without a folder, while the caller gets the full path,
        // ready for readFile. The last number of the info text is the id that the loader compares
        // with the one requested.
        const std::string log = dir + "/" + name + ".log";
        writeFile(dir + "/" + name,
                  "LMVAIMODEL 1\nmodel double\ninfo " + info + "\nlog " + name + ".log\n");
        return log;
    }

    std::string root, dir;
    LMVENGINE* engine = nullptr;
};

// A model owned by the test that records its releases.
class OwnedModel : public ILMVAIEngine {
public:
    explicit OwnedModel(int kind) : m_kind(kind) {}
    void run(LMVAIResult* r, const void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
             void*, void*, void*) override {
        *r = LMVAIResult{};
    }
    void runWithMetadata(LMVAIResult* r, const void*, int32_t, int32_t, int32_t, int32_t, int32_t,
                         int32_t, LMVAIResult) override {
        *r = LMVAIResult{};
    }
    bool isSkintone(LMVAIResult) override { return false; }
    void getInfo(LMVAIInfo* info, int32_t) override { *info = LMVAIInfo{m_kind, 0, 0, 0, 1, 0}; }
    bool getEmbeddedData(int32_t*, char*) override { return false; }
    // Counts and does not delete, so the models can be locals of a test and the count can still be
    // read after the engine is gone.
    void release() override { ++released; }
    int released = 0;

private:
    int m_kind;
};

TEST_F(ModelFolder, LoadsEveryShippedModelByFlag) {
    copyShipped();
    // The result is the set of requested flags that were loaded. As the tests here show, 0x1 is
    // the scene model, 0x2 dynamic, 0x8 skin tone, 0x10 AI colour and 0x20 the four face models.
    EXPECT_EQ(LMV_LoadAIEngine(engine, 0x3F, dir.c_str()), 0x3F);
    LMVENGINEDATA* d = engine->data;
    ASSERT_NE(d->sceneEngine, nullptr);
    // Both scene models are in the folder; a load by flag takes the default id.
    EXPECT_EQ(aiModelId(d->sceneEngine), 20211221);
    EXPECT_NE(d->skintoneEngine, nullptr);
    EXPECT_NE(d->dynamicEngine, nullptr);
    EXPECT_NE(d->compositeEngine, nullptr);
    EXPECT_NE(d->aicolorEngine, nullptr);
    EXPECT_NE(d->fdfrontEngine, nullptr);
    EXPECT_NE(d->faceshapeEngine, nullptr);
    EXPECT_STREQ(d->modelFolder, dir.c_str());
    EXPECT_EQ(aiModelId(d->dynamicEngine), -1);  // kind 1 has no id
    LMVAIInfo info{};
    d->aicolorEngine->getInfo(&info, 0);
    EXPECT_EQ(info.kind, 6);
    d->fdbackEngine->getInfo(&info, 1);
    EXPECT_EQ(info.kind, 5);
    EXPECT_EQ(info.modelId, -2);

    // A second load with fewer flags drops what it does not request.
    EXPECT_EQ(LMV_LoadAIEngine(engine, 0x2, dir.c_str()), 0x2);
    EXPECT_EQ(d->sceneEngine, nullptr);
    EXPECT_EQ(d->aicolorEngine, nullptr);
    EXPECT_EQ(d->fdfrontEngine, nullptr);
    EXPECT_NE(d->dynamicEngine, nullptr);
}

TEST_F(ModelFolder, FaceGroupNeedsAllFourModels) {
    copyShipped();
    unlink((dir + "/faceshape.pnn").c_str());
    // The flag is withheld although three of the four slots are filled, so callers must go by the
    // returned flags and not by a single face pointer.
    EXPECT_EQ(LMV_LoadAIEngine(engine, 0x20, dir.c_str()), 0);
    // The three that were created stay and go with the engine.
    EXPECT_NE(engine->data->fdfrontEngine, nullptr);
    EXPECT_NE(engine->data->fdbackEngine, nullptr);
    EXPECT_NE(engine->data->facemeshEngine, nullptr);
    EXPECT_EQ(engine->data->faceshapeEngine, nullptr);
}

TEST_F(ModelFolder, SkintoneWithoutSceneModelIsNotLoaded) {
    copyShipped();
    // The skin tone model depends on the scene model: 0x8 alone yields nothing although its file
    // is there, while 0x9, which is 0x1 | 0x8, loads both.
    EXPECT_EQ(LMV_LoadAIEngine(engine, 0x8, dir.c_str()), 0);
    EXPECT_EQ(engine->data->skintoneEngine, nullptr);
    EXPECT_EQ(LMV_LoadAIEngine(engine, 0x9, dir.c_str()), 0x9);
    EXPECT_NE(engine->data->skintoneEngine, nullptr);
}

TEST_F(ModelFolder, AIColourFallsBackToResourcesBesideTheFolder) {
    ASSERT_EQ(mkdir((root + "/Resources").c_str(), 0700), 0);
    // The models folder itself stays without model files, so the colour model can come just from
    // the Resources folder next to it. It is still the engine's own, as the ownership flag shows.
    copyModel("aicolor.pnn", root + "/Resources");
    EXPECT_EQ(LMV_LoadAIEngine(engine, 0x10, dir.c_str()), 0x10);
    EXPECT_NE(engine->data->aicolorEngine, nullptr);
    EXPECT_EQ(engine->data->aicolorNotOwned, 0);
}

TEST_F(ModelFolder, RefusedFoldersAndLibraries) {
    copyShipped();
    EXPECT_EQ(LMV_LoadAIEngine(nullptr, 0x3F, dir.c_str()), 0);
    EXPECT_EQ(LMV_LoadAIEngine(engine, 0x3F, nullptr), 0);
    // A relative folder is refused before anything changes.
    ASSERT_EQ(LMV_LoadAIEngine(engine, 0x2, dir.c_str()), 0x2);
    EXPECT_EQ(LMV_LoadAIEngine(engine, 0x2, "models"), 0);
    EXPECT_NE(engine->data->dynamicEngine, nullptr);
    // No engine library in the folder.
    EXPECT_EQ(LMV_LoadAIEngine(engine, 0x3F, root.c_str()), 0);
    // Unlike the relative path, this failure comes after the old state was dropped: the dynamic
    // model loaded above is gone too.
    EXPECT_EQ(engine->data->aiLibrary, nullptr);
    EXPECT_EQ(engine->data->dynamicEngine, nullptr);
    // A library without the factory (in a folder of its own: the loader recognises a path it
    // has opened before).
    dir = root + "/other";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    copyShipped();
    linkLibrary("libLumoraPro.so");
    EXPECT_EQ(LMV_LoadAIEngine(engine, 0x3F, dir.c_str()), 0);
    // The library opens, so its handle stays with the engine, but without the factory no model can
    // be made from it.
    EXPECT_NE(engine->data->aiLibrary, nullptr);
    EXPECT_EQ(engine->data->sceneEngine, nullptr);
}

TEST_F(ModelFolder, HandedInModelsAreKeptAndNeverReleased) {
    copyShipped();
    OwnedModel aicolor(6), front(5), back(5), mesh(5), shape(5);
    // The face models are taken as a set of four; with the last one null, the other three are
    // ignored as well.
    LMV_SetAIEngines(engine, nullptr, &front, &back, &mesh, nullptr);  // changes nothing
    EXPECT_EQ(engine->data->fdfrontEngine, nullptr);
    EXPECT_EQ(engine->data->faceModelsNotOwned, 0);

    ASSERT_EQ(LMV_LoadAIEngine(engine, 0x30, dir.c_str()), 0x30);
    // The engine's own face models are in place first, so the call below has to replace owned
    // models and not just fill empty slots.
    ILMVAIEngine* ownFront = engine->data->fdfrontEngine;
    ASSERT_NE(ownFront, nullptr);
    LMV_SetAIEngines(engine, &aicolor, &front, &back, &mesh, &shape);
    EXPECT_EQ(engine->data->aicolorEngine, &aicolor);
    EXPECT_EQ(engine->data->fdfrontEngine, &front);
    EXPECT_EQ(engine->data->faceshapeEngine, &shape);
    // These marks tell the engine that the pointers belong to the caller; they are what keeps
    // release from being called on them.
    EXPECT_EQ(engine->data->aicolorNotOwned, 1);
    EXPECT_EQ(engine->data->faceModelsNotOwned, 1);

    // Loading again keeps the handed-in models in place.
    EXPECT_EQ(LMV_LoadAIEngine(engine, 0x2, dir.c_str()), 0x2);
    // A load normally drops groups it is not asked for, as 0x2 does to the engine's own models in
    // the first test. Handed-in models are exempt.
    EXPECT_EQ(engine->data->aicolorEngine, &aicolor);
    EXPECT_EQ(engine->data->facemeshEngine, &mesh);

    // Handing in the same models again releases nothing.
    LMV_SetAIEngines(engine, &aicolor, &front, &back, &mesh, &shape);
    // Destroyed here, while the models are still alive and their counts can be read; they are
    // locals and would be gone by TearDown. The pointer is then cleared so that TearDown does not
    // destroy the engine twice.
    LMV_DestroyEngine(engine);
    engine = nullptr;
    for (OwnedModel* m : {&aicolor, &front, &back, &mesh, &shape}) EXPECT_EQ(m->released, 0);
}

TEST_F(ModelFolder, LoadingAGroupAgainReplacesHandedInModelsWithoutReleasingThem) {
    copyShipped();
    OwnedModel aicolor(6);
    LMV_SetAIEngines(engine, &aicolor, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(LMV_LoadAIEngine(engine, 0x10, dir.c_str()), 0x10);
    // Requesting the group itself, here with 0x10, does displace a handed-in model. The slot then
    // holds a model the engine owns, so the mark must be cleared or that model would not be
    // released.
    EXPECT_NE(engine->data->aicolorEngine, &aicolor);
    EXPECT_EQ(engine->data->aicolorNotOwned, 0);
    EXPECT_EQ(aicolor.released, 0);
}

TEST_F(ModelFolder, SceneModelLoaderFollowsTheModelId) {
    copyShipped();
    // No flags still opens the library, which loadSDEngine needs; the bare engine at the end of
    // this test shows the refusal without it. The 0 means that no model was requested, not that
    // the call failed.
    ASSERT_EQ(LMV_LoadAIEngine(engine, 0, dir.c_str()), 0);
    LMVENGINEDATA* d = engine->data;
    EXPECT_TRUE(loadSDEngine(engine, 0));  // 0 stands for the default model
    EXPECT_EQ(aiModelId(d->sceneEngine), 20211221);
    // Loading a scene model brings in the skin tone model of the same id when its file exists.
    EXPECT_NE(d->skintoneEngine, nullptr);
    ILMVAIEngine* scene = d->sceneEngine;
    EXPECT_TRUE(loadSDEngine(engine, 20211221));
    EXPECT_EQ(d->sceneEngine, scene);  // already loaded: kept
    EXPECT_TRUE(loadSDEngine(engine, 5000200));
    EXPECT_EQ(aiModelId(d->sceneEngine), 5000200);

    // Other ids come from "sd_<id>.pnn"; a model whose info does not confirm the id is refused.
    const std::string log = writeDouble("sd_777.pnn", "4 224 1 0 1 777");
    EXPECT_TRUE(loadSDEngine(engine, 777));
    EXPECT_EQ(aiModelId(d->sceneEngine), 777);
    EXPECT_EQ(d->skintoneEngine, nullptr);  // no skintone_777.pnn
    const std::string wrong = writeDouble("sd_778.pnn", "4 224 1 0 1 999");
    EXPECT_FALSE(loadSDEngine(engine, 778));
    // The refused model has been released, and the scene model 777 loaded before it is gone too: a
    // failed switch leaves no scene model behind. The two logs confirm one release each.
    EXPECT_EQ(d->sceneEngine, nullptr);
    EXPECT_EQ(countLines(readFile(wrong), "release"), 1);
    EXPECT_EQ(countLines(readFile(log), "release"), 1);
    // The id matches this time, but the fifth number is 0 instead of 1, and that alone gets the
    // model refused.
    const std::string unloaded = writeDouble("sd_779.pnn", "4 224 1 0 0 779");
    EXPECT_FALSE(loadSDEngine(engine, 779));
    EXPECT_FALSE(loadSDEngine(engine, 780));  // no file

    // Without a scene model, -1 asks for "skintone_-1.pnn" (missing here) and succeeds.
    EXPECT_TRUE(loadSDEngine(engine, -1));
    EXPECT_EQ(d->skintoneEngine, nullptr);
    // The file skintone_20211221.pnn is in the folder, yet the request fails because no scene
    // model with that id is loaded.
    EXPECT_FALSE(loadSDEngineSkintone(engine, 20211221));
    EXPECT_FALSE(loadSDEngine(nullptr, 0));
    LMVENGINE* bare = LMV_CreateEngine();
    EXPECT_FALSE(loadSDEngine(bare, 0));  // no library loaded
    EXPECT_FALSE(loadSDEngineSkintone(bare, -1));
    LMV_DestroyEngine(bare);
}

TEST_F(ModelFolder, NativeLoaderOnlyReleasesGroupsWithData) {
    copyShipped();
    ASSERT_EQ(LMV_LoadAIEngine(engine, 0x3F, dir.c_str()), 0x3F);
    int data = 0;
    void* p = &data;
    LMVENGINEDATA* d = engine->data;
    // Thirteen pointers follow the flags, and those in odd places count as data. Here they are
    // null and the even ones are set, so nothing is released although each flag is given.
    EXPECT_EQ(LMV_LoadAIEngineNative(engine, 0x3F, nullptr, p, nullptr, p, nullptr, p, nullptr, p,
                                     nullptr, p, nullptr, p, nullptr),
              0);
    EXPECT_NE(d->dynamicEngine, nullptr);
    EXPECT_NE(d->sceneEngine, nullptr);
    // Now the odd places are set, and the flags decide: 0x2 and 0x10 release the dynamic and
    // colour models and leave the rest. The result is 0 again, since this call loads nothing.
    EXPECT_EQ(LMV_LoadAIEngineNative(engine, 0x2 | 0x10, p, nullptr, p, nullptr, p, nullptr, p,
                                     nullptr, p, nullptr, p, nullptr, p),
              0);
    EXPECT_EQ(d->dynamicEngine, nullptr);
    EXPECT_EQ(d->aicolorEngine, nullptr);
    EXPECT_NE(d->sceneEngine, nullptr);  // flag 0x1 / 0x8 not given
    EXPECT_NE(d->fdfrontEngine, nullptr);
    // 0x29 is 0x1 | 0x8 | 0x20, which releases the scene, skin tone and face models.
    EXPECT_EQ(LMV_LoadAIEngineNative(engine, 0x29, p, nullptr, p, nullptr, p, nullptr, p, nullptr,
                                     p, nullptr, p, nullptr, p),
              0);
    EXPECT_EQ(d->sceneEngine, nullptr);
    EXPECT_EQ(d->skintoneEngine, nullptr);
    EXPECT_EQ(d->fdfrontEngine, nullptr);
    EXPECT_EQ(d->faceshapeEngine, nullptr);
    EXPECT_EQ(LMV_LoadAIEngineNative(nullptr, 0x3F, p, p, p, p, p, p, p, p, p, p, p, p, p), 0);
}

// The build's own layout: the library folder holds the engine library, the model files lie
// in "Resources" beside it, where only the AI colour model is looked for.
TEST(AIEngineBuildLayout, LibraryFolderWithResourcesBeside) {
    LMVENGINE* engine = LMV_CreateEngine();
    // Both models are requested and just 0x10 comes back: the scene model's file lies in Resources
    // too, but it is not looked for there.
    EXPECT_EQ(LMV_LoadAIEngine(engine, 0x1 | 0x10, libraryDir().c_str()), 0x10);
    EXPECT_NE(engine->data->aiLibrary, nullptr);
    EXPECT_EQ(engine->data->sceneEngine, nullptr);
    LMV_DestroyEngine(engine);
}

}  // namespace
