// The transform of a crop record and the display geometry built from it.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ImageModel.h"
#include "TransformModel.h"

namespace {

// The crop is given in fractions of the frame, so the default (0, 0, 1, 1) is the whole picture.
// An empty QRectF stands for no crop, and the cases below expect the same rectangles from both.
CropSettings record(double rotation, QRectF crop = QRectF(0, 0, 1, 1), bool flipX = false,
                    bool flipY = false, double angle45 = 0) {
    CropSettings s;
    s.rotation = rotation;
    s.cropRect = crop;
    s.flipX = flipX;
    s.flipY = flipY;
    s.angle45 = angle45;
    return s;
}

// Compares with a tolerance because the rectangles come out of floating-point transforms. The
// label names the failing case, as the line reported is the same for all callers.
void expectRect(const QRectF& got, const QRectF& want, const char* what) {
    EXPECT_NEAR(got.x(), want.x(), 1e-6) << what;
    EXPECT_NEAR(got.y(), want.y(), 1e-6) << what;
    EXPECT_NEAR(got.width(), want.width(), 1e-6) << what;
    EXPECT_NEAR(got.height(), want.height(), 1e-6) << what;
}

}  // namespace

TEST(TransformModel, FlipsFollowTheRotationAndTheTurnStaysWithinAFullCircle) {
    TransformModel t;
    t.rotate(90);
    t.flipH();  // turned a quarter: the flip lands on the other axis
    EXPECT_FALSE(t.isFlipH());
    EXPECT_TRUE(t.isFlipV());
    t.rotate(300);  // 390 -> 30
    // The turn wraps by remainder and keeps its sign: 90 + 300 = 390 becomes 30, and the next
    // step, 30 - 420 = -390, becomes -30 and not 330.
    EXPECT_FLOAT_EQ(t.rotationAngle(), 30);
    t.rotate(-420);  // -390 -> -30
    EXPECT_FLOAT_EQ(t.rotationAngle(), -30);

    // The same quarter turn as above, but here the horizontal flip stays horizontal. flipH() acts
    // on the picture as it is seen after turning, while a record's flipX acts on the picture
    // before it.
    const TransformModel fromRecord(record(90, QRectF(0, 0, 1, 1), true, false, 2.5));
    EXPECT_TRUE(fromRecord.isFlipH()) << "the record's flips act before its rotation";
    EXPECT_FLOAT_EQ(fromRecord.rotationAngle45(), 2.5f);
    // Mirrored first, turned second: (1, 0) -> (-1, 0) -> (0, -1).
    const QPointF p = fromRecord.getTransformation(false).map(QPointF(1, 0));
    EXPECT_NEAR(p.x(), 0, 1e-9);
    EXPECT_NEAR(p.y(), -1, 1e-9);
    // With the straightening angle the turn is 92.5 degrees, so (-1, 0) lands at about (0.044,
    // -0.999). A positive x shows that the 2.5 is added; subtracting it would give -0.044.
    const QPointF q = fromRecord.getTransformation(true).map(QPointF(1, 0));
    EXPECT_GT(q.x(), 0.01) << "the straightening angle is added when asked for";
}

TEST(ImageModel, AFreshModelHasNoCropAndIdentityTransforms) {
    ImageModel model;
    EXPECT_FALSE(model.hasCrop());
    // Without sizes there is no frame to take fractions of, so both rectangles are null and not
    // merely empty at some position.
    EXPECT_TRUE(model.cropRectFullRes().isNull());
    EXPECT_TRUE(model.cropRectLowRes().isNull());
    EXPECT_TRUE(model.viewTransform().isIdentity());
}

TEST(ImageModel, SizesEmitOnlyOnChangeAndInvalidSizesKeepTheRectangles) {
    ImageModel model;
    // The spies are connected before the first setSize, so the counts below include it.
    QSignalSpy transform(&model, &ImageModel::requestTransformChange);
    QSignalSpy crop(&model, &ImageModel::requestCropChange);
    model.setSize(QSize(1200, 900), QSize(4000, 3000));
    EXPECT_EQ(transform.count(), 1) << "a new size moves the view transform";
    EXPECT_EQ(crop.count(), 1);
    expectRect(model.cropRectFullRes(), QRectF(0, 0, 4000, 3000), "full");
    expectRect(model.cropRectLowRes(), QRectF(0, 0, 1200, 900), "low");
    // The same pair again is no change, so both counts must stay at one; listeners are not made to
    // redraw for nothing.
    model.setSize(QSize(1200, 900), QSize(4000, 3000));
    EXPECT_EQ(transform.count(), 1);
    EXPECT_EQ(crop.count(), 1);
    // Each size has one bad side, a zero width and a negative height. The old rectangle is
    // expected to survive and not collapse.
    model.setSize(QSize(0, 900), QSize(4000, -1));
    expectRect(model.cropRectFullRes(), QRectF(0, 0, 4000, 3000), "a zero side changes nothing");
}

TEST(ImageModel, CropRectanglesOfRecords) {
    struct Case {
        const char* name;
        CropSettings settings;
        QRectF full;
        QRectF low;
    };
    // Crop fractions are taken in the turned and flipped frame. A quarter turn swaps 4000 x 3000
    // to 3000 x 4000. The centre quarter starts at 0.25 * 4000 = 1000 and 0.25 * 3000 = 750, or
    // 300 and 225 in low resolution. The right half after a half turn still starts at 0.5 * 4000 =
    // 2000, and a corner crop stays at the origin when flipped both ways. An angle of 0.000001
    // counts as no straightening.
    const Case cases[] = {
        {"quarter turn, no crop", record(90, QRectF()), QRectF(0, 0, 3000, 4000),
         QRectF(0, 0, 900, 1200)},
        {"quarter turn, full frame", record(90), QRectF(0, 0, 3000, 4000), QRectF(0, 0, 900, 1200)},
        {"centre quarter", record(0, QRectF(0.25, 0.25, 0.5, 0.5)), QRectF(1000, 750, 2000, 1500),
         QRectF(300, 225, 600, 450)},
        {"flipped both ways", record(0, QRectF(0, 0, 0.5, 0.5), true, true),
         QRectF(0, 0, 2000, 1500), QRectF(0, 0, 600, 450)},
        {"half turn, right half", record(180, QRectF(0.5, 0, 0.5, 1)), QRectF(2000, 0, 2000, 3000),
         QRectF(600, 0, 600, 900)},
        {"straightening below the threshold",
         record(0, QRectF(0.25, 0.25, 0.5, 0.5), false, false, 0.000001),
         QRectF(1000, 750, 2000, 1500), QRectF(300, 225, 600, 450)},
    };
    for (const Case& c : cases) {
        // A new model for each case, so that no crop or orientation carries over from the one
        // before.
        ImageModel model;
        model.setSize(QSize(1200, 900), QSize(4000, 3000));
        model.applyCrop(c.settings);
        expectRect(model.cropRectFullRes(), c.full, c.name);
        expectRect(model.cropRectLowRes(), c.low, c.name);
    }
}

TEST(ImageModel, StraighteningMovesTheCentreIntoViewSpaceAndKeepsTheSize) {
    ImageModel model;
    model.setSize(QSize(400, 300), QSize(4000, 3000));
    model.applyCrop(record(0, QRectF(0.25, 0.25, 0.5, 0.5), false, false, 10));
    const QRectF full = model.cropRectFullRes();
    EXPECT_NEAR(full.width(), 2000, 1e-6);
    EXPECT_NEAR(full.height(), 1500, 1e-6);
    // The crop centre is the image centre, which the view transform carries into view space.
    const QPointF centre = model.viewTransform().map(QPointF(2000, 1500));
    EXPECT_NEAR(full.center().x(), centre.x(), 1e-6);
    EXPECT_NEAR(full.center().y(), centre.y(), 1e-6);
    const QRectF bounds = model.viewTransform().mapRect(QRectF(0, 0, 4000, 3000));
    EXPECT_NEAR(bounds.left(), 0, 1e-6) << "view space starts at the turned bounding box";
    EXPECT_NEAR(bounds.top(), 0, 1e-6);
}

TEST(ImageModel, SignalsOfOrientationAndCropChanges) {
    ImageModel model;
    // Sized before the listeners are connected, so the signals of setSize are not in the recorded
    // order.
    model.setSize(QSize(1200, 900), QSize(4000, 3000));
    QStringList order;
    QObject::connect(&model, &ImageModel::requestTransformChange, [&] { order << "transform"; });
    QObject::connect(&model, &ImageModel::requestCropChange, [&] { order << "crop"; });
    const CropSettings turned = record(90, QRectF(0, 0, 0.5, 0.5));
    model.applyCrop(turned);
    // The comparison is exact: the transform is announced first, and a record that changes both
    // turn and crop announces the crop twice. Merging or reordering these signals fails here.
    EXPECT_EQ(order, QStringList({"transform", "crop", "crop"}));
    order.clear();
    model.applyCrop(turned);
    EXPECT_EQ(order, QStringList({"crop"})) << "the same record only announces its crop";
    order.clear();
    // Setting an equal transform is silent, unlike applying an equal record, which still announces
    // the crop.
    model.setTransform(model.transform());
    EXPECT_TRUE(order.isEmpty());
}
