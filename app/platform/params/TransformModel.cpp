/*
 * Builds the display transform from two mirror flags, a rotation and a straightening angle. The
 * flags are applied before the rotation, so a flip asked for on a turned photograph may have to
 * toggle the other flag.
 */
#include "TransformModel.h"

TransformModel::TransformModel(const CropSettings& settings) {
    // The flips come before the rotation: while the angle is still 0, each setting lands on its
    // own flag.
    if (settings.flipX) flipH();
    if (settings.flipY) flipV();
    rotate(float(settings.rotation));
    m_angle45 = float(settings.angle45);
}

void TransformModel::flipH() {
    if (m_rotation > 0 && m_rotation < 180)
        m_flipV = !m_flipV;
    else
        m_flipH = !m_flipH;
}

void TransformModel::flipV() {
    if (m_rotation > 0 && m_rotation < 180)
        m_flipH = !m_flipH;
    else
        m_flipV = !m_flipV;
}

void TransformModel::rotate(float a) {
    m_rotation += a;
    // One turn at most is taken off, so `a` must lie within 360 degrees either way.
    if (m_rotation >= 360) m_rotation -= 360;
    if (m_rotation <= -360) m_rotation += 360;
}

float TransformModel::angle(bool withAngle45) const {
    return withAngle45 ? m_rotation + m_angle45 : m_rotation;
}

QTransform TransformModel::getTransformation(bool withAngle45) const {
    QTransform t;
    if (m_flipH) t *= m_mirrorH;
    if (m_flipV) t *= m_mirrorV;
    t *= getRotationMatrix(withAngle45);
    return t;
}

QTransform TransformModel::getRotationMatrix(bool withAngle45) const {
    QTransform t;
    t.rotate(angle(withAngle45));
    return t;
}

LMVCropSettings TransformModel::getLMVCropSettings() const {
    LMVCropSettings s{};
    s.bFlipX = m_flipH;
    s.bFlipY = m_flipV;
    s.crop_alpha = m_rotation;
    s.crop_center_x = 0.5f;
    s.crop_center_y = 0.5f;
    s.crop_w = 1.0f;
    s.crop_h = 1.0f;
    s.angle45 = 0.0f;
    return s;
}
