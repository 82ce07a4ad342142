// The face layers over a scene of their own: the editable faces of a model (drawing, eye drags,
// manual creation, the model's signals, switching models) and the face-detector rectangles.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPen>
#include <memory>

#include "FDFacesLayer.h"
#include "SFBFacesLayer.h"
#include "faces_support.h"

using faces_test::detectorRecord;
using faces_test::faceRecord;
using faces_test::FakeDocument;
using faces_test::send;

namespace {

// The picture under the layers; it takes every press that reaches it.
struct Picture : QGraphicsRectItem {
    Picture() : QGraphicsRectItem(0, 0, 600, 400) {}
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
        // Accepting ends the delivery of the press here, so the count shows how often the layer
        // and its handles let one through: it stays 0 when a handle was grabbed or an eye was
        // placed.
        ++presses;
        event->accept();
    }
    int presses = 0;
};

// One whole gesture in scene coordinates. The move to the midpoint comes first, so a test that
// checks the end point also shows that the eye followed the pointer on from an intermediate
// position.
void drag(QGraphicsScene& scene, QPointF from, QPointF to) {
    send(scene, QEvent::GraphicsSceneMousePress, from);
    send(scene, QEvent::GraphicsSceneMouseMove, (from + to) / 2);
    send(scene, QEvent::GraphicsSceneMouseMove, to);
    send(scene, QEvent::GraphicsSceneMouseRelease, to);
}

// Faces 1 and 2 of the model test, and face 3 whose right eye is not placed; zoom 4.
struct FacesLayer : testing::Test {
    FacesLayer() {
        // The model reads the platform's faces in its constructor, so the records have to be in
        // place before it is made. Eyes 40 apart give a frame of 88 x 88, here from x 76 to 164
        // and from 376 to 464.
        doc.platform.faces = {faceRecord(1, {100, 100}, {140, 100}),
                              faceRecord(2, {400, 100}, {440, 100})};
        // A right eye at (0, 0) counts as not placed. The frame is set by hand because one eye
        // alone gives no eye distance to derive it from.
        LMV_FACE oneEye = faceRecord(3, {250, 300}, {0, 0});
        oneEye.rect = {200, 250, 100, 100};
        doc.platform.faces.push_back(oneEye);
        model.reset(new SFBFacesModel(doc.image.data()));
        // The scene owns the picture and the picture owns the layer, hence the plain pointers.
        // Members go in reverse order: the scene with the layer first, then the model, then the
        // document whose image the model points to.
        picture = new Picture;
        scene.addItem(picture);
        layer = new SFBFacesLayer(picture);
        layer->setTargetSize(QSizeF(600, 400));
        layer->setZoom(4);
        layer->setSFBFacesModel(model.get());
    }
    // The handle's rectangle is centred on its own origin, so the scene position is the eye itself
    // at any zoom.
    QPointF handleAt(int id, bool left) const {
        SFBFaceItem* item = layer->faceItem(id);
        return (left ? item->leftEye() : item->rightEye())->scenePos();
    }
    FakeDocument doc;
    std::unique_ptr<SFBFacesModel> model;
    QGraphicsScene scene;
    Picture* picture;
    SFBFacesLayer* layer;
};

TEST_F(FacesLayer, FramesStayOnePixelAndHandlesKeepTheirScreenSize) {
    EXPECT_EQ(layer->boundingRect(), QRectF(0, 0, 600, 400));
    SFBFaceItem* first = layer->faceItem(1);
    ASSERT_NE(first, nullptr);
    // The frame is 2.2 times the eye distance wide: 2.2 x 40 = 88, centred on x = 120, which puts
    // the left edge at 120 - 44 = 76.
    EXPECT_EQ(first->rect(), QRectF(76, 76, 88, 88));
    EXPECT_TRUE(first->pen().isCosmetic());
    EXPECT_EQ(first->pen().widthF(), 1.0);
    EXPECT_EQ(first->pen().color(), QColor(63, 169, 245));
    EXPECT_EQ(first->brush().style(), Qt::NoBrush);

    SFBEyeItem* eye = first->leftEye();
    EXPECT_TRUE(eye->isVisible());
    // The rectangle is in the handle's own units and does not change with the zoom; the item's
    // scale of 1 / zoom does the adjusting.
    EXPECT_EQ(eye->rect(), QRectF(-10, -10, 20, 20));
    // 5 x 5 image pixels, 20 screen pixels at zoom 4; the outline scales with the handle.
    EXPECT_EQ(eye->mapRectToScene(eye->rect()), QRectF(97.5, 97.5, 5, 5));
    EXPECT_FALSE(eye->pen().isCosmetic());
    EXPECT_EQ(eye->pen().color(), QColor(Qt::yellow));
    EXPECT_EQ(eye->brush().color(), QColor(Qt::yellow));
    EXPECT_DOUBLE_EQ(eye->opacity(), 0.8);
    EXPECT_TRUE(first->boundingRect().contains(QRectF(95, 95, 10, 10)));

    // A zoom change has to rescale handles that already exist: scale 1 / 0.5 = 2 makes 20 units 40
    // image pixels, so the corner lies at 100 - 20 = 80.
    layer->setZoom(0.5);
    EXPECT_EQ(eye->mapRectToScene(eye->rect()), QRectF(80, 80, 40, 40));

    SFBFaceItem* oneEye = layer->faceItem(3);
    EXPECT_TRUE(oneEye->leftEye()->isVisible());
    EXPECT_FALSE(oneEye->rightEye()->isVisible());

    model->startFaceCreation();
    // The first face under creation has the temporary id -11. Its item exists at once, before any
    // eye is placed, with an empty frame and both handles hidden.
    SFBFaceItem* created = layer->faceItem(-11);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->rect().isEmpty());
    EXPECT_FALSE(created->leftEye()->isVisible());
    EXPECT_FALSE(created->rightEye()->isVisible());
}

TEST_F(FacesLayer, DraggingAnEyeCommitsTheFaceOrSnapsItBack) {
    // The handle covers 97.5 to 102.5, so x = 102 still grabs it. The eye goes to the pointer
    // rounded to whole pixels, (94.6, 102.4) to (95, 102); the grab offset of 2 pixels is not
    // kept, or x would be 93.
    drag(scene, QPointF(102, 100.4), QPointF(94.6, 102.4));  // within 2.5 image pixels of the eye
    EXPECT_EQ(doc.platform.calls, QStringList{"replace 1"});
    EXPECT_EQ(handleAt(1, true), QPointF(95, 102));
    EXPECT_EQ(model->face(1).committedFace.leftEye.x, 95);
    EXPECT_EQ(picture->presses, 0);

    // The right eye of face 1 dragged next to face 2: the frames overlap, the face snaps back.
    const QRectF frame = layer->faceItem(1)->rect();
    // With the left eye at x = 95 the eyes would be 285 apart and the frame over 620 wide,
    // reaching across face 2 at 376 to 464. The model refuses this before it asks the platform, so
    // no second call is recorded.
    drag(scene, QPointF(140, 100), QPointF(380, 100));
    EXPECT_EQ(doc.platform.calls, QStringList{"replace 1"});
    EXPECT_EQ(handleAt(1, false), QPointF(140, 100));
    EXPECT_EQ(layer->faceItem(1)->rect(), frame);
}

TEST_F(FacesLayer, PressesOffTheHandlesReachTheViewOutsideCreation) {
    // Four pixels from the eye is past the handle's half width of 2.5, so the frame alone must not
    // catch the press.
    send(scene, QEvent::GraphicsSceneMousePress, QPointF(104, 100));  // inside the frame
    send(scene, QEvent::GraphicsSceneMouseRelease, QPointF(104, 100));
    send(scene, QEvent::GraphicsSceneMousePress, QPointF(300, 50));  // outside every face
    send(scene, QEvent::GraphicsSceneMouseRelease, QPointF(300, 50));
    EXPECT_EQ(picture->presses, 2);
    EXPECT_TRUE(doc.platform.calls.isEmpty());
}

TEST_F(FacesLayer, TwoClicksAddAFace) {
    model->startFaceCreation();
    // The press places the left eye, the moves carry it along and the release fixes it at the
    // rounded end point, (255.4, 101.6) to (255, 102).
    drag(scene, QPointF(250, 100), QPointF(255.4, 101.6));
    const SFBFace afterFirst = model->face(-11);
    EXPECT_EQ(afterFirst.currentFace.leftEye.x, 255);
    EXPECT_EQ(afterFirst.currentFace.leftEye.y, 102);
    EXPECT_FALSE(afterFirst.isValid());
    EXPECT_TRUE(layer->faceItem(-11)->leftEye()->isVisible());

    drag(scene, QPointF(290, 100), QPointF(295, 102));
    const SFBFace afterSecond = model->face(-11);
    EXPECT_TRUE(afterSecond.isValid());
    EXPECT_EQ(afterSecond.currentFace.rightEye.x, 295);
    // Eyes at 255 and 295 are 40 apart: width 88 around x = 275, so the left edge is 275 - 44 =
    // 231.
    EXPECT_EQ(layer->faceItem(-11)->rect(), QRectF(231, 78, 88, 88));
    EXPECT_EQ(picture->presses, 0);

    // With both eyes placed the model takes no more, so the press goes on to the picture even
    // though the creation is still open.
    send(scene, QEvent::GraphicsSceneMousePress, QPointF(320, 60));  // a third click
    send(scene, QEvent::GraphicsSceneMouseRelease, QPointF(320, 60));
    EXPECT_EQ(picture->presses, 1);
    EXPECT_TRUE(doc.platform.calls.isEmpty());

    // Accepting swaps the temporary item for one under the platform's id 4, with the same frame.
    // Four children show that the item of -11 is gone and not just hidden.
    model->endFaceCreation(-11, true);
    EXPECT_EQ(layer->faceItem(-11), nullptr);
    ASSERT_NE(layer->faceItem(4), nullptr);
    EXPECT_EQ(layer->faceItem(4)->rect(), QRectF(231, 78, 88, 88));
    EXPECT_EQ(layer->childItems().size(), 4);
}

TEST_F(FacesLayer, AClickInsideAnotherFaceDoesNotPlaceAnEye) {
    model->startFaceCreation();
    // The point lies in face 1's frame (76 to 164) but on neither handle, so the refusal comes
    // from the overlap check and the press is passed on.
    send(scene, QEvent::GraphicsSceneMousePress, QPointF(120, 120));
    send(scene, QEvent::GraphicsSceneMouseRelease, QPointF(120, 120));
    EXPECT_EQ(picture->presses, 1);
    EXPECT_FALSE(layer->faceItem(-11)->leftEye()->isVisible());
}

TEST_F(FacesLayer, FollowsTheModelsSignals) {
    model->removeFace(2);
    EXPECT_EQ(layer->faceItem(2), nullptr);
    EXPECT_EQ(layer->childItems().size(), 2);
    emit model->requestFaceDelete(42);  // no item: ignored
    // A change for an id without an item must not create one; items come with the model's list or
    // its add signal.
    SFBFace stranger;
    stranger.id = 77;
    emit model->requestFaceChange(stranger);
    EXPECT_EQ(layer->childItems().size(), 2);

    // The reset replaces the whole list, so the items of faces 1 and 3 must go. The new item takes
    // over the zoom already set: 1 / 4 = 0.25.
    doc.platform.facesAfterReset = {faceRecord(9, {300, 300}, {340, 300})};
    model->reset();
    EXPECT_EQ(layer->childItems().size(), 1);
    ASSERT_NE(layer->faceItem(9), nullptr);
    EXPECT_DOUBLE_EQ(layer->faceItem(9)->leftEye()->scale(), 0.25);
}

TEST_F(FacesLayer, AnotherModelReplacesTheFacesAndANullModelClearsThem) {
    FakeDocument other;
    other.platform.faces = {faceRecord(5, {300, 300}, {340, 300})};
    // Declared after its document, so it is destroyed before the image it points to.
    SFBFacesModel second(other.image.data());
    layer->setSFBFacesModel(&second);
    ASSERT_EQ(layer->childItems().size(), 1);
    ASSERT_NE(layer->faceItem(5), nullptr);

    // Had the layer stayed connected, this would add an item for -11 and the reset would rebuild
    // the list from the old model.
    model->startFaceCreation();  // the old model is no longer followed
    model->reset();
    EXPECT_EQ(layer->childItems().size(), 1);
    EXPECT_EQ(layer->faceItem(-11), nullptr);

    // Without a model the layer has no faces, ignores further signals of the last one and lets
    // presses through.
    layer->setSFBFacesModel(nullptr);
    EXPECT_TRUE(layer->childItems().isEmpty());
    second.startFaceCreation();
    EXPECT_TRUE(layer->childItems().isEmpty());
    send(scene, QEvent::GraphicsSceneMousePress, QPointF(10, 10));
    EXPECT_EQ(picture->presses, 1);
}

TEST_F(FacesLayer, AModelThatGoesAwayLeavesAnEmptyLayer) {
    // This is the smart pointer's reset: it destroys the model, unlike model->reset(), which
    // detects faces anew. The layer must drop its pointer and its items by itself, as the press
    // that follows would otherwise reach a dead model.
    model.reset();
    EXPECT_EQ(layer->sfbFacesModel(), nullptr);
    EXPECT_TRUE(layer->childItems().isEmpty());
    send(scene, QEvent::GraphicsSceneMousePress, QPointF(100, 100));
    EXPECT_EQ(picture->presses, 1);
}

TEST(FDFacesLayer, DetectedFacesAreColouredBySmileAndBlink) {
    struct Case {
        bool eyesClosed, smiling;
        Qt::GlobalColor face, eyes;
    };
    // The four combinations show that the two flags act separately: smiling decides the colour of
    // the face box, closed eyes that of the two feature boxes. A smiling face with closed eyes is
    // green with red eyes.
    const Case cases[] = {{false, true, Qt::green, Qt::green},
                          {true, false, Qt::red, Qt::red},
                          {true, true, Qt::green, Qt::red},
                          {false, false, Qt::red, Qt::green}};
    FakeDocument doc;
    for (const Case& c : cases)
        doc.platform.detector.push_back(
            detectorRecord({10, 20, 100, 120}, c.eyesClosed, c.smiling));
    // Declared before the layers, so they are destroyed first and detach from it; a parent that
    // went first would delete children that live on the stack.
    QGraphicsRectItem picture(0, 0, 600, 400);
    FDFacesLayer layer(&doc.facade, &picture);
    const QList<QGraphicsItem*> items = layer.childItems();
    // Three boxes for each of the four records. Children come in insertion order, so record i has
    // its boxes at 3 * i to 3 * i + 2: face, first feature, second feature.
    ASSERT_EQ(items.size(), 12);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const LMV_FACE_FD& r = doc.platform.detector[size_t(i)];
        const LMVRECT rects[3] = {r.face, r.firstFeature, r.secondFeature};
        for (int k = 0; k < 3; ++k) {
            auto* box = static_cast<QGraphicsRectItem*>(items[3 * i + k]);
            EXPECT_EQ(box->rect(), QRectF(rects[k].x, rects[k].y, rects[k].width, rects[k].height));
            EXPECT_EQ(box->pen().color(), QColor(k == 0 ? cases[i].face : cases[i].eyes));
            EXPECT_TRUE(box->pen().isCosmetic());
            EXPECT_EQ(box->pen().widthF(), 1.0);
            EXPECT_EQ(box->brush().style(), Qt::NoBrush);
        }
    }

    // The records are still there, but a failed read must give no boxes. The same holds without a
    // platform to ask.
    doc.platform.detectorResult = -1;
    FDFacesLayer unreadable(&doc.facade, &picture);
    EXPECT_TRUE(unreadable.childItems().isEmpty());
    FDFacesLayer none(nullptr, &picture);
    EXPECT_TRUE(none.childItems().isEmpty());
}

}  // namespace
