/*
 * Loads one photograph, keeps it as a full-size picture and a preview, each with original and
 * corrected pixels, and hands these out while corrections run on work queues. A load drains the
 * queues, takes the reload mutex, frees the former picture, decodes the file, turns it upright,
 * stores the preview and starts the pre-calculation. Flags set from precalcMode decide how much is
 * decoded and kept. Stored pictures are swapped under _pictureMutex and queue pointers under
 * _queueMutex, while analysis results are torn down under _sharedMutex. Long steps test _destroyed
 * in between, so an abandoned load ends early.
 */
#include "LMVPlatformMac.h"

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "BGMaskManager.h"
#include "CorrectionPipeline.h"
#include "FileChecks.h"
#include "FileProcessing.h"
#include "LMVPlatformImpl.h"
#include "LutCatalogue.h"
#include "ParametersLMStack.h"
#include "PrecalcParams.h"
#include "RawDevelopment.h"
#include "StageTimes.h"

namespace {

// The answer of imageFingerprint when there is no pre-calculation to take one from.
const char* const kNoFingerprint = "00000000000000000000000000000000";

// Without a QCoreApplication this is false on every thread, so startPrecalc then works directly on
// its caller's thread.
bool onMainThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Replaces only a leading tilde: with HOME set to /home/u, "~/luts" becomes "/home/u/luts". An
// unset HOME counts as empty, since building a std::string from a null pointer is undefined.
std::string expandTilde(const std::string& path) {
    if (path.empty() || path[0] != '~') return path;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + path.substr(1);
}

}  // namespace

void StoredPicture::store(const BitmapImageRep& rep, bool neverCorrected) {
    // A picture made over a buffer of its own is kept as it is: the loads hand over pictures
    // they no longer write to.
    const std::shared_ptr<std::vector<uint8_t>>& own = rep.pixelBuffer();
    // The buffer is taken over only when it holds exactly the picture's bytes. A picture that is a
    // view into a larger buffer is copied from its first row, so original->data() is where row 0
    // starts.
    original = own && own->size() == rep.byteCount()
                   ? own
                   : BitmapUtils::newPixelBuffer(rep.byteCount(), rep.bitmapData());
    // With neverCorrected both pointers share one buffer, which saves a copy of the picture.
    // Nothing may then write through corrected, because that would change the original too.
    corrected =
        neverCorrected ? original : BitmapUtils::newPixelBuffer(original->size(), original->data());
    width = rep.pixelsWide();
    height = rep.pixelsHigh();
    bytesPerRow = rep.bytesPerRow();
    bitsPerSample = rep.bitsPerSample();
    samplesPerPixel = rep.samplesPerPixel();
    hasAlpha = rep.hasAlpha();
    // Set to sRGB whatever the rep is tagged with; no pixel is converted here, so callers must
    // pass values that are meant as sRGB.
    colorSpace = kSRGBColorSpace;
}

LMVPlatformMac::LMVPlatformMac(const std::string& binDir, const std::string& workDir,
                               const std::string& lutDir, LMVPlatformImpl* platform, bool lowRes,
                               int precalcMode)
    : _workDir(workDir), _binDir(binDir), _lutDir(expandTilde(lutDir)), _platformImpl(platform) {
    std::memset(&_lastDetector, 0, sizeof _lastDetector);
    _bLowRes = lowRes;
    // The bits are applied in order and the later blocks win. Mode 2 sets all three flags. Mode 6
    // sets them too, but its bit 4 then clears _bLowResPrecalc again.
    _bLowResPrecalc = (precalcMode & 1) != 0;
    _bNoPrecalc = (precalcMode & 2) != 0;
    if (_bNoPrecalc) {
        _bLowRes = true;
        _bLowResPrecalc = true;
    }
    // Only the preview, made from the whole picture as a display platform makes it.
    if ((precalcMode & 4) != 0) {
        // Clearing _bLowResPrecalc makes LoadImageFromPath decode the whole file, while
        // _bNoPrecalc still drops the full-size picture once the preview is made from it.
        _bLowRes = true;
        _bNoPrecalc = true;
        _bLowResPrecalc = false;
    }
    LMVPlatformImpl* owner = platform;
    // An empty _binDir is passed on as an empty folder; joined blindly it would turn into "/lut"
    // at the root of the disk.
    _luts = std::make_unique<LutCatalogue>(
        _binDir.empty() ? std::string() : _binDir + "/lut", _lutDir, [owner](int type) {
            // The entry needs somewhere to write both strengths, but only the returned name is
            // used. A missing entry or a null name becomes an empty string.
            int lut = 0, exposure = 0;
            const char* guid = nullptr;
            if (owner && owner->entries().LMV_GetAutoSkintoneParameters)
                guid = owner->entries().LMV_GetAutoSkintoneParameters(type, &lut, &exposure);
            return std::string(guid ? guid : "");
        });
}

// Queued operations capture this, so the queues must be drained before any member goes away;
// Destroy does that first.
LMVPlatformMac::~LMVPlatformMac() {
    Destroy(true);
}

// Has to follow Destroy(false) in a load, which removes the queue and the detection parameters
// made for the former picture. With a detection stack, its parameters and faces are copied, so the
// caller's stack is not referred to afterwards.
void LMVPlatformMac::makeQueuesAndStacks(const ParametersLMStack* detectionStack) {
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        _precalcQueue = std::make_unique<SerialWorkQueue>();
    }
    _lastAppliedParams.reset();
    _lastAppliedParamsFull.reset();
    _detectionParams = std::make_unique<ParametersLMStack>(4);
    if (detectionStack) {
        _detectionParams->CopyParams(detectionStack);
        _detectionParams->CopyFaces(detectionStack->facesData(), detectionStack->faceCount);
        _detectionParams->setDoFB(true);
    }
}

// The pixels are copied before the lock is taken, so a reader in ShareImage waits only for the
// move and not for the copying. Buffers a reader already shares survive the swap.
void LMVPlatformMac::initImage(const BitmapImageRep& rep, bool full) {
    StoredPicture stored;
    // A reduced platform corrects only its preview: its full-size picture, kept for the
    // analysis, needs no corrected copy.
    stored.store(rep, full && _bLowRes);
    std::lock_guard<std::mutex> swap(_pictureMutex);
    (full ? _full : _preview) = std::move(stored);
}

// On the main thread the work is queued and the call returns at once. On another thread it runs
// right here, so a load made there returns only after the pre-calculation, holding the reload
// mutex throughout.
void LMVPlatformMac::startPrecalc(const PrecalcOptions& options) {
    if (onMainThread()) {
        std::lock_guard<std::mutex> lock(_queueMutex);
        // The lambda takes its own copy of the options, because the caller's object is a local
        // that is gone when the operation runs. No queue means nothing is started.
        if (_precalcQueue)
            _precalcQueue->addOperation(
                [this, options](const SerialWorkQueue::Operation&) { doPrecalcPreview(&options); });
    } else {
        doPrecalcPreview(&options);
    }
}

std::string LMVPlatformMac::namedReadError(const std::string& path, const ImageReadReport& report) {
    // The reason names the file, as the window shows it.
    if (report.error.empty()) return path + ": the picture cannot be read";
    // The path is put in front only when the reason lacks it: "bad header" becomes "/a/b.jpg: bad
    // header", while "/a/b.jpg: cut short" stays as it is.
    return report.error.find(path) == std::string::npos ? path + ": " + report.error : report.error;
}

// What reading the file gave: the picture and its tags, and whether the picture may be
// offered to a save.
struct LMVPlatformMac::LoadedSource {
    // When true, decodeSource asks for the whole picture by passing size 0; when false, it passes
    // the preview size as the target.
    bool fullKept = true;
    bool mayOffer = false;
    // Taken before the decode and compared with a second one after it, see keepPictureToOffer.
    SourceHandoff::FileStamp stamp;
    std::unique_ptr<BitmapImageRep> decoded;
    // These defaults stand for an unknown ISO and an upright picture. A developed RAW file keeps
    // them, as developRawPicture is given only the camera and lens to fill.
    int iso = -1, orientation = 1;
    bool flashNotFired = false;
    std::string camera, lens;
    float aperture = 0, focal = 0, compensation = 0, shutter = 0;
    ImageReadReport report;
    bool reduced = false;  // decoded smaller than stored
};

// A folder, named pipe, device or socket is refused at once: nothing below waits on it.
bool LMVPlatformMac::refuseIrregular(const std::string& path) {
    const std::string notRegular = filecheck::whyNotRegular(path);
    if (notRegular.empty()) return false;
    _loadError = path + ": " + notRegular;
    qWarning("cannot load %s", _loadError.c_str());
    return true;
}

// With the RAW library a RAW file is developed with the image's record; otherwise, or when
// the engine cannot open it, image reading decodes it.
bool LMVPlatformMac::decodeSource(const std::string& path, int previewSize, void* rawLibrary,
                                  LMVRAWParams* rawParams, LoadedSource& s) {
    // Cleared first, so that a RAW file loaded earlier does not mark this one.
    _bRawSource = false;
    if (rawLibrary && BitmapUtils::isRaw(path)) {
        s.decoded = developRawPicture(path, rawLibrary, rawParams, &s.camera, &s.lens);
        _bRawSource = s.decoded != nullptr;
    }
    // Also reached when developing a RAW file gave nothing, so a failed development is not yet a
    // failed load.
    if (!s.decoded)
        s.decoded = BitmapUtils::sRGBA8imageFromFileName(
            path, &s.iso, &s.orientation, &s.flashNotFired, &s.camera, &s.lens, &s.aperture,
            &s.focal, &s.compensation, &s.shutter, s.fullKept ? 0 : previewSize, &s.report);
    if (!s.decoded) {
        _loadError = namedReadError(path, s.report);
        qWarning("cannot load %s: %s", path.c_str(), s.report.error.c_str());
        return false;
    }
    // An abandoned load fails without setting _loadError, since the file itself was readable.
    return !_destroyed;
}

void LMVPlatformMac::takeSourceTags(const LoadedSource& s) {
    _ISO = s.iso;
    _bFlashNotFired = s.flashNotFired;
    _cameraModel = s.camera;
    _lensModel = s.lens;
    _fAperture = s.aperture;
    _fFocalLength = s.focal;
    _fExposureCompensation = s.compensation;
    _fShutterSpeed = s.shutter;
}

namespace {

// An upright picture decoded as 8-bit RGBA rows without padding is the full-size picture as
// it is; any other is turned and converted into one.
std::unique_ptr<BitmapImageRep> uprightFullPicture(const BitmapImageRep& decoded, int orientation) {
    // Every condition matters, because the pixels are then used without conversion. At 4000 pixels
    // wide a row must take exactly 16000 bytes; a row padded to 16384 goes through scaledImageRep
    // instead.
    const bool asDecoded = orientation == 1 && !decoded.isPlanar() &&
                           decoded.bitsPerSample() == 8 && decoded.bitsPerPixel() == 32 &&
                           decoded.hasAlpha() && decoded.bytesPerRow() == 4 * decoded.pixelsWide();
    if (asDecoded) return decoded.retaggedWithColorSpace(kDeviceRGBColorSpace);
    // The longer side is passed as the target size, so the picture is turned but not shrunk:
    // 4000x3000 with orientation 6 comes out as 3000x4000.
    return BitmapUtils::scaledImageRep(decoded, orientation,
                                       std::max(decoded.pixelsWide(), decoded.pixelsHigh()), 8,
                                       kDeviceRGBColorSpace);
}

}  // namespace

// A full-size picture that image reading decoded from a file still unchanged is the picture a
// save's read of it gives: it may be kept for that save once this platform lets it go.
void LMVPlatformMac::keepPictureToOffer(const std::string& path, const LoadedSource& s) {
    // The second stamp is read after the decode. If the file was rewritten meanwhile, the two
    // differ and the picture is not offered, as its pixels may belong to neither state of the
    // file.
    if (!s.mayOffer || !s.stamp.valid || _bRawSource || s.reduced ||
        s.report.bitsPerComponent != 8 || !(SourceHandoff::stampOf(path) == s.stamp))
        return;
    // Only the tags are filled in here; offerPicture adds the pixels later and takes the object
    // away.
    _pictureToOffer = std::make_unique<SourceHandoff::Picture>();
    SourceHandoff::Picture& p = *_pictureToOffer;
    p.path = path;
    p.stamp = s.stamp;
    p.iso = s.iso;
    p.orientation = s.orientation;
    p.flashNotFired = s.flashNotFired;
    p.camera = s.camera;
    p.jpeg = s.report.typeIdentifier == "public.jpeg";
    p.storedWidth = s.report.storedWidth;
    p.storedHeight = s.report.storedHeight;
}

// The size of the full-size picture: the stored size, upright, when it was decoded reduced.
void LMVPlatformMac::takeFullSize(const BitmapImageRep& full, const LoadedSource& s) {
    _iFullWidth = full.pixelsWide();
    _iFullHeight = full.pixelsHigh();
    if (!s.reduced) return;
    // Orientations 5 to 8 include a quarter turn, so width and height change places. A file stored
    // as 6000x4000 with orientation 6, decoded at 1500x1000, is reported as 4000x6000.
    const bool swap = s.orientation > 4;
    _iFullWidth = swap ? s.report.storedHeight : s.report.storedWidth;
    _iFullHeight = swap ? s.report.storedWidth : s.report.storedHeight;
}

// The preview made from the full-size picture, and the full-size picture kept, offered or
// dropped as the mode asks.
bool LMVPlatformMac::storeLoadedPictures(const std::string& path,
                                         std::unique_ptr<BitmapImageRep> full, int previewSize,
                                         float* originalScaling) {
    auto previewTiming = std::make_unique<StageTimes::Scope>(StageTimes::Preview);
    // Orientation 1 is passed because the full-size picture has already been turned; passing the
    // file's own value would turn it twice.
    std::unique_ptr<BitmapImageRep> preview =
        BitmapUtils::scaledImageRep(*full, 1, previewSize, 8, kDeviceRGBColorSpace);
    if (!preview) {
        _loadError = path + ": not enough memory for the preview";
        return false;
    }
    // Measured against _iFullWidth and not the decoded width, which may be reduced: a 1000 pixel
    // preview of a 4000 pixel wide photograph gives 0.25. takeFullSize must therefore have run.
    if (originalScaling) *originalScaling = float(preview->pixelsWide()) / float(_iFullWidth);
    if (_destroyed) return false;
    initImage(*preview->retaggedWithColorSpace(kSRGBColorSpace), false);
    if (_bLowResPrecalc || _bNoPrecalc) {
        DestroyFullImages();
        // Reached only in the preview-alone mode: with _bLowResPrecalc set the load is not marked
        // for an offer, so there is nothing to hand on.
        if (_pictureToOffer) {
            StoredPicture kept;
            kept.store(*full, true);
            // kept shares or has copied the pixels by now, so the rep can go before the picture is
            // handed over.
            full.reset();
            offerPicture(kept);
        }
    } else {
        initImage(*full->retaggedWithColorSpace(kSRGBColorSpace), true);
    }
    return true;
}

bool LMVPlatformMac::LoadImageFromPath(const std::string& path,
                                       const ParametersLMStack* precalcOnlyFor, int previewSize,
                                       float* originalScaling, void* rawLibrary,
                                       LMVRAWParams* rawParams, ILMVAIEngine* dynamicEngine) {
    // Drain and cancel both queues before taking the mutex: a queued correction may be
    // waiting for it.
    cancelAndWaitFullProcessingQueue();
    waitForPrecalc();
    std::lock_guard<std::timed_mutex> reload(_reloadMutex);
    // Marks this thread as the holder. The mutex is not recursive, so calls made from inside the
    // load, such as ShareImage, check holdsReload and do not lock it a second time.
    HolderMark mark(_reloadHolder);

    _loadError.clear();
    // Leaves before Destroy, so the picture loaded earlier stays in place.
    if (path.empty()) return false;  // nothing to develop again: previews come from image reading
    // false keeps the directories, the LUT catalogue and the gamma curve, which do not depend on
    // the picture.
    Destroy(false);
    _iFullWidth = _iFullHeight = 0;
    _iPrecalcDim = previewSize;
    _sourceFilePath = path;
    if (refuseIrregular(path)) return false;
    if (_destroyed) return false;
    makeQueuesAndStacks(precalcOnlyFor);
    if (_destroyed) return false;

    LoadedSource s;
    // The full-size picture is dropped at once in the reduced modes, so a reduced decode that
    // still covers the preview is enough there.
    s.fullKept = !_bLowResPrecalc;
    _pictureToOffer.reset();
    s.mayOffer =
        _offersPicture && s.fullKept && !BitmapUtils::isRaw(path) && SourceHandoff::enabled();
    // Must come before the decode: a stamp taken only afterwards could not reveal a change made
    // during the read.
    if (s.mayOffer) s.stamp = SourceHandoff::stampOf(path);
    auto decodeTiming = std::make_unique<StageTimes::Scope>(StageTimes::Decode);
    if (!decodeSource(path, previewSize, rawLibrary, rawParams, s)) return false;
    takeSourceTags(s);

    std::unique_ptr<BitmapImageRep> full = uprightFullPicture(*s.decoded, s.orientation);
    // Needs s.decoded, so it precedes the reset below, and keepPictureToOffer and takeFullSize
    // rely on it. A report without a stored width counts as not reduced.
    s.reduced = s.report.storedWidth > 0 && s.report.storedWidth != s.decoded->pixelsWide() &&
                s.report.storedHeight != s.decoded->pixelsHigh();
    // Frees the decoded picture before the preview is made, so a turned or converted photograph is
    // not held twice.
    s.decoded.reset();
    decodeTiming.reset();
    if (!full && !_destroyed) _loadError = path + ": not enough memory for the picture";
    if (!full || _destroyed) return false;
    keepPictureToOffer(path, s);
    takeFullSize(*full, s);

    if (!storeLoadedPictures(path, std::move(full), previewSize, originalScaling)) return false;
    // The preview is stored by now, so a load that wants no pre-calculation is complete and still
    // reports success.
    if (_destroyed) return _bNoPrecalc;
    // The first preview correction's stack may be given from now on.
    if (!_bNoPrecalc) forgetPreviewAhead(true);
    // Called with the reload mutex held. The listener may fetch pictures on this thread, but must
    // not wait for another thread that does, because that thread waits for this load to end.
    if (_picturesStored) _picturesStored();
    if (_bNoPrecalc) return true;
    PrecalcOptions options;
    options.aiEngineDynamic = dynamicEngine;
    startPrecalc(options);
    return true;
}

bool LMVPlatformMac::LoadImageFromImageData(const BitmapImageRep* preview,
                                            const BitmapImageRep* full, void* filterRecord,
                                            int /*previewSize*/) {
    cancelAndWaitFullProcessingQueue();
    waitForPrecalc();
    std::lock_guard<std::timed_mutex> reload(_reloadMutex);
    HolderMark mark(_reloadHolder);
    // Tested before Destroy, so a call without both pictures leaves the present one untouched.
    if (!preview || !full) return false;
    Destroy(false);
    // From here on toLowRes leaves the pictures alone, since it returns at once when a host record
    // is set.
    _filterRecord = filterRecord;
    makeQueuesAndStacks(nullptr);
    _ISO = -1;
    _cameraModel.clear();
    _bFlashNotFired = false;
    if (_destroyed) return false;
    initImage(*preview, false);
    // The full-size picture is left out only when both flags are set; a platform that is merely
    // low-res keeps it for the analysis.
    if (!(_bLowRes && _bLowResPrecalc)) initImage(*full, true);
    if (_destroyed) return false;
    startPrecalc(PrecalcOptions());
    return true;
}

// The transfer gets bare pointers with no hold on the buffer, so they may dangle once the picture
// is replaced or dropped. Use ShareImage to keep the pixels.
bool LMVPlatformMac::GetImage(LMVImageTransfer* transfer, bool original, bool fullSize) {
    return ShareImage(transfer, nullptr, original, fullSize);
}

bool LMVPlatformMac::ShareImage(LMVImageTransfer* transfer,
                                std::shared_ptr<const std::vector<uint8_t>>* pixels, bool original,
                                bool fullSize) {
    std::unique_lock<std::timed_mutex> reload(_reloadMutex, std::defer_lock);
    // A thread outside the load waits until it has finished. An ordinary platform then releases
    // the mutex at once and relies on _pictureMutex alone; a reduced one keeps it to the end.
    if (!holdsReload()) {
        reload.lock();
        if (!_bLowRes) reload.unlock();
    }
    std::lock_guard<std::mutex> swap(_pictureMutex);
    // A reduced platform answers a full-size request with its preview, so callers must read the
    // size from the transfer.
    const StoredPicture& pic = (fullSize && !_bLowRes) ? _full : _preview;
    // Cleared before the test below, so a failed call leaves null pointers and no remains of an
    // earlier picture. It also overwrites any buffer pointer the caller had in there.
    std::memset(transfer, 0, sizeof *transfer);
    if (pixels) pixels->reset();
    if (!pic.present()) return false;
    transfer->format = 0;
    transfer->width = pic.width;
    transfer->height = pic.height;
    transfer->stride = pic.bytesPerRow;
    // Derived from the row length: at 1000 pixels wide, a row of 3000 or 3072 bytes means 3 bytes
    // per pixel and one of 4000 means 4.
    transfer->bytesPerPixel = pic.bytesPerRow < 4 * pic.width ? 3 : 4;
    transfer->hasAlpha = pic.hasAlpha;
    const std::shared_ptr<std::vector<uint8_t>>& buffer = original ? pic.original : pic.corrected;
    uint8_t* data = buffer->data();
    // The channels are interleaved, so the three pointers are one byte apart in the same buffer
    // and not separate planes.
    transfer->data[0] = data;
    transfer->data[1] = data + 1;
    transfer->data[2] = data + 2;
    if (pixels) *pixels = buffer;
    return true;
}

// Unlike ShareImage, this does not fall back to the preview: asked for the full size after that
// picture was dropped, it returns null. The rep shares the stored buffer, so writing to it would
// change the original.
std::unique_ptr<BitmapImageRep> LMVPlatformMac::getOriginalRep(bool full) {
    std::unique_lock<std::timed_mutex> reload(_reloadMutex, std::defer_lock);
    if (!holdsReload()) reload.lock();
    const StoredPicture& pic = full ? _full : _preview;
    if (!pic.present()) return nullptr;
    return std::make_unique<BitmapImageRep>(pic.original->data(), pic.original, pic.width,
                                            pic.height, pic.bitsPerSample, pic.samplesPerPixel,
                                            pic.hasAlpha, false, pic.colorSpace, pic.bytesPerRow,
                                            pic.bitsPerSample * pic.samplesPerPixel);
}

// Leaves the stored pictures alone and writes only the transfer and _loadError. data[0] must be
// null or come from malloc on entry, because it may be freed here.
bool LMVPlatformMac::CreateThumbnailOS(const std::string& path, int previewSize,
                                       LMVImageTransfer* transfer) {
    if (!transfer || previewSize < 1) return false;
    int iso = -1, orientation = 1;
    ImageReadReport report;
    _loadError.clear();
    // Refused as a load refuses it, without opening what is no regular file.
    const std::string notRegular = filecheck::whyNotRegular(path);
    if (!notRegular.empty()) {
        _loadError = path + ": " + notRegular;
        return false;
    }
    std::unique_ptr<BitmapImageRep> decoded = BitmapUtils::sRGBA8imageFromFileName(
        path, &iso, &orientation, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        previewSize, &report);
    if (!decoded) {
        _loadError = namedReadError(path, report);
        return false;
    }
    std::unique_ptr<BitmapImageRep> thumb =
        BitmapUtils::scaledImageRep(*decoded, orientation, previewSize, 8, kDeviceRGBColorSpace);
    if (!thumb) {
        _loadError = path + ": not enough memory for the thumbnail";
        return false;
    }
    const size_t size = size_t(thumb->pixelsHigh()) * size_t(thumb->bytesPerRow());
    // The room in the caller's buffer is worked out from its old height and stride. A buffer last
    // used for 150 rows of 800 bytes holds 120000, so a thumbnail of 150 rows of 640 bytes reuses
    // it. Negative values count as zero.
    const size_t held = transfer->data[0] ? size_t(std::max(transfer->height, 0)) *
                                                size_t(std::max(transfer->stride, 0))
                                          : 0;
    if (!transfer->data[0] || held < size) {
        // The new buffer is obtained before the old one is freed, so when memory runs out the
        // transfer still owns its former thumbnail.
        uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size));
        if (!buffer) return false;
        std::free(transfer->data[0]);
        transfer->data[0] = buffer;
    }
    transfer->format = 0;
    transfer->width = thumb->pixelsWide();
    transfer->height = thumb->pixelsHigh();
    transfer->bytesPerPixel = thumb->hasAlpha() ? 4 : 3;
    transfer->hasAlpha = thumb->hasAlpha();
    transfer->isBGR = false;
    transfer->stride = thumb->bytesPerRow();
    std::memcpy(transfer->data[0], thumb->bitmapData(), size);
    transfer->data[1] = transfer->data[0] + 1;
    transfer->data[2] = transfer->data[0] + 2;
    return true;
}

bool LMVPlatformMac::toLowRes() {
    if (_filterRecord) return true;
    // The pre-calculation may still be reading the full-size picture, so it has to finish first.
    waitForPrecalc();
    SerialWorkQueue* queue = ensureApplyQueue();
    queue->waitUntilAllOperationsAreFinished();
    // The picture is dropped on the apply queue itself, which runs its operations one after
    // another, so no correction in that queue is using it at that moment.
    queue->addOperation([this](const SerialWorkQueue::Operation&) { DestroyFullImages(); });
    queue->waitUntilAllOperationsAreFinished();
    // Set last, after the picture is gone. A later load does not clear it, so the platform stays
    // reduced.
    _bLowRes = true;
    return true;
}

namespace {

bool uprightRGBA8(const StoredPicture& picture) {
    return picture.present() && picture.bitsPerSample == 8 && picture.samplesPerPixel == 4 &&
           picture.bytesPerRow == 4 * picture.width;
}

}  // namespace

void LMVPlatformMac::offerPicture(const StoredPicture& full, const StoredPicture* preview) {
    // Moved out before any test, so a load makes at most one offer, and a refused picture is not
    // kept for a later try.
    std::unique_ptr<SourceHandoff::Picture> offered = std::move(_pictureToOffer);
    if (!offered || _destroyed || !uprightRGBA8(full)) return;
    // Offers the original pixels by sharing their buffer; corrections must not reach the reader of
    // the file's picture.
    offered->pixels = full.original;
    offered->width = full.width;
    offered->height = full.height;
    if (preview && uprightRGBA8(*preview)) {
        offered->preview = preview->original;
        offered->previewWidth = preview->width;
        offered->previewHeight = preview->height;
        // The size that was asked for, not the one that resulted: a request for 1000 may have
        // given a preview of 1000x667.
        offered->previewSize = _iPrecalcDim;
    }
    SourceHandoff::offer(std::move(*offered));
}

void LMVPlatformMac::DestroyFullImages() {
    // _sharedMutex is taken before _pictureMutex. Code that needs both must keep this order, or
    // two threads could block each other.
    std::lock_guard<std::mutex> shared(_sharedMutex);
    // With the background mask enabled in the first layer, the mask manager gets its copy of the
    // original now, as the pixels are out of reach after the reset.
    if (_bgMaskManager && _detectionParams && !_detectionParams->layers.empty() &&
        _detectionParams->layers[0].bgm_bEnable && _full.present())
        _bgMaskManager->createCopyOfOriginal(_full.original->data(), _full.bytesPerRow, _iFullWidth,
                                             _iFullHeight);
    std::lock_guard<std::mutex> swap(_pictureMutex);
    _full.reset();
}

// Must not be called from an operation on either queue, since it would wait for itself to finish.
void LMVPlatformMac::DestroyImagesAndProcessing() {
    // The queues stay in place while they drain, so a running correction still recognises its
    // queue and stops at its next progress report.
    SerialWorkQueue *applyQueue, *precalcQueue;
    {
        // Only the pointers are read under the lock. Waiting with it held would block an operation
        // that needs _queueMutex, and the wait would not end.
        std::lock_guard<std::mutex> lock(_queueMutex);
        applyQueue = _applyQueue.get();
        precalcQueue = _precalcQueue.get();
    }
    for (SerialWorkQueue* q : {applyQueue, precalcQueue}) {
        if (!q) continue;
        q->cancelAllOperations();
        q->waitUntilAllOperationsAreFinished();
    }
    std::unique_ptr<SerialWorkQueue> apply, precalc;
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        // The queues are moved out under the lock but destroyed after it is released, so their
        // destructors do not hold up other users of _queueMutex.
        apply = std::move(_applyQueue);
        precalc = std::move(_precalcQueue);
    }
    apply.reset();
    precalc.reset();
    forgetPreviewAhead(false);
    // Called before _sharedMutex is taken below, because it locks that mutex itself. It also still
    // needs the mask manager and the detection parameters, which are deleted further down.
    DestroyFullImages();
    {
        std::lock_guard<std::mutex> swap(_pictureMutex);
        _preview.reset();
    }
    std::lock_guard<std::mutex> shared(_sharedMutex);
    delete _bgMaskManager;
    _bgMaskManager = nullptr;
    delete _precalc;
    _precalc = nullptr;
    _lastAppliedParams.reset();
    _lastAppliedParamsFull.reset();
    _detectionParams.reset();
    std::memset(&_lastDetector, 0, sizeof _lastDetector);
}

// The tables are released with free, which accepts null, and the struct is then reset, so a second
// call frees nothing twice.
void LMVPlatformMac::DestroyGamma() {
    std::free(_gammaCurve.pLut8);
    std::free(_gammaCurve.pLut16);
    _gammaCurve = GammaCurve();
}

// Before a new load false is passed, which keeps what the next picture needs; the destructor
// passes true. The result is 0 in both cases.
int LMVPlatformMac::Destroy(bool full) {
    DestroyImagesAndProcessing();
    if (full) {
        _luts.reset();
        DestroyGamma();
        _workDir.clear();
        _binDir.clear();
        _lutDir.clear();
        _sourceFilePath.clear();
    }
    return 0;
}

std::string LMVPlatformMac::imageFingerprint() {
    waitForPrecalc();
    return _precalc ? _precalc->imageFingerprint() : std::string(kNoFingerprint);
}

// The object stays owned here and is deleted by the next load, so the pointer must not be kept
// beyond it.
PrecalcParams* LMVPlatformMac::getPrecalcParams() {
    waitForPrecalc();
    return _precalc;
}

// Gives the photograph's own size, which can be larger than any picture held in memory after a
// reduced decode.
void LMVPlatformMac::getFullWidth(int* width, int* height) const {
    if (width) *width = _iFullWidth;
    if (height) *height = _iFullHeight;
}

void LMVPlatformMac::getImageProperties(int* iso, std::string* cameraModel, std::string* lensModel,
                                        float* aperture, float* focalLength,
                                        float* exposureCompensation, float* shutterSpeed) const {
    if (iso) *iso = _ISO;
    if (cameraModel) *cameraModel = _cameraModel;
    if (lensModel) *lensModel = _lensModel;
    if (aperture) *aperture = _fAperture;
    if (focalLength) *focalLength = _fFocalLength;
    if (exposureCompensation) *exposureCompensation = _fExposureCompensation;
    if (shutterSpeed) *shutterSpeed = _fShutterSpeed;
}

// The counterpart of getImageProperties: a null argument leaves that value as it was, so single
// tags can be replaced.
void LMVPlatformMac::setImageProperties(const int* iso, const std::string* cameraModel,
                                        const std::string* lensModel, const float* aperture,
                                        const float* focalLength, const float* exposureCompensation,
                                        const float* shutterSpeed) {
    if (iso) _ISO = *iso;
    if (cameraModel) _cameraModel = *cameraModel;
    if (lensModel) _lensModel = *lensModel;
    if (aperture) _fAperture = *aperture;
    if (focalLength) _fFocalLength = *focalLength;
    if (exposureCompensation) _fExposureCompensation = *exposureCompensation;
    if (shutterSpeed) _fShutterSpeed = *shutterSpeed;
}

const uint8_t* LMVPlatformMac::getBGMaskforParams(LMVParams* firstLayer, bool fullRes) {
    // The mask is copied under the shared lock: another correction may rebuild it.
    thread_local std::vector<uint8_t> copy;
    // The returned copy is one buffer per thread, shared by all platforms used on it. It is valid
    // until the same thread asks for another mask.
    std::lock_guard<std::mutex> shared(_sharedMutex);
    if (!_bgMaskManager || !firstLayer) return nullptr;
    const uint8_t* mask = _bgMaskManager->getBGMask(firstLayer, fullRes);
    if (!mask) return nullptr;
    // One byte per pixel, so a 1000x667 preview mask takes 667000 bytes. The cast on the first
    // factor makes the multiplication run in size_t, where a large picture does not overflow an
    // int.
    const size_t size =
        fullRes ? size_t(_bgMaskManager->fullWidth()) * _bgMaskManager->fullHeight()
                : size_t(_bgMaskManager->previewWidth()) * _bgMaskManager->previewHeight();
    copy.assign(mask, mask + size);
    return copy.data();
}

// Slot 0 holds the preview's reason and slot 1 the full-size one. The string is copied while the
// lock is held, so a later correction cannot change it under the caller.
std::string LMVPlatformMac::correctionError(bool fullSize) const {
    std::lock_guard<std::mutex> lock(_correctionErrorMutex);
    return _correctionError[fullSize ? 1 : 0];
}

void LMVPlatformMac::setCorrectionError(bool fullSize, const std::string& reason) {
    std::lock_guard<std::mutex> lock(_correctionErrorMutex);
    _correctionError[fullSize ? 1 : 0] = reason;
}

int LMVPlatformMac::processImageFromPath(const std::string& inputPath,
                                         const std::string& outputPath, ParametersLMStack* stack,
                                         bool doPrecalc, const LMVSaveSettings* saveSettings,
                                         const LMVCropSettings* crop, bool fixExifOrientation,
                                         const std::string& exifComment,
                                         LMVImageTransfer* watermark, int fileNumber,
                                         int filesTotal, void* rawLibrary, LMVRAWParams* rawParams,
                                         ILMVAIEngine* dynamicEngine, SourceRead* source) {
    if (stack) stack->setDoFB(true);
    if (stack) fillLutContextsInParams(stack);
    std::string failure;
    // Asked to pre-calculate, the processing gets no result from here; otherwise it is lent the
    // one of the loaded picture, which is null when none has been made.
    const int status =
        processImageFile(inputPath, outputPath, stack, doPrecalc ? nullptr : _precalc, saveSettings,
                         crop, fixExifOrientation, exifComment, watermark, fileNumber, filesTotal,
                         _platformImpl, rawLibrary, rawParams, dynamicEngine, source, &failure);
    // Stored after a success as well, so that an empty reason replaces the one left by an earlier
    // failure.
    setCorrectionError(true, failure);
    return status;
}

// Empty once Destroy(true) has released the catalogue.
std::vector<std::string> LMVPlatformMac::GetListOfLuts() {
    std::lock_guard<std::mutex> luts(_lutMutex);
    return _luts ? _luts->GetListOfLuts() : std::vector<std::string>();
}

// Does nothing without a catalogue or a stack. _lutMutex keeps corrections on different threads
// from using the catalogue at the same time.
void LMVPlatformMac::fillLutContextsInParams(ParametersLMStack* stack) {
    std::lock_guard<std::mutex> luts(_lutMutex);
    if (_luts && stack) _luts->fillLutContextsInParams(stack);
}
