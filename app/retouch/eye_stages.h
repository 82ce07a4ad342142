// Building blocks of the eye-circle, eye-enhance, eye-enlarge and teeth stages.
#ifndef KESTRUM_EYE_STAGES_H
#define KESTRUM_EYE_STAGES_H

#include <stdint.h>

#include <opencv2/core.hpp>

#include "face_features.h"

class RetouchPrecalc;
struct RetouchThreadParam;

// ---- One face's working images, shared by the eye stages

struct EyeFaceWork {
    cv::Rect region;   // the face's region in the caller's image
    cv::Mat face;      // pixels of the region: a view of the image, or the thread's copy
    cv::Mat work;      // the face, reduced to the working size when both sides exceed it
    cv::Mat workSkin;  // the skin mask of the region at the working size
    retouch::CropScaleData crop;
    float scale = 1;  // working pixels per image pixel
    bool reduced = false;
};

// The whole-image skin mask at width x height (a view, or a resized copy).
cv::Mat eyeStageSkinMask(const RetouchPrecalc* profile, int width, int height);
// Prepares face `face`; false when it has no region. maxSize 0 or less: never reduced.
bool prepareEyeFace(cv::Mat& image, const cv::Mat& skin, const RetouchPrecalc* profile, int face,
                    int maxSize, RetouchThreadParam* thread, EyeFaceWork* work);
// Bounds of a drawn working-size eye mask with non-skin removed inside them, the mask brought
// to the region's full size when the face was reduced (in place) and the bounds with it.
// False when the mask has no bounds.
bool eyeMaskArea(const EyeFaceWork& work, cv::Mat& mask, int* x0, int* x1, int* y0, int* y1);
// Shows an eye mask instead of correcting: the mask, resized into `region` of the whole-image
// matrix `shown`, darkens the colour channels of an 8-bit image.
void showEyeMask(cv::Mat& image, cv::Mat& shown, const cv::Mat& mask, const cv::Rect& region);

// ---- Eye circles

// Mask size and effective strength of the eye-circle stage for a strength.
struct EyeCircleStrength {
    int maskSize;
    int strength;
};
EyeCircleStrength eyeCircleStrength(int strength);

// Correction weight and luma levels of the area under one eye (mask byte 255 = outside).
bool calcEyeCircle(const uint8_t* luma, int width, int height, const uint8_t* mask, int maskStride,
                   float* v, int* low, int* high, float percentile);

// Pulls the larger of the two eyes' weights toward the smaller.
void balanceEyeCircles(float* vLeft, float* vRight);

// The tone curve of the eye-circle lift at one smoothed luma value x.
int eyeCircleCurve(int x, float low, float high, float amount, float kneeFraction);

// Lifts the shadows of the area's smoothed luma, keeps its detail and writes the area back
// lighten-only through the mask (255 keeps a pixel).
bool applyEyeCircles(uint8_t* region, int width, int height, int stride, int is16bit, int isBGR,
                     int hasAlpha, uint8_t* yuv, const uint8_t* mask, int maskStride,
                     float faceScale, float v, float low, float high, int skinType, int strength,
                     int referenceHeight, int splitBlur, int toneBlur, float kneeFraction);

// ---- Eye enhance

// Brightness factor of a face from its two eyes' brightness (NaN: no samples) and thresholds.
float eyeEnhanceFactor(float leftBrightness, float rightBrightness, float low, float high);

// ---- Eye enlarge

struct EyeEnlargeConfig {
    float amplitude = 2;
    float crossWeight = 2;
    float widthFactor = 0.4f;
    float heightFactor = 0.9f;
    float weight = 1;
};

struct EyeData {
    int x = 0, y = 0, width = 0, height = 0;  // eye box in image pixels, sides multiples of 4
    float angle = 0;                          // slope of the eye line, radians
    float eyeWidth = 0, eyeHeight = 0;        // along and across the eye line, pixels
    float irisX = 0, irisY = 0;               // iris centre relative to the box
};

EyeEnlargeConfig eyeEnlargeConfig(int strength);
int get_num90_rotation(const float* landmarks, float aspect);
void getAspectThresh(int score, float* t1, float* t2, float* t3);
float eyeContourElongation(const float* landmarks, bool left, float aspect);
// Blink decision of both eyes; an eye whose iris is not on the skin mask (or whose iris
// samples fall outside it) counts as blinking. skinMask may be null.
void detectBlink(const uint8_t* data, int width, int height, int stride, int is16bit, int isBGR,
                 int hasAlpha, const float* landmarks, int scoreLeft, int scoreRight,
                 const uint8_t* skinMask, int skinMaskWidth, int skinMaskHeight, float maskScale,
                 bool* leftBlinks, bool* rightBlinks);
bool calcEyeData(const uint8_t* data, int width, int height, int stride, int is16bit, int isBGR,
                 int hasAlpha, const float* landmarks, EyeData* eyeData, bool left);
void create_displacement_maps(int width, int height, float angle, cv::Mat& mapX, cv::Mat& mapY,
                              float cx, float cy, float a, float b, float c, float d,
                              const EyeEnlargeConfig& config);
void calculate_pixel_displacement(float x, float y, float cx, float cy, float cosAngle,
                                  float sinAngle, float a, float b, float c, float d,
                                  const EyeEnlargeConfig& config, float* dx, float* dy);

// ---- Teeth

double otsuThresh(const cv::Mat& channel, const uint8_t* mask, int maskStride);
void refineTeethMask(const uint8_t* image, uint8_t* mask, int width, int height, int stride,
                     int reserved, int isBGR, int hasAlpha, int x1, int x0, int y0, int y1);
void invertMask(uint8_t* mask, int width, int height, int stride);
void fakeMask(uint8_t* mask, int width, int rows, int rowLength, int x0, int x1, int y0, int y1);

#endif
