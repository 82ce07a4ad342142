/*
 * Turns a crop record and two image sizes into display geometry; both setters run recompute before
 * they emit, so receivers read the new values.
 */
#include "ImageModel.h"

ImageModel::ImageModel(QObject* parent) : QObject(parent) {}

void ImageModel::applyCrop(const CropSettings& settings) {
    m_crop = settings;
    recompute();
    emit requestCropChange();
}

void ImageModel::setSize(QSize lowRes, QSize fullRes) {
    if (lowRes == m_lowRes && fullRes == m_fullRes)
        return;
    m_lowRes = lowRes;
    m_fullRes = fullRes;
    recompute();
    emit requestTransformChange();
    emit requestCropChange();
}

void ImageModel::recompute() {
    const double w = m_lowRes.width() > 0 ? m_lowRes.width() : 0;
    const double h = m_lowRes.height() > 0 ? m_lowRes.height() : 0;
    // Flips first, then the turn about the image centre; the result is moved back to the
    // origin so its bounding box starts at (0, 0).
    QTransform t;
    // Qt applies the last added step first: centre to origin, flip, turn, centre back.
    t.translate(w / 2, h / 2);
    t.rotate(m_crop.rotation + m_crop.angle45);
    t.scale(m_crop.flipX ? -1 : 1, m_crop.flipY ? -1 : 1);
    t.translate(-w / 2, -h / 2);
    const QRectF bounds = t.mapRect(QRectF(0, 0, w, h));
    // A 600 x 400 preview turned by 90 degrees has its bounds at (100, -100); this moves them to
    // (0, 0).
    t *= QTransform::fromTranslate(-bounds.left(), -bounds.top());
    m_transform = t;
    m_viewTransform = QTransform();
    const QRectF& r = m_crop.cropRect;
    m_cropRectLowRes = QRectF(r.x() * bounds.width(), r.y() * bounds.height(),
                              r.width() * bounds.width(), r.height() * bounds.height());
}
