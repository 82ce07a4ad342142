// The face kit's corrections of one face (levels and modes of its settings record).
#ifndef SFB_KIT_CORRECTIONS_H
#define SFB_KIT_CORRECTIONS_H

#include <opencv2/core.hpp>
#include <vector>

#include "LumoraProInternal.h"

namespace sfbkit {

// Whether the settings reach skin beyond the face ("Full Body" smoothing or skin toning), so
// that correctFace needs the whole picture.
bool reachesBeyondFace(const _SFB_ENGINE_CFG& settings);

// Applies every correction the settings switch on to the face whose 68 landmarks are given in
// the pixels of `picture`, 8-bit R, G, B: the face's corrections inside `area` (round the
// face), "Full Body" smoothing and toning on the skin of the whole of `picture`.
void correctFace(cv::Mat& picture, const cv::Rect& area, std::vector<cv::Point2f> landmarks,
                 const _SFB_ENGINE_CFG& settings);

}  // namespace sfbkit

#endif
