// Seams of the correction pipeline: the services it needs from the pre-calculation, the
// platform object, the red-eye library and the face kit, each reached through one named hook.
// The pre-calculation, red-eye and face-kit hooks default to the real PrecalcParams,
// red-eye library and face kit. The platform-object hooks answer "not available" (no library
// entries, faces, delegate or loaded image), so the stages that need them are skipped until the
// platform object installs its own; tests install spies.
#ifndef KESTRUM_PIPELINESEAMS_H
#define KESTRUM_PIPELINESEAMS_H

#include <cstddef>
#include <cstdint>

#include "ILMVAIEngine.h"
#include "LMVPlatformTypes.h"
#include "RedEye.h"
#include "StageResult.h"

class PrecalcParams;
class LMVPlatformImpl;
class ILMVProcessingDelegate;
class ParametersLM;
struct LMVLibraryEntries;
struct LumoraImageTransfer;
struct LMVPROFILE;

// Face-mesh data handed to a platform: per face 478 x 3 landmark floats, 52 blend shapes and
// one skin type, all faces contiguous.
struct FaceMeshData {
    int faceCount = 0;
    const float* landmarks = nullptr;
    const float* blendShapes = nullptr;
    const int* skinTypes = nullptr;
};

struct PipelineSeams {
    // Pre-calculation.
    LMVPlatformImpl* (*precalcPlatform)(PrecalcParams* precalc);
    LMVPROFILE* (*precalcProfile)(PrecalcParams* precalc);
    // The three dynamic tables; null when the pre-calculation has none.
    void (*precalcDynamicTables)(PrecalcParams* precalc, const int32_t** global,
                                 const int32_t** local, const int32_t** fusion);
    ILMVAIEngine* (*precalcDynamicEngine)(PrecalcParams* precalc);
    // A new pre-calculation for the given one's platform, analysed from `image` (both analysis
    // and preview) with the pipeline's fixed arguments; null when none could be made.
    PrecalcParams* (*freshPrecalc)(PrecalcParams* given, const LumoraImageTransfer* image,
                                   void* host, bool doLM, ILMVAIEngine* dynamicEngine);
    void (*releasePrecalc)(PrecalcParams* precalc);
    bool (*redeyeDetected)(PrecalcParams* precalc);
    void* (*redEyeList)(PrecalcParams* precalc, int width);
    bool (*redEyeListEmpty)(void* list);
    void* (*retouchProfile)(PrecalcParams* precalc);
    // The red-eye library's correction of listed regions through the pre-calculation's
    // platform; 0 is success.
    uint32_t (*reCorrectRegions)(PrecalcParams* precalc, RE_IMAGE* image, void* list);

    // Platform object.
    const LMVLibraryEntries* (*library)(LMVPlatformImpl* platform);
    ILMVProcessingDelegate* (*processingDelegate)(LMVPlatformImpl* platform);
    FaceMeshData (*faceMesh)(LMVPlatformImpl* platform);
    ILMVAIEngine* (*skinSegmentation)(LMVPlatformImpl* platform);
    // Full size of the loaded image; false when nothing is loaded.
    bool (*imageProperties)(LMVPlatformImpl* platform, int* fullWidth, int* fullHeight);
    // The loaded original or corrected image; false when there is none.
    bool (*getImage)(LMVPlatformImpl* platform, LMVImageTransfer* image, bool original,
                     bool fullSize);
    // The custom layer mask at this size (8-bit, one sample per pixel, owned by the platform);
    // null when there is none.
    const uint8_t* (*customMask)(LMVPlatformImpl* platform, int width, int height);
    // The loaded image's background mask for these parameters; null when none.
    const uint8_t* (*loadedBGMask)(LMVPlatformImpl* platform, LMVParams* params, bool fullRes);

    // The plug-in host's progress and buffer procedures (the host record of the caller).
    void (*hostProgress)(void* host, int done, int total);
    void* (*hostAllocate)(void* host, size_t bytes);  // allocated and locked; null if refused
    void (*hostRelease)(void* host, void* buffer);    // unlocked and freed

    // Face beautification through the face kit.
    bool (*sfbProcess)(ParametersLM* run, const LumoraImageTransfer* image, bool isBGR, bool first,
                       bool second, PrecalcParams* precalc);

    // What each stage of a correction ended with passes through here before the pipeline
    // looks at it; the default hands it on unchanged. Tests make a named stage fail.
    StageResult (*stageEnded)(const char* stage, StageResult result);
};

// The hooks in use. Tests replace members and put the defaults back with resetPipelineSeams.
PipelineSeams& pipelineSeams();
void resetPipelineSeams();

// The library entry points of a pre-calculation's platform; never null (an empty table when
// the platform has none).
const LMVLibraryEntries& libraryOf(PrecalcParams* precalc);
const LMVLibraryEntries& libraryOfPlatform(LMVPlatformImpl* platform);

#endif
