/*
 * Keeps an image pointer and a guarded, replaceable pointer to its display model.
 */
#include "SFBFacesModel.h"

SFBFacesModel::SFBFacesModel(LmvImage* image, QObject* parent) : QObject(parent), m_image(image) {}

void SFBFacesModel::setImageModel(ImageModel* model) {
    if (m_imageModel == model)
        return;
    m_imageModel = model;
}
