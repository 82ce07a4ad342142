/*
 * Takes one image file through reading, pre-calculation, correction and writing. The picture is
 * corrected in place at its own depth, so later steps see the changed pixels, and a failure before
 * the write leaves nothing written by this code. Reading may start early on its own thread:
 * startReadingSource begins it, and both reducedLoadPreview and processImageFile collect it
 * through waitForSource. The preview has to be made before processImageFile, which moves the
 * picture out of the shared read.
 */
#include "FileProcessing.h"

#include <QtGlobal>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <future>
#include <system_error>

#include "BatchWriter.h"
#include "BitmapUtils.h"
#include "CorrectionPipeline.h"
#include "ImageDecoders.h"
#include "LMVPlatformImpl.h"
#include "LMVRawEngine.h"
#include "LumoraProInternal.h"
#include "OutputBitmaps.h"
#include "ParametersLMStack.h"
#include "PlatformCropSettings.h"
#include "PrecalcParams.h"
#include "RawDevelopment.h"
#include "SaveSettings.h"
#include "SourceHandoff.h"
#include "StageTimes.h"

namespace {

// A dot before the last slash belongs to a folder, so "/a.b/photo" has no extension. The cast
// matters because tolower is undefined for negative char values.
std::string lowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string e = path.substr(dot + 1);
    for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

bool writableExtension(const std::string& e) {
    return e == "jpg" || e == "jpeg" || e == "tif" || e == "tiff" || e == "png" || e == "bmp";
}

}  // namespace

// Describes the picture's own memory and copies no pixels, so the picture must outlive the
// transfer, and writing through the transfer changes the picture. The three pointers are the first
// pixel's samples: with 16 bits they lie at bytes 0, 2 and 4.
LMVImageTransfer transferOf(const BitmapImageRep& rep) {
    const int b = rep.bitsPerSample() / 8;
    LMVImageTransfer t{};
    t.format = b == 2 ? 1 : 0;
    t.width = rep.pixelsWide();
    t.height = rep.pixelsHigh();
    t.stride = rep.bytesPerRow();
    t.bytesPerPixel = rep.samplesPerPixel() * b;
    t.hasAlpha = rep.hasAlpha();
    t.isBGR = false;
    t.data[0] = rep.bitmapData();
    t.data[1] = rep.bitmapData() + b;
    t.data[2] = rep.bitmapData() + 2 * b;
    return t;
}

namespace {

// An opaque RGBA picture of a developed RAW image (RGB, 8 or 16 bits per sample).
std::unique_ptr<BitmapImageRep> pictureOfRaw(const LMVImageTransfer& raw) {
    if (!raw.data[0] || raw.width < 1 || raw.height < 1) return nullptr;
    const int b = raw.format == 1 ? 2 : 1;
    // A 16-bit RGB pixel of 6 bytes gives 6 / 2 = 3 samples; fewer than three cannot fill red,
    // green and blue.
    const int samples = raw.bytesPerPixel / b;
    if (samples < 3) return nullptr;
    std::unique_ptr<BitmapImageRep> rep;
    try {
        rep = std::make_unique<BitmapImageRep>(raw.width, raw.height, 8 * b, 4, true, false,
                                               kSRGBColorSpace, raw.width * 4 * b, 32 * b);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    for (int y = 0; y < raw.height; ++y) {
        // Each side advances by its own row length, because either may have padding at the end of
        // its rows.
        const uint8_t* s = raw.data[0] + size_t(y) * raw.stride;
        uint8_t* d = rep->bitmapData() + size_t(y) * rep->bytesPerRow();
        for (int x = 0; x < raw.width; ++x, s += raw.bytesPerPixel, d += 4 * b) {
            std::memcpy(d, s, size_t(3 * b));
            // All bits set is the opaque value at both depths, 255 or 65535.
            std::memset(d + 3 * b, 0xFF, size_t(b));
        }
    }
    return rep;
}

// An alpha channel in which every sample is opaque counts as no transparency.
bool anyTransparent(const BitmapImageRep& rep) {
    return rep.hasAlpha() && rep.samplesPerPixel() >= 4 &&
           !OutputBitmaps::everyAlphaOpaque(transferOf(rep));
}

// Corrects the upright picture in place: pre-calculation (the red-eye search on a copy of at
// most 1200 pixels), then the stacked pass at full size. 0, or the pre-calculation's -9/-10,
// or -1 (with a failing stage in `failure`).
int processFullScaleImage(BitmapImageRep& picture, ParametersLMStack* stack, int iso,
                          const std::string& cameraModel, bool flashNotFired, PrecalcParams* given,
                          LMVPlatformImpl* platform, ILMVAIEngine* dynamicEngine,
                          StageResult* failure) {
    if (!stack || !platform) return -1;
    std::string camera;
    // Keeps only ASCII bytes and at most 255 of them; the rest of a longer name is dropped.
    for (char c : cameraModel)
        if (static_cast<unsigned char>(c) < 0x80 && camera.size() < 255) camera += c;
    // The reduced copy serves only the red-eye search, and only during the pre-calculation.
    std::unique_ptr<BitmapImageRep> copy;
    if (stack->doRedEye()) {
        copy =
            BitmapUtils::scaledImageRep(picture, 1, 1200, picture.bitsPerSample(), kSRGBColorSpace);
        if (!copy) return -1;
    }
    LMVImageTransfer full = transferOf(picture);
    // Without a red-eye search both transfers describe the same full-size pixels, and no copy is
    // made.
    LMVImageTransfer small = copy ? transferOf(*copy) : full;

    std::unique_ptr<PrecalcParams> own;
    PrecalcParams* precalc = given;
    // A pre-calculation handed in is used for 8-bit pictures only; otherwise a new one is made,
    // which must live until the correction below has used it.
    if (!precalc || picture.bitsPerSample() != 8) {
        own = std::make_unique<PrecalcParams>(platform->libraries());
        precalc = own.get();
        // Its own analysis serves this pass only: faces that no run reads are not searched.
        precalc->setExposureFaces(!PrecalcParams::sparesUnreadFaces() ||
                                  !freshAnalysisServesStack(*stack));
        bool noiseRead = false;
        // The layer count is held to the size of the array, so a larger count in the stack cannot
        // read past its end.
        const int layers = std::min<int>(stack->count, int(stack->layers.size()));
        for (int i = 0; i < layers; ++i) noiseRead = noiseRead || stack->layers[i].noiseRemovalOn;
        // One layer with noise removal is enough to keep the noise measurement in use; only when
        // no layer reads it may a kept analysis that includes it serve this run.
        precalc->setNoiseUnread(!noiseRead);
    }
    // Null: the faces are detected; given with a count of 0: none (the user removed them all).
    SFB_FACE* faces = const_cast<SFB_FACE*>(reinterpret_cast<const SFB_FACE*>(stack->facesData()));
    const int answer = precalc->precalculateParams(
        &full, &small, nullptr, iso, camera, flashNotFired, nullptr, stack->doLM(),
        stack->doNoise(), stack->doRedEye(), stack->doFB(), false, false, false,
        stack->saveCalcOption, faces, faces ? stack->faceCount : 0, std::string(), dynamicEngine);
    // Frees the reduced picture before the memory-heavy full-size pass. From here on small may
    // point to freed pixels and must not be used.
    copy.reset();
    // The two refusals keep their own codes so that callers can tell them apart; every other
    // failure becomes -1.
    if (answer != 0) return answer == -9 || answer == -10 ? answer : -1;

    LumoraImageTransfer image;
    image.depth = full.format;
    image.width = full.width;
    image.height = full.height;
    image.stride = full.stride;
    image.bytesPerPixel = full.bytesPerPixel;
    // The pointers lead into the picture itself, so the correction changes it in place and a
    // failing stage can leave it half corrected.
    image.red = full.data[0];
    image.green = full.data[1];
    image.blue = full.data[2];
    StageTimes::Scope timing(StageTimes::FullCorrection);
    if (!applyCorrectionToBufferStacked(image, nullptr, stack, precalc, nullptr, nullptr, 0, 0,
                                        nullptr, nullptr, nullptr, failure))
        return -1;
    return 0;
}

}  // namespace

// Returns null when no library is given, the file cannot be opened, or the development fails; the
// camera and lens strings are filled only on success.
std::unique_ptr<BitmapImageRep> developRawPicture(const std::string& path, void* rawLibrary,
                                                  LMVRAWParams* rawParams, std::string* camera,
                                                  std::string* lens) {
    if (!rawLibrary) return nullptr;
    LMVRawEngine engine(LMVRAWENGINE_LIBRAW, rawLibrary);
    if (!engine.initWithFile(path.c_str()) || engine.imageFinalW() < 1 || engine.imageFinalH() < 1)
        return nullptr;
    LMVRAWParams defaults;
    LMVRawEngine::setToDefault(&defaults);
    LMVImageTransfer raw{};
    std::unique_ptr<BitmapImageRep> picture;
    if (engine.deliverImage(2, 0, &raw, rawParams ? rawParams : &defaults, {}))
        picture = pictureOfRaw(raw);
    // pictureOfRaw has copied the pixels, so the engine's buffer is released here whether or not a
    // picture was made; after a delivery that left the pointer null, free does nothing.
    std::free(raw.data[0]);
    if (picture) engine.getRawProperties(camera, lens);
    return picture;
}

// A RAW file is developed first; if that gives no picture, the general decoder tries the same file
// and developed stays false. ISO, orientation and flash are filled only by the general decoder, so
// a developed picture keeps their initial values.
SourcePicture readSourcePicture(const std::string& inputPath, void* rawLibrary,
                                LMVRAWParams* rawParams) {
    SourcePicture source;
    if (BitmapUtils::isRaw(inputPath))
        source.picture =
            developRawPicture(inputPath, rawLibrary, rawParams, &source.camera, nullptr);
    source.developed = source.picture != nullptr;
    if (!source.picture) {
        StageTimes::Scope timing(StageTimes::Decode);
        ImageReadReport report;
        // Corrected at the source's own depth: 16-bit sources keep their precision.
        source.picture = BitmapUtils::sRGBAimageFromFileName(
            inputPath, &source.iso, &source.orientation, &source.flashNotFired, &source.camera,
            nullptr, nullptr, nullptr, nullptr, nullptr, 0, &report, true, true);
        if (!source.picture)
            qWarning("processImageFromPath: file open failed create CGImage from %s",
                     inputPath.c_str());
        source.jpeg = report.typeIdentifier == "public.jpeg";
        source.storedWidth = report.storedWidth;
        source.storedHeight = report.storedHeight;
    }
    return source;
}

// Waits for the reading thread on the first call and gives the stored result afterwards. A future
// can be emptied only once, which is what done guards. Nothing here is locked, so the callers must
// not run at the same time.
SourcePicture& waitForSource(SourceRead& source) {
    if (!source.done && source.result.valid()) source.read = source.result.get();
    source.done = true;
    return source.read;
}

// Makes the preview from the full-size read only where the load would do the same. Null means that
// the load has to make its own, either because it would decode the file reduced or because the
// picture has another layout.
std::unique_ptr<BitmapImageRep> reducedLoadPreview(SourceRead& source, int previewSize) {
    // A RAW file is developed, or decoded reduced, by the load.
    if (previewSize < 1 || BitmapUtils::isRaw(source.path)) return nullptr;
    // A JPEG that the load decodes reduced is told from its header, without waiting for the read.
    int storedWidth = 0, storedHeight = 0;
    // A denominator other than 1 means a reduced decode. Asking the header first avoids waiting
    // for a full-size read that could not be used.
    if (!source.done && imagedecode::jpegStoredSize(source.path, &storedWidth, &storedHeight) &&
        imagedecode::jpegScaleDenominator(unsigned(std::max(storedWidth, storedHeight)),
                                          previewSize) != 1)
        return nullptr;
    const SourcePicture& read = waitForSource(source);
    const BitmapImageRep* picture = read.picture.get();
    if (!picture || read.developed || picture->bitsPerSample() != 8 ||
        picture->samplesPerPixel() != 4 || picture->isPlanar())
        return nullptr;
    // Asked again with the sizes from the read itself, because the header check is passed over
    // when the read is already done or the header gives no size.
    if (read.jpeg && imagedecode::jpegScaleDenominator(
                         unsigned(std::max(read.storedWidth, read.storedHeight)), previewSize) != 1)
        return nullptr;
    // A load that kept the picture made this very preview of it already.
    if (read.preview && read.previewSize == previewSize)
        return std::make_unique<BitmapImageRep>(*read.preview);
    // As the load makes them: the upright full-size picture (the read's, already upright),
    // then the preview scaled from it.
    StageTimes::Scope timing(StageTimes::Preview);
    // Tightly packed 8-bit RGBA needs only a new colour space tag. Anything else goes through the
    // scaler with its own longer side as the limit, which converts the layout without reducing the
    // picture.
    const bool asDecoded = picture->hasAlpha() && picture->bitsPerPixel() == 32 &&
                           picture->bytesPerRow() == 4 * picture->pixelsWide();
    std::unique_ptr<BitmapImageRep> full =
        asDecoded ? picture->retaggedWithColorSpace(kDeviceRGBColorSpace)
                  : BitmapUtils::scaledImageRep(
                        *picture, 1, std::max(picture->pixelsWide(), picture->pixelsHigh()), 8,
                        kDeviceRGBColorSpace);
    if (!full) return nullptr;
    std::unique_ptr<BitmapImageRep> preview =
        BitmapUtils::scaledImageRep(*full, 1, previewSize, 8, kDeviceRGBColorSpace);
    return preview ? preview->retaggedWithColorSpace(kSRGBColorSpace) : nullptr;
}

// Returns a read that is already done, one still running, or null when no thread can be started;
// processImageFile treats null as no read and decodes the file itself. The RAW library must stay
// open until the read has ended.
std::shared_ptr<SourceRead> startReadingSource(const std::string& inputPath, void* rawLibrary,
                                               const LMVRAWParams* rawParams) {
    auto read = std::make_shared<SourceRead>();
    read->path = inputPath;
    if (rawParams) {
        // Copied, because the caller's parameters may be gone before the thread reads them.
        read->rawParams = *rawParams;
        read->hasRawParams = true;
    }
    // A load that decoded this very file keeps the picture for it.
    if (SourceHandoff::take(inputPath, &read->read)) {
        read->done = true;
        return read;
    }
    // The thread gets a plain pointer because a shared one would let the read keep itself alive
    // through its own future. The read must therefore outlive the thread; a future from std::async
    // waits for the thread when it is destroyed.
    SourceRead* raw = read.get();
    try {
        read->result = std::async(std::launch::async, [raw, rawLibrary] {
            return readSourcePicture(raw->path, rawLibrary,
                                     raw->hasRawParams ? &raw->rawParams : nullptr);
        });
    } catch (const std::system_error&) {
        return nullptr;
    }
    return read;
}

// Returns 0 once the file is written, the pre-calculation's -9 or -10, or another code for
// failure. correctionFailure gets text only when a correction stage failed, so a non-zero result
// with an empty text has another cause.
int processImageFile(const std::string& inputPath, const std::string& outputPath,
                     ParametersLMStack* stack, PrecalcParams* precalc,
                     const LMVSaveSettings* saveSettings, const LMVCropSettings* crop,
                     bool fixExifOrientation, const std::string& exifComment,
                     LMVImageTransfer* watermark, int, int, LMVPlatformImpl* platform,
                     void* rawLibrary, LMVRAWParams* rawParams, ILMVAIEngine* dynamicEngine,
                     SourceRead* source, std::string* correctionFailure) {
    if (correctionFailure) correctionFailure->clear();
    if (outputPath.empty() || !saveSettings) return -1;
    // An output type outside the table would write nothing; that is a failure, not a success.
    if (!writableExtension(lowerExtension(outputPath))) {
        // Checked before the source is read, so that an impossible output costs no decoding.
        qWarning("processImageFromPath: unsupported output type %s", outputPath.c_str());
        return -1;
    }

    SourcePicture read;
    // A read made ahead is used only if it is for this very path. Its picture is moved out, so the
    // same SourceRead cannot serve a second save.
    if (source && source->path == inputPath && (source->done || source->result.valid()))
        read = std::move(waitForSource(*source));
    else
        read = readSourcePicture(inputPath, rawLibrary, rawParams);
    const int iso = read.iso, orientation = read.orientation;
    const bool flashNotFired = read.flashNotFired;
    const std::string camera = read.camera;
    std::unique_ptr<BitmapImageRep> picture = std::move(read.picture);
    if (!picture) {
        qWarning("processImageFromPath: file open as raw failed from %s", inputPath.c_str());
        return -1;
    }
    // Taken from the source's own alpha before the correction starts to change the picture.
    const bool sourceHasAlpha = anyTransparent(*picture);  // the picture is upright

    // The source's metadata is read while the picture is corrected: the write needs it only at
    // its end.
    std::shared_future<SourceInfo> info;
    try {
        // The path is captured by value for the thread. The last copy of this shared future waits
        // for the thread when it is destroyed, so an early return also waits for the metadata.
        info = std::async(std::launch::async, [inputPath] {
                   return readSourceInfo(inputPath);
               }).share();
    } catch (const std::system_error&) {
        // No thread: the write reads it itself.
    }
    StageResult failure;
    int result = processFullScaleImage(*picture, stack, iso, camera, flashNotFired, precalc,
                                       platform, dynamicEngine, &failure);
    if (failure.failed()) {
        // The picture holds a partial correction: nothing is written.
        const std::string reason = failure.describe();
        qWarning("processImageFromPath: %s not saved, the correction failed: %s",
                 outputPath.c_str(), reason.c_str());
        if (correctionFailure) *correctionFailure = reason;
    }
    if (result == 0) {
        SaveSettings settings{QString()};
        settings.setBResize(saveSettings->bResize);
        settings.setIResizeMode(saveSettings->iResizeMode);
        settings.setJPEGQuality(saveSettings->fJpegQuality);
        settings.setIColorSpace(saveSettings->iColorSpace);
        settings.setICustomW(saveSettings->iCustomW);
        settings.setICustomH(saveSettings->iCustomH);
        settings.setBSharpen(saveSettings->bSharpen);
        settings.setBAutoShapren(saveSettings->bAutoSharpen);
        settings.setISharpen(saveSettings->iSharpen);
        settings.setDepth(saveSettings->depth);
        settings.setIDefaultDPI(saveSettings->iDefaultDPI);
        // The job holds plain pointers to these settings and to the crop, so both have to live
        // until writeCorrectedImage returns.
        std::unique_ptr<PlatformCropSettings> cropSettings;
        if (crop) cropSettings = std::make_unique<PlatformCropSettings>(crop);

        CorrectedImageWrite job;
        job.sourcePath = inputPath;
        job.outputPath = outputPath;
        job.settings = &settings;
        job.crop = cropSettings.get();
        job.fixOrientation = fixExifOrientation;
        job.comment = exifComment;
        job.watermark = watermark;
        job.orientation = orientation;
        job.sourceHasAlpha = sourceHasAlpha;
        // The platform cannot be null here: processFullScaleImage answers -1 without one, and this
        // branch needs a 0.
        job.binDir = platform->binDir();
        const LMVLibraryEntries& entries = platform->entries();
        job.library.resize = entries.LMV_Resize;
        job.library.sharpen = entries.LMV_Sharpen;
        job.library.cropToFill = entries.LMV_CropToFill;
        job.library.calcAutoSharpness = entries.LMV_CalcAutoSharpness;
        job.uprightWritable = true;  // the picture is not used after the write
        // Lets the write free the full-size picture as soon as it no longer needs it. The transfer
        // passed below points into that picture, so its pixels must not be read after this call.
        job.releaseUpright = [&picture] { picture.reset(); };
        job.sourceInfo = info;
        StageTimes::Scope timing(StageTimes::Write);
        result = writeCorrectedImage(transferOf(*picture), true, job);  // logs the outcome
    }
    return result;
}
