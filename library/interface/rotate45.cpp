#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "facefinder.h"

namespace {

int bytesPerPixelOf(int32_t format) {
    return format == LMV_FMT_RGBA8 ? 4 : 3;
}

// One line of n source pixels sheared into a line of m destination pixels by k + f pixels;
// pixels are `step` bytes apart, b bytes each. Each pixel keeps the share that spills into its
// right neighbour, so the line is spread over two pixels without a filter: a pixel's output is
// its value less its spill plus the spill of the pixel before it (the background for the
// first), and the last pixel's spill lands behind the line.
void shearLine(const uint8_t* src, ptrdiff_t srcStep, int64_t n, uint8_t* dst, ptrdiff_t dstStep,
               int64_t m, int64_t k, double f, const uint8_t* bg, int b) {
    for (int64_t i = 0; i < k && i < m; ++i) std::memcpy(dst + i * dstStep, bg, b);
    // Spill of every byte value; long lines look it up.
    uint8_t table[4][256];
    const bool tabled = n >= 256;
    auto spill = [&](int c, uint8_t p) {
        return tabled ? table[c][p]
                      : static_cast<uint8_t>(static_cast<int>(0.5 + bg[c] + f * (p - bg[c])));
    };
    if (tabled)
        for (int c = 0; c < b; ++c)
            for (int p = 0; p < 256; ++p)
                table[c][p] = static_cast<uint8_t>(static_cast<int>(0.5 + bg[c] + f * (p - bg[c])));
    const int64_t first = std::max<int64_t>(0, -k), last = std::min<int64_t>(n, m - k);
    for (int64_t i = first; i < last; ++i) {
        const uint8_t* p = src + i * srcStep;
        uint8_t* d = dst + (i + k) * dstStep;
        for (int c = 0; c < b; ++c) {
            const uint8_t carry = i ? spill(c, p[c - srcStep]) : bg[c];
            d[c] = static_cast<uint8_t>(p[c] - spill(c, p[c]) + carry);
        }
    }
    const int64_t end = n + k;
    if (end >= 0 && end < m) {
        for (int c = 0; c < b; ++c)
            dst[end * dstStep + c] = n ? spill(c, src[(n - 1) * srcStep + c]) : bg[c];
        for (int64_t i = end + 1; i < m; ++i) std::memcpy(dst + i * dstStep, bg, b);
    }
}

uint8_t* newPicture(int64_t width, int64_t height, int b) {
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * b;
    auto* p = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    if (p) std::memset(p, 127, bytes);
    return p;
}

// Largest side the rotation accepts; keeps every size product well inside 64 bits and ints.
const int64_t kMaxSide = 1 << 20;

}  // namespace

void HorizontalSkew(const LMVIMAGE* source, LMVIMAGE* destination, int row, int offset,
                    double weight, const void* fill) {
    if (!source || !destination || !source->data || !destination->data) return;
    if (row < 0 || row >= source->height || row >= destination->height) return;
    const int b = bytesPerPixelOf(source->format);
    static const uint8_t kBlack[4] = {0, 0, 0, 0};
    const uint8_t* bg = fill ? static_cast<const uint8_t*>(fill) : kBlack;
    shearLine(
        static_cast<const uint8_t*>(source->data) + static_cast<ptrdiff_t>(row) * source->stride, b,
        source->width,
        static_cast<uint8_t*>(destination->data) +
            static_cast<ptrdiff_t>(row) * destination->stride,
        b, destination->width, offset, weight, bg, b);
}

namespace {

// The three shears of a rotation: horizontal into W1 x H, vertical into W1 x H2, horizontal
// into W3 x H2, over the background bg.
struct Shears {
    int64_t W, H, W1, H2, W3;
    double s, c, t;
    const uint8_t* bg;
    int32_t format;
    // Bytes a pixel, from the format each time: the compiler then knows it is 3 or 4.
    int bytesPerPixel() const { return bytesPerPixelOf(format); }
};

// The sizes of the shears for an angle in radians; false when they degenerate (beyond a
// quarter turn the cosine makes them so) or grow too large.
bool shearSizes(double theta, Shears* r) {
    r->s = std::sin(theta);
    r->c = std::cos(theta);
    r->t = std::tan(theta / 2.0);
    const double w1 = r->W + std::trunc(std::fabs(r->t) * r->H + 0.5);
    const double h2 = std::trunc(std::fabs(r->s) * r->W + r->c * r->H + 0.5) + 1;
    const double w3 = std::trunc(std::fabs(r->s) * r->H + r->c * r->W + 0.5) + 1;
    if (!(w1 >= 1 && h2 >= 1 && w3 >= 1 && w1 <= 4 * kMaxSide && h2 <= 4 * kMaxSide &&
          w3 <= 4 * kMaxSide))
        return false;
    r->W1 = static_cast<int64_t>(w1);
    r->H2 = static_cast<int64_t>(h2);
    r->W3 = static_cast<int64_t>(w3);
    return true;
}

// The first shear: each source row moved right by its share of the half-angle's tangent.
uint8_t* shearRows(const LMVIMAGE* source, const Shears& r) {
    const int b = r.bytesPerPixel();
    const int64_t W = r.W, H = r.H, W1 = r.W1;
    const double t = r.t;
    const uint8_t* const bg = r.bg;
    uint8_t* first = newPicture(W1, H, b);
    if (!first) return nullptr;
    const auto* src = static_cast<const uint8_t*>(source->data);
    const int32_t stride = source->stride;
    for (int64_t u = 0; u < H; ++u) {
        const double d = t >= 0 ? (u + 0.5) * t : (u - H + 0.5) * t;
        const double k = std::floor(d);
        shearLine(src + u * stride, b, W, first + u * W1 * b, b, W1, static_cast<int64_t>(k), d - k,
                  bg, b);
    }
    return first;
}

// Each column's offset and weight, its carry set to the background and the rows above its
// offset filled with it.
void startColumns(const Shears& r, uint8_t* second, int64_t* offsets, double* weights,
                  uint8_t* carries) {
    // Locals: the byte writes below may alias anything they could be read from.
    const int b = r.bytesPerPixel();
    const int64_t W1 = r.W1, H2 = r.H2;
    const double s = r.s;
    const uint8_t* const bg = r.bg;
    double d = s > 0 ? (r.W - 1) * s : (r.W - W1) * (-s);
    for (int64_t u = 0; u < W1; ++u) {
        const double k = std::floor(d);
        offsets[u] = static_cast<int64_t>(k);
        weights[u] = d - k;
        std::memcpy(carries + u * b, bg, b);
        for (int64_t i = 0; i < offsets[u] && i < H2; ++i)
            std::memcpy(second + (i * W1 + u) * b, bg, b);
        d -= s;
    }
}

// The columns sheared together, row by row, each with its own offset, weight and carry: the
// same writes as one column after the other, in memory order.
void shearColumnRows(const Shears& r, const uint8_t* first, uint8_t* second, const int64_t* offsets,
                     const double* weights, uint8_t* carries) {
    const int b = r.bytesPerPixel();
    const int64_t H = r.H, W1 = r.W1, H2 = r.H2;
    const uint8_t* const bg = r.bg;
    for (int64_t i = 0; i < H; ++i) {
        const uint8_t* row = first + i * W1 * b;
        for (int64_t u = 0; u < W1; ++u) {
            const int64_t o = i + offsets[u];
            uint8_t* out = (o >= 0 && o < H2) ? second + (o * W1 + u) * b : nullptr;
            uint8_t* carry = carries + u * b;
            const double f = weights[u];
            for (int c = 0; c < b; ++c) {
                const uint8_t p = row[u * b + c];
                const uint8_t spill =
                    static_cast<uint8_t>(static_cast<int>(0.5 + bg[c] + f * (p - bg[c])));
                if (out) out[c] = static_cast<uint8_t>(p - spill + carry[c]);
                carry[c] = spill;
            }
        }
    }
}

// Each column's last spill below it, and the background under that.
void endColumns(const Shears& r, uint8_t* second, const int64_t* offsets, const uint8_t* carries) {
    const int b = r.bytesPerPixel();
    const int64_t H = r.H, W1 = r.W1, H2 = r.H2;
    const uint8_t* const bg = r.bg;
    for (int64_t u = 0; u < W1; ++u) {
        const int64_t end = H + offsets[u];
        if (end < 0 || end >= H2) continue;
        std::memcpy(second + (end * W1 + u) * b, carries + u * b, b);
        for (int64_t i = end + 1; i < H2; ++i) std::memcpy(second + (i * W1 + u) * b, bg, b);
    }
}

// The second shear: the columns of the first moved down by their share of the sine.
uint8_t* shearColumns(const uint8_t* first, const Shears& r) {
    const int b = r.bytesPerPixel();
    uint8_t* second = newPicture(r.W1, r.H2, b);
    if (!second) return nullptr;
    int64_t* offsets = static_cast<int64_t*>(std::malloc(r.W1 * sizeof(int64_t)));
    double* weights = static_cast<double*>(std::malloc(r.W1 * sizeof(double)));
    uint8_t* carries = static_cast<uint8_t*>(std::malloc(r.W1 * b));
    if (offsets && weights && carries) {
        startColumns(r, second, offsets, weights, carries);
        shearColumnRows(r, first, second, offsets, weights, carries);
        endColumns(r, second, offsets, carries);
    } else {
        std::free(second);
        second = nullptr;
    }
    std::free(carries);
    std::free(weights);
    std::free(offsets);
    return second;
}

// The third shear: the rows of the second moved by their share of the half-angle's tangent.
uint8_t* shearRowsAgain(const uint8_t* second, const Shears& r) {
    const int b = r.bytesPerPixel();
    const int64_t W = r.W, W1 = r.W1, H2 = r.H2, W3 = r.W3;
    const double s = r.s, t = r.t;
    const uint8_t* const bg = r.bg;
    uint8_t* result = newPicture(W3, H2, b);
    if (!result) return nullptr;
    double d = s >= 0 ? (W - 1) * s * (-t) : t * ((1 - H2) - s * (W - 1));
    for (int64_t u = 0; u < H2; ++u) {
        const double k = std::floor(d);
        shearLine(second + u * W1 * b, b, W1, result + u * W3 * b, b, W3, static_cast<int64_t>(k),
                  d - k, bg, b);
        d += t;
    }
    return result;
}

}  // namespace

bool Rotate45(const LMVIMAGE* source, LMVIMAGE* destination, double angle, const void* fill) {
    if (!source || !destination || !source->data || !std::isfinite(angle)) return false;
    const int64_t W = source->width, H = source->height;
    const int b = bytesPerPixelOf(source->format);
    if (W < 1 || H < 1 || W > kMaxSide || H > kMaxSide || source->stride < W * b) return false;
    static const uint8_t kBlack[4] = {0, 0, 0, 0};
    Shears r{};
    r.W = W;
    r.H = H;
    r.format = source->format;
    r.bg = fill ? static_cast<const uint8_t*>(fill) : kBlack;
    if (!shearSizes(angle * 3.141592653589793 / 180.0, &r)) return false;

    uint8_t* first = shearRows(source, r);
    if (!first) return false;
    uint8_t* second = shearColumns(first, r);
    std::free(first);
    if (!second) return false;
    uint8_t* result = shearRowsAgain(second, r);
    std::free(second);
    if (!result) return false;

    destination->width = static_cast<int32_t>(r.W3);
    destination->height = static_cast<int32_t>(r.H2);
    destination->stride = static_cast<int32_t>(r.W3 * b);
    destination->format = source->format;
    destination->data = result;
    return true;
}
