// ImageModel: the display geometry of one photograph: the preview and full-resolution sizes,
// the flips, quarter turns and straightening of its crop record as transforms, and the crop
// rectangle in both resolutions. View space is image space mapped by the view transform: the
// turned image with its bounding box at the origin, one unit per full-resolution pixel.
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

    QRectF cropRectFullRes() const { return m_cropRectFullRes; }
    QRectF cropRectLowRes() const { return m_cropRectLowRes; }
    QTransform viewTransform() const { return m_viewTransform; }
    QTransform transform() const { return m_transform; }
    bool hasCrop() const { return m_crop.width() > 0 && m_crop.height() > 0; }

    void applyCrop(const CropSettings& settings);
    void calcViewTransform();
    void calcCroppedSizes();

public slots:
    void setCrop(QRectF cropRect);
    void setTransform(QTransform transform);
    void setSize(QSize lowRes, QSize fullRes);

signals:
    void requestCropChange();
    void requestTransformChange();

private:
    QRectF cropRectFor(double w, double h) const;

    float m_angle45 = 0;
    QTransform m_cropTransform;
    QTransform m_transform;
    QTransform m_viewTransform;
    QRectF m_crop;
    QRectF m_cropRectLowRes;
    QRectF m_cropRectFullRes;
    QSize m_lowRes{-1, -1};
    QSize m_fullRes{-1, -1};
};

#endif
