// The platform's answers about the loaded photograph: faces, histogram, thumbnails, layer
// mask images, custom masks, image properties and the fingerprint.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "CropGeometry.h"
#include "FaceKit.h"
#include "LMVPlatformImpl.h"
#include "LMVPlatformMac.h"
#include "LayerMasks.h"
#include "PrecalcParams.h"

namespace {

PrecalcParams* precalcOf(LMVPlatformMac* mac) {
    return mac ? mac->getPrecalcParams() : nullptr;
}

// Peak of a table: the largest sum of 4 consecutive bins (the first 1, 2 and 3 bins count too),
// divided by 4.
double histogramPeak(const double* bins) {
    // Sliding window: the bin that falls out is subtracted as the next one enters. Averaging over
    // four bins keeps a lone spike from setting the scale. With 400 pixels in one bin and none
    // elsewhere the result is 100, so that bar later scales to 1016 and is cut to 255.
    double best = 0, sum = 0;
    for (int i = 0; i < 256; ++i) {
        sum += bins[i];
        if (i >= 4) sum -= bins[i - 4];
        best = std::max(best, sum);
    }
    return best / 4;
}

uint8_t bar(double value) {
    // NaN has to be caught first: it passes through std::min and fails the comparison with 0, and
    // converting it to uint8_t is undefined. Other values are cut to 0..255 and truncated, so
    // 254.9 gives 254.
    if (std::isnan(value)) return 255;
    value = std::min(value, 255.0);
    return value <= 0 ? 0 : uint8_t(value);
}

}  // namespace

// Convolution with a normalised kernel; with clamping every output, else only the n - k + 1
// full windows.
void convolve_naive(const float* in, float* out, int n, const float* kernel, int k, bool clamp) {
    // Dividing by the sum means the kernel need not add up to exactly 1, but the sum must not be
    // 0. The kernel is applied mirrored (k - 1 - t), which matters only for an asymmetric one. The
    // input and output must not overlap, as inputs are still read after nearby outputs are
    // written.
    float s = 0;
    for (int t = 0; t < k; ++t) s += kernel[t];
    if (clamp) {
        for (int i = 0; i < n; ++i) {
            float v = 0;
            for (int t = 0; t < k; ++t) {
                // The window is centred on i and repeats the edge values. With k = 7 and i = 0 the
                // positions -3 to 3 read in[0] four times, then in[1], in[2] and in[3].
                const int j = std::min(std::max(i - k / 2 + t, 0), n - 1);
                v += in[j] * kernel[k - 1 - t] / s;
            }
            out[i] = v;
        }
    } else if (n >= k) {
        // Here the window starts at i instead of being centred, so out[0] belongs to the middle of
        // the first k inputs. Outputs past n - k are left untouched, and nothing at all is written
        // when n is below k.
        for (int i = 0; i <= n - k; ++i) {
            float v = 0;
            for (int t = 0; t < k; ++t) v += in[i + t] * kernel[k - 1 - t] / s;
            out[i] = v;
        }
    }
}

// LMV_FACE and SFB_FACE are cast into each other here and in the editing methods, so their layouts
// must stay identical. On -1 the caller's pointer and count are unchanged.
int LMVPlatformImpl::GetFaceList(LMV_FACE** faces, int* count) {
    SFB_FACE* set = nullptr;
    int n = 0;
    if (!faces || !count || !SFB_GetFaceList(precalcOf(m_mac.get()), &set, &n)) return -1;
    *faces = reinterpret_cast<LMV_FACE*>(set);
    *count = n;
    return 0;
}

// Hands out the pre-calculation's own pointer, not a copy. doPrecalcPreview deletes and replaces
// that object, so the list has to be asked for again after a new pre-calculation. A count of 0 is
// still a success.
int LMVPlatformImpl::GetFaceListFD(LMV_FACE_FD** faces, int* count) {
    PrecalcParams* precalc = precalcOf(m_mac.get());
    if (!precalc || !faces || !count) return -1;
    *faces = precalc->m_fdFaces;
    *count = precalc->m_fdFaceCount;
    return 0;
}

int LMVPlatformImpl::ReplaceFace(const LMV_FACE* face) {
    if (!m_mac || !face) return -1;
    // A queued correction works with the same pre-calculation, so it is stopped and awaited before
    // the face set changes. The other face edits begin the same way.
    m_mac->cancelAndWaitFullProcessingQueue();
    PrecalcParams* precalc = precalcOf(m_mac.get());
    LMVImageTransfer image;
    if (!SFB_ReplaceFace(precalc, reinterpret_cast<const SFB_FACE*>(face))) return -1;
    // The analysis needs the original pixels, not corrected ones. From here on -1 means that the
    // replacement has already been made but its analysis has not succeeded.
    if (GetImage(&image, true, true) != 0) return -1;
    return SFB_AnalyzeFaces(precalc, true, &image, false) ? 0 : -1;
}

int LMVPlatformImpl::AddFaces(const LMV_FACE* faces, int count) {
    if (!m_mac || !faces || count < 1) return -1;
    m_mac->cancelAndWaitFullProcessingQueue();
    PrecalcParams* precalc = precalcOf(m_mac.get());
    LMVImageTransfer image;
    if (!SFB_AddFaces(precalc, reinterpret_cast<const SFB_FACE*>(faces), count)) return -1;
    if (GetImage(&image, true, true) != 0) return -1;
    return SFB_AnalyzeFaces(precalc, true, &image, false) ? 0 : -1;
}

int LMVPlatformImpl::RemoveFace(uint32_t id) {
    if (!m_mac) return -1;
    m_mac->cancelAndWaitFullProcessingQueue();
    PrecalcParams* precalc = precalcOf(m_mac.get());
    if (!SFB_RemoveFace(precalc, id)) return -1;
    SFB_FACE* set = nullptr;
    int n = 0;
    // With the last face gone there is nothing to analyse, and the removal itself counts as the
    // success.
    if (!SFB_GetFaceList(precalc, &set, &n) || n == 0) return 0;
    LMVImageTransfer image;
    if (GetImage(&image, true, true) != 0) return -1;
    return SFB_AnalyzeFaces(precalc, true, &image, false) ? 0 : -1;
}

int LMVPlatformImpl::ResetFaces() {
    if (!m_mac) return -1;
    m_mac->cancelAndWaitFullProcessingQueue();
    PrecalcParams* precalc = precalcOf(m_mac.get());
    LMVImageTransfer image;
    // The image is fetched before the old faces are freed, so a failure here leaves the existing
    // set as it was.
    if (!precalc || GetImage(&image, true, true) != 0) return -1;
    SFB_Free(precalc);
    if (!SFB_DetectFaces(precalc, &image, false)) return -1;
    return SFB_AnalyzeFaces(precalc, true, &image, false) ? 0 : -1;
}

int LMVPlatformImpl::GetHistogram(LMV_HISTOGRAM* histogram, LMVCropSettings* crop, bool original,
                                  int smoothing) {
    LMVImageTransfer image;
    if (!histogram || GetImage(&image, original, false) != 0) return -1;
    double acc[4][256];
    std::memset(acc, 0, sizeof acc);
    // The crop rectangle is clipped to the picture because it may reach beyond it. If nothing
    // remains, the loops do not run and the tables stay at zero.
    int left = 0, top = 0, right = image.width, bottom = image.height;
    if (crop) {
        const LMV_RECT r = CropSettings_GetBoundingRect(crop, image.width, image.height);
        left = std::max(r.x, 0);
        top = std::max(r.y, 0);
        right = std::min(r.x + r.width, image.width);
        bottom = std::min(r.y + r.height, image.height);
    }
    const int bpp = image.bytesPerPixel == 4 ? 4 : 3;
    for (int y = top; y < bottom; ++y) {
        const uint8_t* p = image.data[0] + size_t(y) * image.stride + size_t(left) * bpp;
        for (int x = left; x < right; ++x, p += bpp) {
            acc[0][p[0]] += 1;
            acc[1][p[1]] += 1;
            acc[2][p[2]] += 1;
            // Truncated twice: after green plus red, and again after blue. White gives 226.95, cut
            // to 226, then 254.05, cut to 254, so it is counted in bin 254 and not 255.
            const int lum = int(int(0.59 * p[1] + 0.3 * p[0]) + 0.11 * p[2]);
            acc[3][std::min(std::max(lum, 0), 255)] += 1;
        }
    }
    uint8_t* out[4] = {histogram->red, histogram->green, histogram->blue, histogram->luminance};
    if (smoothing < 1) {
        // The three colours share one scale so that their heights stay comparable. It comes from
        // the lowest peak, so the stronger channels may be cut off: with peaks 100, 200 and 400
        // the scale is 2.54, and a bin of 200 pixels would reach 508 and is drawn as 255.
        // Luminance is scaled on its own.
        const double colourPeak =
            std::min(histogramPeak(acc[0]), std::min(histogramPeak(acc[1]), histogramPeak(acc[2])));
        const double lumPeak = histogramPeak(acc[3]);
        // An empty region has no peak: all bars stay 0.
        const float colourScale = colourPeak > 0 ? float(254.0 / colourPeak) : 0.f;
        const float lumScale = lumPeak > 0 ? float(254.0 / lumPeak) : 0.f;
        for (int c = 0; c < 4; ++c) {
            const double scale = c == 3 ? lumScale : colourScale;
            for (int i = 0; i < 256; ++i) out[c][i] = bar(std::min(acc[c][i] * scale, 255.0));
        }
    } else {
        // Any smoothing of 1 or more uses this same kernel; the number does not change the
        // strength.
        static const float kernel[7] = {0.006f, 0.061f, 0.242f, 0.383f, 0.242f, 0.061f, 0.006f};
        float smooth[4][256];
        // Starting at 1 avoids a division by zero for an empty region. It also keeps tiny counts
        // low: a single pixel smooths to about 0.383 and gets a bar of 97, not 254. Unlike the
        // unsmoothed case, all four tables share this scale, luminance included.
        float largest = 1.0f;
        for (int c = 0; c < 4; ++c) {
            float counts[256];
            for (int i = 0; i < 256; ++i) counts[i] = float(acc[c][i]);
            convolve_naive(counts, smooth[c], 256, kernel, 7, true);
            for (int i = 0; i < 256; ++i) largest = std::max(largest, smooth[c][i]);
        }
        const float scale = 254.0f / largest;
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 256; ++i) out[c][i] = bar(std::min(smooth[c][i] * scale, 255.0f));
    }
    return 0;
}

int LMVPlatformImpl::GetImageProperties(bool* rawInfo, std::string* cameraModel,
                                        std::string* lensModel, int* fullWidth, int* fullHeight,
                                        int* iso, float* aperture, float* focalLength,
                                        float* exposureCompensation, float* shutterSpeed) {
    // The source flag, width and height are filled even when the result is -1. Without a loaded
    // object the remaining outputs are not touched.
    if (rawInfo) *rawInfo = m_mac && m_mac->isRawSource();
    int width = 0, height = 0;
    if (m_mac) {
        m_mac->getFullWidth(&width, &height);
        m_mac->getImageProperties(iso, cameraModel, lensModel, aperture, focalLength,
                                  exposureCompensation, shutterSpeed);
    }
    if (fullWidth) *fullWidth = width;
    if (fullHeight) *fullHeight = height;
    return width < 1 ? -1 : 0;
}

int LMVPlatformImpl::CreateThumbnail(const char* path, int size, LMVImageTransfer* thumbnail,
                                     int* exifOrientation, void* rawLibrary) {
    if (!path || !thumbnail || !m_mac) return -1;
    (void)exifOrientation;  // only a RAW engine reports one; the codec thumbnail is upright
    const std::string ext = [&] {
        std::string p(path);
        const size_t dot = p.rfind('.');
        std::string e = dot == std::string::npos ? std::string() : p.substr(dot + 1);
        // The cast is needed because tolower is undefined for negative char values, which
        // non-ASCII bytes can be.
        for (char& ch : e) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        return e;
    }();
    bool ok = false;
    if (ext == "jpg" || ext == "jpeg") ok = m_mac->CreateThumbnailOS(path, size, thumbnail);
    (void)rawLibrary;  // RAW thumbnails come from image reading
    // This condition excludes the one above, so a JPEG that failed is not tried a second time.
    if (!ok && ext != "jpg" && ext != "jpeg") ok = m_mac->CreateThumbnailOS(path, size, thumbnail);
    if (!ok) return -1;
    // From here the pixels are released through ReleaseThumbnail or removeAllThumbnails, which
    // know the transfer by its address.
    addRemoveThumbnail(thumbnail, true);
    return 0;
}

namespace {

// Two neighbouring layers of a stack with masks, at a resolution of at least one.
bool maskRequestValid(const LMVImageTransfer* imageA, const LMVImageTransfer* imageB,
                      const LMVParamsStack* stack, int layerA, int layerB, int maskResolution) {
    if (!imageA || !imageB || !stack || !stack->masks || maskResolution < 1) return false;
    if (layerA == layerB || layerA < 0 || layerB < 0) return false;
    // Order does not matter, only distance: in a stack of three, layers 2 and 1 pass while 0 and 2
    // do not.
    return layerA < stack->count && layerB < stack->count && std::abs(layerA - layerB) == 1;
}

// The aspect of the cropped picture as the masks see it; not above zero or not finite when
// there is none.
float maskAspect(const LMVCropSettings& crop, float aspect) {
    // A crop height of 0 counts as a ratio of 1. For crop_w 2, crop_h 1 and aspect 1.5 the result
    // is 3, or 1/3 when the crop angle swaps the sides. A zero is not inverted, so CreateMask can
    // still reject it.
    float effective = (crop.crop_h != 0 ? crop.crop_w / crop.crop_h : 1.f) * aspect;
    if (needSwapWH(crop.crop_alpha) && effective != 0) effective = 1.f / effective;
    return effective;
}

// One layer's mask as half-strength RGBA: blue for layer A, red for the other, its value in
// alpha. Null when it cannot be made.
uint8_t* layerMaskRGBA(const LMVMask* mask, float effective, LMVCropSettings* crop,
                       int maskResolution, int flag, bool isA, int* width, int* height) {
    // The scale is set while the primitive mask is made and must be passed on to the unit mask.
    // The primitive is only an intermediate and is freed whether or not the second step succeeds.
    float scale = 1;
    uint8_t* primitive = allocPrimitiveMask(mask, effective, &scale, maskResolution);
    int w = 0, h = 0;
    uint8_t* unit = primitive ? allocUnitMask(mask, primitive, effective, scale, crop, &w, &h,
                                              maskResolution, flag)
                              : nullptr;
    std::free(primitive);
    uint8_t* rgba =
        unit && w >= 1 && h >= 1 ? static_cast<uint8_t*>(std::malloc(size_t(w) * 4 * h)) : nullptr;
    if (!rgba) {
        std::free(unit);
        return nullptr;
    }
    // The flag works the other way round for radial masks: they are inverted when it is not set,
    // all other types when it is.
    const bool invert =
        (mask->type == MASK_RADIAL && !mask->invert) || (mask->type != MASK_RADIAL && mask->invert);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        // Halved after the inversion: 255 becomes 127, and an inverted 55 becomes 200 and then
        // 100. Colour and alpha get the same value, which amounts to a full colour premultiplied
        // by its alpha.
        const uint8_t v = uint8_t((invert ? 255 - unit[i] : unit[i]) / 2);
        uint8_t* px = rgba + 4 * i;
        px[0] = isA ? 0 : v;
        px[1] = 0;
        px[2] = isA ? v : 0;
        px[3] = v;
    }
    std::free(unit);
    *width = w;
    *height = h;
    return rgba;
}

// Takes the buffer as it is, without copying; the rows must be tightly packed RGBA.
void setMaskTransfer(LMVImageTransfer* t, uint8_t* pixels, int width, int height) {
    std::memset(t, 0, sizeof *t);
    t->format = 0;
    t->width = width;
    t->height = height;
    t->stride = 4 * width;
    t->bytesPerPixel = 4;
    t->hasAlpha = true;
    t->data[0] = pixels;
    t->data[1] = pixels + 1;
    t->data[2] = pixels + 2;
}

}  // namespace

int LMVPlatformImpl::CreateMask(LMVImageTransfer* imageA, LMVImageTransfer* imageB,
                                LMVParamsStack* stack, int layerA, int layerB, float aspect,
                                int maskResolution, int flag) {
    if (!maskRequestValid(imageA, imageB, stack, layerA, layerB, maskResolution)) return -1;
    LMVCropSettings crop;
    std::memset(&crop, 0, sizeof crop);
    // Without a crop in the stack, a width and height of 1 leave the aspect unchanged.
    crop.crop_w = crop.crop_h = 1;
    if (stack->crop) crop = *stack->crop;
    const float effective = maskAspect(crop, aspect);
    // Written as a negation so that NaN is rejected as well as zero and negative values.
    if (!(effective > 0) || !std::isfinite(effective)) return -1;

    uint8_t* made[2] = {nullptr, nullptr};
    int widths[2] = {0, 0}, heights[2] = {0, 0};
    const int lower = std::min(layerA, layerB);
    // Both masks are made before either transfer is written, so a failure leaves the caller's
    // images untouched. With layerA 3 and layerB 2, the first pass makes layer 2 in red for imageB
    // and the second makes layer 3 in blue for imageA.
    for (int k = 0; k < 2; ++k) {
        made[k] = layerMaskRGBA(&stack->masks[lower + k], effective, &crop, maskResolution, flag,
                                (lower + k) == layerA, &widths[k], &heights[k]);
        if (!made[k]) {
            // If the first mask failed this frees null, which does nothing; if the second failed
            // it frees the first.
            std::free(made[0]);
            return -1;
        }
    }
    for (int k = 0; k < 2; ++k) {
        LMVImageTransfer* t = (lower + k) == layerA ? imageA : imageB;
        setMaskTransfer(t, made[k], widths[k], heights[k]);
        addRemoveThumbnail(t, true);
    }
    return 0;
}

// Reports success for an unregistered transfer too, so a repeated release has no effect.
int LMVPlatformImpl::ReleaseThumbnail(LMVImageTransfer* image) {
    addRemoveThumbnail(image, false);
    return 0;
}

int LMVPlatformImpl::GetFinishingLut(LMV_HISTOGRAM*, LMVParams*, int, int, int, int) {
    return -1;
}

int LMVPlatformImpl::GetImageFingerprint(std::string* fingerprint) {
    if (!fingerprint) return -1;
    // Appends, so any text already in the string stays in front of the fingerprint.
    fingerprint->append(m_mac ? m_mac->imageFingerprint()
                              : std::string("00000000000000000000000000000000"));
    return 0;
}

// Transfers are registered by address, so the caller's struct must stay in place until it is
// released. Its data[0] must come from malloc; data[1] and data[2] are only cleared, never freed.
// A transfer is listed once however often it is added, so its buffer is not freed twice.
void LMVPlatformImpl::addRemoveThumbnail(LMVImageTransfer* transfer, bool add) {
    std::lock_guard<std::mutex> lock(m_thumbnailLock);
    if (add) {
        if (std::find(m_thumbnails.begin(), m_thumbnails.end(), transfer) == m_thumbnails.end())
            m_thumbnails.push_back(transfer);
        return;
    }
    auto it = std::find(m_thumbnails.begin(), m_thumbnails.end(), transfer);
    if (it == m_thumbnails.end()) return;
    std::free(transfer->data[0]);
    transfer->data[0] = transfer->data[1] = transfer->data[2] = nullptr;
    m_thumbnails.erase(it);
}

// Writes through every registered pointer, so those structs must still exist. A later
// ReleaseThumbnail finds nothing in the list and returns.
void LMVPlatformImpl::removeAllThumbnails() {
    std::lock_guard<std::mutex> lock(m_thumbnailLock);
    for (LMVImageTransfer* t : m_thumbnails) {
        std::free(t->data[0]);
        t->data[0] = t->data[1] = t->data[2] = nullptr;
    }
    m_thumbnails.clear();
}

void LMVPlatformImpl::freeCustomMasks() {
    for (LMVImageTransfer& m : m_customMasks) {
        std::free(m.data[0]);
        // Clearing the slot makes getCustomMask skip it and lets this method run again without
        // freeing the buffer twice.
        std::memset(&m, 0, sizeof m);
    }
}

void LMVPlatformImpl::setCustomMask(LMVImageTransfer first, LMVImageTransfer second) {
    // The old masks go first, so the arguments must not point into the pixels stored here. A mask
    // that is missing, has no size or cannot be allocated leaves its slot empty.
    freeCustomMasks();
    const LMVImageTransfer given[2] = {first, second};
    for (int k = 0; k < 2; ++k) {
        if (!given[k].data[0] || given[k].height < 1 || given[k].stride < 1) continue;
        // Whole rows are copied, padding included, so the source must hold height times stride
        // bytes.
        const size_t bytes = size_t(given[k].height) * size_t(given[k].stride);
        uint8_t* copy = static_cast<uint8_t*>(std::malloc(bytes));
        if (!copy) continue;
        std::memcpy(copy, given[k].data[0], bytes);
        m_customMasks[k] = given[k];
        m_customMasks[k].data[0] = copy;
        // Planes 1 and 2 point into the same buffer, or are null for a single-plane mask.
        for (int plane = 1; plane < 3; ++plane) {
            const uint8_t* p = given[k].data[plane];
            const bool inside = p && p >= given[k].data[0] && p < given[k].data[0] + bytes;
            // Keeps the plane's distance from the first one: a green pointer at data[0] + 1
            // becomes copy + 1.
            m_customMasks[k].data[plane] = inside ? copy + (p - given[k].data[0]) : nullptr;
        }
    }
}

bool LMVPlatformImpl::getCustomMask(LMVImageTransfer* transfer, int width, int height) {
    for (const LMVImageTransfer& m : m_customMasks) {
        if (m.data[0] && m.width == width && m.height == height) {
            // Only the struct is copied. The pixels still belong to m_customMasks and last until
            // the masks are next set or freed, so the caller must not free them. A null transfer
            // merely asks whether a mask of this size exists; if both match, the first is
            // returned.
            if (transfer) *transfer = m;
            return true;
        }
    }
    return false;
}
