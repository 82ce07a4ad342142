/*
 * Turns the landmark list of one face into a record in photograph pixels and appends it to
 * faceRects. Bounding boxes of the oval, eyes and mouth are taken in fractions of the picture,
 * then scaled and rounded; the eye centres come from the iris points when these fall inside the
 * eye boxes, and the roll angle comes from the two centres. The landmark and blend-shape parts
 * depend on the sizes of their own lists, and a part whose list does not fit stays zero. The
 * record is appended even then.
 */
#include "facemesh.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// boxOf takes just the extremes over these lists, so their order has no effect here. It does not
// check the indices, which must stay below 478.
const int kFaceOval[] = {10,  338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288,
                         397, 365, 379, 378, 400, 377, 152, 148, 176, 149, 150, 136,
                         172, 58,  132, 93,  234, 127, 162, 21,  54,  103, 67,  109};
const int kMouth[] = {61,  146, 91, 181, 84, 17, 314, 405, 321, 375,
                      291, 185, 40, 39,  37, 0,  267, 269, 270, 409};
const int kLeftEye[] = {362, 382, 381, 380, 374, 373, 390, 249,
                        263, 466, 388, 387, 386, 385, 384, 398};
const int kRightEye[] = {33,  7,   163, 144, 145, 153, 154, 155,
                         133, 173, 157, 158, 159, 160, 161, 246};

struct Box {
    float x0, y0, x1, y1;
};

template <size_t N>
Box boxOf(const std::vector<NormalizedLandmark>& lm, const int (&indices)[N]) {
    // Starting from a real point avoids sentinel values. fmin and fmax ignore a NaN operand, so
    // one bad landmark does not spoil the box.
    Box b{lm[indices[0]].x, lm[indices[0]].y, lm[indices[0]].x, lm[indices[0]].y};
    for (int i : indices) {
        b.x0 = std::fmin(b.x0, lm[i].x);
        b.y0 = std::fmin(b.y0, lm[i].y);
        b.x1 = std::fmax(b.x1, lm[i].x);
        b.y1 = std::fmax(b.y1, lm[i].y);
    }
    return b;
}

// Conversions of landmark arithmetic to int: non-finite values give 0, large ones saturate.
int32_t saturate(double v) {
    // The tests must come before the cast, since converting an out-of-range double to int32_t is
    // undefined. The cast itself drops the fraction: 99.9 gives 99.
    if (!std::isfinite(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}
int32_t nearest(double v) {
    return saturate(std::round(v));
}

void storeBox(int32_t* out, const Box& b, int width, int height) {
    out[0] = nearest(double(b.x0) * width);
    out[1] = nearest(double(b.y0) * height);
    // The size is rounded by itself, not taken from rounded corners: edges at 100.4 and 200.8
    // store x = 100 and width 100, although the right edge would round to 201.
    out[2] = nearest(double(b.x1 - b.x0) * width);
    out[3] = nearest(double(b.y1 - b.y0) * height);
}

bool within(float v, float lo, float hi) {
    return v >= lo && v <= hi;
}

}  // namespace

bool LMVFaceMesh::fillFaceRectsFromLandmarks(int width, int height,
                                             const std::vector<NormalizedLandmark>& landmarks,
                                             const std::vector<float>& blendShapes) {
    LMVFaceMeshRect rec;
    std::memset(&rec, 0, sizeof rec);
    if (landmarks.size() >= size_t(kFaceMeshLandmarks)) {
        const Box face = boxOf(landmarks, kFaceOval);
        const Box left = boxOf(landmarks, kLeftEye);
        const Box right = boxOf(landmarks, kRightEye);
        const Box mouth = boxOf(landmarks, kMouth);
        float lix = 0, liy = 0, rix = 0, riy = 0;
        for (int i = 474; i <= 477; ++i) {
            lix += landmarks[i].x;
            liy += landmarks[i].y;
        }
        for (int i = 469; i <= 472; ++i) {
            rix += landmarks[i].x;
            riy += landmarks[i].y;
        }
        lix *= 0.25f;
        liy *= 0.25f;
        rix *= 0.25f;
        riy *= 0.25f;
        // One iris outside its box sends both eyes to their box middles, so the two centres behind
        // the angle come from the same method. A NaN mean fails the test as well.
        if (within(lix, left.x0, left.x1) && within(rix, right.x0, right.x1) &&
            within(liy, left.y0, left.y1) && within(riy, right.y0, right.y1)) {
            rec.leftEyeCenter[0] = nearest(double(lix) * width);
            rec.leftEyeCenter[1] = nearest(double(liy) * height);
            rec.rightEyeCenter[0] = nearest(double(rix) * width);
            rec.rightEyeCenter[1] = nearest(double(riy) * height);
        } else {
            rec.leftEyeCenter[0] = nearest((left.x0 + 0.5 * (left.x1 - left.x0)) * width);
            rec.leftEyeCenter[1] = nearest((left.y0 + 0.5 * (left.y1 - left.y0)) * height);
            rec.rightEyeCenter[0] = nearest((right.x0 + 0.5 * (right.x1 - right.x0)) * width);
            rec.rightEyeCenter[1] = nearest((right.y0 + 0.5 * (right.y1 - right.y0)) * height);
        }
        storeBox(rec.faceRect, face, width, height);
        storeBox(rec.leftEyeRect, left, width, height);
        storeBox(rec.rightEyeRect, right, width, height);
        storeBox(rec.mouthRect, mouth, width, height);
        // With dx = 200 and dy = 20, atan(0.1) is 5.71 degrees and is stored as 5. If dx alone is
        // 0, the quotient is infinite and atan still gives a finite angle.
        const double dy = double(rec.leftEyeCenter[1]) - rec.rightEyeCenter[1];
        const double dx = double(rec.leftEyeCenter[0]) - rec.rightEyeCenter[0];
        // Both centres on one pixel: no direction, no roll.
        rec.angle = (dx == 0 && dy == 0) ? 0 : saturate(std::atan(dy / dx) * 57.295776);
    }
    if (blendShapes.size() == size_t(kFaceMeshBlendShapes)) {
        rec.eyeBlink1Percent = saturate(double(blendShapes[9] * 100.0f));
        rec.eyeBlink2Percent = saturate(double(blendShapes[10] * 100.0f));
        // Each percentage may be saturated at the int32_t limit, so the sum is formed in 64 bits.
        rec.eyeBlinkPercent = int32_t((int64_t(rec.eyeBlink1Percent) + rec.eyeBlink2Percent) / 2);
        std::memcpy(rec.blendShapes, blendShapes.data(), sizeof rec.blendShapes);
        rec.blendShapeCount = kFaceMeshBlendShapes;
    }
    rec.width = width;
    rec.height = height;
    rec.skinType = 0;
    // A list longer than 478 fills the rectangles above but fails this exact test, leaving
    // landmarkCount at 0.
    if (landmarks.size() == size_t(kFaceMeshLandmarks)) {
        std::memcpy(rec.landmarks, landmarks.data(), sizeof rec.landmarks);
        rec.landmarkCount = kFaceMeshLandmarks;
    }
    faceRects.push_back(rec);
    return true;
}
