/*
 * Answers both platform calls with fixed results: a null RAW engine, and -1 from the batch writer
 * after a warning that names the input; no file is touched.
 */
#include "PlatformSeams.h"

#include <QtGlobal>

namespace platformseam {

void* createRawEngine(int, void*) {
    return nullptr;
}

int batchWriterProcess(const std::string& inputPath, const std::string&, ParametersLMStack*,
                       PrecalcParams*, const LMVSaveSettings*, const LMVCropSettings*, bool,
                       const std::string&, LMVImageTransfer*, int, int, LMVPlatformImpl*, void*,
                       LMVRAWParams*, ILMVAIEngine*) {
    qWarning("cannot process %s: the batch writer is not available", inputPath.c_str());
    return -1;
}

}  // namespace platformseam
