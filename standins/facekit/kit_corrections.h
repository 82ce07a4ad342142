// The face kit's corrections of one face (levels and modes of its settings record).
#ifndef SFB_KIT_CORRECTIONS_H
#define SFB_KIT_CORRECTIONS_H

#include <opencv2/core.hpp>
#include <vector>

#include "LumoraProInternal.h"

namespace sfbkit {

// Applies every correction the settings switch on to the face whose 68 landmarks are given in
// the pixels of `rgb`, an 8-bit R, G, B crop round the face.
void correctFace(cv::Mat& rgb, const std::vector<cv::Point2f>& landmarks,
                 const _SFB_ENGINE_CFG& settings);

}  // namespace sfbkit

#endif
