/*
 * Turns a mask's shape into a weight map and mixes one image into another by such weights.
 * allocMask runs the three stages in order, primitive, unit canvas and full mask, freeing each
 * buffer once the next stage has read it; the scale reported by the first stage has to reach the
 * second, which undoes the shrinking. blendWithMask feeds the result to DoBlend, which checks that
 * the records fit and then splits the rows into jobs that end in blendRows. Weights and their
 * inversion must agree between the two halves, since transparency is worked into the mask before
 * the blend inverts it. drawBezierCurve uses the same grey canvases to read a drawn curve back as
 * a table.
 */
#include "LayerMasks.h"

#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "CropGeometry.h"
#include "GreyCanvas.h"
#include "PlatformNumeric.h"
#include "engine/thread_bank.h"

namespace {

// Canvases are at most this many times the primitive's side, whatever the aspect or the shape.
const int kMaxCanvasFactor = 16;

// Floors before truncating so that negative values go down as well: -0.5 becomes -1, where
// truncation alone would give 0.
int floorToInt(double v) {
    return truncToInt(std::floor(v));
}

int clampInt(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// A canvas side from a computed length: at least 1, at most the cap; NaN gives `fallback`.
int canvasSide(double length, int N) {
    if (std::isnan(length)) return N;
    return clampInt(floorToInt(length), 1, kMaxCanvasFactor * N);
}

// Aspect kept finite and positive, within the canvas cap.
float saneAspect(float aspect) {
    // The negated comparison also catches NaN. An aspect of 40 becomes 16 and one of 0.01 becomes
    // 1/16, so the canvas sides derived from it stay within kMaxCanvasFactor * N.
    if (!(aspect > 0) || !std::isfinite(aspect)) return 1.0f;
    const float cap = static_cast<float>(kMaxCanvasFactor);
    return std::min(std::max(aspect, 1.0f / cap), cap);
}

// Asks for at least one byte, because malloc(0) may return null and callers take null as a
// failure.
uint8_t* allocFilled(size_t bytes, int value) {
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    if (buffer) std::memset(buffer, value, bytes);
    return buffer;
}

// Draws a true circle on a canvas lengthened along the shorter axis, then squeezes it to N x N to
// get the ellipse. With N = 1024, w = 0.5 and h = 0.25 the canvas has 2048 rows and L is 256;
// squeezing halves the vertical radius to 128, which is h * N / 2. The inside is 0 and the outside
// 255.
void drawRadial(uint8_t* out, int N, float w, float h, float f) {
    // A zero side would stretch the canvas without bound: keep at least one pixel.
    const float minSide = 1.0f / N;
    // Written as a negation so that NaN is replaced too.
    if (!(w >= minSide)) w = minSide;
    if (!(h >= minSide)) h = minSide;
    int rows = N, cols = N;
    double L;
    if (w == h) {
        L = N * static_cast<double>(w) / 2;
    } else if (h < w) {
        rows = canvasSide(N * static_cast<double>(w) / h, N);
        L = N * static_cast<double>(w) / 2;
    } else {
        cols = canvasSide(N * static_cast<double>(h) / w, N);
        L = N * static_cast<double>(h) / 2;
    }
    uint8_t* canvas = out;
    if (rows != N || cols != N) {
        canvas = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(rows) * cols));
        if (!canvas) return;  // the primitive stays without effect
    }
    // The ramp runs from r0, where the value is 0, out to L, where it is 255. With L = 256 and f =
    // 0.5, r0 is 128 and a distance of 192 gives floor(255 - 64 * 255 / 128) = 127. With f = 0, r0
    // equals L and one of the first two branches takes each pixel, so the division by L - r0 is
    // not reached.
    const double r0 = (1 - static_cast<double>(f)) * L;
    const int ci = rows / 2, cj = cols / 2;
    for (int i = 0; i < rows; ++i) {
        uint8_t* row = canvas + static_cast<size_t>(i) * cols;
        for (int j = 0; j < cols; ++j) {
            const double d = std::sqrt(double(i - ci) * (i - ci) + double(j - cj) * (j - cj));
            int v;
            if (d >= L)
                v = 255;
            else if (d <= r0)
                v = 0;
            else
                v = floorToInt(255 - (L - d) * 255 / (L - r0));
            row[j] = static_cast<uint8_t>(clampInt(v, 0, 255));
        }
    }
    if (canvas != out) {
        resizeToUnitMask(out, canvas, cols, rows, N);
        std::free(canvas);
    }
}

void fillRow(uint8_t* out, int N, int row, int value) {
    std::memset(out + static_cast<size_t>(row) * N, clampInt(value, 0, 255),
                static_cast<size_t>(N));
}

// Rows above g keep the 255 the buffer was filled with; from g the value falls to 0 over k rows.
// With N = 1024, h = 0.25 and f = 0.125, g is 256 and k is 128: row 256 holds 255, row 320 holds
// 127 and rows from 384 on hold 0. When k is 0 the ramp expression is not evaluated, so nothing
// divides by zero.
void drawTop(uint8_t* out, int N, float h, float f) {
    const int g = clampInt(floorToInt((0.5 - h) * N), 0, N - 1);
    const int k = clampInt(floorToInt(static_cast<double>(N) * f), 0, N - 1 - g);
    for (int i = g; i < N; ++i)
        fillRow(out, N, i, i < g + k ? floorToInt(255 - double(i - g) * 255 / k) : 0);
}

// The counterpart of drawTop: 0 down to row e - k, a rise over k rows, and the prefilled 255 from
// row e on. With N = 1024, h = 0.25 and f = 0.125, e is 768, the ramp starts at row 640 and row
// 704 holds 127. Limiting k to e keeps the start of the ramp from going above the first row.
void drawBottom(uint8_t* out, int N, float h, float f) {
    const int e = clampInt(floorToInt((static_cast<double>(h) + 0.5) * N), 0, N - 1);
    const int k = std::min(e, std::max(0, floorToInt(static_cast<double>(N) * f)));
    for (int i = 0; i < e; ++i)
        fillRow(out, N, i, i < e - k ? 0 : floorToInt(double(i - (e - k)) * 255 / k));
}

// Draws on a canvas with the image's aspect so that corner arcs are circular there; the squeeze to
// N x N distorts them, and allocUnitMask stretches them back by the same aspect. An aspect of 2
// with N = 1024 gives a 2048 x 1024 canvas. If the canvas cannot be allocated, the output keeps
// its prefilled 255.
void drawRoundRect(uint8_t* out, int N, float aspect, float w, float h, float r, float f) {
    int B = N, H = N;
    if (aspect > 1)
        B = canvasSide(N * static_cast<double>(aspect), N);
    else
        H = canvasSide(N / static_cast<double>(aspect), N);
    uint8_t* canvas = allocFilled(static_cast<size_t>(B) * H, 255);
    if (!canvas) return;
    const int left = clampInt(floorToInt((0.5 - w / 2.0) * B), 0, B);
    const int right = clampInt(floorToInt((0.5 + w / 2.0) * B), 0, B);
    const int top = clampInt(floorToInt((0.5 - h / 2.0) * H), 0, H);
    const int bottom = clampInt(floorToInt((0.5 + h / 2.0) * H), 0, H);
    if (top < bottom && left < right) {
        // The feather and the radius are both fractions of the canvas width B. Capping the feather
        // at half the shorter side keeps the ramps of opposite edges from overlapping.
        const int t = std::min({(right - left) / 2, (bottom - top) / 2,
                                std::max(0, floorToInt(static_cast<double>(f) * B))});
        const double rho = std::max(0.0, static_cast<double>(r) * B);
        const double rho0 = rho - t;
        auto ramp = [t](double distance) {
            return distance < t ? floorToInt(255 - distance * 255 / t) : 0;
        };
        for (int i = top; i < bottom; ++i) {
            uint8_t* row = canvas + static_cast<size_t>(i) * B;
            for (int j = left; j < right; ++j) {
                const bool nearLeft = j < left + rho, nearRight = j >= right - rho;
                const bool nearTop = i < top + rho, nearBottom = i >= bottom - rho;
                int v;
                // In a corner the value follows the distance from the arc's centre: with rho = 100
                // and t = 40, a distance of 80 gives floor(255 - 20 * 255 / 40) = 127. Elsewhere
                // the largest of the four edge ramps wins, which is that of the nearest edge. With
                // t = 0 rho0 equals rho, so the corner division is not reached.
                if ((nearLeft || nearRight) && (nearTop || nearBottom)) {
                    const double cx = nearLeft ? left + rho : right - rho;
                    const double cy = nearTop ? top + rho : bottom - rho;
                    const double d = std::hypot(j - cx, i - cy);
                    if (d >= rho)
                        v = 255;
                    else if (d <= rho0)
                        v = 0;
                    else
                        v = floorToInt(255 - (rho - d) * 255 / t);
                } else {
                    v = std::max(
                        {ramp(i - top), ramp(bottom - 1 - i), ramp(j - left), ramp(right - 1 - j)});
                }
                row[j] = static_cast<uint8_t>(clampInt(v, 0, 255));
            }
        }
    }
    resizeToUnitMask(out, canvas, B, H, N);
    std::free(canvas);
}

struct BlendJob {
    const LMVImageTransfer* source;
    const LMVImageTransfer* destination;
    const LMVImageTransfer* mask;
    bool invert;
    // The source's share out of 65535; the destination gets the rest.
    uint16_t fixedWeight;  // without a mask
    int first;
    int count;
};

template <typename Sample>
void blendRows(const BlendJob& job) {
    const LMVImageTransfer& src = *job.source;
    const LMVImageTransfer& dst = *job.destination;
    const bool is16 = sizeof(Sample) == 2;
    // A pixel larger than three samples is stepped over as four. Only the first three are blended,
    // so the destination keeps its own fourth sample.
    const int step = dst.bytesPerPixel > (is16 ? 6 : 3) ? 4 : 3;
    // Where source and destination both hold an 8-bit value v, the weighted sum is 65535 * v.
    // Adding 255 makes it 65536 * v + (255 - v), so the shift returns exactly v; without it such
    // pixels would darken by one.
    const uint32_t round = is16 ? 0 : 255;
    for (int y = job.first; y < job.first + job.count; ++y) {
        const Sample* s =
            reinterpret_cast<const Sample*>(src.data[0] + static_cast<size_t>(y) * src.stride);
        Sample* d = reinterpret_cast<Sample*>(dst.data[0] + static_cast<size_t>(y) * dst.stride);
        const uint8_t* m8 = nullptr;
        const uint16_t* m16 = nullptr;
        if (job.mask) {
            const uint8_t* row = job.mask->data[0] + static_cast<size_t>(y) * job.mask->stride;
            if (job.mask->format == 1)
                m16 = reinterpret_cast<const uint16_t*>(row);
            else
                m8 = row;
        }
        for (int x = 0; x < dst.width; ++x, s += step, d += step) {
            uint32_t w = job.fixedWeight;
            // An 8-bit mask value is multiplied by 256, so 128 weighs 32768. XOR with 65535 equals
            // subtracting from 65535 in this range: inverted, 128 weighs 32767 and 0 weighs the
            // full 65535.
            if (m16)
                w = job.invert ? 65535u - m16[x] : m16[x];
            else if (m8)
                w = job.invert ? (uint32_t(m8[x]) * 256u) ^ 65535u : uint32_t(m8[x]) * 256u;
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<Sample>(
                    (uint64_t(w) * s[c] + uint64_t(65535u - w) * d[c] + round) >> 16);
        }
    }
}

// The destination's format picks the sample type for both images, which relies on DoBlend having
// checked that their layouts are the same.
void* blendThread(void* argument) {
    const BlendJob& job = *static_cast<const BlendJob*>(argument);
    if (job.destination->format == 1)
        blendRows<uint16_t>(job);
    else
        blendRows<uint8_t>(job);
    return nullptr;
}

bool sameLayout(const LMVImageTransfer& a, const LMVImageTransfer& b) {
    return a.format == b.format && a.width == b.width && a.height == b.height &&
           a.stride == b.stride && a.bytesPerPixel == b.bytesPerPixel;
}

}  // namespace

// Writes the destination only after both canvases exist, so bad sizes or a lack of memory leave
// its contents as they were.
void resizeToUnitMask(uint8_t* destination, const uint8_t* source, int srcWidth, int srcHeight,
                      int N) {
    if (!destination || !source || srcWidth <= 0 || srcHeight <= 0 || N <= 0) return;
    QImage src = greyCanvasFrom8(source, srcWidth, srcHeight, srcWidth);
    QImage dst = makeGreyCanvas(N, N, false, 255);
    if (src.isNull() || dst.isNull()) return;
    {
        // The inner scope destroys the painter, and so ends painting, before the pixels are read.
        YUpPainter painter(&dst, 2);
        painter.painter().setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawUpright(src, QRectF(0, 0, N, N));
    }
    // Copied row by row because QImage may pad its scan lines, while the destination is packed.
    for (int y = 0; y < N; ++y)
        std::memcpy(destination + static_cast<size_t>(y) * N, dst.constScanLine(y),
                    static_cast<size_t>(N));
}

// Starts from a buffer of 255 that the shape functions draw into, so an unknown type or a shape
// whose canvas could not be allocated yields an even mask. The caller's record is not changed: the
// shrinking below works on a copy.
uint8_t* allocPrimitiveMask(const LMVMask* mask, float aspect, float* scale, int N) {
    if (!mask || N <= 0 || N > 8192) return nullptr;
    const size_t bytes = static_cast<size_t>(N) * N;
    uint8_t* out = allocFilled(bytes, 255);
    if (!out) return nullptr;
    aspect = saneAspect(aspect);
    LMVMask m = *mask;
    // Shrinks the shape so that it leaves a border inside the primitive. A radial mask of width
    // 1.2 and height 0.8 gives c = 1.8, so its width becomes 2/3 of N with a sixth free on each
    // side. For top and bottom masks c is at least 1.5. The factor is handed out through `scale`,
    // and allocUnitMask enlarges by it again.
    float c = (m.type == MASK_RADIAL || m.type == MASK_ROUNDRECT)
                  ? 1.5f * std::max(m.width, m.height)
                  : 1.5f * std::max(aspect, 1.0f / aspect);
    if (c > 1 && std::isfinite(c)) {
        m.width /= c;
        m.height /= c;
        m.radius /= c;
        m.feather /= c;
    } else {
        c = 1;
    }
    if (scale) *scale = c;
    switch (m.type) {
        case MASK_RADIAL:
            drawRadial(out, N, m.width, m.height, m.feather);
            break;
        case MASK_TOP:
            drawTop(out, N, m.height, m.feather);
            break;
        case MASK_BOTTOM:
            drawBottom(out, N, m.height, m.feather);
            break;
        case MASK_ROUNDRECT:
            drawRoundRect(out, N, aspect, m.width, m.height, m.radius, m.feather);
            break;
        default:
            break;
    }
    // Transparency has to weaken the effect whichever end of the range means full effect. When the
    // blend will invert the mask, 0 is the strong end and values move towards 255: with q = 0.5, 0
    // becomes 127. Otherwise they move towards 0, and 255 becomes 127. The rule for `inv` must
    // match the one in blendWithMask, radial masks being the reversed case.
    const float q = std::max(0.0f, 1.0f - mask->transparency);
    const bool inv = (mask->type == MASK_RADIAL) ? !mask->invert : mask->invert;
    if (q < 1) {
        for (size_t k = 0; k < bytes; ++k) {
            const int v = out[k];
            out[k] = static_cast<uint8_t>(
                clampInt(inv ? floorToInt(255 - (255 - v) * static_cast<double>(q))
                             : floorToInt(v * static_cast<double>(q)),
                         0, 255));
        }
    }
    return out;
}

uint8_t* allocUnitMask(const LMVMask* mask, const uint8_t* primitive, float aspect, float scale,
                       const LMVCropSettings* crop, int* width, int* height, int N, int quality) {
    if (!mask || !primitive || N <= 0) return nullptr;
    aspect = saneAspect(aspect);
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    int W = N, H = N;
    if (aspect > 1)
        W = canvasSide(N * static_cast<double>(aspect), N);
    else
        H = canvasSide(N / static_cast<double>(aspect), N);
    // The fill shows wherever the drawn primitive does not reach. For an inverted radial mask it
    // must equal the primitive's outer value after transparency, or an edge would appear: a
    // transparency of 0.25 gives floor(0.75 * 255) = 191 in both.
    int fill = 255;
    if (mask->type == MASK_BOTTOM)
        fill = 0;
    else if (mask->type == MASK_RADIAL && mask->invert)
        fill = clampInt(floorToInt((1 - static_cast<double>(mask->transparency)) * 255), 0, 255);
    QImage canvas = makeGreyCanvas(W, H, false, fill);
    QImage prim = greyCanvasFrom8(primitive, N, N, N);
    if (canvas.isNull() || prim.isNull()) return nullptr;
    {
        YUpPainter yup(&canvas, quality);
        QPainter& p = yup.painter();
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // Qt applies the transform set last to a point first. The shape's middle is moved to the
        // origin, turned and enlarged there, moved back, and then shifted by the mask's centre. A
        // centre of (0.5, 0.5) shifts nothing; a centerY of 0.75 with H = 1024 moves the shape up
        // by 256.
        p.translate((mask->centerX - 0.5) * W, (mask->centerY - 0.5) * H);
        p.translate(W / 2.0, H / 2.0);
        p.scale(scale, scale);
        // With y pointing up a positive angle turns counter-clockwise, so the negation makes the
        // mask's angle clockwise.
        p.rotate(-mask->angle);
        p.translate(-W / 2.0, -H / 2.0);
        // Each row of a top or bottom primitive has a single value, so stretching it to 4 * W only
        // extends the band sideways and leaves its ramp unchanged.
        if (mask->type == MASK_TOP || mask->type == MASK_BOTTOM)
            yup.drawUpright(prim, QRectF(-(W / 8), 0, 4.0 * W, H));
        else
            yup.drawUpright(prim, QRectF(0, 0, W, H));
    }
    const bool turned = crop && (crop->bFlipX || crop->bFlipY || crop->crop_alpha != 0);
    if (turned) {
        const bool swap = needSwapWH(crop->crop_alpha);
        const int W2 = swap ? H : W, H2 = swap ? W : H;
        QImage second = makeGreyCanvas(W2, H2, false, 255);
        if (second.isNull()) return nullptr;
        {
            YUpPainter yup(&second, quality);
            QPainter& p = yup.painter();
            p.setCompositionMode(QPainter::CompositionMode_Source);
            // The flips are set before the quarter turns, so points are turned first and mirrored
            // afterwards, in the turned canvas. This pair maps x to W2 - x.
            if (crop->bFlipX) {
                p.translate(W2, 0);
                p.scale(-1, 1);
            }
            if (crop->bFlipY) {
                p.translate(0, H2);
                p.scale(1, -1);
            }
            // Each turn is paired with a shift that brings the result back into the canvas. For
            // one quarter turn, (x, y) goes to (W2 - y, x): with a 2048 x 1024 canvas and W2 =
            // 1024, the corner (2048, 1024) lands on (0, 2048). Two quarter turns are done as a
            // mirror along both axes.
            switch (getNum90Rotations(crop->crop_alpha)) {
                case 1:
                    p.rotate(90);
                    p.translate(0, -W2);
                    break;
                case 2:
                    p.translate(W2, 0);
                    p.scale(-1, 1);
                    p.translate(0, H2);
                    p.scale(1, -1);
                    break;
                case 3:
                    p.rotate(-90);
                    p.translate(-H2, 0);
                    break;
                default:
                    break;
            }
            yup.drawUpright(canvas, QRectF(0, 0, W, H));
        }
        canvas = second;
    }
    uint8_t* out = copyGreyCanvas(canvas);
    if (out) {
        if (width) *width = canvas.width();
        if (height) *height = canvas.height();
    }
    return out;
}

uint8_t* allocFullMask(int width, int height, const LMVCropSettings* crop, const LMVMask*,
                       const uint8_t* unit, int unitWidth, int unitHeight, int* stride,
                       const LMV_RECT*, bool is16) {
    if (!unit || width <= 0 || height <= 0 || unitWidth <= 0 || unitHeight <= 0) return nullptr;
    QImage full = makeGreyCanvas(width, height, is16, 0);
    QImage source = greyCanvasFrom8(unit, unitWidth, unitHeight, unitWidth);
    if (full.isNull() || source.isNull()) return nullptr;
    QRectF target(0, 0, width, height);
    // The crop centre counts y from the top and the painter from the bottom, hence the subtraction
    // from the height. A flip mirrors the centre: with width 4000, crop_w 0.5 and crop_center_x
    // 0.25 the target spans 0 to 2000, and with bFlipX 2000 to 4000.
    if (crop) {
        const double w = static_cast<double>(width) * crop->crop_w;
        const double h = static_cast<double>(height) * crop->crop_h;
        const double cx =
            (crop->bFlipX ? 1 - crop->crop_center_x : crop->crop_center_x) * double(width);
        const double cy = height - (crop->bFlipY ? 1 - crop->crop_center_y : crop->crop_center_y) *
                                       double(height);
        target = QRectF(cx - w / 2, cy - h / 2, w, h);
    }
    {
        YUpPainter yup(&full, 2);
        yup.drawUpright(source, target);
    }
    uint8_t* out = copyGreyCanvas(full);
    if (out && stride) *stride = is16 ? width * 2 : width;
    return out;
}

std::vector<BlendSlice> blendSlices(int height) {
    std::vector<BlendSlice> slices;
    if (height <= 0) return slices;
    // Heights below 512 use one slice. A height of 1000 gives three slices of 333, 333 and 334
    // rows. The slices do not overlap, so the jobs can write the destination at the same time.
    int threads = height >= 2048 ? 8 : std::max(1, height / 256);
    const int rows = height / threads;
    for (int k = 0; k < threads; ++k)
        slices.push_back({k * rows, k == threads - 1 ? height - k * rows : rows});
    return slices;
}

bool DoBlend(LMVImageTransfer source, LMVImageTransfer destination, int percent,
             const LMVImageTransfer* mask, bool invert) {
    // The destination would keep all of itself, so there is nothing to do; this returns before the
    // records are checked.
    if (percent == 100 && !mask) return true;
    if (!sameLayout(source, destination) || !source.data[0] || !destination.data[0] ||
        destination.width <= 0 || destination.height <= 0 ||
        (destination.format != 0 && destination.format != 1))
        return false;
    const int sampleBytes = destination.format == 1 ? 2 : 1;
    const int step = destination.bytesPerPixel > 3 * sampleBytes ? 4 : 3;
    if (destination.stride < 0 ||
        static_cast<long long>(destination.width) * step * sampleBytes > destination.stride)
        return false;
    // The mask may be larger than the image, in which case its top left part is used. Formats
    // other than 1 are read as 8-bit.
    if (mask) {
        const int maskBytes = mask->format == 1 ? 2 : 1;
        if (!mask->data[0] || mask->width < destination.width ||
            mask->height < destination.height ||
            static_cast<long long>(destination.width) * maskBytes > mask->stride)
            return false;
    }
    const int p = clampInt(percent, 0, 100);
    // Turns the share kept by the destination into the source's weight: 25 percent gives 65535 -
    // 16383 = 49152, about three quarters. It is used only without a mask.
    BlendJob base{
        &source, &destination, mask, invert, static_cast<uint16_t>(65535 - (p * 65535) / 100), 0,
        0};
    const std::vector<BlendSlice> slices = blendSlices(destination.height);
    std::vector<BlendJob> jobs(slices.size(), base);
    for (size_t k = 0; k < slices.size(); ++k) {
        jobs[k].first = slices[k].first;
        jobs[k].count = slices[k].count;
    }
    const auto count = static_cast<int32_t>(slices.size());
    // The jobs point to this call's own parameters and to `jobs`, so they all have to finish
    // before DoBlend returns.
    lmvbank::runBankJobs(count, count, [&](int32_t k) { blendThread(&jobs[k]); });
    return true;
}

void drawBezierCurve(uint8_t* table, float x1, float y1, float endX, float endY, float c1x,
                     float c1y, float c2x, float c2y) {
    if (!table) return;
    for (int j = 0; j < 256; ++j) table[j] = 0;
    QImage bitmap = makeGreyCanvas(256, 256, false, 0);
    if (bitmap.isNull()) return;
    {
        YUpPainter yup(&bitmap, 0);  // aliased: every column of the stroke gets a full pixel
        QPainter& p = yup.painter();
        p.setPen(QPen(QColor(255, 255, 255), 1));
        p.setBrush(Qt::NoBrush);
        QPainterPath path(QPointF(0, 0));
        path.lineTo(x1 * 256.0, y1 * 256.0);
        path.cubicTo(c1x * 256.0, c1y * 256.0, c2x * 256.0, c2y * 256.0, endX * 256.0,
                     endY * 256.0);
        // Ends above the canvas so that the stroke leaves through the top edge.
        path.lineTo(256, 257);
        p.drawPath(path);
    }
    // Rows run from the top down and each lit pixel overwrites its column's entry, so the lowest
    // one wins: a column lit in rows 100 and 101 ends as 255 - 101 = 154.
    for (int row = 0; row < 256; ++row) {
        const uint8_t* line = bitmap.constScanLine(row);
        for (int j = 0; j < 256; ++j) {
            if (line[j] < 128) continue;
            table[j] = static_cast<uint8_t>(255 - row);
            // Once the curve reaches the top row, the columns to the right are preset to 255, as
            // the stroke may lie outside the bitmap there. Lit pixels in lower rows can still
            // replace these values.
            if (row == 0) {
                for (int k = j + 1; k < 256; ++k) table[k] = 255;
                break;
            }
        }
    }
}

uint8_t* allocMask(int width, int height, const LMVUTILSMask* record, int* stride) {
    if (!record || width <= 0 || height <= 0) return nullptr;
    const int N = 1024;
    const float aspect = static_cast<float>(width) / height;
    float scale = 1;
    uint8_t* primitive = allocPrimitiveMask(&record->mask, aspect, &scale, N);
    if (!primitive) return nullptr;
    int uw = 0, uh = 0;
    uint8_t* unit = allocUnitMask(&record->mask, primitive, aspect, scale, nullptr, &uw, &uh, N, 2);
    std::free(primitive);
    if (!unit) return nullptr;
    uint8_t* full =
        allocFullMask(width, height, nullptr, &record->mask, unit, uw, uh, stride, nullptr, false);
    std::free(unit);
    return full;
}

// If the mask cannot be built, the destination is left unblended and the caller is not told.
void blendWithMask(const uint8_t* source, uint8_t* destination, int stride, int width, int height,
                   bool is16, int, bool hasAlpha, const LMVUTILSMask* record) {
    if (!source || !destination || !record) return;
    int maskStride = 0;
    uint8_t* maskPixels = allocMask(width, height, record, &maskStride);
    if (!maskPixels) return;
    const int pixelBytes = (hasAlpha ? 4 : 3) * (is16 ? 2 : 1);
    auto describe = [&](const uint8_t* pixels) {
        LMVImageTransfer t{};
        t.format = is16 ? 1 : 0;
        t.width = width;
        t.height = height;
        t.stride = stride;
        t.bytesPerPixel = pixelBytes;
        t.hasAlpha = hasAlpha;
        uint8_t* p = const_cast<uint8_t*>(pixels);
        t.data[0] = p;
        t.data[1] = p + (is16 ? 2 : 1);
        t.data[2] = p + (is16 ? 4 : 2);
        return t;
    };
    LMVImageTransfer maskRecord{};
    maskRecord.format = 0;
    maskRecord.width = width;
    maskRecord.height = height;
    maskRecord.stride = maskStride;
    maskRecord.bytesPerPixel = 1;
    maskRecord.data[0] = maskPixels;
    // drawRadial puts 0 inside the shape, so a radial mask that is not inverted has to be inverted
    // here for the source to show inside it.
    const bool invert =
        record->mask.type == MASK_RADIAL ? !record->mask.invert : record->mask.invert;
    DoBlend(describe(source), describe(destination), 100, &maskRecord, invert);
    std::free(maskPixels);
}
