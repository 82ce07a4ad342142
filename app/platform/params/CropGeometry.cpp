/*
 * Works out crop geometry on records whose centre and size are fractions of the image: quarter
 * turns, pixel bounds, the fit scale of a tilted crop and the crop seen from the unturned image.
 * The functions keep nothing between calls and leave the input record unchanged, apart from
 * CropSettings_Init, which fills it. Where lengths along both axes are mixed, x is first
 * multiplied by the aspect so that both are in units of the image height. Matrix2d collects flips
 * and turns, and the bounding rectangle uses it for its clamping.
 */
#include "CropGeometry.h"

#include <algorithm>
#include <cmath>

#include "PlatformNumeric.h"

namespace {

// Into 0..360: below 0 goes up by turns, above 360 down by turns (360 itself stays).
double normalizedAngle(double angle) {
    if (!std::isfinite(angle)) return 0.0;
    if (angle < 0.0) {
        // fmod keeps the sign of its first argument, so a negative remainder needs one more turn:
        // -450 gives -90, then 270.
        angle = std::fmod(angle, 360.0);
        if (angle < 0.0) angle += 360.0;
    } else if (angle > 360.0) {
        angle = std::fmod(angle, 360.0);
        // Whole turns above 360 end at 360, not 0, so 720 counts as 4 quarter turns while -360
        // counts as 0. Callers must accept 4 as well as 0..3.
        if (angle == 0.0) angle = 360.0;
    }
    return angle;
}

int quarterTurns(double angle) {
    return static_cast<int>(std::floor(normalizedAngle(angle) / 90.0));
}

float clampToRange(float value, float high) {
    // NaN fails both comparisons, so without its own test it would be returned unchanged.
    if (std::isnan(value) || value < 0.0f) return 0.0f;
    return value > high ? high : value;
}

}  // namespace

int getNum90Rotations(float angle) {
    return quarterTurns(angle);
}

bool needSwapWH(float angle) {
    return quarterTurns(angle) % 2 == 1;
}

void CropSettings_Init(LMVCropSettings* crop) {
    if (!crop) return;
    crop->bFlipX = false;
    crop->bFlipY = false;
    crop->crop_alpha = 0.0f;
    crop->crop_center_x = 0.5f;
    crop->crop_center_y = 0.5f;
    crop->crop_w = 1.0f;
    crop->crop_h = 1.0f;
    crop->angle45 = 0.0f;
}

int CropSettings_GetNumberOf90Rotations(const LMVCropSettings* crop) {
    if (!crop) return 0;
    // Truncating before the wrap makes this differ from getNum90Rotations just below zero: -0.5
    // becomes 0 and gives 0 here, but 359.5 and so 3 there. A full 360 gives 0 here and 4 there.
    int degrees = truncToInt(crop->crop_alpha) % 360;
    if (degrees < 0) degrees += 360;
    return degrees / 90;
}

LMV_RECT CropSettings_GetBoundingRect(const LMVCropSettings* crop, int width, int height) {
    LMV_RECT rect{0, 0, 0, 0};
    if (!crop) return rect;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float cx = crop->crop_center_x * w, cy = crop->crop_center_y * h;
    const float halfW = crop->crop_w * w / 2.0f, halfH = crop->crop_h * h / 2.0f;
    // The matrix stays at identity, so flipRotatePoint moves no corner and only clamps it to the
    // image. The flips, crop_alpha and angle45 of the record play no part in the result.
    const Matrix2d identity(width, height);
    const Matrix2d::Point centre{cx, cy};
    const Matrix2d::Point corners[4] = {{cx - halfW, cy - halfH},
                                        {cx + halfW, cy - halfH},
                                        {cx + halfW, cy + halfH},
                                        {cx - halfW, cy + halfH}};
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const Matrix2d::Point p = identity.flipRotatePoint(centre, corners[i]);
        if (i == 0) {
            minX = maxX = p.x;
            minY = maxY = p.y;
        } else {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    rect.x = truncToInt(minX);
    rect.y = truncToInt(minY);
    // The size is truncated from the unrounded difference, not taken between truncated edges: 10.6
    // to 20.4 gives x 10 and width 9.
    rect.width = truncToInt(maxX - minX);
    rect.height = truncToInt(maxY - minY);
    return rect;
}

float getFitScaleAndBoundRect(const LMVCropSettings* crop, float aspect, float* boundWidth,
                              float* boundHeight) {
    if (!crop) return 0.0f;
    // An image always has a positive aspect; anything else is taken as square.
    const float a = (std::isfinite(aspect) && aspect > 0.0f) ? aspect : 1.0f;
    const float w = crop->crop_w * a;
    const float h = crop->crop_h;
    const float theta = static_cast<float>(crop->angle45 * 3.141592653589793 / 180.0);
    const float c = std::fabs(std::cos(theta)), s = std::fabs(std::sin(theta));
    // Width and height of the upright box around the turned rectangle. The absolute sine and
    // cosine make the direction of the tilt irrelevant.
    const float bw = w * c + h * s;
    const float bh = h * c + w * s;
    // The box grows evenly about its centre, so the nearer edge decides: twice the distance to it
    // is the largest size that fits. A full crop of a square image at 45 degrees needs about 1.414
    // with room for 1, giving a scale of about 0.707.
    const float roomV = 2.0f * std::min(crop->crop_center_y, 1.0f - crop->crop_center_y);
    const float roomH = 2.0f * std::min(crop->crop_center_x * a, a - crop->crop_center_x * a);
    float scale = 1.0f;
    if (bh > 0.0f) scale = std::min(scale, roomV / bh);
    if (bw > 0.0f) scale = std::min(scale, roomH / bw);
    // A centre outside the image leaves no room at all; NaN input gives no room either.
    if (!(scale > 0.0f)) scale = 0.0f;
    if (boundWidth) *boundWidth = bw * scale / a;
    if (boundHeight) *boundHeight = bh * scale;
    return scale;
}

LMVCropSettings getFlipRotated90(const LMVCropSettings* crop, float aspect) {
    LMVCropSettings result;
    CropSettings_Init(&result);
    if (!crop) return result;
    const double a = aspect;
    // e and f are the centre's offsets from the middle of the image, both in units of its height.
    // Without the common unit a quarter turn could not swap them. The flips are undone before the
    // turns, and this order matters for odd turns.
    double e = crop->crop_center_x * a - a / 2.0;
    if (crop->bFlipX) e = -e;
    double f = crop->crop_center_y - 0.5;
    if (crop->bFlipY) f = -f;
    const int q = getNum90Rotations(crop->crop_alpha);
    // Each pass turns the offset by 90 degrees, taking (e, f) to (-f, e). With aspect 1.5, centre
    // (0.7, 0.5) and one turn, (0.3, 0) becomes (0, 0.3) and the new centre is (0.5, 0.7).
    for (int i = 0; i < q % 8; ++i) {
        const double previousE = e;
        e = -f;
        f = previousE;
    }
    result.angle45 = crop->angle45;
    if (q % 2 == 0) {
        result.crop_center_x = static_cast<float>((e + a / 2.0) / a);
        result.crop_center_y = static_cast<float>(0.5 + f);
        result.crop_w = crop->crop_w;
        result.crop_h = crop->crop_h;
    } else {
        // After an odd turn the image is 1 wide and a high in these units, so the divisor moves to
        // y and the crop's sides trade places.
        result.crop_center_x = static_cast<float>(e + 0.5);
        result.crop_center_y = static_cast<float>((a / 2.0 + f) / a);
        result.crop_w = crop->crop_h;
        result.crop_h = crop->crop_w;
    }
    return result;
}

Matrix2d::Matrix2d(int w, int h) : width(w), height(h) {}

// Negating a column mirrors the incoming point before the turns already in the matrix, whereas
// rotate acts after what is there. The order of calls therefore matters.
void Matrix2d::flip(bool horizontal) {
    if (horizontal) {
        m00 = -m00;
        m10 = -m10;
    } else {
        m01 = -m01;
        m11 = -m11;
    }
}

void Matrix2d::rotate(float degrees) {
    const double radians = normalizedAngle(degrees) * 3.141592653589793 / 180.0;
    const float c = static_cast<float>(std::cos(radians));
    const float s = static_cast<float>(std::sin(radians));
    // All four products need the old entries, so they are finished before any entry is
    // overwritten. tx and ty are not turned: transformPoint adds them last, whatever the order of
    // calls.
    const float n00 = c * m00 - s * m10, n01 = c * m01 - s * m11;
    const float n10 = s * m00 + c * m10, n11 = s * m01 + c * m11;
    m00 = n00;
    m01 = n01;
    m10 = n10;
    m11 = n11;
}

void Matrix2d::translate(float dx, float dy) {
    tx += dx;
    ty += dy;
}

Matrix2d::Point Matrix2d::transformPoint(Point p) const {
    return Point{m00 * p.x + m01 * p.y + tx, m10 * p.x + m11 * p.y + ty};
}

// Leaves tx and ty out, as the given centre takes the place of a translation.
Matrix2d::Point Matrix2d::flipRotatePoint(Point centre, Point p) const {
    const float dx = p.x - centre.x, dy = p.y - centre.y;
    Point out{centre.x + m00 * dx + m01 * dy, centre.y + m10 * dx + m11 * dy};
    out.x = clampToRange(out.x, static_cast<float>(width));
    out.y = clampToRange(out.y, static_cast<float>(height));
    return out;
}
