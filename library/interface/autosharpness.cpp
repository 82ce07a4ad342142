// Automatic sharpening amount from edge widths and block noise.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "background.h"
#include "greytoolbox.h"

namespace {

// Grey is the mean of the smallest and largest channel, so the channel order does not matter: 200,
// 100, 50 gives (50 + 200) / 2 = 125. The plane is packed, with no row padding.
std::vector<uint8_t> greyPlane(const LMVIMAGE* image) {
    const int32_t W = image->width, H = image->height;
    std::vector<uint8_t> grey(static_cast<size_t>(W) * H);
    const int32_t f = image->format;
    const bool is16 = f == 3 || f == 4 || f == 6 || f == 7;
    int32_t step;
    if (is16)
        step = (f == 4 || f == 7) ? 8 : 6;
    else
        step = (f == 2 || f == 5) ? 4 : 3;
    // For 16-bit samples only the high byte at offset 1 is read, which brings them to the 8-bit
    // range.
    const int32_t hi = is16 ? 1 : 0, sample = is16 ? 2 : 1;
    const auto* base = static_cast<const uint8_t*>(image->data);
    for (int32_t y = 0; y < H; ++y) {
        const uint8_t* p = base + static_cast<ptrdiff_t>(y) * image->stride;
        for (int32_t x = 0; x < W; ++x, p += step) {
            const int a = p[hi], b = p[sample + hi], c = p[2 * sample + hi];
            const int g = (std::min({a, b, c}) + std::max({a, b, c})) / 2;
            grey[static_cast<size_t>(y) * W + x] = static_cast<uint8_t>(std::min(g, 255));
        }
    }
    return grey;
}

// The width of each strong vertical edge (octants 2 and 5 above the threshold) at its pixel;
// returns how many were measured.
long long edgeWidths(const std::vector<uint8_t>& grey, const std::vector<uint8_t>& module,
                     const std::vector<uint8_t>& octant, float t, int32_t W, int32_t H,
                     std::vector<float>& widths) {
    long long edges = 0;
    auto at = [&](int32_t row, int32_t col) { return grey[static_cast<size_t>(row) * W + col]; };
    for (int32_t i = 0; i < H; ++i) {
        for (int32_t j = 0; j < W; ++j) {
            const size_t k = static_cast<size_t>(i) * W + j;
            const uint8_t o = octant[k];
            if ((o != 5 && o != 2) || !(module[k] > t)) continue;
            // Octant 5 is followed as an edge that darkens downward, octant 2 as one that
            // brightens downward.
            const bool darkerDown = o == 5;
            // Both ends move outward from the pixel while the grey changes strictly in the edge's
            // direction, so a flat step ends the run.
            int32_t top = i, bottom = i;
            // Upward: while the row above continues the edge (brighter above for octant 5).
            while (top > 0 &&
                   (darkerDown ? at(top - 1, j) > at(top, j) : at(top - 1, j) < at(top, j)))
                --top;
            while (bottom < H - 1 && (darkerDown ? at(bottom + 1, j) < at(bottom, j)
                                                 : at(bottom + 1, j) > at(bottom, j)))
                ++bottom;
            // A run that touches the first or last row may continue outside the image, so its
            // width is unknown and it is not counted.
            if (top == 0 || bottom == H - 1) continue;
            // c is the bright end and b the dark end in both cases, which makes c - b a positive
            // contrast.
            const int c = darkerDown ? at(top, j) : at(bottom, j);
            const int b = darkerDown ? at(bottom, j) : at(top, j);
            if (b == c) continue;
            const int32_t D = bottom - top;
            // Longer runs are shortened slightly by their contrast: D = 4 with c - b = 204 gives 4
            // - 204 / (255 x 4) = 3.8.
            widths[k] = D >= 3 ? static_cast<float>(D - static_cast<double>(c - b) / (255.0 * D))
                               : static_cast<float>(D);
            ++edges;
        }
    }
    return edges;
}

// The sharpness measure: the inverse mean of the narrowest 22 % of the 32 x 32 blocks' mean
// edge widths; 0 without blocks or edges.
float blockMeasure(const std::vector<float>& widths, int32_t W, int32_t H, long long edges) {
    const int32_t bw = W / 32, bh = H / 32;
    std::vector<float> blocks;
    // At least four blocks are needed in each direction, so images under 128 pixels wide or high
    // yield 0.
    if (bw > 3 && bh > 3) {
        // The first block and the last two are left out in each direction. A 320 x 320 image has
        // 10 x 10 blocks, of which 7 x 7 are measured.
        for (int32_t by = 2; by <= bh - 2; ++by)
            for (int32_t bx = 2; bx <= bw - 2; ++bx) {
                float K = 0;
                int count = 0;
                // Takes 31 rows and 31 columns of a block: for by = 2 the rows 33 to 63.
                for (int32_t r = 32 * (by - 1) + 1; r <= 32 * by - 1; ++r)
                    for (int32_t c = 32 * (bx - 1); c <= 32 * (bx - 1) + 30; ++c) {
                        const float w = widths[static_cast<size_t>(r) * W + c];
                        if (w > 0) K += w, ++count;
                    }
                // The minimum sum also guarantees that at least one width was counted, so the
                // division is defined.
                if (K >= 2) blocks.push_back(K / static_cast<float>(count));
            }
    }
    if (blocks.empty() || edges <= 0) return 0;
    std::sort(blocks.begin(), blocks.end());
    // Rounded up, so one block is enough for a result. 49 blocks give 10.78 and thus 11; if those
    // average 4 pixels, the measure is 11 / 44 = 0.25.
    const size_t h = static_cast<size_t>(std::ceil(0.22f * static_cast<float>(blocks.size())));
    float sum = 0;
    for (size_t i = 0; i < h && i < blocks.size(); ++i) sum += blocks[i];
    return sum > 0 ? static_cast<float>(h) / sum : 0;
}

// The amount from the measure and the noise (in percent).
float sharpeningAmount(float noise, float measure) {
    // D falls as noise rises. Below 9 percent noise the amount is 150 or 100, above 20 percent it
    // is 50 or 0, and between them it slides with the measure.
    const double D = 1.0 - noise / 100.0;
    const double m = measure;
    double a;
    if (D > 0.91) {
        a = m < 0.25 ? 150 : 100;
    } else if (D < 0.8) {
        a = m < 0.45 ? 50 : 0;
    } else {
        // Dp is the measure around which the amount is about 75; it rises from 0.25 at D = 0.8 to
        // 0.45 at D = 0.91. Noise 14.5 gives Dp = 0.35: a measure of 0.2 then yields about 121,
        // and 0.5 about 49.
        const double Dp = std::clamp((D - 0.8) * 0.2 / 0.10999999999999999 + 0.25, 0.1, 0.75);
        const double e = 0.009999999776482582;
        if (Dp > m)
            a = (Dp + e - m) * 75 / (Dp + e - 0.1) + 75;
        else
            a = 75 - (m - Dp - e) * 75 / (0.7599999997764826 - Dp);
    }
    return static_cast<float>(std::max(0.0, a));
}

}  // namespace

// Sets its three outputs to 0 before looking at the image, so an unusable image leaves zeros and
// does not touch greyOut. Otherwise greyOut must hold width times height bytes.
void CalcAutoSharpness(LMVIMAGE* image, float* amount, float* measure, float* noise,
                       uint8_t* greyOut) {
    *amount = *measure = *noise = 0;
    if (!image || !image->data || image->width <= 0 || image->height <= 0) return;
    const int32_t W = image->width, H = image->height;
    const size_t n = static_cast<size_t>(W) * H;
    std::vector<uint8_t> grey = greyPlane(image);
    std::vector<uint8_t> module(n), octant(n);
    fillSobel(module.data(), grey.data(), W, H, octant.data());
    const float t = calcEdgeThreshold(module.data(), W, H);
    *noise = static_cast<float>(stdev_grey(grey.data(), W, H, 5) * 255.0);

    // 0 marks pixels without a measured edge; blockMeasure skips them.
    std::vector<float> widths(n, 0.0f);
    const long long edges = edgeWidths(grey, module, octant, t, W, H, widths);
    *measure = blockMeasure(widths, W, H, edges);
    *amount = sharpeningAmount(*noise, *measure);
    if (greyOut) std::memcpy(greyOut, grey.data(), n);
}

// With an analysed profile the stored amount is returned and the image is not looked at. Measure
// and noise are then -1, meaning not available, and grey is not written.
extern "C" int LMV_CalcAutoSharpness(LMVIMAGE* image, LMVPROFILE* profile, float* amount,
                                     float* measure, float* noise, uint8_t* grey) {
    if (profile && profile->imageParams) {
        *amount = profile->imageParams->autoSharpness;
        *measure = -1.0f;
        *noise = -1.0f;
        return 0;
    }
    if (!image || !image->data) return LMV_ERR_IMAGE;
    if (grey) std::memset(grey, 0, static_cast<size_t>(image->width) * image->height);
    CalcAutoSharpness(image, amount, measure, noise, grey);
    return 0;
}
