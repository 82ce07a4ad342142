// The correction pipeline: one run of a parameter set over a buffer (a fixed sequence of
// stages), and the stacked pass that corrects masked layers on copies, blends them in and runs
// local contrast, sharpening and background colour synchronisation once on the whole image.
// Everything works in place in the caller's buffer, on the caller's thread.
#ifndef KESTRUM_CORRECTIONPIPELINE_H
#define KESTRUM_CORRECTIONPIPELINE_H

#include <cstdint>
#include <utility>
#include <vector>

#include "LMVPlatformTypes.h"
#include "LumoraProInternal.h"
#include "ParametersLM.h"
#include "ParametersLMStack.h"

class PrecalcParams;
struct LutContext;

// Asked at each progress report with (value, total, user); true stops the current run.
typedef bool (*LMVStopCallback)(int current, int total, void* user);

// The stacked pass. `original` (laid out like the buffer) may be null; `host` is a plug-in
// host record or null. False when a run was stopped or the stack has no layer.
bool applyCorrectionToBufferStacked(LumoraImageTransfer image, uint8_t* original,
                                    ParametersLMStack* stack, PrecalcParams* precalc,
                                    LMVDetector* detector, void* host, int progressBase,
                                    int progressTotal, LMVStopCallback stopCallback,
                                    void* userData);

// One run; true when it went to its end. The run's dp2_bEnable and noiseRemovalOn are changed
// while it works and restored before it returns.
bool applyCorrectionToBuffer(LumoraImageTransfer image, uint8_t* original, ParametersLM* run,
                             PrecalcParams* precalc, LMVDetector* detector, void* host,
                             int progressBase, int progressTotal, LMVStopCallback stopCallback,
                             void* userData);

// Corrects the red eyes found in pre-calculation; false when none were found.
bool DoRedEye(PrecalcParams* precalc, const LumoraImageTransfer& image, bool isBGR);
// Adds a constant to each colour channel (x 256 for 16-bit samples), clamped.
void DoDeltaCorrection(const LumoraImageTransfer& image, int deltaR, int deltaG, int deltaB,
                       bool isBGR);

// A group of looks: combined into one table and applied once when every pair combines,
// otherwise applied one by one. Pairs with no context or a strength below 1 do nothing.
typedef std::vector<std::pair<LutContext*, int>> LookGroup;
void applyLookGroup(const LookGroup& group, const LumoraImageTransfer& image);

// Local-contrast radius for an image of width x height pixels.
int localContrastRadius(int width, int height);
// Background colour packed as red << 16 | green << 8 | blue.
uint32_t packBackgroundColour(double red, double green, double blue);

// Helpers kept for other callers.
void get8From16(const uint16_t* src16, uint8_t* dst8, int width, int height, int dstStride,
                int srcStride);
void blend8on16ifChanged(uint16_t* dst16, const uint8_t* src8, int width, int height, int srcStride,
                         int dstStride);
void BGR8from8(LMVImageTransfer* image);
// An 8-bit RGB copy (stride width x 3) of a 16-bit image; the caller frees dst->data[0].
bool create24from16bitLMITR(LMVImageTransfer* dst, const LMVImageTransfer* src);
bool CombineLuts(LutContext* dst, const LutContext* src, int strength);
bool DoLUT(LutContext* context, const LumoraImageTransfer& image, bool isBGR, int strength);
void applyContrastSaturationToLutContext(LutContext* context, int contrast, int saturation);
bool DoSFB(ParametersLM* run, const LumoraImageTransfer& image, bool isBGR, bool first, bool second,
           PrecalcParams* precalc);

#endif
