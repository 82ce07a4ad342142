// dlib's HOG frontal-face detector behind one call, built twice: plainly in the face library
// and for AVX2 in a module of its own that the face library opens on processors that have it.
#ifndef LMV_FACE_DETECTOR_H
#define LMV_FACE_DETECTOR_H

#include <dlib/image_processing/object_detector.h>

#include <cstddef>
#include <opencv2/core.hpp>
#include <vector>

#include "search_pool.h"

namespace lmvfaces {

class HogSearch {
public:
    virtual ~HogSearch() = default;
    // dlib's detections of an 8-bit grey picture above the detector's threshold moved by
    // `adjust`, in the order and with the values dlib's own search gives, on up to `threads`
    // threads of `helpers` (1: dlib's own search on the calling thread).
    virtual void detect(const cv::Mat& grey, std::vector<dlib::rect_detection>& found,
                        double adjust, size_t threads, const SearchHelpers& helpers) const = 0;
};

}  // namespace lmvfaces

// The detector read from dlib's serialised bytes, or null when they do not read; the module's
// entry is looked up by this name.
using LMVMakeHogSearchFn = lmvfaces::HogSearch* (*)(const unsigned char* model, size_t size);
#define LMV_HOG_SEARCH_AVX2_ENTRY "lmvMakeHogSearchAVX2"
lmvfaces::HogSearch* lmvMakeHogSearch(const unsigned char* model, size_t size);

#endif
