// The work side of the loaded-image object: the pre-calculation, the synchronous correction,
// the queued full-size correction and the detector it hands back.
#include <QtGlobal>
#include <chrono>
#include <cstring>

#include "BGMaskManager.h"
#include "CorrectionPipeline.h"
#include "LMVPlatformImpl.h"
#include "LMVPlatformMac.h"
#include "ParametersLMStack.h"
#include "PrecalcParams.h"
#include "StageTimes.h"

namespace {

LMVImageTransfer describe(const StoredPicture& pic) {
    LMVImageTransfer t;
    std::memset(&t, 0, sizeof t);
    t.format = 0;
    t.width = pic.width;
    t.height = pic.height;
    t.stride = pic.bytesPerRow;
    t.bytesPerPixel = pic.width > 0 ? pic.bytesPerRow / pic.width : 0;
    t.hasAlpha = pic.hasAlpha;
    uint8_t* p = pic.original->data();
    t.data[0] = p;
    t.data[1] = p + 1;
    t.data[2] = p + 2;
    return t;
}

// The pipeline's view of a stored picture's pixels (the original's layout).
LumoraImageTransfer pipelineView(const StoredPicture& pic, uint8_t* pixels) {
    const int b = pic.bitsPerSample / 8;
    LumoraImageTransfer image;
    image.depth = 0;
    image.width = pic.width;
    image.height = pic.height;
    image.stride = pic.bytesPerRow;
    image.bytesPerPixel = pic.bytesPerRow < 4 * pic.width ? 3 : 4;
    image.red = pixels;
    image.green = pixels + b;
    image.blue = pixels + 2 * b;
    return image;
}

}  // namespace

void LMVPlatformMac::startPreviewAhead(const ParametersLMStack& stack) {
    auto asked = std::make_shared<ParametersLMStack>(4);
    asked->CopyParams(&stack);
    std::lock_guard<std::mutex> lock(_aheadMutex);
    if (!_aheadOpen || _aheadAsked || _aheadTask.valid()) return;
    _aheadAsked = std::move(asked);
    startPreviewAheadIfReady();
}

void LMVPlatformMac::startPreviewAheadIfReady() {
    if (!PrecalcParams::stepsSideBySide() || !_aheadOpen || !_aheadAsked || !_aheadPrecalc ||
        !_aheadTables || !_aheadAnalysed || _aheadTask.valid() || !_preview.present())
        return;
    const std::shared_ptr<ParametersLMStack> asked = std::move(_aheadAsked);
    PrecalcParams* precalc = _aheadPrecalc;
    // The load holds the preview and the pre-calculation until this has ended (see
    // forgetPreviewAhead).
    const LumoraImageTransfer preview = pipelineView(_preview, _preview.original->data());
    try {
        _aheadTask = std::async(std::launch::async, [this, asked, precalc, preview] {
            fillLutContextsInParams(asked.get());
            return makeDynamicAhead(asked->layers[0], preview, precalc);
        });
    } catch (const std::system_error&) {
        // No thread for it: the correction makes its stages itself.
    }
}

void LMVPlatformMac::forgetPreviewAhead(bool open) {
    std::future<std::unique_ptr<DynamicAhead>> task;
    {
        std::lock_guard<std::mutex> lock(_aheadMutex);
        task = std::move(_aheadTask);
        _aheadOpen = open;
        _aheadAsked.reset();
        _aheadPrecalc = nullptr;
        _aheadTables = _aheadAnalysed = false;
    }
    if (task.valid()) task.wait();
}

void LMVPlatformMac::waitForPrecalc() {
    SerialWorkQueue* queue;
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        queue = _precalcQueue.get();
    }
    // The queue is released only by a load or teardown, which do not overlap corrections.
    if (queue) queue->waitUntilAllOperationsAreFinished();
}

SerialWorkQueue* LMVPlatformMac::ensureApplyQueue() {
    std::lock_guard<std::mutex> lock(_queueMutex);
    if (!_applyQueue) _applyQueue = std::make_unique<SerialWorkQueue>();
    return _applyQueue.get();
}

void LMVPlatformMac::doPrecalcPreview(const PrecalcOptions* given) {
    const PrecalcOptions options = given ? *given : PrecalcOptions();
    if (!_preview.present()) return;
    LMVImageTransfer preview = describe(_preview);
    LMVImageTransfer analysis = preview;
    if (!_bLowResPrecalc && _full.present()) analysis = describe(_full);

    std::lock_guard<std::mutex> shared(_sharedMutex);
    delete _precalc;
    _precalc = new PrecalcParams(_platformImpl->libraries());
    if (!_filterRecord) {
        {
            std::lock_guard<std::mutex> lock(_aheadMutex);
            _aheadPrecalc = _precalc;
            _aheadTables = _aheadAnalysed = false;
        }
        _precalc->afterDynamic = [this](PrecalcParams*) {
            std::lock_guard<std::mutex> lock(_aheadMutex);
            _aheadTables = true;
            startPreviewAheadIfReady();
        };
        _precalc->analysisEnded = [this](bool succeeded) {
            std::lock_guard<std::mutex> lock(_aheadMutex);
            _aheadAnalysed = succeeded;
            startPreviewAheadIfReady();
        };
    }
    delete _bgMaskManager;
    _bgMaskManager = new BGMaskManager(_platformImpl, _precalc);
    std::string fingerprint = options.imageFingerprint.substr(0, 32);
    SFB_FACE* faces = nullptr;
    int faceCount = 0;
    if (_detectionParams && _detectionParams->facesData()) {
        // A given set of no face keeps its address: nothing is detected then.
        faces =
            const_cast<SFB_FACE*>(reinterpret_cast<const SFB_FACE*>(_detectionParams->facesData()));
        faceCount = _detectionParams->faceCount;
    }
    _precalc->precalculateParams(&analysis, &preview, nullptr, _ISO, _cameraModel, _bFlashNotFired,
                                 _filterRecord, options.bDoLM, options.bDoNoise, options.bDoRedEye,
                                 options.bDoSFB, false, false, false, 0, faces, faceCount,
                                 fingerprint, options.aiEngineDynamic);
    _precalc->afterDynamic = nullptr;
    _precalc->analysisEnded = nullptr;
    if (_bLowRes) {
        if (_bgMaskManager && _detectionParams && _detectionParams->layers[0].bgm_bEnable &&
            _full.present())
            _bgMaskManager->createCopyOfOriginal(_full.original->data(), _full.bytesPerRow,
                                                 _iFullWidth, _iFullHeight);
        StoredPicture full, preview;
        {
            std::lock_guard<std::mutex> swap(_pictureMutex);
            full = std::move(_full);
            _full.reset();
            preview = _preview;
        }
        offerPicture(full, &preview);
    }
}

bool LMVPlatformMac::reportProgress(int current, int total) {
    return progressBridge(current, total, this);
}

bool LMVPlatformMac::progressBridge(int current, int total, void* object) {
    LMVPlatformMac* self = static_cast<LMVPlatformMac*>(object);
    SerialWorkQueue* queue = SerialWorkQueue::current();
    {
        std::lock_guard<std::mutex> lock(self->_queueMutex);
        if (!queue || queue != self->_applyQueue.get()) return false;
    }
    std::shared_ptr<SerialWorkQueue::Operation> running = queue->currentOperation();
    if (!running) return false;
    LMVPlatformProgressCallback callback = self->_callBack.load();
    void* user = self->_callbackUserData.load();
    if (callback && user && callback(current, total, user)) {
        self->_asyncStopped = true;
        return true;
    }
    if (running->isCancelled()) {
        self->_asyncStopped = true;
        return true;
    }
    return false;
}

void LMVPlatformMac::updateDetector(LMVDetector* detector, bool done) {
    if (!detector) return;
    const bool darkSkin = detector->isDarkSkin;
    const int32_t label = detector->sceneLabel;
    std::lock_guard<std::mutex> shared(_sharedMutex);
    if (done && _lastDetector.bDone) {
        if (_precalc)
            _precalc->getCartoonDetection(
                _lastDetector.CartoonDetectors, &_lastDetector.CartoonThreshold,
                &_lastDetector.CartoonValue, &_lastDetector.CartoonVersion,
                &_lastDetector.CartoonDetected, &_lastDetector.MonolithDetected);
        *detector = _lastDetector;
    } else {
        std::memset(detector, 0, sizeof *detector);
    }
    detector->isDarkSkin = darkSkin;
    detector->sceneLabel = label;
}

bool LMVPlatformMac::applyCorrection(ParametersLMStack* stack, LMVDetector* detector,
                                     bool needFull) {
    if (!stack || !detector) return false;
    return runCorrection(stack, detector, needFull);
}

// The background mask of the first layer is made before the correction waits on anything.
void LMVPlatformMac::prepareBackgroundMask(ParametersLMStack* stack) {
    if (!_bgMaskManager || stack->layers.empty() || !stack->layers[0].bgm_bEnable) return;
    LMVParams first;
    stack->layers[0].ToLMVParams(&first);
    std::lock_guard<std::mutex> shared(_sharedMutex);
    if (_bgMaskManager) _bgMaskManager->getBGMask(&first, true);
}

// Whether the run stops before correcting: a background detection always runs, an unchanged
// stack without face work does not (the caller hears the end of the run).
bool LMVPlatformMac::unchangedRun(LMVDetector* detector, bool doBG, bool equal,
                                  const ParametersLMStack* stack, int total) {
    if (doBG) {
        detector->bDoBGDetection = true;
        std::lock_guard<std::mutex> shared(_sharedMutex);
        _lastDetector.bDoBGDetection = true;
        _lastDetector.bDoneBGDetection = false;
        return false;
    }
    if (!equal || stack->doFB()) return false;
    updateDetector(detector, true);
    reportProgress(total + 1, total);
    return true;
}

// The stages made ahead serve the first preview correction at most.
std::unique_ptr<DynamicAhead> LMVPlatformMac::takePreviewAhead() {
    std::future<std::unique_ptr<DynamicAhead>> task;
    {
        std::lock_guard<std::mutex> lock(_aheadMutex);
        task = std::move(_aheadTask);
        _aheadOpen = false;
        _aheadAsked.reset();
    }
    if (!task.valid()) return nullptr;
    return task.get();
}

// What the finished correction found becomes the last detector.
void LMVPlatformMac::recordDetector(const LMVDetector& found, const ParametersLMStack* stack) {
    std::lock_guard<std::mutex> shared(_sharedMutex);
    _lastDetector = found;
    _lastDetector.bNoiseDetected = _precalc->noiseDetectedForPreset(0);
    _lastDetector.bNoiseDetected5 = _precalc->noiseDetectedForPreset(4);
    _lastDetector.bTintDetected = _precalc->tintDetected(stack->layers[0].tintMethod);
    _lastDetector.bDone = true;
}

// Never shown as corrected: the picture goes back to the original, the reason is kept for the
// caller and the next request runs again. The caller hears the end of the run.
void LMVPlatformMac::keepCorrectionFailure(const std::string& reason, bool full,
                                           const StoredPicture& pic, uint8_t* target, int total) {
    qWarning("correction failed: %s", reason.c_str());
    std::memcpy(target, pic.original->data(), pic.original->size());
    setCorrectionError(full, reason);
    (full ? _lastAppliedParamsFull : _lastAppliedParams).reset();
    reportProgress(total + 1, total);
}

namespace {

// In place while nobody outside holds the corrected pixels; otherwise a new buffer that
// replaces them when the run ends, so a picture on screen never changes under its viewer.
std::shared_ptr<std::vector<uint8_t>> correctionTarget(StoredPicture& pic,
                                                       std::mutex& pictureMutex) {
    std::lock_guard<std::mutex> swap(pictureMutex);
    std::shared_ptr<std::vector<uint8_t>> target = pic.corrected;
    if (target.use_count() > 2) target = std::make_shared<std::vector<uint8_t>>(target->size());
    return target;
}

// The target replaces the corrected pixels when the run ends.
struct PublishTarget {
    std::mutex& pictureMutex;
    StoredPicture& pic;
    std::shared_ptr<std::vector<uint8_t>>& target;
    ~PublishTarget() {
        std::lock_guard<std::mutex> swap(pictureMutex);
        if (pic.corrected != target) pic.corrected = target;
    }
};

// The reload mutex, awaited only while the operation is not cancelled.
bool lockUnlessCancelled(std::unique_lock<std::timed_mutex>& reload,
                         const std::shared_ptr<SerialWorkQueue::Operation>& op) {
    while (!reload.try_lock_for(std::chrono::milliseconds(5)))
        if (op && op->isCancelled()) return false;
    return true;
}

}  // namespace

bool LMVPlatformMac::runCorrection(ParametersLMStack* stack, LMVDetector* detector, bool needFull) {
    waitForPrecalc();
    prepareBackgroundMask(stack);

    // On the apply queue the mutex is awaited only while the operation is not cancelled, so a
    // load that holds it and cancels the queue never waits on this correction.
    std::unique_lock<std::timed_mutex> reload(_reloadMutex, std::defer_lock);
    SerialWorkQueue* onQueue = SerialWorkQueue::current();
    std::shared_ptr<SerialWorkQueue::Operation> op =
        onQueue ? onQueue->currentOperation() : nullptr;
    if (!lockUnlessCancelled(reload, op)) return false;
    std::unique_ptr<HolderMark> mark;
    if (_bLowRes)
        mark = std::make_unique<HolderMark>(_reloadHolder);
    else
        reload.unlock();

    stack->setDoFB(true);
    stack->setForDetector(detector);
    const int runs = stack->numStackRuns();
    const int total = 11 * runs;
    if (reportProgress(0, total)) return false;

    const bool doBG = detector->bDoBGDetection;
    updateDetector(detector, false);
    const bool full = needFull && !_bLowRes;
    StageTimes::Scope timing(full ? StageTimes::FullCorrection : StageTimes::PreviewCorrection);
    StoredPicture& pic = full ? _full : _preview;
    std::unique_ptr<ParametersLMStack>& last = full ? _lastAppliedParamsFull : _lastAppliedParams;
    if (!pic.present() || !_precalc) {
        // Nothing to correct: the caller still hears the end of this run.
        reportProgress(total + 1, total);
        return false;
    }
    // The recorded stack is a copy (never fresh); a newly converted one always is.
    const bool equal = last && last->IsEqual(stack);
    if (unchangedRun(detector, doBG, equal, stack, total)) return false;

    // Either way the buffer ends with the same pixels.
    std::shared_ptr<std::vector<uint8_t>> target = correctionTarget(pic, _pictureMutex);
    const PublishTarget publish{_pictureMutex, pic, target};
    std::memcpy(target->data(), pic.original->data(), pic.original->size());
    (full ? _isFullColorCorrected : _isColorCorrected) = false;
    if (reportProgress(1, total)) return false;

    // The stack as asked for: filling looks and the pipeline write into its runs.
    auto asked = std::make_unique<ParametersLMStack>(stack->count);
    asked->CopyParams(stack);
    fillLutContextsInParams(stack);
    LMVDetector found;
    {
        std::lock_guard<std::mutex> shared(_sharedMutex);
        found = _lastDetector;
    }
    const LumoraImageTransfer image = pipelineView(pic, target->data());
    std::unique_ptr<DynamicAhead> ahead = full ? nullptr : takePreviewAhead();
    StageResult failure;
    const bool finished = applyCorrectionToBufferStacked(
        image, pic.original->data(), stack, _precalc, &found, nullptr, 2, total, progressBridge,
        this, ahead.get(), &failure);
    if (ahead && ahead->taken) ++_previewStagesTaken;
    if (failure.failed()) {
        keepCorrectionFailure(failure.describe(), full, pic, target->data(), total);
        return false;
    }
    // A correction stopped inside the pipeline is not recorded: the next request runs again.
    if (!finished && (_asyncStopped || (op && op->isCancelled()))) {
        last.reset();
        return false;
    }
    last = std::move(asked);
    recordDetector(found, stack);
    setCorrectionError(full, std::string());
    updateDetector(detector, true);
    reportProgress(total, total);
    return true;
}

bool LMVPlatformMac::applyCorrectionFullAsync(const ParametersLMStack* stack,
                                              LMVPlatformProgressCallback callback,
                                              void* userData) {
    waitForPrecalc();
    if (!_precalc || !stack) return false;
    SerialWorkQueue* queue = ensureApplyQueue();
    queue->cancelAllOperations();
    auto copy = std::make_shared<ParametersLMStack>(4);
    copy->CopyParams(stack);
    copy->CopyFaces(stack->facesData(), stack->faceCount);
    copy->setDoFB(true);
    // The newest callback hears the cancelled run's last reports too. It is stored before the
    // new run is queued, so that run can never report to (and be stopped by) an older caller.
    _callBack = callback;
    _callbackUserData = userData;
    queue->addOperation([this, copy](const SerialWorkQueue::Operation&) {
        LMVDetector detector;
        std::memset(&detector, 0, sizeof detector);
        _asyncStopped = false;
        runCorrection(copy.get(), &detector, !_bLowRes);
    });
    return true;
}

void LMVPlatformMac::cancelAndWaitFullProcessingQueue() {
    SerialWorkQueue* queue;
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        queue = _applyQueue.get();
    }
    if (!queue) return;
    queue->cancelAllOperations();
    queue->waitUntilAllOperationsAreFinished();
}
