// The retouch stages, in the order the pipeline runs them. Each takes a packed buffer
// (pointer, width, height, stride, is16bit, isBGR, hasAlpha), the retouch profile, its own
// arguments, an optional debug block and, last, an optional per-face work record (null: all
// faces on the whole buffer). Results are flags that the pipeline ignores.
#ifndef KESTRUM_RETOUCH_STAGES_H
#define KESTRUM_RETOUCH_STAGES_H

#include <stdint.h>

#include "retouch_types.h"

class RetouchPrecalc;

bool doBlemish(uint8_t* data, int width, int height, int stride, int is16bit, int isBGR,
               int hasAlpha, RetouchPrecalc* profile, bool tuning, int strength,
               DEBUGRETOUCHParam* debug, RetouchThreadParam* thread);

bool doShineRemoval(uint8_t* data, int width, int height, int stride, int is16bit, int isBGR,
                    int hasAlpha, RetouchPrecalc* profile, int strength, int maxRegionSide,
                    DEBUGRETOUCHParam* debug, RetouchThreadParam* thread);

bool doEyeCircles(uint8_t* data, int width, int height, int stride, int is16bit, int isBGR,
                  int hasAlpha, RetouchPrecalc* profile, bool tuning, int strength,
                  DEBUGRETOUCHParam* debug, RetouchThreadParam* thread);

int doSkinSmoothing(uint8_t* data, int width, int height, int stride, int is16bit, int isBGR,
                    int hasAlpha, RetouchPrecalc* profile, bool tuning, int strength,
                    DEBUGRETOUCHParam* debug, RetouchThreadParam* thread);

bool doDepthAndVolume(uint8_t* data, int width, int height, int stride, int is16bit, int isBGR,
                      int hasAlpha, RetouchPrecalc* profile, int strength, int contourBlur,
                      DEBUGRETOUCHParam* debug, RetouchThreadParam* thread);

bool doTeethWhitening(uint8_t* data, int width, int height, int stride, int is16bit, int isBGR,
                      int hasAlpha, RetouchPrecalc* profile, int strength, uint8_t* teethMask,
                      int teethMaskStride, bool tuning, DEBUGRETOUCHParam* debug,
                      RetouchThreadParam* thread);

bool doEyeEnhance(uint8_t* data, int width, int height, int stride, int is16bit, int isBGR,
                  int hasAlpha, RetouchPrecalc* profile, int maskBlur, bool tuning, int strength,
                  DEBUGRETOUCHParam* debug, RetouchThreadParam* thread);

bool doEyeEnlarge(uint8_t* data, int width, int height, int stride, int is16bit, int isBGR,
                  int hasAlpha, RetouchPrecalc* profile, int strength, DEBUGRETOUCHParam* debug,
                  RetouchThreadParam* thread);

#endif
