// The stage runner and the buffer conversions around it.
#ifndef KESTRUM_RETOUCH_PIPELINE_H
#define KESTRUM_RETOUCH_PIPELINE_H

#include <stdint.h>

#include "lmvretouch.h"
#include "retouch_stages.h"
#include "retouch_types.h"

class RetouchPrecalc;

// The eight stages as the runner calls them, in pipeline order.
struct RetouchStageTable {
    decltype(&doBlemish) blemish;
    decltype(&doShineRemoval) shineRemoval;
    decltype(&doEyeCircles) eyeCircles;
    decltype(&doSkinSmoothing) skinSmoothing;
    decltype(&doDepthAndVolume) depthAndVolume;
    decltype(&doTeethWhitening) teethWhitening;
    decltype(&doEyeEnhance) eyeEnhance;
    decltype(&doEyeEnlarge) eyeEnlarge;
};
const RetouchStageTable& retouchStages();

// Runs the switched-on stages in their fixed order on a packed RGB buffer. Each stage runs
// inside its own guard: an exception ends that stage only.
void apply_internal(RetouchPrecalc* profile, uint8_t* rgb, int width, int height, int stride,
                    int is16bit, int isBGR, int hasAlpha, LMVRetouchParams params, bool quiet,
                    RetouchThreadParam* thread);
// The same with the stages of `stages`.
void runRetouchStages(const RetouchStageTable& stages, RetouchPrecalc* profile, uint8_t* rgb,
                      int width, int height, int stride, int is16bit, int isBGR, int hasAlpha,
                      const LMVRetouchParams& params, bool quiet, RetouchThreadParam* thread);

// Retouches each face of the profile on a thread of its own, each on a copy of its region, and
// copies back the channels each face changed (later faces win where regions overlap).
void runRetouchFacesOnThreads(const RetouchStageTable& stages, RetouchPrecalc* profile,
                              uint8_t* rgb, int width, int height, int stride,
                              const LMVRetouchParams& params);

// A new packed 8-bit RGB copy of a buffer (high bytes of 16-bit samples, blue-first pixels
// swapped); free it with std::free. Null when memory runs out.
uint8_t* allocRGB24(const uint8_t* buffer, int width, int height, int stride, int is16bit,
                    int isBGR, int hasAlpha);

// Writes back into the caller's buffer the pixels of `rgb` whose three bytes differ from
// `snapshot`; 16-bit samples become the byte shifted left by 8. Alpha and unchanged pixels
// keep their contents.
void embedToOriginal(uint8_t* buffer, int width, int height, int stride, int is16bit, int isBGR,
                     int hasAlpha, const uint8_t* rgb, const uint8_t* snapshot);

#endif
