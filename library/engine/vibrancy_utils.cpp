/*
 * Supplies numeric and pixel helpers: smoothing filters for 256-entry curves, histograms and
 * planes of the largest colour channel, a strength estimate from histogram means, image copies, an
 * in-place 4:2:2 packing and a text dump. Filters are passed by their centre element, so the taps
 * lie at negative and positive indexes around the pointer, and the builder and the convolutions
 * must agree on that. Returned planes and images are heap blocks that the caller releases.
 */
#include "vibrancy_utils.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "exposure_curves.h"

namespace {

inline const uint8_t* sample(const uint8_t* channel, const LumoraImageData* image, int32_t x,
                             int32_t y) {
    // Widening to ptrdiff_t before multiplying keeps row offsets of large images from overflowing
    // 32 bits. Coordinates are not checked here, so callers clip or validate them first.
    return channel + static_cast<ptrdiff_t>(y) * image->stride +
           static_cast<ptrdiff_t>(x) * image->bytesPerPixel;
}

// One byte is read per channel, so the result is 0 to 255 and can index a 256-bin histogram
// without a check.
inline int32_t maxChannel(const LumoraImageData* image, int32_t x, int32_t y) {
    int32_t r = *sample(image->red, image, x, y), g = *sample(image->green, image, x, y),
            b = *sample(image->blue, image, x, y);
    int32_t m = r > g ? r : g;
    return m > b ? m : b;
}

// Whole count of a histogram bin (negative and NaN bins count 0).
inline uint64_t wholeCount(float v) {
    // The negated test also catches NaN, which a plain v <= 0 would let through to the integer
    // cast.
    if (!(v > 0.0f)) return 0;
    // This bound is 2^64; casting a float that large to uint64_t would be undefined, so it
    // saturates.
    if (v >= 1.8446744e19f) return UINT64_MAX;
    return static_cast<uint64_t>(v);
}

// Positions count from 1: {2, 0, 2} gives (1*2 + 3*2) / 4 = 2. The divisor adds whole counts only,
// while the numerator keeps fractions. An all-zero input yields 0/0, a NaN that reaches the
// caller.
float meanPosition(const float* values, int32_t count) {
    float weighted = 0.0f;
    uint64_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
        weighted += static_cast<float>(i + 1) * values[i];
        total += wholeCount(values[i]);
    }
    return weighted / static_cast<float>(total);
}

// The input and output must be different arrays, since later entries still need unsmoothed
// neighbours. Past either end the edge value repeats, so a flat curve stays flat up to its ends.
// The filter must hold taps from -n to n; lengths 4 and 5 both give n = 2.
void convolveExtended(const float* in, float* out, const float* centre, int32_t length) {
    int32_t n = length / 2;
    if (n > 256) n = 256;
    if (n < 0) n = 0;
    for (int i = 0; i < 256; ++i) {
        float sum = 0.0f;
        for (int k = -n; k <= n; ++k) {
            int j = i + k;
            float v = j < 0 ? in[0] : j > 255 ? in[255] : in[j];
            sum += v * centre[k];
        }
        out[i] = sum;
    }
}

}  // namespace

void s_make_locl_cont_refr_curv_1a(float* out) {
    // Natural logarithm, rising from 0 at index 0 to ln 2, about 0.693, at index 255.
    for (int i = 0; i < 256; ++i) out[i] = static_cast<float>(std::log(1.0 + i / 255.0));
}

namespace COMMONV3 {
// The leading :: in these wrappers is essential: an unqualified call would find the wrapper itself
// and recurse without end.
void s_kita_cur1_1a(float* curve, float strength) {
    ::s_kita_cur1_1a(curve, strength);
}
void s_kita_cur2_1a(float* curve, float strength) {
    ::s_kita_cur2_1a(curve, strength);
}
void s_kita_cur3_1a(float* curve, float strength) {
    ::s_kita_cur3_1a(curve, strength);
}
void s_kita_cur4_1a(float* curve, float strength) {
    ::s_kita_cur4_1a(curve, strength);
}
}  // namespace COMMONV3

void s_symm_conv_curv_1a(float* curve, const float* filterCentre, int32_t length) {
    float out[256];
    convolveExtended(curve, out, filterCentre, length);
    std::memcpy(curve, out, sizeof(out));
}

void s_symm_conv_curv_ia(uint16_t* curve, const float* filterCentre, int32_t length) {
    float in[256], out[256];
    for (int i = 0; i < 256; ++i) in[i] = static_cast<float>(curve[i]);
    convolveExtended(in, out, filterCentre, length);
    for (int i = 0; i < 256; ++i) {
        float v = out[i];
        // NaN and negative results become 0 and large ones 65535, because casting them directly
        // would be undefined. Fractions are cut off, so 99.9 becomes 99.
        curve[i] = !(v > 0.0f) ? 0 : v >= 65535.0f ? 65535 : static_cast<uint16_t>(v);
    }
}

// Builds squared-cosine taps that sum to 1 when the span holds them all, so smoothing keeps the
// curve's level. Length 5 gives n = 3 and taps 1/3, 0.25 and 0.083 outward from the centre: 1/3 +
// 2 * (0.25 + 0.083) = 1. The caller's array must be writable from -span/2 to span/2.
void s_make_symm_hann_filt_1a(int32_t length, float* centre, int32_t span) {
    const int32_t n = length / 2 + 1;
    const int32_t half = span / 2;
    const float w0 = 1.0f / static_cast<float>(n);
    const float c = 1.570796f / static_cast<float>(n);
    centre[0] = w0;
    // Taps beyond the span have no room in the caller's filter and are not written.
    for (int32_t k = 1; k <= n - 1 && k <= half && length >= 2; ++k) {
        float ck = std::cos(c * static_cast<float>(k));
        centre[k] = ck * (w0 * ck);
    }
    // Clears what a longer, earlier filter may have left in the same array.
    for (int32_t k = n; k <= half; ++k) centre[k] = 0.0f;
    if (span >= 2)
        for (int32_t k = 1; k <= half; ++k) centre[-k] = centre[k];
}

void s_make_strn_hist_1a(const LumoraImageData* image, int32_t x0, int32_t x1, int32_t y0,
                         int32_t y1, float* hist) {
    // Clearing comes before the checks, so a null image or an empty rectangle yields an all-zero
    // histogram.
    std::memset(hist, 0, 256 * sizeof(float));
    if (!image || !image->red || !image->green || !image->blue) return;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > image->width) x1 = image->width;
    if (y1 > image->height) y1 = image->height;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) hist[maxChannel(image, x, y)] += 1.0f;
}

// The plane has no row padding, whatever the image's stride, and the caller releases it with free.
uint16_t* s_rgb__to___strn_ia(const LumoraImageData* image) {
    if (!image || !image->red || !image->green || !image->blue || image->width <= 0 ||
        image->height <= 0)
        return nullptr;
    const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
    uint16_t* out = static_cast<uint16_t*>(std::malloc(count * sizeof(uint16_t)));
    if (!out) return nullptr;
    for (int32_t y = 0; y < image->height; ++y)
        for (int32_t x = 0; x < image->width; ++x)
            out[static_cast<size_t>(y) * image->width + x] =
                static_cast<uint16_t>(maxChannel(image, x, y));
    return out;
}

float s_find_auto_strn(const float* hist, const uint16_t* curve, float maximum) {
    const float m1 = meanPosition(hist, 256);
    float moved[256] = {};
    // Remaps the histogram through the curve; entries above 255 collect in the last bin.
    for (int k = 0; k < 256; ++k) moved[curve[k] > 255 ? 255 : curve[k]] += hist[k];
    const float m2 = meanPosition(moved, 256);
    // Assumes the mean moves linearly with strength and solves for the one that brings it to 153.
    // With m1 = 113 and m2 = 133 this gives 40 * 200 / 20 * 0.5 = 200, which the maximum may then
    // cap. There is no lower limit: a curve that brightens an image already above 153 gives a
    // negative strength.
    const float s = (153.0f - m1) * 200.0f / (m2 - m1) * 0.5f;
    return maximum < s ? maximum : s;  // NaN (m1 = m2 = 153) passes through
}

float CalcWeightedAvg(const float* values, int32_t count) {
    return meanPosition(values, count);
}

LumoraImageData* CloneImage(const LumoraImageData* source, int32_t x, int32_t y, int32_t width,
                            int32_t height) {
    if (!source || !source->red || !source->green || !source->blue) return nullptr;
    if (source->channels != 3 && source->channels != 4) return nullptr;
    // Subtracting the offset from the source size, rather than adding it to the width, avoids
    // integer overflow.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || width > source->width - x ||
        height > source->height - y)
        return nullptr;
    const int32_t b = source->depth == 1 ? 2 : 1;
    // Rows are rounded up to 4 bytes: 5 pixels of 3 bytes take 15 bytes and get a stride of 16.
    const int64_t stride = ((static_cast<int64_t>(width) * source->channels * b * 8 + 31) / 32) * 4;
    if (stride > INT32_MAX) return nullptr;
    LumoraImageData* copy = static_cast<LumoraImageData*>(std::calloc(1, sizeof(LumoraImageData)));
    if (!copy) return nullptr;
    // Zeroed memory matters because only three channels are copied below; a fourth channel and the
    // row padding stay 0.
    uint8_t* pixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(stride), height));
    if (!pixels) {
        std::free(copy);
        return nullptr;
    }
    copy->depth = source->depth;
    copy->channels = source->channels;
    copy->width = width;
    copy->height = height;
    copy->bytesPerPixel = b * (source->channels == 3 ? 3 : 4);
    copy->stride = static_cast<int32_t>(stride);
    copy->blue = pixels;
    copy->green = pixels + b;
    copy->red = pixels + 2 * b;
    for (int32_t j = 0; j < height; ++j)
        for (int32_t i = 0; i < width; ++i) {
            uint8_t* to = pixels + static_cast<ptrdiff_t>(j) * copy->stride +
                          static_cast<ptrdiff_t>(i) * copy->bytesPerPixel;
            // The copy is stored blue, green, red, whatever order the source uses.
            std::memcpy(to + 2 * b, sample(source->red, source, x + i, y + j), b);
            std::memcpy(to + b, sample(source->green, source, x + i, y + j), b);
            std::memcpy(to, sample(source->blue, source, x + i, y + j), b);
        }
    return copy;
}

void FreeImageData(LumoraImageData* image) {
    if (!image) return;
    // The lower of the two outer channel pointers is taken as the start of the allocation, so both
    // channel orders work. Pass only images that own their pixels, such as those from CloneImage,
    // not views over borrowed memory.
    std::free(image->red < image->blue ? image->red : image->blue);
    std::free(image);
}

void SFB_RGB888toUYVY_422(uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                          bool blueFirst) {
    if (!pixels || width <= 0 || height <= 0) return;
    const int32_t step = stride >= 4 * width ? 4 : 3;
    const int32_t rowBytes = stride > step * width ? stride : step * width;
    const int r = blueFirst ? 2 : 0, bl = blueFirst ? 0 : 2;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * stride;
        int32_t write = 0;
        for (int32_t x = 0; x < width; x += 2) {
            // A single pixel's row (3 bytes) has no room for its 4 output bytes.
            if (write + 4 > rowBytes) break;
            const uint8_t* p0 = row + x * step;
            // In an odd width, the last pixel is paired with itself.
            const uint8_t* p1 = x + 1 < width ? p0 + step : p0;
            int32_t R0 = p0[r], G0 = p0[1], B0 = p0[bl];
            int32_t R1 = p1[r], G1 = p1[1], B1 = p1[bl];
            // The first pixel supplies u and the second v, without averaging. Both pixels are read
            // before the four bytes are written, and output advances more slowly than input, so
            // unread pixels survive. No clamp is needed: white gives (56100 + 128) >> 8 = 219,
            // plus 16 = 235, and black gives 16.
            int32_t u = ((112 * B0 - 74 * G0 - 38 * R0 + 128) >> 8) + 128;
            int32_t y0 = ((66 * R0 + 129 * G0 + 25 * B0 + 128) >> 8) + 16;
            int32_t v = ((112 * R1 - 94 * G1 - 18 * B1 + 128) >> 8) + 128;
            int32_t y1 = ((66 * R1 + 129 * G1 + 25 * B1 + 128) >> 8) + 16;
            row[write] = static_cast<uint8_t>(u);
            row[write + 1] = static_cast<uint8_t>(y0);
            row[write + 2] = static_cast<uint8_t>(v);
            row[write + 3] = static_cast<uint8_t>(y1);
            write += 4;
        }
    }
}

int32_t ShowHistogram(const float* values, int32_t count, const char* path) {
    // A debugging aid: off unless the switch is set, and it never replaces an existing file
    // or follows a link.
    const char* on = std::getenv("LMV_DEBUG_HISTOGRAM");
    if (!on || std::strcmp(on, "1") != 0 || !path || (count > 0 && !values)) return -1;
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    std::FILE* f = fdopen(fd, "w");
    if (!f) {
        // A failed fdopen leaves the descriptor with this function; after success, fclose releases
        // it with the stream.
        close(fd);
        return -1;
    }
    for (int32_t i = 0; i < count; ++i) std::fprintf(f, "%03d  %1.2f\n", i, values[i]);
    // Buffered text may be written only now, so a late write error shows up in this result; 0
    // means success.
    return std::fclose(f);
}
