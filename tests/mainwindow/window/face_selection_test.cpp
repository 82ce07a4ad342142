// The face selection panel in the window, on the platform's face-test photograph: the detected
// faces listed as thumbnails, a picked face zooming the view to it, the control points shown on
// the picture, and a face added by clicking its two eyes in the view; the face mesh drawn over
// the photograph once it is found; the head crop, "Auto crop all" and a full-resolution
// correction that reads the mesh waiting for a face mesh found on the pool.
#include <QAbstractButton>
#include <QCheckBox>
#include <QCursor>
#include <QGraphicsLineItem>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include "AppStateManager.h"
#include "CropWidgetV2.h"
#include "Environment.h"
#include "FaceMeshLayer.h"
#include "FaceSelectionWidget.h"
#include "ImageArea.h"
#include "ImageLoader.h"
#include "OpenFileManager.h"
#include "PageGridView.h"
#include "PageItemWidget.h"
#include "QLMVPlatform.h"
#include "SFBFacesLayer.h"
#include "SFBFacesModel.h"
#include "SingleImageArea.h"
#include "face_window_support.h"
#include "ui_FaceSelectionWidget.h"

namespace {

// A left click in the view at a point of the photograph (full-resolution pixels).
void clickOnPhoto(SingleImageArea* area, SFBFacesLayer* layer, QPointF at) {
    const QPoint inView = area->mapFromScene(layer->mapToScene(at));
    QTest::mouseClick(area->viewport(), Qt::LeftButton, Qt::NoModifier, inView);
}

}  // namespace

TEST_F(FaceWindowTest, FaceSelectionListsZoomsShowsControlPointsAndAddsAFaceByTwoEyeClicks) {
    AppStateManager::instance()->setFaceState(false, false, false);
    const SharedLmvImage image = openFacePhoto();
    ASSERT_TRUE(image);
    LMVMainWindow* window = m_window.get();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    WindowParts ui(window);
    FaceSelectionWidget* panel = ui->faceSelectionWidget;
    ASSERT_TRUE(panel);
    const Ui::FaceSelectionWidgetForm& form = *panel->form();
    panel->setToolOpen(true);
    EXPECT_EQ(ui->toolTabWidget->currentIndex(), 1);
    SFBFacesModel* model = image->sfbFacesModel();
    EXPECT_EQ(panel->sfbFacesModel(), model);

    // One thumbnail per detected face, under its id.
    QListWidget* list = form.faceListWidget;
    ASSERT_TRUE(waitFor([&] { return list->count() == model->faces().size(); }));
    for (int i = 0; i < list->count(); ++i) {
        EXPECT_EQ(list->item(i)->data(Qt::UserRole).toInt(), model->faces().at(i).id);
        EXPECT_FALSE(list->item(i)->icon().isNull());
    }

    // Picking a face shows twice its size around it.
    ImageArea* area = ui->pageGridView->pageItems().first()->imageArea();
    const QRectF whole = area->shownRegion();
    const SFBFace face = model->faces().first();
    const LMVRECT r = face.currentFace.rect;
    list->setCurrentRow(0);
    ASSERT_TRUE(waitFor([&] { return area->shownRegion() != whole; })) << "the view did not zoom";
    const QRectF shown = area->shownRegion();
    EXPECT_LT(shown.width(), whole.width());
    EXPECT_TRUE(shown.adjusted(-1, -1, 1, 1).contains(QRectF(r.x, r.y, r.width, r.height)))
        << "the face is not in view";

    // Control points: the editable faces over the picture.
    SingleImageArea* single = ui->pageGridView->pageItems().first()->singleArea();
    EXPECT_EQ(single->facesLayer(1), nullptr);
    form.controlPointsCheckBox->click();
    EXPECT_TRUE(AppStateManager::instance()->controlPointsOn());
    ASSERT_TRUE(waitFor([&] { return single->facesLayer(1) != nullptr; }));
    SFBFacesLayer* layer = single->facesLayer(1);
    EXPECT_NE(layer->faceItem(face.id), nullptr);

    // A face added by clicking its two eyes in the view; Apply waits for the second.
    area->setDisplayMode(AbstractImageArea::SHOW_EDITED);
    area->setZoomMode(AbstractImageArea::ZOOM_FIT);
    const QSize size = image->sizeFullRes();
    const QPointF leftEye(size.width() - 90, 40), rightEye(size.width() - 50, 40);
    ASSERT_TRUE(waitFor([&] {
        const QRectF s = area->shownRegion();
        return s.contains(leftEye) && s.contains(rightEye);
    })) << "the view did not come back to the whole photograph";
    const int detected = model->faces().size();
    form.manuallyAddFaceButton->click();
    EXPECT_TRUE(model->isAddingFaces());
    const QCursor* cursor = QGuiApplication::overrideCursor();
    EXPECT_TRUE(cursor && cursor->shape() == Qt::CrossCursor);
    EXPECT_FALSE(form.okManuallyFaceAddButton->isEnabled());
    clickOnPhoto(single, layer, leftEye);
    EXPECT_FALSE(form.okManuallyFaceAddButton->isEnabled());
    clickOnPhoto(single, layer, rightEye);
    ASSERT_TRUE(form.okManuallyFaceAddButton->isEnabled())
        << "the eye clicks did not reach the faces";
    QTest::mouseClick(form.okManuallyFaceAddButton, Qt::LeftButton);
    EXPECT_FALSE(model->isAddingFaces());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_EQ(model->faces().size(), detected + 1) << "the platform did not accept the face";
    EXPECT_EQ(list->count(), detected + 1);
    EXPECT_TRUE(form.resetManuallyFaceAddButton->isVisibleTo(panel));

    // Reset faces: the detector's faces again.
    QTest::mouseClick(form.resetManuallyFaceAddButton, Qt::LeftButton);
    EXPECT_EQ(list->count(), detected);
    EXPECT_FALSE(form.resetManuallyFaceAddButton->isVisibleTo(panel));

    // Crop mode suspends face addition and picking; leaving it gives both back.
    emit ui->cropWidgetV2->requestCropModeChange(true, false);
    EXPECT_FALSE(form.manuallyAddFaceButton->isEnabled());
    EXPECT_FALSE(list->isEnabled());
    emit ui->cropWidgetV2->requestCropModeChange(false, false);
    EXPECT_TRUE(form.manuallyAddFaceButton->isEnabled());
    EXPECT_TRUE(list->isEnabled());
    AppStateManager::instance()->setFaceState(false, false, false);
}

// The face mesh shown over the photograph is drawn once the mesh is found, which may be after
// the photograph is shown.
TEST_F(FaceWindowTest, TheShownFaceMeshIsDrawnOnceItIsFound) {
    AppStateManager* state = AppStateManager::instance();
    state->setFaceMeshOn(true);
    const SharedLmvImage image = openFacePhoto();
    ASSERT_TRUE(image);
    WindowParts ui(m_window);
    const auto meshLines = [&] {
        SingleImageArea* single = ui->pageGridView->activeSingleArea();
        FaceMeshLayer* mesh = single ? single->faceMeshLayer(0) : nullptr;
        int lines = 0;
        if (mesh)
            for (QGraphicsItem* item : mesh->childItems())
                lines += qgraphicsitem_cast<QGraphicsLineItem*>(item) != nullptr;
        return lines;
    };
    const int fullMesh = 40 + 2556 + 32;  // one face
    EXPECT_TRUE(waitFor([&] { return meshLines() == fullMesh; })) << meshLines() << " lines";

    // The mesh not found yet when the layer is made: it comes from a pool thread later.
    image->doFaceCalc();
    image->resetFacemeshDetection();
    image->platform()->setDetectionFacemesh(0, nullptr, nullptr, LmvImage::kMeshPoints, 0);
    state->setFaceMeshOn(false);
    state->setFaceMeshOn(true);
    EXPECT_EQ(meshLines(), 0);
    QThreadPool::globalInstance()->start([image] { image->doFaceCalc(); });
    EXPECT_TRUE(waitFor([&] { return meshLines() == fullMesh; })) << meshLines() << " lines";
    QThreadPool::globalInstance()->waitForDone();

    state->setFaceMeshOn(false);
    EXPECT_EQ(meshLines(), 0);
}

// The crop panel and the thumbnail of a photograph stored with the head crop whose face mesh is
// not known when it is shown: neither finds it on the GUI thread; the loader finds it on the
// pool and the panel turns the head crop on, the thumbnail is drawn again, the choice stays.
TEST_F(FaceWindowTest, TheHeadCropWaitsForTheFacesOffTheGuiThread) {
    const SharedLmvImage image = openFacePhoto();
    ASSERT_TRUE(image);
    ASSERT_TRUE(waitFor([&] { return image->faceState() == LmvImage::FaceFound; }));
    QHeadCropProperties head;
    head.headSize = 3.0;
    head.widthRatio = 4;
    head.heightRatio = 5;
    image->setHeadCropSettings(head);
    ASSERT_TRUE(image->cropSettings().useAHC);
    m_window->findChild<QPushButton*>(QStringLiteral("modeButtonEdit"))->click();
    auto* panel = m_window->findChild<CropWidgetV2*>(QStringLiteral("cropWidgetV2"));
    ASSERT_TRUE(panel);
    auto* radio = panel->findChild<QRadioButton*>(QStringLiteral("enableAHCRadioButton"));
    ASSERT_TRUE(radio);
    ASSERT_TRUE(waitFor([&] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));

    image->resetFacemeshDetection();
    QSignalSpy asked(image.data(), &LmvImage::requestFaceCalc);
    QSignalSpy thumbs(image.data(), &LmvImage::requestThumbChanged);
    // Both return before any face search: on the GUI thread the mesh stays unknown.
    image->createAndCacheThumbnail();
    panel->imageChanged(image);
    EXPECT_EQ(image->faceState(), LmvImage::FacesUnknown);
    EXPECT_GE(asked.count(), 1);
    EXPECT_FALSE(panel->isHeadCropActive());
    EXPECT_FALSE(panel->isManualCrop());
    EXPECT_FALSE(radio->isEnabled());
    thumbs.clear();

    EXPECT_TRUE(waitFor([&] { return panel->isHeadCropActive(); }));
    EXPECT_EQ(image->faceState(), LmvImage::FaceFound);
    EXPECT_TRUE(radio->isEnabled());
    EXPECT_TRUE(radio->isChecked());
    EXPECT_TRUE(image->cropSettings().useAHC);
    EXPECT_TRUE(waitFor([&] { return thumbs.count() > 0; }));  // drawn again with its crop
}

namespace {

// Holds every thread of the shared pool until released: no face mesh is found meanwhile.
struct PoolLatch {
    PoolLatch() {
        QThreadPool* pool = QThreadPool::globalInstance();
        count = pool->maxThreadCount();
        for (int i = 0; i < count; ++i)
            pool->start([this] {
                started.release();
                gate.acquire();
            });
        started.acquire(count);
    }
    ~PoolLatch() { release(); }
    void release() {
        if (!released) gate.release(count);
        released = true;
    }
    int count = 0;
    QSemaphore started, gate;
    bool released = false;
};

bool poolIdle() {
    return QThreadPool::globalInstance()->activeThreadCount() == 0;
}

}  // namespace

// "Auto crop all" with photographs whose face meshes are not known: the GUI thread neither
// searches nor waits, each photograph keeps its crop until its mesh is announced and then gets
// the crop it gets with the mesh known; a crop the user set meanwhile stays, and the head crop
// is one undo step.
TEST_F(FaceWindowTest, AutoCropAllSetsEachHeadCropOnceItsFaceMeshIsKnown) {
    using test_support::kFaceTestPhoto;
    ASSERT_TRUE(m_models.ready());
    const QImage photo(QString::fromLatin1(kFaceTestPhoto));
    ASSERT_FALSE(photo.isNull());
    const QStringList files{m_dir.filePath("landscape.jpg"), m_dir.filePath("mirrored.jpg"),
                            m_dir.filePath("portrait.jpg")};
    ASSERT_TRUE(photo.save(files[0], nullptr, 95));
    ASSERT_TRUE(photo.mirrored(true, false).save(files[1], nullptr, 95));
    ASSERT_TRUE(photo.copy(120, 0, 220, 342).scaled(440, 684).save(files[2], nullptr, 95));
    LMVMainWindow* window = makeWindow(files);
    window->show();
    const QList<SharedLmvImage> images = window->openFileManager()->images();
    ASSERT_EQ(images.size(), 3);
    ASSERT_TRUE(waitFor(
        [&] {
            for (const SharedLmvImage& image : images)
                if (image->loadStatus() != LmvImage::Synced ||
                    image->faceState() == LmvImage::FacesUnknown)
                    return false;
            return poolIdle();
        },
        60000))
        << "the three photographs did not load with their faces";

    QHeadCropProperties head;
    head.headSize = 3.0;
    head.widthRatio = 4;
    head.heightRatio = 5;
    // The crops with every mesh known, as the head crop is set on the spot.
    QList<CropSettings> expected;
    for (const SharedLmvImage& image : images) {
        ASSERT_EQ(image->faceState(), LmvImage::FaceFound) << image->filePath().toStdString();
        image->setHeadCropSettings(head);
        expected << image->cropSettings();
        EXPECT_TRUE(expected.last().useAHC);
        EXPECT_NE(expected.last().cropRect, CropSettings().cropRect) << "a crop around the face";
        image->undoStack()->undo();
        ASSERT_FALSE(image->cropSettings().useAHC);
    }
    EXPECT_NE(expected[0].cropRect, expected[2].cropRect);

    const int waits = LmvImage::guiThreadFaceWaits();
    QList<CropSettings> before;
    QList<int> steps;
    {
        PoolLatch latch;
        for (const SharedLmvImage& image : images) {
            image->resetFacemeshDetection();
            before << image->cropSettings();
            steps << image->undoStack()->index();
        }
        window->openFileManager()->setHeadCropToAll(head);
        for (int i = 0; i < images.size(); ++i) {
            EXPECT_EQ(images[i]->faceState(), LmvImage::FacesUnknown);
            EXPECT_TRUE(images[i]->awaitsHeadCrop());
            EXPECT_EQ(images[i]->cropSettings(), before[i]) << "the photograph as it is";
            // A save meanwhile takes the head crop that waits.
            const std::optional<CropSettings> waiting = images[i]->cropAwaitingFaces();
            ASSERT_TRUE(waiting.has_value());
            EXPECT_TRUE(waiting->useAHC);
            EXPECT_EQ(waiting->headCropProperties.widthRatio, head.widthRatio);
            EXPECT_EQ(waiting->headCropProperties.heightRatio, head.heightRatio);
        }
        // The user crops the mirrored photograph by hand before its mesh is known.
        CropSettings own;
        own.cropRect = QRectF(0.1, 0.1, 0.5, 0.5);
        images[1]->setCropSettings(own, PushNew);
        EXPECT_FALSE(images[1]->cropAwaitingFaces().has_value()) << "the user's crop is saved";
        QApplication::processEvents();
    }
    ASSERT_TRUE(waitFor(
        [&] {
            for (const SharedLmvImage& image : images)
                if (image->awaitsHeadCrop() || image->faceState() == LmvImage::FacesUnknown)
                    return false;
            return poolIdle();
        },
        60000));
    QApplication::processEvents();
    EXPECT_EQ(LmvImage::guiThreadFaceWaits(), waits) << "the GUI thread waited on a face mesh";
    EXPECT_EQ(images[0]->cropSettings(), expected[0]);
    EXPECT_EQ(images[2]->cropSettings(), expected[2]);
    EXPECT_EQ(images[1]->cropSettings().cropRect, QRectF(0.1, 0.1, 0.5, 0.5))
        << "the user's crop stays";
    EXPECT_FALSE(images[1]->cropSettings().useAHC);
    EXPECT_EQ(images[0]->undoStack()->index(), steps[0] + 1);
    images[0]->undoStack()->undo();
    EXPECT_EQ(images[0]->cropSettings(), before[0]);
}

// A full-resolution correction that reads the face mesh, asked for while the mesh is not known,
// starts once the mesh is announced: the GUI thread does not wait, the picture shown meanwhile
// is the last one, and the pixels are those made with the mesh known.
TEST_F(FaceWindowTest, AFullResolutionCorrectionReadingTheMeshWaitsForItOffTheGuiThread) {
    const SharedLmvImage image = openFacePhoto();
    ASSERT_TRUE(image);
    ImageLoader* loader = m_window->imageLoader();
    LMVParams layer = *image->preset()->params(0);
    layer.bGroupFace = true;
    layer.bPortraitLight = true;
    layer.iPortraitLight = 100;
    layer.iPortraitLightDepth = 60;
    image->setCorrectionParams(layer, "settings");
    image->setShouldComputeFullRes(true);
    const auto fullDone = [&] {
        return image->availableImages().testFlag(LmvImage::FullResCorrected) &&
               !loader->isCorrecting(image) && poolIdle() &&
               image->faceState() != LmvImage::FacesUnknown;
    };
    ASSERT_TRUE(waitFor(fullDone, 60000));
    const auto corrected = [&] {
        loader->applyFullResCorrections(image);
        EXPECT_TRUE(waitFor([&] { return !loader->isCorrecting(image) && poolIdle(); }, 60000));
        return image->image(LmvImage::FullResCorrected).copy();
    };
    const QImage reference = corrected();
    ASSERT_FALSE(reference.isNull());

    const int waits = LmvImage::guiThreadFaceWaits();
    image->resetFacemeshDetection();
    image->platform()->setDetectionFacemesh(0, nullptr, nullptr, LmvImage::kMeshPoints, 0);
    {
        PoolLatch latch;
        loader->applyFullResCorrections(image);
        EXPECT_EQ(image->faceState(), LmvImage::FacesUnknown);
        EXPECT_TRUE(loader->isCorrecting(image));
        EXPECT_TRUE(image->availableImages().testFlag(LmvImage::FullResCorrected));
        EXPECT_EQ(image->image(LmvImage::FullResCorrected), reference) << "the last picture";
    }
    ASSERT_TRUE(waitFor(fullDone, 60000));
    EXPECT_EQ(LmvImage::guiThreadFaceWaits(), waits) << "the GUI thread waited on a face mesh";
    EXPECT_EQ(image->image(LmvImage::FullResCorrected), reference);

    // The portrait light, which is left out without a mesh, is in these pixels.
    layer.bPortraitLight = false;
    image->setCorrectionParams(layer, "settings");
    QApplication::processEvents();
    EXPECT_NE(corrected(), reference);
}
