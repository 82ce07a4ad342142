// Measures of a corrected photograph's texture: its noise, and the share of the undamaged
// photograph's fine detail it keeps.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench_image_io.h"

inline float lumaOf(const uint8_t* p) {
    return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
}

// Noise level from the Laplacian-like difference of neighbours on luma (Immerkaer's estimate).
inline double noiseSigma(const BenchImage& img) {
    const int w = img.width, h = img.height;
    if (w < 3 || h < 3) return 0;
    std::vector<float> y(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < y.size(); ++i) y[i] = lumaOf(&img.rgb[i * 3]);
    double sum = 0;
    for (int r = 1; r < h - 1; ++r)
        for (int c = 1; c < w - 1; ++c) {
            auto at = [&](int dr, int dc) { return y[static_cast<size_t>(r + dr) * w + c + dc]; };
            const float v = at(-1, -1) - 2 * at(-1, 0) + at(-1, 1) - 2 * at(0, -1) + 4 * at(0, 0) -
                            2 * at(0, 1) + at(1, -1) - 2 * at(1, 0) + at(1, 1);
            sum += std::fabs(v);
        }
    return sum * std::sqrt(M_PI / 2) / (6.0 * (w - 2) * (h - 2));
}

// The finest band of a Laplacian pyramid of luma: each sample less its 5x5 binomial blur.
inline std::vector<float> finestBand(const BenchImage& img) {
    const int w = img.width, h = img.height;
    std::vector<float> y(static_cast<size_t>(w) * h), row(y.size()), band(y.size());
    for (size_t i = 0; i < y.size(); ++i) y[i] = lumaOf(&img.rgb[i * 3]);
    const float k[5] = {1 / 16.0f, 4 / 16.0f, 6 / 16.0f, 4 / 16.0f, 1 / 16.0f};
    auto clampTo = [](int v, int n) { return std::min(std::max(v, 0), n - 1); };
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            float sum = 0;
            for (int t = -2; t <= 2; ++t)
                sum += k[t + 2] * y[static_cast<size_t>(r) * w + clampTo(c + t, w)];
            row[static_cast<size_t>(r) * w + c] = sum;
        }
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            float sum = 0;
            for (int t = -2; t <= 2; ++t)
                sum += k[t + 2] * row[static_cast<size_t>(clampTo(r + t, h)) * w + c];
            const size_t i = static_cast<size_t>(r) * w + c;
            band[i] = y[i] - sum;
        }
    return band;
}

// How much of the reference's fine detail img carries, in percent: over the reference's
// textured blocks (16 x 16, the upper half by fine-band energy and at least 2 levels RMS), the
// projection of img's finest band on the reference's, sum(out * ref) / sum(ref * ref). Noise,
// being unrelated to the reference, adds nothing; detail smoothed away or flattened does.
inline double detailKept(const BenchImage& img, const BenchImage& reference) {
    const int w = img.width, h = img.height, block = 16;
    if (w < 2 * block || h < 2 * block) return 100;
    const std::vector<float> out = finestBand(img), ref = finestBand(reference);
    struct Block {
        double energy, cross;
    };
    std::vector<Block> blocks;
    for (int by = 0; by + block <= h; by += block)
        for (int bx = 0; bx + block <= w; bx += block) {
            Block b{0, 0};
            for (int r = by; r < by + block; ++r)
                for (int c = bx; c < bx + block; ++c) {
                    const size_t i = static_cast<size_t>(r) * w + c;
                    b.energy += static_cast<double>(ref[i]) * ref[i];
                    b.cross += static_cast<double>(out[i]) * ref[i];
                }
            blocks.push_back(b);
        }
    std::vector<double> energies;
    for (const Block& b : blocks) energies.push_back(b.energy);
    std::nth_element(energies.begin(), energies.begin() + energies.size() / 2, energies.end());
    const double threshold = std::max(energies[energies.size() / 2], 4.0 * block * block);
    double energy = 0, cross = 0;
    for (const Block& b : blocks)
        if (b.energy >= threshold) {
            energy += b.energy;
            cross += b.cross;
        }
    return energy > 0 ? 100.0 * cross / energy : 100;
}
