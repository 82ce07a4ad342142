// Image utilities: resize, sharpen, orientation, crop to an aspect ratio and median colour,
// on the imaging kit. 16-bit images travel through the kit as two 8-bit byte planes.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ExifOrientation.h"
#include "imaging.h"
#include "lmv_internal.h"
#include "lmv_utils.h"

namespace {

// How one pixel type is stored. The mode follows the channel count alone, so BGR data passes
// through the kit under an RGB name with its bytes in stored order; bgr matters only where
// channels are picked out by colour.
struct PixelLayout {
    int32_t channels;  // 3 or 4
    bool is16;
    bool bgr;
    const char* mode;
    int32_t bytesPerPixel() const { return channels * (is16 ? 2 : 1); }
};

// Decomposition of a pixel type; values outside 0 to 7 count as RGB8.
PixelLayout layoutOf(int32_t type) {
    switch (type) {
        case LMV_FMT_BGR8:
            return {3, false, true, "RGB"};
        case LMV_FMT_RGBA8:
            return {4, false, false, "RGBa"};
        case LMV_FMT_BGR16:
            return {3, true, true, "RGB"};
        case LMV_FMT_BGRA16:
            return {4, true, true, "RGBa"};
        case LMV_FMT_BGRA8:
            return {4, false, true, "RGBa"};
        case LMV_FMT_RGB16:
            return {3, true, false, "RGB"};
        case LMV_FMT_RGBA16:
            return {4, true, false, "RGBa"};
        default:
            return {3, false, false, "RGB"};
    }
}

// 8-bit type of the same channel layout as a 16-bit type.
int32_t eightBitTypeOf(int32_t type) {
    switch (type) {
        case LMV_FMT_BGR16:
            return LMV_FMT_BGR8;
        case LMV_FMT_BGRA16:
            return LMV_FMT_BGRA8;
        case LMV_FMT_RGB16:
            return LMV_FMT_RGB8;
        case LMV_FMT_RGBA16:
            return LMV_FMT_RGBA8;
        default:
            return type;
    }
}

// Ties kit images to a unique_ptr, so the many early error returns below release them without
// further code.
struct KitDeleter {
    void operator()(KitImage* image) const { kitDelete(image); }
};
using KitPtr = std::unique_ptr<KitImage, KitDeleter>;

// The planes come from malloc, so they have to go back through free and not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeDeleter>;

// Counts whole rows including their padding. Both factors are widened before the product so that
// it is not computed in 32 bits.
size_t imageBytes(const LMVIMAGE* image) {
    return static_cast<size_t>(image->stride) * static_cast<size_t>(image->height);
}

// A well-formed record: pixels present, positive sides, rows wide enough for the pixel type,
// stride x height within 32 bits.
int32_t checkImage(const LMVIMAGE* image) {
    if (!image || !image->data) return LMV_ERR_IMAGE;
    if (image->width <= 0 || image->height <= 0) return LMV_ERR_FORMAT;
    const PixelLayout l = layoutOf(image->format);
    // The product is formed in 64 bits because a large width times up to 8 bytes would overflow an
    // int32_t. An image of 100 BGRA16 pixels per row needs a stride of at least 800; a longer one
    // is accepted as padding.
    if (static_cast<int64_t>(image->width) * l.bytesPerPixel() > image->stride)
        return LMV_ERR_FORMAT;
    if (static_cast<int64_t>(image->stride) * image->height > INT32_MAX) return LMV_ERR_FORMAT;
    return LMV_OK;
}

// A kit image over the pixels of an 8-bit image or byte plane of mode m ("RGB" or "RGBa"), in
// place; no bands for another mode or rows shorter than the mode's pixels.
KitImage kitView(const LMVIMAGE* image, const char* mode) {
    // Starts zeroed, so a view returned early has zero bands, which is what callers test to learn
    // that no view was possible.
    KitImage view{};
    const int32_t bands =
        std::strcmp(mode, "RGBa") == 0 ? 4 : (std::strcmp(mode, "RGB") == 0 ? 3 : 0);
    if (bands == 0 || static_cast<int64_t>(image->width) * bands > image->stride) return view;
    // Copies one byte less than the field holds; the zeroed last byte keeps the text terminated.
    std::strncpy(view.mode, mode, sizeof(view.mode) - 1);
    view.bands = bands;
    view.xsize = image->width;
    view.ysize = image->height;
    view.linesize = image->stride;
    // The view borrows the image's memory and owns nothing, so it is kept as a plain value and
    // never put into a KitPtr. Writing through it changes the image itself.
    view.block = static_cast<uint8_t*>(image->data);
    return view;
}

// Loads an 8-bit image or byte plane into a new kit image of mode m; null when short of memory.
KitPtr load(const LMVIMAGE* image, const char* mode) {
    KitPtr kit(kitNew(mode, image->width, image->height));
    if (kit) ImagingFromRGB(kit.get(), image, mode);
    return kit;
}

// A packed 8-bit plane of the given size and type, or null.
Buffer newPlane(int32_t width, int32_t height, int32_t channels, LMVIMAGE* plane, int32_t type) {
    const size_t bytes = static_cast<size_t>(width) * channels * static_cast<size_t>(height);
    // The request is raised to one byte for an empty plane, since malloc(0) may return null and
    // would then look like a lack of memory.
    Buffer buffer(static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1)));
    *plane = {width, height, width * channels, type, buffer.get()};
    // The plane record only points into this buffer, so the caller must keep the Buffer alive for
    // as long as it uses the plane.
    return buffer;
}

// Whether the pixels of two images share memory.
bool overlaps(const LMVIMAGE* a, const LMVIMAGE* b) {
    const auto* a0 = static_cast<const uint8_t*>(a->data);
    const auto* b0 = static_cast<const uint8_t*>(b->data);
    // Tests two half-open byte ranges, so buffers that merely touch do not overlap. Whole rows
    // count: two crops lying side by side in one picture are reported as overlapping although they
    // share no pixel.
    return a0 < b0 + imageBytes(b) && b0 < a0 + imageBytes(a);
}

int32_t resize8Status(const LMVIMAGE* source, LMVIMAGE* destination, const char* mode) {
    // Growth on either side is enough to pick the Mitchell filter: 100 x 100 to 200 x 50 uses it,
    // while a pure reduction or an unchanged size uses Lanczos.
    const bool grows = destination->width > source->width || destination->height > source->height;
    const int32_t filter = grows ? KIT_FILTER_MITCHELL : KIT_FILTER_LANCZOS;
    const float box[4] = {0.0f, 0.0f, static_cast<float>(source->width),
                          static_cast<float>(source->height)};
    // Read from the source's rows and written into the destination's where both are plain
    // pixel rows apart from each other.
    const KitImage inView = kitView(source, mode);
    KitImage outView = kitView(destination, mode);
    // Writing straight into the destination is allowed only when the two are apart, since
    // otherwise output rows would replace source rows that are still to be read.
    if (inView.bands > 0 && outView.bands == inView.bands && !overlaps(source, destination))
        return kitResampleInto(&inView, &outView, filter, box) ? LMV_OK : LMV_ERR_NO_MEMORY;
    // The slower way reads the source into a kit image of its own before anything is written, so
    // the destination may share memory with the source.
    KitPtr in = load(source, mode);
    if (!in) return LMV_ERR_NO_MEMORY;
    KitPtr out(kitResample(in.get(), destination->width, destination->height, filter, box));
    if (!out) return LMV_ERR_NO_MEMORY;
    RGBFromImaging(destination, out.get(), mode);
    return LMV_OK;
}

}  // namespace

extern "C" {

// Finds the routine that turns raw bytes into the image's mode. The state is changed only on
// success, so after a -1 it still has no shuffler and must not be used for decoding.
int get_unpacker(KitCodecState* state, KitImage* image, const char* rawmode) {
    int32_t bits = 0;
    KitShuffler s = image ? kitFindUnpacker(image->mode, rawmode, &bits) : nullptr;
    if (!s) return -1;
    state->shuffle = s;
    state->bits = bits;
    return 0;
}

int get_packer(KitCodecState* state, KitImage* image, const char* rawmode) {
    int32_t bits = 0;
    KitShuffler s = image ? kitFindPacker(image->mode, rawmode, &bits) : nullptr;
    if (!s) return -1;
    state->shuffle = s;
    state->bits = bits;
    return 0;
}

bool ImagingFromRGB(KitImage* image, const LMVIMAGE* source, const char* rawmode) {
    if (!image || !source || !source->data) return false;
    // The state starts without a shuffler; get_unpacker has to fill it in before kitRawDecode can
    // run. The source's stride goes along so that padded rows are stepped over correctly.
    KitCodecState state{source->width, source->height, 1, nullptr, 0, source->stride};
    if (get_unpacker(&state, image, rawmode) != 0) return false;
    return kitRawDecode(image, &state, static_cast<const uint8_t*>(source->data),
                        imageBytes(source));
}

bool RGBFromImaging(LMVIMAGE* destination, KitImage* image, const char* rawmode) {
    if (!image || !destination || !destination->data) return false;
    // Width and height come from the kit image, not from the destination, so the destination's
    // record must already describe a picture of that size. LMV_TransposeExif therefore updates its
    // record before it calls this.
    KitCodecState state{image->xsize, image->ysize, 1, nullptr, 0, destination->stride};
    if (get_packer(&state, image, rawmode) != 0) return false;
    return kitRawEncode(image, &state, static_cast<uint8_t*>(destination->data),
                        imageBytes(destination));
}

// Offers resize8Status without its result: missing images or pixels do nothing, and a failure
// inside is not reported.
void resize8(const LMVIMAGE* source, LMVIMAGE* destination, const char* mode) {
    if (source && destination && source->data && destination->data)
        resize8Status(source, destination, mode);
}

bool gaussianBlur8(LMVIMAGE* plane, const char* mode, float radius) {
    if (!plane || !plane->data) return false;
    // Blurred where the samples are: the kit's rows are plain copies of the plane's.
    KitImage view = kitView(plane, mode);
    // A view without bands ends the test here, so the kit is never called on an unusable view and
    // the caller sees false.
    return view.bands > 0 && kitGaussianBlur(&view, &view, radius, 3);
}

// Reduces any pixel type to packed red, green, blue bytes and drops alpha. Nothing is checked
// here: both records must hold pixels, and the destination needs the source's height and at least
// three bytes per source pixel in each row.
void toRGB8(const LMVIMAGE* source, LMVIMAGE* destination) {
    const PixelLayout l = layoutOf(source->format);
    const auto* src = static_cast<const uint8_t*>(source->data);
    auto* dst = static_cast<uint8_t*>(destination->data);
    if (!l.is16 && !l.bgr && l.channels == 3) {
        // Copied row by row because the two strides may differ; only the pixel bytes move, not the
        // padding.
        for (int32_t y = 0; y < source->height; ++y)
            std::memcpy(dst + static_cast<size_t>(y) * destination->stride,
                        src + static_cast<size_t>(y) * source->stride,
                        static_cast<size_t>(source->width) * 3);
        return;
    }
    const int32_t bpp = l.bytesPerPixel();
    // Samples of 16 bits lie low byte first, so the second byte is the high one. Taking it alone
    // truncates: 0x12FF becomes 0x12, without rounding.
    const int32_t hi = l.is16 ? 1 : 0;
    const int32_t step = l.is16 ? 2 : 1;
    // Picks red first whatever the stored order. For BGR16 first is 2, step is 2 and hi is 1, so
    // red is read from byte 5 of the pixel, green from byte 3 and blue from byte 1.
    const int32_t first = l.bgr ? 2 : 0, third = l.bgr ? 0 : 2;
    for (int32_t y = 0; y < source->height; ++y) {
        const uint8_t* s = src + static_cast<size_t>(y) * source->stride;
        uint8_t* d = dst + static_cast<size_t>(y) * destination->stride;
        for (int32_t x = 0; x < source->width; ++x, s += bpp, d += 3) {
            d[0] = s[first * step + hi];
            d[1] = s[1 * step + hi];
            d[2] = s[third * step + hi];
        }
    }
}

// Separates each 16-bit sample into two byte planes so that 8-bit kit routines can work on them:
// 0x1234 puts 0x12 into high and 0x34 into low. For an 8-bit source it returns without touching
// the planes, so callers test the depth first.
void splitToLoHi(const LMVIMAGE* source, LMVIMAGE* high, LMVIMAGE* low) {
    const PixelLayout l = layoutOf(source->format);
    if (!l.is16) return;
    // Alpha is counted as a sample like the others and travels through the planes too.
    const int32_t samples = source->width * l.channels;
    for (int32_t y = 0; y < source->height; ++y) {
        const uint8_t* s =
            static_cast<const uint8_t*>(source->data) + static_cast<size_t>(y) * source->stride;
        uint8_t* h = static_cast<uint8_t*>(high->data) + static_cast<size_t>(y) * high->stride;
        uint8_t* o = static_cast<uint8_t*>(low->data) + static_cast<size_t>(y) * low->stride;
        for (int32_t k = 0; k < samples; ++k) {
            o[k] = s[2 * k];
            h[k] = s[2 * k + 1];
        }
    }
}

// The inverse of splitToLoHi. Here the destination's type decides the channel count, so both
// planes must have been made with the same number of channels and at least the destination's size.
void combineLoHi(LMVIMAGE* destination, const LMVIMAGE* high, const LMVIMAGE* low) {
    const PixelLayout l = layoutOf(destination->format);
    if (!l.is16) return;
    const int32_t samples = destination->width * l.channels;
    for (int32_t y = 0; y < destination->height; ++y) {
        uint8_t* d =
            static_cast<uint8_t*>(destination->data) + static_cast<size_t>(y) * destination->stride;
        const uint8_t* h =
            static_cast<const uint8_t*>(high->data) + static_cast<size_t>(y) * high->stride;
        const uint8_t* o =
            static_cast<const uint8_t*>(low->data) + static_cast<size_t>(y) * low->stride;
        for (int32_t k = 0; k < samples; ++k) {
            d[2 * k] = o[k];
            d[2 * k + 1] = h[k];
        }
    }
}

int LMV_Resize(const LMVIMAGE* source, LMVIMAGE* destination) {
    if (!source || !destination || !source->data || !destination->data) return LMV_ERR_IMAGE;
    // The output is either of the source's own type or RGB8; no other conversion is offered.
    if (destination->format != LMV_FMT_RGB8 && destination->format != source->format)
        return LMV_ERR_FORMAT;
    if (destination->height <= 0 || destination->width <= 0) return LMV_ERR_FORMAT;
    // Pointers were tested above, so what checkImage can still reject is size, stride or total
    // bytes, all reported as a format error.
    if (checkImage(source) != LMV_OK || checkImage(destination) != LMV_OK) return LMV_ERR_FORMAT;

    const PixelLayout l = layoutOf(source->format);
    const int32_t c = l.channels;
    const bool sameType = destination->format == source->format;
    if (!l.is16) {
        if (sameType) return resize8Status(source, destination, l.mode);
        LMVIMAGE temp;
        // Resizes in the source's own type first and converts afterwards. The temporary picture
        // keeps the source's type so that toRGB8 still knows the channel order and whether there
        // is alpha to drop.
        Buffer tb = newPlane(destination->width, destination->height, c, &temp, source->format);
        if (!tb) return LMV_ERR_NO_MEMORY;
        const int32_t status = resize8Status(source, &temp, l.mode);
        if (status != LMV_OK) return status;
        toRGB8(&temp, destination);
        return LMV_OK;
    }

    LMVIMAGE high, low;
    // These planes hold one byte per sample although they are labelled with the 16-bit type. The
    // resize works from the mode and the stride and does not look at the label.
    Buffer hb = newPlane(source->width, source->height, c, &high, source->format);
    Buffer lb = newPlane(source->width, source->height, c, &low, source->format);
    if (!hb || !lb) return LMV_ERR_NO_MEMORY;
    splitToLoHi(source, &high, &low);
    LMVIMAGE highOut;
    Buffer hob = newPlane(destination->width, destination->height, c, &highOut, source->format);
    if (!hob) return LMV_ERR_NO_MEMORY;
    int32_t status = resize8Status(&high, &highOut, l.mode);
    if (status != LMV_OK) return status;
    // RGB8 output keeps just the high byte of each sample, so the low plane need not be resized.
    if (!sameType) {
        // The label has to become the 8-bit type before the conversion: under the 16-bit one,
        // toRGB8 would step two bytes per sample and read beyond the plane.
        highOut.format = eightBitTypeOf(source->format);
        toRGB8(&highOut, destination);
        return LMV_OK;
    }
    LMVIMAGE lowOut;
    Buffer lob = newPlane(destination->width, destination->height, c, &lowOut, source->format);
    if (!lob) return LMV_ERR_NO_MEMORY;
    status = resize8Status(&low, &lowOut, l.mode);
    if (status != LMV_OK) return status;
    // The destination is written only now, after both planes were resized, so a failure before
    // this leaves its pixels as they were.
    combineLoHi(destination, &highOut, &lowOut);
    return LMV_OK;
}

int LMV_Sharpen(LMVIMAGE* image, int percent, int threshold, float radius) {
    if (!image || !image->data) return LMV_ERR_IMAGE;
    if (image->height == 0 || image->width == 0) return LMV_ERR_FORMAT;
    if (checkImage(image) != LMV_OK) return LMV_ERR_FORMAT;
    // The comparison with zero does not catch NaN, hence the separate test for a finite radius.
    if (!std::isfinite(radius) || radius < 0.0f) return LMV_ERR_PROFILE;
    const PixelLayout l = layoutOf(image->format);
    if (!l.is16) {
        // Sharpened where the pixels are: the kit's rows are plain copies of the image's.
        KitImage in = kitView(image, l.mode);
        return kitUnsharpMask(&in, &in, radius, percent, threshold) ? LMV_OK : LMV_ERR_NO_MEMORY;
    }
    LMVIMAGE high, low;
    Buffer hb = newPlane(image->width, image->height, l.channels, &high, image->format);
    Buffer lb = newPlane(image->width, image->height, l.channels, &low, image->format);
    if (!hb || !lb) return LMV_ERR_NO_MEMORY;
    // For 16-bit pixels the unsharp mask is computed here: both byte planes are blurred, put
    // together again as the blurred sample, and the original's distance from it is amplified. The
    // image itself stays unchanged until both blurs have succeeded.
    splitToLoHi(image, &high, &low);
    if (!gaussianBlur8(&high, l.mode, radius) || !gaussianBlur8(&low, l.mode, radius))
        return LMV_ERR_NO_MEMORY;
    const int32_t samples = image->width * l.channels;
    for (int32_t y = 0; y < image->height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(image->data) + static_cast<size_t>(y) * image->stride;
        const uint8_t* h = hb.get() + static_cast<size_t>(y) * high.stride;
        const uint8_t* o = lb.get() + static_cast<size_t>(y) * low.stride;
        for (int32_t k = 0; k < samples; ++k) {
            const int32_t sample = row[2 * k] | (row[2 * k + 1] << 8);
            const int32_t diff = sample - (h[k] * 256 + o[k]);
            // Samples whose distance does not exceed the threshold are left alone. The threshold
            // is widened before it is negated because the smallest int has no positive
            // counterpart.
            if (diff > threshold || diff < -static_cast<int64_t>(threshold)) {
                // With sample 1000, blurred value 900, percent 150 and threshold 10 the difference
                // is 100 and the result 1150, stored as bytes 0x7E and 0x04. The product needs 64
                // bits, as a large percent would overflow an int; the result is then held within 0
                // to 65535.
                int64_t v = sample + static_cast<int64_t>(diff) * percent / 100;
                v = v < 0 ? 0 : (v > 65535 ? 65535 : v);
                row[2 * k] = static_cast<uint8_t>(v & 0xFF);
                row[2 * k + 1] = static_cast<uint8_t>(v >> 8);
            }
        }
    }
    return LMV_OK;
}

// Turns the picture in place by an EXIF orientation from 2 to 8. Orientation 1 and values out of
// range succeed without a change, even for 16-bit pixels, because that exit comes before the test
// of the pixel type.
int LMV_TransposeExif(LMVIMAGE* image, int orientation) {
    if (!image || !image->data) return LMV_ERR_IMAGE;
    if (image->height == 0 || image->width == 0) return LMV_ERR_FORMAT;
    const int32_t o = orientation < 0 ? -orientation : orientation;
    if (orientation == INT32_MIN || o < 2 || o > 8) return LMV_OK;
    const char* mode;
    int32_t bpp;
    switch (image->format) {
        case LMV_FMT_BGR8:
        case LMV_FMT_RGB8:
            mode = "RGB";
            bpp = 3;
            break;
        case LMV_FMT_RGBA8:
        case LMV_FMT_BGRA8:
            mode = "RGBa";
            bpp = 4;
            break;
        default:
            return LMV_ERR_FORMAT;
    }
    if (checkImage(image) != LMV_OK) return LMV_ERR_FORMAT;
    // A negative orientation asks for the inverse turn.
    const ExifOrientation stored = ExifOrientation::of(o);
    // Orientations 6 and 8 undo each other and the rest undo themselves, so -6 turns the picture
    // like 8.
    const ExifOrientation turn = orientation < 0 ? stored.inverse() : stored;
    const bool swaps = turn.swap;
    // The pixels are copied out first, since the result is written back over the same memory.
    KitPtr in = load(image, mode);
    if (!in) return LMV_ERR_NO_MEMORY;
    KitPtr out(swaps ? kitNew(mode, image->height, image->width)
                     : kitNew(mode, image->width, image->height));
    if (!out) return LMV_ERR_NO_MEMORY;
    KitImage* done;
    // Without a swap of sides at least one flip is set, because orientation 1 has already
    // returned. No vertical flip therefore means a left-right flip alone.
    if (!turn.swap)
        done = !turn.flipY  ? kitFlipLeftRight(out.get(), in.get())
               : turn.flipX ? kitRotate180(out.get(), in.get())
                            : kitFlipTopBottom(out.get(), in.get());
    else if (turn.flipX == turn.flipY)
        done = turn.flipX ? kitTransverse(out.get(), in.get()) : kitTranspose(out.get(), in.get());
    else
        done = turn.flipY ? kitRotate270(out.get(), in.get()) : kitRotate90(out.get(), in.get());
    if (!done) return LMV_ERR_NO_MEMORY;
    if (swaps) {
        std::swap(image->width, image->height);
        // The turned rows are packed tightly, so they fit the existing memory: 100 x 50 RGB pixels
        // with stride 304 occupy 15200 bytes, and turned to 50 x 100 with stride 150 they take
        // 15000. The caller must read the new sides and stride from the record.
        image->stride = bpp * image->width;
    }
    RGBFromImaging(image, out.get(), mode);
    return LMV_OK;
}

// Copies no pixels: the destination becomes a centred window into the source's memory with the
// source's stride, so it is valid only as long as the source's pixels are. Unusable sizes give a
// window over the whole picture.
void LMV_CropToFill(const LMVIMAGE* source, LMVIMAGE* destination, int* targetWidth,
                    int* targetHeight) {
    if (!source || !destination) return;
    *destination = *source;
    if (!targetWidth || !targetHeight || *targetWidth <= 0 || *targetHeight <= 0 ||
        source->width <= 0 || source->height <= 0)
        return;
    const double s = static_cast<double>(source->width) / source->height;
    double t = static_cast<double>(*targetWidth) / *targetHeight;
    // A portrait target for a landscape picture, or the reverse, is turned round, and the caller
    // sees the swapped sides. A source of 6000 x 4000 with target 1000 x 1500 continues with 1500
    // x 1000. Square shapes never cause a swap.
    if ((s < 1.0 && t > 1.0) || (s > 1.0 && t < 1.0)) {
        std::swap(*targetWidth, *targetHeight);
        t = 1.0 / t;
    }
    int32_t offX = 0, offY = 0;
    // A target wider in shape than the source cuts rows, otherwise columns go. From 4000 x 3000, a
    // 2:1 target keeps 2000 rows starting at row 500, and a 1:1 target keeps 3000 columns starting
    // at column 500.
    if (t > s) {
        destination->height = static_cast<int32_t>(source->width / t);
        offY = (source->height - destination->height) / 2;
    } else {
        destination->width = static_cast<int32_t>(t * source->height);
        offX = (source->width - destination->width) / 2;
    }
    const PixelLayout l = layoutOf(source->format);
    destination->data = static_cast<uint8_t*>(source->data) +
                        static_cast<ptrdiff_t>(offY) * source->stride +
                        static_cast<ptrdiff_t>(offX) * l.bytesPerPixel();
}

// Takes the median of each colour channel from a grid of samples, using the high byte alone for
// 16-bit pixels, so results lie within 0 to 255. An unusable image yields zeros.
void calcMedianColor(const LMVIMAGE* image, float* first, float* second, float* third) {
    float medians[3] = {0.0f, 0.0f, 0.0f};
    if (image && image->data && image->width > 0 && image->height > 0) {
        const PixelLayout l = layoutOf(image->format);
        const int32_t bpp = l.bytesPerPixel();
        const int32_t hi = l.is16 ? 1 : 0, step = l.is16 ? 2 : 1;
        // 100 rows by 100 pixels; a side under 100 is sampled pixel by pixel.
        const int32_t rows = std::min(100, image->height), cols = std::min(100, image->width);
        // The division rounds down, so the grid stays inside the picture: with 4050 rows the step
        // is 40 and the last row read is 3960.
        const int32_t rowStep = std::max(1, image->height / 100);
        const int32_t colStep = std::max(1, image->width / 100);
        uint32_t hist[3][256] = {};
        for (int32_t i = 0; i < rows; ++i) {
            const uint8_t* row = static_cast<const uint8_t*>(image->data) +
                                 static_cast<size_t>(i) * rowStep * image->stride;
            for (int32_t j = 0; j < cols; ++j) {
                const uint8_t* p = row + static_cast<size_t>(j) * colStep * bpp;
                for (int32_t ch = 0; ch < 3; ++ch) ++hist[ch][p[ch * step + hi]];
            }
        }
        // Rounded up, so the median is the smallest value at which at least half of the samples
        // are reached: 5000 of 10000, or 2 of 3.
        const uint32_t half = (static_cast<uint32_t>(rows) * cols + 1) / 2;
        for (int32_t ch = 0; ch < 3; ++ch) {
            uint32_t sum = 0;
            for (int32_t v = 0; v < 256; ++v) {
                sum += hist[ch][v];
                if (sum >= half) {
                    medians[ch] = static_cast<float>(v);
                    break;
                }
            }
        }
        // The histograms follow the stored order; the swap makes the results come out as red,
        // green, blue for BGR types too.
        if (l.bgr) std::swap(medians[0], medians[2]);
    }
    // Each result is optional; a null pointer skips it.
    if (first) *first = medians[0];
    if (second) *second = medians[1];
    if (third) *third = medians[2];
}

}  // extern "C"
