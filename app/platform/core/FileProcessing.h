// The batch writer's processing of one file: read (RAW files developed by the RAW engine),
// pre-calculate, correct at full size and write the output file.
#ifndef KESTRUM_FILEPROCESSING_H
#define KESTRUM_FILEPROCESSING_H

#include <future>
#include <memory>
#include <string>

#include "BitmapUtils.h"
#include "ILMVAIEngine.h"
#include "LMVPlatformTypes.h"

class LMVPlatformImpl;
class ParametersLMStack;
class PrecalcParams;

// Interleaved view of an RGBA picture (8 or 16 bits a sample).
LMVImageTransfer transferOf(const BitmapImageRep& rep);

// A source file read upright at its own depth (RAW files developed by the RAW engine), with
// what the correction takes from its metadata; no picture when it could not be read.
struct SourcePicture {
    std::unique_ptr<BitmapImageRep> picture;
    int iso = -1;
    int orientation = 1;
    bool flashNotFired = false;
    std::string camera;
    bool developed = false;  // by the RAW engine, or read by image reading
    bool jpeg = false;
    int storedWidth = 0;  // as stored in the file, before orientation
    int storedHeight = 0;
    // The preview a load made of the picture at previewSize, when the picture was kept for the
    // save by that load (see SourceHandoff); read only.
    std::unique_ptr<BitmapImageRep> preview;
    int previewSize = 0;
};
SourcePicture readSourcePicture(const std::string& inputPath, void* rawLibrary,
                                LMVRAWParams* rawParams);

// A source being read on a thread of its own for a later processImageFile of the same path.
// Its destruction waits for the read.
struct SourceRead {
    std::string path;
    LMVRAWParams rawParams{};
    bool hasRawParams = false;
    std::future<SourcePicture> result;
    // The result once waited for: readers before processImageFile look at it there.
    SourcePicture read;
    bool done = false;
};
// Starts reading; null when no thread could be started (the file is then read in place). A
// picture kept for the file by a load (SourceHandoff) is taken instead, without reading.
std::shared_ptr<SourceRead> startReadingSource(const std::string& inputPath, void* rawLibrary,
                                               const LMVRAWParams* rawParams);
// Waits for the read (once) and gives its result, which stays in the read.
SourcePicture& waitForSource(SourceRead& source);

// The uncorrected preview a load of the source's file in a reduced mode without
// pre-calculation stores (8-bit RGBA, at most previewSize pixels a side), made from the read's
// picture when that load decodes the very same pixels: an 8-bit file read by image reading
// that the load does not decode reduced. Waits for the read; null when it cannot serve.
std::unique_ptr<BitmapImageRep> reducedLoadPreview(SourceRead& source, int previewSize);

// Reads, corrects and writes one file: 0 written, -9/-10 refused by the pre-calculation
// (nothing written), -1 any other failure (nothing written; an existing output is kept). A
// `source` started for the same path gives the picture instead of a read here. When a stage of
// the correction failed, `correctionFailure` receives its description (cleared otherwise).
int processImageFile(const std::string& inputPath, const std::string& outputPath,
                     ParametersLMStack* stack, PrecalcParams* precalc,
                     const LMVSaveSettings* saveSettings, const LMVCropSettings* crop,
                     bool fixExifOrientation, const std::string& exifComment,
                     LMVImageTransfer* watermark, int fileNumber, int filesTotal,
                     LMVPlatformImpl* platform, void* rawLibrary, LMVRAWParams* rawParams,
                     ILMVAIEngine* dynamicEngine, SourceRead* source = nullptr,
                     std::string* correctionFailure = nullptr);

#endif
