/*
 * Brings the faces stored in a profile to the scale of the buffer being retouched. A stage takes
 * its face indexes from stageFaces, has readStageFace fill a StageFace for each, and may then pass
 * a Ready one to faceMaskAtImageSize. Regions are kept both clipped and unclipped, because the
 * mask belongs to the unclipped one.
 */
#include "retouch_face.h"

#include <cstdio>
#include <opencv2/imgproc.hpp>

#include "retouch_precalc.h"

namespace retouch {

cv::Rect scaledFaceRegionUnclipped(const RetouchPrecalc* profile, int face, int width) {
    cv::Rect roi = profile->faceROI(face);
    const int maskWidth = profile->skinMaskWidth();
    if (maskWidth > 0 && width != maskWidth) {
        // One factor serves both axes, so the buffer must have the proportions of the skin mask.
        // From a mask 1000 wide to a buffer 500 wide, x 101 becomes 50.
        const float s = float(width) / float(maskWidth);
        roi = cv::Rect(int(float(roi.x) * s), int(float(roi.y) * s), int(float(roi.width) * s),
                       int(float(roi.height) * s));
    }
    return roi;
}

cv::Rect scaledFaceRegion(const RetouchPrecalc* profile, int face, int width, int height) {
    return scaledFaceRegionUnclipped(profile, face, width) & cv::Rect(0, 0, width, height);
}

cv::Mat faceMaskAtImageSize(const StageFace& face) {
    cv::Mat mask;
    if (face.whole == face.roi) {
        cv::resize(face.small, mask, face.roi.size(), 0, 0, cv::INTER_LINEAR);
        return mask;
    }
    // The region was cut at the buffer's edge: the mask keeps its place in the whole region.
    cv::resize(face.small, mask, face.whole.size(), 0, 0, cv::INTER_LINEAR);
    // A region starting at x = -10 is clipped to 0, so the mask is read from its column 10.
    return mask(face.roi - face.whole.tl()).clone();
}

std::vector<int> stageFaces(const RetouchPrecalc* profile, const RetouchThreadParam* thread) {
    std::vector<int> faces;
    if (thread) {
        // An index out of range gives an empty list, not all faces.
        if (thread->faceIndex >= 0 && thread->faceIndex < profile->getFaceCount())
            faces.push_back(thread->faceIndex);
        return faces;
    }
    for (int i = 0; i < profile->getFaceCount(); ++i) faces.push_back(i);
    return faces;
}

FaceStatus readStageFace(const RetouchPrecalc* profile, int face, uint8_t* data, int width,
                         int height, int stride, int cvType, RetouchThreadParam* thread,
                         StageFace* out) {
    out->small = profile->faceSkinMaskSmall(nullptr, &out->scale, face);
    if (out->small.empty()) {
        std::puts("NO SKINMASK!");
        std::fflush(stdout);
        return FaceStatus::NoMask;
    }
    out->whole = scaledFaceRegionUnclipped(profile, face, width);
    out->roi = out->whole & cv::Rect(0, 0, width, height);
    if (out->roi.empty()) return FaceStatus::Skip;
    if (thread) {
        // The record holds a copy of the same region of the same buffer.
        if (thread->faceImage.size() != out->roi.size() || thread->faceImage.type() != cvType)
            return FaceStatus::Skip;
        // Shares the record's pixels, so a stage's changes land in the thread's copy and not in
        // data.
        out->image = thread->faceImage;
    } else {
        out->image = cv::Mat(
            out->roi.height, out->roi.width, cvType,
            data + size_t(out->roi.y) * size_t(stride) + size_t(out->roi.x) * CV_ELEM_SIZE(cvType),
            size_t(stride));
    }
    return FaceStatus::Ready;
}

}  // namespace retouch
