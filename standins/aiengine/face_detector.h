// dlib's HOG frontal-face detector behind one call, built twice: plainly in the face library
// and for AVX2 in a module of its own that the face library opens on processors that have it.
#ifndef LMV_FACE_DETECTOR_H
#define LMV_FACE_DETECTOR_H

#include <dlib/image_processing/object_detector.h>

#include <cstddef>
#include <functional>
#include <opencv2/core.hpp>
#include <vector>

namespace lmvfaces {

// Threads kept for the face searches, which share their work with them.
class SearchHelpers {
public:
    virtual ~SearchHelpers() = default;
    // Runs `work` on the calling thread and on up to `count` of the kept threads at once, and
    // returns when every run that started has returned, rethrowing the first exception. A run
    // that no kept thread has started by the time the calling thread's own has returned is
    // dropped: `work` takes what is left to do and returns when nothing is.
    virtual void share(size_t count, const std::function<void()>& work) const = 0;
};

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
