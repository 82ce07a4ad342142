// The head-crop engine: the border test, the face rectangle from the eyes, the MSP rectangle,
// and the whole analysis on a real photograph with our AI engine library's face models.

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <thread>

#include "../support/face_models.h"
#include "Environment.h"
#include "ILMVAIEngine.h"
#include "LMVAutoCrop.h"
#include "LmvImage.h"
#include "ProgramSetup.h"
#include "QLMVPlatform.h"

namespace {

TEST(HeadCropEngine, ExpandedDetectionForFacesAtTheLeftOrTopEdgeOrLarge) {
    struct Case {
        NormalizedRect box;
        bool expanded;
    } cases[] = {
        {{0.02f + 0.075f, 0.5f, 0.15f, 0.15f, 0}, true},     // left edge at 0.02
        {{0.84f + 0.075f, 0.475f, 0.15f, 0.15f, 0}, false},  // right edge 0.99: not tested
        {{0.5f, 0.5f, 0.25f, 0.15f, 0}, true},               // 0.25 high
        {{0.5f, 0.5f, 0.15f, 0.21f, 0}, true},               // 0.21 wide
        {{0.5f, 0.06f, 0.1f, 0.1f, 0}, true},                // top edge at 0.01
        {{0.5f, 0.5f, 0.1f, 0.1f, 0}, false},
        {{0, 0, 0, 0, 0}, true},  // no box at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(needDetectWithExpanded(c.box), c.expanded)
            << c.box.x_center << ", " << c.box.y_center;
}

TEST(HeadCropEngine, SquareFromTheEyesOnlyWhenTheyLieInTheUpperHalf) {
    LMVRECT r{100, 100, 200, 200};
    recalcFaceRectFromEyePos(&r, LMVPOINT{160, 150}, LMVPOINT{240, 150}, 1000, 1000);
    EXPECT_EQ(r.width, int(80 * 2.9456));
    EXPECT_EQ(r.height, r.width);
    EXPECT_EQ(r.x, int(200 - 80 * 2.9456 / 2));
    EXPECT_EQ(r.y, int(40 + 150 - 80 * 2.9456 / 2));

    struct Case {
        const char* what;
        LMVRECT rect;
        LMVPOINT e1, e2;
        LMVRECT expected;
    } unchanged[] = {
        {"eyes in the lower half",
         {100, 100, 200, 200},
         {160, 210},
         {240, 210},
         {100, 100, 200, 200}},
        {"eyes in the wrong order",
         {100, 100, 200, 200},
         {240, 150},
         {160, 150},
         {100, 100, 200, 200}},
        {"an eye outside", {100, 100, 200, 200}, {90, 150}, {240, 150}, {100, 100, 200, 200}},
        {"clipped at the right and bottom",
         {900, 900, 200, 200},
         {0, 0},
         {0, 0},
         {900, 900, 100, 100}},
        {"clipped at the left: the width stays",
         {-50, -20, 200, 200},
         {0, 0},
         {0, 0},
         {0, 0, 200, 200}},
    };
    for (const Case& c : unchanged) {
        LMVRECT rect = c.rect;
        recalcFaceRectFromEyePos(&rect, c.e1, c.e2, 1000, 1000);
        EXPECT_EQ(rect.x, c.expected.x) << c.what;
        EXPECT_EQ(rect.y, c.expected.y) << c.what;
        EXPECT_EQ(rect.width, c.expected.width) << c.what;
        EXPECT_EQ(rect.height, c.expected.height) << c.what;
    }
}

// A landmark set with both eye contours collapsed onto two points.
std::vector<NormalizedLandmark> eyesAt(NormalizedLandmark first, NormalizedLandmark second) {
    std::vector<NormalizedLandmark> l(478, NormalizedLandmark{0.5f, 0.5f, 0});
    for (int i : {33, 7, 163, 144, 145, 153, 154, 155, 133, 173, 157, 158, 159, 160, 161, 246})
        l[size_t(i)] = first;
    for (int i : {362, 382, 381, 380, 374, 373, 390, 249, 263, 466, 388, 387, 386, 385, 384, 398})
        l[size_t(i)] = second;
    return l;
}

TEST(HeadCropEngine, EyesAtOneDepthAreTreatedAsLevel) {
    LMVAutoCrop engine(nullptr, nullptr, nullptr, nullptr);
    engine.m_imageWidth = engine.m_imageHeight = 1000;
    engine.m_faceMesh.detectorBox = NormalizedRect{0.5f, 0.55f, 0.5f, 0.5f, 0};
    engine.m_faceMesh.faceLandmarks = {eyesAt({0.4f, 0.4f, 0.1f}, {0.6f, 0.5f, 0.1f})};
    // p = 0: the rebuilt eyes lie at ax and ax + d2 on their own rows.
    const double d2 = std::sqrt(200.0 * 200 + 100 * 100);
    LMVRECT expected{250, 300, 500, 500};
    recalcFaceRectFromEyePos(&expected, LMVPOINT{400, 400}, LMVPOINT{int(400 + d2), 500}, 1000,
                             1000);
    const LMVRECT r = engine.getFacemeshFaceRect();
    EXPECT_EQ(r.x, expected.x);
    EXPECT_EQ(r.y, expected.y);
    EXPECT_EQ(r.width, expected.width);

    // Both eye centres on one pixel: no turn correction, no NaN.
    engine.m_faceMesh.faceLandmarks = {eyesAt({0.4f, 0.4f, 0.0f}, {0.4f, 0.4f, 0.3f})};
    const LMVRECT same = engine.getFacemeshFaceRect();
    EXPECT_EQ(same.x, 250);
    EXPECT_EQ(same.width, 500);

    // The expanded list wins over the faces' lists.
    engine.m_faceMesh.expandedLandmarks = eyesAt({0.375f, 0.4f, 0}, {0.625f, 0.4f, 0});
    const LMVRECT fromExpanded = engine.getFacemeshFaceRect();
    EXPECT_EQ(fromExpanded.width, int(250 * 2.9456));
}

TEST(HeadCropEngine, MspRectangleFromTheMesh) {
    std::vector<float> flat(478 * 3, 0.5f);
    const auto set = [&](int i, float x, float y) {
        flat[size_t(3 * i)] = x;
        flat[size_t(3 * i + 1)] = y;
    };
    const int width[] = {127, 143, 154, 6, 463, 380, 249, 446, 265, 356};
    for (int k = 0; k < 10; ++k) set(width[k], 0.3f + 0.04f * k, 0.5f);
    set(152, 0.5f, 0.8f);  // chin
    set(10, 0.5f, 0.4f);   // forehead
    const NormalizedRect box{0.1f, 0.2f, 0.3f, 0.4f, 7};
    const NormalizedRect withTop =
        LMVAutoCrop::getFaceMSP(nullptr, 0, 0, 0, 0, 0, 0, box, 0.2f, 1, flat.data());
    EXPECT_NEAR(withTop.width, 0.36f, 1e-6);
    EXPECT_NEAR(withTop.height, 0.6f, 1e-6);
    EXPECT_NEAR(withTop.x_center, 0.48f, 1e-6);
    EXPECT_NEAR(withTop.y_center, 0.5f, 1e-6);
    EXPECT_EQ(withTop.rotation, 7);
    const NormalizedRect noTop =
        LMVAutoCrop::getFaceMSP(nullptr, 0, 0, 0, 0, 0, 0, box, -0.01f, 1, flat.data());
    EXPECT_NEAR(noTop.height, 1.25f * 0.4f, 1e-6);
    const NormalizedRect none =
        LMVAutoCrop::getFaceMSP(nullptr, 0, 0, 0, 0, 0, 0, box, 0.2f, 0, flat.data());
    EXPECT_EQ(none.width, box.width);

    // The minimum starts at 1 and the maximum at 0.
    for (int i : width) set(i, 1.5f, 0.5f);
    const NormalizedRect right =
        LMVAutoCrop::getFaceMSP(nullptr, 0, 0, 0, 0, 0, 0, box, 0.2f, 1, flat.data());
    EXPECT_NEAR(right.x_center - right.width / 2, 1.0f, 1e-6);
    EXPECT_NEAR(right.width, 0.5f, 1e-6);
}

// Our AI engine library's four face models, opened like the program does.
struct FaceModels : test_support::FaceModels {
    FaceModels() : test_support::FaceModels(LMV_AIENGINE_LIBRARY, KESTRUM_RESOURCES_DIR) {}
};

// messi5.jpg of Debian's opencv-doc (tools/setup.sh): one frontal face, in RGB order.
cv::Mat portrait() {
    const cv::Mat bgr = cv::imread("/usr/share/doc/opencv-doc/examples/data/messi5.jpg");
    cv::Mat rgb;
    if (!bgr.empty()) cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

void expectInside(const LMVRECTF& outer, const LMVRECTF& inner, const char* what) {
    EXPECT_LE(outer.x, inner.x + 1e-6f) << what;
    EXPECT_LE(outer.y, inner.y + 1e-6f) << what;
    EXPECT_GE(outer.x + outer.width, inner.x + inner.width - 1e-6f) << what;
    EXPECT_GE(outer.y + outer.height, inner.y + inner.height - 1e-6f) << what;
}

TEST(HeadCropEngine, AnalysesARealPortrait) {
    cv::Mat rgb = portrait();
    ASSERT_FALSE(rgb.empty()) << "no photograph at opencv-doc's messi5.jpg (tools/setup.sh)";
    FaceModels models;
    ASSERT_TRUE(models.ready()) << "the AI engine library or its face models did not load";
    LMVAutoCrop engine(models.fdback, models.fdfront, models.facemesh, models.faceshape);
    ASSERT_TRUE(engine.processImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step), 0, 0, 0));

    const LMVRECTF& f = engine.m_faceRect;
    // The photograph's face lies around (244, 115) of 548 x 342; the hair ends at row 60.
    EXPECT_NEAR(f.x + f.width / 2, 244.0f / 548, 0.03f);
    EXPECT_NEAR(f.y + f.height / 2, 115.0f / 342, 0.05f);
    EXPECT_GT(f.width, 0.03f);
    EXPECT_LT(f.width, 0.5f);
    EXPECT_GT(f.height, 0.03f);
    expectInside(LMVRECTF{0, 0, 1, 1}, f, "face inside the photograph");
    ASSERT_FALSE(engine.m_faceMesh.faces.empty());
    EXPECT_EQ(engine.m_faceMesh.faces[0].landmarks.size(), 478u);
    EXPECT_EQ(engine.m_faceMesh.faces[0].blendShapes.size(), 52u);
    // The top of the head lies above the face, the MSP rectangle reaches from it to the chin.
    EXPECT_NEAR(engine.m_topHead * rgb.rows, 60, 8);
    EXPECT_LT(engine.m_topHead, f.y);
    const LMVRECTF& m = engine.m_mspRect;
    EXPECT_GT(m.height, 0.0f);
    EXPECT_NEAR(m.y, engine.m_topHeadRefined > 0 ? engine.m_topHeadRefined : m.y, 1e-6f);
    EXPECT_GT(m.y + m.height, f.y + f.height / 2) << "the chin lies below the face's middle";

    // The head crop frames the face.
    QHeadCropProperties q;
    const LMVRECTF crop = engine.getHeadCropRect(toHeadCropProperties(q), false);
    expectInside(crop, f, "head crop around the face");
    EXPECT_NEAR(crop.width / crop.height * rgb.cols / rgb.rows, 0.8, 0.02);
}

TEST(HeadCropEngine, NoFaceNoEnginesBgrOrOnePixel) {
    FaceModels models;
    ASSERT_TRUE(models.ready()) << "the AI engine library or its face models did not load";
    cv::Mat rgb = portrait();
    ASSERT_FALSE(rgb.empty()) << "no photograph at opencv-doc's messi5.jpg (tools/setup.sh)";

    LMVAutoCrop engines(models.fdback, models.fdfront, models.facemesh, models.faceshape);
    EXPECT_FALSE(engines.processImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step), 0, 1, 0))
        << "BGR input";
    EXPECT_EQ(engines.m_topHead, 0);
    EXPECT_EQ(engines.m_topHeadRefined, 0);
    unsigned char pixel[4] = {128, 100, 90, 255};
    EXPECT_FALSE(engines.processImage(pixel, 1, 1, 3, 0, 0, 0));
    EXPECT_FALSE(engines.processImage(pixel, 1, 1, 4, 0, 0, 1));
    cv::Mat grey(300, 400, CV_8UC3, cv::Scalar(128, 128, 128));
    EXPECT_FALSE(engines.processImage(grey.data, grey.cols, grey.rows, int(grey.step), 0, 0, 0));

    LMVAutoCrop none(nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(none.processImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step), 0, 0, 0));
    LMVAutoCrop noMesh(models.fdback, models.fdfront, nullptr, models.faceshape);
    EXPECT_FALSE(noMesh.processImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step), 0, 0, 0));
}

TEST(HeadCropEngine, FolderConstructorOwnsItsEngines) {
    cv::Mat rgb = portrait();
    ASSERT_FALSE(rgb.empty()) << "no photograph at opencv-doc's messi5.jpg (tools/setup.sh)";
    LMVAutoCrop engine(KESTRUM_RESOURCES_DIR);
    EXPECT_TRUE(engine.m_ownsEngines);
    ASSERT_NE(engine.m_aiLibrary, nullptr) << "the AI engine library of the library folder";
    ASSERT_NE(engine.m_faceMeshEngine, nullptr);
    EXPECT_TRUE(engine.processImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step), 0, 0, 0));

    // A folder without models: every detection fails, nothing crashes.
    LMVAutoCrop empty("/nonexistent");
    EXPECT_EQ(empty.m_fdFront, nullptr);
    EXPECT_FALSE(empty.processImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step), 0, 0, 0));
}

TEST(HeadCropEngine, TheImageDocumentKeepsFaceMspAndTopOfHead) {
    FaceModels models;
    ASSERT_TRUE(models.ready()) << "the AI engine library or its face models did not load";
    const QString path = QStringLiteral("/usr/share/doc/opencv-doc/examples/data/messi5.jpg");
    QLMVPlatform platform(platformSetupFromEnvironment());
    // Decoded on a thread of its own, as the program does: the sanitizer build's leak check
    // crashes at exit on the JPEG library's thread-local state of a thread that is still alive.
    int loaded = -1;
    std::thread([&] {
        loaded = platform.loadImageFromFile(path, nullptr, 2400, nullptr, nullptr, nullptr);
    }).join();
    ASSERT_EQ(loaded, 0) << "opencv-doc's messi5.jpg (tools/setup.sh) did not load";
    Environment::setAiEngineFDfront(models.fdfront);
    Environment::setAiEngineFDback(models.fdback);
    Environment::setAiEngineFacemesh(models.facemesh);
    Environment::setAiEngineFaceshape(models.faceshape);
    {
        LmvImage image(path);
        image.setPlatform(&platform);
        image.setImageSizes(platform.fullResImageSize(), platform.lowResImageSize());
        EXPECT_TRUE(image.doFaceCalc());
        QHeadCropProperties eyes;
        const QRectF face = image.getPrimaryFaceRect(eyes);
        QHeadCropProperties msp;
        msp.type = 3;
        const QRectF mspRect = image.getPrimaryFaceRect(msp);
        EXPECT_GT(face.width(), 20);
        EXPECT_GT(mspRect.height(), face.height());
        EXPECT_NEAR(image.topHeadGap() * 342, 60, 8);
        EXPECT_NEAR(platform.topHeadGap(), image.topHeadGap(), 1e-9);
        // The head crop frames the face, in fractions of the photograph.
        const QRectF crop = image.getHeadCropRect(eyes, false);
        const QRectF relFace(face.x() / 548, face.y() / 342, face.width() / 548,
                             face.height() / 342);
        EXPECT_TRUE(crop.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(relFace));
        image.setPlatform(nullptr);
    }
    Environment::setAiEngineFDfront(nullptr);
    Environment::setAiEngineFDback(nullptr);
    Environment::setAiEngineFacemesh(nullptr);
    Environment::setAiEngineFaceshape(nullptr);
}

}  // namespace
