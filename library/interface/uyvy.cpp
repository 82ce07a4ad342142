/*
 * Converts 8-bit RGB pictures to and from packed 4:2:2 rows in the order U, Y, V, Y, and scales
 * pictures with a cubic filter. Given no separate buffer, the conversions work inside the
 * picture's own memory, with the packed data starting at a low plane pointer. This needs rows at
 * least as long as the packed ones, and it fixes the direction: packing runs from the top row
 * down, unpacking from the bottom row up. Alpha is dropped, stored after each Y, or appended as a
 * plane behind the rows. The scaler computes rectangles of the output independently, which lets
 * four jobs share one picture.
 */
#include "uyvy.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "workers.h"

namespace {

// Fixed-point arithmetic with 8 fraction bits, where adding 128 rounds. The result spans 16 to
// 235: white gives (220 * 255 + 128) >> 8 = 219, plus 16.
int32_t lumaOf(int R, int G, int B) {
    return ((66 * R + 129 * G + 25 * B + 128) >> 8) + 16;
}
// The weights add up to zero here and in vOf, so any grey lands on the neutral value 128; pure
// blue reaches 240.
int32_t uOf(int R, int G, int B) {
    return ((-38 * R - 74 * G + 112 * B + 128) >> 8) + 128;
}
int32_t vOf(int R, int G, int B) {
    return ((112 * R - 94 * G - 18 * B + 128) >> 8) + 128;
}

// Channel access through the plane pointers.
struct Planes {
    // Each pointer addresses its channel's sample in the first pixel, so one offset from at()
    // serves all of them and any channel order works. The alpha pointer may be null.
    uint8_t *r, *g, *b, *a;
    int32_t stride, bpp;
    size_t at(int32_t x, int32_t y) const {
        return static_cast<size_t>(y) * stride + static_cast<size_t>(x) * bpp;
    }
};

Planes planesOf(const LumoraImageAlphaTransfer* p) {
    return {p->red, p->green, p->blue, p->alpha, p->stride, p->bytesPerPixel};
}

// Finds where the picture's memory begins whatever the channel order; null pointers are passed
// over.
uint8_t* lowest(std::initializer_list<uint8_t*> pointers) {
    uint8_t* low = nullptr;
    for (uint8_t* p : pointers)
        if (p && (!low || p < low)) low = p;
    return low;
}

// Packs one row; alpha (may be null) is written after each Y when interleaved.
void packRow(const Planes& pl, int32_t y, int32_t width, uint8_t* out, bool interleavedAlpha,
             uint8_t* alphaPlane) {
    for (int32_t x = 0; x < width; x += 2) {
        // Both pixels of a pair are read before anything is written, because out may be the same
        // memory: with 3 bytes per pixel, the four bytes of the first pair already reach into the
        // second pixel.
        const size_t i0 = pl.at(x, y);
        const int R0 = pl.r[i0], G0 = pl.g[i0], B0 = pl.b[i0];
        const uint8_t A0 = pl.a ? pl.a[i0] : 0;
        // A pair takes U from its left pixel and V from its right one, without averaging. The lone
        // last pixel of an odd width stores U and Y only, so 5 pixels take 4 + 4 + 2 = 10 bytes,
        // still two per pixel.
        if (x + 1 < width) {
            const size_t i1 = pl.at(x + 1, y);
            const int R1 = pl.r[i1], G1 = pl.g[i1], B1 = pl.b[i1];
            const uint8_t A1 = pl.a ? pl.a[i1] : 0;
            *out++ = static_cast<uint8_t>(uOf(R0, G0, B0));
            *out++ = static_cast<uint8_t>(lumaOf(R0, G0, B0));
            if (interleavedAlpha) *out++ = A0;
            *out++ = static_cast<uint8_t>(vOf(R1, G1, B1));
            *out++ = static_cast<uint8_t>(lumaOf(R1, G1, B1));
            if (interleavedAlpha) *out++ = A1;
            if (alphaPlane) *alphaPlane++ = A0, *alphaPlane++ = A1;
        } else {
            *out++ = static_cast<uint8_t>(uOf(R0, G0, B0));
            *out++ = static_cast<uint8_t>(lumaOf(R0, G0, B0));
            if (interleavedAlpha) *out++ = A0;
            if (alphaPlane) *alphaPlane++ = A0;
        }
    }
}

// C, D and E are Y less 16, U less 128 and V less 128. White has C = 219 and gives 255; extreme
// inputs leave the byte range, for instance Y = 255 gives 278, hence the clip.
void writeRGB(const Planes& pl, int32_t x, int32_t y, int C, int D, int E) {
    const size_t i = pl.at(x, y);
    pl.r[i] = static_cast<uint8_t>(clip((298 * C + 409 * E + 128) >> 8));
    pl.g[i] = static_cast<uint8_t>(clip((298 * C - 100 * D - 208 * E + 128) >> 8));
    pl.b[i] = static_cast<uint8_t>(clip((298 * C + 516 * D + 128) >> 8));
}

// Unpacks one packed row (already copied to scratch); alpha from the row or a plane row.
void unpackRow(const Planes& pl, int32_t y, int32_t width, const uint8_t* in, bool interleavedAlpha,
               const uint8_t* alphaRow) {
    const int step = interleavedAlpha ? 3 : 2;
    // The last pixel of an odd width has no V of its own and borrows the one of the pair before
    // it. A picture one pixel wide uses 0, the neutral value.
    int lastE = 0;
    for (int32_t x = 0; x < width; x += 2) {
        const uint8_t* q = in + static_cast<size_t>(x) * step;
        const int D = q[0] - 128;
        if (x + 1 < width) {
            const int E = q[step] - 128;
            lastE = E;
            writeRGB(pl, x, y, q[1] - 16, D, E);
            writeRGB(pl, x + 1, y, q[step + 1] - 16, D, E);
            if (pl.a && interleavedAlpha) {
                pl.a[pl.at(x, y)] = q[2];
                pl.a[pl.at(x + 1, y)] = q[step + 2];
            }
        } else {
            writeRGB(pl, x, y, q[1] - 16, D, lastE);
            if (pl.a && interleavedAlpha) pl.a[pl.at(x, y)] = q[2];
        }
        if (pl.a && alphaRow) {
            pl.a[pl.at(x, y)] = alphaRow[x];
            if (x + 1 < width) pl.a[pl.at(x + 1, y)] = alphaRow[x + 1];
        }
    }
}

int32_t packPicture(LumoraImageAlphaTransfer* p, uint8_t* base, bool interleavedAlpha,
                    bool planarAlpha) {
    const Planes pl = planesOf(p);
    const int32_t rowBytes = (interleavedAlpha ? 3 : 2) * p->width;
    // Alpha is gathered aside and appended after the last row, since writing it at once could
    // overwrite pixels not yet packed. A 4 x 2 picture yields 16 bytes of rows followed by 8 of
    // alpha.
    std::vector<uint8_t> alpha;
    if (planarAlpha) alpha.resize(static_cast<size_t>(p->width) * p->height);
    for (int32_t y = 0; y < p->height; ++y)
        packRow(pl, y, p->width, base + static_cast<size_t>(y) * rowBytes, interleavedAlpha,
                planarAlpha ? &alpha[static_cast<size_t>(y) * p->width] : nullptr);
    if (planarAlpha)
        std::memcpy(base + static_cast<size_t>(rowBytes) * p->height, alpha.data(), alpha.size());
    return 0;
}

int32_t unpackPicture(LumoraImageAlphaTransfer* p, const uint8_t* base, bool interleavedAlpha,
                      bool planarAlpha, bool writeAlpha) {
    Planes pl = planesOf(p);
    // Without the pointer, unpackRow leaves the picture's alpha bytes untouched.
    if (!writeAlpha) pl.a = nullptr;
    const int32_t rowBytes = (interleavedAlpha ? 3 : 2) * p->width;
    std::vector<uint8_t> alpha;
    if (planarAlpha) {
        // The alpha plane is saved before any row is unpacked, because the growing rows may run
        // over it.
        const uint8_t* src = base + static_cast<size_t>(rowBytes) * p->height;
        alpha.assign(src, src + static_cast<size_t>(p->width) * p->height);
    }
    std::vector<uint8_t> scratch(rowBytes);
    // Going upwards, an unpacked row lands at or behind its packed place, so the packed rows above
    // it, still to be read, survive. The row itself can overlap its own output, which is why it is
    // copied to scratch first.
    for (int32_t y = p->height - 1; y >= 0; --y) {
        std::memcpy(scratch.data(), base + static_cast<size_t>(y) * rowBytes, rowBytes);
        unpackRow(pl, y, p->width, scratch.data(), interleavedAlpha,
                  planarAlpha ? &alpha[static_cast<size_t>(y) * p->width] : nullptr);
    }
    return 0;
}

}  // namespace

int32_t clip(int32_t v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

int32_t RGB_To_UYVY422(LumoraImageAlphaTransfer* p, uint8_t* out) {
    if (out) {
        // A separate buffer must hold two bytes per pixel, with rows packed tightly and without
        // the picture's stride.
        std::memset(out, 0, static_cast<size_t>(p->height) * 2 * p->width);
        return packPicture(p, out, false, false);
    }
    return packPicture(p, std::min(p->red, p->blue), false, false);
}

// With a separate buffer alpha is dropped; in place it is appended as a plane when the picture has
// one. UYVY422_To_ARGB mirrors this choice.
int32_t ARGB_To_UYVY422(LumoraImageAlphaTransfer* p, uint8_t* out) {
    if (out) {
        std::memset(out, 0, static_cast<size_t>(p->height) * 2 * p->width);
        return packPicture(p, out, false, false);
    }
    return packPicture(p, lowest({p->red, p->green, p->blue, p->alpha}), false,
                       p->alpha != nullptr);
}

int32_t ARGB_To_UYVY422_Interleaf(LumoraImageAlphaTransfer* p) {
    return packPicture(p, lowest({p->alpha, p->blue}), true, false);
}

int32_t UYVY422_To_RGB(LumoraImageAlphaTransfer* p, const uint8_t* in) {
    return unpackPicture(p, in ? in : std::min(p->red, p->blue), false, false, false);
}

int32_t UYVY422_To_ARGB(LumoraImageAlphaTransfer* p, const uint8_t* in) {
    if (in) return unpackPicture(p, in, false, false, false);
    return unpackPicture(p, lowest({p->red, p->green, p->blue, p->alpha}), false,
                         p->alpha != nullptr, true);
}

int32_t UYVY422_To_ARGB_Interleaf(LumoraImageAlphaTransfer* p) {
    return unpackPicture(p, lowest({p->alpha, p->blue}), true, false, true);
}

int32_t TR_RGB_To_UYVY422(LumoraImageTransfer* t, bool lumaOnly) {
    LumoraImageAlphaTransfer p{t->depth, t->width, t->height, t->stride, t->bytesPerPixel,
                               t->red,   t->green, t->blue,   nullptr};
    uint8_t* base = std::min(p.red, p.blue);
    if (!lumaOnly) return packPicture(&p, base, false, false);
    const Planes pl = planesOf(&p);
    // Stores one Y byte per pixel in tightly packed rows. Each pixel is read before its byte is
    // written, and the output never runs ahead of the reading, so this works in place.
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            const size_t i = pl.at(x, y);
            base[static_cast<size_t>(y) * p.width + x] =
                static_cast<uint8_t>(lumaOf(pl.r[i], pl.g[i], pl.b[i]));
        }
    return 0;
}

// Weight of the cubic B-spline: 2/3 at distance 0, 1/6 at 1 and 0 from 2 onwards. The four weights
// used for a position add up to 1, so flat areas keep their value, but the filter smooths even at
// an unchanged size.
double BiCubicR(double t) {
    auto P = [](double u) { return u > 0 ? u : 0.0; };
    auto c = [&](double u) { return P(u) * P(u) * P(u); };
    return (c(t + 2) - 4 * c(t + 1) + 6 * c(t) - 4 * c(t - 1)) / 6.0;
}

// Computes the output pixels from x0 up to but not including x1, and likewise for y. It writes
// nothing outside that rectangle, so calls on separate rectangles may run at the same time.
void ThreadProc(const uint8_t* src, int32_t sw, int32_t sh, int32_t ss, int32_t bpp, uint8_t* dst,
                int32_t dw, int32_t dh, int32_t ds, int32_t x0, int32_t x1, int32_t y0,
                int32_t y1) {
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    const int channels = bpp == 4 ? 4 : 3;
    for (int32_t x = x0; x < x1; ++x) {
        const long long numX = static_cast<long long>(sw) * x;
        // Splits the source position into a whole pixel and a fraction: with sw 100, dw 40 and x
        // 3, it is 300 / 40, so sx is 7 and fx is 0.5.
        const int32_t sx = static_cast<int32_t>(numX / dw);
        const double fx = static_cast<double>(numX) / dw - sx;
        double wx[4];
        int32_t cols[4];
        for (int m = -1; m <= 2; ++m) {
            wx[m + 1] = BiCubicR(m - fx);
            // Beyond the border the edge pixel is repeated, so the 4 x 4 neighbourhood never
            // leaves the source.
            cols[m + 1] = std::clamp(sx + m, 0, sw - 1);
        }
        for (int32_t y = y0; y < y1; ++y) {
            const long long numY = static_cast<long long>(sh) * y;
            const int32_t sy = static_cast<int32_t>(numY / dh);
            const double fy = static_cast<double>(numY) / dh - sy;
            double wy[4];
            const uint8_t* rows[4];
            for (int l = -1; l <= 2; ++l) {
                wy[l + 1] = BiCubicR(l - fy);
                rows[l + 1] = src + static_cast<size_t>(std::clamp(sy + l, 0, sh - 1)) * ss;
            }
            uint8_t* out = dst + static_cast<size_t>(y) * ds + static_cast<size_t>(x) * bpp;
            for (int ch = 0; ch < channels; ++ch) {
                double value = 0;
                for (int m = 0; m < 4; ++m)
                    for (int l = 0; l < 4; ++l)
                        value += wx[m] * wy[l] * rows[l][static_cast<size_t>(cols[m]) * bpp + ch];
                out[ch] = static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
            }
        }
    }
}

void BiCubicScale(const uint8_t* src, int32_t sw, int32_t sh, int32_t ss, int32_t bpp, uint8_t* dst,
                  int32_t dw, int32_t dh, int32_t ds) {
    ThreadProc(src, sw, sh, ss, bpp, dst, dw, dh, ds, 0, dw, 0, dh);
}

void* lmv_bicubic::thread_start(void* record) {
    auto* r = static_cast<lmv_bicubic::ThreadRecord*>(record);
    ThreadProc(r->source, r->sourceWidth, r->sourceHeight, r->sourceStride, r->bytesPerPixel,
               r->destination, r->destinationWidth, r->destinationHeight, r->destinationStride,
               r->firstColumn, r->endColumn, r->firstRow, r->endRow);
    return nullptr;
}

int32_t BiCubicScaleMT(const uint8_t* src, int32_t sw, int32_t sh, int32_t ss, int32_t bpp,
                       uint8_t* dst, int32_t dw, int32_t dh, int32_t ds) {
    auto* records =
        static_cast<lmv_bicubic::ThreadRecord*>(std::calloc(4, sizeof(lmv_bicubic::ThreadRecord)));
    if (!records) return -1;
    // The second half takes the odd pixel: a width of 101 splits into 0 to 50 and 50 to 101. The
    // quarters meet without overlapping, so the jobs need no locking.
    const int32_t hx = dw / 2, hy = dh / 2;
    const int32_t quarters[4][4] = {
        {0, hx, 0, hy}, {0, hx, hy, dh}, {hx, dw, 0, hy}, {hx, dw, hy, dh}};
    for (int i = 0; i < 4; ++i) {
        records[i] = {src,
                      sw,
                      sh,
                      ss,
                      bpp,
                      dst,
                      dw,
                      dh,
                      ds,
                      quarters[i][0],
                      quarters[i][1],
                      quarters[i][2],
                      quarters[i][3]};
    }
    runJobs(4, 4, [&](int32_t i) { lmv_bicubic::thread_start(&records[i]); });
    // The jobs read these records, so they may be released only once runJobs has returned.
    std::free(records);
    return 0;
}
