/*
 * Converts between LMVCropSettings records and the batch writer's own crop object, and derives
 * turns and rectangles from it. The constructor loads a record, normalises its angle through
 * getNumber90Rotations and mirrors the centre for the flips; fillLMVCropSettings writes the
 * current values back without undoing that. getCropSettingsForEXIFOrientation works on a copy, so
 * the crop passed in stays as it was. getNumber90Rotations and needCropRotate may change the
 * stored angle, so they are not const.
 */
#include "PlatformCropSettings.h"

#include <cmath>

#include "ExifOrientation.h"

PlatformCropSettings::PlatformCropSettings(const LMVCropSettings* record) {
    if (!record) return;
    m_bFlipX = record->bFlipX;
    m_bFlipY = record->bFlipY;
    m_crop_alpha = record->crop_alpha;
    m_angle45 = record->angle45;
    m_crop_center_x = record->crop_center_x;
    m_crop_center_y = record->crop_center_y;
    m_crop_w = record->crop_w;
    m_crop_h = record->crop_h;
    const int turns = getNumber90Rotations();
    // The call above has already brought the angle into 0..360, so one subtraction is enough: 90
    // becomes 270, and 270 becomes 450, then 90.
    if (turns % 2 == 1 && m_bFlipX != m_bFlipY) {
        m_crop_alpha += 180.0f;
        if (m_crop_alpha > 360.0f) m_crop_alpha -= 360.0f;
    }
    if (m_bFlipX) m_crop_center_x = 1.0f - m_crop_center_x;
    if (m_bFlipY) m_crop_center_y = 1.0f - m_crop_center_y;
}

std::unique_ptr<PlatformCropSettings> PlatformCropSettings::initWithLMVCropSettings(
    const LMVCropSettings* record) {
    return std::make_unique<PlatformCropSettings>(record);
}

std::unique_ptr<PlatformCropSettings> PlatformCropSettings::initWithCropSettings(
    const PlatformCropSettings* other) {
    auto result = std::make_unique<PlatformCropSettings>();
    if (other) *result = *other;
    return result;
}

void PlatformCropSettings::toDefault() {
    *this = PlatformCropSettings();
}

void PlatformCropSettings::fillLMVCropSettings(LMVCropSettings* record) const {
    if (!record) return;
    record->bFlipX = m_bFlipX;
    record->bFlipY = m_bFlipY;
    record->crop_alpha = m_crop_alpha;
    record->crop_center_x = m_crop_center_x;
    record->crop_center_y = m_crop_center_y;
    record->crop_w = m_crop_w;
    record->crop_h = m_crop_h;
    record->angle45 = m_angle45;
}

int PlatformCropSettings::getNumber90Rotations() {
    // A non-finite angle would never leave the loops below; it counts as no turn.
    if (!std::isfinite(m_crop_alpha)) m_crop_alpha = 0.0f;
    if (m_crop_alpha < 0.0f) {
        // fmod keeps the sign, so the loop adds the last turn: -450 gives -90, then 270.
        m_crop_alpha = std::fmod(m_crop_alpha, 360.0f);
        while (m_crop_alpha < 0.0f) m_crop_alpha += 360.0f;
    }
    if (m_crop_alpha > 360.0f) {
        m_crop_alpha = std::fmod(m_crop_alpha, 360.0f);
        // Several whole turns end at 360 rather than 0: 720 answers 4, while 450 becomes 90 and
        // answers 1.
        if (m_crop_alpha == 0.0f) m_crop_alpha = 360.0f;
    }
    return static_cast<int>(m_crop_alpha / 90.0f);
}

bool PlatformCropSettings::isFullCrop() const {
    return m_crop_center_x == 0.5f && m_crop_center_y == 0.5f && m_crop_w == 1.0f &&
           m_crop_h == 1.0f;
}

bool PlatformCropSettings::needCropRotate() {
    // Modulo 4 makes 360 degrees count as no turn.
    return !isFullCrop() || getNumber90Rotations() % 4 != 0 || m_bFlipX || m_bFlipY ||
           m_angle45 != 0.0f;
}

CropRectF PlatformCropSettings::getCropRectInImageSize(float width, float height) const {
    // A centre of 0.5 and a crop width of 0.5 on 400 pixels give left 100 and width 200.
    const float left = m_crop_center_x - m_crop_w / 2.0f;
    const float top = m_crop_center_y - m_crop_h / 2.0f;
    return CropRectF{left * width, top * height, m_crop_w * width, m_crop_h * height};
}

std::unique_ptr<PlatformCropSettings> PlatformCropSettings::getCropSettingsForEXIFOrientation(
    int orientation, const PlatformCropSettings* crop, int width, int height) {
    if (!crop) return nullptr;
    auto result = initWithCropSettings(crop);
    // Orientation 1 and values outside 1..8 need no mapping and get the plain copy.
    if (orientation < 2 || orientation > 8) return result;
    // The orientation's transform from the upright frame into the stored pixels, in unit
    // coordinates (the same values as at pixel scale, for any picture size).
    (void)width;
    (void)height;
    const ExifOrientation o = ExifOrientation::of(orientation);
    float x, y;
    o.storedFromUpright(crop->m_crop_center_x, crop->m_crop_center_y, 1.0f, 1.0f, x, y);
    result->m_crop_center_x = x;
    result->m_crop_center_y = y;
    if (o.swap) {
        result->m_crop_w = crop->m_crop_h;
        result->m_crop_h = crop->m_crop_w;
    }
    // A mirror reverses the direction of a turn, while 0, 180 and 360 come out the same. The
    // comparison is exact, so other angles pass unchanged.
    if (o.mirrors()) {
        if (result->m_crop_alpha == 90.0f)
            result->m_crop_alpha = 270.0f;
        else if (result->m_crop_alpha == 270.0f)
            result->m_crop_alpha = 90.0f;
    }
    return result;
}
