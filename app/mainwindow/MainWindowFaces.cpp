// The face selection panel in the window: it follows the current image's faces model, and a
// picked face is shown at twice its size in the first image area.
#include <algorithm>

#include "FaceSelectionWidget.h"
#include "ImageArea.h"
#include "ImageEditing.h"
#include "LmvImage.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "MainWindow_p.h"
#include "QLMVPlatform.h"
#include "RetouchingWidget.h"

void MainWindow::connectFaceSelection() {
    if (d->ui->faceSelectionWidget)
        connect(d->ui->faceSelectionWidget, &FaceSelectionWidget::faceSelected, this,
                &MainWindow::zoomToFace);
}

// QRect's right() and bottom() are inclusive, so w and h are one less than the face's size, and
// the added 1s make up for it. A face 41 wide at left 100 has right 140 and w 40: left becomes 100
// - 20 = 80 and the right edge 80 + 80 + 1 = 161, which spans 82 pixels, twice the face. At left
// 10 the clamp gives 0 instead of -10; the region keeps its size, so the face then sits off its
// centre.
void MainWindow::zoomToFace(const QRect& face) {
    const int w = face.right() - face.left();
    const int h = face.bottom() - face.top();
    const int left = std::max(0, face.left() - (w + 1) / 2);
    const int top = std::max(0, face.top() - (h + 1) / 2);
    const QRect region(QPoint(left, top), QPoint(left + 2 * w + 1, top + 2 * h + 1));
    ImageArea* area = firstArea();
    area->setShownRegion(QRectF(area->regionLimitedToMaxZoom(region)));
}

void MainWindow::connectFaceSelectionToImage(const SharedLmvImage& image) {
    FaceSelectionWidget* panel = d->ui->faceSelectionWidget;
    if (!panel) return;
    LmvImage* document = image.data();
    d->editing->keep(
        connect(document, &LmvImage::requestSFBFacesModelChange, panel,
                [panel, document] { panel->setSFBFacesModel(document->sfbFacesModel()); }));
    // The signal reports later changes, so the model the image holds now is handed over once here.
    panel->setSFBFacesModel(document->sfbFacesModel());
    if (d->ui->retouchingWidget) {
        d->editing->keep(connect(document, &LmvImage::requestFacemeshChange, this,
                                 [this, document] { updateRetouchNotice(document); }));
        d->editing->keep(connect(document, &LmvImage::requestSfbFacesChange, this,
                                 [this, document] { updateRetouchNotice(document); }));
    }
    updateRetouchNotice(document);
}

void MainWindow::updateRetouchNotice(LmvImage* document) {
    RetouchingWidget* panel = d->ui->retouchingWidget;
    if (!panel) return;
    int width = 0, height = 0;
    QLMVPlatform* platform = document ? document->platform() : nullptr;
    // Without a platform the short circuit skips the query. A failed query ends the same way, with
    // empty counts, so that the panel does not go on showing those of another image.
    if (!platform ||
        platform->getImageProperties(nullptr, nullptr, nullptr, &width, &height, nullptr, nullptr,
                                     nullptr, nullptr, nullptr) != 0) {
        panel->setFaceCounts(RetouchFaceCounts());
        return;
    }
    panel->setFaceCounts(RetouchingWidget::countFaces(document->facemeshFaceCount(),
                                                      document->facemeshLandmarks(), width, height,
                                                      document->sfbFaces()));
}
