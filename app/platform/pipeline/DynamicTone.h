// Dynamic tone correction on the main processor and portrait light: two stages of a
// correction run.
#ifndef KESTRUM_DYNAMICTONE_H
#define KESTRUM_DYNAMICTONE_H

#include <cstdint>

#include "LumoraProInternal.h"
#include "StageResult.h"

class PrecalcParams;

// The dynamic tone correction with the three tables of a pre-calculation (global 54 values,
// local 16 x 16 x 54, fusion 16 x 16; 65025 = 1.0). Strength and white balance are percents.
// False, with the pixels untouched, when there is no global table.
bool DoDynamic(const LumoraImageTransfer& image, PrecalcParams* precalc, int strength, bool isBGR,
               int whiteBalance);

// The same computation on given tables: 8-bit (depth 0) or 16-bit (depth 1) interleaved
// pixels, alpha by stride. False when a table is missing or the buffer cannot be described.
bool applyDynamicTables(const LumoraImageTransfer& image, const int32_t* global,
                        const int32_t* local, const int32_t* fusion, int strength, bool isBGR,
                        int whiteBalance);

// Whether large pictures take the curves' values from tables made once per call (the default)
// or compute them pixel by pixel; the results are the same. For tests.
void setDynamicValueTables(bool on);

// Brightens the faces of the platform's face mesh through a feathered elliptical mask. Fails
// when its library pass reports an error, its copy of the pixels cannot be had or its blend
// does not fit; without faces or strength nothing is done and nothing fails.
StageResult DoPortraitLight(const LumoraImageTransfer& image, bool isBGR, PrecalcParams* precalc,
                            int strength, int depth, int feather, bool detectorGiven,
                            bool drawLandmarks);

#endif
