// Face parts drawn as filled landmark polygons into 8-bit masks, over a whole image or over a
// reduced face crop.
#include "face_features.h"

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace retouch {

namespace {

// Each table lists landmark indices in the order the outline is walked. fillPolyOpenCV joins
// neighbouring entries and closes the last point to the first, so reordering a table changes the
// filled shape. The ear and lower-face tables are edge lines, which fillPolyOpenCV closes with
// added points.
const int UNDER_EYE_LEFT[] = {463, 341, 256, 252, 253, 254, 339, 255,
                              359, 261, 347, 330, 355, 343, 357};
const int UNDER_EYE_RIGHT[] = {130, 25,  110, 24,  23,  22,  26, 112,
                               243, 128, 114, 126, 101, 118, 228};
const int EYE_RIGHT[] = {33,  246, 161, 160, 159, 158, 157, 173,
                         133, 155, 154, 153, 145, 144, 163, 7};
const int EYE_LEFT[] = {362, 398, 384, 385, 386, 387, 388, 466,
                        263, 249, 390, 373, 374, 380, 381, 382};
const int MOUTH_INNER[] = {78,  191, 80,  81,  82,  13, 312, 311, 310, 415,
                           308, 325, 319, 403, 316, 15, 86,  179, 89,  96};
const int BROW_RIGHT[] = {139, 70, 63, 105, 66, 107, 55, 65, 52, 53, 46, 156};
const int BROW_LEFT[] = {336, 296, 334, 293, 300, 383, 276, 282, 295, 285};
const int NOSTRIL_RIGHT[] = {240, 218, 237, 141, 97};
const int NOSTRIL_LEFT[] = {370, 354, 457, 392, 460, 328};
const int LIPS_OUTER[] = {61,  185, 40,  39,  37,  0,  267, 269, 270, 409,
                          308, 375, 321, 405, 314, 17, 84,  181, 91,  146};
const int EYE_AREA_RIGHT[] = {226, 247, 30, 29, 27, 28, 56, 190, 244, 112, 26, 22, 23, 24, 110, 25};
const int EYE_AREA_LEFT[] = {463, 414, 286, 258, 257, 259, 260, 467,
                             446, 255, 339, 254, 253, 252, 256, 341};
// An ear table follows one side edge of the face and shares landmarks with the hull test in
// getEarVisible, such as 454 and 323 here.
const int EAR_LEFT[] = {251, 389, 356, 454, 323, 361, 288};
const int EAR_RIGHT[] = {21, 162, 127, 234, 93, 132, 58};
const int UPPER_LIP_ZONE[] = {212, 207, 206, 97,  94,  326, 426, 427,
                              432, 287, 410, 269, 267, 37,  186};
const int BEARD_ZONE[] = {132, 213, 212, 43,  106, 182, 83,  18,  313, 406, 335, 273, 432, 433, 435,
                          288, 397, 365, 379, 378, 400, 377, 152, 148, 176, 149, 150, 136, 172, 58};
// An open line: its first and last entries, 132 and 361, give the direction from which the closing
// image corners are chosen, so both ends must keep their place.
const int LOWER_FACE_LINE[] = {132, 213, 207, 206, 97, 94, 326, 426, 427, 433, 361};

// N is deduced from the array, so the point count follows the table when indices are added or
// removed; a plain pointer would not compile here.
template <size_t N>
void draw(uint8_t* mask, int width, int height, float faceLength, const float* landmarks,
          RETOUCH_FEATURE feature, const int (&indices)[N], const CropScaleData* crop) {
    fillPolyOpenCV(mask, width, height, faceLength, landmarks, feature, indices, int(N), crop);
}

// Truncation toward zero that saturates instead of overflowing.
int truncInt(double v) {
    // NaN is the one value unequal to itself. It becomes 0, because converting NaN or an
    // out-of-range double to int is undefined in C++.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    // The smallest int is spelled as a subtraction because the literal 2147483648 does not fit a
    // 32-bit int.
    if (v <= -2147483648.0) return -2147483647 - 1;
    return int(v);
}

// The upper bound is inclusive: passing the width allows a coordinate one past the last column,
// and cv::fillPoly clips to the image.
int clampTo(int v, int hi) {
    return v < 0 ? 0 : (v > hi ? hi : v);
}

}  // namespace

// Landmarks are packed as three floats per point, hence the stride of 3; the third one is not
// read.
float dist(const float* landmarks, int a, int b) {
    const float dx = landmarks[3 * a] - landmarks[3 * b];
    const float dy = landmarks[3 * a + 1] - landmarks[3 * b + 1];
    return std::sqrt(dx * dx + dy * dy);
}

// Starts from the current *x and *y, not from a landmark's stored position, so successive calls
// build on each other.
void moveToPoint(const float* landmarks, float* x, float* y, int index, float fraction) {
    *x += (landmarks[3 * index] - *x) * fraction;
    *y += (landmarks[3 * index + 1] - *y) * fraction;
}

void tweakEyeCircleLandmark(const float* landmarks, int index, float* x, float* y) {
    switch (index) {
        case 22:
            // The two moves compound and their order matters: the first averages the point with
            // 231, the second keeps 0.625 of that, giving weights of 0.3125 for the point, 0.3125
            // for 231 and 0.375 for 232.
            moveToPoint(landmarks, x, y, 231, 0.5f);
            moveToPoint(landmarks, x, y, 232, 0.375f);
            break;
        case 23:
            moveToPoint(landmarks, x, y, 230, 0.5f);
            break;
        case 24:
            moveToPoint(landmarks, x, y, 229, 0.5f);
            break;
        case 25:
            moveToPoint(landmarks, x, y, 228, 0.25f);
            break;
        case 26:
            moveToPoint(landmarks, x, y, 232, 0.375f);
            break;
        case 110:
            moveToPoint(landmarks, x, y, 228, 0.25f);
            break;
        case 112:
            moveToPoint(landmarks, x, y, 233, 0.25f);
            break;
        case 252:
            moveToPoint(landmarks, x, y, 451, 0.25f);
            break;
        case 253:
            moveToPoint(landmarks, x, y, 450, 0.5f);
            break;
        case 254:
            moveToPoint(landmarks, x, y, 449, 0.5f);
            break;
        case 255:
            moveToPoint(landmarks, x, y, 448, 0.25f);
            break;
        case 256:
            moveToPoint(landmarks, x, y, 452, 0.25f);
            break;
        case 339:
            moveToPoint(landmarks, x, y, 448, 0.3f);
            break;
        default:
            break;
    }
}

void getEarVisible(const float* landmarks, bool* leftVisible, bool* rightVisible) {
    // Dividing by the 234-454 distance makes the thresholds independent of face size. If landmark
    // 5 lies at 0.3 of that width from 234 and 0.7 from 454, the right test fails and only the
    // left one can pass; a frontal face can pass both.
    const float w = dist(landmarks, 234, 454);
    const float a = dist(landmarks, 5, 454) / w;
    const float b = dist(landmarks, 5, 234) / w;
    std::vector<cv::Point2f> points(478);
    for (int i = 0; i < 478; ++i) points[size_t(i)] = {landmarks[3 * i], landmarks[3 * i + 1]};
    std::vector<int> hull;
    // The int output vector makes cv::convexHull return indices into points, which here equal the
    // landmark numbers, so holds can compare them directly.
    cv::convexHull(points, hull, false, false);
    auto holds = [&](std::initializer_list<int> wanted) {
        for (int h : hull)
            for (int v : wanted)
                if (h == v) return true;
        return false;
    };
    *leftVisible = a > 0.35f && holds({454, 447, 366, 323});
    *rightVisible = b > 0.35f && holds({234, 227, 93, 137});
}

void blurMaskOpenCV(uint8_t* mask, int width, int height, float faceLength, int blurRadius) {
    // With faceLength 1200 and blurRadius 10, c is 10 and k becomes 11; setting the low bit keeps
    // the side odd, so the box has a centre pixel.
    const int c = truncInt(double(2.0f * (faceLength / 2400.0f * float(blurRadius))));
    const int k = c < 0 ? ((c + 1) | 1) : (c | 1);
    // A side below 3 is 1 or negative: a box of 1 changes nothing and a negative one is not valid.
    if (k < 3 || width <= 0 || height <= 0) return;
    // The Mat wraps the caller's buffer with width bytes per row, so the filter writes straight
    // into mask.
    cv::Mat m(height, width, CV_8UC1, mask, size_t(width));
    cv::boxFilter(m, m, -1, cv::Size(k, k), cv::Point(-1, -1), true, cv::BORDER_REFLECT_101);
}

void fillPolyOpenCV(uint8_t* mask, int width, int height, float /*faceLength*/,
                    const float* landmarks, RETOUCH_FEATURE feature, const int* indices, int count,
                    const CropScaleData* crop) {
    // The lower-face branch reads the first and last polygon point, so an empty index list must
    // not get past here.
    if (width <= 0 || height <= 0 || count <= 0) return;
    float fullWidth = 0, fullHeight = 0;
    // Landmarks are fractions of the full image while the mask covers a scaled crop, so the image
    // size is rebuilt from the crop. With width 200, scale 0.5, left 100 and rightMargin 300 it is
    // 400 + 100 + 300 = 800.
    if (crop) {
        fullWidth = float(truncInt(
            double(float(width) / crop->scale + float(crop->left) + float(crop->rightMargin))));
        fullHeight = float(truncInt(
            double(float(height) / crop->scale + float(crop->top) + float(crop->bottomMargin))));
    }
    // With those numbers x = 0.25 lands at 0.5 * (200 - 100) = 50. The clamp flag acts only with a
    // crop; without one, points keep their place even outside the mask.
    auto map = [&](float x, float y, bool clamp) {
        cv::Point p;
        if (crop) {
            p.x = truncInt(double(crop->scale * (x * fullWidth - float(crop->left))));
            p.y = truncInt(double(crop->scale * (y * fullHeight - float(crop->top))));
            if (clamp) {
                p.x = clampTo(p.x, width);
                p.y = clampTo(p.y, height);
            }
        } else {
            p.x = truncInt(double(x * float(width)));
            p.y = truncInt(double(y * float(height)));
        }
        return p;
    };
    // Landmark 5 is the centre that ear points are pushed away from. It stays unclamped, so a
    // centre outside the crop still gives the true direction.
    const cv::Point centre = map(landmarks[15], landmarks[16], false);

    std::vector<cv::Point> polygon;
    std::vector<cv::Point> outer;
    polygon.reserve(size_t(count) + 4);
    for (int i = 0; i < count; ++i) {
        const int index = indices[i];
        float x = landmarks[3 * index], y = landmarks[3 * index + 1];
        if (feature == FEATURE_UNDER_EYE) tweakEyeCircleLandmark(landmarks, index, &x, &y);
        cv::Point p = map(x, y, true);
        if (feature == FEATURE_EARS) {
            // The outer point is derived from the already moved p. With centre.x 100 and p.x 200
            // in a wide enough mask, p.x becomes 203 and the outer x is 100 + 1.5 * 103, truncated
            // to 254.
            p.x = clampTo(truncInt(centre.x + 1.03 * (p.x - centre.x)), width);
            p.y = clampTo(truncInt(centre.y + 1.03 * (p.y - centre.y)), height);
            outer.emplace_back(clampTo(truncInt(centre.x + 1.5 * (p.x - centre.x)), width),
                               clampTo(truncInt(centre.y + 1.5 * (p.y - centre.y)), height));
        }
        polygon.push_back(p);
    }
    // The outer points go in reverse, so the outline runs along the inner edge and back along the
    // outer one. In forward order the edges joining the two would cross.
    if (feature == FEATURE_EARS) polygon.insert(polygon.end(), outer.rbegin(), outer.rend());
    if (feature == FEATURE_LOWER_FACE) {
        // Image y grows downward, and adding 360 before the modulo removes negative angles: d =
        // (0, -100) gives -90 and then 270.
        const cv::Point d = polygon.back() - polygon.front();
        const int angle =
            (truncInt(std::atan2(double(d.y), double(d.x)) * 180.0 / 3.1415) + 360) % 360;
        const cv::Point tl(0, 0), tr(width, 0), br(width, height), bl(0, height);
        cv::Point corners[4];
        // For a line running left to right the angle is 0, so the last branch leads from its right
        // end to the top right corner, around the bottom and up to the top left. That clears what
        // lies below the line and keeps the area above it between the two top corners. The other
        // branches turn this order with the face.
        if (angle >= 45 && angle <= 134) {
            corners[0] = br, corners[1] = bl, corners[2] = tl, corners[3] = tr;
        } else if (angle >= 135 && angle <= 224) {
            corners[0] = bl, corners[1] = tl, corners[2] = tr, corners[3] = br;
        } else if (angle >= 225 && angle <= 315) {
            corners[0] = tl, corners[1] = tr, corners[2] = br, corners[3] = bl;
        } else {
            corners[0] = tr, corners[1] = br, corners[2] = bl, corners[3] = tl;
        }
        polygon.insert(polygon.end(), corners, corners + 4);
    }
    cv::Mat m(height, width, CV_8UC1, mask, size_t(width));
    const cv::Point* pts = polygon.data();
    const int n = int(polygon.size());
    cv::fillPoly(m, &pts, &n, 1, cv::Scalar(0), cv::LINE_8, 0);
}

void addFaceFeatureMaskOpenCV(uint8_t* mask, int width, int height, float faceLength,
                              const float* landmarks, int blurRadius, RETOUCH_FEATURE feature,
                              float factor, bool alternate, const CropScaleData* crop) {
    if (!mask || !landmarks || width <= 0 || height <= 0) return;
    switch (feature) {
        case FEATURE_EYE: {
            // The flag picks the left outline here but the right one for the under-eye area in the
            // default case.
            if (alternate)
                draw(mask, width, height, faceLength, landmarks, feature, EYE_LEFT, crop);
            else
                draw(mask, width, height, faceLength, landmarks, feature, EYE_RIGHT, crop);
            blurMaskOpenCV(mask, width, height, faceLength, blurRadius);
            // Scales the darkness 255 - mask over the whole mask, so it must follow the blur: with
            // factor 0.5 a 0 becomes 255 - 127 = 128, while 255 stays.
            if (factor < 0.999f) {
                const size_t n = size_t(width) * size_t(height);
                for (size_t i = 0; i < n; ++i)
                    mask[i] = uint8_t(255 - int(factor * float(255 - mask[i])));
            }
            break;
        }
        case FEATURE_MOUTH:
            draw(mask, width, height, faceLength, landmarks, feature, MOUTH_INNER, crop);
            blurMaskOpenCV(mask, width, height, faceLength, blurRadius);
            break;
        case FEATURE_FACE_PARTS:
            // Filling writes only 0 and leaves other pixels alone, so these polygons unite in any
            // order.
            draw(mask, width, height, faceLength, landmarks, feature, BROW_RIGHT, crop);
            draw(mask, width, height, faceLength, landmarks, feature, BROW_LEFT, crop);
            draw(mask, width, height, faceLength, landmarks, feature, NOSTRIL_RIGHT, crop);
            draw(mask, width, height, faceLength, landmarks, feature, NOSTRIL_LEFT, crop);
            draw(mask, width, height, faceLength, landmarks, feature, LIPS_OUTER, crop);
            draw(mask, width, height, faceLength, landmarks, feature, EYE_AREA_RIGHT, crop);
            draw(mask, width, height, faceLength, landmarks, feature, EYE_AREA_LEFT, crop);
            break;
        case FEATURE_EARS: {
            bool left = false, right = false;
            // The sides are decided separately, so both, one or no ear may be drawn.
            getEarVisible(landmarks, &left, &right);
            if (left) draw(mask, width, height, faceLength, landmarks, feature, EAR_LEFT, crop);
            if (right) draw(mask, width, height, faceLength, landmarks, feature, EAR_RIGHT, crop);
            break;
        }
        case FEATURE_UPPER_LIP:
            draw(mask, width, height, faceLength, landmarks, feature, UPPER_LIP_ZONE, crop);
            break;
        case FEATURE_BEARD:
            draw(mask, width, height, faceLength, landmarks, feature, BEARD_ZONE, crop);
            break;
        case FEATURE_LOWER_FACE:
            draw(mask, width, height, faceLength, landmarks, feature, LOWER_FACE_LINE, crop);
            break;
        default:
            // The under-eye outline, also for values without an outline of their own; only
            // FEATURE_UNDER_EYE moves its points.
            if (alternate)
                draw(mask, width, height, faceLength, landmarks, feature, UNDER_EYE_RIGHT, crop);
            else
                draw(mask, width, height, faceLength, landmarks, feature, UNDER_EYE_LEFT, crop);
            break;
    }
}

}  // namespace retouch
