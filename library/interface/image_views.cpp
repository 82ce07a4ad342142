// Views of caller images for the engine.
#include "image_views.h"

bool pixelLayoutOf(int32_t format, PixelLayout* l) {
    int32_t is16, bgr, alpha;
    // Tested before the lookup; a refused format leaves *l unwritten.
    if (format < 0 || format > 7) return false;
    getPropertiesFromFormat(format, &is16, &bgr, &alpha);
    const int32_t sample = is16 ? 2 : 1;
    l->is16bit = is16;
    l->isBGR = bgr;
    l->hasAlpha = alpha;
    l->bytesPerPixel = sample * (alpha ? 4 : 3);
    // Offsets are in bytes: 16-bit BGR has red at 4, green at 2 and blue at 0.
    l->redOffset = (bgr ? 2 : 0) * sample;
    l->greenOffset = sample;
    l->blueOffset = (bgr ? 0 : 2) * sample;
    return true;
}

bool imageIsUsable(const LMVIMAGE* image) {
    PixelLayout l;
    if (!image || !image->data || !pixelLayoutOf(image->format, &l)) return false;
    if (image->width <= 0 || image->height <= 0) return false;
    // Compared in 64 bits so a huge width cannot overflow and pass. A negative stride fails too.
    return static_cast<int64_t>(image->stride) >=
           static_cast<int64_t>(image->width) * l.bytesPerPixel;
}

bool planarViewOf(const LMVIMAGE* image, LumoraImageTransfer* view) {
    PixelLayout l;
    if (!image || !pixelLayoutOf(image->format, &l)) return false;
    // The view points into the caller's pixels and owns nothing, so it lasts only as long as they
    // do. Data and size are not tested here, unlike in imageIsUsable.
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
