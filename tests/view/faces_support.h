// Shared helpers of the face tests: a platform whose face set, detector records and results the
// test sets, a document bound to it, and a recorder of the faces model's signals.
#ifndef KESTRUM_TESTS_FACES_SUPPORT_H
#define KESTRUM_TESTS_FACES_SUPPORT_H

#include <QCoreApplication>
#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGuiApplication>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ILMVPlatform.h"
#include "LmvImage.h"
#include "ProgramSetup.h"
#include "QLMVPlatform.h"
#include "SFBFacesModel.h"

namespace faces_test {

// The record is zeroed first, so a field not set here reads as zero. The tests give just the id
// and the eye points; the face rectangle and angle are derived from the eyes by the facade's own
// helper, so they agree with what the facade works out for the same eyes.
inline LMV_FACE faceRecord(uint32_t id, LMV_POINT left, LMV_POINT right) {
    LMV_FACE f;
    std::memset(&f, 0, sizeof f);
    f.id = id;
    f.leftEye = left;
    f.rightEye = right;
    QLMVPlatform::updateFaceRectAndAngle(&f);
    return f;
}

// Builds a detector record whose eye boxes are fractions of the face box. A face at (100, 80) of
// 200 x 160 gets its first eye box at 100 + 200/5 = 140, 80 + 160/4 = 120, sized 40 x 20, and its
// second at 100 + 3*200/5 = 220 with the same top and size.
inline LMV_FACE_FD detectorRecord(LMVRECT face, bool eyesClosed, bool smiling) {
    LMV_FACE_FD r;
    std::memset(&r, 0, sizeof r);
    r.face = face;
    r.firstFeature = {face.x + face.width / 5, face.y + face.height / 4, face.width / 5,
                      face.height / 8};
    r.secondFeature = {face.x + 3 * face.width / 5, face.y + face.height / 4, face.width / 5,
                       face.height / 8};
    // The flag is set for closed eyes, not for open ones.
    r.eyeFlag = eyesClosed;
    r.faceFlag = smiling;
    return r;
}

// A loaded platform of a width x height photograph; the face calls work on `faces`.
class FakePlatform : public ILMVPlatform {
public:
    // GetFaceList hands out a pointer into this vector, so a list fetched earlier must not be used
    // after a call that adds, removes or resets faces.
    std::vector<LMV_FACE> faces;
    // ResetFaces copies this set over `faces`. Left empty, a reset removes every face.
    std::vector<LMV_FACE> facesAfterReset;
    std::vector<LMV_FACE_FD> detector;
    // Zero means success. Any other value is returned by the matching call before it touches its
    // out parameters or the face set, which is how a test makes one call fail. ResetFaces has no
    // such switch.
    int listResult = 0, detectorResult = 0, replaceResult = 0, addResult = 0, removeResult = 0;
    int width = 600, height = 400;
    // The changing calls (replace, add, remove, reset) are noted here in order, also when they are
    // set to fail. Reading the lists leaves no entry.
    QStringList calls;
    // Once false it stays false, so a single check at the end of a test covers all the calls
    // before it.
    bool busyCursorSeen = true;  // every blocking face call ran under the busy cursor

    // Gives the size alone: every other field of the transfer is zero, so there are no pixels to
    // read.
    int GetImage(LMVImageTransfer* image, bool, bool) override {
        std::memset(image, 0, sizeof *image);
        image->width = width;
        image->height = height;
        return 0;
    }
    int GetFaceList(LMV_FACE** list, int* count) override {
        // On failure the list and count stay as the caller left them, so a caller has to check the
        // result before reading either.
        if (listResult != 0) return listResult;
        *list = faces.empty() ? nullptr : faces.data();
        *count = int(faces.size());
        return 0;
    }
    int GetFaceListFD(LMV_FACE_FD** list, int* count) override {
        if (detectorResult != 0) return detectorResult;
        *list = detector.empty() ? nullptr : detector.data();
        *count = int(detector.size());
        return 0;
    }
    // Overwrites the record that has the same id. An id that is not in the set changes nothing and
    // still returns 0, unlike RemoveFace, which answers -1 for it.
    int ReplaceFace(const LMV_FACE* face) override {
        blocking(QStringLiteral("replace %1").arg(face->id));
        if (replaceResult != 0) return replaceResult;
        for (LMV_FACE& f : faces)
            if (f.id == face->id) f = *face;
        return 0;
    }
    // The log entry reads the first record before the count is looked at, so the list must hold at
    // least one face. Adding several faces in one call logs the first id alone. Ids already in the
    // set are not refused.
    int AddFaces(const LMV_FACE* list, int count) override {
        blocking(QStringLiteral("add %1").arg(list->id));
        if (addResult != 0) return addResult;
        faces.insert(faces.end(), list, list + count);
        return 0;
    }
    int RemoveFace(uint32_t id) override {
        blocking(QStringLiteral("remove %1").arg(id));
        if (removeResult != 0) return removeResult;
        for (auto it = faces.begin(); it != faces.end(); ++it)
            if (it->id == id) {
                // Erasing invalidates the iterator, so the loop has to end here; just the first
                // face with this id goes.
                faces.erase(it);
                return 0;
            }
        return -1;
    }
    int ResetFaces() override {
        blocking(QStringLiteral("reset"));
        faces = facesAfterReset;
        return 0;
    }
    int GetImageProperties(bool*, std::string*, std::string*, int* w, int* h, int*, float*, float*,
                           float*, float*) override {
        // Either size pointer may be null. The remaining out parameters are left untouched.
        if (w) *w = width;
        if (h) *h = height;
        return 0;
    }

    // From here on the overrides exist to make the class concrete. Those with a status result
    // return -1, so a face test that strays into loading, correcting or exporting sees a failure
    // and not an empty success.
    int LoadImageFromPath(const char*, LMVParamsStack*, int, float*, void*, LMVRAWParams*,
                          ILMVAIEngine*) override {
        return -1;
    }
    int LoadImageFromPhotoshop(void*, LMVParamsStack*, int, float*, bool, const char*,
                               ILMVAIEngine*) override {
        return -1;
    }
    int ApplyCorrection(LMVParamsStack*, LMVDetector*, bool) override { return -1; }
    int ApplyCorrectionFullAsync(LMVParamsStack*, LMVPlatformProgressCallback, void*,
                                 LMVDetector*) override {
        return -1;
    }
    int ApplyPhotoshopColorCorrection(bool) override { return -1; }
    int CopyImageResizedForAI(LMVImageTransfer*, bool, int, bool) override { return -1; }
    int ProcessImageFromPath(const char*, const char*, LMVParamsStack*, bool, LMVSaveSettings*,
                             LMVCropSettings*, bool, const char*, LMVImageTransfer*,
                             LMVPlatformProgressCallback, void*, int, int, void*, LMVRAWParams*,
                             ILMVAIEngine*, LMVDetector*) override {
        return -1;
    }
    int ProcessImageForPhotoshop(void*, LMVParamsStack*, bool, int, const char*,
                                 ILMVAIEngine*) override {
        return -1;
    }
    std::vector<std::string> GetListOfLuts() override { return {}; }
    int GetHistogram(LMV_HISTOGRAM*, LMVCropSettings*, bool, int) override { return -1; }
    int CreateThumbnail(const char*, int, LMVImageTransfer*, int*, void*) override { return -1; }
    int CreateMask(LMVImageTransfer*, LMVImageTransfer*, LMVParamsStack*, int, int, float, int,
                   int) override {
        return -1;
    }
    int ReleaseThumbnail(LMVImageTransfer*) override { return -1; }
    int GetFinishingLut(LMV_HISTOGRAM*, LMVParams*, int, int, int, int) override { return -1; }
    int GetImageFingerprint(std::string*) override { return -1; }
    int toLowRes() override { return -1; }
    void setSingleThreaded(bool) override {}
    void setProcessingDelegate(void*) override {}
    void* processingDelegate() override { return nullptr; }
    int GetAutoSkintoneParameters(int, int*, int*) override { return -1; }
    void setCustomMask(LMVImageTransfer, LMVImageTransfer) override {}
    void setDetectionFacemesh(int, float*, float*, int*) override {}
    void setAIEngines(ILMVAIEngine*, ILMVAIEngine*, ILMVAIEngine*, ILMVAIEngine*, ILMVAIEngine*,
                      ILMVAIEngine*) override {}
    void Release() override {}

private:
    // Called at the start of each changing call, before its result is decided, so the cursor is
    // sampled while the caller is still waiting.
    void blocking(const QString& call) {
        calls << call;
        const QCursor* cursor = QGuiApplication::overrideCursor();
        // overrideCursor() returns null when no override is active, hence the test before shape().
        // The old value comes first in the chain, which keeps an earlier miss.
        busyCursorSeen = busyCursorSeen && cursor && cursor->shape() == Qt::WaitCursor;
    }
};

// A document bound to a fake platform through the real facade.
template <class Platform>
struct FakeDocumentOn {
    FakeDocumentOn()
        : facade(&platform, true, platformSetupFromEnvironment()),
          image(new LmvImage(QStringLiteral("faces.jpg"))) {
        image->setPlatform(&facade);
    }
    // The shared document can outlive this struct when a test or a model holds another reference,
    // so its pointer to the facade is cleared before the facade is destroyed.
    ~FakeDocumentOn() { image->setPlatform(nullptr); }
    // The order of these members matters: the platform is built before the facade that takes its
    // address, and destruction runs backwards, so the facade goes before the platform.
    Platform platform;
    QLMVPlatform facade;
    SharedLmvImage image;
};
using FakeDocument = FakeDocumentOn<FakePlatform>;

// The model's signals as text, in the order emitted.
class SignalLog : public QObject {
public:
    // Each connection has the log as its context object, so they end with the log even if the
    // model lives on.
    explicit SignalLog(SFBFacesModel* model) {
        connect(model, &SFBFacesModel::requestFacelistChange, this, [this] { log << "list"; });
        connect(model, &SFBFacesModel::requestFaceChange, this,
                [this](const SFBFace& f) { log << QStringLiteral("change %1").arg(f.id); });
        connect(model, &SFBFacesModel::requestFaceAdd, this,
                [this](const SFBFace& f) { log << QStringLiteral("add %1").arg(f.id); });
        connect(model, &SFBFacesModel::requestFaceDelete, this,
                [this](int id) { log << QStringLiteral("delete %1").arg(id); });
        connect(model, &SFBFacesModel::requestFaceCreationChange, this,
                [this](bool on) { log << QStringLiteral("creating %1").arg(on ? "on" : "off"); });
        connect(model, &SFBFacesModel::facesUpdated, this, [this](const QList<LMV_FACE>& faces) {
            QStringList ids;
            for (const LMV_FACE& f : faces) ids << QString::number(int(f.id));
            // Ids 3 and 5 give "updated [3,5]" and an empty set gives "updated []", so an update
            // without faces still shows in the log.
            log << QStringLiteral("updated [%1]").arg(ids.join(','));
            // The text carries ids alone; the full records are kept for tests that check eye
            // points or rectangles.
            lastUpdate = faces;
        });
    }
    // Returns the entries since the last call and empties the log, so each check sees just the
    // signals of its own step. lastUpdate is not cleared.
    QStringList take() {
        const QStringList out = log;
        log.clear();
        return out;
    }
    QStringList log;
    QList<LMV_FACE> lastUpdate;
};

// A left-button mouse event at a scene position, sent to the scene as a view would.
inline void send(QGraphicsScene& scene, QEvent::Type type, QPointF at) {
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(at);
    event.setScreenPos(at.toPoint());
    // Set to the current position for moves and releases too, so an item cannot learn the start of
    // a drag from it; it has to remember the press itself.
    event.setButtonDownScenePos(Qt::LeftButton, at);
    // Qt separates the button that caused an event from those held during it. A move is caused by
    // none while the left one is held; a release is caused by the left one, after which none is
    // held.
    event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    QCoreApplication::sendEvent(&scene, &event);
}

}  // namespace faces_test

#endif
