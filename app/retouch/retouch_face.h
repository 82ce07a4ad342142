// What every face stage does first for one face: the faces to work on, and the face's small
// mask, its region in the buffer being retouched and the pixels of that region.
#ifndef KESTRUM_RETOUCH_FACE_H
#define KESTRUM_RETOUCH_FACE_H

#include <stdint.h>

#include <opencv2/core.hpp>
#include <vector>

#include "retouch_types.h"

class RetouchPrecalc;

namespace retouch {

// Region of face `face` in a buffer of width x height: the stored region scaled by width /
// the skin mask's width when they differ (truncated), kept inside the buffer.
cv::Rect scaledFaceRegion(const RetouchPrecalc* profile, int face, int width, int height);
// The same before it is kept inside the buffer.
cv::Rect scaledFaceRegionUnclipped(const RetouchPrecalc* profile, int face, int width);

// The faces a stage works on: the thread record's face, else every face of the profile.
std::vector<int> stageFaces(const RetouchPrecalc* profile, const RetouchThreadParam* thread);

// One face as a stage sees it.
struct StageFace {
    cv::Mat small;    // the profile's small mask (shared: only read)
    cv::Rect roi;     // the face's region in the buffer
    cv::Rect whole;   // the region before it was kept inside the buffer
    float scale = 0;  // face scale
    cv::Mat image;    // the region's pixels: a view into the buffer, or the thread's copy
};

enum class FaceStatus {
    Ready,   // face filled in
    NoMask,  // the face has no small mask ("NO SKINMASK!" printed)
    Skip     // nothing of the face lies in the buffer
};

// Reads face `face` for a stage working on `data` (pixels of cvType, rows of `stride` bytes).
FaceStatus readStageFace(const RetouchPrecalc* profile, int face, uint8_t* data, int width,
                         int height, int stride, int cvType, RetouchThreadParam* thread,
                         StageFace* out);

// The small mask at image size over the face's region (bilinear), a new buffer.
cv::Mat faceMaskAtImageSize(const StageFace& face);

}  // namespace retouch

#endif
