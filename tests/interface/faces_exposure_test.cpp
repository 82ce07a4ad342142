/*
 * Runs the face-aware exposure on painted pictures, with fake models that find a face by its red
 * byte, so that each expected box and share follows from the rectangles drawn. FaceAwareExposure
 * gets a picture view, a record and an engine, and leaves the face list, needs and strengths in
 * the record, where the profile queries read them. The box measurements, picture copies and curve
 * builder beneath it are also called directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "dualcurves.h"
#include "faceexposure.h"
#include "faces_fakes.h"
#include "lmv_internal.h"

namespace {

using faces_test::FakeDetector;
using faces_test::FakeMesh;
using faces_test::FakeShape;
using faces_test::RgbPicture;

// Lets unique_ptr hand the record to ReleaseLMVBlock, also when a failed ASSERT leaves the test
// early.
struct RecordDeleter {
    void operator()(LMIMAGEPARAM* r) const { ReleaseLMVBlock(r); }
};
using Record = std::unique_ptr<LMIMAGEPARAM, RecordDeleter>;

Record newRecord(int autoBright) {
    Record r(NewImageParam());
    // One value in every cell means that differences between strengths cannot come from the
    // starting record.
    for (auto& row : r->autoStrengthBright)
        for (int& v : row) v = autoBright;
    return r;
}

// An engine record holding fake face models (owned by the test).
struct FakeEngine {
    FakeDetector front{90};
    FakeDetector back{70, 160};
    FakeMesh mesh;
    FakeShape shape;
    // The engine points to this data and the data to the models beside it, so a FakeEngine must
    // stay where it was built: a copy would still point into the first object.
    LMVENGINEDATA data = {};
    LMVENGINE engine = {&data, 0};
    FakeEngine() {
        data.fdfrontEngine = &front;
        data.fdbackEngine = &back;
        data.facemeshEngine = &mesh;
        data.faceshapeEngine = &shape;
    }
    // Switches the fakes that look at pixels to red values of 10 to 99. The background must then
    // lie outside that range, or it becomes part of the face.
    void dark() { front.dark = back.dark = mesh.dark = true; }
};

TEST(FacesExposure, SmartFaceExposure) {
    struct Case {
        int need, strength, low;
        float area, clip;
        int expected;
    } cases[] = {
        {120, 0, 50, 0.2f, 0.0f, 106},  // faces need more: log-compressed above the low end
        {120, 300, 50, 0.2f, 0.5f, 106},
        {40, 90, 50, 0.2f, 0.0f, 51},      // statistics ask for more than the faces need
        {40, 90, 50, 0.0f, 0.0f, 57},      // a tiny face gets 1.5 times the boost
        {40, 90, 50, 0.2f, 1.0f, 40},      // every inner pixel clipped: no boost
        {180, 100, 200, 0.2f, 0.0f, 180},  // need within the range: no cap
        {300, 0, 150, 0.2f, 0.0f, 150},    // capped at 150
        {0, 20, 50, 0.0f, 0.0f, 8},
    };
    // In the first two cases the need, 120, is above the low end, 50, and neither the strength nor
    // the clip share changes the result. In the third the need is below it, and the strength of 90
    // lifts 40 to 51.
    for (const Case& c : cases)
        EXPECT_EQ(SmartFaceExposure2(c.need, c.strength, c.low, c.area, c.clip), c.expected)
            << c.need << " " << c.strength << " " << c.low;
    // Out-of-range ratios and a zero low end stay defined.
    EXPECT_EQ(SmartFaceExposure2(40, 90, 50, NAN, -3.0f), 57);
    // With a low end of 0 the need comes back unchanged, whatever the strength: 40 for both 90 and
    // 0.
    EXPECT_EQ(SmartFaceExposure2(40, 90, 0, 0.0f, 0.0f), 40);
    EXPECT_EQ(SmartFaceExposure2(40, 0, 0, 0.0f, 0.0f), 40);
}

TEST(FacesExposure, SkipWritesOnlyTheFaceCount) {
    Record r = newRecord(0);
    // The pattern makes a write to any other field show up in the byte comparison below.
    std::memset(r.get(), 0x5A, sizeof(LMIMAGEPARAM));
    r->faceList = nullptr;
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(r.get()),
                                reinterpret_cast<uint8_t*>(r.get()) + sizeof(LMIMAGEPARAM));
    RgbPicture p(64, 64);
    LumoraImageTransfer v = p.view();
    FakeEngine e;
    EXPECT_EQ(FaceAwareExposure(&v, r.get(), 0, 1, &e.engine), 0);
    EXPECT_EQ(r->faceCount, 0);
    // Puts the pattern back in the one field that may change, so that the whole record can be
    // compared.
    r->faceCount = 0x5A5A5A5A;
    EXPECT_EQ(std::memcmp(before.data(), r.get(), sizeof(LMIMAGEPARAM)), 0);
    EXPECT_EQ(e.front.runs, 0);
    // These pointers still hold pattern bytes and must be cleared before the deleter runs. The
    // checks above are EXPECT, not ASSERT, so that a failure still reaches this point.
    r->localContrastDetail = nullptr;
    r->dynamicGlobal = r->dynamicLocal = r->dynamicFusion = nullptr;
    r->aiCorrectionsPreview = nullptr;
}

TEST(FacesExposure, WorkPictureSizeAndStrengthsWithoutFaces) {
    struct Case {
        int w, h, fast, workW, workH;
    } cases[] = {{3000, 2000, 0, 1500, 1000},
                 {3000, 2000, 1, 333, 222},
                 {2048, 1536, 0, 2048, 1536},
                 {2000, 3000, 0, 1000, 1500},
                 {640, 100, 1, 640, 100}};
    // Sizes are divided by a whole number, fractions dropped: 3000 x 2000 becomes 1500 x 1000 by
    // 2, and in fast mode 333 x 222 by 9.
    for (const Case& c : cases) {
        RgbPicture p(c.w, c.h);
        LumoraImageTransfer v = p.view();
        Record r = newRecord(80);
        // A leftover from an earlier analysis, which a run without faces must reset to 0.
        r->faceClipRatio = 0.7f;
        EXPECT_EQ(FaceAwareExposure(&v, r.get(), c.fast, 0, nullptr), 0);
        EXPECT_EQ(r->faceAnalysisWidth, c.workW) << c.w << "x" << c.h;
        EXPECT_EQ(r->faceAnalysisHeight, c.workH) << c.w << "x" << c.h;
        EXPECT_EQ(r->faceCount, 0);
        EXPECT_EQ(r->faceList, nullptr);
        EXPECT_EQ(r->faceClipRatio, 0.0f);
        // With no face the need is 0, and the strengths come from the automatic value of 80 alone,
        // with low ends of 50, 100 and 150.
        for (int t = 0; t < 3; ++t) {
            EXPECT_EQ(r->faceExposureNeed[t], 0);
            for (int g = 0; g < 5; ++g)
                EXPECT_EQ(r->faceStrength[t][g], SmartFaceExposure2(0, 80, 50 + 50 * t, 0, 0));
        }
    }
}

TEST(FacesExposure, DarkFaceIsBrightenedMoreThanWithoutItsRecord) {
    RgbPicture p(400, 300, 210);
    // Red 60 is within the dark fakes' range, while the background's 210 and black letterbox
    // padding are not, so only this square is the face.
    p.fill(150, 100, 100, 100, 60, 50, 45);
    LumoraImageTransfer v = p.view();
    FakeEngine e;
    e.dark();
    Record withFace = newRecord(20), without = newRecord(20);
    EXPECT_EQ(FaceAwareExposure(&v, withFace.get(), 0, 0, &e.engine), 0);
    EXPECT_EQ(FaceAwareExposure(&v, without.get(), 0, 0, nullptr), 0);

    ASSERT_EQ(withFace->faceCount, 1);
    ASSERT_NE(withFace->faceList, nullptr);
    const LMVFaceRect& f = *withFace->faceList;
    EXPECT_NEAR(f.faceRect.x, 150, 5);
    EXPECT_NEAR(f.faceRect.width, 100, 5);
    EXPECT_EQ(f.next, nullptr);
    for (int t = 0; t < 3; ++t) {
        EXPECT_GT(f.exposureStrength[t], 100) << t;
        if (t) {
            EXPECT_GT(f.exposureStrength[t], f.exposureStrength[t - 1]);
        }
        EXPECT_EQ(withFace->faceExposureNeed[t], f.exposureStrength[t]);  // one face: its own
        for (int g = 0; g < 5; ++g) {
            EXPECT_GT(withFace->faceStrength[t][g], without->faceStrength[t][g]) << t;
            // 20 is the automatic strength the record started with, and 150 is the cap of
            // SmartFaceExposure2.
            EXPECT_GT(withFace->faceStrength[t][g], 20);
            EXPECT_LE(withFace->faceStrength[t][g], 150);
        }
    }
    EXPECT_NEAR(withFace->faceAreaRatio, 10000.0f / 120000.0f, 0.01f);
    EXPECT_EQ(withFace->faceClipRatio, 0.0f);
    EXPECT_EQ(withFace->faceHistogramClass, 1);  // a dark face
    EXPECT_EQ(withFace->faceHistogramWeight, 1.0f);
    EXPECT_EQ(withFace->faceAnalysisWidth, 400);

    // The profile queries read the record.
    LMVPROFILE profile = {};
    EXPECT_EQ(LMV_FAEFaceCount(&profile), 0);
    EXPECT_EQ(LMV_EnumFAEFaceRect(&profile, nullptr), nullptr);
    // The profile only borrows the record, which withFace still releases. Enumeration starts from
    // null, and each face passed in gives the next one.
    profile.imageParams = withFace.get();
    EXPECT_EQ(LMV_FAEFaceCount(&profile), 1);
    EXPECT_EQ(LMV_EnumFAEFaceRect(&profile, nullptr), withFace->faceList);
    EXPECT_EQ(LMV_EnumFAEFaceRect(&profile, withFace->faceList), nullptr);
    EXPECT_EQ(LMV_FAEFaceCount(nullptr), 0);

    // A second run replaces the list (the old one is freed).
    EXPECT_EQ(FaceAwareExposure(&v, withFace.get(), 1, 0, &e.engine), 0);
    // From here f refers to a freed face, so only the record may be read.
    EXPECT_EQ(withFace->faceCount, 1);
}

TEST(FacesExposure, FaceListChainsEveryRecord) {
    RgbPicture p(800, 400);
    p.fill(60, 110, 180, 180, 230, 230, 230);
    p.fill(560, 110, 180, 180, 230, 230, 230);
    FakeEngine e;
    // The front detector now reports one face on each side of column 400, where a single bright
    // box would span both rectangles.
    e.front.halves = true;
    LMVFaceRect* first = CreateFaceList(nullptr, &e.engine, p.view());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->next, nullptr);
    // Compares the halves the faces lie in, so the list may have either order.
    EXPECT_NE(first->faceRect.x / 400, first->next->faceRect.x / 400);
    FreeFaceInfoList(first);
    FreeFaceInfoList(nullptr);

    LMVENGINE empty = {nullptr, 0};
    EXPECT_EQ(CreateFaceList(nullptr, &empty, p.view()), nullptr);
    EXPECT_EQ(CreateFaceList(nullptr, nullptr, p.view()), nullptr);
    // Grey 100 is not above 200, so the detectors report nothing and the list is null.
    FakeEngine noFace;
    RgbPicture plain(200, 200);
    EXPECT_EQ(CreateFaceList(nullptr, &noFace.engine, plain.view()), nullptr);
}

TEST(FacesExposure, LocalExposureAndClipShare) {
    RgbPicture p(100, 100, 60);
    p.fill(50, 0, 50, 100, 255, 255, 255);  // right half clipped
    p.fill(0, 50, 10, 10, 230, 230, 230);
    LumoraImageTransfer v = p.view();
    LOCALEXPOSURE dark, bright, none;
    // This box holds only grey 60, as the bright patch starts at row 50 and the clipped half at
    // column 50.
    CalcLocalExposure(&dark, &v, 0, 0, 50, 50, 0.0f, true);
    EXPECT_GT(dark.strength[0], 0);
    EXPECT_LT(dark.strength[0], dark.strength[1]);
    EXPECT_LT(dark.strength[1], dark.strength[2]);
    EXPECT_EQ(dark.histogramClass, 1);
    EXPECT_EQ(dark.classWeight, 1.0f);
    CalcLocalExposure(&bright, &v, 0, 50, 10, 10, 0.0f, false);  // mean 230: above every target
    for (int t = 0; t < 3; ++t) EXPECT_EQ(bright.strength[t], 0);
    EXPECT_EQ(bright.classWeight, 0.0f);
    // Empty boxes and boxes outside the picture give zeros.
    for (auto [x, y, w, h] : {std::tuple{10, 10, 0, 10}, {200, 200, 10, 10}, {-50, -50, 20, 20}}) {
        CalcLocalExposure(&none, &v, x, y, w, h, 0.2f, true);
        EXPECT_EQ(none.strength[0] + none.strength[1] + none.strength[2], 0);
        EXPECT_EQ(ClipRatio(&v, x, y, w, h, 0.2f), 0.0f);
    }

    EXPECT_FLOAT_EQ(ClipRatio(&v, 0, 0, 100, 40, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ(ClipRatio(&v, 40, 0, 20, 10, 0.0f), 0.5f);
    // The margin takes 0.2 x 30 = 6 columns off each side. Of the 18 left, columns 50 to 63 are
    // clipped, which makes 14.
    EXPECT_FLOAT_EQ(ClipRatio(&v, 40, 0, 30, 10, 0.2f), 14.0f / 18.0f);  // columns 46..63
    EXPECT_FLOAT_EQ(ClipRatio(&v, 48, 0, 4, 4, 0.2f), 0.5f);             // 4 pixels wide: no margin
    // The share is taken of the part inside the picture, 10 x 10 pixels; over the full 20 x 20 box
    // it would be 0.25.
    EXPECT_FLOAT_EQ(ClipRatio(&v, 90, 90, 20, 20, 0.0f), 1.0f);          // clipped to the picture
}

TEST(FacesExposure, PackedCopies) {
    RgbPicture p(3000, 2000);
    // Only pixels with even x and y carry their position; the rest stay grey 100. Halving must
    // pick those without averaging: pixel (9, 7) of the small copy is (18, 14) of the source, so
    // red is 18 and green 14.
    for (int y = 0; y < 2000; y += 2)
        for (int x = 0; x < 3000; x += 2) p.fill(x, y, 1, 1, x % 256, y % 256, (x + y) % 256);
    LumoraImageTransfer v = p.view();
    LumoraImageTransfer small;
    // The limit does not hold for the longer side: halving stops at 1500 x 1000, where only the
    // height is below 1024.
    ASSERT_EQ(DownSampleLMVImageTransfer(&v, &small, 1024), 1);
    EXPECT_EQ(small.width, 1500);
    EXPECT_EQ(small.height, 1000);
    EXPECT_EQ(small.stride, 4500);
    EXPECT_EQ(small.bytesPerPixel, 3);
    EXPECT_EQ(small.red, small.blue + 2);  // stored blue, green, red
    EXPECT_EQ(small.red[7 * small.stride + 9 * 3], 18);
    EXPECT_EQ(small.green[7 * small.stride + 9 * 3], 14);
    FreeLMVImageTransfer(&small);
    EXPECT_EQ(small.red, nullptr);

    RgbPicture odd(5, 3);
    odd.fill(4, 2, 1, 1, 1, 2, 3);
    LumoraImageTransfer ov = odd.view(), copy;
    ASSERT_EQ(DupLMVImageTransfer(&ov, &copy), 1);
    // A row of 5 x 3 = 15 bytes grows to 16, so pixel (4, 2) starts at 2 x 16 + 12.
    EXPECT_EQ(copy.stride, 16);          // rows padded to 4 bytes
    EXPECT_EQ(copy.red, copy.blue - 2);  // red first, as in the source
    EXPECT_EQ(copy.red[2 * 16 + 12], 1);
    EXPECT_EQ(copy.blue[2 * 16 + 12], 3);
    FreeLMVImageTransfer(&copy);
    // A blue-first source stays blue first.
    LumoraImageTransfer bgr = {0, 5, 3, 15, 3, ov.blue, ov.green, ov.red};
    // Red and blue are swapped in this view of the same bytes, so the pixel stored as 1, 2, 3 has
    // red 3.
    ASSERT_EQ(DupLMVImageTransfer(&bgr, &copy), 1);
    EXPECT_EQ(copy.blue, copy.red - 2);
    EXPECT_EQ(copy.red[2 * 16 + 12], 3);
    FreeLMVImageTransfer(&copy);
    EXPECT_EQ(DupLMVImageTransfer(nullptr, &copy), 0);
    EXPECT_EQ(myCallBack(), 0);
}

TEST(FacesExposure, FixedSizeCurveBuilderMatchesTheSizedOne) {
    float a1[256], b1[256], a2[256], b2[256];
    ASSERT_EQ(s_vfsp_dual_cor11_univ_1a(a1, b1, 4, 1, 100, 0.0f, 3, 0.6f), 1);
    ASSERT_EQ(s_vfsp_dual_cor11_univ_1a(a2, b2, 4, 1, 100, 0.0f, 3, 0.6f, 256), 1);
    // Compares bytes, not values within a tolerance: both overloads must give exactly the same
    // floats for 256 entries.
    EXPECT_EQ(std::memcmp(a1, a2, sizeof a1), 0);
    EXPECT_EQ(std::memcmp(b1, b2, sizeof b1), 0);
    EXPECT_EQ(s_vfsp_dual_cor11_univ_1a(a1, b1, 4, 1, 100, 0.0f, 0, 0.6f), 0);
    EXPECT_EQ(s_vfsp_dual_cor11_univ_1a(nullptr, b1, 4, 1, 100, 0.0f, 3, 0.6f), 0);
}

}  // namespace
