// Views of caller images for the engine.
#include "image_views.h"

#include <cstdlib>
#include <cstring>

bool pixelLayoutOf(int32_t format, PixelLayout* l) {
    int32_t is16, bgr, alpha;
    if (format < 0 || format > 7) return false;
    getPropertiesFromFormat(format, &is16, &bgr, &alpha);
    const int32_t sample = is16 ? 2 : 1;
    l->is16bit = is16;
    l->isBGR = bgr;
    l->hasAlpha = alpha;
    l->bytesPerPixel = sample * (alpha ? 4 : 3);
    l->redOffset = (bgr ? 2 : 0) * sample;
    l->greenOffset = sample;
    l->blueOffset = (bgr ? 0 : 2) * sample;
    return true;
}

bool imageIsUsable(const LMVIMAGE* image) {
    PixelLayout l;
    if (!image || !image->data || !pixelLayoutOf(image->format, &l)) return false;
    if (image->width <= 0 || image->height <= 0) return false;
    return static_cast<int64_t>(image->stride) >=
           static_cast<int64_t>(image->width) * l.bytesPerPixel;
}

bool planarViewOf(const LMVIMAGE* image, LumoraImageTransfer* view) {
    PixelLayout l;
    if (!image || !pixelLayoutOf(image->format, &l)) return false;
    auto* base = static_cast<uint8_t*>(image->data);
    view->depth = l.is16bit ? 1 : 0;
    view->width = image->width;
    view->height = image->height;
    view->stride = image->stride;
    view->bytesPerPixel = l.bytesPerPixel;
    view->red = base + l.redOffset;
    view->green = base + l.greenOffset;
    view->blue = base + l.blueOffset;
    return true;
}

// 8-bit copy of a 16-bit image: the high byte of the first three samples of every pixel, rows
// padded to 4 bytes; the pixel type becomes the 8-bit form without alpha.
bool copyTo8Bit(const LMVIMAGE* image, LMVIMAGE* copy) {
    PixelLayout l{};
    pixelLayoutOf(image->format, &l);
    const int64_t stride = (static_cast<int64_t>(image->width) * 3 + 3) & ~int64_t{3};
    auto* out = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(stride) * image->height));
    if (!out) return false;
    const auto* in = static_cast<const uint8_t*>(image->data);
    for (int32_t y = 0; y < image->height; ++y) {
        const uint8_t* s = in + static_cast<int64_t>(y) * image->stride;
        uint8_t* d = out + y * stride;
        for (int32_t x = 0; x < image->width; ++x, s += l.bytesPerPixel, d += 3) {
            d[0] = s[1];
            d[1] = s[3];
            d[2] = s[5];
        }
        std::memset(d, 0, static_cast<size_t>(stride - static_cast<int64_t>(image->width) * 3));
    }
    copy->width = image->width;
    copy->height = image->height;
    copy->stride = static_cast<int32_t>(stride);
    copy->format = l.isBGR ? LMV_FMT_BGR8 : LMV_FMT_RGB8;
    copy->data = out;
    return true;
}
