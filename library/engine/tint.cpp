// Colour-cast detector: estimates the green and blue factors that bring the dominant colour of
// an image to neutral grey (red is the reference channel).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "imageparam.h"
#include "workers.h"

namespace {

// Codes run from 0 to 100 with 50 as neutral, so a side needs at least 101 entries; a bin index is
// row * kSide + column throughout.
constexpr int kSide = LMV_CHROMA_SIDE;
constexpr int kBins = LMV_CHROMA_BINS;

// Factor of a code position x = code / 50.
float codeFactor(float x) {
    // Undoes the coding of f_hist_valu_i: code 25 gives x = 0.5 and factor 2, code 75 gives x =
    // 1.5 and factor 0.5. A NaN fails both tests and yields 1.
    if (x < 1.0f) return 1.0f / x;
    if (x > 1.0f) return 2.0f - x;
    return 1.0f;
}

// Entry count for a share in percent of the bins, limited to the list.
int32_t shareCount(float share) {
    const float n = share * static_cast<float>(kBins) / 100.0f;
    // Written as a negated test so that a NaN also ends here and never reaches the integer cast.
    if (!(n >= 1.0f)) return 0;
    if (n >= static_cast<float>(kBins)) return kBins;
    return static_cast<int32_t>(n);
}

// Neutral factors with zero concentration and zero start share, the result of most paths that give
// up.
void noEstimate(TintFactors* out) {
    *out = {0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
}

// Top of a channel's histogram below its upper limit, from the integer counts.
int32_t castTop(const float* h, int32_t up, int32_t lower) {
    // Walks down from `up` until 0.5 percent of the counts lie behind it and returns the level
    // just below. With 1000 counts the stop is 5: if level 245 holds 2 and level 244 holds 4, the
    // sum reaches 6 at 244 and the result is 243. Each entry is truncated to an integer, which
    // matters for the logarithmic histograms: a single count becomes 0.69 there and adds nothing.
    int64_t total = 0;
    for (int32_t level = lower; level <= up; ++level) total += static_cast<int64_t>(h[level]);
    // Below 200 counts the stop would be 0 and the first level would end the walk. `up` can lie at
    // or under `lower` when channelLimits pulled it down; it is then returned as it is.
    if (total < 200 || up <= lower) return up;
    const int64_t stop = total / 200;
    int64_t running = 0;
    int32_t top = up;
    for (int32_t level = up; level >= lower + 1; --level) {
        running += static_cast<int64_t>(h[level]);
        top = level - 1;
        if (running >= stop) break;
    }
    return top;
}

float castTolerance(const float* const h[3], const int32_t up[3], int32_t lower) {
    const float tR = static_cast<float>(castTop(h[0], up[0], lower));
    const float tG = static_cast<float>(castTop(h[1], up[1], lower));
    const float tB = static_cast<float>(castTop(h[2], up[2], lower));
    return std::fmax(std::fabs(tR / tG - 1.0f), std::fabs(tR / tB - 1.0f));
}

template <typename Sample>
const Sample* plane(const void* samples) {
    return static_cast<const Sample*>(samples);
}

// Calls f(red, green, blue) for every step-th pixel of every step-th row.
template <typename Sample, typename F>
void forSampledPixels(const TintPlanes& planes, int32_t step, F&& f) {
    // The template type must match what the untyped plane pointers hold. `step` has to be at least
    // 1, or the loops would not advance.
    const Sample* red = plane<Sample>(planes.red);
    const Sample* green = plane<Sample>(planes.green);
    const Sample* blue = plane<Sample>(planes.blue);
    const int32_t rows = planes.rows, columns = planes.columns, stride = planes.stride,
                  pixelStep = planes.pixelStep;
    for (int32_t y = 0; y < rows; y += step) {
        // Widened before multiplying, so that the offset of a late row in a large image does not
        // overflow 32 bits. Stride and pixel step count samples, not bytes.
        const ptrdiff_t row = static_cast<ptrdiff_t>(y) * stride;
        for (int32_t x = 0; x < columns; x += step) {
            const ptrdiff_t o = row + static_cast<ptrdiff_t>(x) * pixelStep;
            f(red[o], green[o], blue[o]);
        }
    }
}

// The channel histograms of an estimate and the limits drawn from them.
struct CastHistograms {
    const float* h[3];
    int32_t levels;      // 256 or 65536
    int32_t upperBound;  // highest level taken as well exposed
    int32_t unit;        // one 8-bit level
    int32_t lower;       // levels at or below are too dark
    int32_t top[3];      // highest populated level per channel
    int32_t up[3];       // upper limit per channel
};

template <typename Sample>
void fillChromaticity(float* chroma, const TintPlanes& planes, int32_t step, TINTCORRECTION method,
                      const CastHistograms& c) {
    // The conservative method drops a bright pixel only when all three channels exceed their
    // limits; the other methods drop it when any one does. With limits of 245, the pixel (250,
    // 120, 100) counts for the first and not for the others.
    const int32_t lower = c.lower;
    const int32_t* up = c.up;
    forSampledPixels<Sample>(planes, step, [&](int32_t R, int32_t G, int32_t B) {
        bool counted;
        if (method == TINTCORRECT_CONSERVATIVE)
            counted = R > lower && G > lower && B > lower && !(R > up[0] && G > up[1] && B > up[2]);
        else
            counted = R > lower && R <= up[0] && G > lower && G <= up[1] && B > lower && B <= up[2];
        // The row holds the green-to-red relation and the column the blue-to-red one, so neutral
        // pixels gather at (50, 50). R = 200, G = 100, B = 200 lands in row 25, column 50.
        if (counted) chroma[f_hist_valu_i(R, G) * kSide + f_hist_valu_i(R, B)] += 1.0f;
    });
}

}  // namespace

// Natural logarithm of 2 over the half-life: exp(-result) is the weight left after one bin, and
// half remains after `halfLife` bins.
float f_calc_dcay_cnst_1(float halfLife) {
    return 0.6931472f / halfLife;
}

// Maps the relation of b to a onto 0..100: (200, 100) gives 25, (100, 200) gives 75, (100, 0)
// gives 0 and (0, 100) gives 100. Truncation makes the middle uneven: (200, 199) falls to 49,
// while (199, 200) stays at 50. Inputs must not be negative.
int32_t f_hist_valu_i(int32_t a, int32_t b) {
    if (a >= b) {
        if (a == 0) return 50;  // both zero: equal levels
        return static_cast<int32_t>(50.0f * static_cast<float>(b) / static_cast<float>(a));
    }
    return static_cast<int32_t>(50.0f * (2.0f - static_cast<float>(a) / static_cast<float>(b)));
}

// Share of the counts whose green and blue codes are both at most 50, which means red is the
// largest channel or within about 2 percent of it.
float f_pcnt_1st__quad_1(const float* histogram) {
    float quad = 0.0f, all = 0.0f;
    for (int row = 0; row < kSide; ++row)
        for (int col = 0; col < kSide; ++col) {
            const float v = histogram[row * kSide + col];
            all += v;
            if (row <= 50 && col <= 50) quad += v;
        }
    // An empty histogram would give 0 / 0; estimateCast calls this only after wellExposedChroma
    // found a filled bin.
    return quad / all;
}

// Returns 0 when one end of the populated range holds at least `massPercent` of the counts and its
// outermost level also exceeds `spikeFactor` times the tallest level in between; otherwise 1. Both
// conditions must hold at the same end, so a merely dark or bright channel without a spike passes.
int32_t f_chan_univ_f(const float* h, float spikeFactor, float rangePercent, float massPercent,
                      int32_t levels) {
    int32_t top = -1, bottom = -1;
    for (int32_t i = levels - 1; i >= 0; --i)
        if (h[i] > 0.5f) {
            top = i;
            break;
        }
    if (top < 0) return 0;  // no samples: nothing to judge the channel by
    for (int32_t i = 0; i <= top; ++i)
        if (h[i] > 0.5f) {
            bottom = i;
            break;
        }
    // Tallest level strictly between the ends; it stays 0 when there is none, and then any
    // populated end counts as a spike.
    float t = 0.0f;
    for (int32_t i = bottom + 1; i < top; ++i) t = std::fmax(t, h[i]);
    // Width of each end zone. With levels 0 to 255 populated and 30 percent, w is 76: W covers
    // 0..76, M 77..178 and T 179..255.
    const int32_t w =
        static_cast<int32_t>(static_cast<float>(top - bottom + 1) * rangePercent / 100.0f);
    float W = 0.0f, M = 0.0f, T = 0.0f;
    for (int32_t i = bottom; i <= bottom + w && i < levels; ++i) W += h[i];
    for (int32_t i = bottom + w + 1; i <= top - 1 - w; ++i) M += h[i];
    for (int32_t i = top - w < 0 ? 0 : top - w; i <= top; ++i) T += h[i];
    // A channel with one populated level of n counts has it in both W and T, so at 70 percent C is
    // 1.4 n, neither end reaches it, and the channel passes.
    const float C = (M + T + W) * massPercent / 100.0f;
    if ((W >= C && h[bottom] > spikeFactor * t) || (T >= C && h[top] > spikeFactor * t)) return 0;
    return 1;
}

// Smooths in place with an exponential that falls off on both sides of a bin, first along rows,
// then along columns. The sums are not normalised, so the total grows; the callers' further steps
// use only the order of the bins and ratios of their sums.
void s_filt_hist_ha(float* histogram, float halfLife) {
    // For the half-life of 1.5 that rankChroma passes, a is about 0.63.
    const float a = std::exp(-f_calc_dcay_cnst_1(halfLife));
    for (int pass = 0; pass < 2; ++pass) {
        // pass 0: along rows (unit step); pass 1: along columns.
        const int along = pass == 0 ? 1 : kSide;
        const int across = pass == 0 ? kSide : 1;
        for (int line = 0; line < kSide; ++line) {
            float* x = histogram + line * across;
            // The forward sweep carries weight to higher codes, and the backward one then works on
            // its result to carry it to lower codes. Each starts one bin in from its edge, as the
            // edge bin has no predecessor.
            for (int k = 1; k < kSide; ++k) x[k * along] += a * x[(k - 1) * along];
            for (int k = kSide - 2; k >= 0; --k) x[k * along] += a * x[(k + 1) * along];
        }
    }
}

namespace {

// The gap sort of ShellSort over positions 0..count-1: swap(i, j) when greater(i, j), j = i + gap.
template <typename Greater, typename Swap>
void gapSort(int32_t count, Greater greater, Swap swap) {
    // A count of 0 or 1 gives a gap of 0 and leaves the data alone.
    for (int32_t gap = count / 2; gap > 0; gap /= 2) {
        int32_t limit = count;
        while (limit - gap > 0) {
            int32_t lastSwap = -1;
            for (int32_t i = 0; i < limit - gap; ++i) {
                if (greater(i, i + gap)) {
                    swap(i, i + gap);
                    lastSwap = i;
                }
            }
            if (lastSwap < 0) break;
            // Positions past the last swap already hold the largest value of their chain up to
            // there, so the next pass can stop short of them. The limit falls by at least `gap` on
            // each pass, so the loop ends even if the comparison is inconsistent, as with NaN.
            limit = lastSwap + 1;
        }
    }
}

}  // namespace

// Ascending by value; both companion arrays follow each swap, so an index keeps naming the same
// triple.
void ShellSort(float* values, int32_t* first, int32_t* second, int32_t count) {
    gapSort(
        count, [values](int32_t i, int32_t j) { return values[i] > values[j]; },
        [&](int32_t i, int32_t j) {
            std::swap(values[i], values[j]);
            std::swap(first[i], first[j]);
            std::swap(second[i], second[j]);
        });
}

// Writes the bins in ascending order of value, with the row and column code of each. The input
// stays unchanged; rankChroma turns the order round afterwards.
void s_sort_re2d_ha(const float* histogram, float* values, int32_t* rows, int32_t* columns) {
    // Sorted as (value, bin) pairs, the same swaps as ShellSort over the three arrays.
    struct Ranked {
        float value;
        int32_t bin;
    };
    std::vector<Ranked> ranked(kBins);
    bool ordered = true;  // no NaN, so `>` orders the values
    for (int32_t k = 0; k < kBins; ++k) {
        ranked[k] = {histogram[k], k};
        // One NaN is enough to choose the swapping sort below, because insertion could place
        // values differently once `>` no longer orders them.
        ordered = ordered && !std::isnan(histogram[k]);
    }
    Ranked* r = ranked.data();
    if (ordered) {
        // At each gap the passes swap neighbours of one chain (positions a gap apart) only when
        // the first is greater, until none is: every chain ends sorted with equal values in the
        // order they had. Inserting each value into its chain gives the same order directly.
        for (int32_t gap = kBins / 2; gap > 0; gap /= 2)
            for (int32_t i = gap; i < kBins; ++i) {
                const Ranked x = r[i];
                int32_t j = i;
                // The strict comparison stops at an equal value, which keeps equal values of a
                // chain in their order.
                for (; j >= gap && r[j - gap].value > x.value; j -= gap) r[j] = r[j - gap];
                r[j] = x;
            }
    } else {
        gapSort(
            kBins, [r](int32_t i, int32_t j) { return r[i].value > r[j].value; },
            [r](int32_t i, int32_t j) { std::swap(r[i], r[j]); });
    }
    for (int32_t k = 0; k < kBins; ++k) {
        values[k] = r[k].value;
        rows[k] = r[k].bin / kSide;
        columns[k] = r[k].bin % kSide;
    }
}

// Expects the bins ranked by descending value. If the box around the strongest bins contains
// neutral, the image counts as uncast; otherwise the bin nearest to neutral among the searched
// ones sets the factors.
void SurveyMultiplier2(const int32_t* rows, const int32_t* columns, float boxShare,
                       float searchShare, float* redFactor, float* greenFactor, float* blueFactor) {
    const int32_t boxCount = shareCount(boxShare);
    if (boxCount >= 1) {
        int32_t rMin = 100, cMin = 100, rMax = 0, cMax = 0;
        for (int32_t i = 0; i < boxCount; ++i) {
            rMin = std::min(rMin, rows[i]);
            rMax = std::max(rMax, rows[i]);
            cMin = std::min(cMin, columns[i]);
            cMax = std::max(cMax, columns[i]);
        }
        if (rMin <= 50 && 50 <= rMax && cMin <= 50 && 50 <= cMax) {
            *redFactor = *greenFactor = *blueFactor = 1.0f;
            return;
        }
    }
    // With a search count of 0 the loop is skipped and `e` stays at the strongest bin.
    const int32_t searchCount = shareCount(searchShare);
    int32_t e = 0;
    float best = 0.0f;
    for (int32_t i = 0; i < searchCount; ++i) {
        const int32_t dr = rows[i] - 50, dc = columns[i] - 50;
        const float d = static_cast<float>(dr * dr + dc * dc);
        // Strictly smaller, so of two bins at the same distance the higher-ranked one wins.
        if (i == 0 || d < best) {
            best = d;
            e = i;
        }
    }
    // The clamp keeps the factors between 0.2 and 5. A nearest bin at row 40, column 60 gives x =
    // 0.8 and y = 1.2, hence green 1.25 and blue 0.8.
    const float x = std::fmin(std::fmax(static_cast<float>(rows[e]) / 50.0f, 0.2f), 1.8f);
    const float y = std::fmin(std::fmax(static_cast<float>(columns[e]) / 50.0f, 0.2f), 1.8f);
    *redFactor = 1.0f;
    *greenFactor = codeFactor(x);
    *blueFactor = codeFactor(y);
}

// Takes the box around the strongest bins and corrects by its edges nearest to neutral, the
// mildest correction the box supports. Rows 55..60 and columns 52..58 give green 2 - 1.1 = 0.9 and
// blue 2 - 1.04 = 0.96.
void SurveyMultiplier5(const int32_t* rows, const int32_t* columns, float share, float* redFactor,
                       float* greenFactor, float* blueFactor) {
    // At least one bin is taken, so the starting extremes are always replaced by real codes.
    const int32_t count = std::max(shareCount(share), 1);
    int32_t rMin = 30000, cMin = 30000, rMax = -30000, cMax = -30000;
    for (int32_t i = 0; i < count; ++i) {
        rMin = std::min(rMin, rows[i]);
        rMax = std::max(rMax, rows[i]);
        cMin = std::min(cMin, columns[i]);
        cMax = std::max(cMax, columns[i]);
    }
    const bool rSpan = rMin <= 50 && rMax >= 50, cSpan = cMin <= 50 && cMax >= 50;
    const bool rAbove = rMin > 50, rBelow = rMax < 50;
    const bool cAbove = cMin > 50, cBelow = cMax < 50;
    auto f = [](int32_t code) { return codeFactor(static_cast<float>(code) / 50.0f); };
    // These stay when the box spans neutral on both axes, and also when it lies above on one axis
    // and below on the other.
    float g = 1.0f, b = 1.0f;
    if (rAbove && cAbove) {
        g = f(rMin);
        b = f(cMin);
    } else if (rBelow && cBelow) {
        g = f(rMax);
        b = f(cMax);
    } else if (rSpan && cAbove) {
        b = f(cMin);
    } else if (rSpan && cBelow) {
        b = f(cMax);
    } else if (cSpan && rAbove) {
        g = f(rMin);
    } else if (cSpan && rBelow) {
        g = f(rMax);
    }
    *redFactor = 1.0f;
    *greenFactor = g;
    *blueFactor = b;
}

// Uses the centroid of all bins weighted by value, so their order does not matter. A mean row code
// of 60 gives x = 1.2 and a green factor of 0.8. The sum of the values must not be 0.
void SurveyMultiplier7(const float* values, const int32_t* rows, const int32_t* columns,
                       float* redFactor, float* greenFactor, float* blueFactor) {
    float S = 0.0f, sr = 0.0f, sc = 0.0f;
    for (int32_t k = 0; k < kBins; ++k) S += values[k];
    for (int32_t k = 0; k < kBins; ++k) {
        sr += values[k] * static_cast<float>(rows[k]);
        sc += values[k] * static_cast<float>(columns[k]);
    }
    *redFactor = 1.0f;
    *greenFactor = codeFactor(sr / S / 50.0f);
    *blueFactor = codeFactor(sc / S / 50.0f);
}

namespace {

// A channel piled up behind a spike at one end makes any estimate worthless.
bool channelsUsable(const CastHistograms& c) {
    // f_chan_univ_f also returns 0 for a channel without samples, so one empty channel rejects the
    // image.
    for (const float* h : c.h)
        if (!f_chan_univ_f(h, 1.3f, 30.0f, 70.0f, c.levels)) return false;
    return true;
}

// Channel tops and upper limits: a channel whose top is a spike is limited below it.
void channelLimits(CastHistograms* c) {
    const int32_t u = c->unit;
    for (int k = 0; k < 3; ++k) {
        const float* h = c->h[k];
        // Empty channels were rejected by channelsUsable before, so 0 here means that level 0
        // really is the top.
        int32_t t = 0;
        for (int32_t i = c->levels - 1; i >= 0; --i)
            if (h[i] >= 0.5f) {
                t = i;
                break;
            }
        // The top is a spike when it is at least 1.3 times every level in the five 8-bit steps
        // below it.
        bool spike = true;
        for (int32_t i = t - 1; i >= t - 5 * u && i >= 0; --i)
            if (!(h[t] >= 1.3f * h[i])) {
                spike = false;
                break;
            }
        c->top[k] = t;
        // With 8-bit samples a spike at 255 sets the limit to 255 - 2 * 11 - 5 = 228, while a
        // channel without one gets 245. A spike at a low level can push the limit under `lower` or
        // below zero.
        c->up[k] = spike ? t - 2 * (c->levels - c->upperBound) - 5 * u : c->upperBound;
    }
}

// One clipped channel that dominates the others.
bool oneChannelDominates(const CastHistograms& c) {
    // Divided by the number of levels rather than of pixels; the comparison still holds because
    // all three histograms count the same pixels.
    float mean[3];
    for (int k = 0; k < 3; ++k) {
        float s = 0.0f;
        for (int32_t i = 0; i < c.levels; ++i) s += static_cast<float>(i) * c.h[k][i];
        mean[k] = s / static_cast<float>(c.levels);
    }
    for (int k = 0; k < 3; ++k) {
        const int o1 = (k + 1) % 3, o2 = (k + 2) % 3;
        // Only a channel that reaches the very last level qualifies, and only while both others
        // stay under the general bound.
        if (c.top[k] == c.levels - 1 && c.top[o1] < c.upperBound && c.top[o2] < c.upperBound &&
            mean[k] > mean[o1] && mean[k] > mean[o2])
            return true;
    }
    return false;
}

// The smoothed chromaticity histogram in descending order with the codes of its bins.
struct RankedChroma {
    std::vector<float> values;
    std::vector<int32_t> rowCodes, columnCodes;
};

RankedChroma rankChroma(std::vector<float>& chroma) {
    // Overwrites the caller's histogram, so anything that needs the raw counts has to read them
    // before this call.
    s_filt_hist_ha(chroma.data(), 1.5f);
    RankedChroma r{std::vector<float>(kBins), std::vector<int32_t>(kBins),
                   std::vector<int32_t>(kBins)};
    s_sort_re2d_ha(chroma.data(), r.values.data(), r.rowCodes.data(), r.columnCodes.data());
    // The sort is ascending and the surveys want the strongest bins first. Values and codes are
    // reversed together to stay matched.
    for (int32_t i = 0; i < kBins / 2; ++i) {
        std::swap(r.values[i], r.values[kBins - 1 - i]);
        std::swap(r.rowCodes[i], r.rowCodes[kBins - 1 - i]);
        std::swap(r.columnCodes[i], r.columnCodes[kBins - 1 - i]);
    }
    return r;
}

// Concentration of the ranked histogram and the share the survey starts at, into `out`.
void concentrationAndShare(const RankedChroma& ranked, TINTCORRECTION method, int32_t spread,
                           TintFactors* out) {
    float S = 0.0f, T = 0.0f;
    for (int32_t k = 0; k < kBins; ++k) S += ranked.values[k];
    // The concentration is the share of the smoothed mass that the 102 strongest bins hold.
    for (int32_t k = 0; k < 102; ++k) T += ranked.values[k];
    // A larger `spread` widens the range the concentration may take: 0.3..0.7 at 0, 0.2..0.8 at 5.
    const float lo = 0.3f - 0.02f * static_cast<float>(spread);
    const float hi = 0.7f + 0.02f * static_cast<float>(spread);
    float conc = T / S;
    if (conc < lo) conc = lo;
    if (conc > hi) conc = hi;
    // Shares are in percent of the bins. The conservative method starts at 2.5 for the lowest
    // concentration and falls to 0.5 for the highest; with spread 0 and concentration 0.5 it
    // starts at 1.5. When the range is empty or reversed, 2.5 avoids the division.
    float share = 0.1f;
    if (method == TINTCORRECT_CONSERVATIVE)
        share = hi > lo ? 2.5f - 2.0f * (conc - lo) / (hi - lo) : 2.5f;
    out->concentration = conc;
    out->start = share;
}

// Tolerance from the disagreement of the channel tops; false when memory runs out.
bool castToleranceFor(const CastHistograms& c, TINTCORRECTION method, float* tolerance) {
    if (method == TINTCORRECT_AGGRESSIVE) {
        *tolerance = castTolerance(c.h, c.up, c.lower);
        return true;
    }
    Allocator buffers;
    const int32_t bytes = c.levels * static_cast<int32_t>(sizeof(float));
    float* logH[3];
    for (auto& l : logH) {
        l = reinterpret_cast<float*>(buffers.Alloc(bytes));
        if (!l) return false;
    }
    // The logarithm flattens tall peaks, so castTop weighs sparsely filled levels almost like
    // crowded ones. Adding 1 keeps empty levels at 0.
    for (int k = 0; k < 3; ++k)
        for (int32_t i = 0; i < c.levels; ++i) logH[k][i] = std::log(1.0f + c.h[k][i]);
    const float* const lh[3] = {logH[0], logH[1], logH[2]};
    float V = castTolerance(lh, c.up, c.lower);
    // The conservative method takes the smaller of both tolerances, and so accepts only
    // corrections that either measure would allow.
    if (method == TINTCORRECT_CONSERVATIVE) V = std::fmin(V, castTolerance(c.h, c.up, c.lower));
    *tolerance = V;
    return true;
}

// Survey at 100 growing shares, then the strongest correction within the tolerance.
void surveyFactors(const RankedChroma& ranked, TINTCORRECTION method, float tolerance,
                   TintFactors* out) {
    float survey[3][LMV_SURVEY_LEVELS];
    float p = out->start;
    // The share grows by 0.1 percentage points per level, so later levels look at more bins and
    // their box can only grow.
    for (int k = 0; k < LMV_SURVEY_LEVELS; ++k) {
        if (method == TINTCORRECT_AGGRESSIVE)
            SurveyMultiplier2(ranked.rowCodes.data(), ranked.columnCodes.data(), p, p,
                              &survey[0][k], &survey[1][k], &survey[2][k]);
        else
            SurveyMultiplier5(ranked.rowCodes.data(), ranked.columnCodes.data(), p, &survey[0][k],
                              &survey[1][k], &survey[2][k]);
        p += 0.1f;
    }
    // If no level fits the tolerance, the first one, at the start share, is used. A tolerance of
    // 0.09 accepts green and blue factors from 0.82 to 1.18.
    int chosen = 0;
    for (int k = 0; k < LMV_SURVEY_LEVELS; ++k)
        if (std::fabs(survey[1][k] - 1.0f) <= 2.0f * tolerance &&
            std::fabs(survey[2][k] - 1.0f) <= 2.0f * tolerance) {
            chosen = k;
            break;
        }
    out->red = survey[0][chosen];
    out->green = survey[1][chosen];
    out->blue = survey[2][chosen];
}

// The ranked histogram of the well-exposed pixels; empty values when no pixel is inside the
// bounds.
template <typename Sample>
bool wellExposedChroma(const TintPlanes& planes, int32_t step, TINTCORRECTION method,
                       const CastHistograms& c, std::vector<float>* chroma) {
    chroma->assign(kBins, 0.0f);
    fillChromaticity<Sample>(chroma->data(), planes, step, method, c);
    // Bins only ever gain counts, so a single non-zero one proves that a pixel was inside the
    // bounds.
    for (float v : *chroma)
        if (v != 0.0f) return true;
    return false;
}

// The estimate from the channel histograms; false when there is none (the factors are then 1).
template <typename Sample>
bool estimateCast(const TintPlanes& planes, const TintSettings& settings, int32_t step,
                  CastHistograms* c, TintFactors* out) {
    // The method indexes fixed behaviour: an out-of-range value is taken as the nearest one.
    const TINTCORRECTION method = settings.method < TINTCORRECT_AGGRESSIVE  ? TINTCORRECT_AGGRESSIVE
                                  : settings.method > TINTCORRECT_STRONGEST ? TINTCORRECT_STRONGEST
                                                                            : settings.method;
    if (step < 1 || !channelsUsable(*c)) return noEstimate(out), false;
    // Has to come before the dominance test, which reads the tops, and before the chromaticity
    // histogram, which reads the limits.
    channelLimits(c);
    if (oneChannelDominates(*c)) return noEstimate(out), false;
    std::vector<float> chroma;
    if (!wellExposedChroma<Sample>(planes, step, method, *c, &chroma))
        return noEstimate(out), false;
    // Red the largest channel practically everywhere.
    if (method == TINTCORRECT_CONSERVATIVE && f_pcnt_1st__quad_1(chroma.data()) > 0.9999f) {
        // Unlike noEstimate, this leaves the concentration and start share as the caller set them.
        out->red = out->green = out->blue = 1.0f;
        return false;
    }
    // The quadrant test above needs the unsmoothed counts, so ranking comes after it.
    const RankedChroma ranked = rankChroma(chroma);
    // The centroid method.
    if (method == TINTCORRECT_STRONGEST) {
        SurveyMultiplier7(ranked.values.data(), ranked.rowCodes.data(), ranked.columnCodes.data(),
                          &out->red, &out->green, &out->blue);
        return true;
    }
    concentrationAndShare(ranked, method, settings.spread, out);
    float tolerance;
    // Also clears the concentration and start share that the step before has just written.
    if (!castToleranceFor(*c, method, &tolerance)) return noEstimate(out), false;
    surveyFactors(ranked, method, tolerance, out);
    return true;
}

// Histograms every step-th pixel of every step-th row, then estimates from them.
template <typename Sample>
bool tintCore(const TintPlanes& planes, const TintSettings& settings, int32_t step,
              TintFactors* out) {
    constexpr bool wide = sizeof(Sample) == 2;
    constexpr int32_t levels = wide ? 65536 : 256;
    // The 8-bit histograms take 3 KiB on the stack; the 16-bit ones need 256 KiB per channel and
    // come from the allocator, leaving this array as a token element.
    float narrow[3][wide ? 1 : 256] = {};
    Allocator buffers;
    float* h[3];
    for (int k = 0; k < 3; ++k) {
        if constexpr (wide) {
            const int32_t bytes = levels * static_cast<int32_t>(sizeof(float));
            h[k] = reinterpret_cast<float*>(buffers.Alloc(bytes));
            if (!h[k]) return noEstimate(out), false;
            std::memset(h[k], 0, bytes);
        } else {
            h[k] = narrow[k];
        }
    }
    float *const hr = h[0], *const hg = h[1], *const hb = h[2];
    // The sample itself is the index, and its type cannot exceed the last level, so no range check
    // is needed.
    forSampledPixels<Sample>(planes, step, [hr, hg, hb](Sample r, Sample g, Sample b) {
        hr[r] += 1.0f;
        hg[g] += 1.0f;
        hb[b] += 1.0f;
    });
    const int32_t unit = wide ? 256 : 1;
    // The 16-bit bounds are the 8-bit ones times 256: 245 becomes 62720 and 30 becomes 7680.
    CastHistograms c{{h[0], h[1], h[2]}, levels, wide ? 62720 : 245, unit, 30 * unit, {}, {}};
    return estimateCast<Sample>(planes, settings, step, &c, out);
}

template <typename Sample>
void* tintTask(void* argument) {
    auto* t = static_cast<TintCoreTask*>(argument);
    // Seeded from the task because some paths of estimateCast leave the concentration and start
    // share untouched; the write-back then returns the old values.
    TintFactors f{t->concentration, t->startShare, *t->redFactor, *t->greenFactor, *t->blueFactor};
    tintCore<Sample>({t->red, t->green, t->blue, t->rows, t->columns, t->stride, t->pixelStep},
                     {t->method, t->spread}, 8, &f);
    t->concentration = f.concentration;
    t->startShare = f.start;
    *t->redFactor = f.red;
    *t->greenFactor = f.green;
    *t->blueFactor = f.blue;
    // Whether an estimate was found is not passed on; the caller sees only the values in the task,
    // which must stay alive until this returns.
    return nullptr;
}

}  // namespace

bool TintCore8(const TintPlanes& planes, const TintSettings& settings, TintFactors* out) {
    return tintCore<uint8_t>(planes, settings, 1, out);
}

// Looks at every eighth pixel of every eighth row, about one in 64, where TintCore8 reads them
// all.
bool TintCore8Quad(const TintPlanes& planes, const TintSettings& settings, TintFactors* out) {
    return tintCore<uint8_t>(planes, settings, 8, out);
}

bool TintCore16(const TintPlanes& planes, const TintSettings& settings, TintFactors* out) {
    return tintCore<uint16_t>(planes, settings, 1, out);
}

bool TintCore16Quad(const TintPlanes& planes, const TintSettings& settings, TintFactors* out) {
    return tintCore<uint16_t>(planes, settings, 8, out);
}

// Has the signature of a thread start routine; `task` must point to a TintCoreTask whose planes
// hold 8-bit samples.
void* TintCore8QuadWrapper(void* task) {
    return tintTask<uint8_t>(task);
}

void* TintCore16QuadWrapper(void* task) {
    return tintTask<uint16_t>(task);
}
