// Grading of a shine correction: how far the luma fell, how the chroma of the treated skin
// moved towards the untreated skin, and the shape and place of the treated patches decide
// how much of the correction is kept.
#include "shine_eval.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <opencv2/imgproc.hpp>

namespace shine_eval {

namespace {

// Marks a statistic that could not be measured. Comparisons such as < and >= with NaN are false,
// so a missing value cannot satisfy a limit in the grading below.
const double kNone = std::numeric_limits<double>::quiet_NaN();

cv::Mat above127(const cv::Mat& m) {
    cv::Mat out;
    cv::threshold(m, out, 127, 255, cv::THRESH_BINARY);
    return out;
}

// a x alpha + b x (1 - alpha) per channel in float, truncated to bytes. Where a and b agree
// the byte is kept as it is, so truncation never moves a pixel the correction left alone.
cv::Mat mixTruncated(const cv::Mat& a, const cv::Mat& b, const cv::Mat& alpha) {
    cv::Mat af, bf, alpha3;
    a.convertTo(af, CV_32F);
    b.convertTo(bf, CV_32F);
    // mul works element by element on matrices of the same type, so the one-channel weight is
    // repeated for each channel of a.
    cv::merge(std::vector<cv::Mat>(size_t(a.channels()), alpha), alpha3);
    cv::Mat inv = cv::Scalar::all(1.0) - alpha3;
    cv::Mat out = to_uint8_truncate(af.mul(alpha3) + bf.mul(inv));
    // The comparison is made per channel. Without this copy, 200 mixed with 200 could come out
    // just below 200 in float and be cut to 199.
    a.copyTo(out, a == b);
    return out;
}

}  // namespace

std::vector<uint8_t> masked_values(const cv::Mat& values, const cv::Mat& mask) {
    CV_Assert(values.type() == CV_8UC1 && mask.type() == CV_8UC1 && values.size() == mask.size());
    std::vector<uint8_t> out;
    out.reserve(size_t(cv::countNonZero(mask)));
    for (int y = 0; y < values.rows; ++y) {
        const uint8_t* v = values.ptr<uint8_t>(y);
        const uint8_t* m = mask.ptr<uint8_t>(y);
        for (int x = 0; x < values.cols; ++x)
            if (m[x]) out.push_back(v[x]);
    }
    return out;
}

cv::Mat divide_by_255_float32(const cv::Mat& values) {
    // The loop below walks the bytes as one block, which needs a matrix without gaps between its
    // rows.
    CV_Assert(values.type() == CV_8UC1 && values.isContinuous());
    cv::Mat out(values.size(), CV_32FC1);
    const uint8_t* s = values.ptr<uint8_t>();
    float* d = out.ptr<float>();
    for (size_t i = 0; i < values.total(); ++i) d[i] = float(s[i]) / 255.0f;
    return out;
}

cv::Mat to_uint8_truncate(const cv::Mat& values) {
    CV_Assert(values.depth() == CV_32F);
    cv::Mat out(values.size(), CV_8UC(values.channels()));
    const int n = values.cols * values.channels();
    for (int y = 0; y < values.rows; ++y) {
        const float* s = values.ptr<float>(y);
        uint8_t* d = out.ptr<uint8_t>(y);
        // The limits come before the cast because converting a float outside the byte range is
        // undefined. 254.9 becomes 254, and a NaN becomes 0 through the argument order of
        // std::max.
        for (int x = 0; x < n; ++x) d[x] = uint8_t(std::min(255.0f, std::max(0.0f, s[x])));
    }
    return out;
}

// Works in three steps: statistics of luma and chroma over the masks, a check of each treated
// patch, then a grade that selects the blend weight. The patches that pass are collected in
// `spots` and get the correction back at the end for the grades P1 and P12. The returned weight is
// the global one and does not reflect these local blends.
EvalResult post_process(const cv::Mat& before, const cv::Mat& corrected, const cv::Mat& skinMask,
                        const cv::Mat& changedMask, double min_circularity, double max_area_ratio,
                        double min_side_ratio, double min_top_ratio, double weight_p1,
                        double weight_p12, double weight_p2, double weight_other, int blur_factor) {
    if (skinMask.empty() || changedMask.empty()) return {corrected.clone(), "skipped", 1.0};

    const cv::Mat S = above127(skinMask), C = above127(changedMask);
    // U is the skin the correction did not touch; its mean chroma is the reference for the
    // recovery below.
    const cv::Mat U = S & ~C;
    const int nS = cv::countNonZero(S), nC = cv::countNonZero(C), nU = cv::countNonZero(U);
    cv::Mat yccBefore, yccAfter;
    cv::cvtColor(before, yccBefore, cv::COLOR_BGR2YCrCb);
    cv::cvtColor(corrected, yccAfter, cv::COLOR_BGR2YCrCb);
    std::vector<cv::Mat> b, c;
    cv::split(yccBefore, b);
    cv::split(yccAfter, c);

    double p85 = kNone;
    {
        std::vector<uint8_t> v = masked_values(b[0], S);
        if (!v.empty()) {
            std::sort(v.begin(), v.end());
            // Linear interpolation between the two nearest ranks: 11 values give pos 8.5, the
            // midpoint of v[8] and v[9]. When pos is whole both weights would be 0, so the value
            // is then taken directly.
            const double pos = double(v.size() - 1) * 85 / 100;
            const size_t lo = size_t(std::floor(pos)), hi = size_t(std::ceil(pos));
            p85 = lo == hi ? v[lo] : (double(hi) - pos) * v[lo] + (pos - double(lo)) * v[hi];
        }
    }

    double drop = kNone, spread = kNone, shift = kNone, recovery = kNone;
    if (nC > 0) {
        const std::vector<uint8_t> v = masked_values(b[0], C);
        double sum = 0;
        for (uint8_t x : v) sum += x;
        const double m = sum / double(v.size());
        double sq = 0;
        for (uint8_t x : v) sq += (x - m) * (x - m);
        spread = std::sqrt(sq / double(v.size()));
        // Positive when the treated pixels became darker.
        drop = m - cv::mean(c[0], C)[0];
        const double crb = cv::mean(b[1], C)[0], cbb = cv::mean(b[2], C)[0];
        const double crc = cv::mean(c[1], C)[0], cbc = cv::mean(c[2], C)[0];
        shift = std::hypot(crc - crb, cbc - cbb);
        if (nU > 0) {
            const double gapBefore =
                std::hypot(cv::mean(b[1], U)[0] - crb, cv::mean(b[2], U)[0] - cbb);
            const double gapAfter =
                std::hypot(cv::mean(c[1], U)[0] - crc, cv::mean(c[2], U)[0] - cbc);
            // Share of the chroma gap between treated and untreated skin that the correction
            // closed: a gap of 8 that shrinks to 2 gives 0.75, and a gap that widens gives a
            // negative value. Rounding to two decimals happens before the grading, so 0.646
            // already meets the limit of 0.65.
            if (gapBefore != 0) recovery = std::rint((1 - gapAfter / gapBefore) * 100) / 100;
        }
    }
    // Recovery is missing when nothing was treated, no untreated skin is left or there was no gap
    // to begin with. The correction is then kept in full. Past this point both C and U hold
    // pixels, so the luma statistics exist.
    if (std::isnan(recovery)) return {corrected.clone(), "skipped", 1.0};
    const double share = nS > 0 ? double(nC) / double(nS) : kNone;

    double offsetX = kNone, meanCircularity = kNone;
    int contourCount = 0, rejected = 0;
    cv::Mat spots = cv::Mat::zeros(C.size(), CV_8UC1);
    const cv::Rect box = cv::boundingRect(S);
    if (box.area() > 0) {
        const double w = box.width, h = box.height;
        const cv::Moments mc = cv::moments(C, true);
        // Horizontal place of the treated pixels' centroid in the skin box, -1 at its left edge
        // and 1 at its right. With box.x 100, width 200 and a centroid at 250 it is 0.5.
        if (mc.m00 != 0) offsetX = (mc.m10 / mc.m00 - (box.x + w / 2)) / (w / 2);
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(C.clone(), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
        double circularitySum = 0;
        int accepted = 0;
        for (size_t i = 0; i < contours.size(); ++i) {
            const double a = cv::contourArea(contours[i]);
            // Single pixels and thin lines enclose no area; they count neither as accepted nor as
            // rejected.
            if (a == 0) continue;
            const double perimeter = cv::arcLength(contours[i], true);
            // About 1 for a circle and 0.785 for a 10 x 10 square; the 0.01 keeps the divisor
            // above zero.
            const double q = 4 * CV_PI * a / ((perimeter + 0.01) * (perimeter + 0.01));
            circularitySum += q;
            ++contourCount;
            const cv::Moments m = cv::moments(contours[i]);
            const int cx = m.m00 != 0 ? int(m.m10 / m.m00) : 0;
            const int cy = m.m00 != 0 ? int(m.m01 / m.m00) : 0;
            // Distance to the nearer side of the region and to its top, in pixels. Both are
            // divided by the size of the skin box next.
            const int dx = std::max(0, std::min(cx, C.cols - cx)), dy = std::max(0, cy);
            const double r = a / (w * h), rx = dx / w, ry = dy / h;
            const cv::Rect own = cv::boundingRect(contours[i]);
            bool ok;
            // Patches taller than wide must also be round enough; the others are judged by area
            // and place alone.
            if (own.width < own.height)
                ok = r <= max_area_ratio && rx > min_side_ratio && ry > min_top_ratio &&
                     q >= min_circularity;
            else
                ok = r <= max_area_ratio && rx >= min_side_ratio && ry >= min_top_ratio;
            if (ok) cv::drawContours(spots, contours, int(i), cv::Scalar(255), cv::FILLED);
            if (r <= 0.05 && q >= 0.5 && rx >= min_side_ratio && ry >= 0.2) {
                // Falls from 255 at 1 % of the box area to 0 at 5 %; r = 0.03 gives 127.
                const int areaFactor =
                    r <= 0.01 ? 255 : (r >= 0.05 ? 0 : int((r - 0.01) * 255 / -0.04 + 255));
                // Rounding turns the ramp into a switch: ry = 0.25 gives 0 and ry = 0.35 gives 1.
                const double heightFactor =
                    std::rint(ry <= 0.2 ? 0.0 : (ry >= 0.4 ? 1.0 : (ry - 0.2) / 0.2));
                const int v = int(areaFactor * heightFactor);
                if (v > 0) {
                    // Overwrites the 255 a passing patch was just drawn with, so a small round
                    // patch carries its graded value.
                    cv::drawContours(spots, contours, int(i), cv::Scalar(v), cv::FILLED);
                    ok = true;
                }
            }
            if (ok) ++accepted;
        }
        rejected = contourCount - accepted;
        if (contourCount > 0) meanCircularity = circularitySum / contourCount;
    }

    std::string grade;
    if (recovery >= 0.65 && p85 < 245 && drop < 20 && shift < 15) {
        grade = "good";
    } else {
        // The order matters: P3 may replace P2, and P12 is tried only when neither applied. A
        // negative recovery cannot give P2 but can give P3.
        grade = "P1";
        if ((drop >= 25 || share > 0.13) && p85 < 245 && recovery > 0 && recovery < 0.65)
            grade = "P2";
        if ((drop >= 33 || share > 0.16 || p85 >= 245) && recovery < 0.65) grade = "P3";
        // With up to three contours the count test cannot hold; with ten it takes at least eight
        // rejected ones. A missing circularity compares false.
        if (grade == "P1" && (meanCircularity < 0.35 ||
                              (contourCount > 0 && int(contourCount * 0.67) + 1 < rejected) ||
                              std::fabs(offsetX) > 0.55 || spread < 2.5))
            grade = "P12";
    }
    if (grade == "good") return {corrected.clone(), grade, 1.0};
    const double weight = grade == "P1"    ? weight_p1
                          : grade == "P12" ? weight_p12
                          : grade == "P2"  ? weight_p2
                                           : weight_other;

    cv::Mat image;
    cv::addWeighted(corrected, weight, before, 1 - weight, 0, image);
    if ((grade == "P1" || grade == "P12") && cv::countNonZero(spots) > 0) {
        // Sizes follow the region height: 1200 rows with a blur factor of 4 give 2.
        const int f = std::max(1, corrected.rows * blur_factor / 2400);
        cv::Mat alpha;
        cv::dilate(spots, alpha, cv::Mat::ones(6 * f, 6 * f, CV_8UC1));
        cv::boxFilter(alpha, alpha, -1, cv::Size(15 * f, 15 * f), cv::Point(-1, -1), true,
                      cv::BORDER_REFLECT_101);
        // Restores the full correction over the accepted patches, fading out over their softened
        // edges.
        image = mixTruncated(corrected, image, divide_by_255_float32(alpha));
    }
    if (grade == "P12" || grade == "P2") {
        const int f2 = std::max(1, image.rows * blur_factor / 2400);
        cv::Mat alpha;
        cv::boxFilter(S, alpha, -1, cv::Size(12 * f2, 12 * f2), cv::Point(-1, -1), true,
                      cv::BORDER_REFLECT_101);
        // Fades the result back to the untouched region towards the edge of the skin, so the
        // correction ends without a visible border.
        image = mixTruncated(image, before, divide_by_255_float32(alpha));
    }
    return {image, grade, weight};
}

}  // namespace shine_eval
