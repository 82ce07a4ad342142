// SFBFacesModel: the editable faces of one image, bound to the image's display model.
#ifndef KESTRUM_SFBFACESMODEL_H
#define KESTRUM_SFBFACESMODEL_H

#include <QList>
#include <QObject>
#include <QPointer>

#include "ImageModel.h"
#include "LMVPlatformTypes.h"

class LmvImage;

class SFBFacesModel : public QObject {
    Q_OBJECT
public:
    SFBFacesModel(LmvImage* image, QObject* parent = nullptr);

    LmvImage* image() const { return m_image; }
    ImageModel* imageModel() const { return m_imageModel; }
    void setImageModel(ImageModel* model);
    // Whether a face is being created by hand.
    bool isAddingFaces() const { return m_addingFaces; }

signals:
    void facesUpdated(QList<LMV_FACE> faces);

private:
    LmvImage* m_image;
    QPointer<ImageModel> m_imageModel;
    bool m_addingFaces = false;
};

#endif
