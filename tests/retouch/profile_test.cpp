/*
 * Checks which faces a RetouchPrecalc accepts, what it stores for them and when it refuses to
 * change, along with how LMVFaceMesh turns landmarks into a record. The tests build synthetic
 * landmarks, run calc with a FakeSkinSeg and a plain grey picture, then read the results back
 * through the accessors. Record indices count accepted faces, so they can differ from the input
 * positions. The run counter of the fake engine shows whether calc got as far as the model.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "facemesh.h"
#include "retouch_precalc.h"
#include "retouch_support.h"

namespace {

// A face whose side-to-side span is `side` photo pixels and whose forehead-to-chin span is
// `length` pixels, in a photo of 1000 x 1000.
std::vector<float> faceOfSpans(float side, float length) {
    // The base face is only 100 pixels wide and high in a 1000 x 1000 photo; the four points
    // overwritten below set the two spans. For side 200.5, points 127 and 356 land at x 0.39975
    // and 0.60025, which is 200.5 pixels apart.
    std::vector<float> lm = syntheticFace(0.5f, 0.5f, 0.05f, 0.05f);
    lm[3 * 127] = 0.5f - side / 2000.0f;
    lm[3 * 356] = 0.5f + side / 2000.0f;
    lm[3 * 127 + 1] = lm[3 * 356 + 1] = 0.5f;
    lm[3 * 10 + 1] = 0.5f - length / 2000.0f;
    lm[3 * 152 + 1] = 0.5f + length / 2000.0f;
    lm[3 * 10] = lm[3 * 152] = 0.5f;
    return lm;
}

// Input faces packed back to back as calc takes them: face i starts at float 1434 * i of landmarks
// and 52 * i of shapes. Add every face before taking data(), since a later add can reallocate the
// vectors.
struct Faces {
    std::vector<float> landmarks;
    std::vector<float> shapes;
    std::vector<int> types;
    void add(const std::vector<float>& lm, int type) {
        landmarks.insert(landmarks.end(), lm.begin(), lm.end());
        shapes.insert(shapes.end(), 52, 0.25f);
        types.push_back(type);
    }
    int count() const { return int(types.size()); }
};

// The byte value 90 lies below the 128 at which FakeSkinSeg labels a pixel as skin, so this
// picture's pixels are labelled background.
std::vector<uint8_t> greyPicture(int width, int height) {
    return std::vector<uint8_t>(size_t(width) * height * 3, 90);
}

}  // namespace

// The limit is strict, and one span above it is enough: 200 x 200 fails while 200.5 x 100 passes.
TEST(RetouchFaceTest, SpansMustExceed200Pixels) {
    struct Case {
        float side, length;
        bool passes;
    } cases[] = {{200, 200, false},
                 {200, 150, false},
                 {200.5f, 100, true},
                 {100, 200.5f, true},
                 {150, 200, false}};
    for (const Case& c : cases) {
        const std::vector<float> lm = faceOfSpans(c.side, c.length);
        EXPECT_EQ(
            retouchFacePasses(reinterpret_cast<const NormalizedLandmark*>(lm.data()), 1000, 1000),
            c.passes)
            << c.side << " / " << c.length;
    }
}

TEST(RetouchProfile, RejectedFacesGetNoRecordAndSkinTypesFollowTheirFaces) {
    Faces faces;
    faces.add(syntheticFace(0.25f, 0.3f, 0.15f, 0.2f), 4);
    // Sits between two accepted faces so that input index 2 has to become record index 1.
    faces.add(faceOfSpans(150, 150), 6);  // fails the face test
    faces.add(syntheticFace(0.75f, 0.7f, 0.15f, 0.2f), 9);
    FakeSkinSeg engine;
    const std::vector<uint8_t> pic = greyPicture(100, 100);
    RetouchPrecalc profile;
    profile.calc(1000, 1000, faces.count(), faces.landmarks.data(), faces.shapes.data(),
                 faces.types.data(), &engine, pic.data(), 100, 100, 300, 0, 0, 0);
    ASSERT_EQ(profile.getFaceCount(), 2);
    LMVFaceMeshRect rec;
    // Three faces: 2 or 3 faces re-estimate the others from the picture, averaged with face 0.
    ASSERT_EQ(profile.getFaceRect(0, &rec), &rec);
    EXPECT_EQ(rec.skinType, 4);
    EXPECT_EQ(rec.width, 1000);
    EXPECT_EQ(rec.landmarkCount, 478);
    EXPECT_EQ(rec.blendShapeCount, 52);
    EXPECT_EQ(rec.eyeBlink1Percent, 25);
    profile.getFaceRect(1, &rec);
    // Averaging the given 9 instead of the estimate would yield (int)6.5 = 6, so 7 also shows that
    // the input type was replaced.
    EXPECT_EQ(rec.skinType, 7);  // grey skin estimates as 10: (int)(10 x 0.5 + 4 x 0.5)
    // Each face has 478 * 3 = 1434 floats, so this offset is the start of the third input face,
    // whose landmarks must be kept bit for bit.
    EXPECT_EQ(0, std::memcmp(profile.getFaceLandmarks(1), faces.landmarks.data() + 2 * 1434,
                             1434 * sizeof(float)));
    EXPECT_EQ(profile.getFaceLandmarks(2), nullptr);
    EXPECT_EQ(profile.getFaceLandmarks(-1), nullptr);
}

TEST(RetouchProfile, SkinTypesAreStoredPerAcceptedFace) {
    // One face keeps its given type; the record of the third input face gets that face's type.
    Faces faces;
    faces.add(faceOfSpans(150, 150), 3);
    faces.add(syntheticFace(0.5f, 0.5f, 0.2f, 0.2f), 7);
    FakeSkinSeg engine;
    const std::vector<uint8_t> pic = greyPicture(100, 100);
    RetouchPrecalc profile;
    profile.calc(1000, 1000, faces.count(), faces.landmarks.data(), faces.shapes.data(),
                 faces.types.data(), &engine, pic.data(), 100, 100, 300, 0, 0, 0);
    ASSERT_EQ(profile.getFaceCount(), 1);
    LMVFaceMeshRect rec;
    profile.getFaceRect(0, &rec);
    // Had this face been estimated as 10 and averaged with the rejected face's 3, the result would
    // be (int)6.5 = 6. Getting 7 shows that a rejected face does not count towards re-estimation.
    EXPECT_EQ(rec.skinType, 7);
    profile.setFaceSkintype(5, 2);  // out of range: ignored
    profile.setFaceSkintype(-1, 2);
    profile.getFaceRect(0, &rec);
    EXPECT_EQ(rec.skinType, 7);
}

// The second calc brings a different face count and different positions, so any refill would show
// in the count or the ROI. The unchanged run counter shows that it stops before using the model.
TEST(RetouchProfile, AFilledProfileNeverChanges) {
    FakeSkinSeg engine;
    const std::vector<uint8_t> pic = greyPicture(100, 100);
    Faces one;
    one.add(syntheticFace(0.5f, 0.5f, 0.2f, 0.2f), 5);
    RetouchPrecalc profile;
    profile.calc(1000, 1000, 1, one.landmarks.data(), one.shapes.data(), one.types.data(), &engine,
                 pic.data(), 100, 100, 300, 0, 0, 0);
    ASSERT_TRUE(profile.filled());
    const cv::Rect roi = profile.faceROI(0);
    Faces two;
    two.add(syntheticFace(0.3f, 0.3f, 0.2f, 0.2f), 8);
    two.add(syntheticFace(0.7f, 0.7f, 0.2f, 0.2f), 8);
    const int runs = engine.runs;
    profile.calc(1000, 1000, 2, two.landmarks.data(), two.shapes.data(), two.types.data(), &engine,
                 pic.data(), 100, 100, 300, 0, 0, 0);
    EXPECT_EQ(profile.getFaceCount(), 1);
    EXPECT_EQ(profile.faceROI(0), roi);
    EXPECT_EQ(engine.runs, runs);
}

TEST(RetouchProfile, NoAcceptedFaceLeavesItEmpty) {
    FakeSkinSeg engine;
    const std::vector<uint8_t> pic = greyPicture(100, 100);
    Faces faces;
    faces.add(faceOfSpans(100, 100), 5);
    RetouchPrecalc profile;
    // Shapes and types may be null here, and the model is not run when no face is accepted.
    profile.calc(1000, 1000, 1, faces.landmarks.data(), nullptr, nullptr, &engine, pic.data(), 100,
                 100, 300, 0, 0, 0);
    EXPECT_FALSE(profile.filled());
    EXPECT_EQ(profile.getFaceCount(), 0);
    EXPECT_EQ(engine.runs, 0);
    // Faces with unusable coordinates count as failing the test.
    std::vector<float> bad = syntheticFace(0.5f, 0.5f, 0.2f, 0.2f);
    // Makes x of landmark 200 NaN. That point is not one of the four that define the spans, which
    // are still 400 pixels, so a check of the spans alone would let this face through.
    bad[3 * 200] = std::nanf("");
    profile.calc(1000, 1000, 1, bad.data(), nullptr, nullptr, &engine, pic.data(), 100, 100, 300, 0,
                 0, 0);
    EXPECT_FALSE(profile.filled());
}

TEST(RetouchProfile, AccessorsOfMissingFaces) {
    RetouchPrecalc profile;
    EXPECT_EQ(profile.getFaceCount(), 0);
    EXPECT_EQ(profile.faceROI(3), cv::Rect(0, 0, 0, 0));
    // Arbitrary starting values, so that a write to the outputs for a missing face would be
    // noticed.
    cv::Rect rect(1, 2, 3, 4);
    float scale = 7.5f;
    EXPECT_TRUE(profile.faceSkinMaskSmall(&rect, &scale, 3).empty());
    EXPECT_EQ(rect, cv::Rect(1, 2, 3, 4));
    EXPECT_EQ(scale, 7.5f);
    LMVFaceMeshRect rec;
    rec.skinType = 42;
    profile.getFaceRect(0, &rec);
    EXPECT_EQ(rec.skinType, 42);
    EXPECT_EQ(profile.getFaceRect(0, nullptr), nullptr);

    cv::Mat small(4, 6, CV_8UC1, cv::Scalar(9));
    // Stores a mask at index 2 of a profile without any faces; the slot is created on demand, and
    // its rectangle is then what faceROI(2) returns.
    profile.setFaceSkinMaskSmall(small, cv::Rect(10, 20, 30, 40), 0.5f, 2);
    cv::Mat got = profile.faceSkinMaskSmall(&rect, &scale, 2);
    EXPECT_EQ(got.data, small.data);  // shares the pixels
    EXPECT_EQ(rect, cv::Rect(10, 20, 30, 40));
    EXPECT_EQ(scale, 0.5f);
    EXPECT_EQ(profile.faceROI(2), cv::Rect(10, 20, 30, 40));
}

TEST(RetouchProfile, BuiltFromAnExistingDetection) {
    LMVFaceMesh detection;
    const std::vector<float> a = syntheticFace(0.3f, 0.5f, 0.2f, 0.2f);
    const std::vector<float> b = faceOfSpans(100, 100);
    for (const auto* lm : {&a, &b}) {
        std::vector<NormalizedLandmark> list(478);
        // Copies flat x, y, z floats over the structs, which relies on NormalizedLandmark being
        // exactly three floats; a larger struct would read past the end of the source.
        std::memcpy(list.data(), lm->data(), 478 * sizeof(NormalizedLandmark));
        detection.fillFaceRectsFromLandmarks(1000, 1000, list, std::vector<float>(52, 0));
        // Filling leaves skinType at 0, so it is set afterwards on the record just appended.
        detection.faceRects.back().skinType = 6;
    }
    RetouchPrecalc profile(1000, 1000, &detection, nullptr);
    EXPECT_EQ(profile.getFaceCount(), 1);
    LMVFaceMeshRect rec;
    profile.getFaceRect(0, &rec);
    EXPECT_EQ(rec.skinType, 6);
    // Having face records is not enough for filled(): this profile holds one and still reports
    // false.
    EXPECT_FALSE(profile.filled());
}

TEST(FaceMesh, RecordFromLandmarks) {
    LMVFaceMesh mesh;
    std::vector<float> lm = syntheticFace(0.5f, 0.4f, 0.2f, 0.3f);
    std::vector<NormalizedLandmark> list(478);
    std::memcpy(list.data(), lm.data(), sizeof(NormalizedLandmark) * 478);
    std::vector<float> shapes(52, 0);
    shapes[9] = 0.5f;
    shapes[10] = 0.25f;
    EXPECT_TRUE(mesh.fillFaceRectsFromLandmarks(1000, 500, list, shapes));
    EXPECT_TRUE(mesh.fillFaceRectsFromLandmarks(1000, 500, list, {}));  // no overlap test
    ASSERT_EQ(mesh.faceRects.size(), 2u);
    const LMVFaceMeshRect& r = mesh.faceRects[0];
    // The box spans the landmarks, x scaled by 1000 and y by 500: left (0.5 - 0.2) * 1000 = 300,
    // top (0.4 - 0.3) * 500 = 50, width 0.4 * 1000 = 400, height 0.6 * 500 = 300.
    EXPECT_EQ(r.faceRect[0], 300);
    EXPECT_EQ(r.faceRect[1], 50);
    EXPECT_EQ(r.faceRect[2], 400);
    EXPECT_EQ(r.faceRect[3], 300);
    EXPECT_EQ(r.eyeBlink1Percent, 50);
    EXPECT_EQ(r.eyeBlink2Percent, 25);
    // The mean of 50 and 25 is 37.5, cut down to 37 rather than rounded.
    EXPECT_EQ(r.eyeBlinkPercent, 37);
    EXPECT_EQ(r.angle, 0);
    EXPECT_EQ(r.width, 1000);
    EXPECT_EQ(r.height, 500);
    EXPECT_EQ(r.skinType, 0);
    EXPECT_EQ(mesh.faceRects[1].blendShapeCount, 0);
    // Iris centres inside the eye boxes are the eye centres.
    EXPECT_EQ(r.leftEyeCenter[0], int(std::lround(lm[3 * 473] * 1000)));
    // The iris centre is at y = 0.4 - 0.2 * 0.3 = 0.34, which gives 170 pixels at height 500.
    EXPECT_EQ(r.rightEyeCenter[1], int(std::lround(lm[3 * 468 + 1] * 500)));
}
