/*
 * Blurs a plane in two column passes: the plane is transposed so that its rows become columns,
 * blurred, transposed back and blurred again. The two entry points for pixels first copy them into
 * packed work planes, since the column pass takes no row pitch, and write dst after the blur has
 * ended, which lets src and dst share a buffer. The column pass updates one weighted sum per
 * column from row to row.
 */
#include "stackblur.h"

#include <cstring>
#include <vector>

namespace {

// Plane with 32 spare bytes at the end.
std::vector<uint8_t> makePlane(int width, int height) {
    return std::vector<uint8_t>(size_t(width) * size_t(height) + 32);
}

// dst (width rows of height bytes) = transpose of src (height rows of width bytes), in
// 32 x 32 tiles.
void transpose(const uint8_t* src, uint8_t* dst, int width, int height) {
    const int tile = 32;
    for (int y0 = 0; y0 < height; y0 += tile) {
        const int y1 = y0 + tile < height ? y0 + tile : height;
        for (int x0 = 0; x0 < width; x0 += tile) {
            const int x1 = x0 + tile < width ? x0 + tile : width;
            for (int y = y0; y < y1; ++y) {
                const uint8_t* s = src + size_t(y) * width;
                for (int x = x0; x < x1; ++x) dst[size_t(x) * height + y] = s[x];
            }
        }
    }
}

// The weights run from 1 at the window's ends to r + 1 at its centre and add up to (r + 1)^2. For
// r = 1 and a column 10, 20, 40 the first sum is 10 + 2 * 10 + 20 = 50, giving 12; the next is 50
// + 20 - 20 + 40 = 90, giving 22. Acc must hold 255 * (r + 1)^2.
template <typename Acc>
void blurColumns(uint8_t* plane, int width, int height, int r) {
    const int64_t div64 = int64_t(r + 1) * int64_t(r + 1);
    const Acc div = Acc(div64);
    const float f = 1.0f / float(div64);
    const int vecCols = width - width % 8;  // groups of 8 from the left
    const int stackSize = 2 * r + 1;
    const size_t w = size_t(width);
    // Unblurred copies of the window's rows, needed because the output overwrites the plane while
    // those rows still count.
    std::vector<uint8_t> stack(size_t(stackSize) * w);
    std::vector<Acc> sum(w, 0), sumIn(w, 0), sumOut(w, 0);
    auto row = [&](int64_t j) -> const uint8_t* {
        if (j < 0) j = 0;
        if (j > height - 1) j = height - 1;
        return plane + size_t(j) * w;
    };

    for (int j = -r; j <= r; ++j) {
        const uint8_t* p = row(j);
        uint8_t* entry = &stack[size_t(j + r) * w];
        std::memcpy(entry, p, w);
        const Acc weight = Acc(r + 1 - (j < 0 ? -j : j));
        Acc* s = sum.data();
        // The centre row goes to sumOut, as its weight falls at the next step; the rows below it,
        // whose weights rise, go to sumIn.
        Acc* half = j <= 0 ? sumOut.data() : sumIn.data();
        for (size_t c = 0; c < w; ++c) {
            s[c] += Acc(p[c]) * weight;
            half[c] += Acc(p[c]);
        }
    }

    int sp = 0;  // ring entry of the oldest row
    for (int k = 0; k < height; ++k) {
        uint8_t* out = plane + size_t(k) * w;
        Acc* s = sum.data();
        for (int c = 0; c < vecCols; ++c) {
            const int v = int(float(s[c]) * f);
            out[c] = uint8_t(v > 255 ? 255 : v);
        }
        for (int c = vecCols; c < width; ++c) out[c] = uint8_t(s[c] / div);
        if (k == height - 1) break;

        // Reading ahead keeps the in-place pass correct: this row is not overwritten yet, and past
        // the end the last row is repeated, whose output is written after the final read.
        const uint8_t* in = row(int64_t(k) + r + 1);
        uint8_t* oldest = &stack[size_t(sp) * w];
        if (++sp == stackSize) sp = 0;
        // With sp moved on, the entry r places further holds row k + 1, the next centre.
        int cp = sp + r;
        if (cp >= stackSize) cp -= stackSize;
        const uint8_t* centre = &stack[size_t(cp) * w];
        Acc* si = sumIn.data();
        Acc* so = sumOut.data();
        for (size_t c = 0; c < w; ++c) {
            const Acc inc = in[c], old = oldest[c], cen = centre[c];
            oldest[c] = in[c];
            // This must use sumIn and sumOut before their update: rows up to the old centre lose
            // one weight, rows below gain one, and the new row enters with weight 1.
            s[c] += si[c] - so[c] + inc;
            so[c] += cen - old;
            si[c] += inc - cen;
        }
    }
}

void copyRows(const uint8_t* src, int srcPitch, uint8_t* dst, int dstPitch, int rowBytes,
              int height) {
    if (src == dst && srcPitch == dstPitch) return;
    if (srcPitch == rowBytes && dstPitch == rowBytes) {
        std::memmove(dst, src, size_t(rowBytes) * size_t(height));
        return;
    }
    for (int y = 0; y < height; ++y)
        std::memmove(dst + size_t(y) * dstPitch, src + size_t(y) * srcPitch, size_t(rowBytes));
}

// Horizontal then vertical pass over one packed plane; scratch holds the transposed plane.
void blurPlane(uint8_t* plane, uint8_t* scratch, int width, int height, int radius) {
    transpose(plane, scratch, width, height);
    stack_blur_columns(scratch, height, width, radius);
    // The transposed plane is height wide and width high, so the sizes swap.
    transpose(scratch, plane, height, width);
    stack_blur_columns(plane, width, height, radius);
}

}  // namespace

void stack_blur_columns(uint8_t* plane, int width, int height, int radius) {
    if (!plane || width <= 0 || height <= 0 || radius <= 0) return;
    const int64_t div = int64_t(radius + 1) * int64_t(radius + 1);
    // 32-bit sums while the largest weighted sum fits, 64-bit beyond.
    if (div * 255 < (int64_t(1) << 31))
        blurColumns<int32_t>(plane, width, height, radius);
    else
        blurColumns<int64_t>(plane, width, height, radius);
}

void stack_blur8_vec(const uint8_t* src, uint8_t* dst, int width, int height, int pitch,
                     int radius) {
    if (!src || !dst || width <= 0 || height <= 0 || pitch < width) return;
    if (radius <= 0) {
        copyRows(src, pitch, dst, pitch, width, height);
        return;
    }
    std::vector<uint8_t> work = makePlane(width, height);
    std::vector<uint8_t> scratch = makePlane(width, height);
    copyRows(src, pitch, work.data(), width, width, height);
    blurPlane(work.data(), scratch.data(), width, height, radius);
    copyRows(work.data(), width, dst, pitch, width, height);
}

void stack_blur_vec(const uint8_t* src, uint8_t* dst, int width, int height, int radius) {
    if (!src || !dst || width <= 0 || height <= 0) return;
    const size_t n = size_t(width) * size_t(height);
    if (radius < 1) {
        if (src != dst) std::memmove(dst, src, 3 * n);
        return;
    }
    std::vector<uint8_t> planes[3] = {makePlane(width, height), makePlane(width, height),
                                      makePlane(width, height)};
    std::vector<uint8_t> scratch = makePlane(width, height);
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) planes[c][i] = src[3 * i + size_t(c)];
    for (auto& p : planes) blurPlane(p.data(), scratch.data(), width, height, radius);
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) dst[3 * i + size_t(c)] = planes[c][i];
}
