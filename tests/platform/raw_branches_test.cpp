// The platform with the linked RAW library's handle: loading develops a RAW file with the
// image's record, the properties carry the RAW flag, camera and lens, and isRaw answers; without
// the handle the codec path holds.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "Environment.h"
#include "LMVRawEngine.h"
#include "ProgramSetup.h"
#include "QLMVPlatform.h"
#include "imageread_fixtures.h"
#include "loaded_fixtures.h"
#include "raw_development.h"

using namespace loaded_fixtures;

namespace {

// Each test starts from the same global Environment settings and two fresh 64 x 48 files: a Bayer
// DNG, and a JPEG as the control that must not be taken for RAW. A failed ASSERT in SetUp keeps
// the test body from running.
class RawBranches : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Environment::setBinDirectory(QString::fromStdString(libDir()));
        Environment::setAiEngine(nullptr);
        Environment::setAiEngineSkintone(nullptr);
        Environment::setAiEngineAicolor(nullptr);
        Environment::setNeedSkintoneDetection(false);
        dng = dir.filePath("shot.dng").toStdString();
        ASSERT_TRUE(imageread_fixtures::writeBayerDng(dng, 64, 48));
        jpeg = dir.filePath("photo.jpg").toStdString();
        ASSERT_TRUE(imageread_fixtures::writeJpegRGB(jpeg, 64, 48));
    }
    // The stored handle is global and would leak into the next test; IsRawFollowsTheStoredHandle
    // counts on starting without one.
    void TearDown() override { Environment::setRawLibHandle(nullptr); }

    using Properties = raw_development::Development;
    Properties load(const std::string& path, void* handle, LMVRAWParams* record = nullptr,
                    QImage* picture = nullptr) {
        Properties p = raw_development::develop(path, handle, record);
        // Copied even after a failed load; the picture is then a null QImage, because develop
        // returns before it asks for one.
        if (picture) *picture = p.picture;
        return p;
    }

    QTemporaryDir dir;
    std::string dng, jpeg;
};

}  // namespace

TEST_F(RawBranches, TheLinkedLibraryIsTakenWithoutLoadingAnything) {
    void* handle = LmvPlatformRawLinkedHandle();
    ASSERT_NE(handle, nullptr) << "the program is linked with LibRaw, so its handle exists";
    // Looking up an entry point by name shows that LibRaw can be reached through the handle, which
    // a non-null pointer alone would not.
    EXPECT_NE(dlsym(handle, "libraw_init"), nullptr);
}

TEST_F(RawBranches, ADngLoadsAsRawWithCameraOnlyWithTheHandle) {
    void* handle = LmvPlatformRawLinkedHandle();
    ASSERT_NE(handle, nullptr);
    const Properties withEngine = load(dng, handle);
    ASSERT_EQ(withEngine.status, 0);
    EXPECT_TRUE(withEngine.raw);
    EXPECT_EQ(withEngine.camera, "Kestrum Test Camera");

    const Properties codec = load(dng, nullptr);
    ASSERT_EQ(codec.status, 0);
    // Development::raw starts as true, so false here must have been written by getImageProperties
    // and is not a leftover default.
    EXPECT_FALSE(codec.raw);

    const Properties photo = load(jpeg, handle);
    ASSERT_EQ(photo.status, 0);
    EXPECT_FALSE(photo.raw);
}

TEST_F(RawBranches, TheRecordDrivesTheDevelopment) {
    void* handle = LmvPlatformRawLinkedHandle();
    ASSERT_NE(handle, nullptr);
    // The engine takes the exposure switch and value of the record.
    LMVRAWParams plain;
    LMVRawEngine::setToDefault(&plain);
    plain.bEnabled = true;
    // Differs from plain in exposure alone. The third load uses plain again: a equal to c shows
    // that the development is repeatable, so the difference between a and b comes from the record.
    LMVRAWParams shifted = plain;
    shifted.bExposure = true;
    shifted.fExposure = 2.f;
    QImage a, b, c;
    ASSERT_EQ(load(dng, handle, &plain, &a).status, 0);
    ASSERT_EQ(load(dng, handle, &shifted, &b).status, 0);
    ASSERT_EQ(load(dng, handle, &plain, &c).status, 0);
    ASSERT_FALSE(a.isNull());
    ASSERT_EQ(a.size(), b.size());
    EXPECT_NE(a, b);
    EXPECT_EQ(a, c);
}

TEST_F(RawBranches, IsRawFollowsTheStoredHandle) {
    QLMVPlatform probe(platformSetupFromEnvironment(), QLMVPlatform::NO_PRECALC);
    std::string camera, lens;
    // The probe is built while no handle is stored and must answer true later without being
    // rebuilt, so isRaw has to follow the handle stored at the time of the call.
    EXPECT_FALSE(probe.isRaw(QString::fromStdString(dng), &camera, &lens));
    Environment::setRawLibHandle(LmvPlatformRawLinkedHandle());
    EXPECT_TRUE(probe.isRaw(QString::fromStdString(dng), &camera, &lens));
    EXPECT_EQ(camera, "Kestrum Test Camera");
    camera.clear();
    EXPECT_FALSE(probe.isRaw(QString::fromStdString(jpeg), &camera, &lens));
}

TEST_F(RawBranches, ATruncatedDngFailsToLoad) {
    const std::string whole = imageread_fixtures::readBytes(dng);
    const std::string cut = dir.filePath("cut.dng").toStdString();
    imageread_fixtures::writeBytes(cut, whole.substr(0, 200));
    // Any nonzero status passes; the test does not fix which error a file cut to 200 bytes gives.
    EXPECT_NE(load(cut, LmvPlatformRawLinkedHandle()).status, 0);
}
