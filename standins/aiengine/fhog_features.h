// The HOG detector's feature extraction for AVX2: dlib's FHOG features of an 8-bit grey picture
// at cell size 8, each value computed with the same float operations in the same order as
// dlib's extract_fhog_features (its four-lane sums in their SSE2 order), so the 31 planes are
// dlib's to the bit.
#ifndef LMV_FHOG_FEATURES_H
#define LMV_FHOG_FEATURES_H

#include <cstdint>
#include <vector>

namespace lmvfaces {

// Cells of 8 x 8 pixels, as dlib counts them, and the feature cells inside them (two fewer
// each way); no features when either count is 0.
struct FhogSize {
    int cellRows = 0, cellCols = 0;
    int hogRows = 0, hogCols = 0;
};
FhogSize fhogSize(long rows, long cols);

// Buffers one thread keeps between extractions: grown as needed, never shrunk.
struct FhogScratch {
    std::vector<float> floats;
    std::vector<int32_t> ints;
};

// The features of a rows x cols picture (pixel (r, c) at pixels[r * stride + c]): feature p of
// feature cell (y, x) goes to planes[p][y * planeStride + x] for the fhogSize counts; nothing
// else is written, and nothing at all when there are no features.
void extractFhog(const unsigned char* pixels, long stride, long rows, long cols,
                 float* const* planes, long planeStride, FhogScratch& scratch);

}  // namespace lmvfaces

#endif
