/*
 * Finds the skin of each face with a segmentation network and the face landmarks, and supplies the
 * weighted histogram statistics that the smoothing uses. fillSkinMask drives the work: it stores a
 * region per face, segments the regions into one mask of image size, sets skin types and then has
 * allocSmallFaceSkinFeatureMask cut a refined small mask for each face. RetouchPrecalc carries the
 * state between these steps, so the regions and the large mask must be stored before the small
 * masks are made. The histogram functions at the end accept a mask on a coarser or finer grid than
 * the picture they measure.
 */
#include "skinmask.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "LumoraPro.h"
#include "face_features.h"
#include "retouch-common.h"
#include "retouch_precalc.h"
#include "retouch_types.h"

namespace {

// Mesh points whose pixels are averaged for the skin type. Some indices, such as 5, 51 and 134,
// appear twice and so weigh double. calcSkintype divides by 54, so the length of this list and
// that divisor must change together.
const int kSkintypeLandmarks[54] = {
    117, 118, 119, 120, 121, 196, 197, 419, 343, 349, 348, 347, 330, 329, 255, 420, 456, 248,
    195, 3,   236, 126, 101, 142, 209, 134, 51,  5,   281, 363, 371, 280, 266, 279, 360, 363,
    281, 5,   51,  134, 131, 49,  36,  50,  36,  115, 220, 45,  4,   275, 440, 344, 278, 425};

// Casting a double outside the int range is undefined, so large values stop at the limits. NaN and
// both infinities become 0.
int truncSat(double v) {
    if (!std::isfinite(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return int(v);
}

// RGB 8-bit target from an RGB or RGBA 8-bit source, through the library's resampler.
void resizeToRGB(LMVIMAGE* source, LMVIMAGE* target) {
    LMV_Resize(source, target);
}

// The & of two rectangles is their overlap, and it is empty when they do not touch.
cv::Rect clampedRect(const cv::Rect& r, int width, int height) {
    return r & cv::Rect(0, 0, width, height);
}

}  // namespace

// Scales a rectangle given as x, y, width and height, widens it by `grow` of its size on each side
// and cuts it to the picture. With x 100, width 100, scale 2 and grow 0.4 the span 200 to 400
// becomes 120 to 480. An empty rectangle comes back when nothing is left, or when the scale is 0.
cv::Rect grownFaceRect(const int32_t* faceRect, float scale, float grow, int width, int height) {
    int left = truncSat(float(faceRect[0]) * scale);
    int top = truncSat(float(faceRect[1]) * scale);
    // The sum is formed in 64 bits because x plus width could overflow 32.
    int right = truncSat(float(int64_t(faceRect[0]) + faceRect[2]) * scale);
    int bottom = truncSat(float(int64_t(faceRect[1]) + faceRect[3]) * scale);
    if (!(right > left && bottom > top)) return cv::Rect();
    // Both margins are computed before an edge moves, so the growth is based on the original size
    // on both sides.
    const float dW = grow * float(int64_t(right) - left);
    const float dH = grow * float(int64_t(bottom) - top);
    left = truncSat(float(left) - dW);
    top = truncSat(float(top) - dH);
    right = truncSat(float(right) + dW);
    bottom = truncSat(float(bottom) + dH);
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > width) right = width;
    if (bottom > height) bottom = height;
    if (right <= left || bottom <= top) return cv::Rect();
    return cv::Rect(left, top, right - left, bottom - top);
}

// Stretches the given rectangle to the network's square input, runs the network and writes 255 for
// skin and 0 for the rest. The early returns leave labelsOut untouched. The callers here fill it
// with 255 first, so a region that could not be segmented counts wholly as skin.
void fill256x256skinSegm(const uint8_t* image, int stride, int b16bit, int bBGR, int hasAlpha,
                         int x0, int x1, int y0, int y1, ILMVAIEngine* engine, uint8_t* labelsOut,
                         bool flipVeto) {
    if (b16bit || bBGR) {
        std::puts("FAILED fill256x256skinSegm b16bit or bBGR");
        return;
    }
    if (!engine || !image || !labelsOut || x1 <= x0 || y1 <= y0) return;
    LMVAIInfo info;
    std::memset(&info, 0, sizeof info);
    engine->getInfo(&info, 1);
    const int S = info.inputSize;
    // The caller's buffer holds kSkinSegmSize squared bytes, so a model of another size would not
    // match it.
    if (S != kSkinSegmSize) {
        std::printf("FAILED fill256x256skinSegm model input size %d\n", S);
        return;
    }
    const int bpp = hasAlpha ? 4 : 3;
    LMVIMAGE source;
    source.width = x1 - x0;
    source.height = y1 - y0;
    source.stride = stride;
    source.format = hasAlpha ? LMV_FMT_RGBA8 : LMV_FMT_RGB8;
    // Points at the first pixel of the rectangle. The stride stays that of the full picture, so no
    // copy of the crop is needed.
    source.data = const_cast<uint8_t*>(image + size_t(y0) * size_t(stride) + size_t(x0) * bpp);
    std::vector<uint8_t> rgb(size_t(3) * S * S, 0);
    LMVIMAGE target;
    // The proportions of the rectangle are not kept; callers undo the stretch when they resize the
    // labels back to the region.
    target.width = S;
    target.height = S;
    target.stride = 3 * S;
    target.format = LMV_FMT_RGB8;
    target.data = rgb.data();
    resizeToRGB(&source, &target);

    std::vector<uint8_t> labels(size_t(S) * S, 0);
    LMVAIResult result;
    std::memset(&result, 0, sizeof result);
    engine->run(&result, rgb.data(), S, S, 3 * S, 0, 0, 0, nullptr, labels.data(), nullptr);

    // Runs the network again on the picture turned upside down. Where that run gives label 1 and
    // the first gave 0 or anything above 2, the pixel becomes 6 and so drops out of the skin.
    if (flipVeto) {
        const size_t row = size_t(3) * S;
        std::vector<uint8_t> tmp(row);
        // Swaps rows from both ends in place; with an odd count the middle row would stay where it
        // is.
        for (int r = 0; r < S / 2; ++r) {
            uint8_t* a = rgb.data() + size_t(r) * row;
            uint8_t* b = rgb.data() + size_t(S - 1 - r) * row;
            std::memcpy(tmp.data(), a, row);
            std::memcpy(a, b, row);
            std::memcpy(b, tmp.data(), row);
        }
        std::vector<uint8_t> flipped(size_t(S) * S, 0);
        std::memset(&result, 0, sizeof result);
        engine->run(&result, rgb.data(), S, S, 3 * S, 0, 0, 0, nullptr, flipped.data(), nullptr);
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x) {
                // The row index S - 1 - y undoes the flip, so both labels belong to the same
                // pixel.
                uint8_t& l = labels[size_t(y) * S + size_t(x)];
                if ((l == 0 || l > 2) && flipped[size_t(S - 1 - y) * S + size_t(x)] == 1) l = 6;
            }
    }
    // Label 3 is the one that counts as skin in the mask.
    for (size_t k = 0; k < size_t(S) * S; ++k) labelsOut[k] = labels[k] == 3 ? 255 : 0;
}

// Packs several small faces into one network input, so a single run serves a whole batch, and then
// copies each slot's labels back to its face. With an input of 256, tile 64 gives 4 slots of 128
// pixels and tile 32 gives 16 slots of 64. In `faces`, rightMargin and bottomMargin hold the right
// and bottom edges, not distances.
void fillSkinMaskQuad(const uint8_t* image, int width, int height, int stride, int b16bit, int bBGR,
                      int hasAlpha, RetouchPrecalc* precalc, uint8_t* skinMask,
                      const std::vector<retouch::CropScaleData>& faces, int tile) {
    if ((tile != 64 && tile != 32) || faces.empty()) return;
    const int bpp = retouch::bytesPerPixel(b16bit, hasAlpha);
    const int cell = 2 * tile;
    const int perRow = kSkinSegmSize / cell;
    const int perMosaic = perRow * perRow;
    const size_t mosaicStride = size_t(kSkinSegmSize) * bpp;
    std::vector<uint8_t> mosaic(mosaicStride * kSkinSegmSize);
    std::vector<uint8_t> labels(size_t(kSkinSegmSize) * kSkinSegmSize);
    cv::Mat labelMat(kSkinSegmSize, kSkinSegmSize, CV_8UC1, labels.data());
    cv::Mat whole(height, width, CV_8UC1, skinMask, size_t(width));
    // Rounds up so that a last, partly filled mosaic is still run: 5 faces at 4 per mosaic make 2
    // batches.
    const int batches = int((faces.size() + size_t(perMosaic) - 1) / size_t(perMosaic));
    for (int batch = 0; batch < batches; ++batch) {
        // Both buffers are reused between batches. Clearing them keeps faces of the previous batch
        // out of free slots and restores the 255 that a failed run leaves standing.
        std::memset(labels.data(), 255, labels.size());
        std::memset(mosaic.data(), 0, mosaic.size());
        const size_t first = size_t(batch) * size_t(perMosaic);
        for (int q = 0; q < perMosaic && first + size_t(q) < faces.size(); ++q) {
            const retouch::CropScaleData& f = faces[first + size_t(q)];
            // Slots run down a column first.
            const int left = (q / perRow) * cell, top = (q % perRow) * cell;
            // Pixels are copied at their own size, so whatever exceeds a slot is cut off.
            // fillSkinMask sends only faces whose longer side is below the slot size.
            const int w = std::min(f.rightMargin - f.left, cell);
            for (int y = f.top; y < f.bottomMargin && y - f.top < cell; ++y)
                std::memcpy(&mosaic[size_t(top + y - f.top) * mosaicStride + size_t(left) * bpp],
                            image + size_t(y) * size_t(stride) + size_t(f.left) * bpp,
                            size_t(w) * bpp);
        }
        fill256x256skinSegm(mosaic.data(), int(mosaicStride), b16bit, bBGR, hasAlpha, 0,
                            kSkinSegmSize, 0, kSkinSegmSize, precalc->skinSegEngine(),
                            labels.data(), false);
        for (int q = 0; q < perMosaic && first + size_t(q) < faces.size(); ++q) {
            const retouch::CropScaleData& f = faces[first + size_t(q)];
            // Must use the same slot formula as the packing loop, or a face would receive the
            // labels of another.
            const int left = (q / perRow) * cell, top = (q % perRow) * cell;
            const cv::Rect target(f.left, f.top, f.rightMargin - f.left, f.bottomMargin - f.top);
            const cv::Rect slot(left, top, std::min(target.width, cell),
                                std::min(target.height, cell));
            if (slot.area() <= 0) continue;
            cv::Mat part;
            cv::resize(labelMat(slot), part, target.size(), 0, 0, cv::INTER_LINEAR);
            cv::Mat dst = whole(target);
            // Combining with OR keeps the skin already found where the regions of two faces
            // overlap.
            cv::bitwise_or(dst, part, dst);
        }
    }
}

// Grades the angle of (b, L - 50) in degrees from 2 for the lightest to 10 for the darkest skin. L
// = 70 and b = 15 give about 53 degrees and so type 3.
int skintypeFromLab(float L, float b) {
    // Written as a negation so that NaN is caught together with colours of almost no yellow or
    // blue, for which the angle says little.
    if (!(b > 1 || b < -1)) return 10;
    const double angle = std::atan2(L - 50, b) * 180 / 3.1415926;
    if (angle > 55) return 2;
    if (angle > 41) return 3;
    if (angle > 28) return 4;
    if (angle > 7.5) return 5;
    if (angle > 0) return 6;
    if (angle > -10) return 7;
    if (angle > -20) return 8;
    if (angle > -30) return 9;
    return 10;
}

// Averages the picture at the listed landmarks and grades the mean colour. Without landmarks, or
// with 16-bit data, the sums stay 0; the resulting black has b = 0 and gives type 10.
int calcSkintype(const uint8_t* image, int width, int height, int stride, int b16bit, int bBGR,
                 int hasAlpha, RetouchPrecalc* precalc, int face) {
    const float* lm = precalc->getFaceLandmarks(face);
    double sums[3] = {0, 0, 0};
    if (lm && !b16bit) {
        const int bpp = retouch::bytesPerPixel(0, hasAlpha);
        for (int index : kSkintypeLandmarks) {
            // Samples outside the picture are taken at its nearest edge.
            int col = truncSat(double(float(width) * lm[3 * index]));
            int row = truncSat(double(float(height) * lm[3 * index + 1]));
            col = std::min(std::max(col, 0), width - 1);
            row = std::min(std::max(row, 0), height - 1);
            const uint8_t* p = image + size_t(row) * size_t(stride) + size_t(col) * bpp;
            for (int c = 0; c < 3; ++c) sums[c] += p[c];
        }
    }
    cv::Mat colour(1, 1, CV_32FC3);
    // The mean is cut to a whole level and scaled to 0 to 1, the range the float Lab conversion
    // expects. L then comes out as 0 to 100 and b unscaled, as the limits in skintypeFromLab need.
    for (int c = 0; c < 3; ++c) colour.at<cv::Vec3f>(0, 0)[c] = float(int(sums[c] / 54) / 255.0);
    cv::Mat lab;
    cv::cvtColor(colour, lab, bBGR ? cv::COLOR_BGR2Lab : cv::COLOR_RGB2Lab);
    const cv::Vec3f v = lab.at<cv::Vec3f>(0, 0);
    return skintypeFromLab(v[0], v[2]);
}

// The face oval of the mesh in a face's small mask, grown by a twentieth of the face's length.
static cv::Mat faceOvalMask(const float* lm, int width, int height,
                            const retouch::CropScaleData& crop, int mw, int mh, float faceLength) {
    // The points follow the outline in order, because fillPoly joins each one to the next.
    static const int kOval[36] = {10,  338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288,
                                  397, 365, 379, 378, 400, 377, 152, 148, 176, 149, 150, 136,
                                  172, 58,  132, 93,  234, 127, 162, 21,  54,  103, 67,  109};
    cv::Mat oval = cv::Mat::zeros(mh, mw, CV_8UC1);
    std::vector<cv::Point> points;
    for (int i : kOval)
        points.emplace_back(int(crop.scale * (lm[3 * i] * float(width) - float(crop.left))),
                            int(crop.scale * (lm[3 * i + 1] * float(height) - float(crop.top))));
    cv::fillPoly(oval, std::vector<std::vector<cv::Point>>{points}, cv::Scalar(255));
    // A face 1000 pixels long at crop scale 0.25 gives 12, made odd to 13. The minimum of 3 keeps
    // some growth on tiny faces.
    const int side = std::max(3, int(faceLength * crop.scale / 20.0f) | 1);
    cv::dilate(oval, oval, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(side, side)));
    return oval;
}

// Combines three masks on a reduced grid: the face without its features, the segmented skin
// without the ears, and the face oval. Facial hair is then taken out of the result. The face's
// region must have been stored in precalc before. An empty matrix comes back when landmarks or
// region are missing, and the output parameters are then not set.
cv::Mat allocSmallFaceSkinFeatureMask(const uint8_t* image, int width, int height, int stride,
                                      int b16bit, int bBGR, int hasAlpha, RetouchPrecalc* precalc,
                                      int face, int* maskWidth, int* maskHeight, int* x0, int* x1,
                                      int* y0, int* y1, float* faceScale,
                                      DEBUGRETOUCHParam* debug) {
    retouch::Profiler profiler("allocSmallFaceSkinFeatureMask", true);
    const float* lm = precalc->getFaceLandmarks(face);
    LMVFaceMeshRect record;
    std::memset(&record, 0, sizeof record);
    precalc->getFaceRect(face, &record);
    const int skinType = record.skinType;
    const cv::Rect roi = clampedRect(precalc->faceROI(face), width, height);
    if (!lm || roi.width <= 0 || roi.height <= 0) return cv::Mat();
    const int x = roi.x, y = roi.y, w = roi.width, h = roi.height;

    int mw = w, mh = h;
    // When both sides exceed 256 the shorter becomes 256 and the proportions stay: 600 x 400
    // becomes 384 x 256. Other regions keep their size.
    if (w >= 257 && h >= 257) {
        const float r = float(w) / float(h);
        if (r > 1) {
            mw = int(r * 256);
            mh = 256;
        } else {
            mw = 256;
            mh = int(256 / r);
        }
    }
    cv::Mat F(mh, mw, CV_8UC1, cv::Scalar(255));
    // Distance between landmarks 152 and 10 scaled by the picture height, used as the face length
    // from which the kernel sizes follow.
    const float scaleOfFace = retouch::dist(lm, 152, 10) * float(height);
    *faceScale = scaleOfFace;

    retouch::CropScaleData crop;
    crop.left = x;
    crop.top = y;
    // Here the margins are distances from the region to the picture's right and bottom edges,
    // unlike the edge positions that fillSkinMask stores in the same fields.
    crop.rightMargin = width - (x + w);
    crop.bottomMargin = height - (y + h);
    crop.scale = float(double(mw) / w);

    retouch::addFaceFeatureMaskOpenCV(F.data, mw, mh, scaleOfFace, lm, 0,
                                      retouch::FEATURE_FACE_PARTS, 0.0f, false, &crop);
    // 4.5 % of the face length in mask pixels: a length of 800 at scale 0.4 gives 14, made odd to
    // 15. The smallest size is 3.
    int k = truncSat(double(scaleOfFace * crop.scale / 2000 * 90)) | 1;
    if (k < 4) k = 3;
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(k, k));
    // Eroding before the blur pulls the border inward, so the soft edge does not spread as far
    // over the excluded features.
    cv::erode(F, F, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
              cv::morphologyDefaultBorderValue());
    const int k15 = int(k * 1.5);
    cv::boxFilter(F, F, -1, cv::Size(k15, k15), cv::Point(-1, -1), true, cv::BORDER_REFLECT_101);

    cv::Mat K(mh, mw, CV_8UC1);
    // The large mask is reused when it has been stored; otherwise the network runs for this face
    // alone.
    if (precalc->skinMask()) {
        cv::Mat whole(precalc->skinMaskHeight(), precalc->skinMaskWidth(), CV_8UC1,
                      const_cast<uint8_t*>(precalc->skinMask()), size_t(precalc->skinMaskWidth()));
        // A stored mask of another width is brought to the picture's size first, because the
        // region is given in picture pixels.
        if (whole.cols != width) {
            cv::Mat resized;
            cv::resize(whole, resized, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
            whole = resized;
        }
        cv::resize(whole(clampedRect(roi, whole.cols, whole.rows)), K, K.size(), 0, 0,
                   cv::INTER_LINEAR);
    } else {
        // The preset 255 lets the feature and oval masks decide alone when the segmentation fails.
        std::vector<uint8_t> labels(size_t(kSkinSegmSize) * kSkinSegmSize, 255);
        fill256x256skinSegm(image, stride, b16bit, bBGR, hasAlpha, x, x + w, y, y + h,
                            precalc->skinSegEngine(), labels.data(), false);
        cv::Mat labelMat(kSkinSegmSize, kSkinSegmSize, CV_8UC1, labels.data());
        cv::resize(labelMat, K, K.size(), 0, 0, cv::INTER_LINEAR);
    }
    retouch::addFaceFeatureMaskOpenCV(K.data, mw, mh, scaleOfFace, lm, 0, retouch::FEATURE_EARS,
                                      0.0f, false, &crop);
    // The skin mask gets the same erosion and a blur of its own, so that it too has a soft edge
    // inside the skin border.
    cv::erode(K, K, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
              cv::morphologyDefaultBorderValue());
    cv::boxFilter(K, K, -1, cv::Size(k, k), cv::Point(-1, -1), true, cv::BORDER_REFLECT_101);
    // A pixel that is 0 in either mask stays 0.
    cv::bitwise_and(F, K, F);
    // Only the face: skin-coloured hair, neck, clothes or background round it stay out.
    cv::bitwise_and(F, faceOvalMask(lm, width, height, crop, mw, mh, scaleOfFace), F);
    *x0 = x;
    *x1 = x + w;
    *y0 = y;
    *y1 = y + h;

    profiler.clockTick("Before FacialHair");
    if (debug && debug->lineSegments)
        excludeFacialHair(F.data, image, width, height, stride, b16bit, bBGR, hasAlpha, precalc,
                          face, &mw, &mh, *x0, *x1, *y0, *y1, scaleOfFace, skinType, debug);
    else
        excludeFacialHairSlim(F.data, image, width, height, stride, b16bit, bBGR, hasAlpha, precalc,
                              face, &mw, &mh, *x0, *x1, *y0, *y1, scaleOfFace, skinType, debug);
    profiler.clockTick("After FacialHair");
    *maskWidth = F.cols;
    *maskHeight = F.rows;
    return F;
}

// Fills the caller's mask of width x height bytes and stores the regions, skin types and small
// masks in precalc. Invalid arguments leave the mask untouched, while a picture without faces gets
// it cleared.
void fillSkinMask(const uint8_t* image, int width, int height, int stride, int b16bit, int bBGR,
                  int hasAlpha, RetouchPrecalc* precalc, uint8_t* skinMask,
                  DEBUGRETOUCHParam* debug) {
    if (!precalc || !skinMask ||
        !retouch::bufferFits(image, width, height, stride, b16bit, hasAlpha))
        return;
    const int n = precalc->getFaceCount();
    std::memset(skinMask, 0, size_t(width) * size_t(height));
    if (n <= 0) return;
    // Wraps the caller's buffer without copying, so drawing into `whole` writes the result
    // directly.
    cv::Mat whole(height, width, CV_8UC1, skinMask, size_t(width));
    std::vector<uint8_t> labels(size_t(kSkinSegmSize) * kSkinSegmSize);
    cv::Mat labelMat(kSkinSegmSize, kSkinSegmSize, CV_8UC1, labels.data());

    std::vector<retouch::CropScaleData> large, medium, small;
    for (int i = 0; i < n; ++i) {
        LMVFaceMeshRect record;
        std::memset(&record, 0, sizeof record);
        precalc->getFaceRect(i, &record);
        // Converts from the width the face record was made for to the width of this picture. A
        // record without a width gives scale 0 and through it an empty region.
        const float s = record.width > 0 ? float(double(width) / record.width) : 0.0f;
        const cv::Rect roi = grownFaceRect(record.faceRect, s, 0.4f, width, height);
        // Stored now because allocSmallFaceSkinFeatureMask reads the region back later.
        precalc->setFaceROI(roi, i);
        // The longer side selects the way of segmentation: from 128 on a run of its own, from 64
        // and from 32 on a shared mosaic. Smaller faces are not segmented and add nothing to the
        // mask.
        const int side = std::max(roi.width, roi.height);
        retouch::CropScaleData corners;
        corners.left = roi.x;
        corners.top = roi.y;
        // The margin fields carry the right and bottom edges in these lists, and fillSkinMaskQuad
        // reads them that way.
        corners.rightMargin = roi.x + roi.width;
        corners.bottomMargin = roi.y + roi.height;
        if (side >= 128)
            large.push_back(corners);
        else if (side >= 64)
            medium.push_back(corners);
        else if (side >= 32)
            small.push_back(corners);
    }

    for (const retouch::CropScaleData& f : large) {
        // Reset for each face, since a run that fails would otherwise leave the labels of the
        // previous one.
        std::memset(labels.data(), 255, labels.size());
        fill256x256skinSegm(image, stride, b16bit, bBGR, hasAlpha, f.left, f.rightMargin, f.top,
                            f.bottomMargin, precalc->skinSegEngine(), labels.data(), false);
        const cv::Rect target(f.left, f.top, f.rightMargin - f.left, f.bottomMargin - f.top);
        cv::Mat part;
        cv::resize(labelMat, part, target.size(), 0, 0, cv::INTER_LINEAR);
        cv::Mat dst = whole(target);
        cv::bitwise_or(dst, part, dst);
    }
    fillSkinMaskQuad(image, width, height, stride, b16bit, bBGR, hasAlpha, precalc, skinMask,
                     medium, 64);
    fillSkinMaskQuad(image, width, height, stride, b16bit, bBGR, hasAlpha, precalc, skinMask, small,
                     32);

    LMVFaceMeshRect first;
    std::memset(&first, 0, sizeof first);
    precalc->getFaceRect(0, &first);
    // With four or more faces each gets its own measured type. With two or three, the first keeps
    // its recorded type and the others move halfway towards it: a measured 5 and a first type of 8
    // give 6. A single face keeps what it has.
    if (n >= 4) {
        for (int i = 0; i < n; ++i)
            precalc->setFaceSkintype(
                i, calcSkintype(image, width, height, stride, b16bit, bBGR, hasAlpha, precalc, i));
    } else if (n >= 2) {
        for (int i = 1; i < n; ++i) {
            const int t =
                calcSkintype(image, width, height, stride, b16bit, bBGR, hasAlpha, precalc, i);
            precalc->setFaceSkintype(i, int(t * 0.5 + first.skinType * 0.5));
        }
    }

    // Has to come before the loop below; without a stored mask each small mask would run the
    // network again.
    precalc->setSkinMask(width, height, skinMask);

    for (int i = 0; i < n; ++i) {
        int mw = 0, mh = 0, x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        float faceScale = 0;
        cv::Mat m = allocSmallFaceSkinFeatureMask(image, width, height, stride, b16bit, bBGR,
                                                  hasAlpha, precalc, i, &mw, &mh, &x0, &x1, &y0,
                                                  &y1, &faceScale, debug);
        if (m.empty()) continue;  // a face without a region gets no small mask
        cv::Mat copy = m.clone();
        const cv::Rect roi(x0, y0, x1 - x0, y1 - y0);
        // The vignette goes onto the copy before it is stored, so the stored small mask includes
        // it.
        addFaceVignette(copy, roi, i, precalc, width, height);
        precalc->setFaceSkinMaskSmall(copy, roi, faceScale, i);
    }
}

namespace {

// Walks the mask's grid and takes the nearest pixel of `mat` for each cell, weighted by the mask.
// The column ratio serves for the rows as well, so both must have about the same proportions. With
// 1000 columns against 250, cell 10 reads pixel 40.
void accumulateHist(const cv::Mat& mat, const uint8_t* mask, int maskWidth, int maskHeight,
                    float* hist, float* total) {
    // Cleared before the checks, so unusable input yields an empty histogram with total 0.
    for (int i = 0; i < 256; ++i) hist[i] = 0;
    *total = 0;
    if (mat.empty() || mat.type() != CV_8UC1 || !mask || maskWidth <= 0 || maskHeight <= 0) return;
    const float s = float(mat.cols) / float(maskWidth);
    for (int i = 0; i < maskHeight; ++i) {
        const int row = std::min(int(s * float(i)), mat.rows - 1);
        const uint8_t* m = mask + size_t(i) * size_t(maskWidth);
        const uint8_t* src = mat.ptr<uint8_t>(row);
        for (int j = 0; j < maskWidth; ++j) {
            float w = m[j] / 255.0f;
            // Faint mask edges are left out: a value of 25 counts nothing, 26 counts about 0.1.
            if (w < 0.1f) w = 0;
            const int col = std::min(int(s * float(j)), mat.cols - 1);
            hist[src[col]] += w;
            *total += w;
        }
    }
}

}  // namespace

void calcHist8(const cv::Mat& mat, const uint8_t* mask, int maskWidth, int maskHeight, float* hist,
               float* total) {
    accumulateHist(mat, mask, maskWidth, maskHeight, hist, total);
}

// Returns the first level at which the running weight exceeds the given share of the total. The
// histogram is built here unless both `hist` and `total` are passed, which lets a caller ask for
// several percentiles at the cost of one pass.
int percentile8(const cv::Mat& mat, const uint8_t* mask, int maskWidth, int maskHeight,
                float percent, const float* hist, const float* total) {
    float own[256];
    float ownTotal = 0;
    if (!hist || !total) {
        accumulateHist(mat, mask, maskWidth, maskHeight, own, &ownTotal);
        hist = own;
        total = &ownTotal;
    }
    const float threshold = *total * percent / 100;
    float sum = 0;
    for (int i = 0; i < 256; ++i) {
        sum += hist[i];
        // The strict comparison makes percent 0 return the first occupied level instead of 0. An
        // empty histogram never exceeds its threshold and ends in 255.
        if (sum > threshold) return i;
    }
    return 255;
}

// Gives the brightness span under the mask. `fraction` trims only the dark end; the bright end is
// one above the highest occupied level and can therefore be 256. With an empty histogram the span
// is 0 to 255.
void calcMinMax(const cv::Mat& mat, const uint8_t* mask, int maskWidth, int maskHeight,
                float fraction, int* low, int* high) {
    float hist[256];
    float total = 0;
    accumulateHist(mat, mask, maskWidth, maskHeight, hist, &total);
    *low = 0;
    if (total > 0) {
        float sum = 0;
        for (int i = 0; i < 256; ++i) {
            sum += hist[i];
            // With a total weight of 1000 and a fraction of 0.01, low is the first level where the
            // sum passes 10, so a few dark outliers do not stretch the span.
            if (sum / total > fraction) {
                *low = i;
                break;
            }
        }
    }
    *high = 255;
    // Searches from the top and stops at the first level with weight, however small that weight
    // is.
    for (int i = 255; i >= 0; --i)
        if (hist[i] > 0) {
            *high = i + 1;
            break;
        }
}
