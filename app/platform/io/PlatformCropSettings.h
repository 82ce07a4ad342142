// The batch writer's crop record: two flips, quarter turns stored as an angle, a straightening
// angle and a crop rectangle given by its centre and size in unit coordinates of the picture
// (0..1 on each axis from the top-left corner).
#ifndef KESTRUM_PLATFORMCROPSETTINGS_H
#define KESTRUM_PLATFORMCROPSETTINGS_H

#include <memory>

#include "LMVPlatformTypes.h"

struct CropRectF {
    float x;
    float y;
    float width;
    float height;
};

class PlatformCropSettings {
public:
    PlatformCropSettings() = default;
    // Converted from a record: the centre is mirrored for each set flip and an odd turn with
    // exactly one flip gains 180 degrees. Null gives the defaults.
    explicit PlatformCropSettings(const LMVCropSettings* record);
    static std::unique_ptr<PlatformCropSettings> initWithLMVCropSettings(
        const LMVCropSettings* record);
    // The defaults, then all eight values of the given object (when there is one).
    static std::unique_ptr<PlatformCropSettings> initWithCropSettings(
        const PlatformCropSettings* other);

    void toDefault();
    // Writes the eight values unchanged.
    void fillLMVCropSettings(LMVCropSettings* record) const;

    // Quarter turns; brings the rotation into 0..360 as a side effect (360 answers 4).
    int getNumber90Rotations();
    bool isFullCrop() const;
    bool needCropRotate();
    CropRectF getCropRectInImageSize(float width, float height) const;

    // The crop given for the upright picture (after EXIF orientation o), expressed for the
    // stored pixels of width x height (the mapping is the same for every size). Null crop gives
    // null.
    static std::unique_ptr<PlatformCropSettings> getCropSettingsForEXIFOrientation(
        int orientation, const PlatformCropSettings* crop, int width, int height);

    bool bFlipX() const { return m_bFlipX; }
    void setBFlipX(bool v) { m_bFlipX = v; }
    bool bFlipY() const { return m_bFlipY; }
    void setBFlipY(bool v) { m_bFlipY = v; }
    float crop_alpha() const { return m_crop_alpha; }
    void setCrop_alpha(float v) { m_crop_alpha = v; }
    float angle45() const { return m_angle45; }
    void setAngle45(float v) { m_angle45 = v; }
    float crop_center_x() const { return m_crop_center_x; }
    void setCrop_center_x(float v) { m_crop_center_x = v; }
    float crop_center_y() const { return m_crop_center_y; }
    void setCrop_center_y(float v) { m_crop_center_y = v; }
    float crop_w() const { return m_crop_w; }
    void setCrop_w(float v) { m_crop_w = v; }
    float crop_h() const { return m_crop_h; }
    void setCrop_h(float v) { m_crop_h = v; }

private:
    bool m_bFlipX = false;
    bool m_bFlipY = false;
    float m_crop_alpha = 0.0f;
    float m_angle45 = 0.0f;
    float m_crop_center_x = 0.5f;
    float m_crop_center_y = 0.5f;
    float m_crop_w = 1.0f;
    float m_crop_h = 1.0f;
};

#endif
