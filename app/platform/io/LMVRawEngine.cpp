#include "LMVRawEngine.h"

#include <dlfcn.h>
#include <libraw/libraw.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "RawDefaults.h"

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

bool exposureInRange(float e) {
    return e >= 0.25f && e <= 8.0f;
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

void LMVRawEngine::releaseImages() {
    auto clear = reinterpret_cast<ClearMemFn>(symbol("libraw_dcraw_clear_mem"));
    if (clear) {
        if (m_image) clear(static_cast<libraw_processed_image_t*>(m_image));
        if (m_thumb) clear(static_cast<libraw_processed_image_t*>(m_thumb));
    }
    m_image = nullptr;
    m_thumb = nullptr;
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
    copyBounded(m_lens->lens, sizeof m_lens->lens, li->makernotes.Lens, sizeof li->makernotes.Lens);
    m_lens->focalLength = other->focal_len;
    return true;
}

void LMVRawEngine::destroyLenseInfo() {
    delete m_lens;
    m_lens = nullptr;
}

int LMVRawEngine::imageFinalW() {
    if (m_image) return static_cast<libraw_processed_image_t*>(m_image)->width;
    auto get = reinterpret_cast<IntGetFn>(symbol("libraw_get_iwidth"));
    return (m_processor && get) ? get(static_cast<libraw_data_t*>(m_processor)) : 0;
}

int LMVRawEngine::imageFinalH() {
    if (m_image) return static_cast<libraw_processed_image_t*>(m_image)->height;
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

void LMVRawEngine::applySettings(LMVRAWParams& used, LMVRAWParams* params) const {
    if (params->fExposure != 0.0f && !exposureInRange(params->fExposure)) params->bExposure = false;
    if (params->bEnabled) {
        used = *params;
        if (!used.bExposure) used.fExposure = 0;
    } else {
        setToDefault(&used);
        used.bEnabled = false;
        used.iBitDepth = params->iBitDepth;
        used.params = params->params;
    }
}

bool LMVRawEngine::needsRawConversion(LMVRAWParams* params) {
    if (!params) return true;
    LMVRAWParams used;
    applySettings(used, params);
    return !(m_image && used.bExposure == m_last.bExposure && used.fExposure == m_last.fExposure &&
             used.iProfile == m_last.iProfile && used.iBitDepth == m_last.iBitDepth);
}

bool LMVRawEngine::deliverImage(int mode, int size, LMVImageTransfer* transfer,
                                LMVRAWParams* params, const RawFinalCorrection& finalCorrection) {
    if (!params || !transfer) return false;
    LMVRAWParams used;
    applySettings(used, params);
    if (!m_processor || m_type != LMVRAWENGINE_LIBRAW) return false;
    libraw_data_t* lr = static_cast<libraw_data_t*>(m_processor);
    if (mode == 2 && used.bPreviewQuality) mode = 1;
    const libraw_processed_image_t* image = nullptr;
    if (mode == 0) {
        // This LibRaw lists one thumbnail; it qualifies when both sides are below `size`.
        if (!directFieldsUsable() || !(lr->thumbnail.twidth < size && lr->thumbnail.theight < size))
            return false;
        auto unpackThumb = reinterpret_cast<StepFn>(symbol("libraw_unpack_thumb"));
        auto makeThumb = reinterpret_cast<MakeMemFn>(symbol("libraw_dcraw_make_mem_thumb"));
        if (!makeThumb) return false;
        if (unpackThumb && unpackThumb(lr) != 0) return false;
        if (m_thumb) {
            if (auto clear = reinterpret_cast<ClearMemFn>(symbol("libraw_dcraw_clear_mem")))
                clear(static_cast<libraw_processed_image_t*>(m_thumb));
            m_thumb = nullptr;
        }
        int error = 0;
        m_thumb = makeThumb(lr, &error);
        if (!m_thumb || error != 0) return false;
        const auto* thumb = static_cast<const libraw_processed_image_t*>(m_thumb);
        if (thumb->type == LIBRAW_IMAGE_JPEG) {
            std::free(transfer->data[0]);
            uint8_t* bytes =
                static_cast<uint8_t*>(std::malloc(thumb->data_size ? thumb->data_size : 1));
            if (!bytes) {
                transfer->data[0] = transfer->data[1] = transfer->data[2] = nullptr;
                return false;
            }
            std::memcpy(bytes, thumb->data, thumb->data_size);
            transfer->data[0] = bytes;
            transfer->data[1] = bytes + 1;
            transfer->data[2] = bytes + 2;
            transfer->width = int32_t(thumb->data_size);
            return false;
        }
        image = thumb;
    } else {
        const bool reuse = m_image && used.bExposure == m_last.bExposure &&
                           used.fExposure == m_last.fExposure && used.iProfile == m_last.iProfile &&
                           used.iBitDepth == m_last.iBitDepth;
        if (!reuse) {
            auto unpack = reinterpret_cast<StepFn>(symbol("libraw_unpack"));
            auto process = reinterpret_cast<StepFn>(symbol("libraw_dcraw_process"));
            auto makeImage = reinterpret_cast<MakeMemFn>(symbol("libraw_dcraw_make_mem_image"));
            auto setColor = reinterpret_cast<SetIntFn>(symbol("libraw_set_output_color"));
            auto setBps = reinterpret_cast<SetIntFn>(symbol("libraw_set_output_bps"));
            auto setGamma = reinterpret_cast<SetGammaFn>(symbol("libraw_set_gamma"));
            if (!makeImage) return false;
            // The raw data stays unpacked for later developments; LibRaw refuses a second
            // unpack of the same file.
            if (unpack && !m_unpacked) {
                if (unpack(lr) != 0) return false;
                m_unpacked = true;
            }
            if (used.iProfile == 1) {
                if (setColor) setColor(lr, 1);
                if (setGamma) {
                    setGamma(lr, 0, 0.4166666666666667f);
                    setGamma(lr, 1, 12.92f);
                }
            }
            if (setBps) setBps(lr, used.iBitDepth == 1 ? 16 : 8);
            // No setter exists for these in this LibRaw; its named fields are used when the
            // library's layout is the one the program was built with.
            if (directFieldsUsable()) {
                const bool exposure = used.bExposure && exposureInRange(used.fExposure);
                lr->params.exp_correc = exposure ? 1 : 0;
                lr->params.exp_shift = exposure ? used.fExposure : 1.0f;
                lr->params.use_camera_wb = 1;
            }
            if (process && process(lr) != 0) return false;
            if (m_image) {
                if (auto clear = reinterpret_cast<ClearMemFn>(symbol("libraw_dcraw_clear_mem")))
                    clear(static_cast<libraw_processed_image_t*>(m_image));
                m_image = nullptr;
            }
            int error = 0;
            m_image = makeImage(lr, &error);
            if (!m_image || error != 0) return false;
        }
        image = static_cast<const libraw_processed_image_t*>(m_image);
    }
    if (image->type != LIBRAW_IMAGE_BITMAP || image->colors != 3 ||
        (image->bits != 8 && image->bits != 16) || image->width == 0 || image->height == 0)
        return false;
    const int bytesPerPixel = image->bits == 16 ? 6 : 3;
    const size_t stride = size_t(image->width) * bytesPerPixel;
    const size_t bytes = stride * image->height;
    if (bytes > image->data_size) return false;
    std::free(transfer->data[0]);
    uint8_t* pixels = static_cast<uint8_t*>(std::malloc(bytes));
    if (!pixels) {
        transfer->data[0] = transfer->data[1] = transfer->data[2] = nullptr;
        return false;
    }
    std::memcpy(pixels, image->data, bytes);
    transfer->format = image->bits == 16 ? 1 : 0;
    transfer->width = image->width;
    transfer->height = image->height;
    transfer->bytesPerPixel = bytesPerPixel;
    transfer->stride = int32_t(stride);
    transfer->hasAlpha = false;
    transfer->isBGR = false;
    const int sample = image->bits == 16 ? 2 : 1;
    transfer->data[0] = pixels;
    transfer->data[1] = pixels + sample;
    transfer->data[2] = pixels + 2 * sample;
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
