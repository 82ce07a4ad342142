// The head-crop engine over the face finder's small test models (a face is a bright box), where
// the landmarks can be made to fail.
#include <gtest/gtest.h>

#include "LMVAutoCrop.h"
#include "faces_fakes.h"

namespace {

using faces_test::FakeDetector;
using faces_test::Models;
using faces_test::RgbPicture;

TEST(HeadCropFakes, FaceFromTheEyesAndBlendShapes) {
    RgbPicture p(400, 400);
    p.fill(170, 170, 60, 60, 230, 200, 180);  // 0.15 of the picture: no expanded retry
    Models m;
    LMVAutoCrop engine(&m.back, &m.front, &m.mesh, &m.shape);
    ASSERT_TRUE(engine.processImage(p.pixels.data(), p.width, p.height, p.stride, 0, 0, 0));
    EXPECT_TRUE(engine.m_faceMesh.expandedLandmarks.empty());
    ASSERT_EQ(engine.m_faceMesh.faces.size(), 1u);
    EXPECT_FLOAT_EQ(engine.m_faceMesh.faces[0].blendShapes[9], 0.2f);
    EXPECT_FLOAT_EQ(engine.m_faceMesh.faces[0].blendShapes[45], 0.8f);
    // Eyes 0.4 of the box down, 0.4 of its width apart: a square of 2.9456 eye distances.
    const LMVRECTF& f = engine.m_faceRect;
    EXPECT_NEAR(f.width * 400, 2.9456 * 24, 8);
    EXPECT_NEAR(f.width, f.height, 1e-6);
    EXPECT_NEAR(f.x + f.width / 2, 0.5, 0.01);
}

TEST(HeadCropFakes, ALandmarkThatIsNoNumberFindsNothing) {
    RgbPicture p(400, 400);
    p.fill(170, 170, 60, 60, 230, 200, 180);
    Models m;
    m.mesh.nonFinite = true;
    LMVAutoCrop engine(&m.back, &m.front, &m.mesh, &m.shape);
    EXPECT_FALSE(engine.processImage(p.pixels.data(), p.width, p.height, p.stride, 0, 0, 0));
    EXPECT_EQ(engine.m_topHead, 0);
    EXPECT_EQ(engine.m_topHeadRefined, 0);
}

TEST(HeadCropFakes, AFaceAtTheBorderIsMeshedOnTheEnlargedCanvas) {
    RgbPicture p(400, 400);
    p.fill(8, 170, 60, 60, 230, 200, 180);  // left edge at 0.02
    Models m;
    m.back.score = 80;  // the canvas search asks for more than 75
    LMVAutoCrop engine(&m.back, &m.front, &m.mesh, &m.shape);
    ASSERT_TRUE(engine.processImage(p.pixels.data(), p.width, p.height, p.stride, 0, 0, 0));
    ASSERT_EQ(engine.m_faceMesh.expandedLandmarks.size(), 478u);
    // Mapped back to the photograph: the box lies where the bright box is.
    const NormalizedRect& box = engine.m_faceMesh.detectorBox;
    EXPECT_NEAR(box.x_center, 38.0 / 400, 0.01);
    EXPECT_NEAR(box.width, 60.0 / 400, 0.02);
    EXPECT_NEAR(engine.m_faceRect.x + engine.m_faceRect.width / 2, 38.0 / 400, 0.02);
    // The canvas is mid grey around the photograph (grey 100) on every side: a search of the
    // whole canvas sees grey 127 in its first and its last pixel.
    const int midGrey = 0x7F + 256 * 0x7F;
    bool canvasSearched = false;
    for (const FakeDetector* d : {&m.back, &m.front})
        for (size_t k = 0; k < d->firstPixels.size(); ++k)
            canvasSearched |= d->firstPixels[k] == midGrey && d->lastPixels[k] == midGrey;
    EXPECT_TRUE(canvasSearched);

    // When the canvas search finds no face there, the ordinary search of the canvas answers, in
    // fractions of the canvas.
    Models low;
    LMVAutoCrop canvas(&low.back, &low.front, &low.mesh, &low.shape);
    ASSERT_TRUE(canvas.processImage(p.pixels.data(), p.width, p.height, p.stride, 0, 0, 0));
    EXPECT_TRUE(canvas.m_faceMesh.expandedLandmarks.empty());
    EXPECT_NEAR(canvas.m_faceMesh.detectorBox.x_center, (200 + 38.0) / 800, 0.01);
}

}  // namespace
