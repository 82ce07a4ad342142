// The face layers of the image area over the platform's real test photograph (one frontal face),
// loaded by the real loader with the face models of the build's AI engine library.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QTest>
#include <QThreadPool>
#include <QUndoStack>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../support/registered_face_models.h"
#include "Environment.h"
#include "FDFacesLayer.h"
#include "FaceMeshLayer.h"
#include "ILMVAIEngine.h"
#include "ImageItem.h"
#include "SFBFacesLayer.h"
#include "SFBFacesModel.h"
#include "SingleImageArea.h"
#include "faces_support.h"
#include "view_support.h"

using faces_test::send;

namespace {

const char kPhoto[] = "/usr/share/doc/opencv-doc/examples/data/messi5.jpg";

// The face models, registered for every platform made while they live.
struct FaceEngines : test_support::RegisteredFaceModels {
    FaceEngines() : test_support::RegisteredFaceModels(LMV_AIENGINE_LIBRARY, LMV_RESOURCES_DIR) {}
};

// A press, two moves and a release, in the layer's image pixels.
void drag(SFBFacesLayer* layer, QPointF from, QPointF to) {
    QGraphicsScene& scene = *layer->scene();
    send(scene, QEvent::GraphicsSceneMousePress, layer->mapToScene(from));
    send(scene, QEvent::GraphicsSceneMouseMove, layer->mapToScene((from + to) / 2));
    send(scene, QEvent::GraphicsSceneMouseMove, layer->mapToScene(to));
    send(scene, QEvent::GraphicsSceneMouseRelease, layer->mapToScene(to));
}

struct FacesOnThePhoto : testing::Test {
    void SetUp() override {
        ASSERT_TRUE(engines.ready()) << "the AI engine library or its face models did not load";
        const QImage photo(kPhoto);
        ASSERT_FALSE(photo.isNull()) << "no photograph at " << kPhoto << " (tools/setup.sh)";
        image = photos.load(photo, QStringLiteral("portrait.png"));
        ASSERT_TRUE(image) << "the photograph did not load";
        model = image->sfbFacesModel();
        ASSERT_NE(model, nullptr) << "the loader made no faces model";
        ASSERT_FALSE(model->faces().isEmpty()) << "no face found on the photograph";
        area.reset(new SingleImageArea);
        area->resize(800, 600);
        area->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(area.get()));
        area->setLmvImage(image);
    }
    // Loads the view asked for run on the pool with the face models: all of them end first.
    void TearDown() override {
        area.reset();
        image.reset();
        EXPECT_TRUE(view_test::waitForPool());
    }
    FaceEngines engines;
    view_test::Photos photos;
    SharedLmvImage image;
    SFBFacesModel* model = nullptr;
    std::unique_ptr<SingleImageArea> area;
};

TEST_F(FacesOnThePhoto, DetectedFacesShowAsFramesWithEyeHandles) {
    area->addSFBLayer();
    for (int i = 0; i < 2; ++i) {  // split display: over both pictures
        SFBFacesLayer* layer = area->facesLayer(i);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->boundingRect().size(), QSizeF(image->sizeFullRes()));
        for (const SFBFace& face : model->faces()) {
            SFBFaceItem* item = layer->faceItem(face.id);
            ASSERT_NE(item, nullptr);
            EXPECT_GT(item->rect().width(), 20);
            EXPECT_TRUE(item->leftEye()->isVisible());
            EXPECT_TRUE(item->rightEye()->isVisible());
            EXPECT_NEAR(item->leftEye()->scale() * area->zoom(), 1.0, 1e-6);
        }
    }
    area->setZoom(2.0f);
    EXPECT_NEAR(area->facesLayer(0)->faceItem(model->faces()[0].id)->leftEye()->scale(), 0.5, 1e-6);

    // Another document in the area: its faces (none) replace the portrait's at once.
    SharedLmvImage plain = photos.load(view_test::uniformPicture(QColor(90, 120, 150)));
    ASSERT_TRUE(plain);
    area->setLmvImage(plain);
    EXPECT_EQ(area->sfbFacesModel(), plain->sfbFacesModel());
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(area->facesLayer(i)->childItems().isEmpty());
        EXPECT_EQ(area->facesLayer(i)->sfbFacesModel(), plain->sfbFacesModel());
    }
    model->startFaceCreation();  // the portrait's model is no longer followed
    EXPECT_TRUE(area->facesLayer(0)->childItems().isEmpty());
}

// The stand-in face kit finds a second, overlapping face on this photograph: a drag of the
// first face snaps back until that one is gone.
TEST_F(FacesOnThePhoto, DraggingAnEyeSnapsBackOrRecomputesAndCommitsTheFace) {
    area->setDisplayMode(AbstractImageArea::SHOW_EDITED);
    area->addSFBLayer();
    SFBFacesLayer* layer = area->facesLayer(1);
    const SFBFace before = model->faces()[0];
    const QPointF eye(before.currentFace.leftEye.x, before.currentFace.leftEye.y);
    QList<LMV_FACE> kept;
    QObject::connect(image.data(), &LmvImage::requestSfbFacesChange,
                     [&](const QList<LMV_FACE>& faces) { kept = faces; });

    const QRectF frame = layer->faceItem(before.id)->rect();
    bool overlaps = false;
    for (const SFBFace& other : model->faces())
        overlaps = overlaps ||
                   (other.id != before.id && frame.intersects(layer->faceItem(other.id)->rect()));
    if (overlaps) {
        drag(layer, eye, eye + QPointF(-3, 2));
        EXPECT_EQ(model->face(before.id).currentFace.leftEye.x, before.currentFace.leftEye.x);
        EXPECT_EQ(layer->faceItem(before.id)->leftEye()->pos(), eye);
        EXPECT_EQ(layer->faceItem(before.id)->rect(), frame);
        for (const SFBFace& other : model->faces())
            if (other.id != before.id) model->removeFace(other.id);
    }

    drag(layer, eye, eye + QPointF(-3, 2));
    const SFBFace after = model->face(before.id);
    EXPECT_EQ(after.committedFace.leftEye.x, before.currentFace.leftEye.x - 3);
    EXPECT_EQ(after.committedFace.leftEye.y, before.currentFace.leftEye.y + 2);
    EXPECT_NE(after.committedFace.rect.width, before.committedFace.rect.width);
    EXPECT_EQ(layer->faceItem(before.id)->leftEye()->pos(), eye + QPointF(-3, 2));
    ASSERT_FALSE(kept.isEmpty()) << "the document did not receive the edited faces";
    EXPECT_EQ(kept[0].leftEye.x, after.committedFace.leftEye.x);
    EXPECT_EQ(image->sfbFaces()[0].leftEye.x, after.committedFace.leftEye.x);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(FacesOnThePhoto, TwoClicksAddAFace) {
    area->setDisplayMode(AbstractImageArea::SHOW_EDITED);
    area->addSFBLayer();
    SFBFacesLayer* layer = area->facesLayer(1);
    const QSize size = image->sizeFullRes();
    const int detected = model->faces().size();
    model->startFaceCreation();
    const int temporary = model->currentlyAddedFaceId();
    // Two eyes in the top-right corner, away from the detected faces.
    const QPointF left(size.width() - 90, 40), right(size.width() - 50, 40);
    drag(layer, left, left);
    drag(layer, right, right);
    ASSERT_TRUE(model->face(temporary).isValid());
    EXPECT_EQ(layer->faceItem(temporary)->rect().width(), 88);
    model->endFaceCreation(temporary, true);
    EXPECT_FALSE(model->isAddingFaces());
    EXPECT_TRUE(model->face(temporary).isEmpty());
    ASSERT_EQ(model->faces().size(), detected + 1) << "the platform did not accept the face";
    const SFBFace added = model->faces().last();
    EXPECT_EQ(added.currentFace.leftEye.x, size.width() - 90);
    ASSERT_NE(layer->faceItem(added.id), nullptr);
    EXPECT_EQ(layer->faceItem(temporary), nullptr);
    // The platform's own face set has it too.
    LMV_FACE* list = nullptr;
    int count = 0;
    ASSERT_EQ(image->platform()->getFaceList(&list, &count), 0);
    EXPECT_EQ(count, detected + 1);
}

// A false face (added by hand here, where the detector could have found one) is removed from
// the platform's face set as well, so the face kit no longer acts on it; undo puts it back.
TEST_F(FacesOnThePhoto, ARemovedFaceLeavesThePlatformsFaceSetAsBeforeUntilUndone) {
    const QSize size = image->sizeFullRes();
    auto platformFaces = [this] {
        LMV_FACE* list = nullptr;
        int count = 0;
        std::vector<std::pair<uint32_t, QPoint>> out;
        if (image->platform()->getFaceList(&list, &count) != 0) return out;
        for (int i = 0; i < count; ++i)
            out.emplace_back(list[i].id, QPoint(list[i].leftEye.x, list[i].leftEye.y));
        return out;
    };
    const auto detected = platformFaces();
    ASSERT_FALSE(detected.empty());
    model->startFaceCreation();
    const int temporary = model->currentlyAddedFaceId();
    EXPECT_EQ(model->addEye({size.width() - 90, 40}), 0);
    EXPECT_EQ(model->addEye({size.width() - 50, 40}), 1);
    model->endFaceCreation(temporary, true);
    const SFBFace added = model->faces().last();
    ASSERT_EQ(platformFaces().size(), detected.size() + 1);

    ASSERT_TRUE(model->deleteFace(added.id));
    EXPECT_EQ(platformFaces(), detected);
    EXPECT_EQ(image->sfbFaces().size(), int(detected.size()));

    image->undoStack()->undo();
    ASSERT_EQ(platformFaces().size(), detected.size() + 1);
    EXPECT_FALSE(model->face(added.id).isEmpty());
    image->undoStack()->redo();
    EXPECT_EQ(platformFaces(), detected);

    // The detected face goes the same way: with none left the kit has no face to act on.
    for (const auto& face : detected) ASSERT_TRUE(model->deleteFace(int(face.first)));
    EXPECT_TRUE(platformFaces().empty());
    EXPECT_TRUE(model->faces().isEmpty());
}

TEST_F(FacesOnThePhoto, DetectorRectanglesAndTheMeshAreDrawnOverThePicture) {
    // The loader finds the mesh after the preview; this waits for it.
    image->doFaceCalc();
    area->addFDLayer();
    area->addFaceMeshLayer();
    for (int i = 0; i < 2; ++i) {
        FDFacesLayer* boxes = area->faceDetectionLayer(i);
        ASSERT_NE(boxes, nullptr);
        EXPECT_GE(boxes->childItems().size(), 3);
        EXPECT_EQ(boxes->childItems().size() % 3, 0);
        FaceMeshLayer* mesh = area->faceMeshLayer(i);
        ASSERT_NE(mesh, nullptr);
        int lines = 0;
        for (QGraphicsItem* item : mesh->childItems())
            lines += qgraphicsitem_cast<QGraphicsLineItem*>(item) != nullptr;
        EXPECT_EQ(lines, 40 + 2556 + 32) << "one face with a full mesh";
    }
    EXPECT_EQ(area->faceMeshLayer(0)->parentItem(),
              static_cast<QGraphicsItem*>(area->originalItem()));
    EXPECT_EQ(area->faceMeshLayer(1)->parentItem(),
              static_cast<QGraphicsItem*>(area->editedItem()));
    area->removeFaceMeshLayer();
    EXPECT_EQ(area->faceMeshLayer(0), nullptr);
}

}  // namespace
