/*
 * Creates grey QImages of 8 or 16 bits, moves grey rows between them and plain buffers, and sets
 * up a painter whose y axis points up. Copies go row by row because QImage may pad its scan lines.
 */
#include "GreyCanvas.h"

#include <cstdlib>
#include <cstring>

QImage makeGreyCanvas(int width, int height, bool is16, int fill8) {
    if (width <= 0 || height <= 0) return QImage();
    QImage image(width, height, is16 ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
    if (image.isNull()) return image;
    const int v = fill8 < 0 ? 0 : (fill8 > 255 ? 255 : fill8);
    if (is16) {
        // Multiplying by 257 maps 0..255 exactly onto 0..65535; 128 becomes 32896.
        const quint16 value = static_cast<quint16>(v * 257);
        for (int y = 0; y < height; ++y) {
            quint16* row = reinterpret_cast<quint16*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) row[x] = value;
        }
    } else {
        for (int y = 0; y < height; ++y)
            std::memset(image.scanLine(y), v, static_cast<size_t>(width));
    }
    return image;
}

// stride is in bytes and may exceed width.
QImage greyCanvasFrom8(const uint8_t* data, int width, int height, int stride) {
    QImage image = makeGreyCanvas(width, height, false, 0);
    if (image.isNull() || !data) return QImage();
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), data + static_cast<size_t>(y) * stride,
                    static_cast<size_t>(width));
    return image;
}

// The result is packed without row padding, and the caller frees it.
uint8_t* copyGreyCanvas(const QImage& image) {
    if (image.isNull()) return nullptr;
    const size_t rowBytes =
        static_cast<size_t>(image.width()) * (image.format() == QImage::Format_Grayscale16 ? 2 : 1);
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(rowBytes * image.height()));
    if (!buffer) return nullptr;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(buffer + rowBytes * y, image.constScanLine(y), rowBytes);
    return buffer;
}

YUpPainter::YUpPainter(QImage* canvas, int quality) : painter_(canvas) {
    painter_.setRenderHint(QPainter::Antialiasing, quality >= 1);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, quality >= 1);
    // The translation must come before the flip. On a canvas 100 high, y = 30 then lands on 100 -
    // 30 = 70.
    painter_.translate(0, canvas->height());
    painter_.scale(1, -1);
}

YUpPainter::~YUpPainter() {
    painter_.end();
}

// A second flip cancels the painter's own, so the image is not upside down. The origin moves to
// the rectangle's upper edge, y + height, and save and restore keep the y-up axes for later
// drawing.
void YUpPainter::drawUpright(const QImage& image, const QRectF& rect) {
    painter_.save();
    painter_.translate(rect.x(), rect.y() + rect.height());
    painter_.scale(1, -1);
    painter_.drawImage(QRectF(0, 0, rect.width(), rect.height()), image);
    painter_.restore();
}
