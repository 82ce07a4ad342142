// Blemish removal: the scales chosen by the eye size, the candidate blobs, the final masks and
// the repair of one channel.
#ifndef KESTRUM_BLEMISH_H
#define KESTRUM_BLEMISH_H

#include <opencv2/core.hpp>

#include "retouch_types.h"

namespace retouch {

// Median sizes and difference threshold of an eye size.
struct BlemishScales {
    int eyeSize;  // at least 9
    int smallMedian;
    int mediumMedian;  // the large median is 2 x this - 1
    int threshold;     // 127 + the smallest difference that counts
};
// From the raw eye size in image pixels and the working scale.
BlemishScales blemishScales(double rawEyeSize, double workScale);
// The two irises' diameters, in pixels of an image `width` wide, times 0.675 x 0.25.
double blemishRawEyeSize(const float* landmarks, int width);

// Upper area limits of small, medium and large blobs.
struct BlobLimits {
    int a0, a1, a2;
};
BlobLimits blobLimits(int eyeSize, bool luminance);

// Splits a candidate image (0 or 255) into small, medium and large blobs by area and shape.
void blemishFilterCandidateBlobs(const cv::Mat& candidates, cv::Mat& smallOut, cv::Mat& mediumOut,
                                 cv::Mat& largeOut, int eyeSize, int minArea, bool luminance,
                                 bool dump, DEBUGRETOUCHParam* debug);
// The three soft repair masks of the bright, dark and red candidates.
void blemishBuildFinalsMasks(cv::Mat& final1, cv::Mat& final2, cv::Mat& final3,
                             const cv::Mat& brightS, const cv::Mat& brightM, const cv::Mat& brightL,
                             const cv::Mat& darkS, const cv::Mat& darkM, const cv::Mat& darkL,
                             const cv::Mat& redS, const cv::Mat& redM, const cv::Mat& redL,
                             int eyeSize, int limitLarge, int limitMedium, int limitSmall);
// Repairs one channel through the final masks with `percent` of median-filtered values;
// the medians are made here unless the medium and large ones are given.
void blemishFilterChannel(const cv::Mat& channel, cv::Mat& output, const cv::Mat* smallMedian,
                          const cv::Mat* mediumMedian, const cv::Mat* largeMedian,
                          const cv::Mat& final1, const cv::Mat& final2, const cv::Mat& final3,
                          int eyeSize, int percent);
// output = mask / 255 x overlay + (1 - mask / 255) x base, truncated.
void mixGrayMatsWithMask(const cv::Mat& base, const cv::Mat& overlay, const cv::Mat& mask,
                         cv::Mat& output);
// (int)(size x 0.5 + size x percent / 100) with its lowest bit set.
int scaleMedianSize(int size, int percent);

}  // namespace retouch

#endif
