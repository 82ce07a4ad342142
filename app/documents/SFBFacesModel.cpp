/*
 * Keeps the editable faces in a map by id, between the view and the image's platform. A face has a
 * working and a committed state: moveEye changes the first, and endFaceEdit either commits it or
 * falls back to the second. A new face lives under a temporary negative id from startFaceCreation
 * through two addEye calls to endFaceCreation, which swaps it for the platform's record. Deletion
 * goes to the platform first, then leaves an undo command that works through restoreFace and
 * dropFace. Changes to the stored set end in announceFaces, which tells the document.
 */
#include "SFBFacesModel.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QUndoCommand>
#include <cstring>

#include "LmvImage.h"
#include "QLMVPlatform.h"

namespace {

// The point (0, 0) stands for an eye not yet placed, which is what zeroFace yields.
bool isPlaced(const LMV_POINT& p) {
    return p.x != 0 || p.y != 0;
}

QRectF rectOf(const LMV_FACE& f) {
    return QRectF(f.rect.x, f.rect.y, f.rect.width, f.rect.height);
}

LMV_FACE zeroFace() {
    LMV_FACE f;
    std::memset(&f, 0, sizeof f);
    return f;
}

// The platform re-analyses faces on the calling thread: a busy cursor meanwhile.
class BusyCursor {
public:
    // The cast gives null when the application has no GUI, and the cursor is then left alone. The
    // result is remembered so that each override is matched by one restore.
    BusyCursor() : m_shown(qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (m_shown) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~BusyCursor() {
        if (m_shown) QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool m_shown;
};

}  // namespace

// Undoes and redoes a face the user deleted; the deletion itself was done by deleteFace.
class DeleteFaceCommand : public QUndoCommand {
public:
    DeleteFaceCommand(SFBFacesModel* model, const SFBFace& face) : m_model(model), m_face(face) {}
    void undo() override {
        if (m_model) m_model->restoreFace(m_face);
    }
    void redo() override {
        // QUndoStack::push calls redo at once, when deleteFace has already dropped the face. Only
        // later redos have work to do.
        if (m_skipFirstRedo) {
            m_skipFirstRedo = false;
            return;
        }
        if (m_model) m_model->dropFace(m_face.id);
    }

private:
    // The undo stack may outlive the model; the pointer then turns null and the command does
    // nothing.
    QPointer<SFBFacesModel> m_model;
    SFBFace m_face;
    bool m_skipFirstRedo = true;
};

SFBFace::SFBFace() : currentFace(zeroFace()), committedFace(zeroFace()) {}

bool SFBFace::isValid() const {
    return isPlaced(currentFace.leftEye) && isPlaced(currentFace.rightEye);
}

SFBFacesModel::SFBFacesModel(LmvImage* image, QObject* parent) : QObject(parent), m_image(image) {
    // Queued connections need these types registered by name. The static initializer does it once
    // for all models.
    static const bool registered = [] {
        qRegisterMetaType<SFBFace>("SFBFace");
        qRegisterMetaType<LMV_POINT>("LMV_POINT");
        qRegisterMetaType<LMV_FACE>("LMV_FACE");
        qRegisterMetaType<QList<LMV_FACE>>("QList<LMV_FACE>");
        return true;
    }();
    Q_UNUSED(registered)
    loadFromPlatform();
}

QLMVPlatform* SFBFacesModel::platform() const {
    return m_image ? m_image->platform() : nullptr;
}

void SFBFacesModel::setImageModel(ImageModel* model) {
    if (m_imageModel == model) return;
    for (const QMetaObject::Connection& c : m_imageModelConnections) disconnect(c);
    m_imageModelConnections.clear();
    m_imageModel = model;
    if (!model) return;
    // The image model isn't owned. When it is destroyed the pointer is cleared, and getShownFaces
    // goes back to returning all faces.
    m_imageModelConnections << connect(model, &QObject::destroyed, this,
                                       [this] { m_imageModel = nullptr; });
    // A new crop changes which faces are shown, so listeners are asked to read the list again.
    m_imageModelConnections << connect(model, &ImageModel::requestCropChange, this,
                                       &SFBFacesModel::requestFacelistChange);
}

void SFBFacesModel::loadFromPlatform() {
    QLMVPlatform* p = platform();
    LMV_FACE* list = nullptr;
    int count = 0;
    // The platform detected its faces unless the document gave them (or gave none).
    const GivenFaces given = m_image ? m_image->givenSfbFaces() : GivenFaces();
    // The platform's faces can serve as the reference for "as detected" only if the document
    // supplied neither a list nor the statement that there are none.
    m_detectedKnown = given.list.isEmpty() && !given.none;
    m_removedAll = given.none;
    m_detected.clear();
    // A result of 0 means success. On failure nothing is inserted, but both announcements below
    // still go out. Faces already in the map stay, which is why reset clears it first.
    if (p && p->getFaceList(&list, &count) == 0 && count > 0 && list) {
        for (int i = 0; i < count; ++i) {
            SFBFace face;
            face.currentFace = face.committedFace = list[i];
            face.stored = true;
            face.id = int(list[i].id);
            m_faces.insert(face.id, face);
            if (m_detectedKnown) m_detected.insert(face.id, face.committedFace);
        }
    }
    emit requestFacelistChange();
    announceFaces();
}

void SFBFacesModel::reset() {
    // This also drops a face under manual creation, while m_addingFaces stays set; addEye then
    // starts that face again.
    m_faces.clear();
    // Detected afresh: what the document held before no longer counts.
    if (m_image) m_image->setSFBFacesState(false, true);
    if (QLMVPlatform* p = platform()) {
        BusyCursor busy;
        p->ResetFaces();
    }
    loadFromPlatform();
}

QList<SFBFace> SFBFacesModel::getShownFaces() const {
    // QMap returns its values in ascending key order, which puts the negative temporary ids first.
    if (!m_imageModel || !m_imageModel->hasCrop()) return m_faces.values();
    const QTransform view = m_imageModel->viewTransform();
    const QRectF crop = m_imageModel->cropRectFullRes();
    QList<SFBFace> shown;
    for (const SFBFace& face : m_faces) {
        const LMV_FACE& f = face.currentFace;
        // The eyes are mapped through the view transform before they are compared with the crop
        // rectangle. One eye inside is enough.
        if (crop.contains(view.map(QPointF(f.leftEye.x, f.leftEye.y))) ||
            crop.contains(view.map(QPointF(f.rightEye.x, f.rightEye.y))))
            shown << face;
    }
    return shown;
}

QList<LMV_FACE> SFBFacesModel::visibleLMVFaces() const {
    QList<LMV_FACE> out;
    for (const SFBFace& face : getShownFaces()) {
        // Faces are chosen by their current eyes but handed out in their committed state, so a
        // drag in progress doesn't leak uncommitted positions.
        const LMV_FACE& c = face.committedFace;
        LMV_FACE f = zeroFace();
        f.id = c.id;
        f.rect = c.rect;
        f.angle = c.angle;
        f.leftEye = c.leftEye;
        f.rightEye = c.rightEye;
        out << f;
    }
    return out;
}

void SFBFacesModel::announceFaces() {
    // Only stored faces count: one under manual creation is not yet the document's.
    QMap<int, LMV_FACE> stored;
    for (const SFBFace& face : m_faces)
        if (face.stored) stored.insert(face.id, face.committedFace);
    // A stored face, such as one brought back by undoing the last deletion, cancels the "removed
    // all" state.
    if (!stored.isEmpty()) m_removedAll = false;
    // The faces as detected, whatever was added and removed meanwhile: the document keeps no
    // list, and loads and saves find them as for a photograph never edited.
    bool asDetected = m_detectedKnown && stored.size() == m_detected.size();
    // With equal counts, finding each stored id among the detected ones proves the sets equal.
    // With 1 and 2 detected, deleting 2 gives counts 1 and 2, so false; undoing that gives true
    // again if the eyes match. Rectangle and angle aren't compared, since moveEye updates them
    // along with the eyes.
    for (auto it = stored.cbegin(); asDetected && it != stored.cend(); ++it) {
        const auto d = m_detected.constFind(it.key());
        asDetected = d != m_detected.cend() && d->leftEye.x == it->leftEye.x &&
                     d->leftEye.y == it->leftEye.y && d->rightEye.x == it->rightEye.x &&
                     d->rightEye.y == it->rightEye.y;
    }
    // The document's state is set before facesUpdated, so slots of that signal find it up to date.
    if (m_image) m_image->setSFBFacesState(m_removedAll && stored.isEmpty(), asDetected);
    emit facesUpdated(visibleLMVFaces());
}

SFBFace SFBFacesModel::face(int id) const {
    return m_faces.value(id, SFBFace());
}

void SFBFacesModel::startFaceEdit(int faceId) {
    auto it = m_faces.find(faceId);
    if (it != m_faces.end()) it->editing = true;
}

void SFBFacesModel::moveEye(int faceId, bool isLeft, LMV_POINT newPos) {
    auto it = m_faces.find(faceId);
    if (it == m_faces.end()) return;
    LMV_FACE& f = it->currentFace;
    (isLeft ? f.leftEye : f.rightEye) = newPos;
    // Rectangle and angle are updated only once both eyes are placed; after the first click of a
    // creation they stay zero. The platform isn't told of the move until endFaceEdit.
    if (isPlaced(f.leftEye) && isPlaced(f.rightEye)) QLMVPlatform::updateFaceRectAndAngle(&f);
    emit requestFaceChange(*it);
}

void SFBFacesModel::endFaceEdit(int faceId) {
    auto it = m_faces.find(faceId);
    if (it == m_faces.end()) return;
    const QRectF rect = rectOf(it->currentFace);
    bool conflict = false;
    // Faces hidden by the crop count as well. Rectangles that merely touch don't intersect, nor
    // does the empty rectangle of a face still lacking an eye.
    for (auto other = m_faces.cbegin(); other != m_faces.cend() && !conflict; ++other)
        conflict = other.key() != faceId && rect.intersects(rectOf(other->currentFace));
    bool commit = !conflict;
    // A negative id belongs to a face under manual creation, which the platform doesn't hold yet,
    // so it is committed here alone. For other faces a missing platform or a nonzero result
    // refuses the edit.
    if (commit && faceId >= 0) {
        QLMVPlatform* p = platform();
        commit = false;
        if (p) {
            BusyCursor busy;
            commit = p->replaceFace(&it->currentFace) == 0;
        }
    }
    if (commit)
        it->committedFace = it->currentFace;
    else
        it->currentFace = it->committedFace;
    it->editing = false;
    emit requestFaceChange(*it);
    announceFaces();
}

void SFBFacesModel::startFaceCreation() {
    // Counting down from -10 gives -11, then -12, and so never meets -1, the id of the empty face.
    // In the unsigned record field -11 is stored as 4294967285, which converts back to -11.
    const int id = --m_temporaryIdCounter;
    SFBFace face;
    face.editing = true;
    face.id = id;
    // The record carries the temporary id too, so the document sees the face under it.
    face.currentFace.id = face.committedFace.id = uint32_t(id);
    m_faces.insert(id, face);
    m_currentlyAddedFaceId = id;
    m_addingFaces = true;
    emit requestFaceCreationChange(true);
    emit requestFaceAdd(face);
}

ushort SFBFacesModel::addEye(LMV_POINT pos) {
    if (!m_addingFaces) return 2;
    const QPointF at(pos.x, pos.y);
    // A click inside another face's rectangle is refused, including a face the crop hides.
    for (auto it = m_faces.cbegin(); it != m_faces.cend(); ++it)
        if (it.key() != m_currentlyAddedFaceId && rectOf(it->currentFace).contains(at)) return 2;
    auto it = m_faces.find(m_currentlyAddedFaceId);
    if (it == m_faces.end()) {
        // The face went away meanwhile (a reset): start it again under the same id.
        SFBFace face;
        face.editing = true;
        face.id = m_currentlyAddedFaceId;
        face.currentFace.id = face.committedFace.id = uint32_t(face.id);
        it = m_faces.insert(face.id, face);
    }
    // The left eye is filled first: the first accepted click returns 0, the second 1, and a
    // further one 2.
    if (!isPlaced(it->currentFace.leftEye)) {
        moveEye(m_currentlyAddedFaceId, true, pos);
        return 0;
    }
    if (!isPlaced(it->currentFace.rightEye)) {
        moveEye(m_currentlyAddedFaceId, false, pos);
        return 1;
    }
    return 2;
}

void SFBFacesModel::endFaceCreation(int faceId, bool accept) {
    auto it = m_faces.find(faceId);
    if (it == m_faces.end()) return;
    // Cleared before the signal, so that slots asking isAddingFaces get the new answer.
    m_addingFaces = false;
    emit requestFaceCreationChange(false);
    if (accept) {
        // The platform works on a copy. Its id is read back after the call and becomes the key of
        // the stored face.
        LMV_FACE record = it->currentFace;
        QLMVPlatform* p = platform();
        int result = -1;
        if (p) {
            BusyCursor busy;
            result = p->addFaces(&record, 1);
        }
        if (result == 0) {
            SFBFace added;
            added.currentFace = added.committedFace = record;
            added.stored = true;
            added.id = int(record.id);
            m_faces.insert(added.id, added);
            emit requestFaceAdd(added);
        }
    }
    // The temporary entry goes whether the face was accepted, refused or cancelled. After success
    // its replacement has already been announced, so listeners see the add before the delete.
    m_faces.remove(faceId);
    emit requestFaceDelete(faceId);
    announceFaces();
}

// Changes the model alone. For a stored face dropFace calls this after the platform has let it go.
void SFBFacesModel::removeFace(int faceId) {
    m_faces.remove(faceId);
    emit requestFaceDelete(faceId);
    // The document's corrections must stop using the face too.
    announceFaces();
}

bool SFBFacesModel::deleteFace(int faceId) {
    // The copy is taken before the drop, because the undo command needs the committed state
    // afterwards.
    const SFBFace face = m_faces.value(faceId, SFBFace());
    // Refuses an unknown id, a face under creation and one whose eyes are being dragged.
    if (face.isEmpty() || !face.stored || face.editing) return false;
    if (!dropFace(faceId)) return false;
    // PushNew keeps each deletion a separate undo step.
    if (m_image) emit m_image->stateChanged(new DeleteFaceCommand(this, face), PushNew);
    return true;
}

bool SFBFacesModel::dropFace(int faceId) {
    QLMVPlatform* p = platform();
    if (!p || !m_faces.contains(faceId)) return false;
    {
        // The inner block restores the cursor before any signal goes out.
        BusyCursor busy;
        if (p->removeFace(uint32_t(faceId)) != 0) return false;
    }
    // With the last face gone, the document's empty list means no face, not "detect again".
    int stored = 0;
    for (const SFBFace& face : m_faces) stored += face.stored ? 1 : 0;
    // Counted while the face is still in the map, so 1 means the last stored face is going. It
    // must be set before removeFace, whose announceFaces call reads it.
    m_removedAll = stored == 1;
    removeFace(faceId);
    return true;
}

bool SFBFacesModel::restoreFace(const SFBFace& face) {
    QLMVPlatform* p = platform();
    // An id already in the map is refused, so an existing face isn't overwritten.
    if (!p || m_faces.contains(face.id)) return false;
    {
        BusyCursor busy;
        if (p->restoreFace(&face.committedFace) != 0) return false;
    }
    SFBFace back = face;
    // The face returns in its committed state under its old id, which lets announceFaces recognise
    // it as a detected one.
    back.currentFace = back.committedFace;
    back.editing = false;
    m_faces.insert(back.id, back);
    emit requestFaceAdd(back);
    announceFaces();
    return true;
}
