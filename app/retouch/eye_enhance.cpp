// Eye enhancement: exposure, clarity and fine sharpening of each eye opening, as deep as the
// eyes are bright.
#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "eye_region.h"
#include "eye_stages.h"
#include "face_features.h"
#include "facemesh.h"
#include "retouch-common.h"
#include "retouch_precalc.h"
#include "retouch_stages.h"

// Sharpens the eye openings of each face, with a depth that follows the darker of its two eyes.
// eyeEnhanceFactor turns the two measured brightnesses into a factor from which doEyeEnhance draws
// each eye's mask, and lmvApplyRetouch then changes the face image through that mask. Both
// brightnesses are read before either eye is altered, so the two eyes share one factor.
float eyeEnhanceFactor(float leftBrightness, float rightBrightness, float low, float high) {
    // An eye without samples does not count; neither eye: no effect.
    float c;
    // NaN has to be tested explicitly: comparisons with it are false, so the plain minimum could
    // pick the missing eye.
    if (std::isnan(leftBrightness) && std::isnan(rightBrightness))
        return 0.0f;
    else if (std::isnan(leftBrightness))
        c = rightBrightness;
    else if (std::isnan(rightBrightness))
        c = leftBrightness;
    else
        c = leftBrightness < rightBrightness ? leftBrightness : rightBrightness;
    const float range = 50.0f - low;
    // With the default limits 15 and 50, a brightness of 30 gives 15 / 35 = 0.43, while 15 or less
    // gives 0 and 50 or more gives 1.
    if (c >= high) return 1.0f;
    if (c <= low) return 0.0f;
    return (c - low) / range;
}

bool doEyeEnhance(uint8_t* data, int width, int height, int stride, int is16bit, int isBGR,
                  int hasAlpha, RetouchPrecalc* profile, int maskSize, bool showMask, int strength,
                  DEBUGRETOUCHParam* debug, RetouchThreadParam* thread) {
    const float low = debug ? debug->eyeBrightnessLow : 15.0f;
    const float high = debug ? debug->eyeBrightnessHigh : 50.0f;
    const int faces = profile ? profile->getFaceCount() : 0;
    if (faces <= 0 || is16bit) return true;  // the library retouch takes 8-bit data only
    const int channels = hasAlpha ? 4 : 3;
    cv::Mat image(height, width, CV_8UC(channels), data, size_t(stride));
    const cv::Mat skin = eyeStageSkinMask(profile, width, height);
    const float aspect = float(double(width) / double(height));
    float largestScale = 0;
    if (debug)
        for (int64_t& d : debug->durations) d = 0;
    for (int face = 0; face < faces; ++face) {
        if (thread && thread->faceIndex != face) continue;
        const float* landmarks = profile->getFaceLandmarks(face);
        if (!landmarks) continue;
        const float bL = getEyeBrightness(data, width, height, stride, is16bit, landmarks, true);
        const float bR = getEyeBrightness(data, width, height, stride, is16bit, landmarks, false);
        const float f = eyeEnhanceFactor(bL, bR, low, high);
        if (debug) {
            LMVFaceMeshRect record{};
            profile->getFaceRect(face, &record);
            std::copy(record.faceRect, record.faceRect + 4, debug->faceRect);
            debug->faceValue = bL < bR ? bL : bR;
        }
        EyeFaceWork work;
        if (!prepareEyeFace(image, skin, profile, face, debug ? debug->maxSize : 600, thread,
                            &work))
            continue;
        const double wL = calcEyeShape(landmarks, true, maskSize, aspect);
        const double wR = calcEyeShape(landmarks, false, maskSize, aspect);
        const float F = faceHeightFactor(landmarks) * float(height);
        // The running maximum carries over from face to face, so a later face is retouched with
        // the largest height met so far. With a thread record just one face contributes.
        largestScale = std::max(largestScale, F);
        const float Fs = F * work.scale;
        const int cols = work.work.cols, rows = work.work.rows;

        for (int e = 0; e < 2; ++e) {  // left, then right
            const bool left = e == 0;
            // An eye at half the other's measure or less is left out. The negated comparison also
            // drops an eye whose measure is NaN.
            if (left ? !(wL > 0.5 * wR) : !(wR > 0.5 * wL)) continue;  // seen much narrower
            retouch::Profiler profiler("doEyeEnhance", true);
            cv::Mat mask(rows, cols, CV_8UC1, cv::Scalar(255));
            // The brightness factor f enters through the mask; strength goes to lmvApplyRetouch
            // unscaled.
            retouch::addFaceFeatureMaskOpenCV(mask.data, cols, rows, Fs, landmarks, maskSize,
                                              retouch::FEATURE_EYE, f, left, &work.crop);
            profiler.clockTick("mask");
            if (showMask) {
                cv::Mat shown(height, width, CV_8UC1, cv::Scalar(255));
                showEyeMask(image, shown, mask, work.region);
                continue;
            }
            int x0, x1, y0, y1;
            if (!eyeMaskArea(work, mask, &x0, &x1, &y0, &y1)) continue;
            // The call gets a private record with its timers at zero, so adding them to debug
            // afterwards sums over eyes and faces without counting earlier times twice.
            DEBUGRETOUCHParam record;
            if (debug) record = *debug;
            for (int64_t& d : record.durations) d = 0;
            lmvApplyRetouch(work.face.ptr<uint8_t>(y0) + size_t(x0) * size_t(channels), x1 - x0,
                            y1 - y0, int(work.face.step), 0, isBGR, hasAlpha,
                            mask.ptr<uint8_t>(y0) + x0, int(mask.step), strength, 1, &record,
                            largestScale);
            profiler.clockTick("lmvApplyRetouch");
            if (debug)
                for (int i = 0; i < 5; ++i) debug->durations[i] += record.durations[i];
        }
    }
    return true;
}
