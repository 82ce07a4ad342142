// Interim drawing of the under-eye, eye and mouth features until the full set is in place.
#include <opencv2/imgproc.hpp>
#include <vector>

#include "face_features.h"

namespace retouch {

namespace {

// Row 0 is used when alternate is false and row 1 when it is true. The 15 columns match the count
// passed to fillPoly, so a change of length must be made in both places.
const int kUnderEye[2][15] = {
    {463, 341, 256, 252, 253, 254, 339, 255, 359, 261, 347, 330, 355, 343, 357},
    {130, 25, 110, 24, 23, 22, 26, 112, 243, 128, 114, 126, 101, 118, 228}};
// The rows follow the opposite side order to kUnderEye: alternate selects the outline starting at
// 362 here, but the one starting at 130 there.
const int kEye[2][16] = {
    {33, 246, 161, 160, 159, 158, 157, 173, 133, 155, 154, 153, 145, 144, 163, 7},
    {362, 398, 384, 385, 386, 387, 388, 466, 263, 249, 390, 373, 374, 380, 381, 382}};
const int kMouth[20] = {78,  191, 80,  81,  82,  13, 312, 311, 310, 415,
                        308, 325, 319, 403, 316, 15, 86,  179, 89,  96};

// Updates the point in place, so the two calls for index 22 accumulate.
void moveTo(const float* lm, float* x, float* y, int index, float fraction) {
    *x += (lm[3 * index] - *x) * fraction;
    *y += (lm[3 * index + 1] - *y) * fraction;
}

void fillPoly(uint8_t* mask, int width, int height, const float* lm, bool tweak, const int* idx,
              int count, const CropScaleData* crop) {
    // Points are collected in table order, which is the order in which the polygon edges are
    // drawn.
    std::vector<cv::Point> pts;
    for (int k = 0; k < count; ++k) {
        float x = lm[3 * idx[k]], y = lm[3 * idx[k] + 1];
        // The move happens in landmark units, before the mapping to mask pixels, so it is the same
        // with and without a crop.
        if (tweak) tweakEyeCircleLandmark(lm, idx[k], &x, &y);
        cv::Point p;
        if (crop) {
            // Undoes the crop to get the image size: width 100, scale 0.25, left 50 and
            // rightMargin 150 give 400 + 200 = 600. The scale must not be zero.
            const int fw = int(float(width) / crop->scale + float(crop->left + crop->rightMargin));
            const int fh = int(float(height) / crop->scale + float(crop->top + crop->bottomMargin));
            // For that crop x = 0.25 gives 0.25 * (150 - 50) = 25. The result is held within
            // 0..width, both ends included.
            p.x = std::min(width,
                           std::max(0, int(crop->scale * (x * float(fw) - float(crop->left)))));
            p.y = std::min(height,
                           std::max(0, int(crop->scale * (y * float(fh) - float(crop->top)))));
        } else {
            p = cv::Point(int(x * float(width)), int(y * float(height)));
        }
        pts.push_back(p);
    }
    cv::Mat m(height, width, CV_8UC1, mask, size_t(width));
    const cv::Point* polys[1] = {pts.data()};
    const int n[1] = {int(pts.size())};
    cv::fillPoly(m, polys, n, 1, cv::Scalar(0), cv::LINE_8, 0);
}

}  // namespace

// This function, blurMaskOpenCV and addFaceFeatureMaskOpenCV have the same signatures as those in
// face_features.cpp, so a program can link only one of the two sources.
void tweakEyeCircleLandmark(const float* lm, int index, float* x, float* y) {
    switch (index) {
        case 22:
            moveTo(lm, x, y, 231, 0.5f);
            moveTo(lm, x, y, 232, 0.375f);
            break;
        case 23:
            moveTo(lm, x, y, 230, 0.5f);
            break;
        case 24:
            moveTo(lm, x, y, 229, 0.5f);
            break;
        case 25:
            moveTo(lm, x, y, 228, 0.25f);
            break;
        case 26:
            moveTo(lm, x, y, 232, 0.375f);
            break;
        case 110:
            moveTo(lm, x, y, 228, 0.25f);
            break;
        case 112:
            moveTo(lm, x, y, 233, 0.25f);
            break;
        case 252:
            moveTo(lm, x, y, 451, 0.25f);
            break;
        case 253:
            moveTo(lm, x, y, 450, 0.5f);
            break;
        case 254:
            moveTo(lm, x, y, 449, 0.5f);
            break;
        case 255:
            moveTo(lm, x, y, 448, 0.25f);
            break;
        case 256:
            moveTo(lm, x, y, 452, 0.25f);
            break;
        case 339:
            moveTo(lm, x, y, 448, 0.3f);
            break;
        default:
            break;
    }
}

void blurMaskOpenCV(uint8_t* mask, int width, int height, float faceLength, int blurRadius) {
    // A faceLength of 2400 and blurRadius of 4 give c = 8 and a side of 9.
    const int c = int(2.0f * (faceLength / 2400.0f * float(blurRadius)));
    const int k = c < 0 ? ((c + 1) | 1) : (c | 1);
    if (k < 3) return;
    cv::Mat m(height, width, CV_8UC1, mask, size_t(width));
    cv::boxFilter(m, m, -1, cv::Size(k, k));
}

void addFaceFeatureMaskOpenCV(uint8_t* mask, int width, int height, float faceLength,
                              const float* lm, int blurRadius, RETOUCH_FEATURE feature,
                              float factor, bool alternate, const CropScaleData* crop) {
    if (feature == FEATURE_EYE || feature == FEATURE_MOUTH) {
        if (feature == FEATURE_EYE)
            fillPoly(mask, width, height, lm, false, kEye[alternate ? 1 : 0], 16, crop);
        else
            fillPoly(mask, width, height, lm, false, kMouth, 20, crop);
        // The blur needs the filled shape and comes before the factor step, which then lightens
        // the softened edge too.
        blurMaskOpenCV(mask, width, height, faceLength, blurRadius);
        // With factor 0.25 a mask value of 55 has darkness 200, which shrinks to 50 and gives 205.
        if (feature == FEATURE_EYE && factor < 0.999f)
            for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
                mask[i] = uint8_t(255 - int(factor * float(255 - mask[i])));
        return;
    }
    // The under-eye shape keeps hard edges and ignores blurRadius and factor; the remaining
    // features leave the mask unchanged.
    if (feature == FEATURE_UNDER_EYE)
        fillPoly(mask, width, height, lm, true, kUnderEye[alternate ? 1 : 0], 15, crop);
}

}  // namespace retouch
