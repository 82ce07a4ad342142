// TransformModel: the mirroring, quarter-turn rotation and straightening angle of a photograph,
// and the QTransform with which it is shown (mirrored first, turned second).
#ifndef KESTRUM_TRANSFORMMODEL_H
#define KESTRUM_TRANSFORMMODEL_H

#include <QTransform>

#include "CropSettings.h"

class TransformModel {
public:
    TransformModel() = default;
    explicit TransformModel(const CropSettings& settings);

    // Mirror as seen on screen: while the photograph lies turned by a quarter (0 < rotation
    // < 180) the screen's horizontal axis is the photograph's vertical one.
    void flipH();
    void flipV();
    // Adds a; the result stays between -360 and 360 exclusive.
    void rotate(float a);
    void setAngle45(float angle) { m_angle45 = angle; }

    bool isFlipH() const { return m_flipH; }
    bool isFlipV() const { return m_flipV; }
    float rotationAngle() const { return m_rotation; }
    float rotationAngle45() const { return m_angle45; }

    QTransform getTransformation(bool withAngle45) const;
    QTransform getRotationMatrix(bool withAngle45) const;
    // The flips and the rotation, with no crop and no straightening.
    LMVCropSettings getLMVCropSettings() const;

private:
    float angle(bool withAngle45) const;

    bool m_flipH = false;
    bool m_flipV = false;
    float m_rotation = 0;
    float m_angle45 = 0;
    QTransform m_mirrorH = QTransform::fromScale(-1, 1);
    QTransform m_mirrorV = QTransform::fromScale(1, -1);
};

#endif
