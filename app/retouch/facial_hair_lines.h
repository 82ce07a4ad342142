// The line-segment facial-hair pass: short segments pointing away from the nose tip in the
// lower face decide whether a face has a moustache or a beard. Selected by a debug block only.
#ifndef KESTRUM_FACIAL_HAIR_LINES_H
#define KESTRUM_FACIAL_HAIR_LINES_H

#include <stdint.h>

#include <opencv2/core.hpp>
#include <vector>

#include "face_features.h"

namespace facialhair {

// The angle from b to a in [0, 2 pi), radians.
float cwRadians(float a, float b);

// Whether a segment (pixel ends, y downward) starts inside the sector [start, start + sweep)
// seen from the centre (angles with y up) and points away from it within the tolerance;
// counts radial segments of the sector's middle half as moustache (nearer than the upper lip)
// or beard (between the lower lip and the chin). Distances are squared.
bool lineIsRadial(const cv::Vec4i& segment, const cv::Point& centre, float start, float sweep,
                  float upperLipSq, float lowerLipSq, float chinSq, float tolerance, int* moustache,
                  int* beard);

// The radial segments of the sector from sectorStart to sectorEnd, in input order; the two
// counters start at 0.
std::vector<cv::Vec4i> filterBeardLines(std::vector<cv::Vec4i> segments, const cv::Point& centre,
                                        const cv::Point& sectorStart, const cv::Point& sectorEnd,
                                        const cv::Point& chin, const cv::Point& upperLip,
                                        const cv::Point& lowerLip, float tolerance, int* moustache,
                                        int* beard);

// Median and the 2 % and 98 % levels of a 256-bin histogram; an output whose level is never
// passed is left as it is.
void statsFromHist(const float* histogram, float total, int* median, int* low, int* high);
void channelStatsRect(const uint8_t* plane, int pitch, const cv::Rect& rect, int* median, int* low,
                      int* high);
// Over 6 x 6 patches at the listed landmarks; the crop record's rightMargin and bottomMargin
// carry the crop's right and bottom edges here.
void channelStatsLandmarks(const uint8_t* plane, int pitch, int width, int height,
                           retouch::CropScaleData crop, const float* landmarks, const int* indices,
                           int count, int* median, int* low, int* high);
void coordsInScaledCrop(const float* landmarks, int index, int width, int height,
                        const retouch::CropScaleData& crop, int* x, int* y);
// Share of the template's zero pixels where data is set: hits / (1 + zero pixels).
float shareOfFeatureInsideTemplate(const uint8_t* data, const uint8_t* templ, int width,
                                   int height);

}  // namespace facialhair

#endif
