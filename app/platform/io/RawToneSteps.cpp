/*
 * Measures a brightening gain for linear 16-bit RGB and turns such samples into final 8- or 16-bit
 * output. The gain is only returned; the caller decides whether to put it into the steps.
 * Finishing first builds a 65536-entry gamma table and, for the roll-off, scans the picture for
 * its brightest sample. The pixel bands then share these values read-only, and each pixel goes
 * through gain, roll-off, fill light and table in that order.
 */
#include "RawToneSteps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>
#include <vector>

namespace rawtone {

namespace {

// The decoder's gamma curve: a power segment joined to a linear toe of the given slope with a
// continuous value and slope. Returns {power, slope, knee on the output side, knee on the input
// side, offset}.
std::array<double, 5> curveParameters(double power, double slope) {
    double g[5] = {power, slope, 0, 0, 0};
    double bounds[2] = {0, 0};
    // The search interval for the knee runs from 0 to 1, with the ends swapped for a slope below
    // 1. In the loop the comparison result, 0 or 1, picks the bound to replace.
    bounds[g[1] >= 1] = 1;
    // A smooth joint needs power and slope on opposite sides of 1. Otherwise knee and offset stay
    // 0 and the curve has no toe. Power 1/2.4 with slope 12.92 gives an output knee near 0.039, an
    // input knee near 0.003 and an offset near 0.055.
    if (g[1] != 0 && (g[1] - 1) * (g[0] - 1) <= 0) {
        for (int i = 0; i < 48; ++i) {
            g[2] = (bounds[0] + bounds[1]) / 2;
            if (g[0] != 0)
                bounds[(std::pow(g[2] / g[1], -g[0]) - 1) / g[0] - 1 / g[2] > -1] = g[2];
            else
                bounds[g[2] / std::exp(1 - 1 / g[2]) < g[1]] = g[2];
        }
        g[3] = g[2] / g[1];
        if (g[0] != 0) g[4] = g[2] * (1 / g[0] - 1);
    }
    return {g[0], g[1], g[2], g[3], g[4]};
}

// Output value (0 … 65535) for each linear value i / 65535.
std::vector<uint16_t> outputCurve(double power, double slope) {
    const auto g = curveParameters(power, slope);
    std::vector<uint16_t> curve(65536);
    for (int i = 0; i < 65536; ++i) {
        const double r = double(i) / 65535.0;
        double v;
        if (r < g[3])
            v = r * g[1];
        else if (g[0] != 0)
            v = std::pow(r, g[0]) * (1 + g[4]) - g[4];
        else
            v = std::log(r) * g[2] + 1;
        curve[size_t(i)] = uint16_t(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0));
    }
    return curve;
}

template <typename Work>
void overPixels(size_t pixels, const Work& work) {
    // One thread for each full 65536 pixels, at most 8, and at least one even if the core count is
    // reported as 0.
    const int threads = int(std::max<size_t>(
        1, std::min<size_t>({size_t(std::thread::hardware_concurrency()), 8, pixels / 65536})));
    if (threads <= 1) {
        work(size_t(0), pixels);
        return;
    }
    std::vector<std::thread> pool;
    const size_t band = (pixels + size_t(threads) - 1) / size_t(threads);
    for (int t = 0; t < threads; ++t) {
        const size_t first = size_t(t) * band, last = std::min(pixels, first + band);
        if (first < last) pool.emplace_back([&work, first, last] { work(first, last); });
    }
    for (std::thread& thread : pool) thread.join();
}

}  // namespace

float autoBrightGain(const uint16_t* rgb, size_t pixels, double scale) {
    if (!rgb || pixels == 0) return 1.f;
    // Written as a negation so that NaN falls back to 1 as well.
    if (!(scale > 0)) scale = 1;
    constexpr int kBins = 0x2000;
    std::vector<size_t> histogram(size_t(3) * kBins, 0);
    // A bin covers 8 sample values of the picture before darkening. With scale 0.5 a sample of
    // 16000 lands in bin 4000, the same as 32000 at scale 1. Values beyond white gather in the
    // last bin.
    const double toBin = 1.0 / (8.0 * scale);
    for (size_t i = 0; i < pixels; ++i)
        for (int c = 0; c < 3; ++c) {
            const int bin = std::min(kBins - 1, int(double(rgb[i * 3 + size_t(c)]) * toBin));
            ++histogram[size_t(c) * kBins + size_t(bin)];
        }
    const size_t clipped = size_t(double(pixels) * 0.01);
    int white = 0;
    for (int c = 0; c < 3; ++c) {
        size_t total = 0;
        int level = kBins;
        // Walks down from white until more than 1 % of the pixels lie at or above the level.
        // Stopping at bin 32 limits the gain for a nearly black picture to 8192 / 32 = 256.
        while (--level > 32)
            if ((total += histogram[size_t(c) * kBins + size_t(level)]) > clipped) break;
        // The brightest channel decides, so one gain serves all three. A level of 4096 gives a
        // gain of 2.
        white = std::max(white, level);
    }
    return white > 0 ? float(kBins) / float(white) : 1.f;
}

void finish(const uint16_t* rgb, size_t pixels, const Steps& steps, int bits, void* out) {
    if (!rgb || !out) return;
    const std::vector<uint16_t> curve = outputCurve(steps.gammaPower, steps.gammaSlope);
    const double gain = steps.gain / 65535.0;

    // The roll-off ends at the brightest value of the picture.
    double top = 1;
    if (steps.rollOff) {
        uint16_t brightest = 0;
        for (size_t i = 0; i < pixels * 3; ++i) brightest = std::max(brightest, rgb[i]);
        top = std::max(1.0, double(brightest) * gain);
    }
    // Keeping the knee below 1 keeps 1 - knee, a divisor below, away from zero.
    const double knee = std::clamp(steps.knee, 0.05, 0.99);
    const bool rollOff = steps.rollOff && top > 1;
    // Slope 1 at the knee, white at the top: y = k + (1 - k)(1 - (1 - t)^p), t = (x - k)/(top - k).
    const double power = (top - knee) / (1 - knee);
    const double fill = std::clamp(steps.fill, 0.0, 2.9);  // below 3 the lift stays monotonic
    const double range = std::clamp(steps.fillRange, 0.01, 0.5);

    overPixels(pixels, [&](size_t first, size_t last) {
        for (size_t i = first; i < last; ++i) {
            double v[3];
            for (int c = 0; c < 3; ++c) v[c] = double(rgb[i * 3 + size_t(c)]) * gain;
            if (rollOff) {
                // The largest channel sets the compression and all three are scaled by the same
                // ratio, which keeps their proportions and so the hue.
                const double m = std::max({v[0], v[1], v[2]});
                if (m > knee) {
                    // With knee 0.8 and top 1.6 the power is 4: a maximum of 1.2 gives t = 0.5 and
                    // y = 0.8 + 0.2 * (1 - 0.0625) = 0.9875. The cap at 1 keeps rounding from
                    // handing pow a negative base.
                    const double t = std::min(1.0, (m - knee) / (top - knee));
                    const double y = knee + (1 - knee) * (1 - std::pow(1 - t, power));
                    for (double& s : v) s *= y / m;
                }
            }
            if (fill > 0) {
                const double l = 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2];
                if (l < range) {
                    // The lift fades out quadratically and reaches zero at the range limit, so no
                    // edge shows there. With fill 1 and range 0.125, a luminance of 0.0625 gives u
                    // = 0.5 and a factor of 1.25.
                    const double u = 1 - std::max(0.0, l) / range;
                    for (double& s : v) s *= 1 + fill * u * u;
                }
            }
            for (int c = 0; c < 3; ++c) {
                // The clamp keeps the index inside the table, whatever the gain and fill have done
                // to the value.
                const int index = int(std::lround(std::clamp(v[c], 0.0, 1.0) * 65535.0));
                const uint16_t encoded = curve[size_t(index)];
                if (bits == 16)
                    static_cast<uint16_t*>(out)[i * 3 + size_t(c)] = encoded;
                else
                    static_cast<uint8_t*>(out)[i * 3 + size_t(c)] = uint8_t(encoded >> 8);
            }
        }
    });
}

}  // namespace rawtone
