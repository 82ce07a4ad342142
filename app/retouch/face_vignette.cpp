// Separation of overlapping faces in a face's small skin mask.
#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "retouch_precalc.h"
#include "skinmask.h"

namespace {

// Shifts the landmark's photograph position to the origin of `roi`, then scales it to mask pixels.
// With x = 0.5 in an image 4000 wide, roi.x = 1600 and scale 0.25, the result is (2000 - 1600) *
// 0.25 = 100. Points outside `roi` come out negative or past the mask, without clamping.
cv::Point2f maskPoint(const float* lm, int k, const cv::Rect& roi, int imageWidth, int imageHeight,
                      float scale) {
    return cv::Point2f((float(imageWidth) * lm[3 * k] - float(roi.x)) * scale,
                       (float(imageHeight) * lm[3 * k + 1] - float(roi.y)) * scale);
}

// Landmarks of one face inside `area`: their count and the sum of their depths in pixels.
void landmarksIn(const float* lm, const cv::Rect& area, int imageWidth, int imageHeight, int* count,
                 float* depth) {
    *count = 0;
    *depth = 0;
    for (int k = 0; k < kFaceMeshLandmarks; ++k) {
        const int px = int(float(imageWidth) * lm[3 * k]);
        const int py = int(float(imageHeight) * lm[3 * k + 1]);
        if (px >= area.x && px < area.x + area.width && py >= area.y && py < area.y + area.height) {
            ++*count;
            *depth += float(imageWidth) * lm[3 * k + 2];
        }
    }
}

// Whether face b lies in front of face a where their grown face rectangles meet.
bool inFront(RetouchPrecalc* precalc, int a, int b, int imageWidth, int imageHeight) {
    LMVFaceMeshRect ra, rb;
    std::memset(&ra, 0, sizeof ra);
    std::memset(&rb, 0, sizeof rb);
    precalc->getFaceRect(a, &ra);
    precalc->getFaceRect(b, &rb);
    const float* la = precalc->getFaceLandmarks(a);
    const float* lb = precalc->getFaceLandmarks(b);
    // The width of ra rescales both rectangles, so both records must have been computed for the
    // same photograph width. A width of 0 gives scale 0 instead of a division by zero.
    const float scale = ra.width > 0 ? float(imageWidth) / float(ra.width) : 0.0f;
    // Tries growths of 0, 0.1 and 0.2; the first one at which both faces have at least 11
    // landmarks in the shared rectangle decides.
    for (float g = 0; g < 0.25f; g += 0.1f) {
        const cv::Rect A = grownFaceRect(ra.faceRect, scale, g, imageWidth, imageHeight);
        const cv::Rect B = grownFaceRect(rb.faceRect, scale, g, imageWidth, imageHeight);
        const cv::Rect both = A & B;
        int countA = 0, countB = 0;
        float depthA = 0, depthB = 0;
        landmarksIn(la, both, imageWidth, imageHeight, &countA, &depthA);
        landmarksIn(lb, both, imageWidth, imageHeight, &countB, &depthB);
        if (countA > 10 && countB > 10) {
            const float meanA = depthA / float(countA);
            const float meanB = depthB / float(countB);
            if (g < 0.1f) return meanB > meanA;
            return !(double(meanA) > double(meanB) * 1.15);
        }
    }
    // Reached when no growth gave enough landmarks; with this answer addFaceVignette cuts b's oval
    // out of the mask.
    return true;
}

}  // namespace

// Each hull vertex on landmark 10's side of the line through landmarks 468 and 473 gets an extra
// point at twice its distance from that line, inserted before it. Other vertices pass unchanged.
// roi.width must not be 0, which fillFacemeshOval checks before calling.
std::vector<cv::Point> expandTopHead(const std::vector<cv::Point>& hull, const cv::Mat& mask,
                                     const float* lm, const cv::Rect& roi, int imageWidth,
                                     int imageHeight) {
    const float scale = float(mask.cols) / float(roi.width);
    const cv::Point2f E = maskPoint(lm, 473, roi, imageWidth, imageHeight, scale);
    const cv::Point2f u = maskPoint(lm, 468, roi, imageWidth, imageHeight, scale) - E;
    const float len = std::sqrt(u.x * u.x + u.y * u.y);
    if (!(len > 0)) return hull;  // both irises on one point: no line to raise from
    const cv::Point2f n = u / len;
    const cv::Point2f f = maskPoint(lm, 10, roi, imageWidth, imageHeight, scale) - E;
    // The sign of this cross product names the side of the line, so the test works at whatever
    // angle the head is tilted.
    const float side10 = u.y * f.x - u.x * f.y;
    std::vector<cv::Point> out;
    out.reserve(hull.size() * 2);
    for (const cv::Point& A : hull) {
        const cv::Point2f a(float(A.x), float(A.y));
        const cv::Point2f B = a - E;
        const float c = u.y * B.x - u.x * B.y;
        if (c != 0 && (side10 > 0) == (c > 0)) {
            // B minus its projection on the line is the perpendicular part. With a level line at y
            // = 50 and a at (30, 20), that part is (0, -30) and the raised point is (30, -10);
            // fillPoly clips what falls outside the mask.
            const cv::Point2f raised = a + (B - n * n.dot(B));
            out.emplace_back(cvRound(raised.x), cvRound(raised.y));
        }
        out.push_back(A);
    }
    return out;
}

void fillFacemeshOval(cv::Mat& oval, const cv::Mat& mask, const float* lm, const cv::Rect& roi,
                      int imageWidth, int imageHeight) {
    oval = cv::Mat::zeros(mask.rows, mask.cols, CV_8UC1);
    if (!lm || roi.width <= 0) return;
    const float scale = float(double(mask.cols) / roi.width);
    std::vector<cv::Point> points;
    points.reserve(kFaceMeshLandmarks);
    for (int k = 0; k < kFaceMeshLandmarks; ++k)
        points.emplace_back(int((float(imageWidth) * lm[3 * k] - float(roi.x)) * scale),
                            int((float(imageHeight) * lm[3 * k + 1] - float(roi.y)) * scale));
    std::vector<cv::Point> hull;
    cv::convexHull(points, hull, false, true);
    std::vector<std::vector<cv::Point>> polygons{
        expandTopHead(hull, mask, lm, roi, imageWidth, imageHeight)};
    cv::fillPoly(oval, polygons, cv::Scalar(255), cv::LINE_8, 0, cv::Point(0, 0));
    // ANDing with 255 keeps the mask's own grey values, so the result is nonzero just where the
    // mask is nonzero inside the polygon.
    cv::bitwise_and(oval, mask, oval);
}

void addFaceVignette(cv::Mat& mask, const cv::Rect& roi, int face, RetouchPrecalc* precalc,
                     int imageWidth, int imageHeight) {
    const int n = precalc->getFaceCount();
    if (n < 2 || mask.empty()) return;
    const cv::Rect roiA = precalc->faceROI(face);
    cv::Mat ovalA;
    bool haveOvalA = false;
    for (int b = 0; b < n; ++b) {
        if (b == face) continue;
        const cv::Rect roiB = precalc->faceROI(b);
        if (roiA.width <= 0 || roiA.height <= 0 || roiB.width <= 0 || roiB.height <= 0) continue;
        if ((roiA & roiB).empty()) continue;
        const bool bInFront = inFront(precalc, face, b, imageWidth, imageHeight);
        // Runs once, at the first overlapping neighbour, so a face that meets no other keeps its
        // mask whole. ovalA must be taken before a neighbour is cut out of the mask.
        if (!haveOvalA) {
            fillFacemeshOval(ovalA, mask, precalc->getFaceLandmarks(face), roi, imageWidth,
                             imageHeight);
            cv::bitwise_and(mask, ovalA, mask);
            haveOvalA = true;
        }
        cv::Mat ovalB;
        fillFacemeshOval(ovalB, mask, precalc->getFaceLandmarks(b), roi, imageWidth, imageHeight);
        // The mask already lies within ovalA here, so when b is not in front ovalB becomes all
        // zero and the next line clears nothing.
        if (!bInFront) ovalB.setTo(0, ovalA);
        mask.setTo(0, ovalB);
    }
}
