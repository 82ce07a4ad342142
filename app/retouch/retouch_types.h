// Records shared by the retouch stages: the optional debug block and the per-face work
// record of the threaded path.
#ifndef KESTRUM_RETOUCH_TYPES_H
#define KESTRUM_RETOUCH_TYPES_H

#include <stdint.h>

#include <opencv2/core.hpp>

// Optional debug and tuning block; the pipeline never makes one and every stage works
// without it.
struct DEBUGRETOUCHParam {
    int64_t durations[5] = {0, 0, 0, 0, 0};  // zeroed and accumulated by the stages
    int32_t faceRect[4] = {0, 0, 0, 0};      // shown by the debug views
    float faceValue = 0;                     // a skin type or a brightness value
    float eyeBrightnessLow = 0;              // eye enhance thresholds
    float eyeBrightnessHigh = 0;
    int32_t maxSize = 0;          // working-size limit of a face region
    bool fullFacialHair = false;  // the fuller facial-hair method
    bool lineSegments = false;    // line-segment facial-hair exclusion
    float hairFeather = 15;       // feathering of the facial-hair cut: a side of this + 3
    uint32_t hairView = 0;        // above 50: the line-segment pass shows a diagnostic image
    float debugView = 0;
    bool blemishTuning = false;
    int32_t tuningPercent = 0;
    int32_t strength = 50;  // blur comparison: 50 is neutral
    char debugText[2048] = {0};
};

// Per-face work record of the threaded path: the stages retouch faceImage instead of the
// shared buffer.
struct RetouchThreadParam {
    int32_t faceIndex = 0;
    cv::Mat faceImage;     // deep copy of the face's region of the working buffer
    cv::Mat faceOriginal;  // second copy, left untouched
    cv::Rect roi;          // where the region lies in the working buffer
};

#endif
