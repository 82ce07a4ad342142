// Generated training and test pictures of the clip-art model, and the colour descriptors of a
// picture as the image statistics compute them (descriptors 0, 1, 2..46 and 89). Used by the
// model trainer and by the clip-art tests. Pictures are interleaved blue, green, red, stride
// 3 x width, like the analysis image.
#ifndef LMV_TOOLS_CLIPART_SAMPLES_H
#define LMV_TOOLS_CLIPART_SAMPLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace clipart_samples {

// Builds reproducible pictures from a seed and reduces a picture to colour statistics. Both
// generators size the pixel buffer, then fill it through put(), which turns red, green, blue input
// into the stored order that colourDescriptors() reads back. Each call owns one random generator,
// and field() advances the one its caller passes in. The order and number of draws are therefore
// part of the result: adding, removing or reordering one changes what the same seed produces.
// Width and height must be positive, since they serve as divisors.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgr;  // stride 3 x width
};

// Limits before rounding, so the conversion to a byte can't wrap: -3 gives 0, 254.6 gives 255 and
// 300 gives 255.
inline uint8_t clamp8(double v) {
    return static_cast<uint8_t>(std::lround(std::min(255.0, std::max(0.0, v))));
}

// Does no bounds check; the buffer must already be sized and x, y lie inside it. At width 4, pixel
// (2, 1) starts at byte (1 x 4 + 2) x 3 = 18.
inline void put(Picture& p, int x, int y, const uint8_t rgb[3]) {
    uint8_t* q = &p.bgr[(static_cast<size_t>(y) * p.width + x) * 3];
    q[0] = rgb[2];
    q[1] = rgb[1];
    q[2] = rgb[0];
}

// Flat-colour drawing: a few palette colours in rectangles, discs, triangles and strokes on a
// flat background, optionally outlined, optionally with one smooth two-colour fill.
inline Picture drawing(uint32_t seed, int width, int height) {
    std::mt19937 rng(seed);
    auto uni = [&](double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(rng);
    };
    // Yields 0 to n - 1, so n must be at least 1.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    Picture p;
    p.width = width;
    p.height = height;
    p.bgr.resize(static_cast<size_t>(width) * height * 3);
    const int colours = 2 + pick(7);
    std::vector<std::array<uint8_t, 3>> palette;
    for (int i = 0; i < colours; ++i) {
        std::array<uint8_t, 3> c;
        const bool saturated = uni(0, 1) < 0.7;
        // A saturated colour has each channel either in 200..255 or in 0..59; otherwise a channel
        // may take any value.
        for (int k = 0; k < 3; ++k)
            c[k] = saturated ? static_cast<uint8_t>(pick(2) ? 200 + pick(56) : pick(60))
                             : static_cast<uint8_t>(pick(256));
        palette.push_back(c);
    }
    // When palette[0] becomes the background, a shape that picks the same colour shows only
    // through its outline, if it has one.
    const std::array<uint8_t, 3> bg =
        uni(0, 1) < 0.5 ? std::array<uint8_t, 3>{255, 255, 255} : palette[0];
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) put(p, x, y, bg.data());
    const bool outline = uni(0, 1) < 0.5;
    const bool smooth = uni(0, 1) < 0.25;
    const int shapes = 3 + pick(12);
    for (int s = 0; s < shapes; ++s) {
        const int kind = pick(4);
        // Both colours and the stroke direction are drawn for every shape, used or not, so the
        // number of draws doesn't depend on the kind.
        const auto& c = palette[pick(colours)];
        const auto& c2 = palette[pick(colours)];
        const double cx = uni(0, width), cy = uni(0, height);
        const double rx = uni(0.05, 0.3) * width, ry = uni(0.05, 0.3) * height;
        const double ax = uni(-1, 1), ay = uni(-1, 1);
        const bool fade = smooth && s == 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Offsets are scaled so that ±1 is the shape's half-extent; one pixel is then 1 /
                // rx or 1 / ry.
                const double dx = (x - cx) / rx, dy = (y - cy) / ry;
                bool in = false, edge = false;
                if (kind == 0) {
                    in = std::fabs(dx) <= 1 && std::fabs(dy) <= 1;
                    // The border is 2.5 pixels wide at any size: with rx = 50 it begins at |dx| >
                    // 0.95.
                    edge = in && (std::fabs(dx) > 1 - 2.5 / rx || std::fabs(dy) > 1 - 2.5 / ry);
                } else if (kind == 1) {
                    const double r = dx * dx + dy * dy;
                    in = r <= 1;
                    // Compares squared radii to avoid a root: with a smaller radius of 30 the rim
                    // starts at 0.9 x 0.9 = 0.81.
                    edge = in && r > (1 - 3.0 / std::min(rx, ry)) * (1 - 3.0 / std::min(rx, ry));
                } else if (kind == 2) {
                    in = dy <= 1 && dy >= -1 && std::fabs(dx) <= (dy + 1) * 0.5;
                    // The triangle's half-width grows from 0 at dy = -1 to 1 at dy = 1, and the
                    // border follows the base and both slanted sides.
                    edge = in && (dy > 1 - 2.5 / ry || std::fabs(dx) > (dy + 1) * 0.5 - 2.5 / rx);
                } else {
                    // Distance in pixels to a line through the centre with normal (ax, ay); the
                    // small term keeps the divisor above zero. Strokes leave edge false and so
                    // never get an outline.
                    const double d = std::fabs(ax * (x - cx) + ay * (y - cy)) /
                                     std::sqrt(ax * ax + ay * ay + 1e-9);
                    in = d < 2 + (s % 4) && std::fabs(dx) < 1.5;
                }
                if (!in) continue;
                uint8_t rgb[3];
                if (outline && edge) {
                    rgb[0] = rgb[1] = rgb[2] = 20;
                } else if (fade) {
                    // Runs from c at dy = -1 to c2 at dy = 1. The limits matter for strokes, whose
                    // dy can go beyond that range.
                    const double t = std::min(1.0, std::max(0.0, 0.5 + 0.5 * dy));
                    for (int k = 0; k < 3; ++k) rgb[k] = clamp8(c[k] + t * (c2[k] - c[k]));
                } else {
                    for (int k = 0; k < 3; ++k) rgb[k] = c[k];
                }
                put(p, x, y, rgb);
            }
        }
    }
    return p;
}

// Smooth random field of `cells` x `cells` control values, bilinear.
inline std::vector<double> field(std::mt19937& rng, int width, int height, int cells) {
    std::normal_distribution<double> n(0.0, 1.0);
    // One more control value than cells in each direction, because pixels in the last cell also
    // read the neighbour at ix + 1.
    std::vector<double> g(static_cast<size_t>(cells + 1) * (cells + 1));
    for (double& v : g) v = n(rng);
    std::vector<double> f(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const double gy = static_cast<double>(y) * cells / height;
        // Keeps the cell index valid should rounding bring gy up to cells.
        const int iy = std::min(cells - 1, static_cast<int>(gy));
        const double ty = gy - iy;
        for (int x = 0; x < width; ++x) {
            const double gx = static_cast<double>(x) * cells / width;
            const int ix = std::min(cells - 1, static_cast<int>(gx));
            const double tx = gx - ix;
            auto at = [&](int a, int b) { return g[static_cast<size_t>(b) * (cells + 1) + a]; };
            const double top = at(ix, iy) * (1 - tx) + at(ix + 1, iy) * tx;
            const double bottom = at(ix, iy + 1) * (1 - tx) + at(ix + 1, iy + 1) * tx;
            // With width 100 and 4 cells, x = 30 gives gx = 1.2: cell 1, weighted 0.8 on its left
            // control value and 0.2 on its right.
            f[static_cast<size_t>(y) * width + x] = top * (1 - ty) + bottom * ty;
        }
    }
    return f;
}

// Photograph-like picture: several octaves of smooth random luminance and colour, a light
// fall-off, soft shaded blobs, fine texture and sensor noise.
inline Picture photograph(uint32_t seed, int width, int height) {
    std::mt19937 rng(seed);
    auto uni = [&](double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(rng);
    };
    Picture p;
    p.width = width;
    p.height = height;
    p.bgr.resize(static_cast<size_t>(width) * height * 3);
    const size_t n = static_cast<size_t>(width) * height;
    std::vector<double> lum(n, 0.0), cr = field(rng, width, height, 3),
                                     cb = field(rng, width, height, 3);
    double amplitude = 1.0;
    for (int cells = 2; cells <= 64; cells *= 2) {
        const std::vector<double> f = field(rng, width, height, cells);
        for (size_t i = 0; i < n; ++i) lum[i] += amplitude * f[i];
        // Finer octaves count for less. At a factor of 0.5 each time, the six grids from 2 to 64
        // cells would weigh 1, 0.5, 0.25 and so on down to 1/32.
        amplitude *= uni(0.45, 0.7);
    }
    const double mean = uni(70, 170), contrast = uni(25, 55), noise = uni(1.5, 7.0);
    const double tint[3] = {uni(-25, 25), uni(-15, 15), uni(-25, 25)};
    const double chroma = uni(8, 30);
    std::normal_distribution<double> sensor(0.0, noise);
    const double lx = uni(0, width), ly = uni(0, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            // The light centre lies inside the picture, so the distance never exceeds the diagonal
            // and the factor stays between 0.65 and 1; half a diagonal away it is 0.825.
            const double fall = 1.0 - 0.35 * std::hypot(x - lx, y - ly) / std::hypot(width, height);
            const double l = (mean + contrast * lum[i]) * fall;
            uint8_t rgb[3];
            // Ordered red, green, blue. Green moves against the mean of the other two: cr = cb = 1
            // with chroma 20 gives +20, -20, +20 before the tint.
            const double c[3] = {chroma * cr[i] + tint[0],
                                 -0.5 * chroma * (cr[i] + cb[i]) + tint[1],
                                 chroma * cb[i] + tint[2]};
            // Noise is drawn separately for each channel, so it also disturbs colour and not just
            // brightness.
            for (int k = 0; k < 3; ++k) rgb[k] = clamp8(l + c[k] + sensor(rng));
            put(p, x, y, rgb);
        }
    }
    return p;
}

// Descriptors 0, 1, 2..46 and 89 of a blue, green, red picture (the rest are left alone).
inline void colourDescriptors(const Picture& p, double* d) {
    // The picture needs at least one pixel, as the counts are divided by n, and d must have room
    // for index 89.
    uint64_t maxHist[256] = {};
    uint64_t classes[45] = {};
    float saturation = 0.0f;
    const size_t n = static_cast<size_t>(p.width) * p.height;
    for (size_t i = 0; i < n; ++i) {
        const int B = p.bgr[3 * i], G = p.bgr[3 * i + 1], R = p.bgr[3 * i + 2];
        const int mx = std::max(R, std::max(G, B));
        const int mn = (B > R && B > G) ? std::min(R, G) : B;
        const int dd = mx - mn;
        const int s = mx ? dd * 255 / mx : 0;
        saturation += static_cast<float>(s);
        // Compares dd / mx with one third and two thirds in whole numbers. For mx = 90, dd up to
        // 29 is class 0, 30 to 60 is class 1 and from 61 class 2.
        const int satClass = mx == 0 ? 0 : (3 * dd < mx ? 0 : (3 * dd > 2 * mx ? 2 : 1));
        int hue = 0;
        if (s != 0) {
            int m;
            if (mx == R)
                m = 129 * (G - B);
            else if (mx == G)
                m = 129 * (B - R) + 255;
            else
                m = 129 * (R - G) + 513;
            hue = m >= dd ? 1 : 0;
        }
        const int v = 1 + static_cast<int>(std::lround(static_cast<double>(mx) / 255.0 * 4.0));
        // With v in 1..5, satClass in 0..2 and hue 0 or 1, the index runs from 9 - 8 = 1 to 45 + 6
        // + 1 - 8 = 44, inside the 45 counters.
        ++classes[9 * v + 3 * satClass + hue - 8];
        ++maxHist[mx];
    }
    uint64_t bright = 0;
    for (int k = 52; k < 256; ++k) bright += maxHist[k];
    d[0] = static_cast<float>(bright) / static_cast<float>(n);
    d[1] = static_cast<double>(saturation) / (static_cast<double>(n) * 255.0);
    for (int k = 0; k < 45; ++k)
        d[2 + k] = static_cast<double>(classes[k]) / static_cast<double>(n);
    float bins[50] = {};
    // Groups levels 0 to 249 in fives; 250 to 255 enter no bin, so a plain white picture ends with
    // d[89] = 0.
    for (int k = 0; k < 250; ++k) bins[k / 5] += static_cast<float>(maxHist[k]);
    // Ascending order puts the five fullest bins at 45..49; their positions on the brightness
    // scale are lost, which the sum doesn't need.
    std::sort(bins, bins + 50);
    float top = 0.0f;
    for (int k = 45; k < 50; ++k) top += bins[k];
    d[89] = static_cast<double>(top) / static_cast<double>(n) * 100.0;
}

}  // namespace clipart_samples

#endif
