/*
 * Turns the two image sizes and the crop record into a view transform and into crop rectangles for
 * both resolutions. Setters recalculate the derived values first and signal afterwards, so a
 * handler reads finished results. Crops are stored as fractions of the turned image and scaled to
 * pixels for each resolution.
 */
#include "ImageModel.h"

#include <cmath>

#include "TransformModel.h"

ImageModel::ImageModel(QObject* parent) : QObject(parent) {}

void ImageModel::applyCrop(const CropSettings& settings) {
    const TransformModel model(settings);
    m_angle45 = model.rotationAngle45();
    m_cropTransform = model.getTransformation(false);
    setTransform(model.getTransformation(true));
    m_crop = settings.cropRect;
    // Needed even after setTransform, which returns early when the transform is unchanged and has
    // not yet seen the new rectangle.
    calcCroppedSizes();
    emit requestCropChange();
}

void ImageModel::setTransform(QTransform transform) {
    if (transform == m_transform) return;
    m_transform = transform;
    calcViewTransform();
    emit requestTransformChange();
    calcCroppedSizes();
    emit requestCropChange();
}

void ImageModel::setCrop(QRectF cropRect) {
    m_crop = cropRect;
    calcCroppedSizes();
    emit requestCropChange();
}

void ImageModel::setSize(QSize lowRes, QSize fullRes) {
    if (lowRes == m_lowRes && fullRes == m_fullRes) return;
    m_lowRes = lowRes;
    m_fullRes = fullRes;
    calcViewTransform();
    emit requestTransformChange();
    calcCroppedSizes();
    emit requestCropChange();
}

void ImageModel::calcViewTransform() {
    const QRectF bounds = m_transform.mapRect(QRectF(0, 0, m_fullRes.width(), m_fullRes.height()));
    m_viewTransform = m_transform * QTransform::fromTranslate(-bounds.left(), -bounds.top());
}

void ImageModel::calcCroppedSizes() {
    // Until both sizes are known, the previous rectangles are kept.
    if (m_fullRes.width() <= 0 || m_fullRes.height() <= 0 || m_lowRes.width() <= 0 ||
        m_lowRes.height() <= 0)
        return;
    if (hasCrop()) {
        m_cropRectFullRes = cropRectFor(m_fullRes.width(), m_fullRes.height());
        m_cropRectLowRes = cropRectFor(m_lowRes.width(), m_lowRes.height());
        return;
    }
    const auto whole = [this](QSize size) {
        const QRect mapped = m_cropTransform.mapRect(QRect(QPoint(0, 0), size));
        return QRectF(0, 0, mapped.width(), mapped.height());
    };
    m_cropRectFullRes = whole(m_fullRes);
    m_cropRectLowRes = whole(m_lowRes);
}

QRectF ImageModel::cropRectFor(double w, double h) const {
    const QRectF bounds = m_cropTransform.mapRect(QRectF(0, 0, w, h));
    const double bw = bounds.width();
    const double bh = bounds.height();
    QPointF centre((m_crop.x() + 0.5 * m_crop.width()) * bw,
                   (m_crop.y() + 0.5 * m_crop.height()) * bh);
    const QSizeF size(m_crop.width() * bw, m_crop.height() * bh);
    // The stored centre refers to the unstraightened box, but view space starts at the corner of
    // the larger straightened one. For a 100 by 100 image turned by 45 degrees that corner lies at
    // -20.71, so a centre of 50 becomes 70.71.
    if (std::fabs(m_angle45) > 1e-5f) {
        QTransform turn;
        turn.translate(centre.x(), centre.y());
        turn.rotate(double(m_angle45));
        turn.translate(-centre.x(), -centre.y());
        centre -= turn.mapRect(QRectF(0, 0, bw, bh)).topLeft();
    }
    return QRectF(centre.x() - 0.5 * size.width(), centre.y() - 0.5 * size.height(), size.width(),
                  size.height());
}
