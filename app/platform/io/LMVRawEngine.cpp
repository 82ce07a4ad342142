#include "LMVRawEngine.h"

#include <dlfcn.h>
#include <libraw/libraw.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "RawDefaults.h"
#include "RawLensCorrection.h"
#include "RawToneSteps.h"
#include "RawWhiteBalance.h"
#include "ReadPolicy.h"

namespace {

// Signatures of the LibRaw functions looked up by name.
using InitFn = libraw_data_t* (*)(unsigned int);
using CloseFn = void (*)(libraw_data_t*);
using OpenFileFn = int (*)(libraw_data_t*, const char*);
using StepFn = int (*)(libraw_data_t*);
using IntGetFn = int (*)(libraw_data_t*);
using VersionFn = int (*)();
using IparamsFn = libraw_iparams_t* (*)(libraw_data_t*);
using LensinfoFn = libraw_lensinfo_t* (*)(libraw_data_t*);
using ImgotherFn = libraw_imgother_t* (*)(libraw_data_t*);
using MakeMemFn = libraw_processed_image_t* (*)(libraw_data_t*, int*);
using ClearMemFn = void (*)(libraw_processed_image_t*);
using SetIntFn = void (*)(libraw_data_t*, int);
using SetGammaFn = void (*)(libraw_data_t*, int, float);

// Copies at most `capacity - 1` bytes of a field that may lack its terminator.
void copyBounded(char* out, size_t capacity, const char* in, size_t inSize) {
    if (!out || capacity == 0) return;
    const size_t n = std::min(strnlen(in, inSize), capacity - 1);
    std::memcpy(out, in, n);
    out[n] = 0;
}

// LibRaw's exposure correction takes factors from 0.25 (to 8).
constexpr float kLibRawMinShift = 0.25f;
// Exposures beyond this many EV are taken as this many.
constexpr float kExposureLimit = 10.0f;

// LibRaw's highlight modes: 0 clips, 2 blends, 3 to 9 rebuild (more levels, more rebuilding).
int highlightMode(int strength) {
    if (strength <= 0) return 0;
    if (strength <= 20) return 2;
    return std::min(9, 3 + (strength - 21) * 7 / 80);
}

// The multipliers of LibRaw's table of the camera's own white-balance presets, when it holds
// the preset's light; green is 1.
bool cameraPreset(const libraw_data_t* lr, int mode, float mul[4]) {
    int index = -1;
    switch (mode) {
        case rawwb::Incandescent:
            index = LIBRAW_WBI_Tungsten;
            break;
        case rawwb::Fluorescent:
            index = LIBRAW_WBI_Fluorescent;
            break;
        case rawwb::Sunny:
            index = LIBRAW_WBI_Daylight;
            break;
        case rawwb::Cloudy:
            index = LIBRAW_WBI_Cloudy;
            break;
        case rawwb::Shady:
            index = LIBRAW_WBI_Shade;
            break;
        case rawwb::Flash:
            index = LIBRAW_WBI_Flash;
            break;
        default:
            return false;
    }
    const int* coeffs = lr->color.WB_Coeffs[index];
    if (coeffs[0] <= 0 || coeffs[1] <= 0 || coeffs[2] <= 0) return false;
    const float green = float(coeffs[1]);
    mul[0] = float(coeffs[0]) / green;
    mul[1] = 1.f;
    mul[2] = float(coeffs[2]) / green;
    mul[3] = coeffs[3] > 0 ? float(coeffs[3]) / green : 1.f;
    return true;
}

}  // namespace

LMVRawEngine::LMVRawEngine(LMVRAWENGINE_TYPE type, void* libHandle)
    : m_type(type), m_lib(libHandle) {
    setToDefault(&m_last);
}

LMVRawEngine::~LMVRawEngine() {
    if (m_type == LMVRAWENGINE_LIBRAW) {
        releaseImages();
        if (m_processor) {
            if (auto close = reinterpret_cast<CloseFn>(symbol("libraw_close")))
                close(static_cast<libraw_data_t*>(m_processor));
        }
    }
    destroyLenseInfo();
}

void* LMVRawEngine::symbol(const char* name) const {
    return m_lib ? dlsym(m_lib, name) : nullptr;
}

// The processor's named fields are read and written through the layout of the LibRaw headers
// the program is built with; only a library of the same major and minor version shares it.
bool LMVRawEngine::directFieldsUsable() const {
    auto version = reinterpret_cast<VersionFn>(symbol("libraw_versionNumber"));
    return version && (version() >> 8) == (LIBRAW_VERSION >> 8);
}

// Through the processor's own fields when they are usable; else the file's size against the
// raw size at the highest ratio any coding reaches.
bool LMVRawEngine::rawDataHeld() const {
    libraw_data_t* lr = static_cast<libraw_data_t*>(m_processor);
    if (directFieldsUsable() && lr->parent_class)
        return rawDataInFile(*static_cast<LibRaw*>(lr->parent_class), nullptr);
    auto width = reinterpret_cast<IntGetFn>(symbol("libraw_get_raw_width"));
    auto height = reinterpret_cast<IntGetFn>(symbol("libraw_get_raw_height"));
    struct stat st {};
    if (!width || !height || ::stat(m_path.c_str(), &st) != 0) return false;
    return readpolicy::rawDataCanHold(width(lr), height(lr), readpolicy::RawCoding::Deflate,
                                      int64_t(st.st_size), nullptr);
}

void LMVRawEngine::releaseImages() {
    auto clear = reinterpret_cast<ClearMemFn>(symbol("libraw_dcraw_clear_mem"));
    if (clear && m_thumb) clear(static_cast<libraw_processed_image_t*>(m_thumb));
    m_thumb = nullptr;
    std::vector<uint8_t>().swap(m_developed);
    m_developedWidth = m_developedHeight = m_developedBits = 0;
}

void LMVRawEngine::setToDefault(LMVRAWParams* p) {
    if (!p) return;
    // The panel's RAW defaults with the switches the engine starts from, and an empty layer.
    std::memset(p, 0, sizeof *p);
    initializeDefaultRawParams(p);
    p->bEnabled = true;
    p->bExposure = false;
    p->bHighlights = false;
    p->bFillLight = false;
    p->bWhiteBalance = false;
}

bool LMVRawEngine::initWithFile(const char* path) {
    m_path = path ? path : "";
    setToDefault(&m_last);
    std::printf("LMVRawEngine::initWithFile:\n%s\n", m_path.c_str());
    std::fflush(stdout);
    if (!m_lib || !path || m_type != LMVRAWENGINE_LIBRAW) return false;
    auto init = reinterpret_cast<InitFn>(symbol("libraw_init"));
    auto open = reinterpret_cast<OpenFileFn>(symbol("libraw_open_file"));
    if (!init || !open) return false;
    releaseImages();
    if (m_processor) {
        if (auto close = reinterpret_cast<CloseFn>(symbol("libraw_close")))
            close(static_cast<libraw_data_t*>(m_processor));
        m_processor = nullptr;
    }
    m_processor = init(0);
    m_unpacked = false;
    if (!m_processor) return false;
    if (open(static_cast<libraw_data_t*>(m_processor), path) != 0) {
        std::printf("libraw_open_file FAILS\n");
        std::fflush(stdout);
        return false;
    }
    std::printf("libraw_open_file OK\n");
    std::fflush(stdout);
    destroyLenseInfo();
    auto iparams = reinterpret_cast<IparamsFn>(symbol("libraw_get_iparams"));
    auto lensinfo = reinterpret_cast<LensinfoFn>(symbol("libraw_get_lensinfo"));
    auto imgother = reinterpret_cast<ImgotherFn>(symbol("libraw_get_imgother"));
    if (!iparams || !lensinfo || !imgother || !directFieldsUsable()) return true;
    libraw_data_t* lr = static_cast<libraw_data_t*>(m_processor);
    const libraw_iparams_t* ip = iparams(lr);
    const libraw_lensinfo_t* li = lensinfo(lr);
    const libraw_imgother_t* other = imgother(lr);
    if (!ip || !li || !other) return true;
    m_lens = new LensInfo();
    copyBounded(m_lens->make, sizeof m_lens->make, ip->make, sizeof ip->make);
    copyBounded(m_lens->model, sizeof m_lens->model, ip->model, sizeof ip->model);
    // The EXIF lens model, else the maker notes' lens name.
    if (li->Lens[0])
        copyBounded(m_lens->lens, sizeof m_lens->lens, li->Lens, sizeof li->Lens);
    else
        copyBounded(m_lens->lens, sizeof m_lens->lens, li->makernotes.Lens,
                    sizeof li->makernotes.Lens);
    m_lens->focalLength = other->focal_len;
    m_lens->aperture = other->aperture;
    return true;
}

void LMVRawEngine::destroyLenseInfo() {
    delete m_lens;
    m_lens = nullptr;
}

int LMVRawEngine::imageFinalW() {
    if (!m_developed.empty()) return m_developedWidth;
    auto get = reinterpret_cast<IntGetFn>(symbol("libraw_get_iwidth"));
    return (m_processor && get) ? get(static_cast<libraw_data_t*>(m_processor)) : 0;
}

int LMVRawEngine::imageFinalH() {
    if (!m_developed.empty()) return m_developedHeight;
    auto get = reinterpret_cast<IntGetFn>(symbol("libraw_get_iheight"));
    return (m_processor && get) ? get(static_cast<libraw_data_t*>(m_processor)) : 0;
}

int LMVRawEngine::imageW() {
    auto get = reinterpret_cast<IntGetFn>(symbol("libraw_get_raw_width"));
    return (m_processor && get) ? get(static_cast<libraw_data_t*>(m_processor)) : 0;
}

int LMVRawEngine::imageH() {
    auto get = reinterpret_cast<IntGetFn>(symbol("libraw_get_raw_height"));
    return (m_processor && get) ? get(static_cast<libraw_data_t*>(m_processor)) : 0;
}

bool LMVRawEngine::getCameraModelString(char* out, size_t capacity) {
    if (!m_processor || !m_lens || !out || capacity == 0) return false;
    std::snprintf(out, capacity, "%s %s", m_lens->make, m_lens->model);
    return true;
}

bool LMVRawEngine::getRawProperties(char* camera, size_t cameraCapacity, char* lens,
                                    size_t lensCapacity) {
    if (!m_processor) return false;
    if (camera && cameraCapacity > 0) {
        if (m_lens)
            std::snprintf(camera, cameraCapacity, "%s %s", m_lens->make, m_lens->model);
        else
            camera[0] = 0;
    }
    if (lens && lensCapacity > 0) {
        if (m_lens)
            std::snprintf(lens, lensCapacity, "%s", m_lens->lens);
        else
            lens[0] = 0;
    }
    return true;
}

bool LMVRawEngine::getRawProperties(std::string* camera, std::string* lens) {
    if (!m_processor) return false;
    if (camera) *camera = m_lens ? std::string(m_lens->make) + " " + m_lens->model : std::string();
    if (lens) *lens = m_lens ? std::string(m_lens->lens) : std::string();
    return true;
}

void LMVRawEngine::effectiveSettings(const LMVRAWParams* params, LMVRAWParams* used) {
    if (!params || !used) return;
    if (params->bEnabled) {
        *used = *params;
    } else {
        setToDefault(used);
        used->bEnabled = false;
        used->iBitDepth = params->iBitDepth;
        used->bPreviewQuality = params->bPreviewQuality;
        used->params = params->params;
    }
    // Values that do nothing are set to their neutral ones, so that settings which develop alike
    // compare equal.
    float ev = used->bExposure && std::isfinite(used->fExposure) ? used->fExposure : 0.f;
    ev = std::clamp(ev, -kExposureLimit, kExposureLimit);
    used->bExposure = ev != 0.f;
    used->fExposure = ev;
    if (!used->bHighlights || used->iHighlights <= 0) {
        used->bHighlights = false;
        used->iHighlights = 0;
    }
    used->iHighlights = std::min(used->iHighlights, 100);
    used->iHighlightRange = std::clamp(used->iHighlightRange, 1, 100);
    if (!used->bFillLight || !(used->dFillLight > 0)) {
        used->bFillLight = false;
        used->dFillLight = 0;
    }
    if (!std::isfinite(used->dFillRange) || used->dFillRange <= 0) used->dFillRange = 0.25;
    const int mode = used->iWhiteBalance;
    const bool known = mode == rawwb::CustomTemperature || rawwb::presetIlluminant(mode, nullptr);
    if (!used->bWhiteBalance || !known) {
        used->bWhiteBalance = false;
        used->iWhiteBalance = rawwb::AsShot;
    }
    if (used->iWhiteBalance != rawwb::CustomTemperature) {
        used->iTint = 0;
        used->iTemperature = 6500;
    }
}

bool LMVRawEngine::sameDevelopment(const LMVRAWParams& a, const LMVRAWParams& b) {
    return a.bEnabled == b.bEnabled && a.bLensCorrection == b.bLensCorrection &&
           a.dBlacks == b.dBlacks && a.bExposure == b.bExposure && a.fExposure == b.fExposure &&
           a.bHighlights == b.bHighlights && a.iHighlights == b.iHighlights &&
           a.iHighlightRange == b.iHighlightRange && a.bFillLight == b.bFillLight &&
           a.dFillLight == b.dFillLight && a.dFillRange == b.dFillRange &&
           a.iContrast == b.iContrast && a.iSharpen == b.iSharpen &&
           a.bWhiteBalance == b.bWhiteBalance && a.iWhiteBalance == b.iWhiteBalance &&
           a.iProfile == b.iProfile && a.iCustomWB1 == b.iCustomWB1 &&
           a.iCustomWB2 == b.iCustomWB2 && a.iTint == b.iTint && a.iTemperature == b.iTemperature &&
           a.iBitDepth == b.iBitDepth;
}

bool LMVRawEngine::needsRawConversion(const LMVRAWParams* params) const {
    if (!params) return true;
    LMVRAWParams used;
    effectiveSettings(params, &used);
    return m_developed.empty() || m_developedHalf != bool(used.bPreviewQuality) ||
           !sameDevelopment(used, m_last);
}

bool LMVRawEngine::lensProfileFound() const {
    if (!m_lens) return false;
    return rawlens::hasProfile(rawlens::Shot{m_lens->make, m_lens->model, m_lens->lens,
                                             m_lens->focalLength, m_lens->aperture});
}

namespace {

// White balance: the camera's as shot, else multipliers of a preset or of the custom
// temperature and tint through the camera's colour matrix.
void setWhiteBalance(libraw_data_t* lr, const LMVRAWParams& used) {
    libraw_output_params_t& o = lr->params;
    std::memset(o.user_mul, 0, sizeof o.user_mul);
    o.use_auto_wb = 0;
    o.use_camera_wb = 1;
    if (!used.bWhiteBalance || used.iWhiteBalance == rawwb::AsShot) return;
    float mul[4];
    rawwb::Illuminant light{used.iTemperature, used.iTint};
    if (!cameraPreset(lr, used.iWhiteBalance, mul)) {
        if (used.iWhiteBalance != rawwb::CustomTemperature)
            rawwb::presetIlluminant(used.iWhiteBalance, &light);
        const auto m =
            rawwb::multipliers(lr->color.cam_xyz, lr->idata.colors, light.temperature, light.tint);
        std::copy(m.begin(), m.end(), mul);
    }
    std::copy(mul, mul + 4, o.user_mul);
    o.use_camera_wb = 0;
}

// LibRaw's own exposure and highlight fields; the exposure factor LibRaw applies is returned.
float setExposureFields(libraw_data_t* lr, float factor, bool highlights, int strength) {
    libraw_output_params_t& o = lr->params;
    // Darkening inside LibRaw's range. Brightening is a gain after development: LibRaw's
    // correction would clip the picture before its white is found (below), and would clip
    // what the highlight modes rebuild.
    const float shift = highlights ? 1.f : std::clamp(factor, kLibRawMinShift, 1.f);
    o.exp_correc = shift != 1.f ? 1 : 0;
    o.exp_shift = shift;
    o.exp_preser = 0;
    o.no_auto_bright = 1;
    o.highlight = highlights ? highlightMode(strength) : 0;
    return shift;
}

// A processed image of LibRaw's, cleared when it goes.
struct ProcessedImage {
    libraw_processed_image_t* image;
    ClearMemFn clear;
    ~ProcessedImage() {
        if (image && clear) clear(image);
    }
    // Linear 16-bit RGB whose data holds its rows.
    bool usable() const {
        return image->type == LIBRAW_IMAGE_BITMAP && image->colors == 3 && image->bits == 16 &&
               image->width > 0 && image->height > 0 &&
               size_t(image->width) * image->height * 6 <= image->data_size;
    }
};

// The highlight modes keep every channel up to its own clipping level and darken the picture
// to fit: the smallest of the multipliers LibRaw used, divided by the largest.
double highlightHeadroom(const libraw_data_t* lr) {
    float smallest = 1.f;
    for (int c = 0; c < 4; ++c)
        if (lr->color.pre_mul[c] > 0) smallest = std::min(smallest, lr->color.pre_mul[c]);
    return smallest;
}

rawtone::Steps toneSteps(const LMVRAWParams& used, double gain, bool highlights) {
    rawtone::Steps steps;
    steps.gain = gain;
    steps.rollOff = highlights;
    // The roll-off starts lower the stronger the recovery: at 0.4 of white for 100 at the
    // default range of 25.
    steps.knee = 1.0 - 0.6 * std::sqrt(used.iHighlights / 100.0) * used.iHighlightRange / 25.0;
    steps.fill = used.bFillLight ? used.dFillLight : 0;
    steps.fillRange = used.dFillRange * 0.5;
    if (used.iProfile != 1) {
        steps.gammaPower = 0.45;  // LibRaw's own curve
        steps.gammaSlope = 4.5;
    }
    return steps;
}

}  // namespace

// The raw data stays unpacked for later developments; LibRaw refuses a second unpack of the
// same file.
bool LMVRawEngine::unpackOnce() {
    auto unpack = reinterpret_cast<StepFn>(symbol("libraw_unpack"));
    if (!unpack || m_unpacked) return true;
    if (!rawDataHeld()) return false;
    if (unpack(static_cast<libraw_data_t*>(m_processor)) != 0) return false;
    m_unpacked = true;
    return true;
}

// The settings are LibRaw's output parameters; all of them are written for every development,
// since the processor keeps those of the last one. Returns the exposure factor LibRaw applies.
float LMVRawEngine::setOutputParameters(const LMVRAWParams& used, bool half, float factor,
                                        bool highlights) {
    libraw_data_t* lr = static_cast<libraw_data_t*>(m_processor);
    auto setColor = reinterpret_cast<SetIntFn>(symbol("libraw_set_output_color"));
    auto setBps = reinterpret_cast<SetIntFn>(symbol("libraw_set_output_bps"));
    auto setGamma = reinterpret_cast<SetGammaFn>(symbol("libraw_set_gamma"));
    if (used.iProfile == 1 && setColor) setColor(lr, 1);
    if (setBps) setBps(lr, 16);
    if (setGamma) {
        setGamma(lr, 0, 1.f);  // linear: the steps below work on light, then apply the curve
        setGamma(lr, 1, 1.f);
    }
    if (!directFieldsUsable()) return 1.f;
    lr->params.half_size = half ? 1 : 0;
    setWhiteBalance(lr, used);
    return setExposureFields(lr, factor, highlights, used.iHighlights);
}

// The panels ask the lens database about this lens once the picture is shown; it is loaded
// here, off their thread.
void LMVRawEngine::correctLens(const LMVRAWParams& used, uint16_t* linear, int width, int height) {
    if (m_lens && m_lens->lens[0]) rawlens::preload();
    if (!used.bLensCorrection || !m_lens) return;
    const rawlens::Shot shot{m_lens->make, m_lens->model, m_lens->lens, m_lens->focalLength,
                             m_lens->aperture};
    rawlens::correct(shot, linear, width, height, width * 3);
}

// One development of the unpacked file: LibRaw with the white balance, the exposure inside its
// range and the highlight mode, as linear 16-bit RGB; then lens correction and the tone steps
// on that, into m_developed.
bool LMVRawEngine::develop(const LMVRAWParams& used, bool half) {
    libraw_data_t* lr = static_cast<libraw_data_t*>(m_processor);
    auto process = reinterpret_cast<StepFn>(symbol("libraw_dcraw_process"));
    auto makeImage = reinterpret_cast<MakeMemFn>(symbol("libraw_dcraw_make_mem_image"));
    auto clear = reinterpret_cast<ClearMemFn>(symbol("libraw_dcraw_clear_mem"));
    if (!makeImage) return false;
    if (!unpackOnce()) return false;
    const float factor = std::exp2(used.fExposure);
    const bool highlights = used.bHighlights && used.iHighlights > 0;
    const float shift = setOutputParameters(used, half, factor, highlights);
    if (process && process(lr) != 0) return false;
    int error = 0;
    const ProcessedImage made{makeImage(lr, &error), clear};
    if (!made.image || error != 0 || !made.usable()) return false;
    libraw_processed_image_t* image = made.image;
    const size_t pixels = size_t(image->width) * image->height;
    uint16_t* linear = reinterpret_cast<uint16_t*>(image->data);

    const double headroom = highlights && directFieldsUsable() ? highlightHeadroom(lr) : 1;
    // LibRaw's brightening to the picture's white, taken from the picture before the exposure.
    const float bright = rawtone::autoBrightGain(linear, pixels, double(shift) * headroom);
    correctLens(used, linear, image->width, image->height);

    const rawtone::Steps steps =
        toneSteps(used, double(bright) * double(factor) / double(shift) / headroom, highlights);
    const int bits = used.iBitDepth == 1 ? 16 : 8;
    std::vector<uint8_t> developed;
    try {
        developed.resize(pixels * 3 * size_t(bits / 8));
    } catch (const std::bad_alloc&) {
        return false;
    }
    rawtone::finish(linear, pixels, steps, bits, developed.data());
    m_developed.swap(developed);
    m_developedWidth = image->width;
    m_developedHeight = image->height;
    m_developedBits = bits;
    m_developedHalf = half;
    return true;
}

namespace {

// Packed RGB pixels, 8 or 16 bits a sample, and how many bytes hold them.
struct PackedPixels {
    const uint8_t* data = nullptr;
    int width = 0, height = 0, bits = 0;
    size_t available = 0;
};

// A JPEG thumbnail goes to the caller as its bytes, its length in the width; the delivery
// still reports false, as no picture was made.
void handOverJpeg(const libraw_processed_image_t* thumb, LMVImageTransfer* transfer) {
    std::free(transfer->data[0]);
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(thumb->data_size ? thumb->data_size : 1));
    if (!bytes) {
        transfer->data[0] = transfer->data[1] = transfer->data[2] = nullptr;
        return;
    }
    std::memcpy(bytes, thumb->data, thumb->data_size);
    transfer->data[0] = bytes;
    transfer->data[1] = bytes + 1;
    transfer->data[2] = bytes + 2;
    transfer->width = int32_t(thumb->data_size);
}

bool bitmapThumbnail(const libraw_processed_image_t* thumb) {
    return thumb->type == LIBRAW_IMAGE_BITMAP && thumb->colors == 3 &&
           (thumb->bits == 8 || thumb->bits == 16) && thumb->width != 0 && thumb->height != 0;
}

// The pixels copied into the transfer, which owns them.
bool copyToTransfer(const PackedPixels& in, LMVImageTransfer* transfer) {
    const int bytesPerPixel = in.bits == 16 ? 6 : 3;
    const size_t stride = size_t(in.width) * bytesPerPixel;
    const size_t bytes = stride * size_t(in.height);
    if (bytes > in.available) return false;
    std::free(transfer->data[0]);
    uint8_t* pixels = static_cast<uint8_t*>(std::malloc(bytes));
    if (!pixels) {
        transfer->data[0] = transfer->data[1] = transfer->data[2] = nullptr;
        return false;
    }
    std::memcpy(pixels, in.data, bytes);
    transfer->format = in.bits == 16 ? 1 : 0;
    transfer->width = in.width;
    transfer->height = in.height;
    transfer->bytesPerPixel = bytesPerPixel;
    transfer->stride = int32_t(stride);
    transfer->hasAlpha = false;
    transfer->isBGR = false;
    const int sample = in.bits == 16 ? 2 : 1;
    transfer->data[0] = pixels;
    transfer->data[1] = pixels + sample;
    transfer->data[2] = pixels + 2 * sample;
    return true;
}

}  // namespace

// The file's thumbnail, made anew into m_thumb; null when there is none below `size`.
const void* LMVRawEngine::makeThumbnail(int size) {
    libraw_data_t* lr = static_cast<libraw_data_t*>(m_processor);
    // This LibRaw lists one thumbnail; it qualifies when both sides are below `size`.
    if (!directFieldsUsable() || !(lr->thumbnail.twidth < size && lr->thumbnail.theight < size))
        return nullptr;
    auto unpackThumb = reinterpret_cast<StepFn>(symbol("libraw_unpack_thumb"));
    auto makeThumb = reinterpret_cast<MakeMemFn>(symbol("libraw_dcraw_make_mem_thumb"));
    if (!makeThumb) return nullptr;
    if (unpackThumb && unpackThumb(lr) != 0) return nullptr;
    if (m_thumb) {
        if (auto clear = reinterpret_cast<ClearMemFn>(symbol("libraw_dcraw_clear_mem")))
            clear(static_cast<libraw_processed_image_t*>(m_thumb));
        m_thumb = nullptr;
    }
    int error = 0;
    m_thumb = makeThumb(lr, &error);
    if (!m_thumb || error != 0) return nullptr;
    return m_thumb;
}

bool LMVRawEngine::deliverImage(int mode, int size, LMVImageTransfer* transfer,
                                const LMVRAWParams* params,
                                const RawFinalCorrection& finalCorrection) {
    if (!params || !transfer) return false;
    LMVRAWParams used;
    effectiveSettings(params, &used);
    if (!m_processor || m_type != LMVRAWENGINE_LIBRAW) return false;
    if (mode == 2 && used.bPreviewQuality) mode = 1;
    PackedPixels in;
    if (mode == 0) {
        const auto* thumb = static_cast<const libraw_processed_image_t*>(makeThumbnail(size));
        if (!thumb) return false;
        if (thumb->type == LIBRAW_IMAGE_JPEG) {
            handOverJpeg(thumb, transfer);
            return false;
        }
        if (!bitmapThumbnail(thumb)) return false;
        in = {thumb->data, thumb->width, thumb->height, thumb->bits, thumb->data_size};
    } else {
        const bool half = mode == 1;
        if (m_developed.empty() || m_developedHalf != half || !sameDevelopment(used, m_last)) {
            if (!develop(used, half)) return false;
        }
        in = {m_developed.data(), m_developedWidth, m_developedHeight, m_developedBits,
              m_developed.size()};
    }
    if (!copyToTransfer(in, transfer)) return false;
    if (mode != 0) m_last = used;
    if (finalCorrection) finalCorrection(*transfer, params->params);
    return true;
}

uint64_t LMVRawEngine::rationalFromFloat(float value) {
    auto pack = [](int64_t p, int64_t q) {
        return uint64_t(uint32_t(int32_t(p))) | (uint64_t(uint32_t(int32_t(q))) << 32);
    };
    const double x = value;
    if (x == 0.0 || !std::isfinite(x) || x < -2147483648.0) return pack(0, 1);
    if (x >= 2147483647.0) return pack(2147483647, 1);
    int64_t p = 1, q = 0, pp = 0, qq = 1;  // convergent and the one before it
    bool any = false;
    double v = x;
    for (int step = 0; step < 64; ++step) {
        const double a = std::trunc(v);
        const int64_t na = int64_t(a);
        const int64_t np = na * p + pp, nq = na * q + qq;
        if (std::llabs(nq) > 1000) break;
        pp = p;
        qq = q;
        p = np;
        q = nq;
        any = true;
        const double frac = v - a;
        if (frac == 0.0) break;
        if (std::fabs(1.0 / frac) > 2147483647.0) break;
        v = 1.0 / frac;
    }
    if (!any) return pack(0, 1);
    if (q < 0) {
        p = -p;
        q = -q;
    }
    if (qq < 0) {
        pp = -pp;
        qq = -qq;
    }
    int64_t bestP = p, bestQ = q;
    if (q > 0) {
        const int64_t k = (1000 - qq) / q;
        const int64_t sp = k * p + pp, sq = k * q + qq;
        if (k >= 0 && sq > 0 && sq <= 1000) {
            const float e1 = float(x - double(p) / double(q));
            const float e2 = float(x - double(sp) / double(sq));
            if (e2 * e2 < e1 * e1) {
                bestP = sp;
                bestQ = sq;
            }
        }
    }
    return pack(bestP, bestQ);
}

void* LibRawEngine::initLibRaw(const char* path) {
    // Never unloaded: LibRaw's OpenMP worker threads outlive a dlclose and would run unmapped
    // code.
    void* handle = path ? dlopen(path, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE) : nullptr;
    if (!handle) {
        std::printf("FAILED libpath=%s\n", path ? path : "(null)");
        std::fflush(stdout);
        return nullptr;
    }
    std::printf("OK libpath=%s\n", path);
    auto init = reinterpret_cast<InitFn>(dlsym(handle, "libraw_init"));
    auto close = reinterpret_cast<CloseFn>(dlsym(handle, "libraw_close"));
    if (!init) {
        std::printf("libraw NOT LOADED\n");
        std::fflush(stdout);
        dlclose(handle);
        return nullptr;
    }
    libraw_data_t* probe = init(0);
    if (probe && close) close(probe);
    std::printf("libraw LOADED\n");
    std::fflush(stdout);
    return handle;
}

int LibRawEngine::terminateLibRaw(void* handle) {
    return handle ? dlclose(handle) : 0;
}

bool rawDataInFile(LibRaw& raw, std::string* why) {
    libraw_internal_data_t* internal = raw.get_internal_data_pointer();
    LibRaw_abstract_datastream* input = internal->internal_data.input;
    const int64_t fileSize = input ? int64_t(input->size()) : 0;
    readpolicy::RawCoding coding = readpolicy::RawCoding::Entropy;
    if (raw.imgdata.idata.dng_version) {
        switch (internal->unpacker_data.tiff_compress) {
            case 8:
                coding = readpolicy::RawCoding::Deflate;
                break;
            case 34892:
                coding = readpolicy::RawCoding::LossyJpeg;
                break;
            default:
                break;
        }
    }
    return readpolicy::rawDataCanHold(raw.imgdata.sizes.raw_width, raw.imgdata.sizes.raw_height,
                                      coding, fileSize, why);
}

extern "C" {

void* LmvPlatformRawInit(const char* libraryPath) {
    return LibRawEngine::initLibRaw(libraryPath);
}

int LmvPlatformRawTerminate(void* handle) {
    return LibRawEngine::terminateLibRaw(handle);
}

bool LmvPlatformRawIsSupported(const char* path, std::string* camera, std::string* lens,
                               void* handle) {
    if (!handle) return false;
    LMVRawEngine engine(LMVRAWENGINE_LIBRAW, handle);
    if (!engine.initWithFile(path) || !camera || !lens) return false;
    std::string c, l;
    if (!engine.getRawProperties(&c, &l)) return false;
    camera->append(c);
    lens->append(l);
    return true;
}

void* LmvPlatformRawLinkedHandle() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&libraw_init), &info) || !info.dli_fname) return nullptr;
    return dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
}

}  // extern "C"
