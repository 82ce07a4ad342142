// The crop rectangle's hit tests and edge moves, and the transform model's flips and turns.
#include <gtest/gtest.h>

#include <QMetaType>

#include "CropSettings.h"
#include "RectFrame.h"
#include "TransformModel.h"

namespace {

TEST(RectFrame, HitStripsIncludeTheirEdges) {
    const RectFrame r(QRectF(100, 100, 200, 100));
    EXPECT_TRUE(r.isClickLeft({80, 80}));
    EXPECT_TRUE(r.isClickLeft({120, 220}));
    EXPECT_FALSE(r.isClickLeft({79.5, 100}));
    EXPECT_TRUE(r.isClickRight({320, 150}));
    EXPECT_FALSE(r.isClickRight({280.5 - 1, 150}));
    EXPECT_TRUE(r.isClickTop({200, 120}));
    EXPECT_TRUE(r.isClickBottom({200, 180}));
    EXPECT_FALSE(r.isClickBottom({200, 179}));
    EXPECT_TRUE(r.isClickTopLeft({110, 110}));
    EXPECT_FALSE(r.isClickTopLeft({200, 110}));
    EXPECT_TRUE(r.isClickBottomRight({300, 200}));
    EXPECT_TRUE(r.isClick({80, 220}));
    EXPECT_FALSE(r.isClick({79, 150}));
    EXPECT_TRUE(r.isClickSide({200, 100}));
    EXPECT_FALSE(r.isClickSide({200, 150}));
    EXPECT_TRUE(r.isClickCorner({299, 101}));
    // An empty rectangle is all corner.
    EXPECT_TRUE(RectFrame(QRectF(50, 50, 0, 0)).isClickCorner({50, 50}));
}

TEST(RectFrame, EdgeMovesNormalizeScaleAndRelativeCoordinates) {
    RectFrame r(QRectF(10, 10, 100, 50));
    r.expandLeft(150);
    EXPECT_EQ(QRectF(r), QRectF(110, 10, 50, 50));
    RectFrame s(QRectF(10, 10, 100, 50));
    s.expandRight(-30);
    s.expandTop(10);
    s.expandBottom(-60);
    EXPECT_EQ(QRectF(s), QRectF(10, 0, 70, 20));
    RectFrame k(QRectF(10, 10, 100, 50));
    k.scale(2, {10, 10});
    EXPECT_EQ(QRectF(k), QRectF(10, 10, 200, 100));
    k = QRectF(10, 10, 100, 50);
    k.scale(0.5, {60, 35});
    EXPECT_EQ(QRectF(k), QRectF(35, 22.5, 50, 25));

    const QRectF ref(10, 10, 100, 50);
    const RectFrame rel = RectFrame(QRectF(60, 35, 50, 25)).toRelativeCoordinates(ref);
    EXPECT_EQ(QRectF(rel), QRectF(0.5, 0.5, 0.5, 0.5));
    EXPECT_EQ(QRectF(rel.fromRelativeCoordinates(ref)), QRectF(60, 35, 50, 25));
    EXPECT_EQ(QRectF(rel.toRelativeCoordinates(QRectF(0, 0, 0, 10))), QRectF(0, 0, 0, 0));
    EXPECT_EQ(QRectF(rel.fromRelativeCoordinates(QRectF(0, 0, 10, -1))), QRectF(0, 0, 0, 0));

    EXPECT_EQ(RectFrame(QRectF(0, 0, 30, 20)).aspectRatio(), 1.5);
    EXPECT_EQ(RectFrame(QRectF(0, 0, 30, 0)).aspectRatio(), 0.0);
    const RectFrame box(QRectF(0, 0, 100, 50));
    EXPECT_EQ(box.bound(QPointF(-5, 70)), QPointF(0, 50));
    EXPECT_EQ(box.bound(QRectF(-10, 10, 200, 20)), QRectF(0, 10, 100, 20));
}

TEST(TransformModel, QuarterTurnsWrapAtAFullTurn) {
    TransformModel m;
    const float up[] = {90, 180, 270, 0};
    for (float expected : up) {
        m.rotate(90);
        EXPECT_EQ(m.rotationAngle(), expected);
    }
    const float down[] = {-90, -180, -270, 0};
    for (float expected : down) {
        m.rotate(-90);
        EXPECT_EQ(m.rotationAngle(), expected);
    }
}

TEST(TransformModel, FlipsFollowTheScreenWhileTurned) {
    struct Case {
        float rotation;
        bool hFlipsVertical;
    } cases[] = {{0, false}, {90, true}, {180, false}, {270, false}, {-90, false}};
    for (const Case& c : cases) {
        TransformModel h;
        h.rotate(c.rotation);
        h.flipH();
        EXPECT_EQ(h.isFlipV(), c.hFlipsVertical) << c.rotation;
        EXPECT_EQ(h.isFlipH(), !c.hFlipsVertical) << c.rotation;
        TransformModel v;
        v.rotate(c.rotation);
        v.flipV();
        EXPECT_EQ(v.isFlipH(), c.hFlipsVertical) << c.rotation;
        EXPECT_EQ(v.isFlipV(), !c.hFlipsVertical) << c.rotation;
    }
}

TEST(TransformModel, FromACropRecordMirrorsFirstThenTurns) {
    CropSettings crop;
    crop.flipX = true;
    crop.rotation = 90;
    crop.angle45 = 3.5;
    const TransformModel m(crop);
    EXPECT_TRUE(m.isFlipH());
    EXPECT_FALSE(m.isFlipV());
    EXPECT_EQ(m.rotationAngle(), 90.0f);
    EXPECT_EQ(m.rotationAngle45(), 3.5f);
    const QPointF p = m.getTransformation(false).map(QPointF(1, 0));
    EXPECT_NEAR(p.x(), 0, 1e-9);
    EXPECT_NEAR(p.y(), -1, 1e-9);
    // The straightening angle only with the flag.
    QTransform expected;
    expected.rotate(93.5);
    EXPECT_TRUE(qFuzzyCompare(m.getRotationMatrix(true), expected));
    EXPECT_TRUE(qFuzzyCompare(m.getRotationMatrix(false), QTransform().rotate(90)));

    const LMVCropSettings s = m.getLMVCropSettings();
    EXPECT_TRUE(s.bFlipX);
    EXPECT_FALSE(s.bFlipY);
    EXPECT_EQ(s.crop_alpha, 90.0f);
    EXPECT_EQ(s.crop_center_x, 0.5f);
    EXPECT_EQ(s.crop_w, 1.0f);
    EXPECT_EQ(s.angle45, 0.0f);
}

TEST(RectFrame, RecordsCrossQueuedConnections) {
    for (const char* name : {"CropSettings", "QHeadCropProperties", "RectFrame"})
        EXPECT_NE(QMetaType::type(name), int(QMetaType::UnknownType)) << name;
}

}  // namespace
