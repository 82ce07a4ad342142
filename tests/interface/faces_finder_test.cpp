#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "facefinder.h"
#include "faces_fakes.h"

namespace {

using faces_test::FakeDetector;
using faces_test::FakeMesh;
using faces_test::FakeShape;
using faces_test::RgbPicture;

using faces_test::Models;

bool find(LMVFaceMesh& m, RgbPicture& p, Models& models, bool shape = true, bool padded = false) {
    return m.detectFaceMesh(p.pixels.data(), p.width, p.height, p.stride, 0, 0, 0, &models.front,
                            &models.back, &models.mesh, shape ? &models.shape : nullptr, padded);
}

void expectNear(const LMVRect& r, int x, int y, int w, int h, int tolerance) {
    EXPECT_NEAR(r.x, x, tolerance);
    EXPECT_NEAR(r.y, y, tolerance);
    EXPECT_NEAR(r.width, w, tolerance);
    EXPECT_NEAR(r.height, h, tolerance);
}

TEST(FacesFinder, FrontPassMeshesABigFaceIntoARecord) {
    RgbPicture p(400, 400);
    p.fill(150, 150, 100, 100, 230, 200, 180);
    Models m;
    LMVFaceMesh mesh;
    ASSERT_TRUE(find(mesh, p, m));
    EXPECT_EQ(m.back.runs, 0);
    ASSERT_EQ(mesh.faceLandmarks.size(), 1u);
    ASSERT_EQ(mesh.faceLandmarks[0].size(), 478u);
    ASSERT_EQ(mesh.faceRects.size(), 1u);
    const LMVFaceRect& r = mesh.faceRects[0];
    expectNear(r.faceRect, 150, 150, 100, 100, 5);
    EXPECT_NEAR(r.leftEyeCenter.x, 220, 4);  // subject's left eye: right side of the picture
    EXPECT_NEAR(r.rightEyeCenter.x, 180, 4);
    EXPECT_NEAR(r.leftEyeCenter.y, 190, 4);
    EXPECT_EQ(r.angle, 0);
    EXPECT_EQ(r.detectionScore, 90);
    EXPECT_EQ(r.eyeBlink1Percent, 20);
    EXPECT_EQ(r.eyeBlink2Percent, 40);
    EXPECT_EQ(r.eyeBlinkPercent, 30);
    EXPECT_EQ(r.smilePercent, 70);
    EXPECT_EQ(r.analysisWidth, 400);
    EXPECT_EQ(r.analysisHeight, 400);
    EXPECT_EQ(r.next, nullptr);
    // Landmarks are normalised to the whole picture: the face centre is the picture centre.
    EXPECT_NEAR(mesh.faceLandmarks[0][1].x, 0.5f, 0.01f);
    EXPECT_NEAR(mesh.faceLandmarks[0][1].y, 0.5f, 0.01f);
    EXPECT_NEAR(mesh.faceRegion.centerX, 0.5f, 0.01f);
    EXPECT_NEAR(mesh.faceRegion.width, 0.25f, 0.02f);
    EXPECT_EQ(mesh.faceRegion.rotation, 0.0f);
    // The face-shape model gets x then y of its 146 landmarks.
    ASSERT_EQ(m.shape.lastInput.size(), 292u);
    EXPECT_EQ(m.shape.lastInput[0], mesh.faceLandmarks[0][0].x);
    EXPECT_EQ(m.shape.lastInput[1], mesh.faceLandmarks[0][0].y);
}

TEST(FacesFinder, RefusesUnsupportedPixelsAndModelsWithoutRunningThem) {
    RgbPicture p(200, 200);
    p.fill(50, 50, 100, 100, 230, 230, 230);
    struct Case {
        const char* what;
        int is16bit, isBGR;
        void (*spoil)(Models&);
    } cases[] = {
        {"16-bit", 1, 0, [](Models&) {}},
        {"blue first", 0, 1, [](Models&) {}},
        {"front kind", 0, 0, [](Models& m) { m.front.info.kind = 1; }},
        {"back not loaded", 0, 0, [](Models& m) { m.back.info.loaded = 0; }},
        {"detector id", 0, 0, [](Models& m) { m.front.info.modelId = 7; }},
        {"mesh id", 0, 0, [](Models& m) { m.mesh.info.modelId = -2; }},
        {"shape kind", 0, 0, [](Models& m) { m.shape.info.kind = 6; }},
    };
    for (const Case& c : cases) {
        Models m;
        c.spoil(m);
        LMVFaceMesh mesh;
        EXPECT_FALSE(mesh.detectFaceMesh(p.pixels.data(), 200, 200, 600, c.is16bit, c.isBGR, 0,
                                         &m.front, &m.back, &m.mesh, &m.shape, false))
            << c.what;
        EXPECT_EQ(m.front.runs + m.back.runs + m.mesh.runs + m.shape.runs, 0) << c.what;
    }
    Models m;
    LMVFaceMesh mesh;
    EXPECT_FALSE(mesh.detectFaceMesh(p.pixels.data(), 200, 200, 600, 0, 0, 0, &m.front, nullptr,
                                     &m.mesh, nullptr, false));
}

TEST(FacesFinder, ScoreThresholdsOfTheFrontAndBackPasses) {
    RgbPicture p(400, 400);
    p.fill(150, 150, 100, 100, 230, 230, 230);
    {
        // A front score of 84 never reaches the front pass; the back search meshes at 70.
        Models m;
        m.front.score = 84;
        LMVFaceMesh mesh;
        ASSERT_TRUE(find(mesh, p, m));
        EXPECT_GT(m.back.runs, 0);
        ASSERT_EQ(mesh.faceRects.size(), 1u);
        EXPECT_EQ(mesh.faceRects[0].detectionScore, 70);
    }
    {
        // Back 59 finds nothing; the retry on the enlarged region finds the front 84, which the
        // retry does not mesh below 85.
        Models m;
        m.front.score = 84;
        m.back.score = 59;
        LMVFaceMesh mesh;
        EXPECT_FALSE(find(mesh, p, m));
        EXPECT_EQ(m.mesh.runs, 0);
        EXPECT_EQ(m.front.runs, 2);
    }
    {
        // The retry meshes a front detection of 85 or more found in the region.
        Models m;
        m.back.score = 20;
        LMVFaceMesh mesh;
        p.fill(0, 0, 400, 400, 100, 100, 100);
        p.fill(185, 185, 30, 30, 230, 230, 230);  // 0.56 % of the picture: no front pass
        ASSERT_TRUE(find(mesh, p, m));
        EXPECT_EQ(m.front.runs, 2);
        ASSERT_EQ(mesh.faceRects.size(), 1u);
        EXPECT_EQ(mesh.faceRects[0].detectionScore, 90);
        expectNear(mesh.faceRects[0].faceRect, 185, 185, 30, 30, 4);
    }
}

TEST(FacesFinder, SmallFrontFaceSkipsTheFrontPass) {
    RgbPicture p(1000, 1000);
    p.fill(425, 425, 150, 150, 230, 230, 230);  // 2.25 % of the picture
    Models m;
    LMVFaceMesh mesh;
    ASSERT_TRUE(find(mesh, p, m));
    ASSERT_EQ(mesh.faceRects.size(), 1u);
    EXPECT_EQ(mesh.faceRects[0].detectionScore, 70);
    expectNear(mesh.faceRects[0].faceRect, 425, 425, 150, 150, 8);
}

// When the squares find nothing at all the retry's region is the whole picture, whose front
// search was the first one: it is not run again, and its detections count at the retry's lower
// threshold as they would from a second run.
TEST(FacesFinder, NothingInTheSquaresRetriesTheFirstFrontSearch) {
    RgbPicture p(1000, 1000);
    p.fill(425, 425, 150, 150, 230, 230, 230);  // 2.25 % of the picture: no front pass
    struct Case {
        int frontScore;
        bool frontFinds;
        bool meshed;
    } cases[] = {{90, true, true}, {70, true, false}, {0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frontScore);
        Models m;
        m.front.score = c.frontScore;
        if (!c.frontFinds) {
            m.front.overrideCount = true;
            m.front.count = 0;
        }
        m.back.overrideCount = true;
        m.back.count = 0;
        LMVFaceMesh mesh;
        EXPECT_EQ(find(mesh, p, m), c.meshed);
        EXPECT_EQ(m.front.runs, 1);
        EXPECT_EQ(m.back.runs, 1);
        if (c.meshed) {
            ASSERT_EQ(mesh.faceRects.size(), 1u);
            EXPECT_EQ(mesh.faceRects[0].detectionScore, 90);
            expectNear(mesh.faceRects[0].faceRect, 425, 425, 150, 150, 8);
        } else {
            EXPECT_TRUE(mesh.faceRects.empty());
        }
        // The face region is the front's best detection, or the whole picture without one.
        EXPECT_NEAR(mesh.faceRegion.centerX, 0.5f, 0.01f);
        EXPECT_NEAR(mesh.faceRegion.width, c.frontFinds ? 0.15f : 1.0f, 0.01f);
    }
}

TEST(FacesFinder, WideAndTallPicturesAreSearchedInTwoSquares) {
    // The face lies in the second square only (starting at W - H - 1 or H - W - 1).
    struct Case {
        int w, h, x, y;
    } cases[] = {{2000, 1000, 1400, 400}, {1000, 2000, 100, 1500}};
    for (const Case& c : cases) {
        RgbPicture p(c.w, c.h);
        p.fill(c.x, c.y, 200, 200, 230, 230, 230);
        Models m;
        m.front.score = 70;
        LMVFaceMesh mesh;
        ASSERT_TRUE(find(mesh, p, m)) << c.w << "x" << c.h;
        EXPECT_EQ(m.back.runs, 2);
        ASSERT_EQ(mesh.faceRects.size(), 1u);
        expectNear(mesh.faceRects[0].faceRect, c.x, c.y, 200, 200, 10);
    }
}

TEST(FacesFinder, RightSquareStartsOneColumnShortOfTheEdge) {
    // Column numbers in red and green; a back detector of the picture's height sees each
    // square unscaled.
    RgbPicture p(2000, 1000);
    for (int x = 0; x < 2000; ++x) p.fill(x, 0, 1, 1000, x & 255, x >> 8, 0);
    Models m;
    m.front.score = 0;
    m.back = FakeDetector(0, 1000);
    LMVFaceMesh mesh;
    find(mesh, p, m);
    // The two squares are searched side by side, in no set order.
    std::vector<int> starts = m.back.firstPixels;
    std::sort(starts.begin(), starts.end());
    ASSERT_GE(starts.size(), 2u);
    EXPECT_EQ(starts[0], 0);
    EXPECT_EQ(starts[1], 999);
}

TEST(FacesFinder, TiltedFacesAreStraightenedBeyondEightDegrees) {
    for (double tilt : {7.5, 8.5, -8.5}) {
        RgbPicture p(400, 400);
        p.fill(150, 150, 100, 100, 230, 230, 230);
        Models m;
        m.front.tiltDegrees = tilt;
        LMVFaceMesh mesh;
        ASSERT_TRUE(find(mesh, p, m)) << tilt;
        ASSERT_EQ(m.mesh.cornerRed.size(), 1u);
        // The rotation leaves black corners in the model input; an unrotated crop is grey.
        if (std::fabs(tilt) > 8)
            EXPECT_LT(m.mesh.cornerRed[0], 30) << tilt;
        else
            EXPECT_EQ(m.mesh.cornerRed[0], 100) << tilt;
        // Turning the points back puts the face where it is in the picture.
        ASSERT_EQ(mesh.faceRects.size(), 1u);
        const LMVRect& f = mesh.faceRects[0].faceRect;
        EXPECT_NEAR(f.x + 0.5 * f.width, 200, 4) << tilt;
        EXPECT_NEAR(f.y + 0.5 * f.height, 200, 4) << tilt;
    }
}

TEST(FacesFinder, OverlappingBackDetectionsAreMeshedOnce) {
    RgbPicture p(400, 400);
    p.fill(150, 150, 100, 100, 230, 230, 230);
    Models m;
    m.front.score = 10;
    // A second, lower-scoring box over the same face (in the back detector's 160 square).
    m.back.extra.push_back({65, 62, 62, 38, 38, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // And one elsewhere that survives.
    m.back.extra.push_back({66, 5, 5, 20, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    LMVFaceMesh mesh;
    ASSERT_TRUE(find(mesh, p, m));
    EXPECT_EQ(m.mesh.runs, 2);
    EXPECT_EQ(mesh.faceLandmarks.size(), 2u);
}

TEST(FacesFinder, WithoutAFaceShapeModelFacesAreMeshedWithoutRecords) {
    RgbPicture p(400, 400);
    p.fill(150, 150, 100, 100, 230, 230, 230);
    Models m;
    LMVFaceMesh mesh;
    EXPECT_TRUE(find(mesh, p, m, false));
    EXPECT_EQ(mesh.faceLandmarks.size(), 1u);
    EXPECT_TRUE(mesh.faceRects.empty());
}

TEST(FacesFinder, PaddedCanvasMapsTheSingleFaceBackToThePicture) {
    RgbPicture p(400, 400);
    p.fill(175, 175, 50, 50, 230, 230, 230);  // a picture centred on a canvas twice its size
    Models m;
    m.back.score = 80;
    LMVFaceMesh mesh;
    ASSERT_TRUE(find(mesh, p, m, true, true));
    ASSERT_EQ(mesh.singleFaceLandmarks.size(), 478u);
    EXPECT_NEAR(mesh.singleFaceLandmarks[1].x, 0.5f, 0.01f);
    EXPECT_NEAR(mesh.singleFaceLandmarks[1].y, 0.5f, 0.01f);
    EXPECT_NEAR(mesh.faceRegion.centerX, 0.5f, 0.01f);
    EXPECT_NEAR(mesh.faceRegion.width, 0.25f, 0.02f);
    EXPECT_TRUE(mesh.faceRects.empty());
    // Threshold 75 in this mode: a back score of 75 is no face, and the normal search runs.
    Models low;
    low.back.score = 75;
    LMVFaceMesh other;
    EXPECT_TRUE(find(other, p, low, true, true));
    EXPECT_TRUE(other.singleFaceLandmarks.empty());
}

TEST(FacesFinder, DetectorCountIsClampedAndBadBoxesDropped) {
    RgbPicture p(128, 128, 0);
    LMVIMAGE picture = {128, 128, 384, LMV_FMT_RGB8, p.pixels.data()};
    FakeDetector d(90);
    for (int i = 0; i < 900; ++i)
        d.extra.push_back({i % 100, 10, 10, 20, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    d.extra.resize(813);
    d.overrideCount = true;
    d.count = 1 << 30;
    myRECT best = {0, 0, 1, 1, 0, 0};
    std::vector<myRECT> all;
    EXPECT_TRUE(detectBlazeFaceFD(&d, &picture, &best, 128, 85, &all));
    EXPECT_EQ(all.size(), 813u);
    EXPECT_EQ(best.score, 99);
    for (size_t i = 1; i < all.size(); ++i) ASSERT_GE(all[i - 1].score, all[i].score);

    // A negative count is none; boxes outside the square or without area are no detections.
    d.count = -4;
    all.clear();
    EXPECT_FALSE(detectBlazeFaceFD(&d, &picture, &best, 128, 0, &all));
    EXPECT_TRUE(all.empty());
    d.overrideCount = false;
    d.extra = {{90, 500, 500, 20, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
               {90, 10, 10, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
               {90, -2147483647, 10, 2147483647, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
    EXPECT_FALSE(detectBlazeFaceFD(&d, &picture, &best, 128, 0, &all));
    EXPECT_TRUE(all.empty());
    d.valid = false;
    EXPECT_FALSE(detectBlazeFaceFD(&d, &picture, &best, 128, 0, &all));
}

TEST(FacesFinder, LetterboxedDetectionsAreNormalisedToThePicture) {
    RgbPicture p(400, 200);
    p.fill(100, 50, 100, 100, 230, 230, 230);
    LMVIMAGE picture = {400, 200, 1200, LMV_FMT_RGB8, p.pixels.data()};
    FakeDetector d(90);
    myRECT best = {0, 0, 1, 1, 0, 0};
    ASSERT_TRUE(detectBlazeFaceFD(&d, &picture, &best, 128, 85, nullptr));
    EXPECT_NEAR(best.x, 0.25f, 0.02f);
    EXPECT_NEAR(best.y, 0.25f, 0.03f);
    EXPECT_NEAR(best.w, 0.25f, 0.02f);
    EXPECT_NEAR(best.h, 0.5f, 0.03f);
    EXPECT_EQ(best.score, 90);
}

TEST(FacesFinder, MeshWithNonFiniteValuesIsRefused) {
    RgbPicture p(200, 200);
    LMVIMAGE picture = {200, 200, 600, LMV_FMT_RGB8, p.pixels.data()};
    FakeMesh mesh;
    mesh.nonFinite = true;
    std::vector<LandmarkList> out;
    const myRECT r = {0.25f, 0.25f, 0.5f, 0.5f, 0.0f, 90};
    EXPECT_FALSE(detectFacemeshInRect(&mesh, &r, 0.0f, &picture, &out));
    EXPECT_TRUE(out.empty());
    mesh.nonFinite = false;
    const myRECT bad = {NAN, 0.25f, 0.5f, 0.5f, 0.0f, 90};
    EXPECT_FALSE(detectFacemeshInRect(&mesh, &bad, 0.0f, &picture, &out));
    const myRECT empty = {0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 90};
    EXPECT_FALSE(detectFacemeshInRect(&mesh, &empty, 0.0f, &picture, &out));
    EXPECT_TRUE(detectFacemeshInRect(&mesh, &r, 0.0f, &picture, &out));
    EXPECT_EQ(out.size(), 1u);
}

TEST(FacesFinder, ExpandRectClipsToTheUnitSquare) {
    const myRECT in = {0.1f, 0.6f, 0.2f, 0.3f, 12.0f, 77};
    myRECT out = {0, 0, 0, 0, -1.0f, 0};
    expandRect(&out, &in, 2.0f);
    EXPECT_FLOAT_EQ(out.x, 0.0f);
    EXPECT_FLOAT_EQ(out.w, 0.4f);
    EXPECT_FLOAT_EQ(out.y, 0.45f);
    EXPECT_FLOAT_EQ(out.h, 0.55f);
    EXPECT_EQ(out.score, 77);
    EXPECT_EQ(out.angle, -1.0f);
}

TEST(FacesFinder, OverlapIsStrictlyAboveThreePercentTenths) {
    EXPECT_FLOAT_EQ(FaceBoxIoU(0, 0, 10, 10, 0, 0, 10, 3), 0.3f);
    EXPECT_FLOAT_EQ(FaceBoxIoU(0, 0, 10, 10, 0, 0, 10, 3.1f), 0.31f);
    EXPECT_EQ(FaceBoxIoU(0, 0, 10, 10, 20, 0, 10, 10), 0.0f);
    EXPECT_EQ(FaceBoxIoU(0, 0, 0, 0, 0, 0, 0, 0), 0.0f);

    LMVFaceMesh mesh;
    LandmarkList l(478, NormalizedLandmark{0.3f, 0.21f, 0.0f});
    l[10] = {0.2f, 0.2f, 0};
    l[152] = {0.4f, 0.3f, 0};  // face box (20, 20, 20, 10) in a 100 x 100 picture
    EXPECT_TRUE(mesh.fillFaceRectsFromLandmarks(100, 100, l, {}));
    EXPECT_FALSE(mesh.fillFaceRectsFromLandmarks(100, 100, l, {}));  // the same face again
    l[152] = {0.4f, 0.23f, 0};  // (20, 20, 20, 3): IoU exactly 0.3 with the first, kept
    EXPECT_TRUE(mesh.fillFaceRectsFromLandmarks(100, 100, l, {}));
    ASSERT_EQ(mesh.faceRects.size(), 2u);
    EXPECT_EQ(mesh.faceRects[1].faceRect.height, 3);
    EXPECT_EQ(mesh.faceRects[0].smilePercent, 0);  // no blend shapes: zeros
}

TEST(FacesFinder, FaceRecordRoundingCentresAndRoll) {
    LMVFaceMesh mesh;
    LandmarkList l(478, NormalizedLandmark{0.5f, 0.5f, 0.0f});
    // Eyes on one column: no divisor, roll 0.
    EXPECT_TRUE(mesh.fillFaceRectsFromLandmarks(200, 100, l, std::vector<float>(52, 0.5f)));
    EXPECT_EQ(mesh.faceRects[0].angle, 0);
    EXPECT_EQ(mesh.faceRects[0].leftEyeCenter.x, 100);
    EXPECT_EQ(mesh.faceRects[0].smilePercent, 50);
    EXPECT_EQ(mesh.faceRects[0].eyeBlinkPercent, 50);

    // Halves round away from zero; irises outside their eye boxes give the box centres.
    LMVFaceMesh other;
    LandmarkList m(478, NormalizedLandmark{0.0625f, 0.4f, 0.0f});
    const int leftEye[] = {362, 382, 381, 380, 374, 373, 390, 249,
                           263, 466, 388, 387, 386, 385, 384, 398};
    for (int i : leftEye) m[i] = {0.7f, 0.4f, 0};
    m[263] = {0.8f, 0.5f, 0};
    EXPECT_TRUE(other.fillFaceRectsFromLandmarks(200, 100, m, {}));
    const LMVFaceRect& r = other.faceRects[0];
    EXPECT_EQ(r.faceRect.x, 13);        // 0.0625 x 200 = 12.5
    EXPECT_EQ(r.leftEyeCenter.x, 150);  // (0.7 + 0.05) x 200
    EXPECT_EQ(r.leftEyeCenter.y, 45);
    EXPECT_EQ(r.rightEyeCenter.x, 13);
    EXPECT_EQ(r.rightEyeCenter.y, 40);
    // Roll from the integer centres: atan2(45 - 40, 150 - 13).
    EXPECT_EQ(r.angle, static_cast<int>(std::atan2(5.0, 137.0) * 57.295776));
    // Too few landmarks or non-finite ones are no face.
    EXPECT_FALSE(other.fillFaceRectsFromLandmarks(200, 100, LandmarkList(100), {}));
    m[5].x = NAN;
    EXPECT_FALSE(LMVFaceMesh().fillFaceRectsFromLandmarks(200, 100, m, {}));
}

}  // namespace
