// The batch writer's processing of one file: read (RAW files developed by the RAW engine),
// pre-calculate, correct at full size and write the output file.
#ifndef KESTRUM_FILEPROCESSING_H
#define KESTRUM_FILEPROCESSING_H

#include <string>

#include "ILMVAIEngine.h"
#include "LMVPlatformTypes.h"

class LMVPlatformImpl;
class ParametersLMStack;
class PrecalcParams;

// Reads, corrects and writes one file: 0 written, -9/-10 refused by the pre-calculation
// (nothing written), -1 any other failure (nothing written; an existing output is kept).
int processImageFile(const std::string& inputPath, const std::string& outputPath,
                     ParametersLMStack* stack, PrecalcParams* precalc,
                     const LMVSaveSettings* saveSettings, const LMVCropSettings* crop,
                     bool fixExifOrientation, const std::string& exifComment,
                     LMVImageTransfer* watermark, int fileNumber, int filesTotal,
                     LMVPlatformImpl* platform, void* rawLibrary, LMVRAWParams* rawParams,
                     ILMVAIEngine* dynamicEngine);

#endif
