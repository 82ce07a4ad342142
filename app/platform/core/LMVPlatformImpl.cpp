/*
 * Puts the C-style platform interface in front of one loaded-image object: C strings, caller
 * stacks and 0/-1 codes on the outside, std::string, ParametersLMStack and bool on the inside.
 * After construction create or createCopy has to run; it opens the red-eye and correction
 * libraries, fills the entry table and builds the loaded-image object that the other methods
 * forward to. When a library cannot be opened the platform still exists but is marked unusable,
 * and loads and saves answer -1. Loads, saves and teardown take turns on m_reloadLock, while image
 * reads and corrections do not take it here. Release undoes everything in a fixed order and
 * normally deletes the object.
 */
#include "LMVPlatformImpl.h"

#include <dlfcn.h>

#include <QtGlobal>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "CpuFeatures.h"
#include "LMVPlatformMac.h"
#include "ParametersLMStack.h"
#include "PrecalcParams.h"

// Called by construct, so it has run before create or createCopy opens a library.
void installPlatformPipelineHooks();

// bindEntries picks these names by index, so the order is a contract between the two. A name
// inserted in the middle shifts every later index and ties fields to the wrong functions, which
// neither dlsym nor the cast would notice.
const char* const kLMVBindingNames[24] = {"LMV_SetParam",
                                          "LMV_Apply",
                                          "LMV_Calc",
                                          "LMV_CreateEngine",
                                          "LMV_DestroyEngine",
                                          "LMV_ReleaseProfile",
                                          "LMV_AbnormalTintDetected",
                                          "LMV_IsNoiseDetected",
                                          "LMV_FAEFaceCount",
                                          "LMV_EnumFAEFaceRect",
                                          "LMV_SetSingleThreadedEngine",
                                          "LMV_BGSyncCalc",
                                          "LMV_BGSyncApply",
                                          "LMV_FillBGMask",
                                          "LMV_GetCartoonDetectionDescriptors",
                                          "LMV_CreateBGProfile",
                                          "LMV_ReleaseBGProfile",
                                          "LMV_RGBFromBGProfile",
                                          "LMV_Resize",
                                          "LMV_CalcAutoSharpness",
                                          "LMV_Sharpen",
                                          "LMV_CropToFill",
                                          "LMV_SetAIEngines",
                                          "LMV_GetAutoSkintoneParameters"};

// LoadDynamicLibs passes cpuHasAVX() and tries just the name given here; there is no second
// attempt with the other library.
const char* lmvLibraryFileName(bool avx) {
    return avx ? "libLumoraPro_x64_AVX.so" : "libLumoraPro_x64.so";
}

namespace {

// The function type is deduced from the table field, so the field's declaration alone decides how
// the symbol is called.
template <typename Fn>
void bindEntry(void* handle, const char* name, Fn*& entry) {
    // dlsym gives null for a symbol the library does not export, and binding goes on. That is why
    // entries such as LMV_Resize are tested before they are called.
    entry = reinterpret_cast<Fn*>(dlsym(handle, name));
}

// Binds the table in the order of kLMVBindingNames.
void bindEntries(void* h, LMVLibraryEntries& e) {
    const char* const* n = kLMVBindingNames;
    bindEntry(h, n[0], e.LMV_SetParam);
    bindEntry(h, n[1], e.LMV_Apply);
    bindEntry(h, n[2], e.LMV_Calc);
    bindEntry(h, n[3], e.LMV_CreateEngine);
    bindEntry(h, n[4], e.LMV_DestroyEngine);
    bindEntry(h, n[5], e.LMV_ReleaseProfile);
    bindEntry(h, n[6], e.LMV_AbnormalTintDetected);
    bindEntry(h, n[7], e.LMV_IsNoiseDetected);
    bindEntry(h, n[8], e.LMV_FAEFaceCount);
    bindEntry(h, n[9], e.LMV_EnumFAEFaceRect);
    bindEntry(h, n[10], e.LMV_SetSingleThreadedEngine);
    // Bound by a literal name because the table of 24 does not hold it; the indices go on with 11
    // on the next line.
    bindEntry(h, "LMV_SetEngineThreadCount", e.LMV_SetEngineThreadCount);
    bindEntry(h, n[11], e.LMV_BGSyncCalc);
    bindEntry(h, n[12], e.LMV_BGSyncApply);
    bindEntry(h, n[13], e.LMV_FillBGMask);
    bindEntry(h, n[14], e.LMV_GetCartoonDetectionDescriptors);
    bindEntry(h, n[15], e.LMV_CreateBGProfile);
    bindEntry(h, n[16], e.LMV_ReleaseBGProfile);
    bindEntry(h, n[17], e.LMV_RGBFromBGProfile);
    bindEntry(h, n[18], e.LMV_Resize);
    bindEntry(h, n[19], e.LMV_CalcAutoSharpness);
    bindEntry(h, n[20], e.LMV_Sharpen);
    bindEntry(h, n[21], e.LMV_CropToFill);
    bindEntry(h, n[22], e.LMV_SetAIEngines);
    bindEntry(h, n[23], e.LMV_GetAutoSkintoneParameters);
}

// Building a std::string from a null pointer is undefined, so a null argument becomes an empty
// string here.
std::string text(const char* s) {
    return s ? std::string(s) : std::string();
}

// Overwrites the pointers without freeing anything, so it suits a transfer that does not own
// pixels yet, as in construct.
void clearTransfer(LMVImageTransfer& t) {
    std::memset(&t, 0, sizeof t);
}

// A 4-layer platform stack from a caller's stack; null without one.
std::unique_ptr<ParametersLMStack> convert(const LMVParamsStack* stack, int layers,
                                           const LMVSaveSettings* save = nullptr) {
    // The caller chooses the layer count: loads pass 4, corrections pass the stack's own count. A
    // null stack stays null and is handed on as such by the loads and saves; the corrections
    // refuse it beforehand.
    if (!stack) return nullptr;
    auto out = std::make_unique<ParametersLMStack>(layers);
    out->FromLMVParamsStack(stack, save);
    return out;
}

}  // namespace

LMVPlatformImpl::LMVPlatformImpl() {
    construct();
}

// Defaulted here, where LMVPlatformMac is a complete type, as its unique_ptr needs in order to
// delete it. The engine and the library handle are let go in Release, not here.
LMVPlatformImpl::~LMVPlatformImpl() = default;

// Brings the members to a known empty state: null entries, so that the checks before each library
// call hold, and zeroed masks before create or createCopy calls freeCustomMasks.
void LMVPlatformImpl::construct() {
    m_entries = LMVLibraryEntries();
    m_libraries.owner = this;
    clearTransfer(m_customMasks[0]);
    clearTransfer(m_customMasks[1]);
    installPlatformPipelineHooks();
}

// Takes the folders and the low-resolution flag as they are at this moment, so both callers set
// them first. An earlier loaded-image object is destroyed by the assignment.
void LMVPlatformImpl::makeLoadedImage(int precalcMode) {
    m_mac = std::make_unique<LMVPlatformMac>(m_binDir, m_workDir, m_lutDir, this, m_lowResOnly,
                                             precalcMode);
}

void LMVPlatformImpl::create(const char* productId, const char* binDir, const char* workDir,
                             const char* lutDir, bool lowResOnly, int precalcMode) {
    m_productId = text(productId);
    m_binDir = text(binDir);
    m_workDir = text(workDir);
    m_lutDir = text(lutDir);
    m_sourceFilePath.clear();
    m_lowResOnly = lowResOnly;
    // Holds only together with the low-resolution mode: with lowResOnly false and precalcMode 1
    // this is false, although the loaded-image object below still receives mode 1.
    m_lowResPrecalc = lowResOnly && precalcMode != 0;
    m_filterRecord = nullptr;
    setUsePSMM(true);
    // A failure does not stop the creation. The rest is built all the same, so the caller gets an
    // object whose GetLoadError can tell the reason.
    m_unusable = !LoadDynamicLibs();
    freeCustomMasks();
    m_detectionData = std::make_unique<DetectionData>(this);
    makeLoadedImage(precalcMode);
}

// Repeats the steps of create with the source's folders, masks and detection data, then moves the
// picture's properties and pixels over. The source must stay alive and unreleased throughout,
// since it is read until the last step.
void LMVPlatformImpl::createCopy(LMVPlatformImpl* source, int previewSize, bool lowResOnly,
                                 bool lowResPrecalc) {
    m_binDir = source->m_binDir;
    m_workDir = source->m_workDir;
    m_lutDir = source->m_lutDir;
    m_productId = source->m_productId;
    m_filterRecord = source->m_filterRecord;
    setUsePSMM(source->m_usePSMM);
    m_sourceFilePath = source->m_sourceFilePath;
    // A low-resolution source can only give a low-resolution copy: source true and argument false
    // make true. The pre-calculation flag is then tested against this combined value, not against
    // the argument, so the order of the two lines matters.
    m_lowResOnly = lowResOnly || source->m_lowResOnly;
    m_lowResPrecalc = lowResPrecalc && m_lowResOnly;
    freeCustomMasks();
    setCustomMask(source->m_customMasks[0], source->m_customMasks[1]);
    m_detectionData = std::make_unique<DetectionData>(this);
    m_detectionData->copyFrom(source->m_detectionData.get());
    // The copy opens the library for itself and gets an engine of its own. dlopen counts openings,
    // so the dlclose in one platform's Release does not unload the library under another.
    m_unusable = !LoadDynamicLibs();
    makeLoadedImage(m_lowResPrecalc ? 1 : 0);
    m_mac->setSourceFilePath(m_sourceFilePath);

    // Starting values for what the source may leave unset; they are passed on as they stand, for
    // instance an iso of -1.
    int iso = -1, width = 0, height = 0;
    std::string camera, lens;
    float aperture = 0, focal = 0, compensation = 0, shutter = 0;
    source->GetImageProperties(nullptr, &camera, &lens, &width, &height, &iso, &aperture, &focal,
                               &compensation, &shutter);
    m_mac->setImageProperties(&iso, &camera, &lens, &aperture, &focal, &compensation, &shutter);

    LMVPlatformMac* from = source->m_mac.get();
    // getOriginalRep takes the full-size flag: false asks for the preview, true for the full-size
    // picture. The representations belong to this function and end with it.
    std::unique_ptr<BitmapImageRep> preview = from ? from->getOriginalRep(false) : nullptr;
    // In low-resolution mode the preview fills both roles, so the source is not asked for a
    // full-size picture.
    std::unique_ptr<BitmapImageRep> full =
        from ? (m_lowResOnly ? from->getOriginalRep(false) : from->getOriginalRep(true)) : nullptr;
    // Both pictures are needed. Without them, as with a source that has loaded nothing, the copy
    // is still made but holds no picture.
    if (preview && full)
        m_mac->LoadImageFromImageData(preview.get(), full.get(), m_filterRecord, previewSize);
}

// Clears tables, engine and error first, so an early return leaves no entry from a previous
// opening. The answer is true only when both libraries opened; any other outcome leaves the reason
// in m_loadError.
bool LMVPlatformImpl::LoadDynamicLibs() {
    m_libraries.redEye.close();
    m_entries = LMVLibraryEntries();
    m_libraries.lmv = LMVLibraryFunctions();
    m_libraries.engine = nullptr;
    m_skinSegmentation = nullptr;
    m_loadError.clear();
    // The libraries are opened by absolute path only: a relative or empty directory would make
    // the loader search, and a file planted there would be run.
    if (m_binDir.empty() || m_binDir[0] != '/') {
        // The empty test comes first because the first character is looked at next. A folder such
        // as "lib" ends here, "/opt/lib" goes on.
        m_loadError =
            "the library folder \"" + m_binDir + "\" is not an absolute path: no library is opened";
        qWarning("%s", m_loadError.c_str());
        return false;
    }
    // A failure here does not end the function: the correction library is still opened and its
    // engine made, but the final answer is false. The warning waits until the end, because a
    // failure of the second library replaces the message; if both fail, just the second reason is
    // kept and logged.
    const bool redEye = m_libraries.redEye.open(m_binDir);
    if (!redEye) m_loadError = m_libraries.redEye.error() + ": the platform cannot load pictures";
    const std::string path = m_binDir + "/" + lmvLibraryFileName(cpuHasAVX());
    // The library's own symbols stay its own (it is linked -Bsymbolic).
    m_library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!m_library) {
        // Read straight away, since a later dl call can replace the message; dlerror may also
        // answer null, hence the fallback text.
        const char* why = dlerror();
        m_loadError = "the correction library " + path + " cannot be opened (" +
                      (why ? why : "unknown reason") + "): the platform cannot load pictures";
        qWarning("%s", m_loadError.c_str());
        return false;
    }
    bindEntries(m_library, m_entries);
    m_libraries.lmv = bindLibraryFunctions(m_library);
    // The engine can only be made once the entries are bound. It stays null when the entry is
    // missing, and code that uses it checks for that.
    if (m_entries.LMV_CreateEngine) m_entries.engine = m_entries.LMV_CreateEngine();
    // The platform corrects on every core.
    if (m_entries.engine && m_entries.LMV_SetEngineThreadCount)
        m_entries.LMV_SetEngineThreadCount(
            m_entries.engine, static_cast<int32_t>(std::thread::hardware_concurrency()));
    // m_libraries holds a second copy of the engine pointer, so whoever destroys the engine must
    // clear both, as Release does.
    m_libraries.engine = m_entries.engine;
    if (!redEye) qWarning("%s", m_loadError.c_str());
    return redEye;
}

int LMVPlatformImpl::LoadImageFromPath(const char* path, LMVParamsStack* stack, int previewSize,
                                       float* originalScaling, void* rawLibrary,
                                       LMVRAWParams* rawParams, ILMVAIEngine* dynamicEngine) {
    // Held for the whole load: a save, toLowRes or the teardown in Release called from another
    // thread waits until the load has ended.
    std::lock_guard<std::mutex> lock(m_reloadLock);
    if (m_unusable || !m_mac) return -1;
    // Set before the load and not restored afterwards, so after a failed load it names the file
    // that failed; createCopy passes it on.
    m_sourceFilePath = text(path);
    std::unique_ptr<ParametersLMStack> converted = convert(stack, 4);
    const bool ok = m_mac->LoadImageFromPath(m_sourceFilePath, converted.get(), previewSize,
                                             originalScaling, rawLibrary, rawParams, dynamicEngine);
    return ok ? 0 : -1;
}

std::string LMVPlatformImpl::GetLoadError() {
    // A platform whose libraries did not load says why it loads nothing.
    return m_unusable || !m_mac ? m_loadError : m_mac->loadError();
}

std::string LMVPlatformImpl::GetCorrectionError(bool fullSize) {
    return m_mac ? m_mac->correctionError(fullSize) : std::string();
}

// LMVPlatformMac answers false to every host load, so the result is -1, yet the host record and
// the PSMM flag set on the way remain.
int LMVPlatformImpl::LoadImageFromPhotoshop(void* hostRecord, LMVParamsStack* stack,
                                            int previewSize, float* originalScaling,
                                            bool convertTo8Bits, const char* fingerprint,
                                            ILMVAIEngine* dynamicEngine) {
    std::lock_guard<std::mutex> lock(m_reloadLock);
    if (m_unusable || !m_mac) return -1;
    m_filterRecord = hostRecord;
    setUsePSMM(LMVPlatformMac::hostSupportsPSMM());
    std::unique_ptr<ParametersLMStack> converted = convert(stack, 4);
    return m_mac->LoadImageFromPhotoshop(hostRecord, converted.get(), previewSize, originalScaling,
                                         convertTo8Bits, text(fingerprint), dynamicEngine)
               ? 0
               : -1;
}

int LMVPlatformImpl::GetImage(LMVImageTransfer* image, bool original, bool fullSize) {
    if (!image || !m_mac) return -1;
    LMVImageTransfer t;
    // A low-resolution platform answers a full-size request with the preview instead of failing.
    // On failure the caller's description is overwritten too, with whatever the loaded-image
    // object left in the local one.
    if (!m_mac->GetImage(&t, original, fullSize && !m_lowResOnly)) {
        *image = t;
        return -1;
    }
    image->format = t.format;
    image->width = t.width;
    image->height = t.height;
    image->stride = t.stride;
    image->bytesPerPixel = t.bytesPerPixel;
    image->data[0] = t.data[0];
    image->data[1] = t.data[1];
    image->data[2] = t.data[2];
    // Alpha is derived from the row length: format 0 needs 4 bytes a pixel, format 1 needs 8. For
    // a width of 100 in format 0, a stride of 400 means alpha and 300 means none. The 64-bit
    // products cannot overflow for large widths.
    image->hasAlpha = (t.format == 0 && int64_t(t.stride) >= 4 * int64_t(t.width)) ||
                      (t.format == 1 && int64_t(t.stride) >= 8 * int64_t(t.width));
    image->isBGR = false;
    return 0;
}

std::shared_ptr<const std::vector<uint8_t>> LMVPlatformImpl::ShareImage(LMVImageTransfer* image,
                                                                        bool original,
                                                                        bool fullSize) {
    if (!image || !m_mac) return nullptr;
    std::shared_ptr<const std::vector<uint8_t>> pixels;
    // The same fallback to the preview as in GetImage, but the description is written straight
    // into the caller's image. Holding the returned pointer is what keeps the described pixels
    // alive.
    if (!m_mac->ShareImage(image, &pixels, original, fullSize && !m_lowResOnly)) return nullptr;
    image->isBGR = false;
    return pixels;
}

int LMVPlatformImpl::ApplyCorrection(LMVParamsStack* stack, LMVDetector* detector, bool needFull) {
    if (!stack || !m_mac) return -1;
    std::unique_ptr<ParametersLMStack> converted = convert(stack, stack->count);
    LMVDetector local;
    std::memset(&local, 0, sizeof local);
    return m_mac->applyCorrection(converted.get(), detector ? detector : &local, needFull) ? 0 : -1;
}

// Merely a hint, so nothing is reported back: a missing stack, a count below 1 or a conversion
// without layers ends it silently.
void LMVPlatformImpl::StartPreviewAhead(LMVParamsStack* stack) {
    if (!stack || !m_mac || stack->count < 1) return;
    std::unique_ptr<ParametersLMStack> converted = convert(stack, stack->count);
    if (converted && !converted->layers.empty()) m_mac->startPreviewAhead(*converted);
}

int LMVPlatformImpl::ApplyCorrectionFullAsync(LMVParamsStack* stack,
                                              LMVPlatformProgressCallback callback, void* user,
                                              LMVDetector* detector) {
    if (!stack || !m_mac) return -1;
    std::unique_ptr<ParametersLMStack> converted = convert(stack, stack->count);
    // applyCorrectionFullAsync has no detector parameter, so the detector travels inside the
    // converted stack.
    converted->setForDetector(detector);
    return m_mac->applyCorrectionFullAsync(converted.get(), callback, user) ? 0 : -1;
}

// Answers 0 whether or not anything was marked; LMVPlatformMac ignores the call while it has no
// host record.
int LMVPlatformImpl::ApplyPhotoshopColorCorrection(bool full) {
    if (m_mac) m_mac->applyPhotoshopColorCorrection(full);
    return 0;
}

void LMVPlatformImpl::SetPicturesStoredListener(std::function<void()> listener) {
    if (m_mac) m_mac->setPicturesStoredListener(std::move(listener));
}

// Works from the preview, never the full-size picture. It is called twice: with image->data[0]
// null to learn the dimensions, then with a buffer of that size. The caller must therefore set
// data[0] before the first call as well.
int LMVPlatformImpl::CopyImageResizedForAI(LMVImageTransfer* image, bool original, int size,
                                           bool keepAspect) {
    LMVImageTransfer preview;
    if (!image || size < 1 || GetImage(&preview, original, false) != 0) return -1;
    return CopyImageResizedForAIFrom(&preview, image, size, keepAspect);
}

int LMVPlatformImpl::CopyImageResizedForAIFrom(const LMVImageTransfer* source,
                                               LMVImageTransfer* image, int size, bool keepAspect) {
    if (!source || !image || size < 1) return -1;
    const LMVImageTransfer& preview = *source;
    if (!m_entries.LMV_Resize || preview.width < 1 || preview.height < 1) return -1;
    int width = size, height = size;
    if (keepAspect) {
        // The longer side grows with the aspect, up to 16 times the model's size: a picture of
        // 1 x 65535 pixels would otherwise ask for hundreds of megabytes.
        constexpr double kMaxAspect = 16;
        // The shorter side is always size and the longer one follows the ratio. With size 256,
        // 6000 x 4000 gives 1.5 and 384 x 256, while 3000 x 6000 gives 0.5 and 256 x 512. A
        // picture of 1 x 65535 is held at 1/16 and becomes 256 x 4096, so beyond the limit the
        // aspect is no longer kept.
        const double ratio = std::min(
            std::max(double(preview.width) / double(preview.height), 1 / kMaxAspect), kMaxAspect);
        if (ratio > 1)
            width = int(size * ratio);
        else
            height = int(size / ratio);
    }
    image->format = 0;
    image->width = width;
    image->height = height;
    image->bytesPerPixel = preview.hasAlpha ? 4 : 3;
    // Rows are packed without padding, so the buffer to allocate is exactly height x width x 3 or
    // 4 bytes.
    image->stride = image->bytesPerPixel * width;
    image->hasAlpha = preview.hasAlpha;
    image->isBGR = preview.isBGR;
    if (!image->data[0]) return 0;  // the caller allocates height x stride bytes and calls again
    // The samples are interleaved: the three pointers mark the first three channels of the first
    // pixel, not separate planes. Their order, RGB or BGR, is that of the source, as isBGR says.
    image->data[1] = image->data[0] + 1;
    image->data[2] = image->data[0] + 2;
    // Chosen from the alpha flag alone, so the source must hold 8 bits a sample. Both sides share
    // the type because the resize changes the size, not the layout.
    const int type = preview.hasAlpha ? LMV_FMT_RGBA8 : LMV_FMT_RGB8;
    LMVIMAGE src{preview.width, preview.height, preview.stride, type, preview.data[0]};
    LMVIMAGE dst{width, height, image->stride, type, image->data[0]};
    return m_entries.LMV_Resize(&src, &dst) == 0 ? 0 : -1;
}

int LMVPlatformImpl::ProcessImageFromPath(const char* inputPath, const char* outputPath,
                                          LMVParamsStack* stack, bool doPrecalc,
                                          LMVSaveSettings* saveSettings, LMVCropSettings* crop,
                                          bool fixExifOrientation, const char* exifComment,
                                          LMVImageTransfer* watermark, LMVPlatformProgressCallback,
                                          void*, int fileNumber, int filesTotal, void* rawLibrary,
                                          LMVRAWParams* rawParams, ILMVAIEngine* dynamicEngine,
                                          LMVDetector* detector) {
    std::lock_guard<std::mutex> lock(m_reloadLock);
    // Taken before the checks, so one SetNextSource serves one call even if that call is refused.
    // The local share keeps the read alive while processImageFromPath works with the bare pointer.
    const std::shared_ptr<SourceRead> source = std::move(m_nextSource);
    m_nextSource.reset();
    if (m_unusable || !m_mac) return -1;
    // The 4 just avoids reading the count of a null stack; convert answers null in that case
    // whatever the number. This is the one caller that passes save settings into the conversion.
    std::unique_ptr<ParametersLMStack> converted =
        convert(stack, stack ? stack->count : 4, saveSettings);
    if (converted && detector) converted->setForDetector(detector);
    return m_mac->processImageFromPath(text(inputPath), text(outputPath), converted.get(),
                                       doPrecalc, saveSettings, crop, fixExifOrientation,
                                       text(exifComment), watermark, fileNumber, filesTotal,
                                       rawLibrary, rawParams, dynamicEngine, source.get());
}

// Waits for a running load or save, so the source goes to the save after it. Replacing a source
// nobody else holds destroys it, which waits for its read to finish.
void LMVPlatformImpl::SetNextSource(std::shared_ptr<SourceRead> source) {
    std::lock_guard<std::mutex> lock(m_reloadLock);
    m_nextSource = std::move(source);
}

void LMVPlatformImpl::SetOffersDecodedPicture(bool offers) {
    // The lock keeps the setting from changing in the middle of a load.
    std::lock_guard<std::mutex> lock(m_reloadLock);
    if (m_mac) m_mac->setOffersDecodedPicture(offers);
}

// Like the host load this ends in -1, since LMVPlatformMac answers false; unlike it, the host
// record is not stored.
int LMVPlatformImpl::ProcessImageForPhotoshop(void* hostRecord, LMVParamsStack* stack,
                                              bool doPrecalc, int precalcSize,
                                              const char* fingerprint,
                                              ILMVAIEngine* dynamicEngine) {
    std::lock_guard<std::mutex> lock(m_reloadLock);
    if (m_unusable || !m_mac) return -1;
    setUsePSMM(LMVPlatformMac::hostSupportsPSMM());
    std::unique_ptr<ParametersLMStack> converted = convert(stack, 4);
    return m_mac->ProcessImageForPhotoshop(hostRecord, converted.get(), doPrecalc, precalcSize,
                                           text(fingerprint), dynamicEngine)
               ? 0
               : -1;
}

std::vector<std::string> LMVPlatformImpl::GetListOfLuts() {
    return m_mac ? m_mac->GetListOfLuts() : std::vector<std::string>();
}

int LMVPlatformImpl::toLowRes() {
    std::lock_guard<std::mutex> lock(m_reloadLock);
    // The flag follows only after the loaded-image object has really switched; from then on
    // GetImage and ShareImage serve the preview for full-size requests. The answer is 0 even when
    // nothing changed.
    if (!m_unusable && !m_lowResOnly && m_mac && m_mac->toLowRes()) m_lowResOnly = true;
    return 0;
}

void LMVPlatformImpl::setSingleThreaded(bool singleThreaded) {
    if (m_entries.LMV_SetSingleThreadedEngine && m_entries.engine)
        m_entries.LMV_SetSingleThreadedEngine(m_entries.engine, singleThreaded);
}

void LMVPlatformImpl::setProcessingDelegate(void* delegate) {
    // The void pointer must have been made from an ILMVProcessingDelegate pointer. One made from a
    // derived class pointer can hold another address, which this cast would not correct.
    if (m_mac) m_mac->setProcessingDelegate(static_cast<ILMVProcessingDelegate*>(delegate));
}

void* LMVPlatformImpl::processingDelegate() {
    return m_mac ? m_mac->processingDelegate() : nullptr;
}

int LMVPlatformImpl::GetAutoSkintoneParameters(int skintoneClass, int* lutStrength,
                                               int* exposureStrength) {
    // The zeros are what the caller receives when the library lacks the entry. Either output
    // pointer may be null, and both values are written even when the answer is -1.
    int lut = 0, exposure = 0;
    const char* guid = nullptr;
    if (m_entries.LMV_GetAutoSkintoneParameters)
        guid = m_entries.LMV_GetAutoSkintoneParameters(skintoneClass, &lut, &exposure);
    if (lutStrength) *lutStrength = lut;
    if (exposureStrength) *exposureStrength = exposure;
    // The interface answers an int: 0 when the library named a table, -1 otherwise.
    return guid ? 0 : -1;
}

void LMVPlatformImpl::setDetectionFacemesh(int faceCount, float* landmarks, float* blendShapes,
                                           int* skinTypes) {
    if (m_detectionData)
        m_detectionData->setDetectionFacemesh(faceCount, landmarks, blendShapes, skinTypes);
}

void LMVPlatformImpl::setAIEngines(ILMVAIEngine* aicolor, ILMVAIEngine* fdFront,
                                   ILMVAIEngine* fdBack, ILMVAIEngine* faceMesh,
                                   ILMVAIEngine* faceShape, ILMVAIEngine* skinSegmentation) {
    // The library entry takes five engines; the skin segmentation engine is kept by the platform
    // itself, even without a library engine. LoadDynamicLibs clears it, so this call belongs after
    // create or createCopy.
    if (m_entries.engine && m_entries.LMV_SetAIEngines)
        m_entries.LMV_SetAIEngines(m_entries.engine, aicolor, fdFront, fdBack, faceMesh, faceShape);
    m_skinSegmentation = skinSegmentation;
}

void LMVPlatformImpl::Release() {
    // Done before taking the lock so that it reaches a load or save that is still holding it;
    // behind the lock it would arrive only after that run had ended.
    if (m_mac) m_mac->setDestroyed();
    bool plugin = false;
    {
        // The block ends the lock before the delete below: the mutex is a member, and unlocking it
        // after the object is gone would touch freed memory.
        std::lock_guard<std::mutex> lock(m_reloadLock);
        m_unusable = true;
        if (m_mac) {
            m_mac->Destroy(false);
            // Asked now because the loaded-image object is gone by the time the answer is needed.
            plugin = m_mac->isPhotoshopPlugin();
        }
        // The destroying function lives in the library, so this has to come before dlclose.
        if (m_entries.engine && m_entries.LMV_DestroyEngine)
            m_entries.LMV_DestroyEngine(m_entries.engine);
        m_entries.engine = nullptr;
        m_libraries.engine = nullptr;
        // The loaded-image object's catalogue and caches go before the libraries close.
        m_mac.reset();
        m_libraries.redEye.close();
        if (m_library) dlclose(m_library);
        m_library = nullptr;
        // After dlclose the bound addresses point into a library that may be unmapped; empty
        // tables make the later null checks refuse calls.
        m_entries = LMVLibraryEntries();
        m_libraries.lmv = LMVLibraryFunctions();
        removeAllThumbnails();
        freeCustomMasks();
        m_detectionData.reset();
    }
    // For a plug-in the object stays allocated, emptied and marked unusable, and its loads and
    // saves answer -1. Otherwise no pointer to the platform may be used after this call.
    if (!plugin) delete this;
}

// Does not answer null when the libraries fail to open: the caller learns of it from the first
// load, which gives -1, and from GetLoadError. Null strings count as empty, so a null binDir is
// refused as not absolute. The caller ends the object with Release.
extern "C" ILMVPlatform* LmvPlatformCreate(const char* productId, const char* binDir,
                                           const char* workDir, const char* lutDir, bool lowResOnly,
                                           int precalcMode) {
    LMVPlatformImpl* platform = new LMVPlatformImpl();
    platform->create(productId, binDir, workDir, lutDir, lowResOnly, precalcMode);
    return platform;
}

extern "C" ILMVPlatform* LmvPlatformCreateCopy(ILMVPlatform* source, int previewSize,
                                               bool lowResOnly, bool lowResPrecalc) {
    // The copy reads private members of the implementation, so the interface pointer has to be one
    // of this class. A null source, or another implementation of the interface, gives null.
    LMVPlatformImpl* from = dynamic_cast<LMVPlatformImpl*>(source);
    if (!from) return nullptr;
    LMVPlatformImpl* platform = new LMVPlatformImpl();
    platform->createCopy(from, previewSize, lowResOnly, lowResPrecalc);
    return platform;
}
