// TransformModel: the mirroring and turning of a crop record, and the transform that shows the
// photograph mirrored first and turned second.
#ifndef KESTRUM_TRANSFORMMODEL_H
#define KESTRUM_TRANSFORMMODEL_H

#include <QTransform>

#include "CropSettings.h"

class TransformModel {
public:
    TransformModel() = default;
    explicit TransformModel(const CropSettings& settings);

    // While the rotation lies strictly between 0 and 180 degrees a flip acts on the other axis.
    void flipH();
    void flipV();
    // Adds to the rotation and keeps it within -360..360 degrees.
    void rotate(float degrees);
    void setAngle45(float degrees) { m_angle45 = degrees; }

    bool isFlipH() const { return m_flipH; }
    bool isFlipV() const { return m_flipV; }
    float rotationAngle() const { return m_rotation; }
    float rotationAngle45() const { return m_angle45; }

    QTransform getTransformation(bool withAngle45) const;
    QTransform getRotationMatrix(bool withAngle45) const;
    LMVCropSettings getLMVCropSettings() const;

private:
    bool m_flipH = false;
    bool m_flipV = false;
    float m_rotation = 0;
    float m_angle45 = 0;
    QTransform m_mirrorH = QTransform::fromScale(-1, 1);
    QTransform m_mirrorV = QTransform::fromScale(1, -1);
};

#endif
