// Pieces shared by the two facial-hair passes.
#ifndef KESTRUM_FACIAL_HAIR_INTERNAL_H
#define KESTRUM_FACIAL_HAIR_INTERNAL_H

#include <stdint.h>

#include <opencv2/core.hpp>

#include "face_features.h"

namespace facialhair {

// Cheeks under the eyes, nose bridge and nose sides: where a face shows its bare skin.
extern const int REFERENCE_SKIN_LANDMARKS[54];

// The crop of the image as 8-bit pixels: a view of 8-bit buffers (3 or 4 channels, in the
// buffer's order, *fromBGR telling which), or an RGB copy of the high bytes of 16-bit ones.
cv::Mat cropRGB8(const uint8_t* image, int stride, int is16bit, int isBGR, int hasAlpha, int left,
                 int top, int columns, int rows, bool* fromBGR);

// Mapping of image pixels into the maskWidth-wide mask of the region x0..x1, y0..y1 of a
// width x height image.
retouch::CropScaleData cropMapping(int x0, int x1, int y0, int y1, int width, int height,
                                   int maskWidth);

// A maskWidth x maskHeight mask of 255 with the feature drawn as 0 through the crop mapping.
cv::Mat zoneMask(int maskWidth, int maskHeight, float faceLength, const float* landmarks,
                 retouch::RETOUCH_FEATURE feature, const retouch::CropScaleData& crop);

}  // namespace facialhair

#endif
