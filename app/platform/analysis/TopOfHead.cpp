// Top-of-head search: segments the rectangle above the face by brightness, the two colour
// channels and (as a fallback) the vertical brightness gradient, measures each mask's largest
// contour against shape limits, and returns the plausible head top with a confidence.
#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "LMVAutoCrop.h"

namespace {

using Contours = std::vector<std::vector<cv::Point>>;

// The most populated level, the lowest on ties.
int histogramPeak(const cv::Mat& channel) {
    cv::Mat hist;
    const int channels[] = {0};
    const int bins[] = {256};
    // The upper bound is exclusive, so 256 takes in level 255 and each level has its own bin.
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    cv::calcHist(&channel, 1, channels, cv::Mat(), hist, 1, bins, ranges, true, false);
    int peak = 0;
    for (int i = 1; i < 256; ++i)
        if (hist.at<float>(i) > hist.at<float>(peak)) peak = i;
    return peak;
}

// 1 - (sample deviation / mean) of the tops; 1/3 for a single top.
float topsConfidence(const std::vector<float>& tops) {
    if (tops.empty()) return 0;
    if (tops.size() == 1) return 1.0f / 3;
    // Running mean and sum of squared deviations (Welford). For tops 20 and 30 the mean ends at 25
    // and the sum at 50, so the deviation is sqrt(50 / 1) = 7.07 and the confidence 1 - 7.07 / 25
    // = 0.72.
    double mean = 0, sum = 0;
    int n = 0;
    for (float v : tops) {
        ++n;
        const double delta = v - mean;
        mean += delta / n;
        sum += delta * (v - mean);
    }
    const double sd = std::sqrt(sum / (n - 1));
    return float(1 - sd / mean);
}

// The first mask when the band next to the face is mostly white in it, else the second.
const cv::Mat& orientedMask(const cv::Mat& first, const cv::Mat& second, const cv::Rect& band) {
    // The result refers to one of the two arguments and copies nothing, so both masks must outlive
    // its use. An empty band and a tie both give the second mask.
    if (band.height <= 0 || band.width <= 0) return second;
    const cv::Mat part = first(band);
    const int white = cv::countNonZero(part == 255);
    const int black = cv::countNonZero(part == 0);
    return white > black ? first : second;
}

std::vector<std::vector<LMVPOINT>> toPoints(const Contours& contours) {
    std::vector<std::vector<LMVPOINT>> out(contours.size());
    for (size_t i = 0; i < contours.size(); ++i)
        for (const cv::Point& p : contours[i]) out[i].push_back(LMVPOINT{p.x, p.y});
    return out;
}

// CHAIN_APPROX_NONE keeps every outline pixel, which getMaxContourTop relies on: it compares
// contours by their number of points and trims them point by point. The clone protects the mask
// from OpenCV releases whose findContours changes its input.
float contourTop(const cv::Mat& mask, int w, int faceHeight, int h, const LMVTOPHEADParams& params,
                 bool gradientCriteria) {
    Contours contours;
    cv::findContours(mask.clone(), contours, cv::RETR_TREE, cv::CHAIN_APPROX_NONE);
    return getMaxContourTop(toPoints(contours), w, faceHeight, h, params, gradientCriteria,
                            nullptr);
}

}  // namespace

// Returns the first row of the chosen contour's bounding box, counted from the top of the search
// rectangle, or -1 when no contour is left or the shape limits refuse it. The contours come by
// value because they are trimmed here.
float getMaxContourTop(std::vector<std::vector<LMVPOINT>> contours, int w, int faceHeight, int h,
                       LMVTOPHEADParams params, bool gradientCriteria,
                       std::vector<LMVPOINT>* largest) {
    if (contours.empty()) return -1;
    int chosen = -1;
    for (size_t i = 0; i < contours.size(); ++i) {
        std::vector<LMVPOINT>& c = contours[i];
        // A region that runs out of the rectangle has an outline along its edge. Dropping the
        // points near the border keeps that stretch out of the size comparison and the bounding
        // box, so a returned top is at least 4.
        c.erase(std::remove_if(c.begin(), c.end(),
                               [w, h](const LMVPOINT& p) {
                                   return p.x < 4 || p.x > w - 4 || p.y < 4 || p.y > h - 4;
                               }),
                c.end());
        // Size here is the number of points left, not the enclosed area; on a tie the earlier
        // contour stays.
        if (!c.empty() && (chosen < 0 || c.size() > contours[size_t(chosen)].size()))
            chosen = int(i);
    }
    if (chosen < 0) return -1;
    const std::vector<LMVPOINT>& contour = contours[size_t(chosen)];
    // Handed out before the shape limits are applied, so the caller gets the contour even when the
    // answer is -1.
    if (largest) *largest = contour;
    if (faceHeight <= 0) return -1;

    std::vector<cv::Point> points;
    points.reserve(contour.size());
    for (const LMVPOINT& p : contour) points.emplace_back(p.x, p.y);
    const cv::Rect B = cv::boundingRect(points);
    // k1 is the box height in face heights, k2 the box area relative to search width times face
    // height, and k3 the gap below the box in face heights. With w = 120, h = 200, a face height
    // of 100 and a box 80 wide and 150 high at row 40: k1 = 1.5, k2 = 1 and k3 = 0.1.
    const double k1 = double(B.height) / faceHeight;
    const double k2 = double(B.width * B.height) / (double(w) * faceHeight);
    const double k3 = double(h - (B.y + B.height)) / faceHeight;

    bool accepted;
    // For the edge mask the limits on box filling and corner count are left out, and the minimum
    // and gap limits have values of their own.
    if (gradientCriteria) {
        accepted = k1 < params.k1_max && k1 > params.k1_min_grad && k2 > params.k2_min_grad &&
                   k3 < params.k3_max_grad;
    } else {
        const double area = cv::contourArea(points, false);
        std::vector<cv::Point> approx;
        // The outline is simplified with a tolerance of 1% of its perimeter, so a ragged contour
        // keeps many corners and fails L3_max. delta is the part of the box the contour leaves
        // empty: an area of 9000 in a box of 12000 gives 0.25.
        cv::approxPolyDP(points, approx, 0.01 * cv::arcLength(points, true), true);
        const double box = double(B.width) * B.height;
        const double delta = box > 0 ? std::fabs((box - area) / box) : 1.0;
        accepted = delta < params.delta_max && k1 < params.k1_max && k1 > params.k1_min &&
                   k2 > params.k2_min && k3 < params.k3_max && int(approx.size()) < params.L3_max;
    }
    return accepted ? float(B.y) : -1.0f;
}

// Searches the rectangle x0, y0, w, h, in pixels of the whole image, and returns the top as a
// fraction of the image height. When no contour is accepted, best is -1 and, with y0 = 0, the
// result lies just below 0; refused input gives 0.
float LMVAutoCrop::getTopOfHeadInRect(unsigned char* pixels, int width, int height, int stride,
                                      int reserved, int bgrOrder, int hasAlpha, NormalizedRect face,
                                      LMVTOPHEADParams params, int x0, int y0, int w, int h,
                                      bool gradientPass, float* confidence) {
    if (reserved) return 0;
    float conf = 0;
    if (confidence) *confidence = 0;
    const int faceHeight = int(face.height * float(height));
    try {
        // Both matrices only refer to the caller's pixels; the conversion below writes to a matrix
        // of its own, so the image is not changed.
        const cv::Mat image(height, width, hasAlpha ? CV_8UC4 : CV_8UC3, pixels, size_t(stride));
        const cv::Mat area = image(cv::Rect(x0, y0, w, h));
        cv::Mat ycc;
        cv::cvtColor(area, ycc, bgrOrder ? cv::COLOR_BGR2YCrCb : cv::COLOR_RGB2YCrCb);
        std::vector<cv::Mat> planes;
        cv::split(ycc, planes);

        // Dark and light areas of the brightness.
        cv::Mat Yb;
        cv::medianBlur(planes[0], Yb, params.y_median_window);
        cv::Mat scratch;
        // Only the Otsu level that threshold returns is wanted here; the scratch mask is not used.
        const double T =
            cv::threshold(Yb, scratch, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
        const int peak = histogramPeak(Yb);
        // Moves the level away from the most populated brightness, so that small variations around
        // the peak do not cross it. With T = 120 and an offset of 10, a peak at 200 gives 110 and
        // a peak at 60 gives 130.
        const double thr = peak > T ? T - params.y_threshold_offset : T + params.y_threshold_offset;
        cv::Mat dark1, dark2, dark, light;
        cv::threshold(Yb, dark1, thr, 255, cv::THRESH_BINARY_INV);
        // Adds pixels darker than their own neighbourhood, which the single global level misses
        // under uneven light.
        cv::adaptiveThreshold(Yb, dark2, 255, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY_INV,
                              params.y_adaptive_gaussian, 1.0);
        cv::bitwise_or(dark1, dark2, dark);
        cv::bitwise_not(dark, light);

        // Vertical brightness edges, widened.
        cv::Mat G32, G, Gb, Gd;
        // The signed derivative needs the float type; taking the absolute value afterwards makes
        // dark-to-light and light-to-dark edges count alike.
        cv::Sobel(Yb, G32, CV_32F, 0, 1, 3, 1, 0, cv::BORDER_DEFAULT);
        cv::convertScaleAbs(G32, G, 1, 0);
        const double T2 = cv::threshold(G, Gb, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
        // When the commonest gradient lies close to the Otsu level, the level is raised so that
        // the mass of weak gradients stays out of the edge mask.
        if (std::abs(histogramPeak(G) - T2) < params.shift_trG)
            cv::threshold(G, Gb, T2 + params.shift_trG, 255, cv::THRESH_BINARY);
        const cv::Mat kernel = cv::getStructuringElement(
            cv::MORPH_RECT, cv::Size(params.dilation_kernel, params.dilation_kernel));
        // Widening joins broken edge pieces, so that findContours can follow them as one outline.
        cv::dilate(Gb, Gd, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
                   cv::morphologyDefaultBorderValue());

        // The colour channels split at their Otsu levels.
        cv::Mat CrB, CrI, CbB, CbI;
        cv::threshold(planes[1], CrB, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
        cv::bitwise_not(CrB, CrI);
        cv::threshold(planes[2], CbB, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
        cv::bitwise_not(CbB, CbI);

        // Each pair is oriented so that the strip just above the face is white.
        const int bandTop = int(params.shift1 * h);
        const cv::Rect band(0, bandTop, w, int((1 - params.shift1) * h));
        const cv::Mat* masks[3] = {&orientedMask(dark, light, band), &orientedMask(CrB, CrI, band),
                                   &orientedMask(CbB, CbI, band)};

        float best = -100;
        std::vector<float> tops;
        for (const cv::Mat* mask : masks) {
            const float r = contourTop(*mask, w, faceHeight, h, params, false);
            // Trimming leaves row 4 as the top of a region that runs out through the upper edge,
            // so a 4 says nothing about the head and does not count towards the confidence.
            if (r > 4) tops.push_back(r);
            // Rows grow downwards, so the maximum is the top nearest the face; a refused mask's -1
            // loses to any accepted one.
            best = std::max(best, r);
        }
        conf = topsConfidence(tops);

        // The edge mask is tried only while at least half a face height lies between the best top
        // and the bottom of the rectangle, and it wins only with a lower top. Its fixed confidence
        // of 0.25 stays below the 1/3 of a single mask.
        if (gradientPass && double(int(best)) <= h - faceHeight * 0.5) {
            const float r = contourTop(Gd, w, faceHeight, h, params, true);
            if (r > best) {
                best = r;
                conf = 0.25f;
            }
        }
        if (confidence) *confidence = conf;
        return (best + float(y0)) / float(height);
    } catch (const cv::Exception&) {
        // A measurement that OpenCV refuses found no top.
        if (confidence) *confidence = 0;
        return 0;
    }
}

// Turns the normalized face into a search rectangle from the image's first row down to just above
// the face. For 800 rows, a face height of 0.25 centred at 0.5 gives bottom 500, top 300 and 200
// face rows; a shift of 0.25 then leaves 300 - 50 = 250 rows to search. Fewer than 16 rows give 0.
float LMVAutoCrop::getTopOfHead(unsigned char* pixels, int width, int height, int stride,
                                int reserved, int bgrOrder, int hasAlpha, NormalizedRect face,
                                LMVTOPHEADParams params, bool gradientPass, float* confidence) {
    if (reserved || params.disable) return 0;
    const int bottom = int((face.height * 0.5f + face.y_center) * height);
    const int top = int(float(bottom) - face.height * height);
    const int faceRows = bottom - top;
    const int x0 = std::max(
        0, int((face.x_center - face.width * params.search_area_width_factor * 0.5) * width));
    const int right =
        std::min(width, int(params.search_area_width_factor * (float(width) * face.width) + x0));
    const int searchW = right - x0;
    const int searchH = top - int(params.shift * faceRows);
    if (searchH < 16 || searchW <= 0) return 0;
    return getTopOfHeadInRect(pixels, width, height, stride, 0, bgrOrder, hasAlpha, face, params,
                              x0, 0, searchW, searchH, gradientPass, confidence);
}

// Runs several passes of getTopOfHeadInRect over a blurred copy 512 rows high and picks among
// their answers. These are fractions of the height, so they hold for the full picture too.
// m_topHead gets the first pass's top and m_topHeadRefined the final choice; if the copy cannot be
// made, both stay as they were.
void LMVAutoCrop::searchTopOfHead(unsigned char* pixels, int W, int H, int stride, int hasAlpha) {
    const int newW = int(float(W) * 512 / float(H));
    const int channels = hasAlpha ? 4 : 3;
    const int rowBytes = newW * channels;
    std::vector<unsigned char> copy;
    try {
        const cv::Mat source(H, W, CV_8UC(channels), pixels, size_t(stride));
        copy.assign(size_t(rowBytes) * 512, 0);
        // The matrix lies over the vector's memory. Since it already has the size and type that
        // resize and blur ask for, they write into it and do not allocate anew, and the passes can
        // read copy.data().
        cv::Mat reduced(512, newW, CV_8UC(channels), copy.data(), size_t(rowBytes));
        cv::resize(source, reduced, reduced.size(), 0, 0, cv::INTER_LANCZOS4);
        cv::blur(reduced, reduced, cv::Size(9, 9), cv::Point(-1, -1), cv::BORDER_DEFAULT);
    } catch (const cv::Exception&) {
        return;  // no copy, no top
    }

    const LMVRECTF& f = m_faceRect;
    const NormalizedRect face{f.x + f.width / 2, f.y + f.height / 2, f.height, f.width, 0};
    const int bottom = int((f.y + f.height) * 512);
    const int top = int(float(bottom) - 512 * f.height);
    const int faceRows = bottom - top;

    // One search with its own shift and width factor, the other limits at their defaults. The
    // confidence is cleared first because a rectangle that is too small returns before the search
    // could set it.
    const auto pass = [&](double s, double widthFactor, bool gradient, float* confidence) {
        *confidence = 0;
        const int x0 = std::max(0, int((face.x_center - f.width * widthFactor * 0.5) * newW));
        const int right = std::min(newW, int(widthFactor * (float(newW) * f.width) + x0));
        const int searchW = right - x0;
        const int searchH = top - int(s * faceRows);
        if (searchH < 16 || searchW <= 0) return 0.0f;
        LMVTOPHEADParams record;
        record.shift = s;
        record.search_area_width_factor = widthFactor;
        return getTopOfHeadInRect(copy.data(), newW, 512, rowBytes, 0, 0, hasAlpha, face, record,
                                  x0, 0, searchW, searchH, gradient, confidence);
    };

    float c1 = 0, c2 = 0;
    const float r1 = pass(0.25, 1.1, true, &c1);
    m_topHead = r1;
    // The second pass looks in a narrower strip that reaches down to the face, and uses edges only
    // when the first pass was unsure.
    const float r2 = pass(0, 0.8, c1 < 0.3f, &c2);
    float chosen = r2 > r1 ? r2 : r1;
    float chosenConf = c2;
    // The largest fraction seen so far, which is the top lowest in the picture; results under a
    // quarter of it are not taken on confidence alone.
    float highest = chosen;
    bool gradientOn = c1 < 0.3f && c2 <= 0.3f;
    float maxConf = 0;
    double s = 0;
    // Up to six narrow passes, each ending 5% of a face height further above the face, from 0.05
    // to 0.30.
    for (int k = 0; k < 6; ++k) {
        s += 0.05;
        float c = 0;
        const float r = pass(s, 0.8, gradientOn, &c);
        if (c == 0 && chosenConf > 0.6f) break;
        if (c > 0.3f) gradientOn = false;
        highest = std::max(highest, r);
        // A higher top replaces the choice when its confidence exceeds three quarters of the
        // loop's best so far; a surer one also replaces a choice below 0.3. With maxConf 0.8, c =
        // 0.65, chosen 0.2, r = 0.15 and highest 0.2, the first case holds and 0.15 is taken.
        if ((c > 0.75f * maxConf && chosen > r && r > 0.25f * highest) ||
            (c > 0.3f && chosenConf < 0.3f)) {
            chosen = r;
            chosenConf = c;
        }
        maxConf = std::max(maxConf, c);
    }
    // The first pass wins if it was surer than every pass of the loop, unless the loop was sure as
    // well and its choice differs by more than 66%: chosen 0.1 against r1 = 0.2 gives 0.99 and
    // stays when maxConf is 0.7. The 0.001 avoids a division by zero.
    if (!(maxConf > 0.66f && std::fabs(chosen - r1) / (chosen + 0.001f) > 0.66f) && c1 > maxConf &&
        r1 > 0.25f * highest)
        chosen = r1;
    m_topHeadRefined = chosen;
}
