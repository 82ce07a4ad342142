// The loaded-image object of one platform: the photograph's original and corrected pictures at
// preview and full size, its camera properties, the pre-calculation, the stacks last applied,
// the detector of the last correction, two serial work queues (pre-calculation, full-size
// corrections), the look catalogue and the background masks.
//
// Locks: _reloadMutex guards loading against image access. A load drains and cancels both
// queues before it takes _reloadMutex, so it never waits on a queued correction that itself
// waits for the mutex. _sharedMutex guards what preview corrections and the queued full-size
// correction share: the background masks and the last detector; _lutMutex the look cache.
#ifndef KESTRUM_LMVPLATFORMMAC_H
#define KESTRUM_LMVPLATFORMMAC_H

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BitmapUtils.h"
#include "ILMVPlatform.h"
#include "LMVPlatformTypes.h"
#include "SerialWorkQueue.h"
#include "SourceHandoff.h"

class BGMaskManager;
struct DynamicAhead;
class ILMVProcessingDelegate;
class LMVPlatformImpl;
class LutCatalogue;
class ParametersLM;
class ParametersLMStack;
class PrecalcParams;

// Options of one pre-calculation.
struct PrecalcOptions {
    bool bDoRedEye = true;
    bool bDoNoise = true;
    bool bDoLM = true;
    bool bDoSFB = true;
    std::string imageFingerprint;
    ILMVAIEngine* aiEngineDynamic = nullptr;
};

// One stored picture: the original's private pixels and the corrected copy of the same layout.
// A correction writes into the corrected buffer in place only while nobody outside holds a
// share of it; otherwise it writes a new buffer, which replaces the shared one when done.
struct StoredPicture {
    std::shared_ptr<std::vector<uint8_t>> original;
    std::shared_ptr<std::vector<uint8_t>> corrected;
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    int bitsPerSample = 8;
    int samplesPerPixel = 4;
    bool hasAlpha = true;
    std::string colorSpace;

    bool present() const { return original && corrected; }
    // The picture's pixels: its own buffer when it has one, else a copy; the corrected buffer
    // is the original's own when the picture is never corrected.
    void store(const BitmapImageRep& rep, bool neverCorrected = false);
    void reset() { *this = StoredPicture(); }
};

class LMVPlatformMac {
public:
    LMVPlatformMac(const std::string& binDir, const std::string& workDir, const std::string& lutDir,
                   LMVPlatformImpl* platform, bool lowRes, int precalcMode);
    ~LMVPlatformMac();
    LMVPlatformMac(const LMVPlatformMac&) = delete;
    LMVPlatformMac& operator=(const LMVPlatformMac&) = delete;

    // Images and loading.
    bool LoadImageFromPath(const std::string& path, const ParametersLMStack* precalcOnlyFor,
                           int previewSize, float* originalScaling, void* rawLibrary,
                           LMVRAWParams* rawParams, ILMVAIEngine* dynamicEngine);
    bool LoadImageFromImageData(const BitmapImageRep* preview, const BitmapImageRep* full,
                                void* filterRecord, int previewSize);
    bool GetImage(LMVImageTransfer* transfer, bool original, bool fullSize);
    // GetImage with a share of the buffer: the pixels stay as they are while it is held.
    bool ShareImage(LMVImageTransfer* transfer, std::shared_ptr<const std::vector<uint8_t>>* pixels,
                    bool original, bool fullSize);
    // A bitmap sharing the stored original's pixels; null when there is none.
    std::unique_ptr<BitmapImageRep> getOriginalRep(bool full);
    // A thumbnail that cannot be read leaves its reason in loadError().
    bool CreateThumbnailOS(const std::string& path, int previewSize, LMVImageTransfer* transfer);
    bool toLowRes();
    void DestroyFullImages();
    // Hands the full-size picture the load let go to SourceHandoff, with what the load found
    // and the preview it made of it, if given.
    void offerPicture(const StoredPicture& full, const StoredPicture* preview = nullptr);
    void DestroyImagesAndProcessing();
    int Destroy(bool full);
    void setDestroyed() { _destroyed = true; }
    std::string imageFingerprint();
    PrecalcParams* getPrecalcParams();
    void getFullWidth(int* width, int* height) const;
    void getImageProperties(int* iso, std::string* cameraModel, std::string* lensModel,
                            float* aperture, float* focalLength, float* exposureCompensation,
                            float* shutterSpeed) const;
    void setImageProperties(const int* iso, const std::string* cameraModel,
                            const std::string* lensModel, const float* aperture,
                            const float* focalLength, const float* exposureCompensation,
                            const float* shutterSpeed);
    void setSourceFilePath(const std::string& path) { _sourceFilePath = path; }
    // Whether the full-size picture of a load is handed to SourceHandoff once it is let go.
    void setOffersDecodedPicture(bool offers) { _offersPicture = offers; }
    // Why the last LoadImageFromPath failed, naming the file; empty after a success.
    const std::string& loadError() const { return _loadError; }
    // Why the last correction of the preview or full-size picture failed; empty after one that
    // worked.
    std::string correctionError(bool fullSize) const;
    bool isRawSource() const { return _bRawSource; }
    const uint8_t* getBGMaskforParams(LMVParams* firstLayer, bool fullRes);
    int processImageFromPath(const std::string& inputPath, const std::string& outputPath,
                             ParametersLMStack* stack, bool doPrecalc,
                             const LMVSaveSettings* saveSettings, const LMVCropSettings* crop,
                             bool fixExifOrientation, const std::string& exifComment,
                             LMVImageTransfer* watermark, int fileNumber, int filesTotal,
                             void* rawLibrary, LMVRAWParams* rawParams, ILMVAIEngine* dynamicEngine,
                             SourceRead* source = nullptr);
    std::vector<std::string> GetListOfLuts();
    void fillLutContextsInParams(ParametersLMStack* stack);
    void setProcessingDelegate(ILMVProcessingDelegate* d) { _processingDelegate = d; }
    ILMVProcessingDelegate* processingDelegate() const { return _processingDelegate; }
    bool isLowRes() const { return _bLowRes; }
    void setPicturesStoredListener(std::function<void()> listener) {
        _picturesStored = std::move(listener);
    }

    // Correction queues.
    void doPrecalcPreview(const PrecalcOptions* options);
    // The stack the first preview correction of the picture being loaded will run with (its
    // preset, once the scene class is known), given before that correction starts: as soon as
    // the library's analysis and the dynamic-range tables are done, the correction's stages up
    // to dynamic tone and the fresh analysis of its pixels are made from the preview beside
    // the rest of the pre-calculation, and the correction takes them if it runs with the same.
    void startPreviewAhead(const ParametersLMStack& stack);
    bool applyCorrection(ParametersLMStack* stack, LMVDetector* detector, bool needFull);
    // False when nothing was queued (no pre-calculation or no stack): no report will follow.
    bool applyCorrectionFullAsync(const ParametersLMStack* stack,
                                  LMVPlatformProgressCallback callback, void* userData);
    void updateDetector(LMVDetector* detector, bool done);
    void cancelAndWaitFullProcessingQueue();
    // Called by the pipeline with (current, total, this object); true stops the run.
    static bool progressBridge(int current, int total, void* object);
    // Waits until the pre-calculation queue is empty.
    void waitForPrecalc();

    // Plug-in host paths; inert in this program.
    bool LoadImageFromPhotoshop(void* filterRecord, const ParametersLMStack* stack, int previewSize,
                                float* originalScaling, bool convertTo8bps,
                                const std::string& fingerprint, ILMVAIEngine* dynamicEngine);
    bool ProcessImageForPhotoshop(void* filterRecord, const ParametersLMStack* stack,
                                  bool doPrecalc, int precalcSize, const std::string& fingerprint,
                                  ILMVAIEngine* dynamicEngine);
    void applyPhotoshopColorCorrection(bool full);
    bool isPhotoshopPlugin() const { return _filterRecord != nullptr; }
    static bool hostSupportsPSMM();

    // Read by tests and the platform.
    bool hasPrecalc() const { return _precalc != nullptr; }
    const LMVDetector& lastDetector() const { return _lastDetector; }
    // Preview corrections that took their first stages made ahead (see startPreviewAhead).
    int previewStagesTakenAhead() const { return _previewStagesTaken; }

private:
    // The reader's reason, naming the file.
    static std::string namedReadError(const std::string& path, const ImageReadReport& report);
    // Steps of LoadImageFromPath.
    struct LoadedSource;
    bool refuseIrregular(const std::string& path);
    bool decodeSource(const std::string& path, int previewSize, void* rawLibrary,
                      LMVRAWParams* rawParams, LoadedSource& source);
    void takeSourceTags(const LoadedSource& source);
    void keepPictureToOffer(const std::string& path, const LoadedSource& source);
    void takeFullSize(const BitmapImageRep& full, const LoadedSource& source);
    bool storeLoadedPictures(const std::string& path, std::unique_ptr<BitmapImageRep> full,
                             int previewSize, float* originalScaling);
    void makeQueuesAndStacks(const ParametersLMStack* detectionStack);
    void startPrecalc(const PrecalcOptions& options);
    void initImage(const BitmapImageRep& rep, bool full);
    void DestroyGamma();
    bool runCorrection(ParametersLMStack* stack, LMVDetector* detector, bool needFull);
    // Steps of runCorrection.
    void prepareBackgroundMask(ParametersLMStack* stack);
    bool unchangedRun(LMVDetector* detector, bool doBG, bool equal, const ParametersLMStack* stack,
                      int total);
    std::unique_ptr<DynamicAhead> takePreviewAhead();
    void recordDetector(const LMVDetector& found, const ParametersLMStack* stack);
    void keepCorrectionFailure(const std::string& reason, bool full, const StoredPicture& pic,
                               uint8_t* target, int total);
    // Starts making the preview's stages ahead once all they read is there (_aheadMutex held).
    void startPreviewAheadIfReady();
    // Waits for stages being made ahead and lets them go; open tells whether a request is
    // taken (until the first preview correction starts).
    void forgetPreviewAhead(bool open);
    bool reportProgress(int current, int total);
    SerialWorkQueue* ensureApplyQueue();

    std::string _workDir, _binDir, _lutDir;
    int _ISO = 0;
    bool _bFlashNotFired = false;
    std::unique_ptr<SerialWorkQueue> _precalcQueue;
    std::unique_ptr<SerialWorkQueue> _applyQueue;
    std::mutex _queueMutex;  // guards the two queue pointers
    StoredPicture _preview;
    StoredPicture _full;
    PrecalcParams* _precalc = nullptr;
    std::unique_ptr<ParametersLMStack> _lastAppliedParams;
    std::unique_ptr<ParametersLMStack> _lastAppliedParamsFull;
    LMVDetector _lastDetector;
    void* _filterRecord = nullptr;
    std::atomic<LMVPlatformProgressCallback> _callBack{nullptr};
    std::atomic<void*> _callbackUserData{nullptr};
    std::atomic<bool> _asyncStopped{false};
    struct GammaCurve {
        uint8_t* pLut8 = nullptr;
        uint16_t* pLut16 = nullptr;
        int iEV = 0;
    } _gammaCurve;
    LMVPlatformImpl* _platformImpl;
    bool _isColorCorrected = true;
    bool _isFullColorCorrected = true;
    std::atomic<bool> _destroyed{false};
    std::unique_ptr<ParametersLMStack> _detectionParams;
    bool _bLowRes = false;
    bool _bLowResPrecalc = false;
    bool _bNoPrecalc = false;
    int _iFullWidth = 0, _iFullHeight = 0;
    std::string _sourceFilePath;
    std::string _loadError;
    mutable std::mutex _correctionErrorMutex;
    std::string _correctionError[2];  // preview, full size
    void setCorrectionError(bool fullSize, const std::string& reason);
    bool _bRawSource = false;  // the current picture was developed by the RAW engine
    bool _offersPicture = true;
    // What the load found for SourceHandoff, offered with the full-size picture once the
    // pre-calculation lets it go; null when the picture is not the one a save would read.
    std::unique_ptr<SourceHandoff::Picture> _pictureToOffer;
    int _iPrecalcDim = 1200;
    std::timed_mutex _reloadMutex;
    // The thread holding _reloadMutex for a load or a low-resolution correction: image access
    // from inside that work (the pipeline's hooks) must not take it again.
    std::atomic<std::thread::id> _reloadHolder{};
    struct HolderMark {
        explicit HolderMark(std::atomic<std::thread::id>& holder) : h(holder) {
            h = std::this_thread::get_id();
        }
        ~HolderMark() { h = std::thread::id(); }
        std::atomic<std::thread::id>& h;
    };
    bool holdsReload() const { return _reloadHolder.load() == std::this_thread::get_id(); }
    std::mutex _sharedMutex;
    // Guards the buffer pointers of _preview and _full: taken after _reloadMutex, never before.
    std::mutex _pictureMutex;
    BGMaskManager* _bgMaskManager = nullptr;
    ILMVProcessingDelegate* _processingDelegate = nullptr;
    std::string _cameraModel, _lensModel;
    float _fAperture = 0, _fFocalLength = 0, _fExposureCompensation = 0, _fShutterSpeed = 0;
    std::unique_ptr<LutCatalogue> _luts;
    std::function<void()> _picturesStored;
    // Guards the look catalogue (_luts) and its cache.
    std::mutex _lutMutex;
    // The preview's stages made ahead (see startPreviewAhead), guarded by _aheadMutex.
    std::mutex _aheadMutex;
    bool _aheadOpen = false;  // a request is taken
    std::shared_ptr<ParametersLMStack> _aheadAsked;
    PrecalcParams* _aheadPrecalc = nullptr;  // the pre-calculation running
    bool _aheadTables = false;               // its dynamic-range tables are made
    bool _aheadAnalysed = false;             // its library analysis succeeded
    std::future<std::unique_ptr<DynamicAhead>> _aheadTask;
    std::atomic<int> _previewStagesTaken{0};
};

#endif
