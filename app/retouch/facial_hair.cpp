// Facial-hair exclusion: finds moustache and beard strands by their oriented gradient texture
// and lowers a face's small skin mask there, with a feathered edge.
#include "facial_hair.h"

#include <cmath>
#include <map>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "face_features.h"
#include "facial_hair_internal.h"
#include "retouch_precalc.h"
#include "retouch_types.h"

namespace fhm {

namespace {

using KernelMap = std::map<int, cv::Mat>;

// The bin is a gradient direction in steps of 45 degrees with y pointing down, and the kernel runs
// at right angles to it. Bin 0 has a horizontal gradient, hence a vertical edge and a column of
// three; bin 1 points down and right, so its edge rises from lower left to upper right.
cv::Mat lineKernel(int bin4) {
    switch (bin4) {
        case 0:
            return cv::Mat::ones(3, 1, CV_8UC1);
        case 1:
            return (cv::Mat_<uint8_t>(3, 3) << 0, 0, 1, 0, 1, 0, 1, 0, 0);
        case 2:
            return cv::Mat::ones(1, 3, CV_8UC1);
        default:
            return (cv::Mat_<uint8_t>(3, 3) << 1, 0, 0, 0, 1, 0, 0, 0, 1);
    }
}

// Line kernels along the edge (across the gradient) per direction bin; built once.
const KernelMap& lineKernels(int nBins) {
    static const KernelMap four = [] {
        KernelMap m;
        for (int b = 0; b < 4; ++b) m[b] = lineKernel(b);
        return m;
    }();
    static const KernelMap eight = [] {
        KernelMap m;
        // Bins 4 to 7 are the opposite gradients, whose edges lie along the same lines: bin 5 (225
        // degrees) uses the kernel of bin 1.
        for (int b = 0; b < 8; ++b) m[b] = lineKernel(b & 3);
        return m;
    }();
    return nBins == 4 ? four : eight;
}

// Values of 0 and 1 let the box filter's sum serve as a count of pixels.
cv::Mat as01(const cv::Mat& m) {
    cv::Mat out;
    cv::threshold(m, out, 0, 1, cv::THRESH_BINARY);
    return out;
}

}  // namespace

// The angles are gradient directions, so leaving out 90 and 270 removes edges that run
// horizontally.
const std::vector<int>& DIRECTIONS_EXCLUDING_HORIZONTAL_EDGES() {
    static const std::vector<int> directions = {0, 45, 135, 180, 225, 315};
    return directions;
}

// Marks a pixel as hair when enough neighbours share one gradient direction, its own gradient is
// strong, and it passes the optional direction and skin-colour tests. The result is 0 or 255 at
// the size of gray_image. Unsuitable sizes or parameters throw std::invalid_argument.
cv::Mat facial_hair_mask(const cv::Mat& gray_image, const cv::Mat& roi_mask,
                         const cv::Mat& lab_image, const FacialHairMaskParams& params) {
    if (gray_image.dims != 2 || gray_image.channels() != 1)
        throw std::invalid_argument("gray_image must be 2-D, single-channel.");
    if (roi_mask.rows != gray_image.rows || roi_mask.cols != gray_image.cols)
        throw std::invalid_argument("roi_mask must match gray_image size.");
    if (params.window_size != 3 && params.window_size != 5)
        throw std::invalid_argument("window_size must be 3 or 5.");
    if (params.n_bins != 4 && params.n_bins != 8)
        throw std::invalid_argument("n_bins must be 4 or 8.");

    cv::Mat gray;
    gray_image.convertTo(gray, CV_32F);
    cv::Mat roiNonZero;
    if (roi_mask.channels() == 1) {
        cv::compare(roi_mask, 0, roiNonZero, cv::CMP_NE);
    } else {
        std::vector<cv::Mat> planes;
        cv::split(roi_mask, planes);
        // With several channels, a pixel belongs to the zone if at least one channel is nonzero.
        roiNonZero = cv::Mat::zeros(roi_mask.size(), CV_8UC1);
        for (const cv::Mat& p : planes) {
            cv::Mat nz;
            cv::compare(p, 0, nz, cv::CMP_NE);
            roiNonZero |= nz;
        }
    }
    const cv::Mat inside = as01(roiNonZero);
    cv::Mat insideE;
    // Shrinks the zone by one pixel, so a voting pixel has the whole 3x3 support of its Sobel
    // gradient inside it. The default border value keeps the picture's own edge from eroding the
    // zone.
    cv::erode(inside, insideE, cv::Mat::ones(3, 3, CV_8UC1), cv::Point(-1, -1), 1,
              cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());

    cv::Mat gx, gy, magnitude, angle;
    cv::Sobel(gray, gx, CV_32F, 1, 0, 3, 1, 0, cv::BORDER_REFLECT_101);
    cv::Sobel(gray, gy, CV_32F, 0, 1, 3, 1, 0, cv::BORDER_REFLECT_101);
    cv::magnitude(gx, gy, magnitude);
    cv::phase(gx, gy, angle, true);

    const int mask = params.n_bins == 4 ? 3 : 7;
    cv::Mat bins(gray.size(), CV_32SC1);
    for (int y = 0; y < gray.rows; ++y) {
        const float* a = angle.ptr<float>(y);
        int* b = bins.ptr<int>(y);
        // The factor is 1/45 and the 0.5 rounds to the nearest step. 350 degrees gives 8.28, cut
        // to 8, and & 7 wraps it to bin 0. With four bins & 3 then merges opposite directions: 225
        // degrees gives 5, which becomes 1. Flat pixels have angle 0 and land in bin 0.
        for (int x = 0; x < gray.cols; ++x) b[x] = (int(a[x] * 0.022222223f + 0.5f) & 7) & mask;
    }

    cv::Mat best = cv::Mat::zeros(gray.size(), CV_32SC1);
    cv::Mat bestBin = cv::Mat::zeros(gray.size(), CV_32SC1);
    const cv::Size window(params.window_size, params.window_size);
    for (int b = 0; b < params.n_bins; ++b) {
        cv::Mat sel;
        cv::compare(bins, b, sel, cv::CMP_EQ);
        sel = as01(sel) & insideE;
        cv::Mat votes;
        // The filter is not normalised, so each result is a count of pixels of this bin, from 0 to
        // 9 with a window of 3. Pixels beyond the picture count as 0.
        cv::boxFilter(sel, votes, CV_32S, window, cv::Point(-1, -1), false, cv::BORDER_CONSTANT);
        for (int y = 0; y < gray.rows; ++y) {
            const int* v = votes.ptr<int>(y);
            int* bs = best.ptr<int>(y);
            int* bb = bestBin.ptr<int>(y);
            for (int x = 0; x < gray.cols; ++x)
                if (v[x] > bs[x]) {
                    // The strict comparison lets the lowest bin win a tie, and a pixel without
                    // votes stays at bin 0 with count 0.
                    bs[x] = v[x];
                    bb[x] = b;
                }
        }
    }

    auto atLeast = [&](int n) -> cv::Mat {
        cv::Mat m;
        cv::compare(best, n, m, cv::CMP_GE);
        // A pixel outside the shrunken zone can collect votes from neighbours inside it, so the
        // zone is applied again. insideE holds 0 or 1 and needs the factor 255 to work as a bit
        // mask.
        return m & (insideE * 255);
    };
    cv::Mat core = atLeast(params.min_votes);  // 0/255
    // Optional second threshold: pixels with weak_votes or more but fewer than min_votes join if
    // they continue a strong strand. A value of 0 or below turns this off.
    if (params.weak_votes > 0 && params.weak_votes < params.min_votes) {
        const cv::Mat cand = atLeast(params.weak_votes) & ~core;
        cv::Mat grown = cv::Mat::zeros(gray.size(), CV_8UC1);
        for (const auto& entry : lineKernels(params.n_bins)) {
            cv::Mat ofBin;
            cv::compare(bestBin, entry.first, ofBin, cv::CMP_EQ);
            const cv::Mat seeds = core & ofBin;
            if (cv::countNonZero(seeds) == 0) continue;
            cv::Mat reach;
            cv::dilate(seeds, reach, entry.second, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
                       cv::morphologyDefaultBorderValue());
            // A weak pixel joins when it touches a strong one along the edge line and both have
            // the same winning bin. core changes after the loop, so growth is one step and joined
            // pixels do not seed others.
            grown |= reach & cand & ofBin;
        }
        core |= grown;
    }
    cv::Mat strong;
    // The 3x3 Sobel weights add up to 4 on each side, so a straight vertical or horizontal step of
    // 10 grey levels gives a magnitude of 40.
    cv::compare(magnitude, params.min_magnitude, strong, cv::CMP_GE);
    cv::Mat hair = core & strong;

    if (params.restrict_directions) {
        unsigned bits = 0;
        for (int d : params.allowed_directions) {
            // Brings negative and large angles into 0 to 359 first, so -45 counts as 315.
            const int a = ((d % 360) + 360) % 360;
            if (a % 45 != 0)
                throw std::invalid_argument(
                    "allowed_directions must be multiples of 45 in [0, 360).");
            // With four bins, 0 and 180 set bit 0, 45 and 225 bit 1, 135 and 315 bit 3; bin 2
            // stays unset and is cleared below. An empty direction list clears the whole mask.
            bits |= 1u << ((a / 45) & (params.n_bins - 1));
        }
        for (int y = 0; y < gray.rows; ++y) {
            uint8_t* h = hair.ptr<uint8_t>(y);
            const int* bb = bestBin.ptr<int>(y);
            for (int x = 0; x < gray.cols; ++x)
                if (!(bits & (1u << bb[x]))) h[x] = 0;
        }
    }

    if (!lab_image.empty() && params.exclude_skin_colour) {
        // Rounding outwards and clamping to 0..255 fits the limits to 8-bit Lab values without
        // narrowing the range: 131.6 to 148.2 becomes 131 to 149, both ends included.
        auto lo = [](double v) { return std::min(255.0, std::max(0.0, std::floor(v))); };
        auto hi = [](double v) { return std::min(255.0, std::max(0.0, std::ceil(v))); };
        cv::Mat skin;
        cv::inRange(lab_image, cv::Scalar(lo(params.l_min), lo(params.a_min), lo(params.b_min)),
                    cv::Scalar(hi(params.l_max), hi(params.a_max), hi(params.b_max)), skin);
        skin &= inside * 255;
        hair &= ~skin;
    }
    return hair;
}

// Keeps long, thin blobs and drops round or tiny ones, judged on the part of the mask inside
// `roi`. Kept blobs are drawn filled, so holes enclosed by a strand outline become part of the
// result.
cv::Mat postprocess_mask(const cv::Mat& mask, const cv::Mat& roi, double max_circularity,
                         int min_area) {
    cv::Mat both;
    cv::bitwise_and(mask, roi, both);
    if (both.channels() != 1) cv::cvtColor(both, both, cv::COLOR_BGR2GRAY);
    if (both.depth() != CV_8U) {
        cv::Mat nz;
        cv::compare(both, 0, nz, cv::CMP_NE);
        both = nz;
    }
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(both, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    cv::Mat result = cv::Mat::zeros(mask.size(), mask.type());
    for (size_t i = 0; i < contours.size(); ++i) {
        const double area = std::fabs(cv::contourArea(contours[i]));
        const double perimeter = cv::arcLength(contours[i], true);
        // This is 4 pi area / perimeter squared: near 1 for a disc, near 0 for a strand. A 40 x 2
        // contour has area 80 and perimeter 84, giving 0.14; a 20 x 2 one gives 0.26. The 0.01
        // avoids dividing by zero for a single point. Contours run through pixel centres, so a
        // line one pixel wide has area 0.
        const double circularity =
            12.566370614359172 * area / ((perimeter + 0.01) * (perimeter + 0.01));
        if (circularity <= max_circularity && area >= min_area)
            cv::drawContours(result, contours, int(i), cv::Scalar::all(255), cv::FILLED,
                             cv::LINE_8);
    }
    return result;
}

// Gives the range mean minus and plus k deviations for each Lab channel over the nonzero mask
// pixels. An empty mask throws here, whereas excludeFacialHairSlim carries on with zeros.
SkinStats skin_stats(const cv::Mat& lab_image, const cv::Mat& skin_mask, double k_l, double k_a,
                     double k_b) {
    if (lab_image.dims != 2 || lab_image.channels() != 3)
        throw std::invalid_argument("lab_image must be HxWx3 (Lab colour).");
    if (skin_mask.rows != lab_image.rows || skin_mask.cols != lab_image.cols)
        throw std::invalid_argument("lab_image and skin_mask must have same HxW.");
    cv::Mat sel;
    cv::compare(skin_mask, 0, sel, cv::CMP_GT);
    if (cv::countNonZero(sel) == 0) throw std::invalid_argument("skin_mask is empty.");
    cv::Scalar mean, dev;
    cv::meanStdDev(lab_image, mean, dev, sel);
    return {mean[0] - k_l * dev[0], mean[0] + k_l * dev[0], mean[1] - k_a * dev[1],
            mean[1] + k_a * dev[1], mean[2] - k_b * dev[2], mean[2] + k_b * dev[2]};
}

}  // namespace fhm

namespace facialhair {

// Repeated indices do no harm: their patches set the same pixels to 255 again, so they add no
// weight to the colour sample.
const int REFERENCE_SKIN_LANDMARKS[54] = {
    117, 118, 119, 120, 121, 196, 197, 419, 343, 349, 348, 347, 330, 329, 255, 420, 456, 248,
    195, 3,   236, 126, 101, 142, 209, 134, 51,  5,   281, 363, 371, 280, 266, 279, 360, 363,
    281, 5,   51,  134, 131, 49,  36,  50,  36,  115, 220, 45,  4,   275, 440, 344, 278, 425};

cv::Mat cropRGB8(const uint8_t* image, int stride, int is16bit, int isBGR, int hasAlpha, int left,
                 int top, int columns, int rows, bool* fromBGR) {
    const int channels = hasAlpha ? 4 : 3;
    const int pixelBytes = channels * (is16bit ? 2 : 1);
    const uint8_t* first = image + size_t(top) * size_t(stride) + size_t(left) * pixelBytes;
    if (!is16bit) {
        *fromBGR = isBGR != 0;
        // For 8-bit input this is a view of the caller's pixels without a copy, so it must not be
        // written to and must not outlive the image. The 16-bit path below returns its own buffer.
        return cv::Mat(rows, columns, CV_8UC(channels), const_cast<uint8_t*>(first),
                       size_t(stride));
    }
    // 16-bit little-endian samples: keep the high bytes, red first, alpha dropped.
    cv::Mat out(rows, columns, CV_8UC3);
    for (int y = 0; y < rows; ++y) {
        const uint8_t* s = first + size_t(y) * size_t(stride);
        uint8_t* d = out.ptr<uint8_t>(y);
        for (int x = 0; x < columns; ++x, s += pixelBytes, d += 3) {
            d[0] = s[isBGR ? 5 : 1];
            d[1] = s[3];
            d[2] = s[isBGR ? 1 : 5];
        }
    }
    *fromBGR = false;
    return out;
}

retouch::CropScaleData cropMapping(int x0, int x1, int y0, int y1, int width, int height,
                                   int maskWidth) {
    retouch::CropScaleData crop;
    crop.left = x0;
    crop.top = y0;
    crop.rightMargin = width - x1;
    crop.bottomMargin = height - y1;
    // One scale, taken from the width, serves both axes: a crop 800 wide with a mask 200 wide
    // gives 0.25. x1 must exceed x0.
    crop.scale = float(maskWidth) / float(x1 - x0);
    return crop;
}

cv::Mat zoneMask(int maskWidth, int maskHeight, float faceLength, const float* landmarks,
                 retouch::RETOUCH_FEATURE feature, const retouch::CropScaleData& crop) {
    // Starts all 255, and excludeFacialHairSlim reads lower values as inside the feature, hence
    // its inversions. A freshly allocated Mat has no row padding, so passing the data pointer with
    // the width is enough.
    cv::Mat zone(maskHeight, maskWidth, CV_8UC1, cv::Scalar(255));
    retouch::addFaceFeatureMaskOpenCV(zone.data, maskWidth, maskHeight, faceLength, landmarks, 0,
                                      feature, 0.0f, false, &crop);
    return zone;
}

}  // namespace facialhair

// Works on a crop of the photograph, samples the skin colour at reference landmarks, finds strands
// in the lip and lower-face zones, and lowers `mask` in place there. Unusable input returns early
// with the mask untouched.
void excludeFacialHairSlim(uint8_t* mask, const uint8_t* image, int width, int height, int stride,
                           int is16bit, int isBGR, int hasAlpha, RetouchPrecalc* profile, int face,
                           int* maskWidth, int* maskHeight, int x0, int x1, int y0, int y1,
                           float faceLength, int /*skinType*/, DEBUGRETOUCHParam* debug) {
    if (!mask || !image || !profile || !maskWidth || !maskHeight) return;
    const int mw = *maskWidth, mh = *maskHeight;
    const float* landmarks = profile->getFaceLandmarks(face);
    const int columns = x1 - x0, rows = y1 - y0;
    // cropRGB8 does plain pointer arithmetic, so the rectangle must be proved to lie inside the
    // image here.
    if (!landmarks || mw <= 0 || mh <= 0 || columns <= 0 || rows <= 0 || x0 < 0 || y0 < 0 ||
        x1 > width || y1 > height)
        return;

    bool fromBGR = false;
    const cv::Mat crop = facialhair::cropRGB8(image, stride, is16bit, isBGR, hasAlpha, x0, y0,
                                              columns, rows, &fromBGR);
    cv::Mat work = crop;
    if (columns >= 1201 && rows >= 1201) {
        // Reduces the crop to 1200 columns, keeping its proportions: 2400 x 3000 becomes 1200 x
        // 1500. work shares the crop's pixels until now, but the new size makes resize allocate a
        // fresh buffer, so the caller's image is not overwritten.
        const double f = float(1200.0 / columns);
        cv::resize(crop, work, cv::Size(), f, f, cv::INTER_LINEAR);
    }
    cv::Mat colour = work, lab;
    if (work.channels() == 4)
        cv::cvtColor(work, colour, fromBGR ? cv::COLOR_BGRA2BGR : cv::COLOR_RGBA2RGB);
    cv::cvtColor(colour, lab, fromBGR ? cv::COLOR_BGR2Lab : cv::COLOR_RGB2Lab);
    std::vector<cv::Mat> planes;
    cv::split(lab, planes);
    const cv::Size workSize = planes[0].size();

    const retouch::CropScaleData scale = facialhair::cropMapping(x0, x1, y0, y1, width, height, mw);

    // Wraps the caller's buffer, rows packed without padding, so writing to skin changes the mask
    // itself.
    cv::Mat skin(mh, mw, CV_8UC1, mask, size_t(mw));
    cv::Mat patches = cv::Mat::zeros(mh, mw, CV_8UC1);
    for (int index : facialhair::REFERENCE_SKIN_LANDMARKS) {
        int cx = int(scale.scale * (float(width) * landmarks[3 * index] - float(x0)));
        int cy = int(scale.scale * (float(height) * landmarks[3 * index + 1] - float(y0)));
        if (cx < 4) cx = 3;
        if (cy < 4) cy = 3;
        // A 6 x 6 patch: cx = 100 covers columns 97 to 102. The clamp to 3 makes patches near the
        // left or top edge start at 0; a landmark well past the right or lower edge leaves an
        // empty patch, which is skipped.
        const cv::Rect patch = cv::Rect(cx - 3, cy - 3, std::min(cx + 3, mw) - (cx - 3),
                                        std::min(cy + 3, mh) - (cy - 3)) &
                               cv::Rect(0, 0, mw, mh);
        if (patch.area() > 0) patches(patch).setTo(255);
    }
    patches &= skin;
    cv::resize(patches, patches, workSize, 0, 0, cv::INTER_LINEAR);
    cv::Scalar mean, dev;
    // Without sample pixels mean and dev stay zero, and the colour range below shrinks to the
    // single Lab value 0, 0, 0.
    if (cv::countNonZero(patches) > 0) cv::meanStdDev(lab, mean, dev, patches);

    cv::Mat upper =
        facialhair::zoneMask(mw, mh, faceLength, landmarks, retouch::FEATURE_UPPER_LIP, scale);
    cv::Mat lower =
        facialhair::zoneMask(mw, mh, faceLength, landmarks, retouch::FEATURE_LOWER_FACE, scale);
    cv::resize(upper, upper, workSize, 0, 0, cv::INTER_LINEAR);
    cv::resize(lower, lower, workSize, 0, 0, cv::INTER_LINEAR);

    fhm::FacialHairMaskParams params;
    // Five votes are a majority of the nine pixels in a 3x3 window.
    params.min_votes = 5;
    params.min_magnitude = 40.0;
    params.window_size = 3;
    params.allowed_directions = fhm::DIRECTIONS_EXCLUDING_HORIZONTAL_EDGES();
    params.restrict_directions = true;
    params.n_bins = 4;
    params.weak_votes = -1;
    params.exclude_skin_colour = true;
    auto range = [](double m, double d, float k, double* lo, double* hi) {
        *lo = float(m) - k * float(d);
        *hi = float(m) + k * float(d);
    };
    // Lightness gets a narrow band and colour a wide one. With mean 150 and deviation 12, L counts
    // as skin from 144 to 156, so darker strands escape the skin test even when their a and b
    // values match.
    range(mean[0], dev[0], 0.5f, &params.l_min, &params.l_max);
    range(mean[1], dev[1], 2.5f, &params.a_min, &params.a_max);
    range(mean[2], dev[2], 2.5f, &params.b_min, &params.b_max);

    // A pixel is 0 here just where both masks are 255, so the search zone is the union of the two
    // features, soft edges included.
    const cv::Mat zone = ~(upper & lower);
    const cv::Mat hair = fhm::facial_hair_mask(planes[0], zone, lab, params);
    const cv::Mat moustache = fhm::postprocess_mask(hair, ~upper, 0.15, 7);
    const cv::Mat beard = fhm::postprocess_mask(hair, ~lower, 0.12, 10);
    cv::Mat keep = moustache | beard;
    cv::resize(keep, keep, cv::Size(mw, mh), 0, 0, cv::INTER_LINEAR);
    // Until here keep is 255 on hair; inverted, it is 0 on hair and 255 elsewhere, ready to act as
    // an upper limit.
    keep = ~keep;

    // The default 18 gives a 6 x 6 erosion and an 18 x 18 blur. Eroding keep widens the hair area
    // by about 3 mask pixels before the blur, so the bright surroundings bleed less into the hair.
    // The guards skip kernels of size 0.
    const int k = debug ? int(debug->hairFeather + 3.0f) : 18;
    if (k / 3 > 0)
        cv::erode(keep, keep, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(k / 3, k / 3)),
                  cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
    if (k > 0)
        cv::boxFilter(keep, keep, -1, cv::Size(k, k), cv::Point(-1, -1), true,
                      cv::BORDER_REFLECT_101);
    // The minimum can lower the mask but not raise it: skin 200 with keep 128 becomes 128, while
    // skin 90 stays 90. Size and type already match, so the result lands in the caller's buffer.
    cv::min(skin, keep, skin);
}
