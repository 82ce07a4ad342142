/*
 * Derives depth and alpha from an image's format and stride, then combines them with the caller's
 * channel order into codes for two libraries. Both code choosers and the channel swap rely on
 * is16Bit and hasAlpha, so they agree on the layout. A code from getLMFmt can go into toLMVImage,
 * and lmvFormatProperties takes it apart again.
 */
#include "PixelFormats.h"

#include <cstring>

bool is16Bit(const LMVImageTransfer& image) {
    return image.format == 1;
}

bool hasAlpha(const LMVImageTransfer& image) {
    // The 64-bit product keeps a large width from overflowing. At 100 pixels, a 16-bit row of 800
    // bytes has alpha and one of 600 has not.
    if (image.format == 1) return image.stride >= 8LL * image.width;
    if (image.format == 0) return image.stride >= 4LL * image.width;
    return false;
}

int getLMFmt(const LMVImageTransfer& image, bool isBGR) {
    const bool alpha = hasAlpha(image);
    if (is16Bit(image)) {
        if (alpha) return isBGR ? LMV_FMT_BGRA16 : LMV_FMT_RGBA16;
        return isBGR ? LMV_FMT_BGR16 : LMV_FMT_RGB16;
    }
    if (alpha) return isBGR ? LMV_FMT_BGRA8 : LMV_FMT_RGBA8;
    return isBGR ? LMV_FMT_BGR8 : LMV_FMT_RGB8;
}

unsigned getReFmt(const LMVImageTransfer& image, bool isBGR) {
    const bool alpha = hasAlpha(image);
    if (is16Bit(image)) {
        // The code is the same for either channel order; swapRBinBGRA16 reorders the pixels in
        // just this case when isBGR is set.
        if (alpha) return 22;
        return isBGR ? 15 : 7;
    }
    if (alpha) return isBGR ? 3 : 21;
    return isBGR ? 2 : 5;
}

void swapRBinBGRA16(const LMVImageTransfer& image, bool isBGR) {
    if (!isBGR || !is16Bit(image) || !hasAlpha(image) || !image.data[0]) return;
    for (int y = 0; y < image.height; ++y) {
        uint8_t* p = image.data[0] + static_cast<size_t>(y) * image.stride;
        for (int x = 0; x < image.width; ++x, p += 8) {
            // memcpy works without 2-byte alignment of the row. A second call restores the old
            // order.
            uint16_t first, third;
            std::memcpy(&first, p, 2);
            std::memcpy(&third, p + 4, 2);
            std::memcpy(p, &third, 2);
            std::memcpy(p + 4, &first, 2);
        }
    }
}

// Shares the pixels without copying them, so they must outlive the result.
LMVIMAGE toLMVImage(const LMVImageTransfer& image, int format) {
    LMVIMAGE out;
    out.width = image.width;
    out.height = image.height;
    out.stride = image.stride;
    out.format = format;
    out.data = image.data[0];
    return out;
}

void lmvFormatProperties(int format, bool* is16bit, bool* isBGR, bool* alpha) {
    *is16bit = format == LMV_FMT_BGR16 || format == LMV_FMT_BGRA16 || format == LMV_FMT_RGB16 ||
               format == LMV_FMT_RGBA16;
    *isBGR = format == LMV_FMT_BGR8 || format == LMV_FMT_BGR16 || format == LMV_FMT_BGRA16 ||
             format == LMV_FMT_BGRA8;
    *alpha = format == LMV_FMT_RGBA8 || format == LMV_FMT_BGRA16 || format == LMV_FMT_BGRA8 ||
             format == LMV_FMT_RGBA16;
}
