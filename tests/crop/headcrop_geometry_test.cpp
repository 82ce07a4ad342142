// Head-crop geometry: placement around the face, fitting to the photograph, the top-of-head gap
// and the fallback region.
#include <gtest/gtest.h>

#include "LMVAutoCrop.h"

namespace {

HeadCropProperties props(int wr, int hr, double headSize = 3, int type = 0, double gap = 0) {
    QHeadCropProperties q;
    q.widthRatio = wr;
    q.heightRatio = hr;
    q.headSize = headSize;
    q.type = type;
    q.targetHeadTopGap = gap;
    return toHeadCropProperties(q);
}

void expectRect(LMVRECTF r, double x, double y, double w, double h, const char* what) {
    EXPECT_NEAR(r.x, x, 1e-5) << what;
    EXPECT_NEAR(r.y, y, 1e-5) << what;
    EXPECT_NEAR(r.width, w, 1e-5) << what;
    EXPECT_NEAR(r.height, h, 1e-5) << what;
}

const LMVRECT kSquare{0, 0, 1000, 1000};
const LMVRECTF kMiddleFace{0.4f, 0.4f, 0.2f, 0.2f};

TEST(HeadCropGeometry, FallbackRegionCoversThePhotographAtTheRatio) {
    expectRect(LMVAutoCrop::getDefaultRegion(props(4, 5), LMVRECT{0, 0, 6000, 4000}), 0, -0.4375, 1,
               1.875, "tall ratio on a wide photograph");
    expectRect(LMVAutoCrop::getDefaultRegion(props(16, 9), LMVRECT{0, 0, 1000, 1000}), -0.3885, 0,
               1.777, 1, "wide ratio on a square");
    // Without a face the crop rectangle is the fallback region, unchanged.
    expectRect(LMVAutoCrop::getHeadCropRect(props(4, 5), false, LMVRECTF{0.1f, 0.1f, 0, 0.3f}, 0.2f,
                                            LMVRECT{0, 0, 6000, 4000}),
               0, -0.4375, 1, 1.875, "no face");
    // A ratio term of 0 or below, or an image without pixels: the whole photograph.
    expectRect(LMVAutoCrop::getDefaultRegion(props(0, 5), kSquare), 0, 0, 1, 1, "width term 0");
    expectRect(LMVAutoCrop::getHeadCropRect(props(4, -5), false, kMiddleFace, 0, kSquare), 0, 0, 1,
               1, "negative height term");
    expectRect(
        LMVAutoCrop::getHeadCropRect(props(4, 5), false, kMiddleFace, 0, LMVRECT{0, 0, 0, 0}), 0, 0,
        1, 1, "no pixels");
}

TEST(HeadCropGeometry, CropAroundTheFace) {
    expectRect(LMVAutoCrop::getHeadCropRect(props(1, 1), false, kMiddleFace, 0, kSquare), 0.2, 0.2,
               0.6, 0.6, "1:1, three face heights");
    expectRect(LMVAutoCrop::getHeadCropRect(props(4, 5), false, kMiddleFace, 0, kSquare), 0.26, 0.2,
               0.48, 0.6, "4:5");
    HeadCropProperties shifted = props(1, 1);
    shifted.offX = 10;
    shifted.offY = -10;
    expectRect(LMVAutoCrop::getHeadCropRect(shifted, false, kMiddleFace, 0, kSquare), 0.26, 0.14,
               0.6, 0.6, "offsets in percent of the crop");
    // The ratio terms count as a quotient.
    expectRect(LMVAutoCrop::getHeadCropRect(props(8, 10), false, kMiddleFace, 0, kSquare), 0.26,
               0.2, 0.48, 0.6, "8:10");
}

TEST(HeadCropGeometry, FittingKeepsTheCropInsideAndPullsBackTheLastColumn) {
    // A face at the right edge: fitting moves the centre left, the crop ends at column W - 1.
    const LMVRECTF right{0.8f, 0.4f, 0.2f, 0.2f};
    HeadCropProperties p = props(1, 1);
    LMVAutoCrop::fitHeadCropProperties(&p, right, kSquare);
    EXPECT_NEAR(p.offX, -100.0 / 3, 1e-9);
    EXPECT_EQ(p.offY, 0);
    expectRect(LMVAutoCrop::getHeadCropRect(props(1, 1), false, right, 0, kSquare), 0.399, 0.2, 0.6,
               0.6, "pulled back to W - 1");

    // A crop taller than the photograph: head size divided by relH, centre on the middle row.
    HeadCropProperties tall = props(4, 5, 6);
    LMVAutoCrop::fitHeadCropProperties(&tall, kMiddleFace, kSquare);
    EXPECT_NEAR(tall.headSize, 5, 1e-12);
    EXPECT_NEAR(tall.offY, 0, 1e-12);
    expectRect(LMVAutoCrop::getHeadCropRect(props(4, 5, 6), false, kMiddleFace, 0, kSquare), 0.1, 0,
               0.8, 0.999, "ends at row H - 1");

    // Nothing to fit without a face.
    HeadCropProperties none = props(4, 5, 7);
    LMVAutoCrop::fitHeadCropProperties(&none, LMVRECTF{0.1f, 0.1f, 0.2f, 0}, kSquare);
    EXPECT_EQ(none.headSize, 7);
}

TEST(HeadCropGeometry, TopOfHeadGap) {
    // Crop 0.2..0.8; the head's top at 0.3 lies 1/6 of the crop below its top, the wish is 0.3.
    const LMVRECTF moved =
        LMVAutoCrop::getHeadCropRect(props(1, 1, 3, 0, 0.3), false, kMiddleFace, 0.3f, kSquare);
    expectRect(moved, 0.1856, 0.0912, 0.6288, 0.6288, "moved up and enlarged");
    EXPECT_NEAR((0.3 - moved.y) / moved.height, 0.3, 0.04);
    expectRect(
        LMVAutoCrop::getHeadCropRect(props(1, 1, 3, 2, 0.3), false, kMiddleFace, 0.3f, kSquare),
        0.1856, 0.0912, 0.6288, 0.6288, "type 2 like type 0");

    struct Case {
        const char* what;
        int type;
        bool ignore;
        float topHead;
        double gap;
    } unchanged[] = {{"eyes", 1, false, 0.3f, 0.3},           {"MSP", 3, false, 0.3f, 0.3},
                     {"ignored", 0, true, 0.3f, 0.3},         {"no top", 0, false, 0, 0.3},
                     {"top below 0", 0, false, -0.002f, 0.3}, {"small wish", 0, false, 0.3f, 0.1},
                     {"within 20 %", 0, false, 0.38f, 0.3}};
    for (const Case& c : unchanged)
        expectRect(LMVAutoCrop::getHeadCropRect(props(1, 1, 3, c.type, c.gap), c.ignore,
                                                kMiddleFace, c.topHead, kSquare),
                   0.2, 0.2, 0.6, 0.6, c.what);
}

TEST(HeadCropGeometry, TheEngineAnswersFromItsOwnResults) {
    LMVAutoCrop engine(nullptr, nullptr, nullptr, nullptr);
    engine.m_imageWidth = 1000;
    engine.m_imageHeight = 1000;
    engine.m_faceRect = kMiddleFace;
    engine.m_mspRect = LMVRECTF{0.3f, 0.3f, 0.4f, 0.4f};
    engine.m_topHead = 0.3f;
    expectRect(engine.getHeadCropRect(props(1, 1), false), 0.2, 0.2, 0.6, 0.6, "face");
    expectRect(engine.getHeadCropRect(props(1, 1, 1, 3), false), 0.3, 0.3, 0.4, 0.4, "MSP");
    const LMVRECTF msp = engine.getPrimaryFaceRect(props(1, 1, 3, 3));
    EXPECT_EQ(msp.width, 0.4f);
}

}  // namespace
