/*
 * Measures and rewrites 8-bit grey planes and interleaved colour buffers that the caller owns,
 * from colour distances and thresholds to binarization, padding and resampling. A typical path
 * turns a colour buffer into a plane of scaled distances plus a 256-bin histogram, then hands both
 * to a binarization, so the two must describe the same pixels. Background statistics share one
 * sampling helper steered by the subject box. The Otsu and deviation binarizations end in one
 * inversion test, which keeps the subject's columns from being the brighter side. No state
 * survives between calls.
 */
#include "greytoolbox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gradientmaps.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The background sample region of a subject box: rows above the middle of the subject,
// columns beside it, halfway to each border.
template <typename Fn>
void forEachBackgroundPixel(int32_t W, int32_t H, int32_t y, int32_t x, int32_t w, int32_t h,
                            Fn fn) {
    // Columns 0 and the first one right of the halfway point are left out. With W = 100, x = 40, w
    // = 20 the columns are 1..19 and 81..99. A box whose middle lies above the plane gives no
    // rows, so callers must cope with fn never being called.
    const int32_t rows = std::min(H, y + h / 2);
    const int32_t leftEnd = std::min(W, x / 2);
    const int32_t rightStart = std::max(0, x + w + (W - x - w) / 2 + 1);
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 1; c < leftEnd; ++c) fn(c, r);
        for (int32_t c = rightStart; c < W; ++c) fn(c, r);
    }
}

const uint8_t* pixelAt(const uint8_t* buffer, int32_t stride, int32_t bytes, int32_t x, int32_t y) {
    return buffer + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * bytes;
}

void readRGB(const uint8_t* p, bool bgr, int32_t& R, int32_t& G, int32_t& B) {
    R = bgr ? p[2] : p[0];
    G = p[1];
    B = bgr ? p[0] : p[2];
}

// Scales distances to 0..255 by the largest one and counts them.
void scaleDistances(uint8_t* out, int32_t* histogram, const std::vector<double>& d) {
    double largest = 0;
    for (double v : d) largest = std::max(largest, v);
    for (size_t i = 0; i < d.size(); ++i) {
        // The scale is relative to this image: with a largest distance of 51, a distance of 10
        // becomes 50. If all distances are 0, the plane is 0 and the division is skipped.
        int v = largest > 0 ? static_cast<int>(255.0 / largest * d[i]) : 0;
        v = std::clamp(v, 0, 255);
        out[i] = static_cast<uint8_t>(v);
        // Bins are only incremented, so the histogram has to arrive zeroed if it is to match the
        // plane.
        if (histogram) ++histogram[v];
    }
}

// Inversion test of the binarizations: the plane is inverted when the subject's columns
// are brighter than the rest over the rows of the box.
void invertWhenSubjectBrighter(uint8_t* plane, int32_t W, int32_t H, int32_t y, int32_t x,
                               int32_t w, int32_t h) {
    // The subject side reaches halfway to each border: W = 100, x = 40, w = 20 gives columns
    // 20..79.
    const int32_t c0 = std::max(0, x / 2), c1 = std::min(W, (W + x + w) / 2);
    double inside = 0, outside = 0;
    long long nIn = 0, nOut = 0;
    for (int32_t r = std::max(0, y + 1); r < std::min(H, y + h); ++r) {
        const uint8_t* row = plane + static_cast<size_t>(r) * W;
        for (int32_t c = 0; c < W; ++c) {
            if (c >= c0 && c < c1) {
                inside += row[c];
                ++nIn;
            } else {
                outside += row[c];
                ++nOut;
            }
        }
    }
    // A side without pixels counts as mean 0. With no rows at all both means are 0 and the plane
    // stays as it is.
    const double mIn = nIn ? inside / nIn : 0, mOut = nOut ? outside / nOut : 0;
    if (mIn > mOut)
        for (size_t i = 0; i < static_cast<size_t>(W) * H; ++i)
            plane[i] = static_cast<uint8_t>(255 - plane[i]);
}

double labF(double t) {
    // The linear piece avoids the steep cube root near 0 and meets it at the limit, where both
    // give about 0.2069. At t = 0 it yields 16/116, which makes L exactly the 0 of black up to
    // rounding.
    return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0;
}

double srgbInverse(int32_t v) {
    // Undoes the sRGB transfer curve, from 0..255 to linear 0..1. Values up to 10 take the
    // straight piece (10 / 255 = 0.039), 11 and above the power curve.
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Reflect an index into 0..n-1: columns without repeating the edge, rows with it.
int32_t reflectNoRepeat(int32_t i, int32_t n) {
    // With n = 1 the two reflections below would swap 1 and -1 forever.
    if (n == 1) return 0;
    // For n = 5, index -1 becomes 1 and 5 becomes 3. The loop repeats because a pad wider than the
    // plane can need several reflections.
    while (i < 0 || i >= n) {
        if (i < 0) i = -i;
        if (i >= n) i = 2 * (n - 1) - i;
    }
    return i;
}

int32_t reflectRepeat(int32_t i, int32_t n) {
    // For n = 5, index -1 becomes 0 and 5 becomes 4, so the edge appears twice. Needs n > 0,
    // otherwise the loop has no valid index to reach.
    while (i < 0 || i >= n) {
        if (i < 0) i = -i - 1;
        if (i >= n) i = 2 * n - 1 - i;
    }
    return i;
}

}  // namespace

void fillSobel(uint8_t* out, const uint8_t* plane, int32_t W, int32_t H, uint8_t* scratch) {
    // Planes too small for gradients give a zero result. The max calls keep a negative size from
    // turning into a huge byte count.
    if (W < 2 || H < 2) {
        std::memset(out, 0, static_cast<size_t>(std::max(W, 0)) * std::max(H, 0));
        return;
    }
    std::vector<uint8_t> sqrtTable(kSqrtTableSize), orientation(kOrientationTableSize);
    BuildSqrtTable(sqrtTable.data());
    BuildOrientationTable8(orientation.data());
    std::vector<uint8_t> temp;
    // The orientation output is mandatory for the call below, so a local plane takes it when the
    // caller does not want it.
    if (!scratch) {
        temp.resize(static_cast<size_t>(W) * H);
        scratch = temp.data();
    }
    // On failure the output is cleared, so the caller gets a plane without edges instead of
    // undefined content.
    if (!CalcModuleAndOrientationOfGradients(out, scratch, plane, W, H, W, sqrtTable.data(),
                                             orientation.data()))
        std::memset(out, 0, static_cast<size_t>(W) * H);
}

void RGB2XYZ(int32_t R, int32_t G, int32_t B, double* X, double* Y, double* Z) {
    // The matrix works on linear light, hence the decoding first. Results are on a 0..1 scale:
    // white (255, 255, 255) gives about 0.95047, 1 and 1.08883, the divisors used in RGB2Lab.
    const double r = srgbInverse(R), g = srgbInverse(G), b = srgbInverse(B);
    *X = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    *Y = 0.2126729 * r + 0.7151522 * g + 0.072175 * b;
    *Z = 0.0193339 * r + 0.119192 * g + 0.9503041 * b;
}

void RGB2Lab(int32_t R, int32_t G, int32_t B, double* L, double* a, double* b) {
    double X, Y, Z;
    RGB2XYZ(R, G, B, &X, &Y, &Z);
    // Dividing by the white point makes the three terms equal for greys, so a and b come out near
    // 0 and white gets L near 100.
    const double fx = labF(X / 0.95047), fy = labF(Y / 1.0), fz = labF(Z / 1.08883);
    *L = 116.0 * fy - 16.0;
    *a = 500.0 * (fx - fy);
    *b = 200.0 * (fy - fz);
}

void fillDeltaE(uint8_t* out, int32_t* histogram, int32_t R, int32_t G, int32_t B,
                const uint8_t* buffer, int32_t W, int32_t H, int32_t stride, int32_t bytes,
                bool bgr) {
    double L1, a1, b1;
    RGB2Lab(R, G, B, &L1, &a1, &b1);
    // Distances are kept in full precision first, because the scale depends on the largest one and
    // is known only after the last pixel.
    std::vector<double> d(static_cast<size_t>(W) * H);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            int32_t r, g, b;
            readRGB(pixelAt(buffer, stride, bytes, x, y), bgr, r, g, b);
            double L2, a2, b2;
            RGB2Lab(r, g, b, &L2, &a2, &b2);
            // Plain Euclidean distance in Lab (CIE76), with the reference colour converted once
            // before the loop.
            d[static_cast<size_t>(y) * W + x] =
                std::sqrt((L1 - L2) * (L1 - L2) + (a1 - a2) * (a1 - a2) + (b1 - b2) * (b1 - b2));
        }
    scaleDistances(out, histogram, d);
}

void fillDeltaCMCDE(uint8_t* out, int32_t* histogram, int32_t R, int32_t G, int32_t B,
                    const uint8_t* buffer, int32_t W, int32_t H, int32_t stride, int32_t bytes,
                    bool bgr, bool withoutLightness) {
    // The weights SL, SC and SH come from the reference colour alone, so they are computed once.
    // This also makes the distance asymmetric: swapping the reference and a pixel changes the
    // result.
    double L1, a1, b1;
    RGB2Lab(R, G, B, &L1, &a1, &b1);
    const double C1 = std::sqrt(a1 * a1 + b1 * b1);
    double H1 = std::atan2(b1, a1);
    // atan2 returns -pi..pi; the hue is moved to 0..2 pi because the sector test below uses
    // degrees from 0 to 360.
    if (H1 < 0) H1 += 2 * kPi;
    // Both branches carry the lightness factor 2 of CMC 2:1 (1.022 is 2 * 0.511), which halves the
    // effect of a lightness difference. They nearly meet at L1 = 16, where the second gives about
    // 1.022.
    const double SL = L1 < 16 ? 1.022 : 2 * 0.040975 * L1 / (1 + 0.01765 * L1);
    const double SC = 0.0638 * C1 / (1 + 0.0131 * C1) + 0.638;
    const double C14 = C1 * C1 * C1 * C1;
    // F is 0 for a grey reference, whose hue means nothing; T then drops out and SH equals SC.
    const double F = std::sqrt(C14 / (C14 + 1900));
    const double H1deg = H1 * 180.0 / kPi;
    const double T = (H1deg >= 164 && H1deg <= 345)
                         ? 0.56 + std::fabs(0.2 * std::cos(H1 + 168.0 * kPi / 180.0))
                         : 0.36 + std::fabs(0.4 * std::cos(H1 + 35.0 * kPi / 180.0));
    const double SH = SC * (F * T + 1 - F);
    std::vector<double> d(static_cast<size_t>(W) * H);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            int32_t r, g, b;
            readRGB(pixelAt(buffer, stride, bytes, x, y), bgr, r, g, b);
            double L2, a2, b2;
            RGB2Lab(r, g, b, &L2, &a2, &b2);
            const double C2 = std::sqrt(a2 * a2 + b2 * b2);
            const double dC = C1 - C2;
            // The hue part is what remains of the a/b distance after the chroma part. Rounding can
            // push that remainder just below 0, and fabs keeps the root from becoming NaN.
            const double dH =
                std::sqrt(std::fabs((a1 - a2) * (a1 - a2) + (b1 - b2) * (b1 - b2) - dC * dC));
            // Without lightness, greys of different brightness end up at nearly the same distance.
            const double dL = withoutLightness ? 0.0 : (L1 - L2) / SL;
            d[static_cast<size_t>(y) * W + x] =
                std::sqrt((dH / SH) * (dH / SH) + (dC / SC) * (dC / SC) + dL * dL);
        }
    scaleDistances(out, histogram, d);
}

void calcBgMean(int32_t* R, int32_t* G, int32_t* B, int32_t y, int32_t x, int32_t w, int32_t h,
                const uint8_t* buffer, int32_t W, int32_t H, int32_t stride, int32_t bytes,
                bool bgr, const uint8_t* region) {
    float sr = 0, sg = 0, sb = 0;
    long long n = 0;
    auto add = [&](int32_t c, int32_t r) {
        int32_t pr, pg, pb;
        readRGB(pixelAt(buffer, stride, bytes, c, r), bgr, pr, pg, pb);
        sr += static_cast<float>(pr);
        sg += static_cast<float>(pg);
        sb += static_cast<float>(pb);
        ++n;
    };
    // A region replaces the subject box entirely. It is packed with W bytes per row, whereas the
    // buffer is walked with its own stride.
    if (region) {
        for (int32_t r = 0; r < H; ++r)
            for (int32_t c = 0; c < W; ++c)
                if (region[static_cast<size_t>(r) * W + c]) add(c, r);
    } else {
        forEachBackgroundPixel(W, H, y, x, w, h, add);
    }
    // Avoids a division by 0. Otherwise the means below are truncated, not rounded: 127.9 becomes
    // 127.
    if (n == 0) {
        *R = *G = *B = 0;
        return;
    }
    *R = static_cast<int32_t>(sr / static_cast<float>(n));
    *G = static_cast<int32_t>(sg / static_cast<float>(n));
    *B = static_cast<int32_t>(sb / static_cast<float>(n));
}

int32_t otsuThreshold(const int32_t* histogram, int32_t W, int32_t H) {
    // N is taken from the plane size, so the histogram must count exactly W * H pixels; the upper
    // class is N - c.
    const long long N = static_cast<long long>(W) * H;
    float total = 0;
    for (int i = 0; i < 256; ++i) total += static_cast<float>(i) * static_cast<float>(histogram[i]);
    long long c = 0;
    float sB = 0, best = 0;
    int32_t threshold = 0;
    for (int i = 0; i < 256; ++i) {
        c += histogram[i];
        // Skipping while the lower class is empty, and stopping once the upper one is, keeps both
        // mean divisions away from 0. A plane of a single value therefore returns 0.
        if (c == 0) continue;
        if (c >= N) break;
        sB += static_cast<float>(i) * static_cast<float>(histogram[i]);
        const float mB = sB / static_cast<float>(c);
        const float mF = (total - sB) / static_cast<float>(N - c);
        const float between =
            static_cast<float>(N - c) * static_cast<float>(c) * (mB - mF) * (mB - mF);
        // The strict comparison keeps the lowest of equal candidates. With half the pixels at 50
        // and half at 200, thresholds 50..199 score the same and 50 is returned, so the lower
        // class includes the threshold itself.
        if (between > best) {
            threshold = i;
            best = between;
        }
    }
    return threshold;
}

void binarizeOtsu(uint8_t* plane, int32_t* histogram, int32_t W, int32_t H, int32_t y, int32_t x,
                  int32_t w, int32_t h, bool circular) {
    const size_t n = static_cast<size_t>(W) * H;
    if (circular) {
        long long middle = 0, rest = 0;
        // For values that wrap from 255 to 0, one cluster can lie across the wrap and look like
        // two. If fewer pixels are in 64..192 than outside, everything is turned by half a circle:
        // 250 becomes 122 and 5 becomes 133.
        for (int i = 0; i < 256; ++i) (i >= 64 && i <= 192 ? middle : rest) += histogram[i];
        if (middle < rest) {
            for (size_t i = 0; i < n; ++i) plane[i] = static_cast<uint8_t>((plane[i] + 128) & 255);
            int32_t rotated[256];
            // The histogram has to turn with the plane or the threshold would not fit it. The
            // caller's array is changed and stays rotated.
            for (int i = 0; i < 256; ++i) rotated[(i + 128) & 255] = histogram[i];
            std::memcpy(histogram, rotated, sizeof rotated);
        }
    }
    const int32_t T = otsuThreshold(histogram, W, H);
    // Values above the threshold become 0, the rest 255; the inversion test then settles the final
    // polarity.
    for (size_t i = 0; i < n; ++i) plane[i] = plane[i] > T ? 0 : 255;
    invertWhenSubjectBrighter(plane, W, H, y, x, w, h);
}

void binarizeStdev(uint8_t* plane, const int32_t* histogram, int32_t W, int32_t H, int32_t y,
                   int32_t x, int32_t w, int32_t h, double k, bool maximumMode) {
    int largest = 0;
    double sum = 0, sumSq = 0;
    long long n = 0;
    forEachBackgroundPixel(W, H, y, x, w, h, [&](int32_t c, int32_t r) {
        const int v = plane[static_cast<size_t>(r) * W + c];
        largest = std::max(largest, v);
        sum += v;
        sumSq += static_cast<double>(v) * v;
        ++n;
    });
    double threshold;
    if (maximumMode) {
        // With the largest background sample as the limit, every sampled background pixel lands on
        // the 255 side before the inversion test. The histogram is not read in this mode.
        threshold = largest;
    } else {
        const double mean = n ? sum / n : 0;
        // Sample variance with n - 1, from running sums. Rounding can make it slightly negative
        // for flat backgrounds, hence the max before the root.
        const double var = n > 1 ? (sumSq - sum * mean) / (n - 1) : 0;
        const double sigma = std::sqrt(std::max(var, 0.0));
        // The lower limit wins: mean 20, sigma 5 and k = 3 give 35, which beats an Otsu value of
        // 90. Without background samples the second term is 0.
        threshold = std::min(static_cast<double>(otsuThreshold(histogram, W, H)), mean + k * sigma);
    }
    const size_t total = static_cast<size_t>(W) * H;
    for (size_t i = 0; i < total; ++i) plane[i] = plane[i] > threshold ? 0 : 255;
    invertWhenSubjectBrighter(plane, W, H, y, x, w, h);
}

int32_t calcThreshPercentile(const uint8_t* plane, int32_t W, int32_t H, int32_t y, int32_t x,
                             int32_t w, int32_t h, double percent) {
    long long hist[256] = {0};
    long long n = 0;
    forEachBackgroundPixel(W, H, y, x, w, h, [&](int32_t c, int32_t r) {
        ++hist[plane[static_cast<size_t>(r) * W + c]];
        ++n;
    });
    const double limit = percent * static_cast<double>(n) / 100.0;
    long long running = 0;
    for (int i = 0; i < 256; ++i) {
        running += hist[i];
        // Returns the first value whose running count passes the limit. With 200 samples and
        // percent = 95 the limit is 190, so the 191st smallest sample decides. If no bin passes
        // it, or there are no samples, the result is 0.
        if (n > 0 && static_cast<double>(running) > limit) return i;
    }
    return 0;
}

float calcEdgeThreshold(const uint8_t* plane, int32_t W, int32_t H) {
    // Wide planes are sampled on a grid of roughly 300 columns: W = 1200 reads every fourth pixel
    // in both directions.
    const int32_t s = W < 301 ? 1 : W / 300;
    float sum = 0;
    long long n = 0;
    for (int32_t y = 0; y < H; y += s)
        for (int32_t x = 0; x < W; x += s) {
            const float v = plane[static_cast<size_t>(y) * W + x];
            sum += v * v;
            ++n;
        }
    // Four times the root mean square, so a plane filled with 10 gives 40.
    return n ? 4.0f * std::sqrt(sum / static_cast<float>(n)) : 0.0f;
}

double stdev_grey(const uint8_t* plane, int32_t W, int32_t H, int32_t k) {
    if (k <= 0) return 0;
    const int32_t bY = H / k, bX = W / k;
    // The loops start at block 2 and end at block count - 2, so four blocks per axis are the least
    // that leave one to measure.
    if (bY < 4 || bX < 4) return 0;
    double total = 0;
    long long blocks = 0;
    for (int32_t by = 2; by <= bY - 2; ++by)
        for (int32_t bx = 2; bx <= bX - 2; ++bx) {
            double mean = 0;
            for (int32_t y = 0; y < k; ++y)
                for (int32_t x = 0; x < k; ++x)
                    mean += plane[static_cast<size_t>(by * k + y) * W + bx * k + x];
            mean /= static_cast<double>(k) * k;
            double sq = 0;
            for (int32_t y = 0; y < k; ++y)
                for (int32_t x = 0; x < k; ++x) {
                    const double d = plane[static_cast<size_t>(by * k + y) * W + bx * k + x] - mean;
                    sq += d * d;
                }
            total += std::sqrt(sq / (static_cast<double>(k) * k + 1));
            ++blocks;
        }
    // Averages the blocks' deviations, which ignores slow brightness changes between blocks, and
    // brings the result from grey levels to a 0..1 scale.
    return blocks ? total / blocks / 255.0 : 0;
}

void calcGreyStatsInRect(const uint8_t* plane, int32_t W, int32_t x, int32_t y, int32_t w,
                         int32_t h, float* mean, float* deviation) {
    // The step follows the plane width, not the rectangle: W = 1000 gives 5, so a 50 x 50
    // rectangle is read at 100 points. The rectangle is not clipped and must lie inside the plane.
    const int32_t g = W < 201 ? 1 : W / 200;
    float sum = 0;
    long long n = 0;
    for (int32_t r = y; r < y + h; r += g)
        for (int32_t c = x; c < x + w; c += g) {
            sum += plane[static_cast<size_t>(r) * W + c];
            ++n;
        }
    const float m = n ? sum / static_cast<float>(n) : 0.0f;
    float sq = 0;
    // Must walk the same grid as the first pass, since m and n belong to those samples.
    for (int32_t r = y; r < y + h; r += g)
        for (int32_t c = x; c < x + w; c += g) {
            const float d = plane[static_cast<size_t>(r) * W + c] - m;
            sq += d * d;
        }
    *mean = m;
    *deviation = n > 1 ? std::sqrt(sq / static_cast<float>(n - 1)) : 0.0f;
}

void calcQuintile(int32_t* out, const int32_t* histogram, int32_t* low, int32_t* high, int32_t n) {
    double cum[256];
    double running = 0;
    for (int i = 0; i < 256; ++i) cum[i] = running += histogram[i];
    const double total = cum[255];
    int32_t lo = 0;
    // The low end is the first value whose cumulative count exceeds 1 % of the total. An empty
    // histogram gives 255 for both ends.
    if (!(histogram[0] > 0.01 * total)) {
        lo = 255;
        for (int i = 0; i < 256; ++i)
            if (cum[i] > 0.01 * total) {
                lo = i;
                break;
            }
    }
    int32_t hi = lo;
    for (int i = 255; i >= 1; --i)
        if (cum[i] < 0.99 * total) {
            hi = i;
            break;
        }
    // The search above finds the last value still below 99 %, which can lie under the low end. If
    // all pixels are 100, it finds 99 and this lifts it back to 100.
    if (hi < lo) hi = lo;
    std::printf("histMin = %d, histMax = %d\n", lo, hi);
    *low = lo;
    *high = hi;
    // The low and high results are already stored, so n = 0 asks for them alone and leaves out
    // untouched.
    if (n <= 0) return;
    const double span = cum[hi] - cum[lo];
    auto rescaled = [&](int32_t i) { return span > 0 ? (cum[i] - cum[lo]) * 100.0 / span : 0.0; };
    out[0] = lo;
    for (int32_t i = 1; i < n - 1; ++i) {
        int32_t v = out[i - 1];
        // Entry i is the first value whose share of the low..high span exceeds i percent. Starting
        // from the previous entry keeps the table from ever decreasing; a steep bin can fill
        // several entries.
        if (!(rescaled(v) > i)) {
            v = hi;
            for (int32_t b = out[i - 1] + 1; b < hi; ++b)
                if (rescaled(b) > i) {
                    v = b;
                    break;
                }
        }
        out[i] = std::min(v, hi);
    }
    if (n > 1) out[n - 1] = hi;
}

float softmax(float a, float b) {
    // A ramp in two straight pieces that join at a = b / 2 with 0.125. For b = 10, a = 7.5 gives
    // 0.5625 and a = 10 gives 1. With b = 0 and a >= 0 neither division is reached.
    if (a < b / 2) return 0.25f * a / b;
    if (a < b) return (a - b / 2) * 1.75f / b + 0.125f;
    return 1.0f;
}

double snr2Bradley(double) {
    return 1.0;
}

bool areClose(double a, double b, double tolerance) {
    // Both limits are exclusive, so a tolerance of 0 is false even for equal values.
    return b - tolerance < a && a < b + tolerance;
}

int32_t capTo255(double x) {
    if (x > 255) return 255;
    // Written as a negated test so that NaN also ends up as 0 instead of reaching the integer
    // conversion.
    if (!(x >= 0)) return 0;
    return static_cast<int32_t>(x);
}

void bradley_grey(uint8_t* plane, int32_t W, int32_t H, int32_t s, int32_t t, bool invert,
                  bool automatic, int32_t, int32_t, int32_t, int32_t) {
    if (W <= 0 || H <= 0 || s <= 0) return;
    const int32_t r = s / 2;
    int32_t Wp = 0;
    // The windows read from this mirrored copy, because plane is overwritten in place. Mirroring
    // also gives border pixels a full window, so one scale fits the whole plane.
    uint8_t* padded = create_padded(plane, W, H, 0, r, true, &Wp);
    if (!padded) return;
    const int32_t Hp = H + 2 * r;
    // Horizontal window sums of s pixels starting at each padded column, then vertical.
    std::vector<float> rowSums(static_cast<size_t>(Hp) * W);
    for (int32_t y = 0; y < Hp; ++y) {
        const uint8_t* row = padded + static_cast<size_t>(y) * Wp;
        for (int32_t x = 0; x < W; ++x) {
            float sum = 0;
            for (int32_t k = 0; k < s && x + k < Wp; ++k) sum += row[x + k];
            rowSums[static_cast<size_t>(y) * W + x] = sum;
        }
    }
    // The row sums now hold what the vertical pass needs. Splitting the window costs about 2 * s
    // additions per pixel instead of s * s.
    std::free(padded);
    const float scale = 1.0f / static_cast<float>(s * s);
    const uint8_t fg = invert ? 255 : 0, bg = invert ? 0 : 255;
    const int32_t tt = std::min(t, 99);
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            float sum = 0;
            for (int32_t k = 0; k < s && y + k < Hp; ++k)
                sum += rowSums[static_cast<size_t>(y + k) * W + x];
            uint8_t& px = plane[static_cast<size_t>(y) * W + x];
            if (automatic) {
                // Automatic mode ignores t and compares with 99 % of the truncated local mean.
                const int32_t m = static_cast<int32_t>(sum * scale);
                px = 0.99 * m >= px ? bg : fg;
            } else if (tt == 0) {
                // t = 0 does not binarize: the plane becomes its own box average.
                px = static_cast<uint8_t>(std::min(255, static_cast<int32_t>(sum * scale)));
            } else {
                // Pixels at or below the reduced local mean get bg. With a mean of 200 and t = 15
                // the limit is 170, so without invert 160 becomes 255 and 190 becomes 0.
                px = sum * (1.0f - static_cast<float>(tt) / 100.0f) * scale >= px ? bg : fg;
            }
        }
    }
}

uint8_t* create_padded(const uint8_t* plane, int32_t W, int32_t H, uint8_t fill, int32_t p,
                       bool mirror, int32_t* paddedWidth) {
    if (W <= 0 || H <= 0 || p < 0) return nullptr;
    const int32_t Wp = W + 2 * p, Hp = H + 2 * p;
    auto* out = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(Wp) * Hp));
    if (!out) return nullptr;
    std::memset(out, fill, static_cast<size_t>(Wp) * Hp);
    for (int32_t y = 0; y < Hp; ++y) {
        const bool inRows = y >= p && y < p + H;
        if (!inRows && !mirror) continue;
        // Rows mirror with the edge repeated, columns without: for p = 2 the two top rows show
        // source rows 1, 0, while the two left columns show source columns 2, 1.
        const int32_t sy = inRows ? y - p : reflectRepeat(y - p, H);
        const uint8_t* src = plane + static_cast<size_t>(sy) * W;
        uint8_t* dst = out + static_cast<size_t>(y) * Wp;
        std::memcpy(dst + p, src, W);
        if (mirror)
            for (int32_t x = 0; x < p; ++x) {
                dst[p - 1 - x] = src[reflectNoRepeat(-1 - x, W)];
                dst[p + W + x] = src[reflectNoRepeat(W + x, W)];
            }
    }
    if (paddedWidth) *paddedWidth = Wp;
    return out;
}

void unpad(uint8_t* out, const uint8_t* padded, int32_t W, int32_t H, int32_t p) {
    // W, H and p must be the values given to create_padded, since the padded width is derived from
    // them again.
    const int32_t Wp = W + 2 * p;
    for (int32_t y = 0; y < H; ++y)
        std::memcpy(out + static_cast<size_t>(y) * W, padded + static_cast<size_t>(y + p) * Wp + p,
                    W);
}

void transpose(uint8_t* out, const uint8_t* plane, int32_t W, int32_t H) {
    // The result is H wide and W high. It must not share memory with plane, as cells are written
    // before their old content is read.
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            out[static_cast<size_t>(x) * H + y] = plane[static_cast<size_t>(y) * W + x];
}

void stretchNNgrey(uint8_t* out, const uint8_t* plane, int32_t W, int32_t H, int32_t srcW,
                   int32_t srcH) {
    if (W == srcW && H == srcH) {
        std::memcpy(out, plane, static_cast<size_t>(W) * H);
        return;
    }
    for (int32_t i = 0; i < H; ++i) {
        // The 64-bit product keeps srcH * i from overflowing. Doubling 4 rows to 8 picks 0, 0, 1,
        // 1, 2, 2, 3, 3.
        const int32_t sy =
            std::min(static_cast<int32_t>(static_cast<long long>(srcH) * i / H), srcH - 1);
        for (int32_t j = 0; j < W; ++j) {
            const int32_t sx =
                std::min(static_cast<int32_t>(static_cast<long long>(srcW) * j / W), srcW - 1);
            out[static_cast<size_t>(i) * W + j] = plane[static_cast<size_t>(sy) * srcW + sx];
        }
    }
}

void greyBufToRGB(const uint8_t* plane, uint8_t* buffer, int32_t W, int32_t H, int32_t stride,
                  int32_t bytes) {
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            uint8_t* p =
                buffer + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * bytes;
            // A fourth byte per pixel, if present, keeps its value.
            p[0] = p[1] = p[2] = plane[static_cast<size_t>(y) * W + x];
        }
}

void fillGreyFromRgb(uint8_t* out, const uint8_t* buffer, int32_t W, int32_t H, int32_t stride,
                     int32_t bytes) {
    // Only the first byte of a pixel decides, which is enough for buffers with equal channels such
    // as greyBufToRGB writes.
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            out[static_cast<size_t>(y) * W + x] =
                pixelAt(buffer, stride, bytes, x, y)[0] >= 128 ? 255 : 0;
}

uint8_t* getRow(const LMVSampleImage* image, int32_t channel, int32_t x, int32_t y,
                int32_t* sampleBytes) {
    *sampleBytes = image->is16bit ? 2 : 1;
    // The offset is summed in samples and then turned into bytes. For 16 bits, pitch 300, channel
    // 1, x = 2, y = 1 it is 1 + 300 + 6 = 307 samples, or 614 bytes.
    return static_cast<uint8_t*>(image->data) +
           static_cast<ptrdiff_t>(*sampleBytes) *
               (channel + static_cast<ptrdiff_t>(y) * image->pitch + 3 * static_cast<ptrdiff_t>(x));
}

// Uses the halfway geometry of forEachBackgroundPixel but does not clamp to the plane. For W =
// 100, x = 40, w = 20 the right part starts at 80, not 81.
void getBGrects(int32_t* row0, int32_t* row1, int32_t* left0, int32_t* left1, int32_t* right0,
                int32_t* right1, int32_t y, int32_t x, int32_t w, int32_t h, int32_t W, int32_t) {
    *row0 = 0;
    *row1 = y + h / 2;
    *left0 = 0;
    *left1 = x / 2;
    *right0 = x + w + (W - x - w) / 2;
    *right1 = W;
}

float compareBW(const uint8_t* a, const uint8_t* b, int32_t W, int32_t H, int32_t step) {
    if (step < 1) step = 1;
    if (step >= H || W <= 0 || H <= 0) return 0.0f;
    long long count = 0;
    // The last step rows and columns are not visited, so identical planes score below 1: 100 x 100
    // with step 10 matches 81 points and returns 0.81.
    for (int32_t y = 0; y < H - step; y += step)
        for (int32_t x = 0; x < W - step; x += step) {
            const size_t i = static_cast<size_t>(y) * W + x;
            if (a[i] == b[i]) ++count;
        }
    return static_cast<float>(static_cast<double>(count) * step * step /
                              (static_cast<double>(W) * H));
}

void binarizeSobel(uint8_t* out, const uint8_t* cells, int32_t W, int32_t H, int32_t nx, int32_t ny,
                   float t1, float t2, bool thresholdMode) {
    if (nx <= 0 || ny <= 0) return;
    // One square cell size, taken from the width, serves both axes. Pixels beyond the last cell
    // keep their old content: W = 100 and nx = 30 give cells of 3 and cover 90 columns.
    const int32_t f = static_cast<int32_t>(std::lround(static_cast<double>(W) / nx));
    if (f <= 0) return;
    for (int32_t cy = 0; cy < ny; ++cy)
        for (int32_t cx = 0; cx < nx; ++cx) {
            const int g = cells[static_cast<size_t>(cy) * nx + cx];
            uint8_t v;
            // Otherwise the cell becomes a falling ramp, where 42 gives 3; from 43 on 255 - 6 * g
            // would be negative and wrap in a byte, so 0 is used.
            if (thresholdMode)
                v = static_cast<float>(g) < 2 * t2 + t1 + 1 ? 255 : 0;
            else
                v = g < 43 ? static_cast<uint8_t>(255 - 6 * g) : 0;
            for (int32_t y = cy * f; y < std::min(H, (cy + 1) * f); ++y)
                for (int32_t x = cx * f; x < std::min(W, (cx + 1) * f); ++x)
                    out[static_cast<size_t>(y) * W + x] = v;
        }
}

void addGrad(uint8_t* plane, int32_t W, int32_t H, int32_t a, int32_t b, int32_t c) {
    // a is the lower end of the ramp and b its height, both in percent of H. H = 200, a = 50, b =
    // 20 gives rows 60..99; rows above are untouched.
    const int32_t pA = static_cast<int32_t>(static_cast<double>(a) * H / 100.0);
    const int32_t pB = static_cast<int32_t>(static_cast<double>(std::max(b, 1)) * H / 100.0);
    const int32_t start = std::max(pA - pB, 0), end = std::min(H, pA);
    const int32_t cap = std::clamp(c, 0, 255);
    for (int32_t y = start; y < end; ++y) {
        // The ceiling falls from 255 towards cap: with cap = 55 over rows 60..99, row 80 gets 155.
        // Taking the minimum means pixels are only ever darkened.
        const int32_t limit =
            static_cast<int32_t>(255.0 - (255.0 - cap) * (y - start) / (end - start));
        uint8_t* row = plane + static_cast<size_t>(y) * W;
        for (int32_t x = 0; x < W; ++x)
            row[x] = static_cast<uint8_t>(std::min<int32_t>(row[x], limit));
    }
    // Below the ramp the ceiling stays at cap. A negative a puts end above the plane, hence the
    // max.
    for (int32_t y = std::max(end, 0); y < H; ++y) {
        uint8_t* row = plane + static_cast<size_t>(y) * W;
        for (int32_t x = 0; x < W; ++x)
            row[x] = static_cast<uint8_t>(std::min<int32_t>(row[x], cap));
    }
}
