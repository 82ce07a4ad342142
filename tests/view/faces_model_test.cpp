// The faces model over a platform whose faces and answers the test sets: loading, eye drags,
// manual creation, removal, reset and the crop filter, checked against the signal order.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QUndoStack>
#include <cstring>
#include <memory>

#include "ImageModel.h"
#include "faces_support.h"

using faces_test::faceRecord;
using faces_test::FakeDocument;
using faces_test::SignalLog;

namespace {

bool sameFace(const LMV_FACE& a, const LMV_FACE& b) {
    // A comparison of the raw bytes, so it also covers fields the model just carries along; the
    // feature points are compared by address, not by content.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Three faces side by side on a 600 x 400 photograph, listed out of id order; their rectangles
// are (76, 76, 88, 88), (376, 76, 88, 88) and (226, 226, 88, 88).
struct FacesModel : testing::Test {
    FacesModel() {
        LMV_FACE second = faceRecord(2, {400, 100}, {440, 100});
        second.kitValue1 = 7;  // fields the model carries along but never hands to the document
        second.furtherPoint = {5, 6};
        second.featurePointCount = 3;
        // The order 3, 2, 1 makes the test of ascending ids meaningful, since a model that kept
        // the platform's order would fail it.
        doc.platform.faces = {faceRecord(3, {250, 250}, {290, 250}), second,
                              faceRecord(1, {100, 100}, {140, 100})};
        model.reset(new SFBFacesModel(doc.image.data()));
        // The log is attached after the constructor has loaded the faces, so it starts empty. As
        // the later member it is also destroyed before the model it listens to.
        log.reset(new SignalLog(model.get()));
    }
    // Goes through faces(), the filtered view, so it leaves out faces hidden by a crop.
    QList<int> shownIds() const {
        QList<int> ids;
        for (const SFBFace& f : model->faces()) ids << f.id;
        return ids;
    }
    FakeDocument doc;
    std::unique_ptr<SFBFacesModel> model;
    std::unique_ptr<SignalLog> log;
};

TEST_F(FacesModel, ReadsThePlatformFacesInAscendingIdOrder) {
    EXPECT_EQ(shownIds(), (QList<int>{1, 2, 3}));
    const SFBFace second = model->face(2);
    // Faces read from the platform count as stored, and their current and committed records start
    // out identical.
    EXPECT_TRUE(second.stored);
    EXPECT_FALSE(second.editing);
    EXPECT_EQ(second.currentFace.kitValue1, 7);
    EXPECT_TRUE(sameFace(second.currentFace, second.committedFace));

    model->loadFromPlatform();  // the same faces again: entries are overwritten, not doubled
    // take() hands over the signals logged so far and empties the log, so each check sees just
    // what happened since the last one. A call whose result is not used throws away the signals of
    // the set-up.
    EXPECT_EQ(log->take(), (QStringList{"list", "updated [1,2,3]"}));
    ASSERT_EQ(log->lastUpdate.size(), 3);
    // Index 1 is face 2, the one with the extra fields. The update carries id, rectangle and eyes,
    // while kitValue1, furtherPoint and the feature points arrive cleared.
    const LMV_FACE& f = log->lastUpdate[1];
    EXPECT_EQ(f.id, 2u);
    EXPECT_EQ(f.rect.x, 376);
    EXPECT_EQ(f.rect.y, 76);
    EXPECT_EQ(f.rect.width, 88);
    EXPECT_EQ(f.rect.height, 88);
    EXPECT_EQ(f.leftEye.x, 400);
    EXPECT_EQ(f.rightEye.x, 440);
    EXPECT_EQ(f.kitValue1, 0);
    EXPECT_EQ(f.furtherPoint.x, 0);
    EXPECT_EQ(f.featurePointCount, 0);
    EXPECT_EQ(f.featurePoints, nullptr);
}

TEST_F(FacesModel, AnUnreadableListLeavesTheModelEmptyAndStillAnnounces) {
    doc.platform.listResult = -1;
    SFBFacesModel empty(doc.image.data());
    EXPECT_TRUE(empty.faces().isEmpty());
    // A log cannot see the signals of the constructor, so the load is repeated to check that a
    // failed read still announces an empty list.
    SignalLog emptyLog(&empty);
    empty.loadFromPlatform();
    EXPECT_EQ(emptyLog.take(), (QStringList{"list", "updated []"}));

    LmvImage unloaded(QStringLiteral("none.jpg"));  // no platform at all
    SFBFacesModel none(&unloaded);
    EXPECT_EQ(none.platform(), nullptr);
    EXPECT_TRUE(none.faces().isEmpty());
}

TEST_F(FacesModel, AnAcceptedEyeDragIsCommittedThroughThePlatformUnderABusyCursor) {
    model->startFaceEdit(1);
    EXPECT_TRUE(model->face(1).editing);
    // A drag changes the current record alone; the committed one keeps x = 100 until the edit
    // ends, which is what makes snapping back possible.
    model->moveEye(1, true, {90, 100});
    model->moveEye(1, true, {95, 100});
    EXPECT_EQ(log->take(), (QStringList{"change 1", "change 1"}));  // no update while dragging
    EXPECT_EQ(model->face(1).committedFace.leftEye.x, 100);
    // The left eye at 95 and the right one at 140 are 45 apart, so the frame is recomputed with
    // every move and not just at the end.
    EXPECT_EQ(model->face(1).currentFace.rect.width, 99);  // 2.2 x 45

    model->endFaceEdit(1);
    // Ending the edit sends the change once more, with the final record, before the list goes to
    // the document.
    EXPECT_EQ(log->take(), (QStringList{"change 1", "updated [1,2,3]"}));
    EXPECT_EQ(doc.platform.calls, QStringList{"replace 1"});
    // The platform saw the busy cursor during its call; the next line checks that it was taken off
    // again, as override cursors stack up.
    EXPECT_TRUE(doc.platform.busyCursorSeen);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    const SFBFace moved = model->face(1);
    EXPECT_FALSE(moved.editing);
    EXPECT_TRUE(sameFace(moved.currentFace, moved.committedFace));
    EXPECT_EQ(log->lastUpdate[0].leftEye.x, 95);
    EXPECT_EQ(log->lastUpdate[0].rect.width, 99);
}

TEST_F(FacesModel, ADragOntoAnotherFaceOrRefusedByThePlatformSnapsBack) {
    struct Case {
        const char* name;
        LMV_POINT to;
        int platformResult;
        QStringList calls;
    };
    // The two refusals take different paths. An eye at 380 gives a frame 2.2 x 280 = 616 wide that
    // covers face 2, so the platform is never asked. At 150 the frame is 110 wide and free of the
    // others, so the call is made and its -1 decides.
    const Case cases[] = {
        {"over face 2", {380, 100}, 0, {}},
        {"refused by the platform", {150, 100}, -1, {"replace 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.platform.calls.clear();
        doc.platform.replaceResult = c.platformResult;
        const SFBFace before = model->face(1);
        model->startFaceEdit(1);
        model->moveEye(1, false, c.to);
        model->endFaceEdit(1);
        // The first change comes from the move, the second from the return to the committed
        // record. The list is announced even though nothing differs, with the right eye back at
        // 140.
        EXPECT_EQ(log->take(), (QStringList{"change 1", "change 1", "updated [1,2,3]"}));
        EXPECT_EQ(doc.platform.calls, c.calls);
        const SFBFace after = model->face(1);
        EXPECT_TRUE(sameFace(after.currentFace, before.currentFace));
        EXPECT_TRUE(sameFace(after.committedFace, before.committedFace));
        EXPECT_FALSE(after.editing);
        EXPECT_EQ(log->lastUpdate[0].rightEye.x, 140);
    }
}

TEST_F(FacesModel, AnAcceptedCreationBecomesAStoredFaceOfThePlatform) {
    // addEye answers 0 when it placed the left eye, 1 for the right eye and 2 when it placed none.
    EXPECT_EQ(model->addEye({250, 100}), 2);  // not creating
    model->startFaceCreation();
    EXPECT_EQ(log->take(), (QStringList{"creating on", "add -11"}));
    EXPECT_TRUE(model->isAddingFaces());
    EXPECT_EQ(model->currentlyAddedFaceId(), -11);
    EXPECT_EQ(shownIds(), (QList<int>{-11, 1, 2, 3}));  // the face under creation comes first

    EXPECT_EQ(model->addEye({100, 120}), 2);  // inside face 1
    // Face 1 spans 76 to 164 in both directions, so (164, 164) is its last corner and still
    // belongs to it.
    EXPECT_EQ(model->addEye({164, 164}), 2);  // on face 1's corner: edges count
    EXPECT_EQ(model->addEye({250, 100}), 0);
    SFBFace created = model->face(-11);
    EXPECT_EQ(created.currentFace.leftEye.x, 250);
    EXPECT_EQ(created.currentFace.rect.width, 0);  // no rectangle with one eye
    EXPECT_FALSE(created.isValid());
    model->endFaceEdit(-11);  // the layer's release: committed without the platform
    // The eyes are now 40 apart, which gives the face its first rectangle: 88 wide from x = 270 -
    // 44 = 226.
    EXPECT_EQ(model->addEye({290, 100}), 1);
    model->endFaceEdit(-11);
    EXPECT_EQ(model->addEye({320, 100}), 2);  // both eyes placed
    // Each placed eye sends a change, and each release another one with the list. The refused
    // clicks, before and after, leave no trace in the log.
    EXPECT_EQ(log->take(), (QStringList{"change -11", "change -11", "updated [-11,1,2,3]",
                                        "change -11", "change -11", "updated [-11,1,2,3]"}));
    EXPECT_TRUE(doc.platform.calls.isEmpty());
    created = model->face(-11);
    EXPECT_TRUE(created.isValid());
    EXPECT_EQ(created.currentFace.rect.x, 226);
    EXPECT_EQ(created.currentFace.rect.width, 88);
    EXPECT_EQ(created.currentFace.rect.height, 88);
    EXPECT_TRUE(sameFace(created.currentFace, created.committedFace));

    model->endFaceCreation(-11, true);
    EXPECT_EQ(log->take(),
              (QStringList{"creating off", "add 4", "delete -11", "updated [1,2,3,4]"}));
    EXPECT_EQ(doc.platform.calls, QStringList{"add 4"});
    EXPECT_TRUE(doc.platform.busyCursorSeen);
    EXPECT_FALSE(model->isAddingFaces());
    // The id of the finished creation stays readable; a new one is given out by the next
    // startFaceCreation.
    EXPECT_EQ(model->currentlyAddedFaceId(), -11);
    const SFBFace stored = model->face(4);
    EXPECT_TRUE(stored.stored);
    EXPECT_FALSE(stored.editing);
    EXPECT_EQ(stored.currentFace.leftEye.x, 250);
    EXPECT_TRUE(model->face(-11).isEmpty());
}

TEST_F(FacesModel, CancelledOrFailedCreationsAreDroppedAndIdsNeverRepeat) {
    model->startFaceCreation();
    model->addEye({250, 100});
    log->take();
    // Cancelling does not ask the platform, even with an eye already placed, and the temporary
    // face is deleted like any other.
    model->endFaceCreation(-11, false);
    EXPECT_EQ(log->take(), (QStringList{"creating off", "delete -11", "updated [1,2,3]"}));
    EXPECT_TRUE(doc.platform.calls.isEmpty());

    doc.platform.addResult = -1;
    model->startFaceCreation();
    // The cancelled creation has used up -11. A late signal for the old id can therefore not hit
    // the new face.
    EXPECT_EQ(model->currentlyAddedFaceId(), -12);
    model->addEye({250, 100});
    model->addEye({290, 100});
    log->take();
    model->endFaceCreation(-12, true);
    // Same signals as a cancelled creation: when the platform refuses, no add is sent, so a view
    // never shows a face that was not stored.
    EXPECT_EQ(log->take(), (QStringList{"creating off", "delete -12", "updated [1,2,3]"}));
    EXPECT_EQ(shownIds(), (QList<int>{1, 2, 3}));

    // An id that does not exist: nothing at all, the adding flag stays.
    model->startFaceCreation();
    log->take();
    model->endFaceCreation(-99, true);
    EXPECT_TRUE(log->take().isEmpty());
    EXPECT_TRUE(model->isAddingFaces());
    EXPECT_EQ(model->currentlyAddedFaceId(), -13);
}

TEST_F(FacesModel, RemovingAFaceTellsTheDocumentButNotThePlatform) {
    QList<LMV_FACE> kept;
    QObject::connect(model.get(), &SFBFacesModel::facesUpdated,
                     [&](const QList<LMV_FACE>& faces) { kept = faces; });
    // removeFace takes the face out of the model and the document's list, with no platform call.
    // deleteFace is the one that also removes it from the platform and can be undone.
    model->removeFace(2);
    EXPECT_EQ(log->take(), (QStringList{"delete 2", "updated [1,3]"}));
    EXPECT_EQ(kept.size(), 2);
    EXPECT_TRUE(doc.platform.calls.isEmpty());
    EXPECT_TRUE(model->face(2).isEmpty());
}

TEST_F(FacesModel, DeletingAFaceDropsItFromThePlatformAsOneUndoStep) {
    QUndoStack* undo = doc.image->undoStack();
    const SFBFace before = model->face(2);
    // The deletion runs at once and leaves a single command on the image's undo stack.
    ASSERT_TRUE(model->deleteFace(2));
    EXPECT_EQ(log->take(), (QStringList{"delete 2", "updated [1,3]"}));
    EXPECT_EQ(doc.platform.calls, QStringList{"remove 2"});
    EXPECT_TRUE(doc.platform.busyCursorSeen);
    ASSERT_EQ(doc.platform.faces.size(), 2u);
    EXPECT_EQ(undo->count(), 1);

    // Undo hands the same face back to the platform under its own id.
    doc.platform.calls.clear();
    // Going back adds the face under id 2, not under a fresh one, and with its complete record,
    // including the fields the document's update leaves out.
    undo->undo();
    EXPECT_EQ(log->take(), (QStringList{"add 2", "updated [1,2,3]"}));
    EXPECT_EQ(doc.platform.calls, QStringList{"add 2"});
    EXPECT_TRUE(sameFace(model->face(2).currentFace, before.currentFace));
    EXPECT_TRUE(model->face(2).stored);
    EXPECT_EQ(doc.platform.faces.size(), 3u);

    undo->redo();
    EXPECT_EQ(log->take(), (QStringList{"delete 2", "updated [1,3]"}));
    EXPECT_TRUE(model->face(2).isEmpty());
}

TEST_F(FacesModel, ADeletionTheModelCannotMakeChangesNothing) {
    QUndoStack* undo = doc.image->undoStack();
    // Three reasons to refuse: the platform says no, the id is unknown, the face is still under
    // creation. In each case there must be no signal and no undo step, or undo would bring back a
    // face that never left.
    doc.platform.removeResult = -1;
    EXPECT_FALSE(model->deleteFace(2));   // refused by the platform
    EXPECT_FALSE(model->deleteFace(42));  // unknown
    model->startFaceCreation();
    log->take();
    EXPECT_FALSE(model->deleteFace(model->currentlyAddedFaceId()));  // not yet a face
    EXPECT_TRUE(log->take().isEmpty());
    EXPECT_FALSE(model->face(2).isEmpty());
    EXPECT_EQ(undo->count(), 0);
}

TEST_F(FacesModel, ResetDetectsAfreshAndDropsAFaceUnderCreationSilently) {
    doc.platform.facesAfterReset = {faceRecord(5, {300, 300}, {340, 300})};
    model->startFaceCreation();
    log->take();
    model->reset();
    // No delete is sent for -11; the list signal alone tells the views to rebuild. The adding flag
    // survives, so the user is still in creation mode.
    EXPECT_EQ(log->take(), (QStringList{"list", "updated [5]"}));
    EXPECT_EQ(doc.platform.calls, QStringList{"reset"});
    EXPECT_TRUE(doc.platform.busyCursorSeen);
    EXPECT_EQ(shownIds(), QList<int>{5});
    EXPECT_TRUE(model->isAddingFaces());

    // The next eye click starts the lost face again under its id.
    EXPECT_EQ(model->addEye({100, 100}), 0);
    EXPECT_EQ(model->face(-11).currentFace.leftEye.x, 100);

    LmvImage unloaded(QStringLiteral("none.jpg"));
    SFBFacesModel none(&unloaded);
    SignalLog noneLog(&none);
    none.reset();
    EXPECT_EQ(noneLog.take(), (QStringList{"list", "updated []"}));
}

TEST_F(FacesModel, WithoutAPlatformAStoredFaceEditIsRefused) {
    // The platform goes away after the faces were loaded. They stay in the model, but a commit has
    // nobody to accept it, so the edit snaps back to x = 100 and the finished creation is dropped.
    doc.image->setPlatform(nullptr);
    model->startFaceEdit(1);
    model->moveEye(1, true, {90, 100});
    model->endFaceEdit(1);
    EXPECT_EQ(model->face(1).currentFace.leftEye.x, 100);
    model->startFaceCreation();
    model->addEye({250, 100});
    model->addEye({290, 100});
    model->endFaceCreation(-11, true);
    EXPECT_EQ(shownIds(), (QList<int>{1, 2, 3}));
}

TEST_F(FacesModel, UnknownIdsAreIgnored) {
    model->startFaceEdit(77);
    model->moveEye(77, true, {1, 1});
    model->endFaceEdit(77);
    EXPECT_TRUE(log->take().isEmpty());
    // An unknown id gives an empty face, so callers test isEmpty() and need no separate lookup.
    const SFBFace none = model->face(12345);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FALSE(none.isValid());
}

TEST_F(FacesModel, ACropShowsOnlyFacesWithAnEyeInsideIt) {
    ImageModel geometry;
    geometry.setSize(QSize(300, 200), QSize(600, 400));
    model->setImageModel(&geometry);
    EXPECT_EQ(shownIds(), (QList<int>{1, 2, 3}));  // no crop yet
    log->take();

    // The crop is a fraction of the second size given above: 0.5 x 600 = 300. Face 2 has its eyes
    // at 400 and 440 and drops out; face 3, at 250 and 290, stays. Only the view changes, so no
    // update goes out by itself.
    geometry.setCrop(QRectF(0, 0, 0.5, 1));  // the left half, x 0..300 included
    EXPECT_EQ(log->take(), QStringList{"list"});
    EXPECT_EQ(shownIds(), (QList<int>{1, 3}));
    model->loadFromPlatform();
    // The filter applies to the document's update as well: a load under a crop leaves face 2 out
    // of it.
    EXPECT_EQ(log->take(), (QStringList{"list", "updated [1,3]"}));

    // A face whose left eye lies on the crop's edge is shown.
    model->startFaceEdit(2);
    // The edit has not ended, so the filter must look at the current record. The face comes into
    // view during the drag, with x = 300 exactly on the edge and the other eye still outside.
    model->moveEye(2, true, {300, 100});
    EXPECT_EQ(shownIds(), (QList<int>{1, 2, 3}));
}

TEST_F(FacesModel, TheGeometryModelIsFollowedUntilReplacedOrDestroyed) {
    auto first = std::make_unique<ImageModel>();
    ImageModel second;
    model->setImageModel(first.get());
    model->setImageModel(&second);
    log->take();
    // The first geometry model is still alive here, so silence shows that its signal was
    // disconnected when the second one took over.
    first->setCrop(QRectF(0, 0, 0.5, 1));
    EXPECT_TRUE(log->take().isEmpty());
    second.setCrop(QRectF(0, 0, 0.5, 1));
    EXPECT_EQ(log->take(), QStringList{"list"});

    auto third = std::make_unique<ImageModel>();
    model->setImageModel(third.get());
    // Destroys the geometry model while it is in use. The faces model must forget the pointer, and
    // without geometry there is no crop, so the three faces are shown again.
    third.reset();
    EXPECT_EQ(model->imageModel(), nullptr);
    EXPECT_EQ(shownIds(), (QList<int>{1, 2, 3}));
}

}  // namespace
