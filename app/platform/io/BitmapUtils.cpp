/*
 * Reads image files into RGB(A) pictures, takes their colours to sRGB, and scales or turns the
 * results. A read picks a decoder by extension, then by the first bytes; grey and CMYK become RGB,
 * and an lcms2 transform followed by premultiplying yields a BitmapImageRep. The pixel loops work
 * on PixelLayout, a view that owns nothing, so its buffer must outlive the call. Rows are split
 * into bands that run on several threads, share read-only inputs and write to separate places.
 * Colour conversion has to precede premultiplying, and orientation is applied last except for JPEG
 * rows turned while they are decoded.
 */
#include "BitmapUtils.h"

#include <lcms2.h>
#include <sys/stat.h>

#include <QDebug>
#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <new>
#include <stdexcept>
#include <thread>

#include "ExifOrientation.h"
#include "FileChecks.h"
#include "ImageDecoders.h"
#include "PlatformNumeric.h"
#include "engine/thread_bank.h"

// These names are labels on a picture. Changing the label converts no samples, and the readers
// below tag their results DeviceRGB although the values have been brought to sRGB.
const char* const kDeviceRGBColorSpace = "DeviceRGB";
const char* const kSRGBColorSpace = "sRGB";

// ---------------------------------------------------------------------------------------------
// BitmapImageRep

BitmapImageRep::BitmapImageRep(int pixelsWide, int pixelsHigh, int bitsPerSample,
                               int samplesPerPixel, bool hasAlpha, bool isPlanar,
                               std::string colorSpaceName, int bytesPerRow, int bitsPerPixel)
    : m_width(pixelsWide),
      m_height(pixelsHigh),
      m_bitsPerSample(bitsPerSample),
      m_samplesPerPixel(samplesPerPixel),
      m_hasAlpha(hasAlpha),
      m_isPlanar(isPlanar),
      m_colorSpaceName(std::move(colorSpaceName)),
      m_bytesPerRow(bytesPerRow),
      m_bitsPerPixel(bitsPerPixel) {
    // byteCount() works from the geometry members, so it can run only after the initialiser list
    // has set them. An empty geometry still gets one byte, which gives the picture a real buffer
    // instead of an empty one.
    const size_t size = byteCount();
    m_buffer = BitmapUtils::newPixelBuffer(size ? size : 1);
    m_pixels = m_buffer->data();
    // The owner and the buffer pointer share one vector, so the pixels live as long as either of
    // them is held.
    m_owner = m_buffer;
}

// Wraps an existing vector without copying its pixels. The delegated constructor receives the raw
// pointer and a copy of the shared pointer, and only afterwards is the argument moved into
// m_buffer. A null buffer gives a picture with null pixels, which usableRep turns down.
BitmapImageRep::BitmapImageRep(std::shared_ptr<std::vector<uint8_t>> buffer, int pixelsWide,
                               int pixelsHigh, int bitsPerSample, int samplesPerPixel,
                               bool hasAlpha, bool isPlanar, std::string colorSpaceName,
                               int bytesPerRow, int bitsPerPixel)
    : BitmapImageRep(buffer ? buffer->data() : nullptr, buffer, pixelsWide, pixelsHigh,
                     bitsPerSample, samplesPerPixel, hasAlpha, isPlanar, std::move(colorSpaceName),
                     bytesPerRow, bitsPerPixel) {
    m_buffer = std::move(buffer);
    // The size is tested here because the geometry is known only after delegation. A vector
    // shorter than the geometry needs would let row loops run past its end, so it is refused with
    // an exception.
    if (m_buffer && m_buffer->size() < byteCount()) throw std::length_error("bitmap buffer");
}

// Takes pixels held by anything at all: the owner pointer exists to keep that memory alive, and
// m_buffer stays empty. Nothing is checked, so the caller vouches that the geometry fits the
// memory.
BitmapImageRep::BitmapImageRep(uint8_t* pixels, std::shared_ptr<void> owner, int pixelsWide,
                               int pixelsHigh, int bitsPerSample, int samplesPerPixel,
                               bool hasAlpha, bool isPlanar, std::string colorSpaceName,
                               int bytesPerRow, int bitsPerPixel)
    : m_pixels(pixels),
      m_owner(std::move(owner)),
      m_width(pixelsWide),
      m_height(pixelsHigh),
      m_bitsPerSample(bitsPerSample),
      m_samplesPerPixel(samplesPerPixel),
      m_hasAlpha(hasAlpha),
      m_isPlanar(isPlanar),
      m_colorSpaceName(std::move(colorSpaceName)),
      m_bytesPerRow(bytesPerRow),
      m_bitsPerPixel(bitsPerPixel) {}

std::unique_ptr<BitmapImageRep> BitmapImageRep::retaggedWithColorSpace(
    const std::string& name) const {
    // Only the name differs in the result. No sample is converted, so a caller must pick a name
    // that already describes the pixels.
    auto retagged = std::make_unique<BitmapImageRep>(*this);
    retagged->m_colorSpaceName = name;
    return retagged;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Row-parallel helper

void parallelRows(int rows, const std::function<void(int, int)>& work) {
    // hardware_concurrency() may return 0 when the count is unknown, hence the lower bound of 1. A
    // thread is added only for each full 64 rows: 200 rows on 8 cores give 200 / 64 = 3 threads,
    // and fewer than 128 rows run directly on the calling thread.
    int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    threads = std::max(1, std::min(threads, rows / 64));
    if (threads <= 1) {
        work(0, rows);
        return;
    }
    // Rounded up so that the bands cover all the rows: 200 rows on 3 threads give bands of 67,
    // namely 0-67, 67-134 and 134-200.
    const int band = (rows + threads - 1) / threads;
    // Callers free transforms and line buffers as soon as this helper returns, and the job
    // captures locals by reference, so the call has to last until all bands are finished.
    lmvbank::runBankJobs(threads, threads, [&](int32_t t) {
        const int y0 = t * band, y1 = std::min(rows, y0 + band);
        // Rounding up can leave late jobs without rows. With 128 threads and 8193 rows a band is
        // 65 rows, and the last job would start at row 8255.
        if (y0 < y1) work(y0, y1);
    });
}

// ---------------------------------------------------------------------------------------------
// Resampling between interleaved layouts of 3 or 4 channels, 8 or 16 bits per sample.

struct PixelLayout {
    // Borrowed memory, never freed through this struct. The pointer is writable even when the
    // layout describes a source that is only read.
    uint8_t* data;
    int width;
    int height;
    // Bytes from one row to the next, which may exceed width times pixelBytes() when rows are
    // padded. Row addresses therefore come from the stride and not from the width.
    size_t stride;
    int bytesPerSample;  // 1 or 2
    int channels;        // 3 or 4
    bool alpha;          // the fourth channel is alpha; without it a fourth channel reads opaque
    int maxValue() const { return bytesPerSample == 2 ? 65535 : 255; }
    size_t pixelBytes() const { return size_t(channels) * size_t(bytesPerSample); }
};

// Filter taps of one axis: area coverage when reducing, linear interpolation when enlarging.
struct Taps {
    // Also the distance between the weight groups of neighbouring output positions, so position i
    // starts at i * maxCount even when it uses fewer taps.
    int maxCount = 0;
    std::vector<int> start;
    std::vector<int> count;
    std::vector<float> weight;  // maxCount per output position
};

// Works out, for each output position, which source positions feed it and how strongly. Reducing
// 10 to 4 has a ratio of 2.5: output 1 covers 2.5 to 5.0, so it takes source 2 by half and sources
// 3 and 4 whole, and the weights become 0.2, 0.4 and 0.4. Both sizes must be positive.
Taps makeTaps(int src, int dst) {
    Taps t;
    const double ratio = double(src) / double(dst);
    // A window of length 2.5 can touch 4 source pixels when it starts late in one, for example
    // from 0.9 to 3.4, hence the rounded-up ratio plus one. Linear interpolation needs two taps.
    t.maxCount = ratio >= 1.0 ? int(std::ceil(ratio)) + 1 : 2;
    t.start.resize(dst);
    t.count.resize(dst);
    t.weight.assign(size_t(dst) * t.maxCount, 0.f);
    for (int i = 0; i < dst; ++i) {
        float* w = &t.weight[size_t(i) * t.maxCount];
        if (ratio >= 1.0) {
            // The window end is clipped to the source size, because the last product can land
            // slightly past it through rounding.
            const double a = i * ratio, b = std::min(double(src), (i + 1) * ratio);
            const int j0 = int(std::floor(a));
            const int j1 = std::min(src, int(std::ceil(b)));
            double sum = 0;
            int n = 0;
            for (int j = j0; j < j1 && n < t.maxCount; ++j, ++n) {
                double cover = std::min(b, double(j + 1)) - std::max(a, double(j));
                w[n] = float(std::max(0.0, cover));
                sum += w[n];
            }
            // Dividing by the sum makes the weights add up to 1, so an evenly coloured area keeps
            // its value. If the coverage sums to nothing, the taps share equally.
            for (int k = 0; k < n; ++k) w[k] = sum > 0 ? float(w[k] / sum) : 1.f / n;
            t.start[i] = j0;
            t.count[i] = std::max(1, n);
        } else {
            // Maps pixel centre to pixel centre. Enlarging 2 to 4 puts output 1 at 1.5 * 0.5 - 0.5
            // = 0.25, which mixes 0.75 of source 0 with 0.25 of source 1. Output 0 would fall at
            // -0.25 and is held at 0, the first pixel.
            const double c = std::max(0.0, (i + 0.5) * ratio - 0.5);
            int j0 = std::min(src - 1, int(std::floor(c)));
            const float f = float(c - j0);
            // The last source pixel has no right neighbour, so positions beyond its centre repeat
            // it with a single tap rather than read past the row.
            if (j0 + 1 < src) {
                w[0] = 1.f - f;
                w[1] = f;
                t.count[i] = 2;
            } else {
                w[0] = 1.f;
                t.count[i] = 1;
            }
            t.start[i] = j0;
        }
    }
    return t;
}

inline float loadSample(const uint8_t* p, int bytesPerSample) {
    if (bytesPerSample == 1) return float(*p);
    // Copied byte by byte into the integer, since the address need not be aligned for a 16-bit
    // load. The value is in the machine's own byte order.
    uint16_t v;
    std::memcpy(&v, p, 2);
    return float(v);
}

inline void storeSample(uint8_t* p, int bytesPerSample, float v, float maxValue) {
    // Adding one half before the truncating cast rounds to the nearest integer: 99.6 becomes 100.1
    // and is stored as 100. The clamp comes before the cast because converting an out-of-range
    // float to an integer type is undefined.
    v = std::min(maxValue, std::max(0.f, v + 0.5f));
    if (bytesPerSample == 1) {
        *p = uint8_t(v);
    } else {
        uint16_t s = uint16_t(v);
        std::memcpy(p, &s, 2);
    }
}

// One source row as 4 float channels; a missing fourth channel reads as opaque.
void loadRow(const PixelLayout& src, int y, float* out) {
    const uint8_t* row = src.data + size_t(y) * src.stride;
    const size_t step = src.pixelBytes();
    const float opaque = float(src.maxValue());
    // Four 8-bit channels with real alpha need no opaque fill, so the row is widened as one flat
    // run of samples. RGBX takes the general loop at the end, where its fourth sample is replaced
    // by the opaque value.
    if (src.bytesPerSample == 1 && src.channels == 4 && src.alpha) {
        int x = 0;
        const int n = src.width * 4;
#if defined(__SSE2__)
        // Interleaving with zero widens unsigned bytes to 16 and then 32 bits without changing
        // their value. Each round handles 16 samples, or 4 pixels, and the scalar loop finishes
        // the remainder, so no load reaches past the row.
        const __m128i none = _mm_setzero_si128();
        for (; x + 16 <= n; x += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            const __m128i low = _mm_unpacklo_epi8(bytes, none),
                          high = _mm_unpackhi_epi8(bytes, none);
            _mm_storeu_ps(out + x, _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, none)));
            _mm_storeu_ps(out + x + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, none)));
            _mm_storeu_ps(out + x + 8, _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, none)));
            _mm_storeu_ps(out + x + 12, _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, none)));
        }
#endif
        for (; x < n; ++x) out[x] = float(row[x]);
        return;
    }
    if (src.bytesPerSample == 1 && src.channels == 3) {
        for (int x = 0; x < src.width; ++x, row += 3, out += 4) {
            out[0] = float(row[0]);
            out[1] = float(row[1]);
            out[2] = float(row[2]);
            out[3] = opaque;
        }
        return;
    }
    // The general path for 16-bit samples and for RGBX. Values stay in the source's own range, 0
    // to 255 or 0 to 65535, and storeRow brings them to the target range through its scale.
    for (int x = 0; x < src.width; ++x, row += step) {
        for (int c = 0; c < 3; ++c)
            out[4 * x + c] = loadSample(row + c * src.bytesPerSample, src.bytesPerSample);
        out[4 * x + 3] = src.channels == 4 && src.alpha
                             ? loadSample(row + 3 * src.bytesPerSample, src.bytesPerSample)
                             : opaque;
    }
}

void storeRow(const PixelLayout& dst, int y, const float* in, float scale) {
    uint8_t* row = dst.data + size_t(y) * dst.stride;
    // A scale of exactly 1 means that source and target have the same range, so the multiplication
    // can be left out. Anything else, such as 16-bit rows going to 8 bits, must not enter this
    // branch.
    if (dst.bytesPerSample == 1 && dst.channels == 4 && scale == 1.f) {
        int i = 0;
        const int n = dst.width * 4;
#if defined(__SSE2__)
        // The loop below, sixteen samples at a time.
        const __m128 half = _mm_set1_ps(0.5f), zero = _mm_setzero_ps(), top = _mm_set1_ps(255.f);
        auto four = [&](const float* from) {
            return _mm_cvttps_epi32(
                _mm_min_ps(_mm_max_ps(_mm_add_ps(_mm_loadu_ps(from), half), zero), top));
        };
        for (; i + 16 <= n; i += 16) {
            // The packing steps saturate, but the values were clamped to 0-255 beforehand, so they
            // only narrow 32 bits to 16 and then to 8 while keeping the sample order.
            const __m128i low = _mm_packs_epi32(four(in + i), four(in + i + 4));
            const __m128i high = _mm_packs_epi32(four(in + i + 8), four(in + i + 12));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_packus_epi16(low, high));
        }
#endif
        for (; i < n; ++i) row[i] = uint8_t(std::min(255.f, std::max(0.f, in[i] + 0.5f)));
        return;
    }
#if defined(__SSE2__)
    if (dst.bytesPerSample == 1 && dst.channels == 3) {
        // storeSample's steps, four samples at a time: scaled, + 0.5, clamped, truncated.
        const __m128 factor = _mm_set1_ps(scale), half = _mm_set1_ps(0.5f);
        const __m128 zero = _mm_setzero_ps(), top = _mm_set1_ps(255.f);
        for (int x = 0; x < dst.width; ++x, row += 3, in += 4) {
            // Loads four floats although three are stored. This stays inside the line because
            // working rows hold four floats per pixel whatever the target's channel count is.
            const __m128 v = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(in), factor), half);
            alignas(16) int32_t q[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(q),
                            _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, zero), top)));
            row[0] = uint8_t(q[0]);
            row[1] = uint8_t(q[1]);
            row[2] = uint8_t(q[2]);
        }
        return;
    }
#endif
    const size_t step = dst.pixelBytes();
    const float maxValue = float(dst.maxValue());
    // The input advances by four floats per pixel, while the target advances by its own pixel
    // size, so a three-channel target simply drops the fourth value.
    for (int x = 0; x < dst.width; ++x, row += step)
        for (int c = 0; c < dst.channels; ++c)
            storeSample(row + c * dst.bytesPerSample, dst.bytesPerSample, in[4 * x + c] * scale,
                        maxValue);
}

// Copies or converts rows of the same size.
void convertRows(const PixelLayout& src, const PixelLayout& dst, int y0, int y1) {
    // A plain copy is right only if the fourth channel means the same on both sides. RGBX going to
    // a target with alpha fails this test and is rewritten further down with an opaque fourth
    // sample.
    if (src.bytesPerSample == dst.bytesPerSample && src.channels == dst.channels &&
        (src.alpha || !dst.alpha)) {
        // Only the pixel bytes are copied, not the padding, since the two strides may differ.
        const size_t bytes = size_t(src.width) * src.pixelBytes();
        for (int y = y0; y < y1; ++y)
            std::memcpy(dst.data + size_t(y) * dst.stride, src.data + size_t(y) * src.stride,
                        bytes);
        return;
    }
    if (src.bytesPerSample == 1 && dst.bytesPerSample == 1 && src.channels == 3) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* s = src.data + size_t(y) * src.stride;
            uint8_t* d = dst.data + size_t(y) * dst.stride;
            for (int x = 0; x < src.width; ++x, s += 3, d += 4) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = 255;
            }
        }
        return;
    }
    std::vector<float> line(size_t(src.width) * 4);
    // From 8 to 16 bits the factor is 65535 / 255 = 257, so 255 maps exactly to 65535 and 128 to
    // 32896. The other way round it is 1 / 257, with rounding in storeRow.
    const float scale = float(dst.maxValue()) / float(src.maxValue());
    for (int y = y0; y < y1; ++y) {
        loadRow(src, y, line.data());
        storeRow(dst, y, line.data(), scale);
    }
}

// Equal sizes go through convertRows and skip filtering. Otherwise rows are filtered in two
// passes, first across and then down, in float, so rounding happens once, when the finished row is
// stored. If only one axis changes, the other gets single taps of weight 1. Source and target must
// not overlap when the size changes, because source rows are read again after target rows have
// been written.
void resample(const PixelLayout& src, const PixelLayout& dst) {
    if (src.width == dst.width && src.height == dst.height) {
        parallelRows(dst.height, [&](int y0, int y1) { convertRows(src, dst, y0, y1); });
        return;
    }
    const Taps tx = makeTaps(src.width, dst.width);
    const Taps ty = makeTaps(src.height, dst.height);
    const float scale = float(dst.maxValue()) / float(src.maxValue());
    // The tap tables are shared and only read. The line, cache and accumulator buffers are created
    // inside the job, so bands on different threads never write to the same scratch memory.
    parallelRows(dst.height, [&](int y0, int y1) {
        const size_t rowFloats = size_t(dst.width) * 4;
        // One output row uses at most maxCount consecutive source rows. With more slots than that,
        // their remainders differ and none of them overwrites another while it is still needed.
        const int cacheSize = ty.maxCount + 1;
        std::vector<float> srcLine(size_t(src.width) * 4);
        std::vector<float> cache(rowFloats * cacheSize);
        std::vector<int> cachedRow(cacheSize, -1);
        std::vector<float> acc(rowFloats);
        // Returns a source row already filtered to the target width, computing it only if its slot
        // holds another row. Reducing 10 rows to 4, output row 0 uses source rows 0 to 2 and
        // output row 1 uses 2 to 4, so row 2 is filtered once. The pointer stays valid until a
        // different row claims the slot.
        auto horizontal = [&](int sy) -> const float* {
            int slot = sy % cacheSize;
            float* out = &cache[size_t(slot) * rowFloats];
            if (cachedRow[slot] == sy) return out;
            loadRow(src, sy, srcLine.data());
#if defined(__SSE2__)
            // The four channels side by side, each lane summing as the loop below does.
            for (int x = 0; x < dst.width; ++x) {
                const float* w = &tx.weight[size_t(x) * tx.maxCount];
                const float* s = &srcLine[size_t(tx.start[x]) * 4];
                __m128 sum = _mm_setzero_ps();
                for (int k = 0; k < tx.count[x]; ++k, s += 4)
                    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(w[k]), _mm_loadu_ps(s)));
                _mm_storeu_ps(out + 4 * x, sum);
            }
#else
            for (int x = 0; x < dst.width; ++x) {
                const float* w = &tx.weight[size_t(x) * tx.maxCount];
                const float* s = &srcLine[size_t(tx.start[x]) * 4];
                float r = 0, g = 0, b = 0, a = 0;
                for (int k = 0; k < tx.count[x]; ++k, s += 4) {
                    r += w[k] * s[0];
                    g += w[k] * s[1];
                    b += w[k] * s[2];
                    a += w[k] * s[3];
                }
                out[4 * x] = r;
                out[4 * x + 1] = g;
                out[4 * x + 2] = b;
                out[4 * x + 3] = a;
            }
#endif
            // Recorded after the slot is filled, so the number always matches the contents. The
            // initial -1 matches no real row.
            cachedRow[slot] = sy;
            return out;
        };
        for (int y = y0; y < y1; ++y) {
            // The accumulator has to start from zero for each output row, because the weighted
            // source rows are added onto it.
            std::fill(acc.begin(), acc.end(), 0.f);
            const float* w = &ty.weight[size_t(y) * ty.maxCount];
            for (int k = 0; k < ty.count[y]; ++k) {
                const float* h = horizontal(ty.start[y] + k);
                const float wk = w[k];
                size_t i = 0;
#if defined(__SSE2__)
                // Four floats at a time: a row is a whole number of pixels of four.
                const __m128 weight = _mm_set1_ps(wk);
                for (; i < rowFloats; i += 4)
                    _mm_storeu_ps(&acc[i], _mm_add_ps(_mm_loadu_ps(&acc[i]),
                                                      _mm_mul_ps(weight, _mm_loadu_ps(h + i))));
#endif
                for (; i < rowFloats; ++i) acc[i] += wk * h[i];
            }
            storeRow(dst, y, acc.data(), scale);
        }
    });
}

// Moves whole pixels of `src` into `dst`, the upright picture of stored pixels `src` under `o`.
void orientPixels(const PixelLayout& src, const PixelLayout& dst, ExifOrientation o) {
    // The layouts must have equal pixel sizes, and dst must already have the turned dimensions.
    // Bytes are moved without conversion, so 8- and 16-bit pixels are treated alike.
    const size_t px = src.pixelBytes();
    parallelRows(dst.height, [&](int y0, int y1) {
        // A quarter turn walks down source columns while writing along target rows. Tiles of 64 by
        // 64 keep the touched source rows few at a time, which is kinder to the cache than
        // crossing the whole picture for one output row.
        constexpr int kTile = 64;
        for (int ty = y0; ty < y1; ty += kTile)
            for (int tx = 0; tx < dst.width; tx += kTile)
                for (int Y = ty; Y < std::min(y1, ty + kTile); ++Y) {
                    uint8_t* d = dst.data + size_t(Y) * dst.stride + size_t(tx) * px;
                    for (int X = tx; X < std::min(dst.width, tx + kTile); ++X, d += px) {
                        int x, y;
                        // The loop runs over target pixels and asks where each one was stored, so
                        // every target pixel is written exactly once. The limits passed are the
                        // last valid column and row of the stored picture.
                        o.storedFromUpright(X, Y, src.width - 1, src.height - 1, x, y);
                        std::memcpy(d, src.data + size_t(y) * src.stride + size_t(x) * px, px);
                    }
                }
    });
}

PixelLayout layoutOf(const BitmapImageRep& rep) {
    const int bytesPerSample = rep.bitsPerSample() == 16 ? 2 : 1;
    // The pixel size counts before the sample count: 32 bits per pixel at 8 bits per sample gives
    // 4 channels even if the picture declares 3 samples, so padding bytes are stepped over. Other
    // quotients fall back to the declared number of samples.
    int channels = rep.bitsPerPixel() / rep.bitsPerSample();
    if (channels != 3 && channels != 4) channels = rep.samplesPerPixel();
    return {rep.bitmapData(), rep.pixelsWide(), rep.pixelsHigh(), size_t(rep.bytesPerRow()),
            bytesPerSample,   channels,         rep.hasAlpha()};
}

// The gate for scaledImageRep: interleaved 8- or 16-bit samples, three or four channels, a
// positive size and a stride that holds a full row. The loops above rely on these conditions and
// do not test them again.
bool usableRep(const BitmapImageRep& rep) {
    const int bits = rep.bitsPerSample();
    const PixelLayout l = layoutOf(rep);
    return rep.bitmapData() && !rep.isPlanar() && (bits == 8 || bits == 16) &&
           (l.channels == 3 || l.channels == 4) && rep.pixelsWide() > 0 && rep.pixelsHigh() > 0 &&
           size_t(rep.bytesPerRow()) >= size_t(rep.pixelsWide()) * l.pixelBytes();
}

// ---------------------------------------------------------------------------------------------
// Colour conversion to sRGB

struct LcmsProfile {
    cmsHPROFILE p = nullptr;
    ~LcmsProfile() {
        if (p) cmsCloseProfile(p);
    }
};

// Profile to convert from; null without a usable RGB profile, when the pixels are taken as sRGB.
cmsHPROFILE sourceProfile(const std::vector<uint8_t>& icc) {
    // The caller owns a returned handle and has to close it. A profile for another colour space is
    // closed and dropped here, because the transforms built from it declare RGB input.
    if (icc.empty()) return nullptr;
    cmsHPROFILE p = cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
    if (!p) return nullptr;
    if (cmsGetColorSpace(p) != cmsSigRgbData) {
        cmsCloseProfile(p);
        return nullptr;
    }
    return p;
}

// Transform from an embedded RGB profile to sRGB, alpha copied; null without a usable profile,
// when the pixels are taken as sRGB.
cmsHTRANSFORM transformToSRGB(const std::vector<uint8_t>& icc, cmsUInt32Number inFormat,
                              cmsUInt32Number outFormat) {
    LcmsProfile profile, srgb;
    profile.p = sourceProfile(icc);
    if (!profile.p) return nullptr;
    srgb.p = cmsCreate_sRGBProfile();
    if (!srgb.p) return nullptr;
    // Without the copy flag lcms2 leaves the extra channel of the output untouched. The no-cache
    // flag drops the one-pixel memory inside the transform, so several row bands can use the same
    // handle at once. The profiles may close on return, since the finished transform no longer
    // needs them, but the caller has to delete the transform.
    return cmsCreateTransform(profile.p, inFormat, srgb.p, outFormat, INTENT_PERCEPTUAL,
                              cmsFLAGS_COPY_ALPHA | cmsFLAGS_NOCACHE);
}

// Lab of a naive ink mix (every ink removes its share of one sRGB primary, black of all).
cmsInt32Number sampleNaiveCmyk(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    // Ink amounts run from 0 to 65535. Full magenta and yellow without cyan or black give (1, 0,
    // 0), pure red; with black at half strength, red drops to about 0.5.
    const double k = 1.0 - in[3] / 65535.0;
    const double rgb[3] = {(1.0 - in[0] / 65535.0) * k, (1.0 - in[1] / 65535.0) * k,
                           (1.0 - in[2] / 65535.0) * k};
    cmsCIELab lab;
    // The cargo is the sRGB-to-Lab transform that standardCmykProfile passes in, working on
    // doubles. Returning TRUE lets the sampling go on to the next grid node.
    cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), rgb, &lab, 1);
    cmsFloat2LabEncoded(out, &lab);
    return TRUE;
}

// The standard CMYK profile for files without one of their own: the naive ink mix over sRGB.
cmsHPROFILE standardCmykProfile() {
    LcmsProfile srgb, lab;
    srgb.p = cmsCreate_sRGBProfile();
    lab.p = cmsCreateLab4Profile(nullptr);
    if (!srgb.p || !lab.p) return nullptr;
    cmsHTRANSFORM toLab = cmsCreateTransform(srgb.p, TYPE_RGB_DBL, lab.p, TYPE_Lab_DBL,
                                             INTENT_RELATIVE_COLORIMETRIC, 0);
    if (!toLab) return nullptr;
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 4, 3);
    // Nine grid points on each of four ink axes make 9 * 9 * 9 * 9 = 6561 nodes of three values.
    // Colours between the nodes are interpolated by lcms2.
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    // The chain stops at the first failure, so each step can count on the handles before it. The
    // stage goes into the pipeline only once it has been filled.
    bool made = profile && pipeline && clut &&
                cmsStageSampleCLut16bit(clut, sampleNaiveCmyk, toLab, 0) &&
                cmsPipelineInsertStage(pipeline, cmsAT_BEGIN, clut);
    if (made) clut = nullptr;  // owned by the pipeline
    if (made) {
        // Version 4 fits the 16-bit Lab encoding that the sampler writes. Only a device-to-Lab
        // table is stored, so the profile can serve as the source of a transform and not as its
        // target.
        cmsSetProfileVersion(profile, 4.3);
        cmsSetDeviceClass(profile, cmsSigOutputClass);
        cmsSetColorSpace(profile, cmsSigCmykData);
        cmsSetPCS(profile, cmsSigLabData);
        made = cmsWriteTag(profile, cmsSigAToB0Tag, pipeline) &&
               cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    }
    // The clean-up serves success and failure alike. A written tag holds its own duplicate of the
    // pipeline, so the local one is freed either way, and an incomplete profile is closed and
    // reported as null.
    if (clut) cmsStageFree(clut);
    if (pipeline) cmsPipelineFree(pipeline);
    cmsDeleteTransform(toLab);
    if (!made && profile) {
        cmsCloseProfile(profile);
        profile = nullptr;
    }
    return profile;
}

// Grey rows of `b` bytes a sample (with alpha when there are two components) as RGB(A).
void greyRowsToRGB(const DecodedImage& image, uint8_t* out, size_t rowBytes, size_t b) {
    parallelRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* s = image.pixels.data() + size_t(y) * image.bytesPerRow;
            uint8_t* d = out + size_t(y) * rowBytes;
            for (int x = 0; x < image.width; ++x) {
                // The same sample is written three times before the source moves on. An 8-bit grey
                // and alpha pair 90, 200 becomes 90, 90, 90, 200.
                for (int c = 0; c < 3; ++c, d += b) std::memcpy(d, s, b);
                s += b;
                if (image.components == 2) {
                    std::memcpy(d, s, b);
                    d += b;
                    s += b;
                }
            }
        }
    });
}

// The transform from the image's embedded CMYK profile (else the standard one) to sRGB.
cmsHTRANSFORM cmykToSRGB(const DecodedImage& image, size_t b, bool inPlace) {
    LcmsProfile source, srgb;
    source.p =
        cmsOpenProfileFromMem(image.iccProfile.data(), cmsUInt32Number(image.iccProfile.size()));
    // An embedded profile of another colour space cannot read four inks, so it is closed and
    // replaced by the standard one.
    if (source.p && cmsGetColorSpace(source.p) != cmsSigCmykData) {
        cmsCloseProfile(source.p);
        source.p = nullptr;
    }
    if (!source.p) source.p = standardCmykProfile();
    srgb.p = cmsCreate_sRGBProfile();
    cmsUInt32Number inFormat = b == 2 ? TYPE_CMYK_16 : TYPE_CMYK_8;
    // This flag makes lcms2 read the samples reversed, so that 0 stands for full ink and 255 for
    // none in 8-bit data.
    if (image.cmykInverted) inFormat |= FLAVOR_SH(1);
    // Working in place needs four output bytes per pixel, the same as the CMYK input, so a written
    // pixel covers exactly the one just read. The three-byte format would shift rows against each
    // other.
    const cmsUInt32Number outFormat = b == 2 ? TYPE_RGB_16 : inPlace ? TYPE_RGBA_8 : TYPE_RGB_8;
    if (!source.p || !srgb.p) return nullptr;
    return cmsCreateTransform(source.p, inFormat, srgb.p, outFormat, INTENT_PERCEPTUAL,
                              cmsFLAGS_NOCACHE);
}

// CMYK rows as sRGB; over its own samples (RGBX, X = 255) when `inPlace`.
bool cmykRowsToRGB(DecodedImage& image, uint8_t* out, size_t rowBytes, size_t b, bool inPlace) {
    cmsHTRANSFORM transform = cmykToSRGB(image, b, inPlace);
    if (!transform) return false;
    parallelRows(image.height, [&](int y0, int y1) {
        // The whole band goes to lcms2 in one call, with both strides telling it where rows begin.
        // The closing zeros are plane distances, which matter only for planar formats.
        cmsDoTransformLineStride(transform, image.pixels.data() + size_t(y0) * image.bytesPerRow,
                                 out + size_t(y0) * rowBytes, cmsUInt32Number(image.width),
                                 cmsUInt32Number(y1 - y0), cmsUInt32Number(image.bytesPerRow),
                                 cmsUInt32Number(rowBytes), 0, 0);
        // The transform skips the fourth byte, which still holds the black ink sample. It has to
        // be overwritten, as RGBX pixels are later copied with that byte as their alpha.
        if (inPlace)
            for (int y = y0; y < y1; ++y) {
                uint8_t* p = out + size_t(y) * rowBytes;
                for (int x = 0; x < image.width; ++x) p[4 * x + 3] = 255;
            }
    });
    cmsDeleteTransform(transform);
    return true;
}

// Grey becomes RGB with equal channels (its profile, a grey one, is not used); CMYK becomes
// sRGB through lcms2 with its embedded CMYK profile, else the standard one.
imagedecode::Result convertToRGB(DecodedImage& image) {
    using imagedecode::Status;
    if (image.model == ColorModel::RGB) return imagedecode::ok();
    const size_t b = size_t(image.bitsPerComponent / 8);
    const bool grey =
        image.model == ColorModel::Grey && (image.components == 1 || image.components == 2);
    const bool cmyk = image.model == ColorModel::CMYK && image.components == 4;
    // Leaves RGB images alone and accepts grey with or without alpha and four-ink CMYK, at 8 or 16
    // bits. This test comes before any change, so a refused image keeps its pixels.
    if ((!grey && !cmyk) || (b != 1 && b != 2)) return imagedecode::notRGB();
    // 8-bit CMYK becomes RGBX (X = 255) over its own samples; the rest needs a new buffer.
    const bool inPlace = cmyk && b == 1 && image.bytesPerRow == size_t(image.width) * 4;
    // Grey goes from 1 to 3 components and grey with alpha from 2 to 4. CMYK becomes 4 in place
    // and 3 in a new buffer.
    const int components = grey ? image.components + 2 : inPlace ? 4 : 3;
    const size_t rowBytes = size_t(image.width) * size_t(components) * b;
    std::vector<uint8_t> rgb;
    try {
        if (!inPlace) rgb.assign(rowBytes * size_t(image.height), 0);
    } catch (const std::bad_alloc&) {
        return imagedecode::fail(Status::NoMemory, "not enough memory to decode the image");
    }
    uint8_t* const out = inPlace ? image.pixels.data() : rgb.data();
    if (grey)
        greyRowsToRGB(image, out, rowBytes, b);
    else if (!cmykRowsToRGB(image, out, rowBytes, b, inPlace))
        return imagedecode::notRGB();
    // The description is updated only after the pixels are converted. Stride, component count and
    // model must change together with the buffer, since later steps compute row addresses from
    // them.
    if (!inPlace) image.pixels = std::move(rgb);
    image.components = components;
    image.bytesPerRow = rowBytes;
    image.hasAlpha = grey && components == 4;
    image.iccProfile.clear();  // the pixels are sRGB now
    image.model = ColorModel::RGB;
    return imagedecode::ok();
}

void premultiplyRows(uint8_t* data, size_t stride, int width, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
        uint8_t* p = data + size_t(y) * stride;
        for (int x = 0; x < width; ++x, p += 4) {
            const unsigned a = p[3];
            if (a == 255) continue;
            // Adding 127 before dividing rounds to the nearest value. A sample of 200 at alpha 128
            // gives (25600 + 127) / 255 = 100. Opaque pixels are skipped because the formula would
            // return them unchanged. Running this twice on the same pixels would darken them
            // twice.
            for (int c = 0; c < 3; ++c) p[c] = uint8_t((p[c] * a + 127) / 255);
        }
    }
}

void premultiplyRows16(uint8_t* data, size_t stride, int width, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
        uint16_t* p = reinterpret_cast<uint16_t*>(data + size_t(y) * stride);
        for (int x = 0; x < width; ++x, p += 4) {
            const uint32_t a = p[3];
            if (a == 65535) continue;
            // The largest sum is 65535 * 65535 + 32767 = 4294868992, which still fits an unsigned
            // 32-bit integer, so no wider type is needed.
            for (int c = 0; c < 3; ++c) p[c] = uint16_t((p[c] * a + 32767) / 65535);
        }
    }
}

void logLine(const std::string& text) {
    qInfo().noquote() << QString::fromStdString(text);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Buffers

void BitmapUtils::forRowBands(int rows, const std::function<void(int, int)>& work) {
    parallelRows(rows, work);
}

std::shared_ptr<std::vector<uint8_t>> BitmapUtils::newPixelBuffer(size_t bytes,
                                                                  const uint8_t* from) {
    auto buffer = std::make_shared<std::vector<uint8_t>>();
    // Reserving first fixes the address, so the pages handed to prefaultPages are the ones that
    // assign or resize fills afterwards without reallocating.
    buffer->reserve(bytes);
    // One thread a 4 MB, at most 8.
    const int threads = int(std::min<size_t>(8, bytes >> 22));
    imagedecode::prefaultPages(buffer->data(), bytes, threads);
    if (from)
        buffer->assign(from, from + bytes);
    else
        buffer->resize(bytes);
    return buffer;
}

// ---------------------------------------------------------------------------------------------
// Reading

std::unique_ptr<DecodedImage> BitmapUtils::CreateCGImageFromPath(
    const std::string& path, int previewMaxDim, ImageReadReport* report,
    imagedecode::JpegRowSink* jpegRows) {
    using namespace imagedecode;
    ImageReadReport local;
    ImageReadReport& rep = report ? *report : local;
    // Cleared at the start so that a report reused for several files carries nothing over from the
    // previous one.
    rep = ImageReadReport();
    auto failWith = [&](const std::string& error) -> std::unique_ptr<DecodedImage> {
        rep.error = error;
        return nullptr;
    };

    // Only a regular file is read; a folder, named pipe, device or socket is refused by name
    // without waiting on it.
    std::string why;
    FILE* file = filecheck::fopenRegular(path, &why);
    if (!file) {
        struct stat st;
        const bool exists = !path.empty() && ::stat(path.c_str(), &st) == 0;
        return failWith((exists && !S_ISREG(st.st_mode)
                             ? path
                             : "Plugin: file open failed create CGImage from " + path) +
                        ": " + why);
    }
    // Zero-filled, so a file shorter than 32 bytes leaves defined contents behind the bytes
    // actually read. The handle is closed before decoding because the decoders open the path
    // themselves.
    unsigned char head[32] = {0};
    const size_t headLength = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    if (headLength == 0) return failWith("the file is empty: " + path);

    std::unique_ptr<DecodedImage> image;
    try {
        image = std::make_unique<DecodedImage>();
    } catch (const std::bad_alloc&) {
        return failWith("not enough memory to decode the image");
    }
    Result result;
    bool decoded = false;
    try {
        // Camera RAW is recognised by extension before the bytes are looked at, as many RAW
        // formats begin with an ordinary TIFF header and would be taken for TIFF.
        if (isCameraRawExtension(lowerExtension(path))) {
            result = decodeRaw(path, previewMaxDim, *image);
            // A file that is no RAW file at all is tried as an ordinary image below.
            decoded = result.status != Status::Unsupported;
            // A refused RAW attempt may have filled in some fields, and the next decoder must
            // start from a fresh image. Other RAW errors count as decoded, so they are reported
            // and not retried.
            if (!decoded) *image = DecodedImage();
        }
        if (!decoded) {
            switch (sniff(head, headLength)) {
                case FileKind::Jpeg:
                    result = decodeJpeg(path, previewMaxDim, *image, jpegRows);
                    break;
                case FileKind::Png:
                    result = decodePng(path, *image);
                    break;
                case FileKind::Tiff:
                    result = decodeTiff(path, *image);
                    break;
                case FileKind::Heif:
                    result = decodeHeif(path, *image);
                    break;
                case FileKind::Bmp:
                    result = decodeBmp(path, *image);
                    break;
                case FileKind::Gif:
                    image->typeIdentifier = "com.compuserve.gif";
                    result = notRGB();  // palette images only
                    break;
                case FileKind::Unknown:
                    result = fail(Status::Unsupported, "unsupported image type: " + path);
                    break;
            }
        }
    } catch (const std::exception&) {
        // Any standard exception from a decoder ends up here as a memory failure. Partial pixels
        // are released at once.
        image->pixels.clear();
        result = fail(Status::NoMemory, "not enough memory to decode the image");
    }
    // Filled in before the status is tested, so a caller learns the type and stored size even when
    // decoding failed.
    rep.typeIdentifier = image->typeIdentifier;
    rep.storedWidth = image->storedWidth;
    rep.storedHeight = image->storedHeight;
    if (result.status == Status::Ok) result = convertToRGB(*image);
    if (result.status != Status::Ok) return failWith(result.message);
    return image;
}

std::unique_ptr<BitmapImageRep> BitmapUtils::sRGBA8FromCGImageRef(const DecodedImage& image) {
    return sRGBAFromCGImageRef(image, 8);
}

std::unique_ptr<BitmapImageRep> BitmapUtils::sRGBAFromCGImageRef(const DecodedImage& image,
                                                                 int bitsPerSample) {
    if (bitsPerSample != 8 && bitsPerSample != 16) return nullptr;
    // Accepts only RGB with 3 or 4 components and a buffer covering all its rows. Grey and CMYK
    // have to pass through convertToRGB first. The source image is never modified, which is what
    // makes the const_cast below acceptable.
    if (image.model != ColorModel::RGB || image.width <= 0 || image.height <= 0 ||
        (image.components != 3 && image.components != 4) ||
        (image.bitsPerComponent != 8 && image.bitsPerComponent != 16) ||
        image.pixels.size() < image.bytesPerRow * size_t(image.height))
        return nullptr;
    std::unique_ptr<BitmapImageRep> rep;
    try {
        const int b = bitsPerSample / 8;
        rep = std::make_unique<BitmapImageRep>(image.width, image.height, bitsPerSample, 4, true,
                                               false, kDeviceRGBColorSpace, 4 * b * image.width,
                                               32 * b);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The fourth sample of RGBX is 255, so it is copied as the opaque alpha.
    const PixelLayout src{const_cast<uint8_t*>(image.pixels.data()),
                          image.width,
                          image.height,
                          image.bytesPerRow,
                          image.bitsPerComponent / 8,
                          image.components,
                          image.components == 4};
    const PixelLayout dst = layoutOf(*rep);

    const bool sixteen = image.bitsPerComponent == 16;
    // The input format must match the memory layout exactly, in component count and in depth. The
    // output always has four channels, and lcms2 converts between 8 and 16 bits in the same pass.
    cmsHTRANSFORM transform =
        transformToSRGB(image.iccProfile,
                        image.components == 4 ? (sixteen ? TYPE_RGBA_16 : TYPE_RGBA_8)
                                              : (sixteen ? TYPE_RGB_16 : TYPE_RGB_8),
                        bitsPerSample == 16 ? TYPE_RGBA_16 : TYPE_RGBA_8);
    parallelRows(image.height, [&](int y0, int y1) {
        if (transform) {
            cmsDoTransformLineStride(transform, src.data + size_t(y0) * src.stride,
                                     dst.data + size_t(y0) * dst.stride, cmsUInt32Number(src.width),
                                     cmsUInt32Number(y1 - y0), cmsUInt32Number(src.stride),
                                     cmsUInt32Number(dst.stride), 0, 0);
            // A three-component source has no fourth channel for the transform to copy, which
            // would leave the new buffer's alpha at 0 and the picture invisible. Without a
            // transform, convertRows fills in the opaque value itself.
            if (!image.hasAlpha)
                for (int y = y0; y < y1; ++y) {
                    uint8_t* p = dst.data + size_t(y) * dst.stride;
                    if (bitsPerSample == 16)
                        for (int x = 0; x < dst.width; ++x)
                            reinterpret_cast<uint16_t*>(p)[4 * x + 3] = 65535;
                    else
                        for (int x = 0; x < dst.width; ++x) p[4 * x + 3] = 255;
                }
        } else {
            convertRows(src, dst, y0, y1);
        }
        // Premultiplying follows the colour transform because a profile's curves describe full
        // colours, not colours already scaled by alpha.
        if (image.hasAlpha && !image.alphaPremultiplied) {
            if (bitsPerSample == 16)
                premultiplyRows16(dst.data, dst.stride, dst.width, y0, y1);
            else
                premultiplyRows(dst.data, dst.stride, dst.width, y0, y1);
        }
    });
    if (transform) cmsDeleteTransform(transform);
    return rep;
}

namespace {

// An 8-bit picture made over the decoded RGBA or RGBX pixels themselves, converted in place:
// the same samples sRGBAFromCGImageRef gives, without a second picture. Null when the layout
// does not allow it or memory is short; the image is then unchanged.
std::unique_ptr<BitmapImageRep> pictureOverDecoded(DecodedImage& image) {
    // Only tightly packed 8-bit four-component pixels already have the layout of the finished
    // picture. The stride is also compared with the int range, since the picture stores it as an
    // int.
    if (image.model != ColorModel::RGB || image.bitsPerComponent != 8 || image.components != 4 ||
        image.width <= 0 || image.height <= 0 || image.bytesPerRow != size_t(image.width) * 4 ||
        image.pixels.size() < image.bytesPerRow * size_t(image.height) ||
        image.bytesPerRow > size_t(std::numeric_limits<int>::max()))
        return nullptr;
    cmsHTRANSFORM transform = transformToSRGB(image.iccProfile, TYPE_RGBA_8, TYPE_RGBA_8);
    std::unique_ptr<BitmapImageRep> rep;
    std::shared_ptr<std::vector<uint8_t>> pixels;
    try {
        pixels = std::make_shared<std::vector<uint8_t>>();
        pixels->swap(image.pixels);  // the buffer moves, its pixels stay where they are
        rep = std::make_unique<BitmapImageRep>(pixels, image.width, image.height, 8, 4, true, false,
                                               kDeviceRGBColorSpace, int(image.bytesPerRow), 32);
    } catch (const std::bad_alloc&) {
        // Putting the pixels back lets the caller fall back to sRGBAFromCGImageRef with the same
        // image. On success the image is left with an empty buffer.
        if (pixels) pixels->swap(image.pixels);
        if (transform) cmsDeleteTransform(transform);
        return nullptr;
    }
    const size_t stride = image.bytesPerRow;
    uint8_t* const data = rep->bitmapData();
    const bool premultiply = image.hasAlpha && !image.alphaPremultiplied;
    // Pixels that need neither step are left untouched, and the picture costs no pass over memory.
    if (transform || premultiply)
        parallelRows(image.height, [&](int y0, int y1) {
            if (transform)
                cmsDoTransformLineStride(transform, data + size_t(y0) * stride,
                                         data + size_t(y0) * stride, cmsUInt32Number(image.width),
                                         cmsUInt32Number(y1 - y0), cmsUInt32Number(stride),
                                         cmsUInt32Number(stride), 0, 0);
            if (premultiply) premultiplyRows(data, stride, image.width, y0, y1);
        });
    if (transform) cmsDeleteTransform(transform);
    return rep;
}

// Builds the upright 8-bit picture from a JPEG's rows as they are decoded: each strip is
// converted from the embedded profile in place and its pixels moved to their turned places,
// the same samples as converting the whole image and turning it afterwards. Strips given at
// once from several threads go to different places.
class UprightPicture : public imagedecode::JpegRowSink {
public:
    explicit UprightPicture(int orientation)
        : m_forward(ExifOrientation::of(orientation).inverse()) {}
    ~UprightPicture() override {
        if (m_transform) cmsDeleteTransform(m_transform);
    }
    bool begin(const DecodedImage& header) override {
        m_width = header.width;
        // Quarter turns exchange the sides: a stored 4000 by 3000 photo with orientation 6 needs a
        // picture of 3000 by 4000.
        const bool quarter = m_forward.swap;
        const int w = quarter ? header.height : header.width;
        const int h = quarter ? header.width : header.height;
        try {
            picture = std::make_unique<BitmapImageRep>(w, h, 8, 4, true, false,
                                                       kDeviceRGBColorSpace, 4 * w, 32);
        } catch (const std::bad_alloc&) {
            return false;
        }
        // Built once from the header and shared by all strips. It stays null without a usable
        // profile, and the rows are then moved without conversion.
        m_transform = transformToSRGB(header.iccProfile, TYPE_RGBA_8, TYPE_RGBA_8);
        return true;
    }
    // Needs a successful begin(), which creates the picture. The decoder's strip is overwritten by
    // the colour conversion, so its contents are not the decoded values afterwards. y0 is the
    // strip's first row in the stored image, while r counts within the strip.
    void rows(int y0, int count, uint8_t* data, size_t stride) override {
        // The forward move of orientation o is the mapping of its inverse over the turned picture.
        const PixelLayout dst = layoutOf(*picture);
        parallelRows(count, [&](int r0, int r1) {
            if (m_transform)
                cmsDoTransformLineStride(m_transform, data + size_t(r0) * stride,
                                         data + size_t(r0) * stride, cmsUInt32Number(m_width),
                                         cmsUInt32Number(r1 - r0), cmsUInt32Number(stride),
                                         cmsUInt32Number(stride), 0, 0);
            for (int r = r0; r < r1; ++r) {
                const uint8_t* s = data + size_t(r) * stride;
                for (int x = 0; x < m_width; ++x, s += 4) {
                    int X, Y;
                    m_forward.storedFromUpright(x, y0 + r, dst.width - 1, dst.height - 1, X, Y);
                    // All four bytes move together, so the fourth one becomes the picture's alpha
                    // and has to arrive as 255.
                    std::memcpy(dst.data + size_t(Y) * dst.stride + size_t(X) * 4, s, 4);
                }
            }
        });
    }

    std::unique_ptr<BitmapImageRep> picture;

private:
    ExifOrientation m_forward;
    int m_width = 0;
    cmsHTRANSFORM m_transform = nullptr;
};

// A JPEG file that is stored turned is decoded straight into the upright picture.
std::unique_ptr<UprightPicture> uprightDecoding(const std::string& path) {
    imagedecode::CameraProperties stored;
    imagedecode::readCameraProperties(path, DecodedImage(), stored);
    // Orientation 1 needs no turning and values outside 1 to 8 are not valid, so both return null
    // and the usual decoding path is used.
    if (stored.hasOrientation && stored.orientation >= 2 && stored.orientation <= 8)
        return std::make_unique<UprightPicture>(stored.orientation);
    return nullptr;
}

// The orientation still to apply: none once the decoder applied it, else the file's tag or
// the decoder's hint.
void takeDecodedOrientation(const DecodedImage& image, imagedecode::CameraProperties& props) {
    // An orientation the decoder has already applied must be reset to 1, or the picture would be
    // turned a second time. The decoder's hint counts only when the file carries no tag.
    if (image.orientationApplied)
        props.orientation = 1;
    else if (!props.hasOrientation && image.orientationHint > 0)
        props.orientation = image.orientationHint;
}

// Where the caller wants the file's camera properties; any of them may be null.
struct CameraOutputs {
    int* iso;
    int* orientation;
    bool* flashNotFired;
    std::string* cameraModel;
    std::string* lensModel;
    float* aperture;
    float* focalLength;
    float* exposureCompensation;
    float* shutterSpeed;

    void fill(const imagedecode::CameraProperties& props) const {
        // ISO and camera model are written only when the file has them, so the caller's earlier
        // values survive otherwise. The remaining outputs are overwritten with whatever the
        // properties hold.
        if (iso && props.hasIso) *iso = props.iso;
        if (orientation) *orientation = props.orientation;
        if (flashNotFired) *flashNotFired = props.flashNotFired;
        if (cameraModel && props.hasCameraModel) *cameraModel = props.cameraModel;
        if (lensModel) *lensModel = props.lensModel;
        if (aperture) *aperture = props.aperture;
        if (focalLength) *focalLength = props.focalLength;
        if (exposureCompensation) *exposureCompensation = props.exposureCompensation;
        if (shutterSpeed) *shutterSpeed = props.shutterSpeed;
    }
};

}  // namespace

std::unique_ptr<BitmapImageRep> BitmapUtils::sRGBA8imageFromFileName(
    const std::string& path, int* iso, int* orientation, bool* flashNotFired,
    std::string* cameraModel, std::string* lensModel, float* aperture, float* focalLength,
    float* exposureCompensation, float* shutterSpeed, int previewMaxDim, ImageReadReport* report) {
    return sRGBAimageFromFileName(path, iso, orientation, flashNotFired, cameraModel, lensModel,
                                  aperture, focalLength, exposureCompensation, shutterSpeed,
                                  previewMaxDim, report, false);
}

std::unique_ptr<BitmapImageRep> BitmapUtils::sRGBAimageFromFileName(
    const std::string& path, int* iso, int* orientation, bool* flashNotFired,
    std::string* cameraModel, std::string* lensModel, float* aperture, float* focalLength,
    float* exposureCompensation, float* shutterSpeed, int previewMaxDim, ImageReadReport* report,
    bool keepDepth, bool upright) {
    ImageReadReport local;
    ImageReadReport& rep = report ? *report : local;
    std::unique_ptr<UprightPicture> turned;
    if (upright) turned = uprightDecoding(path);
    // The sink stays in the hands of this function, because the finished picture is taken out of
    // it after decoding.
    std::unique_ptr<DecodedImage> image =
        CreateCGImageFromPath(path, previewMaxDim, &rep, turned.get());
    if (!rep.typeIdentifier.empty()) logLine("image type= " + rep.typeIdentifier);
    if (!image) {
        logLine(rep.error);
        return nullptr;
    }

    rep.bitsPerComponent = image->bitsPerComponent;
    imagedecode::CameraProperties props;
    imagedecode::readCameraProperties(path, *image, props);
    takeDecodedOrientation(*image, props);

    // Sixteen bits are kept only if they are wanted and the source has them. An 8-bit source is
    // never widened, even with keepDepth set.
    const int bits = keepDepth && image->bitsPerComponent == 16 ? 16 : 8;
    std::unique_ptr<BitmapImageRep> picture;
    // Empty pixels together with a picture in the sink show that the rows went there. If the
    // decoder returned pixels instead, as for a file that is no JPEG, the picture is built and
    // turned in the ordinary way.
    if (turned && turned->picture && image->pixels.empty()) {
        picture = std::move(turned->picture);
    } else {
        if (bits == 8) picture = pictureOverDecoded(*image);
        if (!picture) picture = sRGBAFromCGImageRef(*image, bits);
        // The decoded image is released before turning, which needs a second picture of its own,
        // so that three buffers are not held at once.
        image.reset();
        if (picture && upright) bitmapExifCompensated(picture, props.orientation, false);
    }
    if (!picture) {
        rep.error = "invalid or non-RGB source image, unsupported";
        logLine(rep.error);
        return nullptr;
    }
    const CameraOutputs outputs{iso,      orientation, flashNotFired,        cameraModel, lensModel,
                                aperture, focalLength, exposureCompensation, shutterSpeed};
    // The orientation reported is the one found for the file, even when the picture has just been
    // turned upright. A caller that asked for an upright picture must not apply it again.
    outputs.fill(props);
    return picture;
}

// ---------------------------------------------------------------------------------------------
// Orientation and scaling

namespace {

// An EXIF orientation; a negative one asks for the inverse mapping.
ExifOrientation mappingOf(int orientation) {
    ExifOrientation o =
        ExifOrientation::of(orientation < -8 || orientation > 8 ? 1 : std::abs(orientation));
    return orientation < 0 ? o.inverse() : o;
}

// The size of the turned picture within maxDim x maxDim, never a side of zero pixels however
// thin the picture; false when it is not allowed.
bool fittedSize(int ow, int oh, int maxDim, int* outW, int* outH) {
    float s = 1.f;
    // The scale never exceeds 1, so pictures are reduced and not enlarged. A 4000 by 3000 picture
    // limited to 1000 takes the smaller of 0.25 and 0.333 and becomes 1000 by 750. A side of 2
    // pixels at a scale of 0.02 would vanish and is held at 1.
    if (maxDim < ow || maxDim < oh) s = float(std::min(double(maxDim) / ow, double(maxDim) / oh));
    *outW = std::max(1, truncToInt(double(ow) * double(s)));
    *outH = std::max(1, truncToInt(double(oh) * double(s)));
    return imagedecode::sizeAllowed(*outW, *outH);
}

}  // namespace

// Gives a new four-channel picture that fits within maxDim on both sides, or null. The colour
// space name is only attached to the result, with no conversion. The input is left unchanged.
std::unique_ptr<BitmapImageRep> BitmapUtils::scaledImageRep(const BitmapImageRep& rep,
                                                            int orientation, int maxDim, int bps,
                                                            const std::string& colorSpaceName) {
    if (!usableRep(rep) || (bps != 8 && bps != 16) || maxDim < 1) return nullptr;
    const ExifOrientation o = mappingOf(orientation);
    const int w = rep.pixelsWide(), h = rep.pixelsHigh();
    // The limit applies to the picture as it will be seen, so the sides are exchanged before
    // fitting.
    const int ow = o.swap ? h : w, oh = o.swap ? w : h;
    int outW = 0, outH = 0;
    if (!fittedSize(ow, oh, maxDim, &outW, &outH)) return nullptr;
    const int bytesPerRow = (bps == 16 ? 8 : 4) * outW;

    const PixelLayout src = layoutOf(rep);
    // The size after scaling but before turning. A stored 400 by 300 picture with orientation 6
    // and a limit of 100 ends up 75 by 100, so it is first scaled to 100 by 75.
    const int sw = o.swap ? outH : outW, sh = o.swap ? outW : outH;
    // Turning alone, from pixels already in the output's layout: moved straight into place,
    // without an unturned copy.
    const bool turnOnly = !o.upright() && sw == w && sh == h && src.bytesPerSample == bps / 8 &&
                          src.channels == 4 && src.alpha;
    std::unique_ptr<BitmapImageRep> out;
    std::unique_ptr<BitmapImageRep> unrotated;
    try {
        out = std::make_unique<BitmapImageRep>(outW, outH, bps, 4, true, rep.isPlanar(),
                                               colorSpaceName, bytesPerRow, 4 * bps);
        if (!o.upright() && !turnOnly)
            unrotated = std::make_unique<BitmapImageRep>(
                sw, sh, bps, 4, true, false, colorSpaceName, (bps == 16 ? 8 : 4) * sw, 4 * bps);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (o.upright()) {
        resample(src, layoutOf(*out));
    } else if (turnOnly) {
        orientPixels(src, layoutOf(*out), o);
    } else {
        // Scaling comes first, so the turn has to move only the pixels that remain. The
        // intermediate picture has the output's depth and channels, as orientPixels moves whole
        // pixels and cannot convert them.
        resample(src, layoutOf(*unrotated));
        orientPixels(layoutOf(*unrotated), layoutOf(*out), o);
    }
    return out;
}

void BitmapUtils::bitmapExifCompensated(std::unique_ptr<BitmapImageRep>& rep, int exifOrientation,
                                        bool invert) {
    if (!rep || exifOrientation == 1) return;
    // Passing the longer side as the limit keeps the scale at 1, so this call turns the picture
    // without resizing it.
    const int longer = std::max(rep->pixelsWide(), rep->pixelsHigh());
    std::unique_ptr<BitmapImageRep> turned =
        scaledImageRep(*rep, invert ? -exifOrientation : exifOrientation, longer,
                       rep->bitsPerSample(), kDeviceRGBColorSpace);
    // If turning fails, the caller keeps the unturned picture and gets no error.
    if (turned) rep = std::move(turned);
}

bool BitmapUtils::isRaw(const std::string& path) {
    static const char* const ordinary[] = {"jpg", "jpeg", "tif", "tiff",
                                           "bmp", "png",  "gif", "heic"};
    // Judges by name alone and never opens the file. An extension not on the list counts as RAW,
    // so cr2 gives true and so does webp.
    const std::string ext = imagedecode::lowerExtension(path);
    for (const char* e : ordinary)
        if (ext == e) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Drawing contexts and scaled transfers

std::unique_ptr<BitmapContext> BitmapUtils::CreateARGBBitmapContext(int width, int height,
                                                                    const char* colorSpaceName,
                                                                    uint8_t* bitmapData,
                                                                    int bitsPerChannel,
                                                                    int bytesPerRow) {
    if (!colorSpaceName) return nullptr;
    if (!bitmapData) {
        std::cerr << "Memory not allocated!" << std::endl;
        return nullptr;
    }
    // Computed in 64 bits because width * 4 * 2 can exceed an int for very wide requests. Negative
    // strides fail the comparison too.
    const bool valid = width > 0 && height > 0 && (bitsPerChannel == 8 || bitsPerChannel == 16) &&
                       int64_t(bytesPerRow) >= int64_t(width) * 4 * (bitsPerChannel / 8);
    QImage image;
    if (valid)
        image = QImage(bitmapData, width, height, bytesPerRow,
                       bitsPerChannel == 8 ? QImage::Format_RGBA8888_Premultiplied
                                           : QImage::Format_RGBA64_Premultiplied);
    if (image.isNull()) {
        std::cerr << "Context not created!" << std::endl;
        return nullptr;
    }
    return std::make_unique<BitmapContext>(image);
}

// The result is allocated with malloc and belongs to the caller, who releases it through
// deleteTransfer. Null is returned for unusable input, a size that is not allowed or lack of
// memory.
LMVImageTransfer* BitmapUtils::allocScaledTransfer(const LMVImageTransfer* transfer, int width) {
    if (!transfer || !transfer->data[0] || width <= 0 || transfer->width <= 0 ||
        transfer->height <= 0)
        return nullptr;
    // Format 0 means one byte per sample, and any other format is treated as two. The pixel size
    // must then divide into three or four whole samples, since resample handles no other layout.
    const int bytesPerSample = transfer->format == 0 ? 1 : 2;
    const int channels = transfer->bytesPerPixel / bytesPerSample;
    if ((channels != 3 && channels != 4) || transfer->bytesPerPixel % bytesPerSample != 0 ||
        int64_t(transfer->stride) < int64_t(transfer->width) * transfer->bytesPerPixel)
        return nullptr;
    // The height follows the width in proportion: 4000 by 3000 at width 1000 gives 750. A very
    // flat picture still gets one row.
    const int height =
        std::max(1, truncToInt(double(width) / double(transfer->width) * double(transfer->height)));
    if (!imagedecode::sizeAllowed(width, height)) return nullptr;
    const size_t stride = size_t(width) * size_t(transfer->bytesPerPixel);
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(stride * size_t(height)));
    auto* out = static_cast<LMVImageTransfer*>(std::malloc(sizeof(LMVImageTransfer)));
    if (!buffer || !out) {
        // Only one of the two allocations may have failed. free accepts null, so both are released
        // without asking which.
        std::free(buffer);
        std::free(out);
        return nullptr;
    }
    const PixelLayout src{transfer->data[0],        transfer->width, transfer->height,
                          size_t(transfer->stride), bytesPerSample,  channels,
                          transfer->hasAlpha};
    const PixelLayout dst{
        buffer, width, height, stride, bytesPerSample, channels, transfer->hasAlpha};
    resample(src, dst);
    *out = *transfer;
    // Fields not set from here on keep the values copied from the source transfer, while the
    // geometry and pointers must describe the new buffer. Rows are packed, so the stride is the
    // width times the pixel size.
    out->width = width;
    out->height = height;
    out->stride = int(stride);
    out->data[0] = buffer;
    // The second and third pointers address the second and third sample of the first pixel in the
    // same interleaved buffer.
    out->data[1] = buffer + bytesPerSample;
    out->data[2] = buffer + 2 * bytesPerSample;
    return out;
}

void BitmapUtils::deleteTransfer(LMVImageTransfer* transfer) {
    if (!transfer) return;
    // Freeing the first pointer releases all the samples, as the other two point into the same
    // block. Only transfers whose buffer and struct both came from malloc may be passed in.
    std::free(transfer->data[0]);
    std::free(transfer);
}
