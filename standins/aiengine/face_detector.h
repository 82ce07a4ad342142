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
    // threads of `helpers` (0: dlib's own search on the calling thread).
    virtual void detect(const cv::Mat& grey, std::vector<dlib::rect_detection>& found,
                        double adjust, size_t threads, const SearchHelpers& helpers) const = 0;
    // The detector's templates, and template i's saliency of a pyramid level's features as
    // the search computes it, or by dlib's own filtering (the values inside the area returned;
    // the others are 0).
    virtual size_t templates() const = 0;
    virtual dlib::rectangle saliency(const dlib::array<dlib::array2d<float>>& feats, size_t i,
                                     bool dlibs, dlib::array2d<float>& out) const = 0;
    // The next smaller picture of the search's pyramid as the search makes it, or by dlib's own
    // pyramid_down<6>; whether a step of the build's own made it.
    virtual bool pyramidDown(const cv::Mat& grey, bool dlibs,
                             dlib::array2d<unsigned char>& down) const = 0;
    // The features of a grey picture, or of the rows and columns `band` of it (when not
    // empty), as the search extracts a pyramid level's, or by dlib's own extractor; the picture
    // as it comes, or first copied into a picture of its own (as the pyramid's levels are).
    virtual void features(const cv::Mat& grey, const dlib::rectangle& band, bool copied, bool dlibs,
                          dlib::array<dlib::array2d<float>>& out) const = 0;
};

#pragma GCC visibility push(default)
// For tests: the detector's templates, and template i's saliency of a pyramid level's features
// (HogSearch::saliency) in the detector's plain build or its AVX2 one (false where that does
// not run here), as its search computes it or by dlib's own filtering.
size_t hogTemplates();
bool hogSaliency(const dlib::array<dlib::array2d<float>>& feats, size_t i, bool wide, bool dlibs,
                 dlib::array2d<float>& out, dlib::rectangle* area);
// For tests: the next smaller picture of the detector's pyramid from an 8-bit grey one
// (HogSearch::pyramidDown) in either build (false where the AVX2 one does not run here), and
// in `own` whether the build's own step made it.
bool hogPyramidDown(const cv::Mat& grey, bool wide, bool dlibs, dlib::array2d<unsigned char>& down,
                    bool* own);
// For tests: the features of an 8-bit grey picture or of a band of it (HogSearch::features) in
// either build (false where that does not run here or the picture is not 8-bit grey).
bool hogFeatures(const cv::Mat& grey, const dlib::rectangle& band, bool copied, bool wide,
                 bool dlibs, dlib::array<dlib::array2d<float>>& out);
#pragma GCC visibility pop

}  // namespace lmvfaces

// The detector read from dlib's serialised bytes, or null when they do not read; the module's
// entry is looked up by this name.
using LMVMakeHogSearchFn = lmvfaces::HogSearch* (*)(const unsigned char* model, size_t size);
#define LMV_HOG_SEARCH_AVX2_ENTRY "lmvMakeHogSearchAVX2"
lmvfaces::HogSearch* lmvMakeHogSearch(const unsigned char* model, size_t size);

#endif
