// The face selection panel over a faces model on a fake platform: the thumbnail cut, a platform
// without a picture or width, the list and its placeholder, picking a face, adding a face by its
// two eyes, reset, the control-points switch, suspension and the cross cursor.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>
#include <vector>

#include "../view/faces_support.h"
#include "AppStateManager.h"
#include "FaceSelectionWidget.h"
#include "ToolHeaderWidget.h"
#include "ui_FaceSelectionWidget.h"

using faces_test::FakePlatform;

namespace {

// Runs the face selection panel and its faces model against an in-memory platform, then checks the
// panel through its own controls, its signals and the calls the platform recorded. Binding a model
// fills the list at once, so a test sets the platform's faces, picture and width before it binds.
// Edits travel from a button or key through the model to the platform, and the list follows the
// model's changes. The picture is painted in two colours so that a thumbnail's pixels show where
// it was cut from. The face state and the override cursor are process-wide, so the fixture clears
// both around each test.
const QRgb kFace = qRgb(220, 40, 30);
const QRgb kElsewhere = qRgb(20, 60, 200);

// Places the eyes inside the given rectangle with integer division: a quarter and three quarters
// across, a third of the way down. For (1000, 500, 200, 240) they land at (1050, 580) and (1150,
// 580).
LMV_FACE faceAt(uint32_t id, int x, int y, int w, int h) {
    LMV_FACE f = faces_test::faceRecord(id, {x + w / 4, y + h / 3}, {x + 3 * w / 4, y + h / 3});
    // Set after faceRecord, so the rectangle is the test's own numbers whatever faceRecord put
    // there.
    f.rect = {x, y, w, h};
    return f;
}

// A fake platform that hands out a picture `pictureWidth` wide of a photograph `fullWidth`
// wide, painted kFace inside `mark` and kElsewhere outside.
class PicturePlatform : public FakePlatform {
public:
    // The defaults give a picture a quarter of the photograph's size, 1500 / 6000 = 0.25, which is
    // the scale the expected cuts are worked out with. The null rectangle contains no pixel, so
    // the picture starts out entirely kElsewhere.
    PicturePlatform() {
        width = 6000;
        height = 4000;
        setPicture(1500, 1000, QRect());
    }
    // Repaints the whole picture and leaves the photograph's own width and height alone, so a
    // different w also changes the scale between the two. The buffer may be reallocated here,
    // which ends the validity of a pointer handed out earlier by GetImage.
    void setPicture(int w, int h, const QRect& mark) {
        pictureWidth = w;
        pictureHeight = h;
        // Three bytes a pixel with no padding between rows, matching the stride GetImage reports.
        // Widening w first makes the product a size_t rather than an int.
        pixels.assign(size_t(w) * h * 3, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // QRect::contains counts the right and bottom edges as inside, so a mark from
                // (250, 125) to (299, 184) paints 50 x 60 pixels.
                const QRgb c = mark.contains(x, y) ? kFace : kElsewhere;
                // Row-major offset: in a picture 1500 wide, pixel (250, 125) starts at byte (125 *
                // 1500 + 250) * 3 = 563250.
                uint8_t* p = &pixels[(size_t(y) * w + x) * 3];
                p[0] = uint8_t(qRed(c)), p[1] = uint8_t(qGreen(c)), p[2] = uint8_t(qBlue(c));
            }
    }
    // Lends a pointer into pixels rather than a copy, so the platform must outlive any use of the
    // transfer. On refusal the transfer has already been zeroed, so the caller finds a null data
    // pointer and zero sizes along with the -1.
    int GetImage(LMVImageTransfer* t, bool original, bool fullSize) override {
        std::memset(t, 0, sizeof *t);
        // Logged before the refusal below, so a request that fails is recorded too. The flags
        // print as digits: true and true give "1 1".
        imageRequests << QStringLiteral("%1 %2").arg(original).arg(fullSize);
        if (!givesPicture) return -1;
        t->width = pictureWidth;
        t->height = pictureHeight;
        t->stride = pictureWidth * 3;
        t->bytesPerPixel = 3;
        t->data[0] = pixels.data();
        return 0;
    }
    // Lets the base fill the outputs and replaces only the result code. A failing result can
    // therefore come with a usable width, which checks that the panel heeds the code and not just
    // the number.
    int GetImageProperties(bool* raw, std::string* camera, std::string* lens, int* w, int* h,
                           int* iso, float* a, float* f, float* e, float* s) override {
        FakePlatform::GetImageProperties(raw, camera, lens, w, h, iso, a, f, e, s);
        return propertiesResult;
    }

    bool givesPicture = true;
    int propertiesResult = 0;
    int pictureWidth = 0, pictureHeight = 0;
    std::vector<uint8_t> pixels;
    QStringList imageRequests;
};

using PictureDocument = faces_test::FakeDocumentOn<PicturePlatform>;

// Looks only at the top of the override stack, and is false when the stack is empty. A cross
// buried under another cursor does not count as shown.
bool crossShown() {
    const QCursor* c = QGuiApplication::overrideCursor();
    return c && c->shape() == Qt::CrossCursor;
}

// Ids in row order. An item without an id, such as the placeholder, reads as 0 and still takes up
// an entry, so comparing with a list of real ids also shows that no placeholder is present.
QList<int> listedIds(const QListWidget* list) {
    QList<int> ids;
    for (int i = 0; i < list->count(); ++i) ids << list->item(i)->data(Qt::UserRole).toInt();
    return ids;
}

class FaceSelection : public ::testing::Test {
protected:
    // Override cursors form a stack, so one restore may not be enough; the loop pops until none is
    // left. Clearing the shared face state as well keeps one test's switches from reaching the
    // next panel.
    void SetUp() override {
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
        AppStateManager::instance()->setFaceState(false, false, false);
    }
    void TearDown() override {
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
        AppStateManager::instance()->setFaceState(false, false, false);
    }
    // A model over the document's faces as the platform has them now.
    SFBFacesModel* bind(FaceSelectionWidget& panel, PictureDocument& doc) {
        // Unbinding does not delete the model: tests go on using it after the panel has been given
        // null or another model.
        auto* model = new SFBFacesModel(doc.image.data(), doc.image.data());
        panel.setSFBFacesModel(model);
        return model;
    }
};

}  // namespace

TEST_F(FaceSelection, ThumbnailCutRoundsHalvesUpWithSinglePrecisionProductsAndDoubleSums) {
    struct Case {
        const char* what;
        LMVRECT face;
        float scale;
        // Both corners are inclusive, as QRect reports them, so the expected far corner is the
        // rounded far edge minus one.
        QPoint from, to;
    };
    // The far edge is rounded from corner plus size, not from a size rounded by itself. In the
    // halves case y is 1.5 and the height 2.5: the top rounds to 2, the sum 4.0 gives a last row
    // of 3. Rounding the height to 3 first would end at row 4.
    const Case cases[] = {
        {"quarter-size picture", {1000, 500, 200, 240}, 0.25f, {250, 125}, {299, 184}},
        {"halves round up", {1, 3, 3, 5}, 0.5f, {1, 2}, {1, 3}},
        {"full size", {10, 20, 30, 40}, 1.0f, {10, 20}, {39, 59}},
        // 16777217 has no single-precision form: the product is 16777216.
        {"single-precision product", {16777217, 0, 4, 4}, 1.0f, {16777216, 0}, {16777219, 3}},
        // 16777216 + 1 is 16777216 in single precision; the sum is formed in double.
        {"double-precision sum", {16777216, 0, 1, 1}, 1.0f, {16777216, 0}, {16777216, 0}},
    };
    for (const Case& c : cases) {
        const QRect r = FaceSelectionWidget::thumbnailRect(c.face, c.scale);
        EXPECT_EQ(r.topLeft(), c.from) << c.what;
        EXPECT_EQ(r.bottomRight(), c.to) << c.what;
    }
}

TEST_F(FaceSelection, ThumbnailShowsTheFaceCutFromThePictureForNormalAndSelected) {
    PictureDocument doc;
    doc.platform.faces = {faceAt(3, 1000, 500, 200, 240)};
    // The mark is exactly the expected cut: 1000, 500, 200 and 240 times 0.25 are 250, 125, 50 and
    // 60. A cut that strays outside it picks up kElsewhere.
    doc.platform.setPicture(1500, 1000, QRect(QPoint(250, 125), QPoint(299, 184)));
    FaceSelectionWidget panel;
    bind(panel, doc);
    QListWidget* list = panel.form()->faceListWidget;
    ASSERT_EQ(list->count(), 1);
    // The uncorrected picture at full size.
    EXPECT_EQ(doc.platform.imageRequests.last(), "1 1");
    QListWidgetItem* item = list->item(0);
    EXPECT_EQ(item->data(Qt::UserRole).toInt(), 3);
    EXPECT_EQ(item->sizeHint(), QSize(92, 88));
    // The icon is asked for in device pixels. With a ratio of 1 the side is 80, and 50 x 60 fitted
    // into it becomes 66 x 80, the width cut down from 66.67 by the integer division.
    const int side = 80 * qRound(qApp->primaryScreen()->devicePixelRatio());
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Selected}) {
        const QImage shown = item->icon().pixmap(QSize(side, side), mode).toImage();
        // 50 x 60 scaled to fit the square keeping its shape, every pixel the face's.
        EXPECT_EQ(shown.size(), QSize(side * 5 / 6, side)) << mode;
        // Opposite corners are enough to catch a cut shifted or grown in either direction, because
        // the surrounding colour would show at one of them.
        EXPECT_EQ(shown.pixel(0, 0), kFace) << mode;
        EXPECT_EQ(shown.pixel(shown.width() - 1, shown.height() - 1), kFace) << mode;
    }
}

TEST_F(FaceSelection, APlatformWithoutPictureOrWidthLeavesTheListEmpty) {
    struct Case {
        const char* what;
        bool picture;
        int propertiesResult;
        int fullWidth;
    };
    const Case cases[] = {{"no picture", false, 0, 6000},
                          {"properties fail", true, -1, 6000},
                          {"zero width", true, 0, 0},
                          {"negative width", true, 0, -4}};
    // Each case gets a new document and panel, since a hand-added face and the remembered edit
    // state would otherwise carry over.
    for (const Case& c : cases) {
        PictureDocument doc;
        doc.platform.faces = {faceAt(1, 1000, 500, 200, 240)};
        doc.platform.givesPicture = c.picture;
        doc.platform.propertiesResult = c.propertiesResult;
        doc.platform.width = c.fullWidth;
        QImage picture;
        EXPECT_FALSE(FaceSelectionWidget::getFullImage(&doc.facade, picture)) << c.what;

        FaceSelectionWidget panel;
        SFBFacesModel* model = bind(panel, doc);
        EXPECT_EQ(panel.form()->faceListWidget->count(), 0) << c.what;
        // A face added by hand gets no item and leaves "hand edited" as it was.
        // Without a picture the platform lists no faces either.
        const int listed = model->faces().size();
        panel.form()->manuallyAddFaceButton->click();
        // addEye returns the index of the eye it placed, 0 and then 1. Apply becomes available
        // once both are there, even though no thumbnail can be made.
        EXPECT_EQ(model->addEye({100, 100}), 0) << c.what;
        EXPECT_EQ(model->addEye({300, 100}), 1) << c.what;
        EXPECT_TRUE(panel.form()->okManuallyFaceAddButton->isEnabled()) << c.what;
        panel.form()->okManuallyFaceAddButton->click();
        // The model takes the face although the list cannot show it, so the model's count and the
        // list's count differ here on purpose.
        EXPECT_EQ(model->faces().size(), listed + 1) << c.what;
        EXPECT_EQ(panel.form()->faceListWidget->count(), 0) << c.what;
        EXPECT_FALSE(panel.isHandEdited()) << c.what;
    }
    QImage none;
    EXPECT_FALSE(FaceSelectionWidget::getFullImage(nullptr, none)) << "no platform";
    // A picture without its full width shows no thumbnail, and no division by zero.
    QListWidgetItem item;
    FaceSelectionWidget::fillFaceItem(&item, SFBFace(), QImage(40, 40, QImage::Format_RGB32));
    EXPECT_TRUE(item.icon().isNull());
}

TEST_F(FaceSelection, ListsFacesInOrderAndAPickedFaceAsksForItsRectangle) {
    PictureDocument doc;
    doc.platform.faces = {faceAt(7, 3000, 400, 400, 400), faceAt(2, 1000, 500, 200, 240)};
    FaceSelectionWidget panel;
    QSignalSpy picked(&panel, &FaceSelectionWidget::faceSelected);
    SFBFacesModel* model = bind(panel, doc);
    QListWidget* list = panel.form()->faceListWidget;
    // The platform gave 7 before 2; the list is in ascending id order. Row 1 is therefore face 7
    // in the steps below.
    EXPECT_EQ(listedIds(list), QList<int>({2, 7}));

    list->setCurrentRow(1);
    ASSERT_EQ(picked.count(), 1);
    // The rectangle is in the photograph's coordinates, not the picture's: x = 3000 lies beyond
    // the 1500 pixel wide picture.
    EXPECT_EQ(picked.at(0).at(0).toRect(), QRect(3000, 400, 400, 400));
    // Clicking the face already picked zooms to it again.
    emit list->itemClicked(list->item(1));
    ASSERT_EQ(picked.count(), 2);
    EXPECT_EQ(picked.at(1).at(0).toRect(), QRect(3000, 400, 400, 400));

    // A new list from the model replaces the items; binding null clears them and every button.
    doc.platform.facesAfterReset = {doc.platform.faces.front()};
    model->reset();
    EXPECT_EQ(listedIds(list), QList<int>({7}));
    panel.setSFBFacesModel(nullptr);
    EXPECT_EQ(list->count(), 0);
    for (QPushButton* b :
         {panel.form()->manuallyAddFaceButton, panel.form()->okManuallyFaceAddButton,
          panel.form()->cancelManuallyFaceAddButton, panel.form()->resetManuallyFaceAddButton})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // The old model is no longer followed.
    model->loadFromPlatform();
    EXPECT_EQ(list->count(), 0);
}

TEST_F(FaceSelection, DeleteAndTheContextMenuRemoveTheSelectedFaceUndoably) {
    PictureDocument doc;
    doc.platform.faces = {faceAt(7, 3000, 400, 400, 400), faceAt(2, 1000, 500, 200, 240)};
    QUndoStack* undo = doc.image->undoStack();
    FaceSelectionWidget panel;
    QSignalSpy picked(&panel, &FaceSelectionWidget::faceSelected);
    SFBFacesModel* model = bind(panel, doc);
    // Holds the faces from the latest facesUpdated signal, so each check below sees what listeners
    // were last told after a delete or an undo.
    QList<LMV_FACE> handedOn;
    QObject::connect(model, &SFBFacesModel::facesUpdated,
                     [&](const QList<LMV_FACE>& faces) { handedOn = faces; });
    QListWidget* list = panel.form()->faceListWidget;

    // Nothing selected: the key removes nothing.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(listedIds(list), QList<int>({2, 7}));

    list->setCurrentRow(1);
    // Selecting the row has itself emitted faceSelected. Clearing the spy here leaves only what
    // the removal emits for the check further down.
    picked.clear();
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(listedIds(list), QList<int>({2}));
    // Asking the model for an id it no longer has gives an empty face, which is how the removal
    // shows.
    EXPECT_TRUE(model->face(7).isEmpty());
    ASSERT_EQ(doc.platform.faces.size(), 1u);
    EXPECT_EQ(doc.platform.faces[0].id, 2u);
    ASSERT_EQ(handedOn.size(), 1);
    EXPECT_EQ(handedOn[0].id, 2u);
    EXPECT_TRUE(picked.isEmpty());  // taking the item away zooms nowhere
    // The panel is never shown in these tests, so isVisible would be false for every button.
    // isVisibleTo asks whether the button would appear if the group box were shown.
    EXPECT_TRUE(panel.form()->resetManuallyFaceAddButton->isVisibleTo(panel.form()->groupBox));

    // The context menu offers the same removal.
    QAction* remove = panel.removeFaceAction();
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(list->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_TRUE(list->actions().contains(remove));
    EXPECT_FALSE(remove->text().isEmpty());
    list->setCurrentRow(0);
    remove->trigger();
    // Removing the last face leaves one row, not zero, because the placeholder takes its place.
    ASSERT_EQ(list->count(), 1);
    EXPECT_FALSE(list->item(0)->data(Qt::UserRole).isValid());  // "No faces detected"
    EXPECT_TRUE(doc.platform.faces.empty());
    EXPECT_TRUE(handedOn.isEmpty());

    // Each removal is its own undo step and they come back in reverse: first face 2, which was
    // removed last, then face 7 in its sorted place.
    undo->undo();
    EXPECT_EQ(listedIds(list), QList<int>({2}));
    EXPECT_EQ(list->gridSize(), QSize(80, 80));  // the thumbnails' cell, not the placeholder's
    undo->undo();
    EXPECT_EQ(listedIds(list), QList<int>({2, 7}));
    EXPECT_EQ(doc.platform.faces.size(), 2u);
    EXPECT_EQ(handedOn.size(), 2);
    EXPECT_EQ(QRect(model->face(7).currentFace.rect.x, model->face(7).currentFace.rect.y,
                    model->face(7).currentFace.rect.width, model->face(7).currentFace.rect.height),
              QRect(3000, 400, 400, 400));
}

TEST_F(FaceSelection, WithoutFacesOnePlaceholderThatPicksNothingUntilAFaceIsAddedByHand) {
    PictureDocument doc;
    FaceSelectionWidget panel;
    QSignalSpy picked(&panel, &FaceSelectionWidget::faceSelected);
    SFBFacesModel* model = bind(panel, doc);
    const Ui::FaceSelectionWidgetForm& ui = *panel.form();
    ASSERT_EQ(ui.faceListWidget->count(), 1);
    QListWidgetItem* placeholder = ui.faceListWidget->item(0);
    EXPECT_EQ(placeholder->text(), "No faces detected");
    EXPECT_EQ(placeholder->sizeHint(), QSize(280, 92));
    EXPECT_EQ(placeholder->textAlignment(), int(Qt::AlignCenter));
    EXPECT_FALSE(placeholder->data(Qt::UserRole).isValid());
    // Both routes that pick a real face, a change of row and a click, are tried on the
    // placeholder, and neither may emit a rectangle.
    ui.faceListWidget->setCurrentRow(0);
    emit ui.faceListWidget->itemClicked(placeholder);
    EXPECT_EQ(picked.count(), 0);
    // With the placeholder only, the crop tool leaves the list as it is.
    panel.toggleFaceSelectionEnabled(false);
    EXPECT_TRUE(ui.faceListWidget->isEnabled());
    EXPECT_FALSE(ui.resetManuallyFaceAddButton->isVisibleTo(panel.form()->groupBox));

    // Manually add face: control points on, the creation buttons, the cross cursor.
    ui.manuallyAddFaceButton->click();
    EXPECT_TRUE(ui.controlPointsCheckBox->isChecked());
    EXPECT_TRUE(AppStateManager::instance()->faceSelectionOn());
    EXPECT_TRUE(AppStateManager::instance()->controlPointsOn());
    EXPECT_TRUE(model->isAddingFaces());
    EXPECT_FALSE(ui.manuallyAddFaceButton->isVisibleTo(panel.form()->groupBox));
    EXPECT_TRUE(ui.cancelManuallyFaceAddButton->isVisibleTo(panel.form()->groupBox));
    EXPECT_TRUE(ui.cancelManuallyFaceAddButton->isEnabled());
    EXPECT_TRUE(ui.okManuallyFaceAddButton->isVisibleTo(panel.form()->groupBox));
    EXPECT_TRUE(ui.instructionLabel->isVisibleTo(panel.form()->groupBox));
    EXPECT_TRUE(crossShown());
    // The face under creation is not listed; Apply waits for the second eye.
    EXPECT_EQ(ui.faceListWidget->count(), 1);
    EXPECT_FALSE(ui.okManuallyFaceAddButton->isEnabled());
    EXPECT_EQ(model->addEye({2000, 1000}), 0);
    EXPECT_FALSE(ui.okManuallyFaceAddButton->isEnabled());
    EXPECT_EQ(model->addEye({2400, 1000}), 1);
    EXPECT_TRUE(ui.okManuallyFaceAddButton->isEnabled());

    ui.okManuallyFaceAddButton->click();
    EXPECT_FALSE(model->isAddingFaces());
    EXPECT_FALSE(crossShown());
    // The platform hears of the new face only through Apply; exactly one recorded call contains
    // "add", so placing the eyes did not add one of their own.
    EXPECT_TRUE(QStringList(doc.platform.calls).filter("add").size() == 1);
    ASSERT_EQ(ui.faceListWidget->count(), 1);
    // The id is read back from the item, since the test does not choose it. Finding that id in the
    // model ties the row to the face just added.
    const int added = ui.faceListWidget->item(0)->data(Qt::UserRole).toInt();
    EXPECT_FALSE(model->face(added).isEmpty());
    EXPECT_FALSE(ui.faceListWidget->item(0)->icon().isNull());
    EXPECT_TRUE(panel.isHandEdited());
    EXPECT_TRUE(ui.resetManuallyFaceAddButton->isVisibleTo(panel.form()->groupBox));
    EXPECT_TRUE(ui.manuallyAddFaceButton->isVisibleTo(panel.form()->groupBox));
    EXPECT_FALSE(ui.okManuallyFaceAddButton->isVisibleTo(panel.form()->groupBox));
    EXPECT_TRUE(ui.controlPointsCheckBox->isChecked());

    // Now the list holds a face: the crop tool disables picking.
    panel.toggleFaceSelectionEnabled(false);
    EXPECT_FALSE(ui.faceListWidget->isEnabled());
    panel.toggleFaceSelectionEnabled(true);
    EXPECT_TRUE(ui.faceListWidget->isEnabled());
}

TEST_F(FaceSelection, CancelDropsTheFaceAndResetClearsHandEditedWhichAModelChangeKeeps) {
    PictureDocument doc;
    doc.platform.faces = {faceAt(1, 1000, 500, 200, 240)};
    doc.platform.facesAfterReset = {faceAt(4, 3000, 2000, 300, 300)};
    doc.platform.setPicture(1500, 1000, QRect(QPoint(250, 125), QPoint(299, 184)));
    FaceSelectionWidget panel;
    SFBFacesModel* model = bind(panel, doc);
    const Ui::FaceSelectionWidgetForm& ui = *panel.form();

    ui.manuallyAddFaceButton->click();
    // Only one eye is placed, so Cancel is tried on a half-made face; the model's count must
    // return to the one detected face.
    model->addEye({3000, 1000});
    ui.cancelManuallyFaceAddButton->click();
    EXPECT_FALSE(model->isAddingFaces());
    EXPECT_FALSE(crossShown());
    EXPECT_EQ(model->faces().size(), 1);
    EXPECT_EQ(listedIds(ui.faceListWidget), QList<int>({1}));
    EXPECT_FALSE(panel.isHandEdited());

    // A listed face changed by an eye drag: the thumbnail keeps the committed face while the
    // drag lasts, then shows the new one and the panel counts as hand edited.
    QListWidgetItem* item = ui.faceListWidget->item(0);
    // Taken while the face covers the marked area, so this image is all kFace. The drag moves an
    // eye to (800, 600), and the recut thumbnail must then differ from it.
    const QImage before = item->icon().pixmap(80).toImage();
    model->startFaceEdit(1);
    model->moveEye(1, true, {800, 600});
    EXPECT_EQ(item->icon().pixmap(80).toImage(), before);
    EXPECT_FALSE(panel.isHandEdited());
    // Ending the edit is what commits the face; until then neither the icon nor the hand-edited
    // flag may move.
    model->endFaceEdit(1);
    EXPECT_NE(item->icon().pixmap(80).toImage(), before);
    EXPECT_TRUE(panel.isHandEdited());
    EXPECT_TRUE(ui.resetManuallyFaceAddButton->isVisibleTo(panel.form()->groupBox));

    // Another image's model: "hand edited" stays.
    PictureDocument other;
    bind(panel, other);
    EXPECT_TRUE(panel.isHandEdited());
    EXPECT_TRUE(ui.resetManuallyFaceAddButton->isVisibleTo(panel.form()->groupBox));

    // Reset acts on the bound model, so the first one is bound again before the click. This also
    // takes the panel off the second document's model before that document, declared after the
    // panel, is destroyed.
    panel.setSFBFacesModel(model);
    ui.resetManuallyFaceAddButton->click();
    EXPECT_TRUE(doc.platform.calls.contains("reset"));
    EXPECT_EQ(listedIds(ui.faceListWidget), QList<int>({4}));
    EXPECT_FALSE(panel.isHandEdited());
    EXPECT_FALSE(ui.resetManuallyFaceAddButton->isVisibleTo(panel.form()->groupBox));
}

TEST_F(FaceSelection, SuspensionDisablesAdditionAndTakesAwayTheCrossCursor) {
    PictureDocument doc;
    FaceSelectionWidget panel;
    SFBFacesModel* model = bind(panel, doc);
    const Ui::FaceSelectionWidgetForm& ui = *panel.form();
    ui.manuallyAddFaceButton->click();
    // Both eyes are placed so that Apply is enabled beforehand. Its being disabled afterwards can
    // then only come from the suspension.
    model->addEye({100, 100});
    model->addEye({300, 100});
    ASSERT_TRUE(crossShown());
    ASSERT_TRUE(ui.okManuallyFaceAddButton->isEnabled());

    panel.setSuspendFaceAddition(true);
    EXPECT_FALSE(ui.okManuallyFaceAddButton->isEnabled());
    EXPECT_FALSE(ui.cancelManuallyFaceAddButton->isEnabled());
    EXPECT_FALSE(crossShown());
    // Stronger than the check above it: the stack must be empty, so the panel has popped its cross
    // and not merely covered it with another cursor.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    panel.setSuspendFaceAddition(false);
    EXPECT_TRUE(ui.okManuallyFaceAddButton->isEnabled());
    EXPECT_TRUE(crossShown());
    // A cross already on top is not stacked again: one restore takes it away.
    panel.setSuspendFaceAddition(false);
    // Had the second call pushed another cross, this single restore would leave one behind and the
    // next check would fail.
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Another cursor on top stays; suspended, the add button is disabled too.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ui.cancelManuallyFaceAddButton->click();
    panel.setSuspendFaceAddition(true);
    // Cancel and suspension would each take a cross away, but the top cursor is not the panel's,
    // so they must leave it. TearDown pops it afterwards.
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_TRUE(ui.manuallyAddFaceButton->isVisibleTo(panel.form()->groupBox));
    EXPECT_FALSE(ui.manuallyAddFaceButton->isEnabled());
}

TEST_F(FaceSelection, ControlPointsBoxAndTheFaceStateFollowEachOther) {
    FaceSelectionWidget panel;
    const Ui::FaceSelectionWidgetForm& ui = *panel.form();
    AppStateManager* state = AppStateManager::instance();
    // Always enabled: the switch is on and hidden; the panel starts closed.
    EXPECT_TRUE(panel.isToolEnabled());
    EXPECT_TRUE(ui.groupBox->isEnabled());
    EXPECT_FALSE(ui.toolHeaderWidget->getEnablerButton()->isVisibleTo(&panel));
    EXPECT_EQ(ui.toolHeaderWidget->title(), "Face Selection");
    EXPECT_FALSE(panel.isToolOpen());

    // Detection is switched on first so that the next step can show the box turning it off while
    // it turns selection and control points on.
    state->setFaceDetectionOn(true);
    ui.controlPointsCheckBox->setChecked(true);
    EXPECT_TRUE(state->faceSelectionOn());
    EXPECT_TRUE(state->controlPointsOn());
    EXPECT_FALSE(state->faceDetectionOn());
    EXPECT_TRUE(ui.instructionLabel->isVisibleTo(panel.form()->groupBox));
    EXPECT_TRUE(ui.instructionLabel->text().contains("Click on the first eye and then the second"));

    // Created after the earlier changes, so it counts only those made below. A panel that wrote
    // the state back while following it would add a second signal to a step.
    QSignalSpy stateChanges(state, &AppStateManager::faceStateChanged);
    state->setFaceState(true, false, false);
    EXPECT_FALSE(ui.controlPointsCheckBox->isChecked());
    EXPECT_FALSE(ui.instructionLabel->isVisibleTo(panel.form()->groupBox));
    // Following the state does not write it back.
    EXPECT_EQ(stateChanges.count(), 1);
    // The only difference from the previous state is the second argument, so it alone is what
    // ticks the box again.
    state->setFaceState(true, true, false);
    EXPECT_TRUE(ui.controlPointsCheckBox->isChecked());
    EXPECT_EQ(stateChanges.count(), 2);
    // Without a model there is nothing to add.
    EXPECT_FALSE(ui.manuallyAddFaceButton->isEnabled());
    EXPECT_FALSE(ui.okManuallyFaceAddButton->isVisibleTo(panel.form()->groupBox));
}
