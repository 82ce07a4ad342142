/*
 * Tests the platform with real shared libraries: that the names it binds are exported, that the
 * file suits the processor, and that a complete directory gives a usable platform while a bad one
 * gives a refusal with a reason. The last test loads pictures and asks for the reduced copies
 * meant for AI models. Platforms mostly come from makePlatform, whose directory argument the
 * failure test varies.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "CpuFeatures.h"
#include "loaded_fixtures.h"

using namespace loaded_fixtures;

TEST(PlatformBinding, EveryNameOfTheTableIsExportedByThePlainLibrary) {
    const std::string path = libDir() + "/libLumoraPro_x64.so";
    // Lazy binding is enough, as names are looked up here but nothing is called.
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    // An EXPECT for each name lets one run list all the missing ones.
    for (const char* name : kLMVBindingNames) EXPECT_NE(dlsym(handle, name), nullptr) << name;
    dlclose(handle);
}

TEST(PlatformBinding, LibraryFileFollowsTheProcessorsAVX) {
    EXPECT_STREQ(lmvLibraryFileName(true), "libLumoraPro_x64_AVX.so");
    EXPECT_STREQ(lmvLibraryFileName(false), "libLumoraPro_x64.so");
    // Fills in the processor data that __builtin_cpu_supports reads.
    __builtin_cpu_init();
    // The builtin may return a positive number other than 1, so it is turned into a bool before
    // comparing.
    EXPECT_EQ(cpuHasAVX(), bool(__builtin_cpu_supports("avx")));
}

TEST(PlatformBinding, BoundPlatformHasEveryEntryAndAnEngine) {
    PlatformPtr platform = makePlatform();
    ASSERT_TRUE(platform->isUsable());
    const LMVLibraryEntries& e = platform->entries();
    // Kept in the order of kLMVBindingNames, because the loop below takes the name for its message
    // from the same index. A new entry needs its place here and in both counts of 24.
    const void* entries[24] = {(void*)e.LMV_SetParam,
                               (void*)e.LMV_Apply,
                               (void*)e.LMV_Calc,
                               (void*)e.LMV_CreateEngine,
                               (void*)e.LMV_DestroyEngine,
                               (void*)e.LMV_ReleaseProfile,
                               (void*)e.LMV_AbnormalTintDetected,
                               (void*)e.LMV_IsNoiseDetected,
                               (void*)e.LMV_FAEFaceCount,
                               (void*)e.LMV_EnumFAEFaceRect,
                               (void*)e.LMV_SetSingleThreadedEngine,
                               (void*)e.LMV_BGSyncCalc,
                               (void*)e.LMV_BGSyncApply,
                               (void*)e.LMV_FillBGMask,
                               (void*)e.LMV_GetCartoonDetectionDescriptors,
                               (void*)e.LMV_CreateBGProfile,
                               (void*)e.LMV_ReleaseBGProfile,
                               (void*)e.LMV_RGBFromBGProfile,
                               (void*)e.LMV_Resize,
                               (void*)e.LMV_CalcAutoSharpness,
                               (void*)e.LMV_Sharpen,
                               (void*)e.LMV_CropToFill,
                               (void*)e.LMV_SetAIEngines,
                               (void*)e.LMV_GetAutoSkintoneParameters};
    for (int i = 0; i < 24; ++i) EXPECT_NE(entries[i], nullptr) << kLMVBindingNames[i];
    EXPECT_NE(platform->getLMV_Engine(), nullptr);
    EXPECT_TRUE(platform->redEye().available());
    // The entries come from the opened file, not from the copy linked into this program.
    Dl_info info;
    // Unlike dlclose, dladdr returns 0 on failure.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(e.LMV_Apply), &info), 0);
    EXPECT_NE(std::string(info.dli_fname).find(lmvLibraryFileName(cpuHasAVX())), std::string::npos);
    platform->setSingleThreaded(true);
}

TEST(PlatformBinding, RelativeEmptyOrIncompleteDirectoriesLeaveThePlatformUnusable) {
    // Holds links to both variants of the main library, so whichever the processor calls for is
    // found and only libRedEye.so is missing.
    QTemporaryDir onlyLumora;
    ASSERT_TRUE(onlyLumora.isValid());
    for (const char* file : {"libLumoraPro_x64.so", "libLumoraPro_x64_AVX.so"})
        ASSERT_EQ(symlink((libDir() + "/" + file).c_str(),
                          (onlyLumora.path().toStdString() + "/" + file).c_str()),
                  0);
    QTemporaryDir pictures;
    // A good picture, so that the -1 below is due to the platform and not to the file.
    const std::string picture = writePicture(pictures, "a.png", 40, 30, qRgb(10, 20, 30));
    for (const std::string& dir : {std::string(), std::string("lib"), std::string("./lib"),
                                   onlyLumora.path().toStdString()}) {
        PlatformPtr platform = makePlatform(false, 0, dir);
        EXPECT_FALSE(platform->isUsable()) << dir;
        // the reason names what is missing and where it was looked for
        const std::string& why = platform->loadError();
        // The empty name, "lib" and "./lib" are refused for not being absolute. The temporary
        // directory gets past that check and fails later, when a library is opened.
        if (dir.empty() || dir[0] != '/') {
            EXPECT_NE(why.find("is not an absolute path"), std::string::npos) << why;
        } else {
            EXPECT_NE(why.find("libRedEye.so cannot be opened from " + dir), std::string::npos)
                << why;
            EXPECT_NE(why.find("the platform cannot load pictures"), std::string::npos) << why;
        }
        EXPECT_EQ(platform->LoadImageFromPath(picture.c_str(), nullptr, 20, nullptr, nullptr,
                                              nullptr, nullptr),
                  -1)
            << dir;
        LMVImageTransfer t;
        EXPECT_EQ(platform->GetImage(&t, true, false), -1);
    }
    // Built by the plain factory call with null arguments; PlatformPtr takes over the object.
    PlatformPtr nullDir(static_cast<LMVPlatformImpl*>(
        LmvPlatformCreate(nullptr, nullptr, nullptr, nullptr, false, 0)));
    EXPECT_FALSE(nullDir->isUsable());
}

TEST(PlatformBinding, ResizedCopyForAIKeepsTheAspectWhenAsked) {
    QTemporaryDir dir;
    const std::string picture = writePicture(dir, "big.png", 3000, 2000, qRgb(120, 130, 140));
    PlatformPtr platform = makePlatform(false, 2);
    ASSERT_EQ(platform->LoadImageFromPath(picture.c_str(), nullptr, 3000, nullptr, nullptr, nullptr,
                                          nullptr),
              0);
    struct Case {
        bool keepAspect;
        int width, height;
    };
    // The shorter side becomes 224: 3000 x 2000 gives 3000 * 224 / 2000 = 336 by 224. Without the
    // aspect both sides are 224.
    for (const Case c : {Case{true, 336, 224}, Case{false, 224, 224}}) {
        LMVImageTransfer t;
        std::memset(&t, 0, sizeof t);
        // With no data pointer set, the call only reports size, stride and bytes per pixel.
        ASSERT_EQ(platform->CopyImageResizedForAI(&t, true, 224, c.keepAspect), 0);
        EXPECT_EQ(t.width, c.width);
        EXPECT_EQ(t.height, c.height);
        EXPECT_EQ(t.stride, t.bytesPerPixel * t.width);
        std::vector<uint8_t> buffer(size_t(t.height) * t.stride);
        t.data[0] = buffer.data();
        // The second call fills the buffer, which the caller must have made height times stride
        // bytes long from the first answer.
        ASSERT_EQ(platform->CopyImageResizedForAI(&t, true, 224, c.keepAspect), 0);
        // Looks at the first channel of the fourth pixel in the middle row: the red value, 120,
        // give or take 2 for loading and resizing.
        EXPECT_NEAR(buffer[size_t(t.height / 2) * t.stride + 3 * size_t(t.bytesPerPixel)], 120, 2);
    }
    // A picture one pixel wide (a 336-byte file) asks for a copy at most 16 times longer than
    // wide, not for 224 x 229152 pixels.
    ASSERT_EQ(platform->LoadImageFromPath(LMV_TEST_DATA_DIR "/malformed/png-336-bytes-1x65535.png",
                                          nullptr, 1024, nullptr, nullptr, nullptr, nullptr),
              0);
    LMVImageTransfer thin;
    std::memset(&thin, 0, sizeof thin);
    // Only the size is asked for. The height stops at 224 * 16 = 3584.
    ASSERT_EQ(platform->CopyImageResizedForAI(&thin, true, 224, true), 0);
    EXPECT_EQ(thin.width, 224);
    EXPECT_EQ(thin.height, 224 * 16);
}
