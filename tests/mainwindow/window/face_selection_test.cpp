// The face selection panel in the window, on the platform's face-test photograph: the detected
// faces listed as thumbnails, a picked face zooming the view to it, the control points shown on
// the picture, and a face added by clicking its two eyes in the view; the face mesh drawn over
// the photograph once it is found; the head crop waiting for a face mesh found on the pool.
#include <QAbstractButton>
#include <QCheckBox>
#include <QCursor>
#include <QGraphicsLineItem>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include "AppStateManager.h"
#include "CropWidgetV2.h"
#include "Environment.h"
#include "FaceMeshLayer.h"
#include "FaceSelectionWidget.h"
#include "ImageArea.h"
#include "MainWindowForm.h"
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
    Ui::MainWindow* ui = window->form();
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
    QTest::qWait(50);
    const QSize size = image->sizeFullRes();
    const int detected = model->faces().size();
    form.manuallyAddFaceButton->click();
    EXPECT_TRUE(model->isAddingFaces());
    const QCursor* cursor = QGuiApplication::overrideCursor();
    EXPECT_TRUE(cursor && cursor->shape() == Qt::CrossCursor);
    EXPECT_FALSE(form.okManuallyFaceAddButton->isEnabled());
    clickOnPhoto(single, layer, QPointF(size.width() - 90, 40));
    EXPECT_FALSE(form.okManuallyFaceAddButton->isEnabled());
    clickOnPhoto(single, layer, QPointF(size.width() - 50, 40));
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
    Ui::MainWindow* ui = m_window->form();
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
