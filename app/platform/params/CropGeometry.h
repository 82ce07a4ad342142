// Geometry on the platform's crop record: quarter turns, the crop's bounding rectangle in
// pixels, the fit scale of a straightened crop and the crop expressed for the unturned image.
#ifndef KESTRUM_CROPGEOMETRY_H
#define KESTRUM_CROPGEOMETRY_H

#include "LMVPlatformTypes.h"

// Quarter turns of an angle brought into 0..360; 360 gives 4, which every user treats as no
// turn. A non-finite angle counts as 0.
int getNum90Rotations(float angle);
// Whether the turn trades width and height (an odd number of quarter turns).
bool needSwapWH(float angle);

void CropSettings_Init(LMVCropSettings* crop);
// The rotation truncated to whole degrees, brought into 0..359, divided by 90.
int CropSettings_GetNumberOf90Rotations(const LMVCropSettings* crop);
// Bounding box in pixels of the crop rectangle, clamped into the image.
LMV_RECT CropSettings_GetBoundingRect(const LMVCropSettings* crop, int width, int height);
// Largest scale (0..1) at which the crop rectangle turned by angle45 still fits into the image
// around its centre; the bounds are fractions of the image width and height. `aspect` is the
// image width over its height.
float getFitScaleAndBoundRect(const LMVCropSettings* crop, float aspect, float* boundWidth,
                              float* boundHeight);
// The crop rectangle expressed for the image before its flips and quarter turns.
LMVCropSettings getFlipRotated90(const LMVCropSettings* crop, float aspect);

// A 2 x 2 matrix with a translation, and the size that transformed points are clamped to.
class Matrix2d {
public:
    struct Point {
        float x;
        float y;
    };

    Matrix2d(int width, int height);

    void flip(bool horizontal);
    void rotate(float degrees);
    void translate(float dx, float dy);
    Point transformPoint(Point point) const;
    // centre + M (point - centre), clamped into 0..width and 0..height.
    Point flipRotatePoint(Point centre, Point point) const;

    float m00 = 1, m01 = 0, m10 = 0, m11 = 1;
    float tx = 0, ty = 0;
    int width;
    int height;
};

#endif
