// Imaging kit: resampling with precomputed fixed-point weights, extended box blur, unsharp
// mask and the orientation transforms, spread over worker threads by rows.
#include "imaging.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "workers.h"

namespace {

constexpr int kPrecisionBits = 32 - 8 - 2;

bool modeBands(const char* mode, int32_t* bands) {
    if (!mode) return false;
    if (std::strcmp(mode, "RGB") == 0) {
        *bands = 3;
        return true;
    }
    if (std::strcmp(mode, "RGBa") == 0) {
        *bands = 4;
        return true;
    }
    return false;
}

inline uint8_t clip8(int32_t v) {
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Splits [0, count) into bands of rows for up to NumCores (at most 8) workers, one band when
// the work is small.
int32_t bandCount(int32_t count, int64_t work) {
    if (work < (1 << 17) || count < 2) return 1;
    int32_t n = std::min<int32_t>(std::max<int32_t>(WorkerThread::NumCores(), 1), 64);
    return std::max<int32_t>(1, std::min<int32_t>(n, count));
}

template <typename Fn>
void forBands(int32_t count, int64_t work, Fn fn) {
    struct Slice {
        Fn* fn;
        int32_t first;
        int32_t last;
    };
    const int32_t n = bandCount(count, work);
    if (n == 1) {
        fn(0, count);
        return;
    }
    std::vector<Slice> slices(n);
    std::vector<int32_t> statuses(n, 0);
    for (int32_t i = 0; i < n; ++i) {
        slices[i] = {&fn, static_cast<int32_t>(static_cast<int64_t>(count) * i / n),
                     static_cast<int32_t>(static_cast<int64_t>(count) * (i + 1) / n)};
    }
    runWorkers(
        [](void* p) -> void* {
            auto* s = static_cast<Slice*>(p);
            (*s->fn)(s->first, s->last);
            return nullptr;
        },
        slices.data(), statuses.data(), n, true);
}

void copyRows(uint8_t* out, const uint8_t* in, int32_t pixels, int32_t bands) {
    std::memcpy(out, in, static_cast<size_t>(pixels) * bands);
}
void copyRows3(uint8_t* out, const uint8_t* in, int32_t pixels) {
    copyRows(out, in, pixels, 3);
}
void copyRows4(uint8_t* out, const uint8_t* in, int32_t pixels) {
    copyRows(out, in, pixels, 4);
}

KitShuffler findShuffler(const char* mode, const char* rawmode, int32_t* bits) {
    int32_t bands = 0;
    if (!modeBands(mode, &bands) || !rawmode || std::strcmp(mode, rawmode) != 0) return nullptr;
    if (bits) *bits = bands * 8;
    return bands == 3 ? copyRows3 : copyRows4;
}

// Weights of one axis: for each output index the first input index, the count, and ksize
// fixed-point weights.
struct AxisWeights {
    std::vector<int32_t> first;
    std::vector<int32_t> count;
    std::vector<int32_t> weights;
    int32_t ksize = 0;
};

bool precompute(int32_t inSize, double in0, double in1, int32_t outSize, double (*filter)(double),
                double filterSupport, AxisWeights* w) {
    const double scale = (in1 - in0) / outSize;
    const double filterScale = scale < 1.0 ? 1.0 : scale;
    const double support = filterSupport * filterScale;
    const int32_t ksize = static_cast<int32_t>(std::ceil(support)) * 2 + 1;
    if (static_cast<int64_t>(outSize) * ksize > (1 << 28)) return false;
    try {
        w->first.assign(outSize, 0);
        w->count.assign(outSize, 0);
        w->weights.assign(static_cast<size_t>(outSize) * ksize, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    w->ksize = ksize;
    std::vector<double> k(ksize);
    const double ss = 1.0 / filterScale;
    for (int32_t xx = 0; xx < outSize; ++xx) {
        const double center = in0 + (xx + 0.5) * scale;
        int32_t xmin = static_cast<int32_t>(center - support + 0.5);
        if (xmin < 0) xmin = 0;
        int32_t xmax = static_cast<int32_t>(center + support + 0.5);
        if (xmax > inSize) xmax = inSize;
        xmax -= xmin;
        if (xmax > ksize) xmax = ksize;
        double total = 0.0;
        for (int32_t x = 0; x < xmax; ++x) {
            const double v = filter((x + xmin - center + 0.5) * ss);
            k[x] = v;
            total += v;
        }
        int32_t* dst = &w->weights[static_cast<size_t>(xx) * ksize];
        for (int32_t x = 0; x < xmax; ++x) {
            const double v = total != 0.0 ? k[x] / total : 0.0;
            const double f = v * (1 << kPrecisionBits);
            dst[x] = static_cast<int32_t>(f < 0 ? f - 0.5 : f + 0.5);
        }
        w->first[xx] = xmin;
        w->count[xx] = std::max<int32_t>(xmax, 0);
    }
    return true;
}

template <int Bands>
void resampleRow(uint8_t* dst, const uint8_t* src, int32_t outSize, const AxisWeights& w) {
    for (int32_t xx = 0; xx < outSize; ++xx) {
        const int32_t* k = &w.weights[static_cast<size_t>(xx) * w.ksize];
        const uint8_t* s = src + static_cast<size_t>(w.first[xx]) * Bands;
        const int32_t n = w.count[xx];
        int32_t acc[Bands];
        for (int b = 0; b < Bands; ++b) acc[b] = 1 << (kPrecisionBits - 1);
        for (int32_t x = 0; x < n; ++x) {
            const int32_t kx = k[x];
            for (int b = 0; b < Bands; ++b) acc[b] += s[x * Bands + b] * kx;
        }
        for (int b = 0; b < Bands; ++b) dst[xx * Bands + b] = clip8(acc[b] >> kPrecisionBits);
    }
}

void resampleHorizontal(KitImage* out, const KitImage* in, int32_t yOffset, const AxisWeights& w) {
    const int64_t work = static_cast<int64_t>(out->ysize) * out->xsize * w.ksize;
    forBands(out->ysize, work, [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* src = in->block + static_cast<size_t>(y + yOffset) * in->linesize;
            uint8_t* dst = out->block + static_cast<size_t>(y) * out->linesize;
            if (in->bands == 3)
                resampleRow<3>(dst, src, out->xsize, w);
            else
                resampleRow<4>(dst, src, out->xsize, w);
        }
    });
}

void resampleVertical(KitImage* out, const KitImage* in, int32_t yOffset, const AxisWeights& w) {
    const int32_t rowBytes = out->xsize * out->bands;
    forBands(
        out->ysize, static_cast<int64_t>(out->ysize) * out->xsize * w.ksize, [&](int y0, int y1) {
            std::vector<int32_t> acc(rowBytes);
            for (int32_t yy = y0; yy < y1; ++yy) {
                std::fill(acc.begin(), acc.end(), 1 << (kPrecisionBits - 1));
                const int32_t* k = &w.weights[static_cast<size_t>(yy) * w.ksize];
                const int32_t first = w.first[yy] - yOffset;
                for (int32_t y = 0; y < w.count[yy]; ++y) {
                    const uint8_t* src = in->block + static_cast<size_t>(first + y) * in->linesize;
                    const int32_t ky = k[y];
                    for (int32_t i = 0; i < rowBytes; ++i) acc[i] += src[i] * ky;
                }
                uint8_t* dst = out->block + static_cast<size_t>(yy) * out->linesize;
                for (int32_t i = 0; i < rowBytes; ++i) dst[i] = clip8(acc[i] >> kPrecisionBits);
            }
        });
}

KitImage* copyImage(const KitImage* in) {
    KitImage* out = kitNew(in->mode, in->xsize, in->ysize);
    if (out) std::memcpy(out->block, in->block, static_cast<size_t>(in->linesize) * in->ysize);
    return out;
}

// One extended box pass along a row of `n` pixels of `bands` bytes, all channels at once, read
// from `line`: the row with l + 1 copies of its end pixels on either side (the clamped reads).
// radius = l + a; out[x] = (sum of in[x-l..x+l] + a (in[x-l-1] + in[x+l+1])) / (2 radius + 1).
void boxRow(uint8_t* out, const uint8_t* line, int32_t n, int32_t bands, int32_t l, int32_t ww,
            int32_t fw) {
    const ptrdiff_t pad = static_cast<ptrdiff_t>(l + 1) * bands;
    const uint8_t* c = line + pad;
    int32_t sum[4] = {0, 0, 0, 0};
    for (int32_t b = 0; b < bands; ++b)
        for (ptrdiff_t i = -static_cast<ptrdiff_t>(l); i <= l; ++i) sum[b] += c[i * bands + b];
    const ptrdiff_t far = pad;                                 // x + l + 1
    const ptrdiff_t near = static_cast<ptrdiff_t>(l) * bands;  // x - l
    const ptrdiff_t count = static_cast<ptrdiff_t>(n) * bands;
    for (ptrdiff_t p = 0; p < count; p += bands)
        for (int32_t b = 0; b < bands; ++b) {
            const ptrdiff_t q = p + b;
            const int32_t edge = c[q - pad] + c[q + far];
            out[q] = clip8(static_cast<int32_t>(
                (int64_t{sum[b]} * ww + int64_t{edge} * fw + (1 << 23)) >> 24));
            sum[b] += c[q + far] - c[q - near];
        }
}

bool boxBlur(KitImage* out, const KitImage* in, double radius, bool horizontal) {
    const int32_t l = static_cast<int32_t>(radius);
    const double a = radius - l;
    const double d = 2.0 * radius + 1.0;
    const int32_t ww = static_cast<int32_t>(std::lround((1 << 24) / d));
    const int32_t fw = static_cast<int32_t>(std::lround((1 << 24) * a / d));
    const int32_t bands = in->bands;
    if (horizontal) {
        const int32_t n = in->xsize;
        if (n <= 0 || in->ysize <= 0) return true;
        const size_t pad = static_cast<size_t>(l + 1) * bands;
        forBands(in->ysize, static_cast<int64_t>(in->ysize) * in->xsize * bands,
                 [&](int y0, int y1) {
                     std::vector<uint8_t> line(static_cast<size_t>(in->linesize) + 2 * pad);
                     for (int32_t y = y0; y < y1; ++y) {
                         const uint8_t* src = in->block + static_cast<size_t>(y) * in->linesize;
                         const uint8_t* last = src + static_cast<size_t>(n - 1) * bands;
                         uint8_t* right = line.data() + pad + in->linesize;
                         for (size_t i = 0; i < pad; i += bands) {
                             std::memcpy(line.data() + i, src, bands);
                             std::memcpy(right + i, last, bands);
                         }
                         std::memcpy(line.data() + pad, src, in->linesize);
                         boxRow(out->block + static_cast<size_t>(y) * out->linesize, line.data(), n,
                                bands, l, ww, fw);
                     }
                 });
        return true;
    }
    // Vertical: running sums over whole rows keep the access sequential.
    const int32_t rowBytes = in->xsize * bands;
    const int32_t n = in->ysize;
    forBands(rowBytes, static_cast<int64_t>(n) * rowBytes, [&](int c0, int c1) {
        const int32_t width = c1 - c0;
        std::vector<int32_t> sum(width, 0);
        auto row = [&](int32_t i) -> const uint8_t* {
            i = i < 0 ? 0 : (i >= n ? n - 1 : i);
            return in->block + static_cast<size_t>(i) * in->linesize + c0;
        };
        for (int32_t i = -l; i <= l; ++i) {
            const uint8_t* r = row(i);
            for (int32_t c = 0; c < width; ++c) sum[c] += r[c];
        }
        for (int32_t y = 0; y < n; ++y) {
            const uint8_t* lo = row(y - l - 1);
            const uint8_t* hi = row(y + l + 1);
            const uint8_t* leave = row(y - l);
            uint8_t* dst = out->block + static_cast<size_t>(y) * out->linesize + c0;
            for (int32_t c = 0; c < width; ++c) {
                dst[c] = clip8(static_cast<int32_t>(
                    (int64_t{sum[c]} * ww + int64_t{lo[c] + hi[c]} * fw + (1 << 23)) >> 24));
                sum[c] += hi[c] - leave[c];
            }
        }
    });
    return true;
}

bool sameShape(const KitImage* a, const KitImage* b, bool swapped) {
    if (!a || !b || a->bands != b->bands) return false;
    return swapped ? (a->xsize == b->ysize && a->ysize == b->xsize)
                   : (a->xsize == b->xsize && a->ysize == b->ysize);
}

// Pixel mover for the orientation transforms: input (x, y) goes to (u, v) = (y, x) when
// `swap`, else (x, y); then u and v are mirrored within the output when `flipX` / `flipY`.
KitImage* transform(KitImage* out, const KitImage* in, bool swap, bool flipX, bool flipY) {
    if (!sameShape(out, in, swap) || out == in) return nullptr;
    const int32_t bands = in->bands;
    forBands(in->ysize, static_cast<int64_t>(in->ysize) * in->xsize * bands, [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* src = in->block + static_cast<size_t>(y) * in->linesize;
            for (int32_t x = 0; x < in->xsize; ++x) {
                int32_t u = swap ? y : x, v = swap ? x : y;
                if (flipX) u = out->xsize - 1 - u;
                if (flipY) v = out->ysize - 1 - v;
                std::memcpy(out->block + static_cast<size_t>(v) * out->linesize +
                                static_cast<size_t>(u) * bands,
                            src + static_cast<size_t>(x) * bands, bands);
            }
        }
    });
    return out;
}

}  // namespace

KitImage* kitNew(const char* mode, int32_t xsize, int32_t ysize) {
    int32_t bands = 0;
    if (!modeBands(mode, &bands) || xsize < 0 || ysize < 0) return nullptr;
    const int64_t linesize = static_cast<int64_t>(xsize) * bands;
    if (linesize > INT32_MAX) return nullptr;
    auto* image = static_cast<KitImage*>(std::calloc(1, sizeof(KitImage)));
    if (!image) return nullptr;
    const size_t bytes = static_cast<size_t>(linesize) * static_cast<size_t>(ysize);
    image->block = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    if (!image->block) {
        std::free(image);
        return nullptr;
    }
    std::strncpy(image->mode, mode, sizeof(image->mode) - 1);
    image->bands = bands;
    image->xsize = xsize;
    image->ysize = ysize;
    image->linesize = static_cast<int32_t>(linesize);
    return image;
}

void kitDelete(KitImage* image) {
    if (!image) return;
    std::free(image->block);
    std::free(image);
}

KitShuffler kitFindUnpacker(const char* mode, const char* rawmode, int32_t* bits) {
    return findShuffler(mode, rawmode, bits);
}

KitShuffler kitFindPacker(const char* mode, const char* rawmode, int32_t* bits) {
    return findShuffler(mode, rawmode, bits);
}

bool kitRawDecode(KitImage* image, const KitCodecState* state, const uint8_t* buffer,
                  size_t bytes) {
    if (!image || !state || !state->shuffle || !buffer || state->ystep != 1) return false;
    const int32_t rows = std::min(state->ysize, image->ysize);
    const int32_t pixels = std::min(state->xsize, image->xsize);
    const size_t rowBytes = static_cast<size_t>(pixels) * (state->bits / 8);
    for (int32_t y = 0; y < rows; ++y) {
        const size_t at = static_cast<size_t>(y) * state->pitch;
        if (at + rowBytes > bytes) return false;
        state->shuffle(image->block + static_cast<size_t>(y) * image->linesize, buffer + at,
                       pixels);
    }
    return true;
}

bool kitRawEncode(const KitImage* image, const KitCodecState* state, uint8_t* buffer,
                  size_t bytes) {
    if (!image || !state || !state->shuffle || !buffer || state->ystep != 1) return false;
    const int32_t rows = std::min(state->ysize, image->ysize);
    const int32_t pixels = std::min(state->xsize, image->xsize);
    const size_t rowBytes = static_cast<size_t>(pixels) * (state->bits / 8);
    for (int32_t y = 0; y < rows; ++y) {
        const size_t at = static_cast<size_t>(y) * state->pitch;
        if (at + rowBytes > bytes) return false;
        state->shuffle(buffer + at, image->block + static_cast<size_t>(y) * image->linesize,
                       pixels);
    }
    return true;
}

double kitLanczos(double x) {
    auto sinc = [](double v) {
        if (v == 0.0) return 1.0;
        v *= M_PI;
        return std::sin(v) / v;
    };
    if (-3.0 <= x && x < 3.0) return sinc(x) * sinc(x / 3.0);
    return 0.0;
}

double kitMitchell(double x) {
    const double a = std::fabs(x);
    if (a < 1.0) return a * a * (1.16666667 * a - 2.0) + 0.88888888;
    if (a < 2.0) return ((-0.3888888 * a + 2.0) * a - 3.3333333) * a + 1.77777778;
    return 0.0;
}

KitImage* kitResample(const KitImage* in, int32_t xsize, int32_t ysize, int32_t filter,
                      const float box[4]) {
    if (!in || xsize <= 0 || ysize <= 0 || !box) return nullptr;
    double (*fn)(double) = nullptr;
    double support = 0;
    if (filter == KIT_FILTER_LANCZOS) {
        fn = kitLanczos;
        support = 3.0;
    } else if (filter == KIT_FILTER_MITCHELL) {
        fn = kitMitchell;
        support = 2.0;
    } else {
        return nullptr;
    }
    if (box[0] < 0 || box[1] < 0 || box[2] > in->xsize || box[3] > in->ysize || box[2] <= box[0] ||
        box[3] <= box[1])
        return nullptr;
    const bool needH = xsize != in->xsize || box[0] != 0 || box[2] != in->xsize;
    const bool needV = ysize != in->ysize || box[1] != 0 || box[3] != in->ysize;
    if (!needH && !needV) return copyImage(in);

    AxisWeights h, v;
    if (needH && !precompute(in->xsize, box[0], box[2], xsize, fn, support, &h)) return nullptr;
    if (needV && !precompute(in->ysize, box[1], box[3], ysize, fn, support, &v)) return nullptr;

    // Only the input rows the vertical pass reads are resampled horizontally.
    int32_t yFirst = 0, yLast = in->ysize;
    if (needV) {
        yFirst = v.first[0];
        yLast = v.first[ysize - 1] + v.count[ysize - 1];
    }
    const KitImage* src = in;
    KitImage* temp = nullptr;
    if (needH) {
        temp = kitNew(in->mode, xsize, needV ? yLast - yFirst : ysize);
        if (!temp) return nullptr;
        resampleHorizontal(temp, in, needV ? yFirst : 0, h);
        if (!needV) return temp;
        src = temp;
    }
    KitImage* out = kitNew(in->mode, xsize, ysize);
    if (out) resampleVertical(out, src, needH ? yFirst : 0, v);
    kitDelete(temp);
    return out;
}

KitImage* kitGaussianBlur(KitImage* out, const KitImage* in, float radius, int32_t passes) {
    if (!sameShape(out, in, false) || passes < 1 || !(radius >= 0.0f) || !std::isfinite(radius))
        return nullptr;
    // Radius of the extended box whose `passes`-fold application has variance radius^2.
    const double sigma2 = static_cast<double>(radius) * radius / passes;
    const double L = std::sqrt(12.0 * sigma2 + 1.0);
    const double l = std::floor((L - 1.0) / 2.0);
    const double a = (2 * l + 1) * (l * (l + 1) - 3 * sigma2) / (6 * (sigma2 - (l + 1) * (l + 1)));
    double box = l + a;
    if (!(box >= 0.0)) box = 0.0;
    // Beyond twice the longer side every box covers the whole clamped line anyway.
    box = std::min({box, 2.0 * std::max(in->xsize, in->ysize) + 1.0, double{1 << 20}});
    KitImage* temp = kitNew(in->mode, in->xsize, in->ysize);
    if (!temp) return nullptr;
    if (out != in)
        std::memcpy(out->block, in->block, static_cast<size_t>(in->linesize) * in->ysize);
    for (int32_t p = 0; p < passes; ++p) {
        boxBlur(temp, out, box, true);
        std::swap(temp->block, out->block);
    }
    for (int32_t p = 0; p < passes; ++p) {
        boxBlur(temp, out, box, false);
        std::swap(temp->block, out->block);
    }
    kitDelete(temp);
    return out;
}

KitImage* kitUnsharpMask(KitImage* out, const KitImage* in, float radius, int32_t percent,
                         int32_t threshold) {
    if (!sameShape(out, in, false) || out == in) return nullptr;
    if (!kitGaussianBlur(out, in, radius, 3)) return nullptr;
    const int32_t rowBytes = in->xsize * in->bands;
    forBands(in->ysize, static_cast<int64_t>(in->ysize) * rowBytes, [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* src = in->block + static_cast<size_t>(y) * in->linesize;
            uint8_t* dst = out->block + static_cast<size_t>(y) * out->linesize;
            for (int32_t i = 0; i < rowBytes; ++i) {
                const int32_t diff = src[i] - dst[i];
                if (std::abs(diff) > threshold) {
                    const int64_t v = src[i] + static_cast<int64_t>(diff) * percent / 100;
                    dst[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
                } else {
                    dst[i] = src[i];
                }
            }
        }
    });
    return out;
}

KitImage* kitFlipLeftRight(KitImage* out, const KitImage* in) {
    return transform(out, in, false, true, false);
}
KitImage* kitFlipTopBottom(KitImage* out, const KitImage* in) {
    return transform(out, in, false, false, true);
}
KitImage* kitRotate180(KitImage* out, const KitImage* in) {
    return transform(out, in, false, true, true);
}
KitImage* kitRotate90(KitImage* out, const KitImage* in) {
    return transform(out, in, true, false, true);
}
KitImage* kitRotate270(KitImage* out, const KitImage* in) {
    return transform(out, in, true, true, false);
}
KitImage* kitTranspose(KitImage* out, const KitImage* in) {
    return transform(out, in, true, false, false);
}
KitImage* kitTransverse(KitImage* out, const KitImage* in) {
    return transform(out, in, true, true, true);
}
