// The batch writer's processing of one file and the platform's RAW engine factory.
#ifndef KESTRUM_PLATFORMSEAMS_H
#define KESTRUM_PLATFORMSEAMS_H

#include <memory>
#include <string>

#include "ILMVAIEngine.h"
#include "LMVPlatformTypes.h"

class LMVPlatformImpl;
class LMVRawEngine;
class ParametersLMStack;
class PrecalcParams;

namespace platformseam {

// RAW engine of a kind over a RAW library handle; null without a handle.
std::unique_ptr<LMVRawEngine> createRawEngine(int kind, void* rawLibrary);

// Reads, corrects and writes one file: 0 written, -9/-10 refused by the pre-calculation
// (nothing written), -1 any other failure (nothing written; an existing output is kept).
int batchWriterProcess(const std::string& inputPath, const std::string& outputPath,
                       ParametersLMStack* stack, PrecalcParams* precalc,
                       const LMVSaveSettings* saveSettings, const LMVCropSettings* crop,
                       bool fixExifOrientation, const std::string& exifComment,
                       LMVImageTransfer* watermark, int fileNumber, int filesTotal,
                       LMVPlatformImpl* platform, void* rawLibrary, LMVRAWParams* rawParams,
                       ILMVAIEngine* dynamicEngine);

}  // namespace platformseam

#endif
