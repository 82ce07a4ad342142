// The HOG detector's filter pass for AVX2: a template's separable filters applied to a pyramid
// level's feature planes, each value computed with the same float operations in the same order
// as dlib's float_spatially_filter_image_separable, so the saliency is dlib's to the bit.
#ifndef LMV_FHOG_FILTER_H
#define LMV_FHOG_FILTER_H

#include <cstddef>
#include <vector>

namespace lmvfaces {

// One template's separable filters: for each feature plane, its components in dlib's order,
// each a row filter and a column filter of kTaps taps.
struct SeparableBank {
    static constexpr int kTaps = 10;
    struct Component {
        float row[kTaps];
        float col[kTaps];
    };
    std::vector<std::vector<Component>> planes;
    bool empty() const {
        for (const auto& plane : planes)
            if (!plane.empty()) return false;
        return true;
    }
};

// Buffers one thread keeps between passes: grown as needed, never shrunk.
struct FilterScratch {
    std::vector<float> rings;
};

// Sums the bank's filters of planes[0 ...] (each rows x cols floats, rows one after the other)
// into out (rows x cols), as dlib::impl::apply_filters_to_fhog does with separable filters: the
// first component is stored, the others added. Only the values inside dlib's non-border
// rectangle (columns kTaps / 2 ... cols - kTaps / 2, rows likewise) are written; the others are
// left as they are. Nothing is written when the bank is empty or the planes are smaller than
// the filters.
void filterPlanes(const SeparableBank& bank, const float* const* planes, long rows, long cols,
                  float* out, FilterScratch& scratch);

}  // namespace lmvfaces

#endif
