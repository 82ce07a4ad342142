// The HOG detector's pyramid step on AVX2, pixel for pixel dlib's (see hog_pyramid.h).
// dlib's bilinear resize_image of a grey picture walks each output row in groups of four
// columns, their x positions accumulated in float from the row's start, and stops the groups
// where the fourth column's right neighbour leaves the row; the columns after them are made one
// by one with double positions and a truncating conversion. The positions, and so the columns
// read and their weights, are the same for every row: here they are worked out once a picture,
// as dlib's loop works them out, and each row is made eight columns at a time from them, the
// eight columns' source pixels taken from one 16-byte load by a byte shuffle.
#include "hog_pyramid.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lmvfaces {

namespace {

// The column positions of one output width over one input width.
struct Columns {
    long grouped = 0;           // columns of dlib's groups of four
    std::vector<int32_t> left;  // each grouped column's left source column
    std::vector<float> frac;    // and its weight of the right one
    std::vector<float> inv;     // 1 - that weight, as dlib computes it
    // Groups of eight grouped columns: the first left column, and whether the 16 bytes from it
    // hold every source pixel of the eight (in the row, within 16 bytes) with the shuffle that
    // picks them (the eight left pixels, then the eight right ones).
    struct Eight {
        long first = 0;
        bool loads = false;
        alignas(16) uint8_t pick[16];
    };
    std::vector<Eight> eights;
    // The columns made one by one: their source columns and right weights.
    std::vector<long> tailLeft, tailRight;
    std::vector<float> tailFrac;
};

// dlib's loop over the columns (resize_image): x positions of four lanes started in double and
// stepped in float, truncated to the left column, the weight being the position less that
// column, the groups stopping where lane 3's right column is past the row. False where a group
// would run past the output row.
bool columnPositions(long inCols, long outCols, Columns& out) {
    const double x_scale = (inCols - 1) / (double)std::max<long>((outCols - 1), 1);
    double x = -4 * x_scale;
    const float step = float(4 * x_scale);
    float lane[4] = {float(x), float(x + x_scale), float(x + 2 * x_scale), float(x + 3 * x_scale)};
    long c = 0;
    for (;; c += 4) {
        int32_t left[4];
        float frac[4], inv[4];
        for (int k = 0; k < 4; ++k) {
            lane[k] = lane[k] + step;
            left[k] = int32_t(lane[k]);  // truncation, as _mm_cvttps_epi32
            frac[k] = lane[k] - float(left[k]);
            inv[k] = 1.0f - frac[k];
        }
        if (left[3] + 1 >= inCols) break;
        if (c + 4 > outCols) return false;
        for (int k = 0; k < 4; ++k) {
            out.left.push_back(left[k]);
            out.frac.push_back(frac[k]);
            out.inv.push_back(inv[k]);
        }
    }
    out.grouped = c;
    x = -x_scale + c * x_scale;
    for (; c < outCols; ++c) {
        x += x_scale;
        const long left = static_cast<long>(std::floor(x));
        out.tailLeft.push_back(left);
        out.tailRight.push_back(std::min(left + 1, inCols - 1));
        out.tailFrac.push_back(float(x - left));
    }
    // Pad the last eight with its last column: the padded lanes are computed, never stored.
    const long eights = (out.grouped + 7) / 8;
    if (out.grouped > 0)
        while (long(out.left.size()) < eights * 8) {
            out.left.push_back(out.left.back());
            out.frac.push_back(out.frac.back());
            out.inv.push_back(out.inv.back());
        }
    out.eights.resize(size_t(eights));
    for (long e = 0; e < eights; ++e) {
        Columns::Eight& eight = out.eights[size_t(e)];
        const int32_t* left = &out.left[size_t(e * 8)];
        eight.first = left[0];
        eight.loads = left[0] + 16 <= inCols && left[7] + 1 - left[0] < 16;
        for (int k = 0; k < 8; ++k) {
            eight.pick[k] = uint8_t(eight.loads ? left[k] - left[0] : 0);
            eight.pick[8 + k] = uint8_t(eight.loads ? left[k] + 1 - left[0] : 0);
        }
    }
    return true;
}

// Eight bytes' worth of pixels as floats.
inline __m256 floats(__m128i bytes) {
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes));
}

// Eight output pixels: dlib's weights and sum in its order, tlf*tl + trf*tr + blf*bl + brf*br
// from the left, each weight the product of the row's and the column's, then value + 0.5 in
// double truncated to the pixel.
inline void eightPixels(__m256 tbFrac, __m256 invTbFrac, const float* frac, const float* inv,
                        __m256 tl, __m256 tr, __m256 bl, __m256 br, uint8_t* out) {
    const __m256 lrFrac = _mm256_loadu_ps(frac), invLrFrac = _mm256_loadu_ps(inv);
    const __m256 tlf = _mm256_mul_ps(invTbFrac, invLrFrac);
    const __m256 trf = _mm256_mul_ps(invTbFrac, lrFrac);
    const __m256 blf = _mm256_mul_ps(tbFrac, invLrFrac);
    const __m256 brf = _mm256_mul_ps(tbFrac, lrFrac);
    __m256 value = _mm256_add_ps(_mm256_mul_ps(tlf, tl), _mm256_mul_ps(trf, tr));
    value = _mm256_add_ps(value, _mm256_mul_ps(blf, bl));
    value = _mm256_add_ps(value, _mm256_mul_ps(brf, br));
    const __m256d half = _mm256_set1_pd(0.5);
    const __m128i low =
        _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(value)), half));
    const __m128i high =
        _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(value, 1)), half));
    const __m128i words = _mm_packus_epi32(low, high);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
}

}  // namespace

bool pyramidDown6(const unsigned char* pixels, long stride, long rows, long cols,
                  dlib::array2d<unsigned char>& down) {
    // pyramid_down<6>'s size: five sixths, rounded down.
    const long outRows = long(((6 - 1) * rows) / 6 + 0.5);
    const long outCols = long(((6 - 1) * cols) / 6 + 0.5);
    Columns columns;
    if (outRows > 0 && outCols > 0 && !columnPositions(cols, outCols, columns)) return false;
    down.set_size(outRows, outCols);
    if (outRows == 0 || outCols == 0 || rows == 0 || cols == 0) return true;

    const long outStride = long(dlib::width_step(down));
    unsigned char* const outPixels = static_cast<unsigned char*>(dlib::image_data(down));
    const long eights = long(columns.eights.size());
    const long grouped = columns.grouped;
    const double y_scale = (rows - 1) / (double)std::max<long>((outRows - 1), 1);
    double y = -y_scale;
    for (long r = 0; r < outRows; ++r) {
        y += y_scale;
        const long top = static_cast<long>(std::floor(y));
        const long bottom = std::min(top + 1, rows - 1);
        const double tb_frac = y - top;
        const unsigned char* const topRow = pixels + top * stride;
        const unsigned char* const bottomRow = pixels + bottom * stride;
        unsigned char* const outRow = outPixels + r * outStride;

        const __m256 tbFrac = _mm256_set1_ps(float(tb_frac));
        const __m256 invTbFrac = _mm256_set1_ps(float(1 - tb_frac));
        for (long e = 0; e < eights; ++e) {
            const Columns::Eight& eight = columns.eights[size_t(e)];
            const float* frac = &columns.frac[size_t(e * 8)];
            const float* inv = &columns.inv[size_t(e * 8)];
            __m256 tl, tr, bl, br;
            if (eight.loads) {
                const __m128i pick = _mm_load_si128(reinterpret_cast<const __m128i*>(eight.pick));
                const __m128i t = _mm_shuffle_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(topRow + eight.first)), pick);
                const __m128i b = _mm_shuffle_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottomRow + eight.first)),
                    pick);
                tl = floats(t);
                tr = floats(_mm_srli_si128(t, 8));
                bl = floats(b);
                br = floats(_mm_srli_si128(b, 8));
            } else {
                alignas(32) float p[4][8];
                const int32_t* left = &columns.left[size_t(e * 8)];
                for (int k = 0; k < 8; ++k) {
                    p[0][k] = float(topRow[left[k]]);
                    p[1][k] = float(topRow[left[k] + 1]);
                    p[2][k] = float(bottomRow[left[k]]);
                    p[3][k] = float(bottomRow[left[k] + 1]);
                }
                tl = _mm256_load_ps(p[0]);
                tr = _mm256_load_ps(p[1]);
                bl = _mm256_load_ps(p[2]);
                br = _mm256_load_ps(p[3]);
            }
            const long c = e * 8;
            if (c + 8 <= grouped) {
                eightPixels(tbFrac, invTbFrac, frac, inv, tl, tr, bl, br, outRow + c);
            } else {
                uint8_t made[8];
                eightPixels(tbFrac, invTbFrac, frac, inv, tl, tr, bl, br, made);
                std::memcpy(outRow + c, made, size_t(grouped - c));
            }
        }
        // The columns after the groups, as dlib's scalar loop makes them.
        for (size_t i = 0; i < columns.tailLeft.size(); ++i) {
            const long left = columns.tailLeft[i], right = columns.tailRight[i];
            const float lr_frac = columns.tailFrac[i];
            const float tl = topRow[left], tr = topRow[right];
            const float bl = bottomRow[left], br = bottomRow[right];
            const float temp = (1 - tb_frac) * ((1 - lr_frac) * tl + lr_frac * tr) +
                               tb_frac * ((1 - lr_frac) * bl + lr_frac * br);
            // dlib's assign_pixel: clamped to 0 ... 255, then truncated.
            outRow[grouped + long(i)] =
                temp <= 255 ? (temp >= 0 ? static_cast<unsigned char>(temp) : 0) : 255;
        }
    }
    return true;
}

}  // namespace lmvfaces
