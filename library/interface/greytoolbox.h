// Toolbox on 8-bit grey planes (W x H bytes, rows packed) and interleaved colour buffers
// (3 or 4 bytes per pixel, only the first three read; bgr: byte 0 is blue).
#ifndef LMV_GREYTOOLBOX_H
#define LMV_GREYTOOLBOX_H

#include <stdint.h>

#include "LumoraPro.h"

// Colour conversions and distances.
LMV_EXPORT void RGB2XYZ(int32_t R, int32_t G, int32_t B, double* X, double* Y, double* Z);
LMV_EXPORT void RGB2Lab(int32_t R, int32_t G, int32_t B, double* L, double* a, double* b);
LMV_EXPORT void fillDeltaE(uint8_t* out, int32_t* histogram, int32_t R, int32_t G, int32_t B,
                           const uint8_t* buffer, int32_t W, int32_t H, int32_t stride,
                           int32_t bytes, bool bgr);
LMV_EXPORT void fillDeltaCMCDE(uint8_t* out, int32_t* histogram, int32_t R, int32_t G, int32_t B,
                               const uint8_t* buffer, int32_t W, int32_t H, int32_t stride,
                               int32_t bytes, bool bgr, bool withoutLightness);
// Mean colour over the background sample region of the subject box, or over the nonzero
// pixels of `region` when given. All three are 0 when no pixel is counted.
LMV_EXPORT void calcBgMean(int32_t* R, int32_t* G, int32_t* B, int32_t y, int32_t x, int32_t w,
                           int32_t h, const uint8_t* buffer, int32_t W, int32_t H, int32_t stride,
                           int32_t bytes, bool bgr, const uint8_t* region);

// Statistics and thresholds.
LMV_EXPORT int32_t otsuThreshold(const int32_t* histogram, int32_t W, int32_t H);
LMV_EXPORT void binarizeOtsu(uint8_t* plane, int32_t* histogram, int32_t W, int32_t H, int32_t y,
                             int32_t x, int32_t w, int32_t h, bool circular);
LMV_EXPORT void binarizeStdev(uint8_t* plane, const int32_t* histogram, int32_t W, int32_t H,
                              int32_t y, int32_t x, int32_t w, int32_t h, double k,
                              bool maximumMode);
LMV_EXPORT int32_t calcThreshPercentile(const uint8_t* plane, int32_t W, int32_t H, int32_t y,
                                        int32_t x, int32_t w, int32_t h, double percent);
LMV_EXPORT float calcEdgeThreshold(const uint8_t* plane, int32_t W, int32_t H);
LMV_EXPORT double stdev_grey(const uint8_t* plane, int32_t W, int32_t H, int32_t k);
LMV_EXPORT void calcGreyStatsInRect(const uint8_t* plane, int32_t W, int32_t x, int32_t y,
                                    int32_t w, int32_t h, float* mean, float* deviation);
LMV_EXPORT void calcQuintile(int32_t* out, const int32_t* histogram, int32_t* low, int32_t* high,
                             int32_t n);
LMV_EXPORT float softmax(float a, float b);
LMV_EXPORT double snr2Bradley(double x);
LMV_EXPORT bool areClose(double a, double b, double tolerance);
LMV_EXPORT int32_t capTo255(double x);

// Plane utilities.
LMV_EXPORT void bradley_grey(uint8_t* plane, int32_t W, int32_t H, int32_t window, int32_t t,
                             bool invert, bool automatic, int32_t y, int32_t x, int32_t w,
                             int32_t h);
// Gradient magnitude of the 3 x 3 Sobel responses (each / 4), limited to 99; the eight
// direction classes go to `scratch` (a temporary plane when null).
LMV_EXPORT void fillSobel(uint8_t* out, const uint8_t* plane, int32_t W, int32_t H,
                          uint8_t* scratch);
// New (W + 2p) x (H + 2p) plane (release with free()); *paddedWidth receives its width.
LMV_EXPORT uint8_t* create_padded(const uint8_t* plane, int32_t W, int32_t H, uint8_t fill,
                                  int32_t p, bool mirror, int32_t* paddedWidth);
LMV_EXPORT void unpad(uint8_t* out, const uint8_t* padded, int32_t W, int32_t H, int32_t p);
LMV_EXPORT void transpose(uint8_t* out, const uint8_t* plane, int32_t W, int32_t H);
LMV_EXPORT void stretchNNgrey(uint8_t* out, const uint8_t* plane, int32_t W, int32_t H,
                              int32_t srcW, int32_t srcH);
LMV_EXPORT void greyBufToRGB(const uint8_t* plane, uint8_t* buffer, int32_t W, int32_t H,
                             int32_t stride, int32_t bytes);
LMV_EXPORT void fillGreyFromRgb(uint8_t* out, const uint8_t* buffer, int32_t W, int32_t H,
                                int32_t stride, int32_t bytes);

// Image description of getRow: data, 16-bit flag, row pitch in samples.
struct LMVSampleImage {
    void* data;
    int32_t is16bit;
    int32_t pitch;
};
LMV_EXPORT uint8_t* getRow(const LMVSampleImage* image, int32_t channel, int32_t x, int32_t y,
                           int32_t* sampleBytes);
LMV_EXPORT void getBGrects(int32_t* row0, int32_t* row1, int32_t* left0, int32_t* left1,
                           int32_t* right0, int32_t* right1, int32_t y, int32_t x, int32_t w,
                           int32_t h, int32_t W, int32_t H);
LMV_EXPORT float compareBW(const uint8_t* a, const uint8_t* b, int32_t W, int32_t H, int32_t step);
LMV_EXPORT void binarizeSobel(uint8_t* out, const uint8_t* cells, int32_t W, int32_t H, int32_t nx,
                              int32_t ny, float t1, float t2, bool thresholdMode);
LMV_EXPORT void addGrad(uint8_t* plane, int32_t W, int32_t H, int32_t a, int32_t b, int32_t c);

#endif
