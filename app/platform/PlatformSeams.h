// Pieces of the platform that are not built yet, each behind one named hook:
// - the RAW engine (RAW files are decoded by image reading until it exists);
// - the batch writer's processing of one file.
#ifndef KESTRUM_PLATFORMSEAMS_H
#define KESTRUM_PLATFORMSEAMS_H

#include <string>

#include "ILMVAIEngine.h"
#include "LMVPlatformTypes.h"

class LMVPlatformImpl;
class ParametersLMStack;
class PrecalcParams;

namespace platformseam {

// RAW engine of a kind for a RAW library handle; null: none available.
void* createRawEngine(int kind, void* rawLibrary);

// Loads, corrects and writes one file; the writer's status (0 written, -9/-10 refused by the
// pre-calculation, -1 any other failure). Answers -1 until the writer is built.
int batchWriterProcess(const std::string& inputPath, const std::string& outputPath,
                       ParametersLMStack* stack, PrecalcParams* precalc,
                       const LMVSaveSettings* saveSettings, const LMVCropSettings* crop,
                       bool fixExifOrientation, const std::string& exifComment,
                       LMVImageTransfer* watermark, int fileNumber, int filesTotal,
                       LMVPlatformImpl* platform, void* rawLibrary, LMVRAWParams* rawParams,
                       ILMVAIEngine* dynamicEngine);

}  // namespace platformseam

#endif
