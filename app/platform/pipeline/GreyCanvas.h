// Grey bitmaps for the mask builders: 8- or 16-bit one-sample images drawn in a y-up
// coordinate system with the origin at the lower left, images appearing upright.
#ifndef KESTRUM_GREYCANVAS_H
#define KESTRUM_GREYCANVAS_H

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <cstdint>

// A width x height grey image filled with an 8-bit value (scaled to 16 bits for a 16-bit
// image); a null image when a side is not positive or memory runs out.
QImage makeGreyCanvas(int width, int height, bool is16, int fill8);
// An 8-bit grey image holding a copy of a buffer's rows.
QImage greyCanvasFrom8(const uint8_t* data, int width, int height, int stride);
// The image's rows copied into a new packed buffer (malloc, the caller frees it); width bytes
// per row for 8 bits, 2 x width for 16. Null when memory runs out.
uint8_t* copyGreyCanvas(const QImage& image);

// A painter on a grey canvas whose user space has y pointing up and its origin at the lower
// left. `quality`: 0 or less low (no smoothing), 1 medium, 2 or more high.
class YUpPainter {
public:
    YUpPainter(QImage* canvas, int quality);
    ~YUpPainter();
    YUpPainter(const YUpPainter&) = delete;
    YUpPainter& operator=(const YUpPainter&) = delete;

    QPainter& painter() { return painter_; }
    // Draws an image stretched into a rectangle of user space, its first row at the top.
    void drawUpright(const QImage& image, const QRectF& rect);

private:
    QPainter painter_;
};

#endif
