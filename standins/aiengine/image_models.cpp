// Models of our AI engine library that judge a whole picture: dynamic range, colour, scene,
// skin tone and composites. Each is a simple deterministic rule on image statistics.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "model_support.h"
#include "models.h"

namespace lmvai {

namespace {

constexpr double kOne = 65025.0;  // fixed-point 1.0 of the dynamic tables and colour gains

double luma(const uint8_t* p) {
    return (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255.0;
}

// CIE L* and b* of a mean skin colour (R, G, B in 0..1).
void labOf(double r, double g, double b, double* L, double* bStar) {
    cv::Mat px(1, 1, CV_32FC3, cv::Scalar(r, g, b));
    cv::Mat lab;
    cv::cvtColor(px, lab, cv::COLOR_RGB2Lab);
    const cv::Vec3f v = lab.at<cv::Vec3f>(0, 0);
    *L = v[0];
    *bStar = v[2];
}

struct SkinStats {
    double share = 0;            // fraction of skin pixels
    double r = 0, g = 0, b = 0;  // mean skin colour, 0..1
    double L = 0, bStar = 0;
};

SkinStats skinStats(const cv::Mat& rgb) {
    SkinStats s;
    double n = 0;
    for (int y = 0; y < rgb.rows; ++y) {
        const uint8_t* p = rgb.ptr<uint8_t>(y);
        for (int x = 0; x < rgb.cols; ++x, p += 3)
            if (isSkinPixel(p)) {
                s.r += p[0];
                s.g += p[1];
                s.b += p[2];
                ++n;
            }
    }
    if (n > 0) {
        s.r /= n * 255.0;
        s.g /= n * 255.0;
        s.b /= n * 255.0;
        labOf(s.r, s.g, s.b, &s.L, &s.bStar);
    }
    s.share = n / std::max(1, rgb.rows * rgb.cols);
    return s;
}

// Skin-tone type 0 (lightest) to 11 (darkest) from the hue angle of the mean skin colour.
int skintoneType(const SkinStats& s) {
    if (s.share <= 0) return 4;
    if (std::fabs(s.bStar) <= 1.0) return 10;
    const double angle = std::atan2(s.L - 50.0, s.bStar) * 180.0 / M_PI;
    const double limits[] = {65, 60, 55, 41, 28, 7.5, 0, -10, -20, -30, -40};
    for (int t = 0; t < 11; ++t)
        if (angle > limits[t]) return t;
    return 11;
}

// ---------------------------------------------------------------- dynamic range

// Record order of the model output: the caller's table k places model word k[i] at i.
const int kDynamicFrom[54] = {43, 17, 39, 12, 27, 41, 31, 52, 38, 44, 34, 25, 16, 3,
                              23, 28, 53, 14, 42, 6,  5,  50, 51, 1,  32, 7,  22, 46,
                              26, 13, 19, 45, 33, 10, 47, 37, 35, 24, 0,  20, 29, 8,
                              4,  21, 15, 9,  48, 49, 36, 2,  40, 18, 30, 11};

// One record of v -> v^gamma as per-knot gains (offset 0), written in model order.
void writeRecord(int32_t* out, double gamma) {
    int32_t rec[54];
    for (int k = 0; k <= 8; ++k) {
        const double v = std::max(k, 1) / 8.0;
        const double gain = std::min(std::pow(v, gamma) / v, 4.0);
        for (int c = 0; c < 3; ++c) {
            rec[6 * k + 2 * c] = static_cast<int32_t>(std::lround(gain * kOne));
            rec[6 * k + 2 * c + 1] = 0;
        }
    }
    for (int i = 0; i < 54; ++i) out[kDynamicFrom[i]] = rec[i];
}

// A tone curve v -> v^gamma from where the picture's mid-tones sit in the range it uses: the
// median luma's place between the 1st and the 99th percentile is left as it is inside the usual
// band [`low`, `high`] (per mille) and moved toward the band from outside it, by `lift` percent
// of the distance below and `darken` percent above, but never below the luma `floor` (per
// mille) when it darkens. Where the highlights reach `midwhite` over a median below `midtone`
// (and at least `middark`, fading in over 0.05), the median is also lifted onto `midtone`: a
// picture darkened by a tone curve keeps its highlights while its mid-tones sink. Under
// `night`, lamps over dark mid-tones, nothing is lifted. A picture with `blown` per mille of its
// pixels clipped in two channels or three (a cast clips one) and its median at `blownmedian` or
// more is never lifted and comes
// down by `blowndarken` percent of its median, below the floor too, since the stages after the
// model brighten it. A picture that is only dim or only flat (its mid-tones in the usual
// place of a narrow range) is left to the levels stretch; the curve keeps black and white. The
// local cells (the grid nodes' neighbourhoods) each bend that curve so that the region's mean
// moves halfway toward the toned median, and the fusion weight (`local` percent) says how much
// of that local toning is used.
class Dynamic : public ImageModel {
public:
    Dynamic(const LMVAIInfo& info, const Descriptor& d)
        : ImageModel(info),
          m_low(std::min(std::max(d.intValue("low", 300), 1), 999) / 1000.0),
          m_high(std::min(std::max(d.intValue("high", 580), 1), 999) / 1000.0),
          m_lift(std::min(std::max(d.intValue("lift", 100), 0), 100) / 100.0),
          m_darken(std::min(std::max(d.intValue("darken", 100), 0), 100) / 100.0),
          m_local(std::min(std::max(d.intValue("local", 10), 0), 100) / 100.0),
          m_floor(std::min(std::max(d.intValue("floor", 520), 0), 999) / 1000.0),
          m_midTone(std::min(std::max(d.intValue("midtone", 0), 0), 999) / 1000.0),
          m_midWhite(std::min(std::max(d.intValue("midwhite", 600), 0), 999) / 1000.0),
          m_midDark(std::min(std::max(d.intValue("middark", 160), 0), 999) / 1000.0),
          m_midLift(std::min(std::max(d.intValue("midlift", 100), 0), 100) / 100.0),
          m_blown(std::min(std::max(d.intValue("blown", 50), 0), 1000) / 1000.0),
          m_blownDarken(std::min(std::max(d.intValue("blowndarken", 6), 0), 100) / 100.0),
          m_blownMedian(std::min(std::max(d.intValue("blownmedian", 400), 0), 999) / 1000.0),
          m_night(std::min(std::max(d.intValue("night", 90), 0), 999) / 1000.0) {}

    void analyse(const cv::Mat& rgb, void* const* out, LMVAIResult* result) override {
        if (!out[0] || !out[1] || !out[2]) return;
        // Luma percentiles of a subsample of at most about 64k pixels.
        const int step = std::max(1, static_cast<int>(std::sqrt(rgb.total() / 65536.0)));
        int histogram[256] = {};
        int n = 0, clipped = 0;
        double cellSum[16][16] = {};
        int cellCount[16][16] = {};
        const double toRow = 15.0 / std::max(1, rgb.rows - 1),
                     toColumn = 15.0 / std::max(1, rgb.cols - 1);
        for (int y = 0; y < rgb.rows; y += step) {
            const uint8_t* p = rgb.ptr<uint8_t>(y);
            const int r = static_cast<int>(std::lround(y * toRow));
            for (int x = 0; x < rgb.cols; x += step, ++n) {
                const double l = luma(p + 3 * x);
                clipped += (p[3 * x] >= 250) + (p[3 * x + 1] >= 250) + (p[3 * x + 2] >= 250) >= 2;
                ++histogram[std::min(255, static_cast<int>(std::lround(255.0 * l)))];
                const int q = static_cast<int>(std::lround(x * toColumn));
                cellSum[r][q] += l;
                ++cellCount[r][q];
            }
        }
        auto percentile = [&](double share) {
            int below = 0, v = 0;
            while (v < 255 && below + histogram[v] < share * n) below += histogram[v++];
            return (v + 0.5) / 256.0;
        };
        const double dark = percentile(0.01),
                     median = std::min(std::max(percentile(0.5), 0.01), 0.99),
                     bright = percentile(0.99);
        double gamma = 1, target = median;
        if (bright - dark > 0.05) {
            const double place = (median - dark) / (bright - dark);
            double wanted = place;
            if (place < m_low) wanted = place + m_lift * (m_low - place);
            if (place > m_high) wanted = place - m_darken * (place - m_high);
            target = dark + wanted * (bright - dark);
            const double blown = static_cast<double>(clipped) / std::max(n, 1);
            const bool blownBright = m_blown > 0 && blown >= m_blown && median >= m_blownMedian;
            if (blownBright) {
                // Blown highlights: an exposure taken too far up is never lifted.
                target = std::min(target, median);
            } else if (bright >= m_midWhite && median < m_night) {
                // Lamps or a lit window over mid-tones far below: a night scene stays dark.
                target = std::min(target, median);
            } else if (m_midTone > 0 && bright >= m_midWhite && median < m_midTone &&
                       median >= m_midDark) {
                // Highlights that reach the top over mid-tones held low are what a darkening
                // tone curve leaves; a night scene's mid-tones sit below `middark`.
                const double fade = std::min(1.0, (median - m_midDark) / 0.05);
                target = std::max(target, median + fade * m_midLift * (m_midTone - median));
            }
            // Darkening stops at about mid-grey: a dark picture whose mid-tones sit high in a
            // narrow range (a dusk, an exposure taken down on purpose) keeps its lightness.
            if (target < median) target = std::max(target, std::min(median, m_floor));
            // Blown highlights over bright mid-tones: taken a little down whatever the floor, so
            // that the stages after it do not end brighter than the picture came in.
            if (blownBright) target = std::min(target, median * (1 - m_blownDarken));
            gamma = std::min(std::max(std::log(target) / std::log(median), 0.45), 2.2);
        }
        writeRecord(static_cast<int32_t*>(out[0]), gamma);
        auto* local = static_cast<int32_t*>(out[1]);
        auto* fusion = static_cast<int32_t*>(out[2]);
        for (int r = 0; r < 16; ++r)
            for (int q = 0; q < 16; ++q) {
                double cellGamma = gamma;
                if (cellCount[r][q] > 0) {
                    const double toned = std::min(
                        std::max(std::pow(cellSum[r][q] / cellCount[r][q], gamma), 0.02), 0.98);
                    const double halfway = 0.5 * (toned + target);
                    cellGamma *= std::min(std::max(std::log(halfway) / std::log(toned), 0.6), 1.6);
                }
                writeRecord(local + 864 * r + 54 * q, cellGamma);
                fusion[16 * r + q] = static_cast<int32_t>(std::lround(m_local * kOne));
            }
        result->valid = 1;
    }

private:
    double m_low, m_high, m_lift, m_darken, m_local, m_floor;
    double m_midTone, m_midWhite, m_midDark, m_midLift, m_blown, m_blownDarken, m_blownMedian;
    double m_night;
};

// ---------------------------------------------------------------- colour

// The illuminant by white patch (the default): each channel's level that only the brightest
// `whitepatch` pixels in 100 000 exceed, the levels a white surface of the scene reaches. A
// channel is balanced only where its log gain reaches `deadband` per mille, and by at most `cap`
// per mille, so that a photograph whose brightest pixels are not white (a meadow, a warm
// interior) keeps most of its colours. A channel clipped in more of the frame than green
// (`clipratio` percent of green's share plus `clipmargin` in 100 000) is read from the others
// (`clipreads`, below); a gain so read is written as the delta that the library's channel curve
// needs to come closest to it (`matchedGain`), and so is a channel's own reading where red and
// blue read apart within the cap (`matchapart`). A strong cast that clips a channel may go past the
// cap (`strongcap`), written the same way. Or, with
// `whitepatch` 0, shades of grey (the Minkowski p-norm of each channel in linear light, `norm`; 16,
// near the brightest pixels) and grey edge (the same norm of each channel's gradient), over the
// pixels that are neither clipped nor near black, combined by a weighted geometric mean (`edge`
// percent for grey edge). Or, with `greypoints`, the iterated mean of the near-grey pixels. The red
// and blue gains toward neutral are applied in part (`strength` percent) and written on the 65025
// scale after the inverse of the 0.45 power that callers apply. The defaults are the quality
// bench's choice.
class AIColor : public ImageModel {
public:
    AIColor(const LMVAIInfo& info, const Descriptor& d)
        : ImageModel(info),
          m_norm(std::min(std::max(d.intValue("norm", 16), 1), 16)),
          m_strength(std::min(std::max(d.intValue("strength", 100), 0), 100) / 100.0),
          m_edgeWeight(std::min(std::max(d.intValue("edge", 0), 0), 100) / 100.0),
          m_greyPoints(std::min(std::max(d.intValue("greypoints", 0), 0), 100)),
          m_whitePatch(std::min(std::max(d.intValue("whitepatch", 4), 0), 100000)),
          m_deadband(std::min(std::max(d.intValue("deadband", 15), 0), 1000) / 1000.0),
          m_cap(std::min(std::max(d.intValue("cap", 150), 0), 1000) / 1000.0),
          m_locus(std::min(std::max(d.intValue("locus", 180), 0), 1000) / 100.0),
          m_clipRatio(std::min(std::max(d.intValue("clipratio", 300), 100), 10000) / 100.0),
          m_clipMargin(std::min(std::max(d.intValue("clipmargin", 50), 0), 100000) / 100000.0),
          m_nearClip(std::min(std::max(d.intValue("nearclip", 240), 128), 253)),
          m_clipReads(d.intValue("clipreads", 31)),
          m_locusLimit(d.intValue("locuslimit", 220) / 1000.0),
          m_hueLimit(d.intValue("huelimit", 250) / 1000.0),
          m_tintClip(d.intValue("tintclip", 100) / 100000.0),
          m_locusLevel(d.intValue("locuslevel", 200)),
          m_matchFrom(d.intValue("matchfrom", 60) / 1000.0),
          m_matchRead(d.intValue("matchread", 1) != 0),
          m_matchApart(d.intValue("matchapart", 1) != 0),
          m_apartBlack(std::min(std::max(d.intValue("apartblack", 84), 0), 255)),
          m_largestDelta(std::min(std::max(d.intValue("largestdelta", 25), 1), 100)),
          m_roundDelta(d.intValue("rounddelta", 0) != 0),
          m_strongCap(std::min(std::max(d.intValue("strongcap", 400), 0), 1000) / 1000.0),
          m_strongDelta(std::min(std::max(d.intValue("strongdelta", 70), 1), 100)),
          m_strongRead(std::min(std::max(d.intValue("strongread", 350), 0), 1000) / 1000.0),
          m_strongFrom(std::min(std::max(d.intValue("strongfrom", 150), 0), 1000) / 1000.0),
          m_strongTint(std::min(std::max(d.intValue("strongtint", 80), 0), 1000) / 1000.0),
          m_strongHue(d.intValue("stronghue", 250) / 1000.0),
          m_strongLocus(std::min(std::max(d.intValue("stronglocus", 70), 0), 1000) / 100.0) {}

    void analyse(const cv::Mat& rgb, void* const*, LMVAIResult* result) override {
        if (m_greyPoints > 0) {
            analyseGreyPoints(rgb, result);
            return;
        }
        if (m_whitePatch > 0) {
            analyseWhitePatch(rgb, result);
            return;
        }
        float linear[256];
        for (int v = 0; v < 256; ++v) {
            const float c = v / 255.0f;
            linear[v] = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
        }
        cv::Mat lin(rgb.size(), CV_32FC3);
        cv::Mat usable(rgb.size(), CV_8U);
        for (int y = 0; y < rgb.rows; ++y) {
            const uint8_t* p = rgb.ptr<uint8_t>(y);
            cv::Vec3f* q = lin.ptr<cv::Vec3f>(y);
            uint8_t* u = usable.ptr<uint8_t>(y);
            for (int x = 0; x < rgb.cols; ++x, p += 3) {
                q[x] = cv::Vec3f(linear[p[0]], linear[p[1]], linear[p[2]]);
                const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
                u[x] = hi < 245 && lo > 8;
            }
        }
        double grey[3], edge[3];
        const bool haveGrey = minkowski(lin, usable, grey);
        cv::Mat smooth, dx, dy;
        cv::GaussianBlur(lin, smooth, cv::Size(5, 5), 1.0);
        cv::Sobel(smooth, dx, CV_32F, 1, 0);
        cv::Sobel(smooth, dy, CV_32F, 0, 1);
        cv::Mat magnitude;
        cv::magnitude(dx.reshape(1), dy.reshape(1), magnitude);
        cv::Mat eroded;
        cv::erode(usable, eroded, cv::Mat());
        const bool haveEdge = minkowski(magnitude.reshape(3), eroded, edge);
        double gains[3] = {1, 1, 1};
        if (haveGrey || haveEdge) {
            double e[3];
            for (int c = 0; c < 3; ++c) {
                const double g = haveGrey ? grey[c] : edge[c];
                const double h = haveEdge ? edge[c] : grey[c];
                e[c] = std::exp((1 - m_edgeWeight) * std::log(g) + m_edgeWeight * std::log(h));
            }
            for (int c : {0, 2}) {
                // Linear-light gain toward the green channel, partly applied, as an sRGB gain.
                const double full = std::min(std::max(e[1] / e[c], 0.25), 4.0);
                gains[c] = std::pow(full, m_strength / 2.2);
            }
        }
        result->value1 = static_cast<int32_t>(std::lround(kOne * std::pow(gains[0], 1.0 / 0.45)));
        result->value2 = static_cast<int32_t>(kOne);
        result->value3 = static_cast<int32_t>(std::lround(kOne * std::pow(gains[2], 1.0 / 0.45)));
        result->valid = 1;
    }

private:
    void writeGains(double r, double b, LMVAIResult* result) const {
        result->value1 = static_cast<int32_t>(std::lround(kOne * std::pow(r, 1.0 / 0.45)));
        result->value2 = static_cast<int32_t>(kOne);
        result->value3 = static_cast<int32_t>(std::lround(kOne * std::pow(b, 1.0 / 0.45)));
        result->valid = 1;
    }

    void analyseWhitePatch(const cv::Mat& rgb, LMVAIResult* result) const {
        int histogram[3][256] = {};
        for (int y = 0; y < rgb.rows; ++y) {
            const uint8_t* p = rgb.ptr<uint8_t>(y);
            for (int x = 0; x < rgb.cols; ++x, p += 3)
                for (int c = 0; c < 3; ++c) ++histogram[c][p[c]];
        }
        const double total = static_cast<double>(rgb.total());
        const double above = m_whitePatch / 100000.0 * total;
        double level[3], clipped[3];
        for (int c = 0; c < 3; ++c) {
            int v = 255;
            for (double n = histogram[c][v]; v > 0 && n <= above;) n += histogram[c][--v];
            level[c] = v + 0.5;
            clipped[c] = (histogram[c][254] + histogram[c][255]) / total;
        }
        // Log gains toward green, the white patch's (on the sRGB levels).
        double patch[2];
        for (int i = 0; i < 2; ++i) patch[i] = std::log(level[1] / level[2 * i]);
        // A channel clipped in more of the frame than green has a white level above 255 that the
        // patch cannot see. With the other of red and blue unclipped and showing a cast of at
        // most `locuslimit` per mille, the illuminant is taken on the daylight locus through
        // that one (blue's log gain is about -`locus`/100 times red's). Red is read so only where
        // the pixels just below its clip are not mostly red ones (a red flower, an apple).
        auto clipsMore = [&](int a, int b) {
            return clipped[a] > m_clipRatio * clipped[b] + m_clipMargin;
        };
        double gain[2] = {patch[0], patch[1]};
        bool strong = false;
        if (m_locus > 0) {
            if ((m_clipReads & 1) && clipsMore(2, 1) && !clipsMore(0, 1) &&
                std::fabs(patch[0]) >= m_deadband && std::fabs(patch[0]) <= m_locusLimit)
                gain[1] = std::min(patch[1], -m_locus * patch[0]);
            if ((m_clipReads & 2) && clipsMore(0, 1) && !clipsMore(2, 1) &&
                std::fabs(patch[1]) >= m_deadband && std::fabs(patch[1]) <= m_locusLimit &&
                nearClipRatio(rgb, 0, 1) <= m_hueLimit)
                gain[0] = std::min(patch[0], -patch[1] / m_locus);
            // Green clipped more than both, which hardly clip (a green tint, off the locus, and no
            // overexposure): red and blue from the
            // pixels whose green lies just below its clip, and both by the larger reading, as a
            // tint moves them alike.
            if ((m_clipReads & 4) && clipsMore(1, 0) && clipsMore(1, 2) &&
                std::max(clipped[0], clipped[2]) <= m_tintClip) {
                const double tint = std::max(
                    {patch[0], patch[1], nearClipRatio(rgb, 1, 0), nearClipRatio(rgb, 1, 2)});
                gain[0] = gain[1] = tint;
                // Read at the rank just beyond green's clipped pixels, both beyond the usual
                // cap: a strong green light.
                const double rank = clipped[1] * total + above;
                double read[2];
                for (int i = 0; i < 2; ++i)
                    read[i] =
                        std::log(levelAt(histogram[1], rank) / levelAt(histogram[2 * i], rank));
                if ((m_clipReads & 16) && std::min(read[0], read[1]) > m_strongFrom &&
                    std::min(patch[0], patch[1]) >= m_strongTint) {
                    for (int i = 0; i < 2; ++i) gain[i] = std::min(read[i], m_strongRead);
                    strong = true;
                }
            }
            // One of red and blue clipped apart from green while the other reads low: a strong
            // light of the clipped one's colour (a warm light clips red and leaves blue low).
            // The clipped one is also read at the rank just beyond its clipped pixels, against
            // green at the same rank, and the cast may go beyond the usual cap; red not where
            // the pixels just below its clip are redder than the cast makes them (a red flower).
            for (int i = 0; i < 2 && (m_clipReads & 16); ++i) {
                const int c = 2 * i, o = 2 - c;
                if (!clipsMore(c, 1) || clipsMore(o, 1) || patch[1 - i] <= m_strongFrom ||
                    patch[1 - i] > m_strongRead ||
                    (c == 0 && nearClipRatio(rgb, 0, 1) - patch[1] > m_strongHue))
                    continue;
                const double rank = clipped[c] * total + above;
                const double read =
                    std::log(levelAt(histogram[1], rank) / levelAt(histogram[c], rank));
                gain[i] = std::min(gain[i], std::max(std::min(read, -m_strongLocus * patch[1 - i]),
                                                     -m_strongRead));
                strong = true;
            }
            // Red and blue read apart along the locus (a warmer or a cooler light) in a picture
            // whose white is bright (not a faded or dark copy, whose levels say little): blue by
            // at least the step red implies there. (Red by blue's step moves a blue storm sky.)
            auto plausible = [&](double g) {
                return std::fabs(g) >= m_deadband && std::fabs(g) <= m_locusLimit;
            };
            if ((m_clipReads & 8) && level[1] >= m_locusLevel && gain[0] * gain[1] < 0 &&
                plausible(gain[0]) && plausible(gain[1])) {
                const double blue = std::max(std::fabs(gain[1]), m_locus * std::fabs(gain[0]));
                gain[1] = std::copysign(blue, gain[1]);
            }
        }
        double gains[2] = {1, 1};
        const double cap = strong ? m_strongCap : m_cap;
        // Red and blue read apart, both within the usual cap, in a picture whose blacks are not
        // lifted by a third of the range: a warmer or a cooler light, whose own readings are
        // fitted too (a reading beyond the cap is more often a coloured highlight's, the
        // photographs' own readings of one sign move them if fitted, and a faded copy of a
        // sunset reads its warmth within the cap).
        int black = 0;
        for (double n = histogram[1][0]; black < 255 && n < 0.01 * total;)
            n += histogram[1][++black];
        const bool apart = gain[0] * gain[1] < 0 && std::fabs(gain[0]) >= m_deadband &&
                           std::fabs(gain[1]) >= m_deadband && std::fabs(gain[0]) <= m_cap &&
                           std::fabs(gain[1]) <= m_cap && black <= m_apartBlack;
        for (int i = 0; i < 2; ++i) {
            if (std::fabs(gain[i]) < m_deadband) continue;
            gains[i] = std::exp(m_strength * std::min(std::max(gain[i], -cap), cap));
            if (std::fabs(gain[i]) >= m_matchFrom &&
                (strong || !m_matchRead || gain[i] != patch[i] || (m_matchApart && apart)))
                gains[i] = matchedGain(histogram[2 * i], total, gains[i],
                                       strong ? m_strongDelta : m_largestDelta);
            else if (m_roundDelta)
                gains[i] = asDelta(static_cast<int>(std::lround(100 * (gains[i] - 1))));
        }
        writeGains(gains[0], gains[1], result);
    }

    // The library is handed the balance as the delta of a channel curve that shifts the middle
    // tones by a fixed step and keeps black and white, not as a gain. A gain read from the other
    // channels (a clipped channel, blue along the locus) is written as the delta whose curve
    // comes closest to the gain over the picture's pixels (least squares on the channel's
    // histogram), at least the gain's own delta and at most `largestdelta`.
    double matchedGain(const int* histogram, double total, double gain, int largest) const {
        auto miss = [&](int delta) {
            double sum = 0;
            for (int v = 0; v < 256; ++v) {
                const double d = 255 * deltaCurve(delta, v / 255.0) - std::min(255.0, gain * v);
                sum += histogram[v] * d * d;
            }
            return sum / total;
        };
        const int sign = gain >= 1 ? 1 : -1;
        int best = static_cast<int>(100 * (gain - 1));
        double bestMiss = miss(best);
        for (int j = std::abs(best) + 1; j <= largest; ++j) {
            const double m = miss(sign * j);
            if (m < bestMiss) {
                bestMiss = m;
                best = sign * j;
            }
        }
        return asDelta(best);
    }

    // The gain the library reads as `delta` (it truncates): half a step beyond it.
    static double asDelta(int delta) {
        return delta == 0 ? 1.0 : 1 + (delta + (delta > 0 ? 0.5 : -0.5)) / 100.0;
    }

    // The level (a fraction of 0..255, at least 0.5) that `rank` pixels of a channel reach.
    static double levelAt(const int* histogram, double rank) {
        int v = 255;
        for (double n = histogram[v]; v > 0 && n <= rank;) n += histogram[--v];
        return v + 0.5;
    }

    // The library's channel curve, with straight segments: a gain up to K (above a delta of 40
    // a parabola meeting the middle segment), a lift by s up to P, then a line to white; a
    // negative delta the inverse.
    static double deltaCurve(int delta, double x) {
        const int J = std::min(std::abs(delta), 100);
        if (J < 2) return x;
        if (J > 40) {
            const double o = 0.28, s = 0.004 * J, p = ((3200 - 32 * J) / 80 + 33) / 100.0;
            auto up = [&](double v) {
                if (v < o) return (2 * s / o + 1) * v - s / (o * o) * v * v;
                if (v < p) return v + s;
                return p + s + (v - p) * (1 - p - s) / (1 - p);
            };
            if (delta > 0) return up(x);
            double lo = 0, hi = 1;  // the positive curve rises: invert it by halving
            for (int k = 0; k < 30; ++k) (up(0.5 * (lo + hi)) < x ? lo : hi) = 0.5 * (lo + hi);
            return 0.5 * (lo + hi);
        }
        static const int kSmallK[] = {25, 17, 28, 22, 28, 28, 0, 28, 28};
        static const int kSmallP[] = {79, 88, 74, 81, 73, 77, 0, 65, 69};
        static const double kSmallS[] = {0.0078, 0.0078, 0.0157, 0.0157, 0.025,
                                         0.025,  0,      0.036,  0.04};
        int K = 28, P = (3200 - 32 * J) / 80 + 33;
        double s = 0.004 * J;
        if (J <= 10 && J != 8) {
            K = kSmallK[J - 2];
            P = kSmallP[J - 2];
            s = kSmallS[J - 2];
        }
        const double o = K / 100.0, p = P / 100.0;
        if (delta > 0) {
            if (x < o) return x * (o + s) / o;
            if (x < p) return x + s;
            return p + s + (x - p) * (1 - p - s) / (1 - p);
        }
        if (x < o + s) return x * o / (o + s);
        if (x < p + s) return x - s;
        return p + (x - p - s) * (1 - p) / (1 - p - s);
    }

    // The median log ratio of channel c to channel o over the pixels whose channel c lies just
    // below its clip and whose channel o is neither clipped nor black; 0 with too few of them.
    double nearClipRatio(const cv::Mat& rgb, int c, int o) const {
        std::vector<float> ratios;
        for (int y = 0; y < rgb.rows; ++y) {
            const uint8_t* p = rgb.ptr<uint8_t>(y);
            for (int x = 0; x < rgb.cols; ++x, p += 3)
                if (p[c] >= m_nearClip && p[c] < 254 && p[o] < 254 && p[o] > 8)
                    ratios.push_back(std::log(static_cast<float>(p[c]) / p[o]));
        }
        if (ratios.size() < 0.0005 * rgb.total()) return 0;
        std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
        return ratios[ratios.size() / 2];
    }

    // Grey points: the pixels whose chroma is small against their luma after the gains found
    // so far; the gains are moved until their mean chroma is neutral. A picture with too few
    // such pixels keeps the gains it has.
    void analyseGreyPoints(const cv::Mat& rgb, LMVAIResult* result) const {
        const double limit = m_greyPoints / 100.0;
        double gain[3] = {1, 1, 1};
        for (int round = 0; round < 20; ++round) {
            double u = 0, v = 0, luma = 0, n = 0;
            for (int y = 0; y < rgb.rows; ++y) {
                const uint8_t* p = rgb.ptr<uint8_t>(y);
                for (int x = 0; x < rgb.cols; ++x, p += 3) {
                    if (std::max({p[0], p[1], p[2]}) >= 245 || std::min({p[0], p[1], p[2]}) <= 12)
                        continue;
                    const double r = p[0] * gain[0], g = p[1], b = p[2] * gain[2];
                    const double l = 0.299 * r + 0.587 * g + 0.114 * b;
                    const double du = b - l, dv = r - l;
                    if (std::fabs(du) + std::fabs(dv) >= limit * l) continue;
                    u += du;
                    v += dv;
                    luma += l;
                    ++n;
                }
            }
            if (n < 0.01 * rgb.rows * rgb.cols || luma <= 0) break;
            const double mu = u / luma, mv = v / luma;
            if (std::fabs(mu) < 0.002 && std::fabs(mv) < 0.002) break;
            gain[2] = std::min(std::max(gain[2] * (1 - mu), 0.5), 2.0);
            gain[0] = std::min(std::max(gain[0] * (1 - mv), 0.5), 2.0);
        }
        const double r = std::pow(gain[0], m_strength), b = std::pow(gain[2], m_strength);
        result->value1 = static_cast<int32_t>(std::lround(kOne * std::pow(r, 1.0 / 0.45)));
        result->value2 = static_cast<int32_t>(kOne);
        result->value3 = static_cast<int32_t>(std::lround(kOne * std::pow(b, 1.0 / 0.45)));
        result->valid = 1;
    }

    // Per channel (mean of v^p)^(1/p) over the usable pixels; false when too few are usable.
    bool minkowski(const cv::Mat& values, const cv::Mat& usable, double* out) const {
        double sum[3] = {0, 0, 0};
        double n = 0;
        for (int y = 0; y < values.rows; ++y) {
            const cv::Vec3f* v = values.ptr<cv::Vec3f>(y);
            const uint8_t* u = usable.ptr<uint8_t>(y);
            for (int x = 0; x < values.cols; ++x) {
                if (!u[x]) continue;
                for (int c = 0; c < 3; ++c)
                    sum[c] += std::pow(static_cast<double>(v[x][c]), m_norm);
                ++n;
            }
        }
        if (n < 0.02 * values.rows * values.cols) return false;
        for (int c = 0; c < 3; ++c) {
            out[c] = std::pow(sum[c] / n, 1.0 / m_norm);
            if (!(out[c] > 1e-6)) return false;
        }
        return true;
    }

    int m_norm;
    double m_strength;
    double m_edgeWeight;
    int m_greyPoints;     // chroma limit of a grey point in percent of its luma; 0: the norms
    int m_whitePatch;     // pixels in 100 000 above the white level; 0: the norms
    double m_deadband;    // log gains below it are left out
    double m_cap;         // the largest log gain
    double m_locus;       // blue's log gain per red's on the daylight locus; 0: no clip reading
    double m_clipRatio;   // a channel clips more than another beyond this ratio of clipped shares
    double m_clipMargin;  // ... and this share of the frame
    int m_nearClip;       // lowest green level of the pixels just below green's clip
    int m_clipReads;  // 1 blue from red, 2 red from blue, 4 green below its clip, 8 locus, 16 rank
    double m_locusLimit;   // the largest log gain of the unclipped channel the locus reads from
    double m_hueLimit;     // the largest log ratio of red to green just below red's clip
    double m_tintClip;     // the largest clipped share of red and blue under a green tint
    int m_locusLevel;      // the lowest green white level at which blue follows red's reading
    double m_matchFrom;    // from this log gain on the delta is fitted to the gain's curve
    bool m_matchRead;      // ... only on a channel read from the others; 0: on every channel
    bool m_matchApart;     // ... and on own readings where red and blue read apart within the cap
    int m_apartBlack;      // ... in a picture whose darkest 1 % of green lies at most this high
    int m_largestDelta;    // ... up to this delta
    bool m_roundDelta;     // any other gain is written as its nearest delta (else truncated)
    double m_strongCap;    // the largest log gain where a clipped channel confirms the cast
    int m_strongDelta;     // ... and the largest delta fitted there
    double m_strongRead;   // the largest reading of the unclipped one that confirms it
    double m_strongFrom;   // the smallest such reading (of the unclipped one, or green's tint)
    double m_strongTint;   // ... and of red's and blue's own white patch under a green one
    double m_strongHue;    // the largest log red/green just below red's clip, less the cast
    double m_strongLocus;  // the clipped one's log gain at least this times the other's
};

// ---------------------------------------------------------------- classifiers

enum SceneClass { kPortrait = 0, kLandscape = 1, kNight = 2, kGeneral = 3 };

class Scene : public ImageModel {
public:
    using ImageModel::ImageModel;
    // value1 class, value2 confidence (0..100), value3 skin-tone type, extra: dark skin.
    void analyse(const cv::Mat& rgb, void* const*, LMVAIResult* result) override {
        double mean = 0, sky = 0, green = 0;
        for (int y = 0; y < rgb.rows; ++y) {
            const uint8_t* p = rgb.ptr<uint8_t>(y);
            for (int x = 0; x < rgb.cols; ++x, p += 3) {
                mean += luma(p);
                if (y < rgb.rows / 2 && p[2] > p[0] + 15 && p[2] >= p[1]) ++sky;
                if (p[1] > p[0] + 10 && p[1] > p[2] + 10) ++green;
            }
        }
        const double n = static_cast<double>(rgb.rows) * rgb.cols;
        mean /= n;
        sky /= n;
        green /= n;
        const SkinStats skin = skinStats(rgb);
        // A portrait shows a face of a tenth of the picture's height or more: smaller faces are
        // not looked for.
        double face = 0;
        for (const lmvfaces::Face& f : lmvfaces::detectFaces(rgb, std::max(20, rgb.rows / 10)))
            face = std::max(face, static_cast<double>(f.box.height) / rgb.rows);
        int cls = kGeneral;
        double confidence = 0.5;
        if (face >= 0.1) {
            cls = kPortrait;
            confidence = std::min(1.0, 0.5 + 2 * face);
        } else if (mean < 0.18 && green < 0.15) {
            // Dark, and not the shade of daylight foliage: leaves show their green only by day.
            cls = kNight;
            confidence = 1.0 - mean / 0.18 * 0.5;
        } else if (sky + green > 0.3) {
            cls = kLandscape;
            confidence = std::min(1.0, 0.4 + sky + green);
        }
        result->value1 = cls;
        result->value2 = static_cast<int32_t>(std::lround(confidence * 100));
        result->value3 = skintoneType(skin);
        result->valid = 1;
        result->extra = cls == kPortrait && skin.L < 45.0;
    }
};

class Skintone : public ImageModel {
public:
    using ImageModel::ImageModel;
    bool isSkintone(LMVAIResult scene) override { return scene.valid && scene.value1 == kPortrait; }
    void runWithMetadata(LMVAIResult* result, const void* pixels, int32_t width, int32_t height,
                         int32_t stride, int32_t is16bit, int32_t isBGR, int32_t hasAlpha,
                         LMVAIResult) override {
        run(result, pixels, width, height, stride, is16bit, isBGR, hasAlpha, nullptr, nullptr,
            nullptr);
    }
    void analyse(const cv::Mat& rgb, void* const*, LMVAIResult* result) override {
        const SkinStats skin = skinStats(rgb);
        if (skin.share <= 0) return;
        result->value1 = skintoneType(skin);
        result->value2 = static_cast<int32_t>(std::lround(std::min(1.0, skin.share * 5) * 100));
        result->valid = 1;
    }
};

// Class 0 single photograph, 1 collage (a straight seam through the picture), 2 framed (flat
// borders around a textured middle).
class Composite : public ImageModel {
public:
    using ImageModel::ImageModel;
    void analyse(const cv::Mat& rgb, void* const*, LMVAIResult* result) override {
        if (rgb.cols < 8 || rgb.rows < 8) return;
        cv::Mat grey;
        cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
        grey.convertTo(grey, CV_32F);
        result->value1 = 0;
        if (hasSeam(grey) || hasSeam(grey.t()))
            result->value1 = 1;
        else if (isFramed(grey))
            result->value1 = 2;
        result->value2 = 100;
        result->valid = 1;
    }

private:
    // A column inside the middle 80 % where most rows jump strongly while neighbours do not.
    static bool hasSeam(const cv::Mat& g) {
        std::vector<double> jump(g.cols, 0.0);
        for (int x = 1; x < g.cols; ++x) {
            int strong = 0;
            for (int y = 0; y < g.rows; ++y)
                if (std::fabs(g.at<float>(y, x) - g.at<float>(y, x - 1)) > 20) ++strong;
            jump[x] = static_cast<double>(strong) / g.rows;
        }
        std::vector<double> sorted(jump.begin() + 1, jump.end());
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const double median = sorted[sorted.size() / 2];
        for (int x = g.cols / 10; x < g.cols - g.cols / 10; ++x)
            if (jump[x] > 0.8 && jump[x] > 4 * median + 0.1) return true;
        return false;
    }
    static bool isFramed(const cv::Mat& g) {
        const int b = std::max(2, std::min(g.cols, g.rows) / 25);
        cv::Scalar mean, dev, innerMean, innerDev;
        const cv::Rect strips[4] = {{0, 0, g.cols, b},
                                    {0, g.rows - b, g.cols, b},
                                    {0, 0, b, g.rows},
                                    {g.cols - b, 0, b, g.rows}};
        for (const cv::Rect& r : strips) {
            cv::meanStdDev(g(r), mean, dev);
            if (dev[0] > 3.0) return false;
        }
        cv::meanStdDev(g(cv::Rect(2 * b, 2 * b, g.cols - 4 * b, g.rows - 4 * b)), innerMean,
                       innerDev);
        return innerDev[0] > 10.0;
    }
};

}  // namespace

ILMVAIEngine* makeDynamic(const Descriptor& d) {
    return new Dynamic(infoFrom(d, {1, 256, 1, 1, 1, 0}), d);
}

ILMVAIEngine* makeAIColor(const Descriptor& d) {
    return new AIColor(infoFrom(d, {6, 224, 1, 1, 1, 0}), d);
}

ILMVAIEngine* makeScene(const Descriptor& d) {
    if (d.intValue("id", 0) == 0) return nullptr;
    return new Scene(infoFrom(d, {4, 224, 1, 0, 1, 0}), d.embedded);
}

ILMVAIEngine* makeSkintone(const Descriptor& d) {
    return new Skintone(infoFrom(d, {3, 128, 1, 1, 1, 0}));
}

ILMVAIEngine* makeComposite(const Descriptor& d) {
    return new Composite(infoFrom(d, {2, 256, 1, 0, 1, 0}));
}

}  // namespace lmvai
