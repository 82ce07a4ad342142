// Records of the image analysis and the routines that fill them: the planar image view, the
// analysis copy of the pixels, the image-parameter record, the image statistics and the
// colour-cast detector.
#ifndef LMV_ENGINE_IMAGEPARAM_H
#define LMV_ENGINE_IMAGEPARAM_H

#include <stdint.h>

#include "LumoraPro.h"
#include "correction_settings.h"
#include "face_rect.h"
#include "vibrancy_types.h"

// TINTCORRECTION, BIASCURVE and DCFMODE come with the parameter block (LMVParam.h).
typedef int32_t SKINTONEVERSION;

// Progress callback of the engine passes: (step, total steps, context); nonzero cancels.
typedef int (*LMVStepProgress)(int step, int total, void* context);

// Planar view of caller-owned pixels.
struct LumoraImageTransfer {
    int32_t depth;  // 0: 8-bit samples, 1: 16-bit samples
    int32_t width;
    int32_t height;
    int32_t stride;         // bytes per row
    int32_t bytesPerPixel;  // bytes between neighbouring samples of a channel
    uint8_t* red;
    uint8_t* green;
    uint8_t* blue;
};

// Analysis copy of an image: interleaved blue, green, red; owns its pixels.
struct LUMORAIMAGEBLOB {
    uint8_t* data;
    int32_t depth;
    int32_t height;
    int32_t width;
    int32_t stride;  // bytes per row
};

// Number of tint variants: the uncorrected image and one per tint method.
enum { LMV_TINT_VARIANTS = 5, LMV_TINT_METHODS = 4, LMV_LOW_PERCENTILES = 201 };

// Everything the analysis of one image finds; read by the correction.
struct LMIMAGEPARAM {
    uint32_t tintDetected[4];
    float tintMultipliers[4][3];  // per tint method: red, green, blue factor
    int32_t staticWhite;
    int32_t lowPercentiles[5][201];
    int32_t highLevels[5];
    int32_t autoStrength[3][5];
    int32_t autoStrengthBright[3][5];
    int32_t faceExposureNeed[3];
    int32_t faceCount;
    float faceAreaRatio;
    float faceClipRatio;
    int32_t faceStrength[3][5];
    LMVFaceRect* faceList;  // not owned: whoever releases the record frees it (FreeFaceList)
    int32_t faceAnalysisWidth;
    int32_t faceAnalysisHeight;
    int32_t localContrastValid;
    int64_t localContrastLo;
    int64_t localContrastHi;
    int16_t* localContrastDetail;  // alignedWidth x analysedHeight, from AllocBuffer
    int32_t analysedWidth;
    int32_t analysedHeight;
    int32_t alignedWidth;
    int32_t skinClass;
    colr faceColour;
    int32_t whiteLevel;
    int32_t faceWhiteLevel;
    int32_t blackLevel;
    LMVV8DICTIONARY vibrancyDictionary;
    double cartoonDescriptors[90];
    double cartoonThreshold;
    double cartoonValue;
    uint8_t clipartDetected;
    uint8_t fewTones;
    float autoSharpness;
    int32_t faceHistogramClass;
    float faceHistogramWeight;
    int32_t sceneAuxiliary;
    int32_t sceneClass;
    int32_t sceneConfidence;
    int32_t scenePresetVersion;
    void* dynamicGlobal;
    void* dynamicLocal;
    void* dynamicFusion;
    int32_t sceneExtra;
    int32_t compositeClass;
    int32_t skintoneType;
    double aicolorDensity;
    double aicolorRed;
    double aicolorGreen;
    double aicolorBlue;
    double aicolorContrast;
    double aicolorGamma;
    double aicolorSaturation;
    uint8_t aicolorValid;
    // Parameter values as they stood after the last automatic AI fill.
    int32_t iSkintoneType;
    int32_t iSkintoneStrengthLut;
    uint8_t bDp2Enabled;
    int32_t iDensity;
    int32_t iDeltaR;
    int32_t iDeltaG;
    int32_t iDeltaB;
    float fGamma;
    int32_t iContrast;
    int32_t iSaturation;
    uint8_t* aiCorrectionsPreview;  // heap
};

// Parameter block of the single-threaded colour statistics.
struct LUMORAPARAMBLOCK {
    void* buffer;  // from AllocBuffer, owned
    int32_t staticWhite;
    int32_t detected[4];
    float redFactor[4];
    float greenFactor[4];
    float blueFactor[4];
    int32_t strength[4][3];  // per tint method and target
};

// ---- analysis records and flow

// Band i of T over `height` rows: floor(height / T) rows each, the last band takes the rest.
struct AnalysisBand {
    int32_t firstRow;
    int32_t rows;
};
inline AnalysisBand analysisBand(int32_t height, int32_t bands, int32_t i) {
    const int32_t per = height / bands;
    return {i * per, i == bands - 1 ? height - (bands - 1) * per : per};
}
// Thread count of the analysis passes: 1 to 4.
inline int32_t analysisThreads(int32_t threads) {
    return threads < 1 ? 1 : (threads > 4 ? 4 : threads);
}

LMV_EXPORT LUMORAIMAGEBLOB* AllocImageBlob(LumoraImageTransfer* transfer);
// AllocImageBlob, copying rows on up to `threads` threads.
LMV_EXPORT LUMORAIMAGEBLOB* AllocImageBlobMT(LumoraImageTransfer* transfer, int32_t threads);
LMV_EXPORT void FreeImageBlob(LUMORAIMAGEBLOB* blob);

// Failure codes that CalcImageBlobParam returns in place of a record.
enum { LMV_ANALYSIS_FAILED = 1, LMV_ANALYSIS_FEW_TONES = 2, LMV_ANALYSIS_CLIPART = 3 };
// True when a result of CalcImageBlobParam is one of the failure codes.
inline bool IsAnalysisFailure(const LMIMAGEPARAM* result) {
    return reinterpret_cast<uintptr_t>(result) < 4;
}

// Analysis mode word.
enum {
    LMV_MODE_REFUSE_FEW_TONES = 0x1,
    LMV_MODE_REFUSE_CLIPART = 0x2,
    LMV_MODE_COLOUR_DESCRIPTORS = 0x80
};

// A new record, a failure code below 4 (see above) or null (trial correction failed).
LMV_EXPORT LMIMAGEPARAM* CalcImageBlobParam(LUMORAIMAGEBLOB* blob, int32_t mode,
                                            int32_t tintAnalysis, LMVStepProgress progress,
                                            void* context, int32_t threads);
// CalcImageBlobParam of a blob the caller has no more use for, made by AllocImageBlob from the
// 8-bit `pixels`: the blob is freed on every path, as soon as the statistics are done, and the
// trial pass reads the same pixels from `pixels` instead.
LMV_EXPORT LMIMAGEPARAM* CalcImageBlobParamFreeing(LUMORAIMAGEBLOB* blob,
                                                   const LumoraImageTransfer* pixels, int32_t mode,
                                                   int32_t tintAnalysis, int32_t threads);
// 0, -1 failure, -2 few tones or a single level, -3 clip art.
LMV_EXPORT int32_t CalcImageBlobParamOrig8(LUMORAIMAGEBLOB* blob, LMIMAGEPARAM* record,
                                           int32_t mode, int32_t tintAnalysis, int32_t threads);
LMV_EXPORT int32_t CalcImageBlobParamOrig16(LUMORAIMAGEBLOB* blob, LMIMAGEPARAM* record,
                                            int32_t threads);

// A cleared record with its initial values; null when memory runs out.
LMV_EXPORT LMIMAGEPARAM* NewImageParam();
LMV_EXPORT void FreeImageParam(LMIMAGEPARAM* record);
LMV_EXPORT int32_t GetParamWidth(const LMIMAGEPARAM* record);
LMV_EXPORT int32_t GetParamHeight(const LMIMAGEPARAM* record);
LMV_EXPORT void CopyTintParam(LMIMAGEPARAM* destination, const LMIMAGEPARAM* source);
LMV_EXPORT void freeLUMORAPARAMBLOCK(LUMORAPARAMBLOCK* block);
LMV_EXPORT void initCartoonDetector(LMIMAGEPARAM* record);
LMV_EXPORT void initAicolorDetection(LMIMAGEPARAM* record);
// Frees every face of the record's face list and clears the head.
LMV_EXPORT void FreeFaceList(LMIMAGEPARAM* record);

// One colour-cast estimate for the analysis.
struct TintCoreTask {
    const void* red;
    const void* green;
    const void* blue;
    int32_t rows;
    int32_t columns;
    int32_t stride;     // in samples
    int32_t pixelStep;  // in samples
    TINTCORRECTION method;
    int32_t spread;
    int32_t reserved;
    float concentration;  // discarded
    float startShare;     // discarded
    float* redFactor;
    float* greenFactor;
    float* blueFactor;
};
LMV_EXPORT void* TintCore8QuadWrapper(void* task);
LMV_EXPORT void* TintCore16QuadWrapper(void* task);

// ---- image statistics

struct CalcHistogram8Task {
    const uint8_t* red;
    const uint8_t* green;
    const uint8_t* blue;
    int32_t pixelStep;
    int32_t stride;
    int32_t rows;
    int32_t width;
    uint8_t colourStatistics;
    float* saturationSum;
    uint32_t* allChannel;     // 256 entries
    uint32_t* maxChannel;     // 256 entries
    uint32_t* colourClasses;  // 45 entries
    int32_t status;
};
LMV_EXPORT void* CalcHistogram8(void* task);

struct CalcHistogram16Task {
    const uint16_t* red;
    const uint16_t* green;
    const uint16_t* blue;
    int32_t pixelStep;  // samples
    int32_t stride;     // samples
    int32_t rows;
    int32_t width;
    uint32_t* allChannel;  // 65536 entries
    uint32_t* maxChannel;  // 65536 entries
    int32_t status;
};
LMV_EXPORT void* CalcHistogram16(void* task);

struct StaticWhiteTask {
    void* red;
    void* green;
    void* blue;
    int32_t level;
    int32_t pixelStep;  // bytes (8-bit) or samples (16-bit)
    int32_t stride;     // bytes (8-bit) or samples (16-bit)
    int32_t rows;
    int32_t width;
    int32_t status;
};
LMV_EXPORT void* CalcSubtractStaticWhite8(void* task);
LMV_EXPORT void* CalcAddStaticWhite8(void* task);
LMV_EXPORT void* CalcSubtractStaticWhite16(void* task);
LMV_EXPORT void* CalcAddStaticWhite16(void* task);

// 1 on success, 0 on memory failure or cancel.
LMV_EXPORT int32_t DeepCalcImageParam8(LUMORAIMAGEBLOB* blob, LMIMAGEPARAM* record, int32_t threads,
                                       int32_t curveMode, LMVStepProgress progress, void* context);
LMV_EXPORT int32_t DeepCalcImageParam16(LUMORAIMAGEBLOB* blob, LMIMAGEPARAM* record,
                                        int32_t threads, int32_t curveMode,
                                        LMVStepProgress progress, void* context);

struct DeepHistogramFalseTask {
    const void* red;
    const void* green;
    const void* blue;
    int32_t pixelStep;
    int32_t stride;
    int32_t rows;
    int32_t width;
    uint32_t* maxChannel;
    uint32_t* allChannel;
};
LMV_EXPORT void* DeepHistogramTintCorrectionFalse8(void* task);
LMV_EXPORT void* DeepHistogramTintCorrectionFalse16(void* task);

struct DeepHistogramTrueTask {
    const void* red;
    const void* blue;
    const void* green;
    const int32_t* redMultipliers;  // x1000, indexed by variant
    const int32_t* greenMultipliers;
    const int32_t* blueMultipliers;
    int32_t limit;  // 256 (8-bit) or 65536 (16-bit)
    int32_t pixelStep;
    int32_t stride;
    int32_t rows;
    int32_t width;
    const uint32_t* detected;  // the four tintDetected flags
    uint32_t* maxChannel[4];   // variants 1..4
    uint32_t* allChannel[4];
    int32_t status;
};
LMV_EXPORT void* DeepHistogramTintCorrectionTrue8(void* task);
LMV_EXPORT void* DeepHistogramTintCorrectionTrue16(void* task);

// Histogram of a signed 16-bit plane (the detail plane of the local contrast).
struct CalcPostL1NormHistTask {
    const int16_t* plane;
    int32_t width;
    int32_t rows;
    int32_t stride;  // values
    int64_t highBound;
    int64_t lowBound;
    int64_t binCount;
    int32_t shift;
    int64_t* histogram;
    int64_t* total;
    int32_t status;
};
LMV_EXPORT void* CalcPostL1NormHist8(void* task);

LMV_EXPORT float Interpolate(const float* table, int32_t level);
LMV_EXPORT int64_t tick();

LMV_EXPORT int32_t ColorCalc8(LUMORAIMAGEBLOB* blob, LUMORAPARAMBLOCK* block);
LMV_EXPORT int32_t ColorCalc16(LUMORAIMAGEBLOB* blob, LUMORAPARAMBLOCK* block);

// ---- colour-cast detector (red is the reference channel)

// Shares of the survey are percent of the 10201 bins of the chromaticity histogram.
enum { LMV_CHROMA_SIDE = 101, LMV_CHROMA_BINS = 10201, LMV_SURVEY_LEVELS = 100 };

// The planes a colour-cast estimate reads; stride and pixel step in samples.
struct TintPlanes {
    const void* red;
    const void* green;
    const void* blue;
    int32_t rows;
    int32_t columns;
    int32_t stride;
    int32_t pixelStep;
};

struct TintSettings {
    TINTCORRECTION method;
    int32_t spread;
};

// The concentration of the ranked chromaticity histogram, the survey's start share and the
// channel factors. The factors are always written (1 when there is no estimate); the first two
// stay as they are when red leads everywhere or the centroid method is used.
struct TintFactors {
    float concentration;
    float start;
    float red;
    float green;
    float blue;
};

// True when a cast was estimated. The Quad forms read every eighth pixel of every eighth row.
LMV_EXPORT bool TintCore8(const TintPlanes& planes, const TintSettings& settings, TintFactors* out);
LMV_EXPORT bool TintCore8Quad(const TintPlanes& planes, const TintSettings& settings,
                              TintFactors* out);
LMV_EXPORT bool TintCore16(const TintPlanes& planes, const TintSettings& settings,
                           TintFactors* out);
LMV_EXPORT bool TintCore16Quad(const TintPlanes& planes, const TintSettings& settings,
                               TintFactors* out);

LMV_EXPORT int32_t f_chan_univ_f(const float* histogram, float spikeFactor, float rangePercent,
                                 float massPercent, int32_t levels);
LMV_EXPORT void s_filt_hist_ha(float* histogram, float halfLife);
LMV_EXPORT void SurveyMultiplier2(const int32_t* rows, const int32_t* columns, float boxShare,
                                  float searchShare, float* redFactor, float* greenFactor,
                                  float* blueFactor);
LMV_EXPORT void SurveyMultiplier5(const int32_t* rows, const int32_t* columns, float share,
                                  float* redFactor, float* greenFactor, float* blueFactor);
LMV_EXPORT void SurveyMultiplier7(const float* values, const int32_t* rows, const int32_t* columns,
                                  float* redFactor, float* greenFactor, float* blueFactor);
LMV_EXPORT float f_calc_dcay_cnst_1(float halfLife);
LMV_EXPORT int32_t f_hist_valu_i(int32_t a, int32_t b);
LMV_EXPORT float f_pcnt_1st__quad_1(const float* histogram);
LMV_EXPORT void ShellSort(float* values, int32_t* first, int32_t* second, int32_t count);
LMV_EXPORT void s_sort_re2d_ha(const float* histogram, float* values, int32_t* rows,
                               int32_t* columns);

// ---- stages of other parts of the engine that the analysis calls

// Where a tile of a unified correction lies and what the call may use: the tile's place in the
// whole image and the scale of the whole image to the analysed one, threads for the analysis
// copy's first pass, the progress report and a detail plane already resampled to the tile.
struct TileRun {
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    float imageScale = 1.0f;
    int32_t innerThreads = 0;
    LMVStepProgress progress = nullptr;
    void* context = nullptr;
    const int16_t* detail = nullptr;  // rows of detailPitch values
    int32_t detailPitch = 0;
};

// Unified correction of one tile (8-bit samples); 1 when all stages ran, else 0. A given
// detail plane is the local-contrast detail already resampled to the tile; without one the tile
// resamples the cache itself.
LMV_EXPORT int32_t ApplyImageUnifiedParam8(LumoraImageTransfer* image, LUMORAIMAGEBLOB* blob,
                                           LMIMAGEPARAM* imageParam,
                                           const CorrectionSettings& settings, const TileRun& run);

// The analysis's trial correction (ApplyImageUnifiedParam8 of the blob into planes of its
// size, with the trial's settings: the first pass and the tone stage without a bias curve) on
// the blob's pixels, for the local-contrast cache of the record it fills alone: the pixels it
// writes are not kept, so it needs no planes. 1 when done, else 0.
LMV_EXPORT int32_t AnalysisTrialCorrection8(const LumoraImageTransfer* pixels, LMIMAGEPARAM* record,
                                            int32_t innerThreads, LMVStepProgress progress,
                                            void* context);

// Clip-art descriptors 47..88 of the analysis blob, and the clip-art verdict (1 = clip art).
LMV_EXPORT void calcGradientDescriptors(LMIMAGEPARAM* record, const uint8_t* pixels, int32_t height,
                                        int32_t width, int32_t stride);
LMV_EXPORT int32_t isCartoon(LMIMAGEPARAM* record, int32_t sensitivity);

// Releases a record and the blocks it owns.
extern "C" LMV_EXPORT void ReleaseLMVBlock(LMIMAGEPARAM* param);

#endif
