// The face retouch road of the platform on the real photograph: smoothing, blemish removal and
// depth and volume change the preview inside the face's region only.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <opencv2/imgcodecs.hpp>

#include "Environment.h"
#include "ParametersLM.h"
#include "PipelineSeams.h"
#include "ProgramSetup.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "RetouchRoad.h"
#include "loaded_fixtures.h"
#include "photo_fixture.h"
#include "retouch_face.h"
#include "retouch_precalc.h"
#include "retouch_support.h"

namespace {

// The segmentation engine is set through a static call and so outlasts a test; TearDown clears it
// to keep it from reaching the next one. A failed ASSERT in SetUp keeps the test body from
// running.
struct RetouchPhotoPlatform : testing::Test {
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Environment::setBinDirectory(QString::fromStdString(loaded_fixtures::libDir()));
    }
    void TearDown() override { Environment::setAiEngineSkinsegm(nullptr); }
    QTemporaryDir dir;
};

// The corrected preview of the photograph with the retouch stages on or off.
QImage corrected(const std::string& path, const RetouchPhoto& photo, bool retouch) {
    // Each call builds its own platform and loads the file anew, so the plain and the retouched
    // run share no state from an earlier correction.
    QLMVPlatform facade{platformSetupFromEnvironment(), QLMVPlatform::Modes()};
    EXPECT_EQ(facade.loadImageFromFile(QString::fromStdString(path), nullptr, 1600, nullptr,
                                       nullptr, nullptr),
              0);
    // The photograph is const and shared between tests, so the detection call is given pointers
    // into local copies.
    std::vector<float> landmarks = photo.landmarks, shapes = photo.blendShapes;
    facade.setDetectionFacemesh(photo.faceCount, landmarks.data(), shapes.data(), 478, 0);
    QLMVParams params(4);
    LMVParams& p = params.params[0];
    p.bComplexionAdjustment = true;
    p.bGroupSkin = p.bGroupFace = true;
    // Only the three switches follow `retouch`; the amounts are 100 and the group switches on in
    // both runs. Any difference between the two previews therefore comes from these stages.
    p.fbSmoothOn = p.fbBlemishOn = p.fbDepthVolumeOn = retouch;
    p.fbSmooth = p.fbBlemish = p.fbDepthVolume = 100;
    LMVDetector detector = QLMVPlatform::defaultDetector();
    EXPECT_EQ(facade.applyCorrection(&params, &detector, QLMVAIDetection{}, false), 0);
    QImage image;
    EXPECT_EQ(facade.getImage(image, false, false), 0);
    // Fixes the pixel at three bytes, which the comparison by 3 * x in the test depends on.
    return image.convertToFormat(QImage::Format_RGB888);
}

TEST_F(RetouchPhotoPlatform, ThePreviewChangesInsideTheFaceRegionOnly) {
    const RetouchPhoto& photo = retouchPhoto();
    ASSERT_TRUE(photo.ok()) << photo.error;
    Environment::setAiEngineSkinsegm(photo.skinSegmentation);
    cv::Mat bgr;
    // imwrite expects BGR order while the photograph is held as RGB. PNG is lossless, so the
    // platform loads the very same pixels.
    cv::cvtColor(photo.rgb, bgr, cv::COLOR_RGB2BGR);
    const std::string path = dir.path().toStdString() + "/photo.png";
    ASSERT_TRUE(cv::imwrite(path, bgr));

    const QImage plain = corrected(path, photo, false);
    const QImage retouched = corrected(path, photo, true);
    ASSERT_FALSE(plain.isNull());
    ASSERT_EQ(plain.size(), retouched.size());
    ASSERT_LT(plain.width(), photo.width);  // a reduced preview

    // The face's region at preview size, from a profile of the full-size photograph.
    void* handle = lmvretouch_createProfile();
    photo.precalc(handle);
    // The region is worked out for face 0 and scaled to the preview. It is held by value, so the
    // profile can be destroyed straight after.
    const cv::Rect roi = retouch::scaledFaceRegion(static_cast<RetouchPrecalc*>(handle), 0,
                                                   plain.width(), plain.height());
    lmvretouch_destroyProfile(handle);
    ASSERT_FALSE(roi.empty());
    // One pixel of slack on each side allows for rounding in the scaling: a region at (100, 50) of
    // 200 x 300 becomes (99, 49) of 202 x 302.
    const cv::Rect slack(roi.x - 1, roi.y - 1, roi.width + 2, roi.height + 2);
    int inside = 0, outside = 0;
    for (int y = 0; y < plain.height(); ++y) {
        const uchar* a = plain.constScanLine(y);
        const uchar* b = retouched.constScanLine(y);
        for (int x = 0; x < plain.width(); ++x)
            if (std::memcmp(a + 3 * x, b + 3 * x, 3) != 0)
                ++(slack.contains(cv::Point(x, y)) ? inside : outside);
    }
    // More than a fiftieth of the region must change, over 1200 pixels for 200 x 300. Without this
    // a retouch that did nothing would pass the check on the outside.
    EXPECT_GT(inside, roi.area() / 50);
    EXPECT_EQ(outside, 0);
}

// The road's seams for one photograph and one retouch profile.
struct RoadWorld {
    // The seam lambdas capture nothing and reach their data through this static pointer, so the
    // world must stay alive until the seams are reset.
    static RoadWorld* current;
    const RetouchPhoto* photo = nullptr;
    void* profile = nullptr;
};
RoadWorld* RoadWorld::current = nullptr;

void installRoad(RoadWorld* world) {
    RoadWorld::current = world;
    PipelineSeams& s = pipelineSeams();
    // No platform object exists in this test. The null is harmless to the seams below because each
    // ignores its platform argument and reads the current world.
    s.precalcPlatform = [](PrecalcParams*) { return static_cast<LMVPlatformImpl*>(nullptr); };
    s.retouchProfile = [](PrecalcParams*) { return RoadWorld::current->profile; };
    s.faceMesh = [](LMVPlatformImpl*) {
        const RetouchPhoto& p = *RoadWorld::current->photo;
        FaceMeshData d;
        d.faceCount = p.faceCount;
        // These pointers borrow the photograph's own vectors; nothing is copied.
        d.landmarks = p.landmarks.data();
        d.blendShapes = p.blendShapes.data();
        d.skinTypes = p.skinTypes.data();
        return d;
    };
    s.skinSegmentation = [](LMVPlatformImpl*) {
        return RoadWorld::current->photo->skinSegmentation;
    };
    s.imageProperties = [](LMVPlatformImpl*, int* w, int* h) {
        *w = RoadWorld::current->photo->width;
        *h = RoadWorld::current->photo->height;
        return true;
    };
}

// Rows padded to four bytes a pixel hold three-byte pixels all the same: the road reads them as
// such and retouches them as the packed picture is retouched.
TEST(RetouchRoad, PaddedThreeChannelRowsAreNotTakenForAlpha) {
    const RetouchPhoto& photo = retouchPhoto();
    ASSERT_TRUE(photo.ok()) << photo.error;
    ParametersLM run;
    run.fbSmoothOn = run.fbBlemishOn = run.fbDepthVolumeOn = true;
    run.fbSmooth = run.fbBlemish = run.fbDepthVolume = 100;
    int32_t block[33];
    fillRetouchBlock(&run, block);

    const std::vector<uint8_t> rgbBefore = photo.bytes();
    std::vector<uint8_t> rgbAfter = rgbBefore;
    void* reference = lmvretouch_createProfile();
    photo.precalc(reference);
    // The reference result comes from the retouch called directly on packed rows of width * 3
    // bytes, bypassing the road.
    ASSERT_EQ(lmvretouch_apply(reference, rgbAfter.data(), photo.width, photo.height,
                               photo.width * 3, 0, 0, 0, block),
              0);
    lmvretouch_destroyProfile(reference);
    // If the retouch left the picture as it was, the comparison at the end would prove nothing.
    ASSERT_NE(rgbAfter, rgbBefore);

    // The last argument adds `width` bytes of padding to each row: at 1000 pixels, 3000 bytes of
    // pixels and 1000 of padding. Stride divided by width is then 4, though a pixel still has
    // three bytes.
    const LayoutPicture before = layoutFromRgb(rgbBefore.data(), photo.width, photo.height, 0, 0, 0,
                                               photo.width);  // stride 4 x width
    LayoutPicture after = before;
    RoadWorld world;
    world.photo = &photo;
    // Unlike the reference profile, this one is not prepared with photo.precalc; the road is given
    // the face data through the seams.
    world.profile = lmvretouch_createProfile();
    installRoad(&world);
    runRetouchRoad(&run, after.bytes.data(), 0, photo.width, photo.height, after.stride, 3,
                   nullptr);
    // The seams go first, since one of them hands out the profile destroyed on the next line.
    resetPipelineSeams();
    lmvretouch_destroyProfile(world.profile);
    EXPECT_EQ(layoutMismatches(after, before, rgbBefore.data(), rgbAfter.data()), 0u);
}

}  // namespace
