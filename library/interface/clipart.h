// Clip-art detector: gradient descriptors of the analysis image, the built-in support-vector
// model and its verdict, the re-check on the main face, and the histogram-mode routine of the
// local exposure measurement.
#ifndef LMV_CLIPART_H
#define LMV_CLIPART_H

#include <stdint.h>

#include "imageparam.h"

struct svm_model;

enum { kCdFeatures = 59, kCdDescriptors = 90 };

// The built-in model, as stored in the library's data (little-endian, in this order).
#pragma pack(push, 4)
struct cd_model {
    float gamma;
    float rho;
    int32_t l;  // support vectors
    int32_t positiveCount;
    int32_t negativeCount;
    int32_t features[kCdFeatures];  // libsvm feature numbers: descriptor f - 1
    float lower;
    float upper;
    float range[kCdFeatures][2];  // min, max of each feature before scaling
    // followed by l rows of {coefficient, value[kCdFeatures]}, class +1 first
};
#pragma pack(pop)

struct cd_model_row {
    float coefficient;
    float value[kCdFeatures];
};

// The built-in model: the record with its rows right behind it.
extern const cd_model* const gCDModel;

// A new libsvm model built from a record followed by its rows (freed with
// svm_free_and_destroy_model), or null.
LMV_EXPORT svm_model* create_model(const cd_model* model);
// Header of a model from the record: type, kernel, gamma, classes, l, rho, labels, counts.
LMV_EXPORT bool fill_model_header(svm_model* out, const cd_model* model);
LMV_EXPORT double getCdDescriptor(const LMIMAGEPARAM* record, int32_t number);
// Repeats the check on a crop around the widest face when the image looked like clip art.
LMV_EXPORT void detectCartoonInFaceCrop(LMIMAGEPARAM* record, LumoraImageTransfer* view,
                                        int32_t threads);
LMV_EXPORT bool getHistogramMode(const uint64_t histogram[256], int32_t* darkMode,
                                 double* confidence);
LMV_EXPORT bool is_full_mode(const double smoothed[256], int32_t peak, int32_t other);
LMV_EXPORT double integrateHist(const double values[256], int32_t index, int32_t width);

#endif
