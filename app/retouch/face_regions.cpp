/*
 * Rasterises a face mesh into a depth image and per-region 8-bit masks, then cuts parts out of a
 * skin mask and merges them into those masks. fillFaceMeshDepth works in two modes: without a mask
 * it keeps the smallest z at a pixel, and with one it only compares against that depth and marks
 * visible pixels. The depth image must therefore be filled over the mesh before
 * get_binary_mask_per_region reads it. extract_features_from_skinmask supplies the images that the
 * closing functions add to or remove from the regions; where these overlap, the later call wins.
 */
#include "face_regions.h"

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <utility>

namespace retouch {

namespace {

const int kFaceOval[] = {21,  162, 127, 234, 93,  132, 58,  172, 136, 150, 149, 176,
                         148, 152, 377, 400, 378, 379, 365, 397, 288, 361, 323, 454,
                         356, 389, 251, 284, 332, 297, 338, 10,  109, 67,  103, 54};
const int kEyebrow1[] = {300, 293, 334, 296, 336, 285, 295, 282, 283, 276};
const int kEyebrow2[] = {107, 66, 105, 63, 70, 46, 53, 52, 65, 55};
// Index 473 is read from the vertices, so extract_features_from_skinmask needs at least 474 of
// them, more than the 468 that fillFaceMeshDepth asserts.
enum { kIrisCentre1 = 468, kIrisCentre2 = 473 };

inline float roundHalfAway(float v) {
    return std::round(v);
}

// One scan row from column trunc(leftX) while the column is below rightEnd and inside the
// image, depth stepping from leftZ towards rightZ.
void fillRow(cv::Mat& depth, cv::Mat* mask, int y, float leftX, float rightEnd, float leftZ,
             float rightZ) {
    // The cast truncates toward zero, so a start at -0.5 still begins in column 0, while -1 or
    // less skips the row before a negative index can be used.
    const int x0 = int(leftX);
    if (x0 < 0) return;
    const float span = rightEnd - leftX;
    // A zero span can still cover one pixel: with both ends at 10.4, column 10 is below the end
    // and takes leftZ, so the division has to be avoided.
    const float dz = span != 0.0f ? (rightZ - leftZ) / span : 0.0f;
    float* d = depth.ptr<float>(y);
    uint8_t* m = mask ? mask->ptr<uint8_t>(y) : nullptr;
    float z = leftZ;
    for (int x = x0; float(x) < rightEnd && x < depth.cols; ++x, z += dz) {
        if (m) {
            // The tolerance lets a surface pass when a neighbouring triangle left a slightly
            // smaller depth at a shared pixel: over a stored 1.00, z = 1.04 is marked and 1.06
            // counts as hidden. Depth is not written in this mode.
            if (z <= d[x] + 0.05f) m[x] = 255;
        } else if (d[x] > z) {
            d[x] = z;
        }
    }
}

// An edge without height gets step 0 instead of infinity or NaN, which would spoil the column and
// depth values.
inline float slope(float num, float den) {
    return den != 0.0f ? num / den : 0.0f;
}

std::vector<cv::Point> polygon(const std::vector<Vertice>& v, const int* indices, int count) {
    std::vector<cv::Point> points;
    points.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        points.emplace_back(int(v[size_t(indices[i])].x), int(v[size_t(indices[i])].y));
    return points;
}

void fillPolygon(cv::Mat& mask, const std::vector<cv::Point>& points, double value) {
    std::vector<std::vector<cv::Point>> polys(1, points);
    cv::fillPoly(mask, polys, cv::Scalar(value), cv::LINE_8, 0);
}

// Side of the dilation that grows a filled shape by `fraction` of its largest inner distance:
// odd, at least 3.
int growKernelSide(const cv::Mat& shape, float fraction) {
    cv::Mat distance;
    cv::distanceTransform(shape, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE, CV_32F);
    double m = 0;
    cv::minMaxLoc(distance, nullptr, &m);
    // The largest distance is the radius of the widest inner circle, so the growth follows the
    // size of the shape. A radius of 30 with fraction 0.35 gives 10 and then 11; an even side
    // would have no centre pixel.
    const int n = int(double(fraction) * m);
    if (n < 3) return 3;
    return (n % 2) ? n : n + 1;
}

cv::Mat rectKernel(int side) {
    return cv::getStructuringElement(cv::MORPH_RECT, cv::Size(side, side));
}

}  // namespace

void fillBottomFlatTriangle(cv::Mat& depth, const Vertice& T, const Vertice& L, const Vertice& R,
                            cv::Mat* mask) {
    // Expects L and R at the same height with L on the left. For T (10, 0), L (6, 4) and R (14,
    // 4), row 2 runs from 8 to 12.5 and fills columns 8 to 12.
    const int y0 = int(roundHalfAway(T.y));
    const int y1 = int(roundHalfAway(L.y));
    if (y1 < y0) return;
    const float stepL = slope(L.x - T.x, L.y - T.y), stepR = slope(R.x - T.x, R.y - T.y);
    const float stepLz = slope(L.z - T.z, L.y - T.y), stepRz = slope(R.z - T.z, R.y - T.y);
    // The extra 0.5 lets the tip cover a pixel: with T.x = 10 both edges would otherwise start at
    // 10 and the row would be empty.
    float lx = T.x, rx = T.x + 0.5f, lz = T.z, rz = T.z;
    for (int y = y0; y <= y1; ++y) {
        if (y < 0 || y >= depth.rows) break;
        fillRow(depth, mask, y, lx, rx, lz, rz);
        lx += stepL;
        rx += stepR;
        lz += stepLz;
        rz += stepRz;
    }
}

void fillTopFlatTriangle(cv::Mat& depth, const Vertice& L, const Vertice& R, const Vertice& B,
                         cv::Mat* mask) {
    const int y0 = int(roundHalfAway(B.y));
    const int y1 = int(roundHalfAway(L.y));
    if (y0 <= y1) return;
    const float stepL = slope(B.x - L.x, B.y - L.y), stepR = slope(B.x - R.x, B.y - R.y);
    const float stepLz = slope(B.z - L.z, B.y - L.y), stepRz = slope(B.z - R.z, B.y - R.y);
    float lx = B.x, rx = B.x + 0.5f, lz = B.z, rz = B.z;
    // Walks up from the tip B, so the steps are subtracted. It stops before the row of L and R,
    // which fillBottomFlatTriangle already covers when a triangle is split.
    for (int y = y0; y > y1; --y) {
        if (y < 0 || y >= depth.rows) break;
        fillRow(depth, mask, y, lx, rx, lz, rz);
        lx -= stepL;
        rx -= stepR;
        lz -= stepLz;
        rz -= stepRz;
    }
}

namespace {

void fillTriangle(cv::Mat& depth, const std::vector<Vertice>& v, int t, cv::Mat* mask) {
    // A triangle takes three consecutive table entries, and the first index of each gives a
    // corner. The corners are copies, so the swaps below leave the shared vertices alone.
    Vertice a = v[size_t(faceMeshTesselation[3 * t][0])];
    Vertice b = v[size_t(faceMeshTesselation[3 * t + 1][0])];
    Vertice c = v[size_t(faceMeshTesselation[3 * t + 2][0])];
    // The winding must be tested before sorting, which destroys it. Corners (0, 0), (10, 0), (0,
    // 10) give +100 and are skipped; with the last two exchanged the result is -100 and they are
    // drawn.
    const float cross = (a.x - b.x) * (b.y - c.y) - (a.y - b.y) * (b.x - c.x);
    if (cross > 0) return;  // facing away
    if (a.y > b.y) std::swap(a, b);
    if (a.y > c.y) std::swap(a, c);
    if (b.y > c.y) std::swap(b, c);
    if (b.y == c.y) {
        if (b.x > c.x) std::swap(b, c);
        fillBottomFlatTriangle(depth, a, b, c, mask);
    } else if (a.y == b.y) {
        if (a.x > b.x) std::swap(a, b);
        fillTopFlatTriangle(depth, a, b, c, mask);
    } else {
        // Here a.y < b.y < c.y, so the divisor is positive. The point d lies on edge a-c at the
        // height of b: a (0, 0), b (2, 4) and c (10, 10) give s = 0.4 and d = (4, 4), which splits
        // the triangle into two flat ones.
        const float s = (b.y - a.y) / (c.y - a.y);
        Vertice d = {a.x + s * (c.x - a.x), b.y, a.z + s * (c.z - a.z)};
        if (b.x > d.x) std::swap(b, d);
        fillBottomFlatTriangle(depth, a, b, d, mask);
        fillTopFlatTriangle(depth, b, d, c, mask);
    }
}

}  // namespace

void fillFaceMeshDepth(cv::Mat& depth, const std::vector<Vertice>& vertices,
                       const std::vector<int>* triangles, cv::Mat* mask) {
    CV_Assert(depth.type() == CV_32FC1 && vertices.size() >= 468);
    CV_Assert(!mask || (mask->type() == CV_8UC1 && mask->size() == depth.size()));
    if (triangles) {
        // Numbers outside the tesselation are skipped, so they cannot index past the table.
        for (int t : *triangles)
            if (t >= 0 && t < kTesselationTriangles) fillTriangle(depth, vertices, t, mask);
    } else {
        for (int t = 0; t < kTesselationTriangles; ++t) fillTriangle(depth, vertices, t, mask);
    }
}

const std::map<std::string, std::vector<int>>& faceRegionTriangles() {
    // The values are triangle numbers for fillTriangle, not landmark indices. The map is built on
    // the first call and lives until the program ends, so the returned reference stays valid.
    static const std::map<std::string, std::vector<int>> regions = {
        {"CHEEK_LEFT", {566, 503, 65,  532, 129, 567, 8,   29,  467, 150, 72, 446, 536, 98,
                        510, 586, 543, 105, 46,  484, 565, 127, 84,  522, 34, 472, 68,  540}},
        {"CHEEK_RIGHT", {318, 748, 689, 259, 741, 285, 715, 311, 221, 653, 791, 363, 342, 772,
                         708, 278, 341, 307, 673, 242, 770, 315, 340, 727, 297, 678, 247, 711}},
        {"FOREHEAD_NOSE",
         {25,  463, 148, 584, 99,  537, 41,  479, 92,  530, 6,   444, 561, 123, 55,  493,
          448, 542, 10,  124, 562, 104, 480, 42,  137, 531, 93,  574, 577, 141, 108, 546,
          571, 478, 40,  133, 114, 552, 505, 67,  491, 53,  26,  464, 572, 609, 175, 814,
          388, 348, 239, 670, 696, 266, 327, 757, 280, 710, 776, 346, 683, 253, 321, 751,
          354, 782, 736, 306, 779, 350, 685, 255, 747, 317, 223, 655, 767, 337, 268, 698,
          766, 336, 735, 305, 651, 219, 254, 684, 742, 312, 361, 789, 669, 238}},
        {"LIP_BOTTOM",
         {599, 468, 30, 71, 610, 159, 554, 509, 116, 759, 329, 284, 798, 389, 714, 674, 243, 804}},
        {"NOSE_LEFT",
         {636, 4, 442, 204, 489, 205, 637, 51, 588, 152, 207, 639, 487, 208, 640, 638}},
        {"NOSE_RIGHT",
         {417, 843, 217, 649, 418, 844, 264, 420, 846, 793, 365, 694, 421, 847, 262, 419}},
        {"OVAL", {139, 575, 136, 573, 438, 0,   606, 122, 560, 64,  172, 538, 100, 520, 502, 166,
                  600, 174, 82,  608, 209, 641, 199, 631, 201, 94,  178, 633, 612, 461, 23,  605,
                  111, 549, 110, 548, 50,  488, 157, 140, 576, 91,  529, 473, 35,  7,   445, 220,
                  652, 679, 248, 734, 304, 353, 781, 693, 263, 323, 236, 667, 797, 753, 754, 324,
                  391, 414, 384, 412, 840, 422, 379, 805, 848, 387, 737, 838, 725, 813, 817, 295,
                  743, 313, 277, 335, 707, 765, 385, 645, 811, 213, 349, 352, 778, 780}},
    };
    return regions;
}

RegionMasks get_binary_mask_per_region(const cv::Size& size, const std::vector<Vertice>& vertices,
                                       cv::Mat& depth) {
    RegionMasks masks;
    for (const auto& region : faceRegionTriangles()) {
        // A fresh image per region keeps the stored masks from sharing pixels. Its size must equal
        // that of depth, or the assertion in fillFaceMeshDepth fails.
        cv::Mat mask = cv::Mat::zeros(size, CV_8UC1);
        fillFaceMeshDepth(depth, vertices, &region.second, &mask);
        masks[region.first] = mask;
    }
    return masks;
}

bool extract_features_from_skinmask(cv::Mat& skin, const std::vector<Vertice>& vertices,
                                    const cv::Rect2d& rect, cv::Mat& topOfHead, cv::Mat& eyebrows,
                                    cv::Mat& extendedOval) {
    const int W = skin.cols, H = skin.rows;
    const int y1 = int(vertices[kIrisCentre1].y), y2 = int(vertices[kIrisCentre2].y);

    cv::Mat oval = cv::Mat::zeros(skin.size(), CV_8UC1);
    fillPolygon(oval, polygon(vertices, kFaceOval, 36), 255);

    cv::Mat fives;
    // Label 5 is cleared in the caller's skin image itself, before the clones below, so neither
    // output contains it.
    cv::inRange(skin, 5, 5, fives);
    skin.setTo(0, fives);

    topOfHead = skin.clone();
    topOfHead.setTo(0, oval);
    // Clears what lies below the line through the two iris heights, leaving skin above the eyes
    // and outside the oval.
    fillPolygon(topOfHead, {{0, y1}, {W, y2}, {W, H}, {0, H}}, 0);
    // The rectangle may reach past the image, so both limits are held within 0..W: with W 200, x
    // -10 and width 150, columns 140 to 199 are cleared.
    const int left = std::max(0, std::min(W, int(rect.x)));
    const int right = std::max(0, std::min(W, int(rect.x + rect.width)));
    if (left > 0) topOfHead.colRange(0, left).setTo(0);
    if (right < W) topOfHead.colRange(right, W).setTo(0);

    eyebrows = cv::Mat::zeros(skin.size(), CV_8UC1);
    const int* brows[2] = {kEyebrow1, kEyebrow2};
    for (int k = 1; k <= 2; ++k) {
        cv::Mat work = cv::Mat::zeros(skin.size(), CV_8UC1);
        // The brow is filled with its own number, which dilation preserves, so the output holds 1
        // and 2; where the grown brows overlap, 2 wins.
        fillPolygon(work, polygon(vertices, brows[k - 1], 10), k);
        const int side = growKernelSide(work, 0.15f);
        cv::dilate(work, work, rectKernel(side));
        eyebrows.setTo(k, work);
    }

    const int side = growKernelSide(oval, 0.35f);
    cv::Mat grown;
    cv::dilate(oval, grown, rectKernel(side));
    extendedOval = skin.clone();
    cv::Mat outside;
    // The subtraction saturates: 1 - 0 gives 1 outside the grown oval and 1 - 255 gives 0 inside,
    // which makes a mask of the outside.
    cv::subtract(cv::Mat::ones(skin.size(), CV_8UC1), grown, outside);
    extendedOval.setTo(0, outside);
    // Removing the original oval leaves only the ring added by the dilation; the next step drops
    // the part above the iris line.
    extendedOval.setTo(0, oval);
    fillPolygon(extendedOval, {{0, y1}, {W, y2}, {W, 0}, {0, 0}}, 0);
    return true;
}

void add_binary_mask_tophead_to_binary_mask(RegionMasks& regions, const cv::Mat& topOfHead) {
    // find is used because operator[] would insert an empty mask for a missing region; here such a
    // region is simply passed over.
    auto it = regions.find("FOREHEAD_NOSE");
    if (it != regions.end()) it->second.setTo(255, topOfHead);
}

void remove_brows_from_binary_mask(RegionMasks& regions, const cv::Mat& eyebrows) {
    // Both brow labels are nonzero, so one call clears the two brows from a region.
    for (auto& region : regions) region.second.setTo(0, eyebrows);
}

void add_faceoval_extended_to_binary_mask(RegionMasks& regions, const cv::Mat& extendedOval) {
    auto it = regions.find("OVAL");
    if (it != regions.end()) it->second.setTo(255, extendedOval);
}

}  // namespace retouch
