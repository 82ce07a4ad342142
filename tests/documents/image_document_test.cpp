/*
 * Exercises the image document by itself, without a loader: its setters and their signals, the
 * values it hands out, the detection record, face geometry and a head crop that waits for faces.
 * The fixture gives each test a fresh document. Signals are counted with spies, and a platform is
 * attached only where a test needs one to take away again.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ImageModel.h"
#include "LmvImage.h"
#include "ProgramSetup.h"
#include "QLMVPlatform.h"
#include "documents_support.h"

namespace {

class ImageDocument : public ::testing::Test {
protected:
    void SetUp() override { docs_test::app(); }
    LmvImage image{"/tmp/photo.jpg"};
};

TEST_F(ImageDocument, ChangeOnlySettersStayQuietOnTheCurrentValue) {
    QSignalSpy index(&image, &LmvImage::requestIndexChange);
    QSignalSpy status(&image, &LmvImage::requestLoadStatusChange);
    QSignalSpy visibility(&image, &LmvImage::requestVisibilityStatusChange);
    QSignalSpy sizes(&image, &LmvImage::requestImageSizeChange);
    QSignalSpy faces(&image, &LmvImage::requestSfbFacesChange);
    // These are the values a new document starts with, so none of the four calls changes anything.
    image.setIndex(-1);
    image.setLoadStatus(LmvImage::NotLoaded);
    image.setVisibilityStatus(LmvImage::Hidden);
    image.setImageSizes(QSize(-1, -1), QSize(-1, -1));
    EXPECT_EQ(index.size() + status.size() + visibility.size() + sizes.size(), 0);
    // The first call moves the index from -1 to 3 and is announced; the second finds 3 already
    // there.
    image.setIndex(3);
    image.setIndex(3);
    EXPECT_EQ(index.size(), 1);
    image.setSFBFaces(image.sfbFaces());
    image.setSFBFaces(image.sfbFaces());
    EXPECT_EQ(faces.size(), 2) << "faces are announced on every call";
}

TEST_F(ImageDocument, FullResolutionWishIsIgnoredInTheCropPanel) {
    QSignalSpy wish(&image, &LmvImage::requestShouldComputeFullResChange);
    image.setIsInCropWidget(true);
    // While the crop panel flag is set the wish is dropped. The one made after the flag is cleared
    // takes effect, so the spy counts 1 for two calls.
    image.setShouldComputeFullRes(true);
    EXPECT_FALSE(image.shouldComputeFullRes());
    image.setIsInCropWidget(false);
    image.setShouldComputeFullRes(true);
    EXPECT_TRUE(image.shouldComputeFullRes());
    EXPECT_EQ(wish.size(), 1);
}

TEST_F(ImageDocument, ImagesAndThumbnailsNeedARealPreview) {
    EXPECT_TRUE(image.image(LmvImage::ImageType(3)).isNull());
    EXPECT_FALSE(image.createAndCacheThumbnail()) << "no image model, no preview";
    ImageModel model;
    image.setImageModel(&model);
    EXPECT_FALSE(image.createAndCacheThumbnail()) << "no corrected preview";
    LmvImage unnamed{QString()};
    EXPECT_FALSE(unnamed.createAndCacheThumbnail());
    // The document belongs to the fixture and outlives the local model, so the pointer is taken
    // back before the model is destroyed.
    image.setImageModel(nullptr);
}

TEST_F(ImageDocument, AiColourValuesOfTheFirstHandOutStay) {
    LMVParams out{};
    // Before any detection there is nothing to hand out, and the call says so by returning false.
    EXPECT_FALSE(image.fillWithDetectedAicolorParams(&out));
    LMVParams detected{};
    detected.dp2_iDeltaR = 4;
    detected.dp2_iDeltaB = -6;
    image.setDetectedAicolorParams(detected);
    ASSERT_TRUE(image.fillWithDetectedAicolorParams(&out));
    EXPECT_TRUE(out.dp2_bEnable);
    EXPECT_EQ(out.dp2_iDeltaR, 4);
    EXPECT_EQ(out.dp2_iDeltaG, 0);
    EXPECT_EQ(out.dp2_iDeltaB, -6);
    EXPECT_EQ(out.dp2_fGamma, 1.0f);
    // The first hand-out fixed the values: a later detection with 9 does not replace the 4 already
    // given out.
    detected.dp2_iDeltaR = 9;
    image.setDetectedAicolorParams(detected);
    LMVParams again{};
    image.fillWithDetectedAicolorParams(&again);
    EXPECT_EQ(again.dp2_iDeltaR, 4);
}

TEST_F(ImageDocument, DetectionWithoutAPlatformKeepsTheStoredRecord) {
    EXPECT_TRUE(image.clipartDetectorSpecimen().isEmpty());
    LMVAIDetection found{};
    found.classId = 7;
    found.skintoneType = 2;
    // The record is kept even with valid at 0, both as the stored class and in the detector made
    // from it.
    found.valid = 0;
    found.darkSkin = 1;
    image.setDetectedClass(found);
    const QLMVAIDetection stored = image.detectedClass();
    EXPECT_EQ(stored.classId, 7);
    EXPECT_EQ(stored.darkSkin, 1);
    ASSERT_NE(image.detector(), nullptr) << "a detector is made for the result";
    EXPECT_TRUE(image.detector()->isDarkSkin);
    EXPECT_EQ(image.detector()->sceneLabel, 7);
    // The specimen is empty before a detection and a comma-separated row of 91 fields after it.
    const QStringList parts = image.clipartDetectorSpecimen().split(',');
    EXPECT_EQ(parts.size(), 91);
}

TEST_F(ImageDocument, SetDetectorLeavesThePreviousRecordToTheCaller) {
    auto* first = new LMVDetector{};
    image.setDetector(first, true);
    EXPECT_TRUE(image.needsPostprocessBGinDetector);
    image.setDetector(nullptr, true);
    EXPECT_EQ(image.detector(), nullptr);
    EXPECT_TRUE(image.needsPostprocessBGinDetector);
    // Replacing the detector did not free the first one, so the test still owns it and deletes it
    // here.
    delete first;
}

TEST_F(ImageDocument, FaceRectFromTheEyes) {
    // Eyes in the upper half: a square of 2.9456 eye distances below their midpoint.
    QRectF rect(100, 100, 200, 200);
    // The eyes are 80 apart with their midpoint at (200, 150). The side becomes 2.9456 * 80 =
    // 235.648, and the centre lies half an eye distance lower, at 190. The square fits the 1000 x
    // 1000 picture, so nothing is clipped.
    LmvImage::recalcFaceRectFromEyePos(&rect, QPointF(160, 150), QPointF(240, 150), 1000, 1000);
    EXPECT_NEAR(rect.width(), 2.9456 * 80, 1e-9);
    EXPECT_NEAR(rect.center().x(), 200, 1e-9);
    EXPECT_NEAR(rect.center().y(), 190, 1e-9);
    // Eyes in the lower half: only clipped.
    QRectF low(-20, 900, 200, 200);
    // The rectangle spans -20 to 180 across and 900 to 1100 down. Cut to the picture, 180 x 100
    // remain from (0, 900).
    LmvImage::recalcFaceRectFromEyePos(&low, QPointF(30, 1050), QPointF(90, 1050), 1000, 1000);
    EXPECT_EQ(low, QRectF(0, 900, 180, 100));
    EXPECT_EQ(image.getLargestFDFaceRect(), QRectF(0, 0, 0, 0));
}

TEST_F(ImageDocument, FaceCalculationWithoutAPlatformFindsNothing) {
    EXPECT_FALSE(image.doFaceCalc());
    QHeadCropProperties p;
    const double headSize = p.headSize;
    // With no faces to fit to, the properties come back with their head size unchanged.
    image.fitHeadCropProperties(&p);
    EXPECT_EQ(p.headSize, headSize);
}

// A head crop asked for while a loaded photograph's faces are not known waits for them; when
// the photograph lets its picture go first, the head crop is set as for one not loaded, unless
// the crop was changed meanwhile.
TEST_F(ImageDocument, AHeadCropWaitingForTheFacesIsSetWhenThePictureGoes) {
    QHeadCropProperties head;
    head.headSize = 2.5;
    CropSettings own;
    own.cropRect = QRectF(0.2, 0.2, 0.4, 0.4);
    // The first pass leaves the crop alone and expects the waiting head crop; the second sets a
    // crop during the wait, which must win.
    for (const bool userCrops : {false, true}) {
        LmvImage photo("/tmp/photo.jpg");
        QLMVPlatform platform(platformSetupFromEnvironment(), QLMVPlatform::LOWRES_ONLY);
        photo.setPlatform(&platform);
        QSignalSpy asked(&photo, &LmvImage::requestFaceCalc);
        photo.setHeadCropSettings(head);
        EXPECT_TRUE(photo.awaitsHeadCrop());
        EXPECT_EQ(asked.size(), 1);
        EXPECT_EQ(photo.cropSettings(), CropSettings()) << "the crop stays until the faces";
        if (userCrops) photo.setCropSettings(own, PushNew);
        // Taking the platform away ends the wait. It also detaches the local platform, which is
        // destroyed before the document.
        photo.setPlatform(nullptr);
        EXPECT_FALSE(photo.awaitsHeadCrop());
        if (userCrops) {
            EXPECT_EQ(photo.cropSettings(), own);
        } else {
            EXPECT_TRUE(photo.cropSettings().useAHC);
            EXPECT_EQ(photo.cropSettings().headCropProperties.headSize, 2.5);
        }
    }
}

}  // namespace
