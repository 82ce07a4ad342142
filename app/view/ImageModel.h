// ImageModel: display geometry of one image: the sizes of its preview and full-resolution
// image, the image transform of its crop record (flips, rotation, straightening), the view
// transform and the crop rectangle on the preview.
#ifndef KESTRUM_IMAGEMODEL_H
#define KESTRUM_IMAGEMODEL_H

#include <QObject>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include "CropSettings.h"

class ImageModel : public QObject {
    Q_OBJECT
public:
    explicit ImageModel(QObject* parent = nullptr);

    void applyCrop(const CropSettings& settings);
    const CropSettings& cropSettings() const { return m_crop; }
    // The crop rectangle in pixels of the turned preview.
    QRectF cropRectLowRes() const { return m_cropRectLowRes; }
    QTransform transform() const { return m_transform; }
    QTransform viewTransform() const { return m_viewTransform; }
    QSize lowResSize() const { return m_lowRes; }
    QSize fullResSize() const { return m_fullRes; }

public slots:
    void setSize(QSize lowRes, QSize fullRes);

signals:
    void requestCropChange();
    void requestTransformChange();

private:
    void recompute();

    CropSettings m_crop;
    QSize m_lowRes;
    QSize m_fullRes;
    QTransform m_transform;
    QTransform m_viewTransform;
    QRectF m_cropRectLowRes;
};

#endif
