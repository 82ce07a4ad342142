// Shine removal: per face, compresses the top of the skin's luma range through a smooth tone
// curve where the skin is bright, pulls the washed-out chroma back towards the surrounding
// skin, lifts the palest saturation, grades the result and writes it back by strength.
//
// The buffers are red first, yet every conversion uses the blue-first codes: each round trip
// is undone by its inverse, so colours survive and only the luma weights of red and blue
// trade places.
#include "shine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "retouch-common.h"
#include "retouch_face.h"
#include "retouch_precalc.h"
#include "retouch_stages.h"
#include "shine_eval.h"

namespace {

// These lists index the 478 landmarks of a face and serve as polygon vertices for
// createShineMasks.
const std::vector<unsigned> FACEMESH_LEFT_EYE = {362, 398, 384, 385, 386, 387, 388, 263, 466,
                                                 263, 249, 390, 373, 374, 380, 381, 382};
const std::vector<unsigned> FACEMESH_RIGHT_EYE = {33,  246, 161, 160, 159, 158, 157, 173,
                                                  133, 155, 154, 153, 145, 144, 163, 7};
const std::vector<unsigned> FACEMESH_LIPS = {61,  185, 40,  39,  37,  0,  267, 269, 270, 409,
                                             291, 375, 321, 405, 314, 17, 84,  181, 91,  146};
const std::vector<unsigned> FACEMESH_NOSTRILS_LEFT = {79, 20, 60, 166};
const std::vector<unsigned> FACEMESH_NOSTRILS_RIGHT = {309, 392, 290, 250};
// The brows are cut from the feature mask only. The oval mask, which feeds the skin statistics,
// keeps them.
const std::vector<unsigned> FACEMESH_BROWS_LEFT = {70, 63, 105, 66, 107, 55, 65, 52, 53, 46};
const std::vector<unsigned> FACEMESH_BROWS_RIGHT = {336, 296, 334, 293, 300,
                                                    276, 283, 282, 295, 285};
// fillPoly joins neighbouring entries and closes the last one to the first, so the order of the
// indices is the outline itself; sorting the list would give a tangled shape.
const std::vector<unsigned> FACEMESH_FACE_OVAL = {
    10,  338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288, 397, 365, 379, 378, 400, 377,
    152, 148, 176, 149, 150, 136, 172, 58,  132, 93,  234, 127, 162, 21,  54,  103, 67,  109};

// Truncates to a whole number and moves an even one up by one, so 14.9 and 15.2 both give 15 and
// 0.4 gives 1. Filter kernels need an odd side to have a centre pixel.
int oddOf(double v) {
    return int(v) / 2 * 2 + 1;
}

int clampInt(int v, int lo, int hi) {
    return std::min(hi, std::max(lo, v));
}

cv::Mat rect(int w, int h) {
    return cv::getStructuringElement(cv::MORPH_RECT, cv::Size(std::max(1, w), std::max(1, h)));
}

// Normalised mean over k x k that keeps the input's depth. Mirrored borders stop the weights from
// fading at the image edge.
cv::Mat boxFiltered(const cv::Mat& m, int k) {
    cv::Mat out;
    cv::boxFilter(m, out, -1, cv::Size(k, k), cv::Point(-1, -1), true, cv::BORDER_REFLECT_101);
    return out;
}

cv::Mat blurred8(const cv::Mat& m, int size) {
    cv::Mat out;
    retouch::gaussianBlur8(m, out, size);
    return out;
}

// The map as float divided by its maximum; false when the maximum is not above 0.
bool normalisedWeight(const cv::Mat& m, cv::Mat& out) {
    // A false result means an empty map, for example no bright pixel at all. It also avoids the
    // division by zero, and callers take it as having nothing to correct.
    m.convertTo(out, CV_32F);
    double hi = 0;
    cv::minMaxLoc(out, nullptr, &hi);
    if (!(hi > 0)) return false;
    out /= hi;
    return true;
}

cv::Mat inRangeOf(const cv::Mat& y, int lo) {
    cv::Mat out;
    cv::inRange(y, cv::Scalar(lo), cv::Scalar(255), out);
    return out;
}

// Strict test: two equal knots would give an interval of width 0, by which the spline divides.
bool increasing(const std::vector<double>& knots) {
    for (size_t i = 1; i < knots.size(); ++i)
        if (!(knots[i] > knots[i - 1])) return false;
    return true;
}

// Tone table of the spline at 0 to 255; false when its knots do not increase.
bool toneTable(const std::vector<double>& knots, const std::vector<double>& values, cv::Mat& lut) {
    // The arguments come as knots, then values, while HermiteSpline takes values first. The spline
    // may overshoot between knots, hence the limit to 0 to 255 before the cast, which drops the
    // fraction.
    if (!increasing(knots)) return false;
    const std::vector<double> v = HermiteSpline(values, knots).evaluate(shineLevels());
    lut.create(1, 256, CV_8UC1);
    for (int i = 0; i < 256; ++i)
        lut.at<uint8_t>(i) = uint8_t(std::min(255.0, std::max(0.0, v[size_t(i)])));
    return true;
}

// (1 - w) x a + w x b inside the box, rounded (ties to even) and limited to bytes; outside
// the box dst keeps its values.
void blendInBox(const cv::Mat& a, const cv::Mat& b, const cv::Mat& w, const cv::Rect& box,
                cv::Mat& dst) {
    // Only rows and columns of the box are written, so dst must already hold a full plane; callers
    // pass a clone of the source.
    for (int y = box.y; y < box.y + box.height; ++y) {
        const uint8_t* pa = a.ptr<uint8_t>(y);
        const uint8_t* pb = b.ptr<uint8_t>(y);
        const float* pw = w.ptr<float>(y);
        uint8_t* d = dst.ptr<uint8_t>(y);
        for (int x = box.x; x < box.x + box.width; ++x)
            d[x] = cv::saturate_cast<uint8_t>((1.0f - pw[x]) * float(pa[x]) + pw[x] * float(pb[x]));
    }
}

// Same with b = ka x a + kb x c, in single precision.
void pullInBox(const cv::Mat& a, const cv::Mat& c, float ka, float kc, const cv::Mat& w,
               const cv::Rect& box, const cv::Mat& base, cv::Mat& dst) {
    for (int y = box.y; y < box.y + box.height; ++y) {
        const uint8_t* pa = a.ptr<uint8_t>(y);
        const uint8_t* pc = c.ptr<uint8_t>(y);
        const uint8_t* pbase = base.ptr<uint8_t>(y);
        const float* pw = w.ptr<float>(y);
        uint8_t* d = dst.ptr<uint8_t>(y);
        for (int x = box.x; x < box.x + box.width; ++x) {
            const float target = ka * float(pa[x]) + kc * float(pc[x]);
            d[x] = cv::saturate_cast<uint8_t>((1.0f - pw[x]) * float(pbase[x]) + pw[x] * target);
        }
    }
}

// The quarter-size nearest-neighbour sample of the plane where `where` is set, inside the box.
cv::Mat boxSample(const cv::Mat& plane, const cv::Mat& where, const cv::Rect& box) {
    // Pixels outside `where` stay in the sample as 0. The statistics in processFace100 therefore
    // correct for the share of zeros instead of dropping them.
    cv::Mat masked = cv::Mat::zeros(plane.size(), CV_8UC1);
    plane.copyTo(masked, where);
    cv::Mat sample;
    cv::resize(masked(box), sample, cv::Size(), 0.25, 0.25, cv::INTER_NEAREST);
    return sample.clone();
}

// One luma pass: target luma through the tone curve, the blend mask and the new luma.
struct LumaPass {
    // Per-pixel blend weight from 0 to 1. Besides the luma it later steers the saturation change
    // and the choice of output pixels.
    cv::Mat M;
    cv::Mat newY;
};

// Splits the luma into a smooth base, which goes through the tone curve, and the fine detail,
// which is added back unchanged, so highlights sink without losing skin texture. On false, out is
// untouched: the first call then ends the correction, and a later one leaves the earlier pass in
// force.
bool lumaPass(const cv::Mat& Y, const cv::Mat& detail, const cv::Mat& bright,
              const std::vector<double>& knots, const std::vector<double>& values, int k15c,
              bool secondBlur, int k11, const cv::Mat& coreW, const cv::Mat& featureW,
              const cv::Rect& box, LumaPass& out) {
    cv::Mat lut;
    if (!toneTable(knots, values, lut)) return false;
    cv::Mat highlightW;
    if (!normalisedWeight(blurred8(bright, k11), highlightW)) return false;
    cv::Mat base;
    cv::LUT(Y, lut, base);
    retouch::gaussianBlur8(base, base, k15c);
    if (secondBlur) retouch::gaussianBlur8(base, base, int(float(k15c) * 1.3f));
    cv::Mat baseF, targetF, target;
    base.convertTo(baseF, CV_32F);
    targetF = detail + baseF;
    targetF.convertTo(target, CV_8U);
    // A product, so one zero weight is enough to keep a pixel: it must be near a highlight, inside
    // the skin core and away from eyes, brows, nostrils and lips.
    out.M = highlightW.mul(coreW).mul(featureW);
    out.newY = Y.clone();
    blendInBox(Y, target, out.M, box, out.newY);
    return true;
}

}  // namespace

HermiteSpline::HermiteSpline(std::vector<double> values, std::vector<double> knots)
    : y_(std::move(values)), x_(std::move(knots)) {
    // At least two points are needed for one interval, and each value needs its knot. The order of
    // the knots is not checked here; toneTable does that beforehand.
    if (y_.size() < 2 || y_.size() != x_.size())
        throw std::invalid_argument("Invalid input sizes for spline");
}

// Cubic Hermite interpolation, held constant beyond the end knots. An inner knot's slope is the
// secant between its two neighbours, an end knot's that of its only interval. With knots 0, 100,
// 200 and values 0, 100, 150, x = 50 gives t = 0.5 and slopes 1 and 0.75, so the result is 12.5 +
// 50 - 9.375 = 53.125.
double HermiteSpline::operator()(double x) const {
    const size_t n = x_.size();
    if (x <= x_[0]) return y_[0];
    if (x >= x_[n - 1]) return y_[n - 1];
    size_t k = n - 2;
    for (size_t i = 1; i < n; ++i)
        if (x_[i - 1] <= x && x <= x_[i]) {
            k = i - 1;
            break;
        }
    const double h = x_[k + 1] - x_[k];
    const double t = (x - x_[k]) / h;
    const double m0 =
        k > 0 ? (y_[k + 1] - y_[k - 1]) / (x_[k + 1] - x_[k - 1]) : (y_[k + 1] - y_[k]) / h;
    const double m1 =
        k + 1 != n - 1 ? (y_[k + 2] - y_[k]) / (x_[k + 2] - x_[k]) : (y_[k + 1] - y_[k]) / h;
    const double t2 = t * t, t3 = t2 * t;
    return y_[k] * (2 * t3 - 3 * t2 + 1) + h * m0 * (t3 - 2 * t2 + t) +
           y_[k + 1] * (3 * t2 - 2 * t3) + h * m1 * (t3 - t2);
}

std::vector<double> HermiteSpline::evaluate(const std::vector<int>& xs) const {
    std::vector<double> out;
    out.reserve(xs.size());
    for (int x : xs) out.push_back((*this)(double(x)));
    return out;
}

const std::vector<int>& shineLevels() {
    // Built on the first call and shared afterwards; initialisation of a local static is
    // thread-safe, which matters when faces run on several threads.
    static const std::vector<int> levels = [] {
        std::vector<int> v(256);
        for (int i = 0; i < 256; ++i) v[size_t(i)] = i;
        return v;
    }();
    return levels;
}

// Sorts the caller's matrix in place, so pixel positions are lost, while later percentiles and
// means of the same sample still hold. The index is truncated, not interpolated: five values at 70
// percent give 0.7 x 4 = 2.8, hence the third smallest. An empty matrix gives 0.
double percentile(cv::Mat& values, double percent) {
    CV_Assert(values.type() == CV_8UC1 && values.isContinuous());
    const size_t n = values.total();
    if (n == 0) return 0;
    uint8_t* p = values.ptr<uint8_t>();
    std::sort(p, p + n);
    size_t index = size_t(std::max(0.0, percent / 100 * double(n - 1)));
    if (index >= n) index = n - 1;
    return p[index];
}

// The mean of the non-zero part of a sample whose remaining share is 0: a mean of 90 with a zero
// share of 0.25 gives 120. The share must be below 1.
double meanMasked(const cv::Mat& values, double zeroShare) {
    return cv::mean(values)[0] / (1 - zeroShare);
}

// Paints into both masks in place. Landmarks must already be in mask pixels, and their fractions
// are dropped. Both masks lose eyes, nostrils and lips; only featureCut loses the brows, and only
// oval is trimmed to the face outline.
void createShineMasks(const std::vector<std::vector<float>>& landmarks, cv::Mat& featureCut,
                      cv::Mat& oval) {
    auto polygon = [&](const std::vector<unsigned>& list) {
        std::vector<cv::Point> p;
        p.reserve(list.size());
        for (unsigned i : list) p.emplace_back(int(landmarks[i][0]), int(landmarks[i][1]));
        return p;
    };
    auto fill = [&](cv::Mat& mask, const std::vector<unsigned>& list, uint8_t value) {
        const std::vector<std::vector<cv::Point>> polys{polygon(list)};
        cv::fillPoly(mask, polys, cv::Scalar(value), cv::LINE_8, 0);
    };
    for (cv::Mat* m : {&featureCut, &oval})
        for (const auto* list : {&FACEMESH_LEFT_EYE, &FACEMESH_RIGHT_EYE, &FACEMESH_NOSTRILS_LEFT,
                                 &FACEMESH_NOSTRILS_RIGHT, &FACEMESH_LIPS})
            fill(*m, *list, 0);
    for (const auto* list :
         {&FACEMESH_LEFT_EYE, &FACEMESH_RIGHT_EYE, &FACEMESH_NOSTRILS_LEFT,
          &FACEMESH_NOSTRILS_RIGHT, &FACEMESH_LIPS, &FACEMESH_BROWS_LEFT, &FACEMESH_BROWS_RIGHT})
        fill(featureCut, *list, 0);
    // The outline goes through a separate mask because fillPoly can only paint inside a polygon,
    // whereas here everything outside has to be cleared.
    cv::Mat inside = cv::Mat::zeros(oval.size(), CV_8UC1);
    fill(inside, FACEMESH_FACE_OVAL, 255);
    oval.setTo(0, inside == 0);
}

// Scales the filter sizes with the face, 2600 rows being scale 1. A box 1300 rows high gives k15 =
// 7, k11 = 5, k251 = 125 and k121 = 61. k15c and k251 stop at 251, while the others keep growing.
ShineSizes shineSizes(int boxHeight) {
    const double k = boxHeight / 2600.0;
    ShineSizes s;
    s.k15 = std::max(1, oddOf(15 * k));
    s.k15c = clampInt(oddOf(15 * k), 1, 251);
    s.k11 = std::max(1, oddOf(11 * k));
    s.k251 = clampInt(oddOf(251 * k), 1, 251);
    s.k121 = std::max(1, oddOf(121 * k));
    return s;
}

// Corrects region in place. Any early return leaves its pixels as they were and changed empty, so
// changed is filled only when the whole correction ran. Both masks must have the size of region.
void processFace100(cv::Mat& region, const cv::Mat& featureCut, const cv::Mat& oval,
                    cv::Mat& changed) {
    retouch::Profiler profiler("processFace100", true);
    changed.release();
    if (region.empty() || region.type() != CV_8UC3 || featureCut.size() != region.size() ||
        oval.size() != region.size())
        return;

    // Skin geometry.
    cv::Mat ycc;
    cv::cvtColor(region, ycc, cv::COLOR_BGR2YCrCb);
    std::vector<cv::Mat> planes;
    cv::split(ycc, planes);
    const cv::Mat Y = planes[0], Cr = planes[1], Cb = planes[2];
    cv::Mat skin;
    // Mask values 0 and 1 count as no skin. From here on the skin is strictly 0 or 255.
    cv::threshold(featureCut, skin, 1, 255, cv::THRESH_BINARY);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(skin.clone(), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    if (contours.empty()) return;
    // Filling the outer contours closes the holes cut for eyes, brows, nostrils and lips, so
    // `filled` is the whole face patch and its difference from `skin` is the features.
    cv::Mat filled = skin.clone();
    cv::drawContours(filled, contours, -1, cv::Scalar(255), cv::FILLED);
    std::vector<cv::Point> all;
    for (const auto& c : contours) all.insert(all.end(), c.begin(), c.end());
    const cv::Rect box = cv::boundingRect(all) & cv::Rect(0, 0, region.cols, region.rows);
    if (box.width < 10 || box.height < 10) return;
    const ShineSizes k = shineSizes(box.height);
    cv::Mat erodedSkin, core, interior;
    cv::erode(skin, erodedSkin, rect(2 * k.k15, 2 * k.k15));
    // Zero on the features and on a rim around them, set on the remaining skin and also outside
    // the patch. Counting the outside as set keeps the later blur from seeing the background as
    // one more feature.
    const cv::Mat featureMap = ~filled | erodedSkin;
    // A kernel one row high: the patch shrinks from its left and right sides only.
    cv::erode(filled, core, rect(2 * k.k15c, 1));
    cv::erode(core, interior, rect(k.k251, k.k251));
    cv::Mat interiorW;
    // Eroding and averaging with the same odd size makes the weight fade out towards the edge of
    // `core` and never pass it. A face too small to leave any interior ends here.
    if (!normalisedWeight(boxFiltered(interior, k.k251), interiorW)) return;
    profiler.clockTick("1");

    // Skin statistics.
    cv::Mat ovalSkin;
    cv::threshold(oval, ovalSkin, 1, 255, cv::THRESH_BINARY);
    const int ones = cv::countNonZero(ovalSkin(box));
    const int zeros = box.area() - ones;
    // r0 is the share of the box that is not skin, s the share that is. Every statistic below
    // needs both, because the sample holds zeros for the non-skin part.
    const double r0 = double(float(zeros) / float(zeros + ones));
    const double s = 1 - r0;
    if (!(s > 0)) return;
    cv::Mat sample = boxSample(Y, ovalSkin, box);
    if (sample.empty()) return;
    // Half a percent past the zeros, so it picks nearly the lowest skin value rather than a masked
    // 0: r0 = 0.4 gives 40.5.
    const double p0 = (std::round(r0 * 10000) / 10000 + 0.005) * 100;
    // Leaves out the top 0.05 percent of the skin, so a few extreme pixels cannot set the maximum.
    const double pMax = (s * 0.9995 + r0) * 100;
    // Maps a quantile of the skin to one of the whole sample, where the zeros sort first. With r0
    // = 0.4 the skin median lies at (0.6 x 0.5 + 0.4) x 100 = 70 percent.
    auto at = [&](double q) { return percentile(sample, (s * q + r0) * 100); };
    const double Ymax = percentile(sample, pMax);
    const double meanAll = cv::mean(sample)[0];
    const double P50 = at(0.5), P75 = at(0.75), P85 = at(0.85), P80 = at(0.8), P90 = at(0.9),
                 P87 = at(0.87), P92 = at(0.92);
    profiler.clockTick("2");
    // Dividing by s takes the zeros out of the mean: a sample mean of 84 with s = 0.6 is a skin
    // mean of 140.
    const int YmaxI = int(Ymax), meanSkin = int(meanAll / s), P50I = int(P50), P75I = int(P75);
    // The mean is a divisor next and a knot that must lie above 0.
    if (meanSkin <= 0) return;
    // Compares the highlights with the average skin: 240 over 150 gives 1.6, so gain is 0.6 + 0.05
    // x 0.1 = 0.605 and the 85th percentile becomes the base.
    const double ratio = std::round(double(YmaxI) / meanSkin * 100) / 100;
    const double gain = ratio >= 2.5 ? 0.65 : (ratio <= 1.5 ? 0.6 : 0.6 + 0.05 * (ratio - 1.5));
    const int base = ratio > 1.5 ? int(P85) : int(P90);
    // T is the knee of the tone curve. Very strong highlights lower it to the 75th percentile,
    // unless that already lies 20 or more levels above the median.
    int T = ratio < 2.5 ? base : int(P75);
    if (P75I - P50I >= 20) T = base;
    profiler.clockTick("3");

    // Tone curve and target luma.
    cv::Mat yBlur, Yf, yBlurF;
    retouch::gaussianBlur8(Y, yBlur, k.k15c);
    Y.convertTo(Yf, CV_32F);
    yBlur.convertTo(yBlurF, CV_32F);
    const cv::Mat detail = Yf - yBlurF;
    // Equal knots would make toneTable refuse the curve. A T below the mean is still refused, and
    // the face then stays uncorrected.
    if (T == meanSkin) T = meanSkin + 1;
    // The curve ends with a knot at 255, so its last but one has to stay below that.
    const int Ytop = YmaxI == 255 ? 250 : YmaxI;
    const cv::Mat bright = inRangeOf(Y, T - 1);
    const int brightCount = cv::countNonZero(bright & core);
    // The drop applied at the top of the curve. With Ytop = 240, P80 = 190 and gain 0.605 it is
    // 30, so 240 maps to 210 and 255 to 225, while 0, the skin mean and T keep their level.
    const int d = int((Ytop - int(P80)) * gain);
    profiler.clockTick("4");

    // Blend mask and new luma.
    cv::Mat featureW, coreW;
    // Blurring turns the hard mask edges into ramps, so the correction has no visible border.
    if (!normalisedWeight(blurred8(featureMap, k.k15), featureW)) return;
    if (!normalisedWeight(boxFiltered(core, 2 * k.k15c), coreW)) return;
    LumaPass pass;
    if (!lumaPass(Y, detail, bright, {0, double(meanSkin), double(T), double(Ytop), 255},
                  {0, double(meanSkin), double(T), double(Ytop - d), double(255 - d)}, k.k15c, true,
                  k.k11, coreW, featureW, box, pass))
        return;
    profiler.clockTick("5");
    profiler.clockTick("6");

    // Changed-pixel check and at most one further pass.
    cv::Mat fell;
    // The subtraction saturates at 0, so only pixels that became darker count, and the threshold
    // asks for a fall of at least 9 levels.
    cv::subtract(Y, pass.newY, fell);
    cv::Mat changedMask;
    cv::threshold(fell, changedMask, 8, 255, cv::THRESH_BINARY);
    const int changedCount = cv::countNonZero(changedMask);
    const double F3 =
        double(std::round(float(changedCount) / float(brightCount) * 10000.0f)) / 10000;
    // Too much of the bright skin fell, so the curve is rebuilt with its knee at another
    // percentile, highlights limited to the core and a single blur of the base. For example 4200
    // changed of 10000 bright pixels give 0.42 and the 87th percentile.
    if (F3 > 0.41) {
        int T2 = F3 > 0.43 ? int(P92) : int(P87);
        if (T2 == meanSkin) T2 = meanSkin + 1;
        LumaPass stronger;
        if (lumaPass(Y, detail, inRangeOf(Y, T2 - 1) & core,
                     {0, double(meanSkin), double(T2), double(Ytop), 255},
                     {0, double(meanSkin), double(T2), double(Ytop - d), double(255 - d)}, k.k15c,
                     false, k.k11, coreW, featureW, box, stronger))
            pass = stronger;
        profiler.clockTick("F3 > T32 option");
    } else if (F3 < 0.063) {
        // Hardly anything fell, so the drop is recomputed with the factor 0.65, the upper end of
        // gain, at the same knee. Each further pass starts again from Y, not from the first
        // result.
        const int d2 = int((Ytop - int(P80)) * 0.65);
        LumaPass weaker;
        if (lumaPass(Y, detail, inRangeOf(Y, T - 1) & core,
                     {0, double(meanSkin), double(T), double(Ytop), 255},
                     {0, double(meanSkin), double(T), double(Ytop - d2), double(255 - d2)}, k.k15c,
                     true, k.k11, coreW, featureW, box, weaker))
            pass = weaker;
        profiler.clockTick("F3 < T31 option");
    }
    const cv::Mat& M = pass.M;
    const cv::Mat& newY = pass.newY;

    // Chroma after the luma change, and its smoothed form.
    cv::Mat merged, bgr, ycc2;
    // The new luma with the old chroma may lie outside the byte range of the colour channels. The
    // trip through them and back yields the chroma that really remains after clipping.
    cv::merge(std::vector<cv::Mat>{newY, Cr, Cb}, merged);
    cv::cvtColor(merged, bgr, cv::COLOR_YCrCb2BGR);
    cv::cvtColor(bgr, ycc2, cv::COLOR_BGR2YCrCb);
    std::vector<cv::Mat> planes2;
    cv::split(ycc2, planes2);
    const cv::Mat Cr2 = planes2[1], Cb2 = planes2[2];
    // The median discards small patches of washed-out colour, and the two box filters then smooth
    // its steps, which leaves the colour of the surrounding skin.
    auto smoothed = [&](const cv::Mat& c) {
        cv::Mat out;
        retouch::medianBlur8(c, out, k.k251);
        return boxFiltered(boxFiltered(out, k.k251), k.k251);
    };
    const cv::Mat CrS = smoothed(Cr2), CbS = smoothed(Cb2);

    // Where the luma fell: broad areas and small spots.
    cv::Mat darkened, opened, large, spots;
    // Measured again because a further pass may have replaced newY; here a fall of 4 levels is
    // enough.
    cv::subtract(Y, newY, fell);
    cv::threshold(fell, darkened, 3, 255, cv::THRESH_BINARY);
    cv::erode(darkened, opened, rect(3, 3));
    // One erosion followed by two dilations drops specks and leaves the surviving areas slightly
    // larger than before.
    cv::dilate(opened, opened, rect(3, 3), cv::Point(-1, -1), 2);
    // A median keeps a pixel only if more than half of its window is set, so wide areas survive
    // and small ones vanish. The subtraction then isolates the small ones as spots.
    retouch::medianBlur8(opened, large, k.k121);
    cv::subtract(opened, large, spots);
    cv::erode(spots, spots, rect(3, 3));
    cv::dilate(spots, spots, rect(3, 3));

    // Broad chroma repair, then the stronger pull over the spots.
    cv::Mat broad, broadW;
    cv::dilate(large, broad, rect(3 * k.k11, 3 * k.k11));
    retouch::gaussianBlur8(broad, broad, 3 * k.k11);
    broad.convertTo(broadW, CV_32F, 1.0 / 255);
    broadW = broadW.mul(interiorW).mul(featureW);
    cv::Mat CrOut = Cr2.clone(), CbOut = Cb2.clone();
    // The target is one fifth own chroma and four fifths smoothed. A value of 110 beside a
    // smoothed 130 aims at 126, and weight 0.5 gives 118.
    pullInBox(Cb2, CbS, 0.2f, 0.8f, broadW, box, Cb2, CbOut);
    pullInBox(Cr2, CrS, 0.2f, 0.8f, broadW, box, Cr2, CrOut);
    cv::Mat spotW;
    cv::dilate(spots, spotW, rect(k.k11, k.k11));
    retouch::gaussianBlur8(spotW, spotW, k.k11);
    spotW.convertTo(spotW, CV_32F, 1.0 / 255);
    const cv::Mat CbPulled = CbOut.clone(), CrPulled = CrOut.clone();
    // The target is 0.4 smoothed and 0.6 of the chroma before the broad repair; it is blended over
    // the broad result, so both steps join without a seam.
    pullInBox(CbS, Cb2, 0.4f, 0.6f, spotW, box, CbPulled, CbOut);
    pullInBox(CrS, Cr2, 0.4f, 0.6f, spotW, box, CrPulled, CrOut);
    profiler.clockTick("9 blendChroma");

    // Saturation of the palest skin.
    cv::merge(std::vector<cv::Mat>{newY, CrOut, CbOut}, merged);
    cv::Mat hsv;
    cv::cvtColor(merged, bgr, cv::COLOR_YCrCb2BGR);
    cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);
    std::vector<cv::Mat> hsvPlanes;
    cv::split(hsv, hsvPlanes);
    const cv::Mat S = hsvPlanes[1];
    cv::Mat sampleS = boxSample(S, ovalSkin, box);
    int lowS = int(percentile(sampleS, p0));
    // The spline's first knot is 0 and the next one must be larger.
    if (lowS == 0) lowS = 1;
    const int meanSkinS = int(cv::mean(sampleS)[0] / s);
    const int mid = (meanSkinS + 255) / 2;
    // The palest skin rises by 30 percent of its distance to the mean. With a mean of 100 and a
    // low of 41, e is 17: 0 maps to 17 and 41 to 58, while 100, the midpoint 177 and 255 stay.
    const int e = int((meanSkinS - lowS) * 0.3);
    cv::Mat satLut;
    cv::Mat Sout = S.clone();
    // If the lowest saturation reaches the mean, the knots do not increase and the saturation
    // stays as it is.
    if (toneTable({0, double(lowS), double(meanSkinS), double(mid), 255},
                  {double(e), double(lowS + e), double(meanSkinS), double(mid), 255}, satLut)) {
        cv::Mat newS;
        cv::LUT(S, satLut, newS);
        blendInBox(S, newS, M, box, Sout);
    }
    hsvPlanes[1] = Sout;
    profiler.clockTick("10");

    // Output: converted pixels only where a weight reached, inside the box; every other
    // pixel keeps its stored bytes.
    cv::Mat out;
    cv::merge(hsvPlanes, hsv);
    cv::cvtColor(hsv, out, cv::COLOR_HSV2BGR);
    for (int y = box.y; y < box.y + box.height; ++y) {
        const float* m = M.ptr<float>(y);
        const float* b = broadW.ptr<float>(y);
        const float* sp = spotW.ptr<float>(y);
        const cv::Vec3b* src = out.ptr<cv::Vec3b>(y);
        cv::Vec3b* dst = region.ptr<cv::Vec3b>(y);
        for (int x = box.x; x < box.x + box.width; ++x)
            if (m[x] > 0 || b[x] > 0 || sp[x] > 0) dst[x] = src[x];
    }
    // This is the mask of the first luma pass, also when a further pass supplied the final luma.
    changed = changedMask;
    profiler.clockTick("11");
}

bool doShineRemoval(uint8_t* data, int width, int height, int stride, int is16bit, int /*isBGR*/,
                    int /*hasAlpha*/, RetouchPrecalc* profile, int strength, int maxRegionSide,
                    DEBUGRETOUCHParam* /*debug*/, RetouchThreadParam* thread) {
    if (is16bit) return false;
    if (!profile || profile->getFaceCount() <= 0 || !profile->skinMask()) return true;
    // With a work record the pixels come from the record, so the shared buffer is not checked.
    if (!thread && !retouch::bufferFits(data, width, height, stride, 0, 0)) return true;
    const double s = double(float(strength) / 100.0f);
    const int first = thread ? thread->faceIndex : 0;
    const int last = thread ? thread->faceIndex + 1 : profile->getFaceCount();
    bool result = true;
    for (int face = first; face < last; ++face) {
        retouch::StageFace f;
        const retouch::FaceStatus status =
            retouch::readStageFace(profile, face, data, width, height, stride, CV_8UC3, thread, &f);
        const float* lm = profile->getFaceLandmarks(face);
        if (status == retouch::FaceStatus::Ready && !lm) {
            std::printf("NO SKINMASK!\n");
            std::fflush(stdout);
        }
        // A face without a mask or landmarks turns the result false, but the remaining faces are
        // still processed.
        if (status == retouch::FaceStatus::NoMask || !lm) result = false;
        if (status != retouch::FaceStatus::Ready || !lm) continue;
        // A rectangle reaching outside the buffer is cut to it, the mask with it.
        const cv::Rect rect = f.roi;
        cv::Mat region = f.image, regionMask = retouch::faceMaskAtImageSize(f);

        float r = 1;
        // At full size work shares the pixels of region, so writing to it writes the result. When
        // reduced, resize gives it a buffer of its own, and the result has to be carried back at
        // the end.
        cv::Mat work = region, workMask = regionMask, reducedBefore;
        const bool reduced =
            maxRegionSide > 0 && region.cols > maxRegionSide && region.rows > maxRegionSide;
        if (reduced) {
            // The width becomes maxRegionSide and the height follows in proportion: 2000 x 3000
            // with a limit of 1000 gives r = 0.5 and 1000 x 1500.
            r = float(double(maxRegionSide) / region.cols);
            cv::resize(region, work, cv::Size(), r, r, cv::INTER_LINEAR);
            cv::resize(regionMask, workMask, work.size(), 0, 0, cv::INTER_LINEAR);
            reducedBefore = work.clone();
        }
        std::vector<std::vector<float>> landmarks(478);
        // Landmarks are fractions of the whole buffer, so they are scaled by its size, shifted to
        // the region and then reduced. x = 0.5 in a width of 4000 with rect.x = 1500 and r = 0.5
        // lands at 250.
        for (int i = 0; i < 478; ++i)
            landmarks[size_t(i)] = {r * (lm[3 * i] * float(width) - float(rect.x)),
                                    r * (lm[3 * i + 1] * float(height) - float(rect.y)),
                                    lm[3 * i + 2] * 256.0f};
        // Deep copies, because createShineMasks paints into them while regionMask is still needed
        // for the final copy.
        cv::Mat featureCut = workMask.clone(), oval = workMask.clone();
        createShineMasks(landmarks, featureCut, oval);

        const cv::Mat before = work.clone();
        cv::Mat corrected = work.clone(), changed;
        processFace100(corrected, featureCut, oval, changed);
        const shine_eval::EvalResult graded = shine_eval::post_process(
            before, corrected, featureCut, changed, 0.4, 0.01, 0.4, 0.4, 0.5, 0.25, 0.2, 0.0, 11);
        // Both branches write into the existing buffer of work, which holds only while the graded
        // image has the same size and type; a reallocation would cut the link to region.
        if (strength == 100)
            graded.image.copyTo(work);
        else
            cv::addWeighted(before, 1 - s, graded.image, s, 0, work);

        if (reduced) {
            cv::Mat diff16, diff, boosted;
            // Signed 16-bit keeps negative differences apart until they are set to 0, so only
            // darkening contributes to the blend weight.
            cv::subtract(reducedBefore, work, diff16, cv::noArray(), CV_16S);
            diff16.setTo(0, diff16 < 0);
            diff16.convertTo(diff16, CV_16U);
            // Viewed as one channel, all three colours share a single scale, and the largest fall
            // becomes 255.
            cv::normalize(diff16.reshape(1), diff, 0, 255, cv::NORM_MINMAX, CV_8U);
            diff = diff.reshape(3);
            // The power 0.1 makes the weight almost a switch: 0 stays 0, 1 already becomes 146 and
            // 255 stays 255.
            static const cv::Mat boost = [] {
                cv::Mat t(1, 256, CV_8UC1);
                for (int i = 0; i < 256; ++i)
                    t.at<uint8_t>(i) = uint8_t(
                        std::min(255.0, std::max(0.0, 255.0 * std::pow(i / 255.0, double(0.1f)))));
                return t;
            }();
            cv::LUT(diff, boost, boosted);
            cv::Mat alpha, result, blend;
            cv::resize(boosted, alpha, region.size(), 0, 0, cv::INTER_LINEAR);
            cv::resize(work, result, region.size(), 0, 0, cv::INTER_CUBIC);
            retouch::alphaBlend(result, region, alpha, blend);
            // Only pixels set in the full-size skin mask are replaced; the others keep their
            // bytes.
            blend.copyTo(region, regionMask);
        }
    }
    return result;
}
