/*
 * Converts between the descriptions of one pixel buffer that the pipeline, the platform and the
 * correction library use. Most format questions pass through toPlatformTransfer, which rebuilds
 * the description as the platform's record and hands it to the overload of the same name for that
 * type. Pixels are not copied: the records point into the caller's buffer, so they must not
 * outlive it.
 */
#include "PipelineFormats.h"

#include <cstring>

#include "PixelFormats.h"

LMVImageTransfer toPlatformTransfer(const LumoraImageTransfer& image) {
    LMVImageTransfer t;
    std::memset(&t, 0, sizeof t);
    // Channel offsets are in bytes: with depth 1 the second and third channels start at red + 2
    // and red + 4, otherwise at red + 1 and red + 2.
    const int sampleBytes = image.depth == 1 ? 2 : 1;
    t.format = image.depth;
    t.width = image.width;
    t.height = image.height;
    t.stride = image.stride;
    t.bytesPerPixel = image.bytesPerPixel;
    t.isBGR = false;
    t.data[0] = image.red;
    t.data[1] = image.red ? image.red + sampleBytes : nullptr;
    t.data[2] = image.red ? image.red + 2 * sampleBytes : nullptr;
    // Resolves to the overload for the platform record, so there is no recursion; it must come
    // after the fields above are filled.
    t.hasAlpha = hasAlpha(t);
    return t;
}

bool hasAlpha(const LumoraImageTransfer& image) {
    return toPlatformTransfer(image).hasAlpha;
}

bool hasAlphaByPixelSize(const LumoraImageTransfer& image) {
    const int sampleBytes = image.depth == 1 ? 2 : 1;
    // Ignores the stride: 8 bytes at depth 1 give 4 and true, 6 bytes give 3 and false.
    return image.bytesPerPixel / sampleBytes >= 4;
}

int getLMFmt(const LumoraImageTransfer& image, bool isBGR) {
    if (image.depth != 0 && image.depth != 1) return isBGR ? LMV_FMT_BGR8 : LMV_FMT_RGB8;
    return getLMFmt(toPlatformTransfer(image), isBGR);
}

int getReFmt(const LumoraImageTransfer& image, bool isBGR) {
    return static_cast<int>(getReFmt(toPlatformTransfer(image), isBGR));
}

void swapRBinBGRA16(const LumoraImageTransfer& image, bool isBGR) {
    swapRBinBGRA16(toPlatformTransfer(image), isBGR);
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
    t.green = pixels ? pixels + sampleBytes : nullptr;
    t.blue = pixels ? pixels + 2 * sampleBytes : nullptr;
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

LMVImageTransfer maskTransfer(uint8_t* pixels, int width, int height, int stride, bool is16) {
    LMVImageTransfer t;
    // Leaves the second and third channel pointers null and hasAlpha false.
    std::memset(&t, 0, sizeof t);
    t.format = is16 ? 1 : 0;
    t.width = width;
    t.height = height;
    t.stride = stride;
    t.bytesPerPixel = is16 ? 2 : 1;
    t.data[0] = pixels;
    return t;
}
