// Skin masks of a retouch profile: the whole-buffer mask from the skin-segmentation model, and
// per face a region of interest, a skin type and a small soft mask.
#ifndef KESTRUM_SKINMASK_H
#define KESTRUM_SKINMASK_H

#include <stdint.h>

#include <opencv2/core.hpp>
#include <vector>

#include "ILMVAIEngine.h"
#include "face_features.h"

struct DEBUGRETOUCHParam;
class RetouchPrecalc;

// Side of the label buffers; the segmentation model's input must have this size.
enum { kSkinSegmSize = 256 };

// Builds the profile's regions of interest, whole-buffer skin mask (through `skinMask`, a
// width x height scratch buffer the caller frees), skin types and small masks.
void fillSkinMask(const uint8_t* image, int width, int height, int stride, int b16bit, int bBGR,
                  int hasAlpha, RetouchPrecalc* precalc, uint8_t* skinMask,
                  DEBUGRETOUCHParam* debug);

// Segments the crop [x0, x1) x [y0, y1) into labelsOut (256 x 256): 255 skin, 0 not. Leaves
// labelsOut as it is for 16-bit or blue-first pixels and for an unusable model.
void fill256x256skinSegm(const uint8_t* image, int stride, int b16bit, int bBGR, int hasAlpha,
                         int x0, int x1, int y0, int y1, ILMVAIEngine* engine, uint8_t* labelsOut,
                         bool flipVeto);

// Segments medium (tile 64) or small (tile 32) faces together in 256 x 256 mosaics and ORs the
// results into skinMask. Entries hold the ROI corners x0, y0, x1, y1 in left, top,
// rightMargin, bottomMargin.
void fillSkinMaskQuad(const uint8_t* image, int width, int height, int stride, int b16bit, int bBGR,
                      int hasAlpha, RetouchPrecalc* precalc, uint8_t* skinMask,
                      const std::vector<retouch::CropScaleData>& faces, int tile);

// Skin type 2 to 10 of one face from the colour of its cheeks, nose and forehead.
int calcSkintype(const uint8_t* image, int width, int height, int stride, int b16bit, int bBGR,
                 int hasAlpha, RetouchPrecalc* precalc, int face);
// The skin type of a mean skin colour with Lab lightness L and yellow-blue b.
int skintypeFromLab(float L, float b);

// One face's small skin mask without its features, ears and facial hair (maskWidth x
// maskHeight, row pitch maskWidth; at most 256 on the shorter side), with its ROI corners and
// face scale. Empty for a face without a region.
cv::Mat allocSmallFaceSkinFeatureMask(const uint8_t* image, int width, int height, int stride,
                                      int b16bit, int bBGR, int hasAlpha, RetouchPrecalc* precalc,
                                      int face, int* maskWidth, int* maskHeight, int* x0, int* x1,
                                      int* y0, int* y1, float* faceScale, DEBUGRETOUCHParam* debug);

// Weighted histograms of an 8-bit one-channel matrix sampled at the mask grid.
void calcHist8(const cv::Mat& mat, const uint8_t* mask, int maskWidth, int maskHeight, float* hist,
               float* total);
int percentile8(const cv::Mat& mat, const uint8_t* mask, int maskWidth, int maskHeight,
                float percent, const float* hist, const float* total);
void calcMinMax(const cv::Mat& mat, const uint8_t* mask, int maskWidth, int maskHeight,
                float fraction, int* low, int* high);

// Removes from face `face`'s small mask the ovals of the faces that overlap it.
void addFaceVignette(cv::Mat& mask, const cv::Rect& roi, int face, RetouchPrecalc* precalc,
                     int imageWidth, int imageHeight);
// The face oval of the landmarks in the mask's coordinates, ANDed with the mask.
void fillFacemeshOval(cv::Mat& oval, const cv::Mat& mask, const float* landmarks,
                      const cv::Rect& roi, int imageWidth, int imageHeight);
// The hull with each point on the forehead side of the iris line preceded by a copy raised to
// twice its distance from that line.
std::vector<cv::Point> expandTopHead(const std::vector<cv::Point>& hull, const cv::Mat& mask,
                                     const float* landmarks, const cv::Rect& roi, int imageWidth,
                                     int imageHeight);

// The face rectangle of a record scaled by `scale`, grown by `grow` of its size on each side
// and clamped to the image; empty when the scaled rectangle is empty.
cv::Rect grownFaceRect(const int32_t* faceRect, float scale, float grow, int width, int height);

#endif
