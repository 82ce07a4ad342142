// Skin smoothing of the faces' skin: kernel sizes, the choice of resolution path, and the
// brightness and colour filtering of one face.
#ifndef KESTRUM_SKIN_SMOOTHING_H
#define KESTRUM_SKIN_SMOOTHING_H

#include <stdint.h>

#include <opencv2/core.hpp>
#include <vector>

#include "retouch_types.h"

namespace retouch {

// Blur sizes of the four brightness levels, from the face scale and the working scale.
struct SmoothingKernels {
    int k0, k1, k2, k3;
};
SmoothingKernels smoothingKernels(float faceScale, float workScale);

// How a face of faceColumns (at image size) is filtered: the brightness pyramid at reduced
// levels (second level halved when z is 4) or at full size, and the colour planes of
// colourColumns at colourScale.
struct SmoothingPath {
    bool allowed;          // the reduced paths are allowed at all
    bool multiResolution;  // brightness levels at half, quarter and eighth size
    int z;
    int colourColumns;
    float colourScale;
};
SmoothingPath smoothingPath(int faceColumns, int colourColumns, const DEBUGRETOUCHParam* debug);

// Attenuates the skin-like middle-frequency bands of the brightness plane Y in place; `skin`
// is the face's small mask, on its own grid.
void smoothLuma(cv::Mat& Y, const cv::Mat& skin, const SmoothingKernels& k, bool multi, int z);
// Removes a middle-frequency band of the colour planes in place.
void smoothColour(cv::Mat& Cr, cv::Mat& Cb, const SmoothingKernels& k, const SmoothingPath& p);

// Mask preview: paints a face mask into `whole` (width x height, made on first use) and, for
// the last face, multiplies the first three channels of the image by it.
void paintMaskPreview(uint8_t* image, int width, int height, int stride, int bpp,
                      std::vector<uint8_t>& whole, const cv::Mat& faceMask, const cv::Rect& roi,
                      bool last);

}  // namespace retouch

#endif
