// The correction pipeline: one run of a parameter set over a buffer (a list of stages, each
// timed, the first that fails ending the run), and the stacked pass that corrects masked layers on
// copies, blends them in and runs local contrast, sharpening and background colour synchronisation
// once on the whole image. Everything works in place in the caller's buffer, on the caller's
// thread.
#ifndef KESTRUM_CORRECTIONPIPELINE_H
#define KESTRUM_CORRECTIONPIPELINE_H

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "LMVPlatformTypes.h"
#include "LumoraProInternal.h"
#include "ParametersLM.h"
#include "ParametersLMStack.h"
#include "StageResult.h"

class PrecalcParams;
struct LutContext;

// Asked at each progress report with (value, total, user); true stops the current run.
typedef bool (*LMVStopCallback)(int current, int total, void* user);

// What stages 3 to 5 of a run (the AI white balance, the exposure pre-step and the input looks)
// did: whether the first ran, whether the others changed the pixels.
struct LeadingStages {
    bool whiteBalanceRan = false;
    bool changed = false;
};

// Stages 3 to 9 of a run (up to dynamic tone, the fresh analysis of its pixels and noise
// removal), made ahead of the run from the original pixels while the rest of the
// pre-calculation goes on. A run over the same pixels with the same parameters and
// pre-calculation takes them instead of making them again: the same pixels and the same
// analysis.
struct DynamicAhead {
    DynamicAhead() = default;
    ~DynamicAhead();
    DynamicAhead(const DynamicAhead&) = delete;
    DynamicAhead& operator=(const DynamicAhead&) = delete;

    ParametersLM asked;                      // the run they were made for
    const PrecalcParams* precalc = nullptr;  // the pre-calculation they read
    int width = 0, height = 0, stride = 0, bytesPerPixel = 0, depth = 0;
    LeadingStages stages;
    std::vector<uint8_t> pixels;     // as stage 9's noise removal left them
    std::vector<uint8_t> analysed;   // what stage 9's analysis read, when not the pixels
    PrecalcParams* fresh = nullptr;  // stage 9's analysis, owned
    mutable bool taken = false;      // a run took them

    // True when run, over image with precalc, would make these very stages.
    bool servesRun(const ParametersLM& run, const LumoraImageTransfer& image,
                   const PrecalcParams* precalc) const;
};

// Makes them for run from a copy of the pixels of image (left as they are); null when the run
// has none of them, or there is no memory for them. The run's look contexts must be filled;
// the pre-calculation's library analysis and dynamic-range tables must be done.
std::unique_ptr<DynamicAhead> makeDynamicAhead(const ParametersLM& run,
                                               const LumoraImageTransfer& image,
                                               PrecalcParams* precalc);

// Whether the library pass and portrait light of the stacked pass of `stack` (without stages
// made ahead) read a fresh analysis of its first run's own pixels instead of the given
// pre-calculation's, with no masked run after it (those read the given one): the face-aware
// exposure of the given pre-calculation's analysis is then read by no run.
bool freshAnalysisServesStack(const ParametersLMStack& stack);

// The stacked pass. `original` (laid out like the buffer) may be null; `host` is a plug-in
// host record or null. False when a run was stopped, a stage failed or the stack has no layer.
// The first run takes ahead's stages when they serve it. A failing stage (of a run, a layer's
// blend or a post step) ends the pass at once and is written to `failure`; the buffer then
// holds a partial correction that must not be shown or saved as the corrected photograph.
bool applyCorrectionToBufferStacked(LumoraImageTransfer image, uint8_t* original,
                                    ParametersLMStack* stack, PrecalcParams* precalc,
                                    LMVDetector* detector, void* host, int progressBase,
                                    int progressTotal, LMVStopCallback stopCallback, void* userData,
                                    const DynamicAhead* ahead = nullptr,
                                    StageResult* failure = nullptr);

// One run; true when it went to its end. A stage that fails ends the run false at once and is
// written to `failure` (left ok after a stop). The run's dp2_bEnable and noiseRemovalOn are
// changed while it works and restored before it returns.
bool applyCorrectionToBuffer(LumoraImageTransfer image, uint8_t* original, ParametersLM* run,
                             PrecalcParams* precalc, LMVDetector* detector, void* host,
                             int progressBase, int progressTotal, LMVStopCallback stopCallback,
                             void* userData, const DynamicAhead* ahead = nullptr,
                             StageResult* failure = nullptr);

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
