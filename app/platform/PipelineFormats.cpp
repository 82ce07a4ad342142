/*
 * Translates the pipeline's image description into the format codes and image structures used by
 * the libraries. Depth 0 means one byte per sample and depth 1 means two. Alpha has no field of
 * its own in the description and is derived from stride or pixel size. The structures built here
 * borrow the caller's pixels, which must outlive them.
 */
#include "PipelineFormats.h"

#include <cstring>

// Compares the stride with four samples per pixel: at depth 0 and width 100, a stride of 400 means
// alpha and 304 does not. Other depths never have alpha.
bool hasAlpha(const LumoraImageTransfer& image) {
    if (image.depth == 0)
        return image.stride >= image.width * 4;
    if (image.depth == 1)
        return image.stride >= image.width * 8;
    return false;
}

// Judges by the pixel alone, so row padding plays no part: at depth 1, 8 bytes make four samples
// and 6 make three.
bool hasAlphaByPixelSize(const LumoraImageTransfer& image) {
    const int sampleBytes = image.depth == 1 ? 2 : 1;
    return image.bytesPerPixel / sampleBytes >= 4;
}

int getLMFmt(const LumoraImageTransfer& image, bool isBGR) {
    if (image.depth != 0 && image.depth != 1)
        return isBGR ? LMV_FMT_BGR8 : LMV_FMT_RGB8;
    const bool alpha = hasAlpha(image);
    if (image.depth == 0) {
        if (alpha)
            return isBGR ? LMV_FMT_BGRA8 : LMV_FMT_RGBA8;
        return isBGR ? LMV_FMT_BGR8 : LMV_FMT_RGB8;
    }
    if (alpha)
        return isBGR ? LMV_FMT_BGRA16 : LMV_FMT_RGBA16;
    return isBGR ? LMV_FMT_BGR16 : LMV_FMT_RGB16;
}

// 16-bit pixels with alpha share one code for both channel orders; that BGR case is the one
// swapRBinBGRA16 rearranges.
int getReFmt(const LumoraImageTransfer& image, bool isBGR) {
    const bool is16 = image.depth == 1;
    const bool alpha = hasAlpha(image);
    if (!alpha)
        return is16 ? (isBGR ? 15 : 7) : (isBGR ? 2 : 5);
    return is16 ? 22 : (isBGR ? 3 : 21);
}

// Works in place and is its own inverse, so a second call restores the original order.
void swapRBinBGRA16(const LumoraImageTransfer& image, bool isBGR) {
    if (image.depth != 1 || !isBGR || !hasAlpha(image) || !image.red)
        return;
    for (int y = 0; y < image.height; ++y) {
        uint16_t* p = reinterpret_cast<uint16_t*>(image.red + static_cast<size_t>(y) * image.stride);
        for (int x = 0; x < image.width; ++x, p += 4) {
            const uint16_t t = p[0];
            p[0] = p[2];
            p[2] = t;
        }
    }
}

LumoraImageTransfer makeLumoraImageTransfer(uint8_t* pixels, int depth, int width, int height,
                                            int stride, int bytesPerPixel) {
    LumoraImageTransfer t;
    const int sampleBytes = depth == 1 ? 2 : 1;
    t.depth = depth;
    t.width = width;
    t.height = height;
    t.stride = stride;
    t.bytesPerPixel = bytesPerPixel;
    t.red = pixels;
    // The offsets are added only to a real pointer, so a null buffer gives three null channels.
    t.green = pixels ? pixels + sampleBytes : nullptr;
    t.blue = pixels ? pixels + 2 * sampleBytes : nullptr;
    return t;
}

LMVImageTransfer toPlatformTransfer(const LumoraImageTransfer& image) {
    LMVImageTransfer t;
    std::memset(&t, 0, sizeof t);
    const int sampleBytes = image.depth == 1 ? 2 : 1;
    t.format = image.depth;
    t.width = image.width;
    t.height = image.height;
    t.stride = image.stride;
    t.bytesPerPixel = image.bytesPerPixel;
    t.hasAlpha = hasAlpha(image);
    t.isBGR = false;
    t.data[0] = image.red;
    t.data[1] = image.red ? image.red + sampleBytes : nullptr;
    t.data[2] = image.red ? image.red + 2 * sampleBytes : nullptr;
    return t;
}

LMVIMAGE lmvImageOf(const LumoraImageTransfer& image, bool isBGR) {
    LMVIMAGE v;
    v.width = image.width;
    v.height = image.height;
    v.stride = image.stride;
    v.format = getLMFmt(image, isBGR);
    v.data = image.red;
    return v;
}
