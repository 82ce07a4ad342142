// SFBFacesModel: the editable faces of one image. It reads the faces of the image's platform,
// lets the user move their eyes or add a face by two eye clicks, and announces every committed
// change with facesUpdated, which the image document keeps for its corrections.
#ifndef KESTRUM_SFBFACESMODEL_H
#define KESTRUM_SFBFACESMODEL_H

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QMetaType>
#include <QObject>

#include "ImageModel.h"
#include "LMVPlatformTypes.h"

class LmvImage;
class QLMVPlatform;

// One face of the model. Coordinates are full-resolution pixels of the image as loaded.
struct SFBFace {
    SFBFace();

    LMV_FACE currentFace;    // as shown and edited now
    LMV_FACE committedFace;  // the last committed state; a refused edit falls back to it
    bool editing = false;    // an eye drag or a manual creation is in progress
    bool stored = false;     // belongs to the platform's face set
    int id = -1;             // -1: the empty face; below -10: a face under manual creation

    bool isEmpty() const { return id == -1; }
    // Both eyes of the current face are placed.
    bool isValid() const;
};

Q_DECLARE_METATYPE(SFBFace)
Q_DECLARE_METATYPE(LMV_POINT)

class SFBFacesModel : public QObject {
    Q_OBJECT
public:
    SFBFacesModel(LmvImage* image, QObject* parent = nullptr);

    LmvImage* image() const { return m_image; }
    ImageModel* imageModel() const { return m_imageModel; }
    void setImageModel(ImageModel* model);

    // Reads the platform's faces into the model (entries of the same id are overwritten).
    void loadFromPlatform();
    // Drops every face, lets the platform detect faces afresh and reads them again.
    void reset();

    // The shown faces, ascending id (faces under manual creation first).
    QList<SFBFace> faces() const { return getShownFaces(); }
    // With a crop, the faces with an eye inside the crop; else all faces.
    QList<SFBFace> getShownFaces() const;
    // The committed state of the shown faces: id, rectangle, angle and eyes; all else 0.
    QList<LMV_FACE> visibleLMVFaces() const;
    // A copy of the face, or the empty face.
    SFBFace face(int id) const;
    bool isAddingFaces() const { return m_addingFaces; }
    int currentlyAddedFaceId() const { return m_currentlyAddedFaceId; }
    QLMVPlatform* platform() const;

public slots:
    void startFaceEdit(int faceId);
    void moveEye(int faceId, bool isLeft, LMV_POINT newPos);
    void endFaceEdit(int faceId);
    void startFaceCreation();
    // 0: the left eye was placed, 1: the right eye, 2: refused.
    ushort addEye(LMV_POINT pos);
    void endFaceCreation(int faceId, bool accept);
    void removeFace(int faceId);
    // The user drops a stored face: the platform forgets it too, as one step of the image's
    // undo stack. False when the platform refuses.
    bool deleteFace(int faceId);

signals:
    void requestFacelistChange();
    void requestFaceChange(SFBFace face);
    void requestFaceAdd(SFBFace face);
    void requestFaceDelete(int faceId);
    void requestFaceCreationChange(bool isCreating);
    void facesUpdated(QList<LMV_FACE> faces);

private:
    friend class DeleteFaceCommand;
    bool dropFace(int faceId);
    bool restoreFace(const SFBFace& face);
    // Hands the document its faces (facesUpdated) and tells it whether loads and saves are to
    // take none (the user removed every one) or to detect them (they are the detected ones).
    void announceFaces();

    LmvImage* m_image;
    ImageModel* m_imageModel = nullptr;
    QMap<int, SFBFace> m_faces;
    QMap<int, LMV_FACE> m_detected;  // the platform's own detection, when m_detectedKnown
    bool m_detectedKnown = false;
    bool m_removedAll = false;  // the user removed every face
    bool m_addingFaces = false;
    int m_currentlyAddedFaceId = -1;
    int m_temporaryIdCounter = -10;
    QList<QMetaObject::Connection> m_imageModelConnections;
};

#endif
