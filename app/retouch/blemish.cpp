// Blemish removal: bright, dark and red spots on the skin, found as differences between median
// filtered copies of Lab lightness and red-green at three scales that follow the irises' size,
// are replaced by median-filtered skin.
#include "blemish.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "face_features.h"
#include "retouch-common.h"
#include "retouch_face.h"
#include "retouch_precalc.h"
#include "retouch_stages.h"
#include "skin_smoothing.h"
#include "skinmask.h"

namespace retouch {

namespace {

// (a - b) + 127 saturated to 8 bits, inside `mask`, above `threshold`.
cv::Mat spotDifference(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask, int threshold) {
    cv::Mat d;
    // Signed 16 bits keep negative differences, which 8 bits would cut to 0 before the offset is
    // added. With threshold 132, a = 146 and b = 140 give 133 and pass, while a = 145 gives 132
    // and does not.
    cv::subtract(a, b, d, cv::noArray(), CV_16S);
    cv::add(d, cv::Scalar(127), d);
    cv::Mat d8;
    d.convertTo(d8, CV_8U);
    // The mask has to be 0 or 255 here: a value in between would strip single bits from the
    // difference.
    cv::bitwise_and(d8, mask, d8);
    cv::threshold(d8, d8, threshold, 255, cv::THRESH_BINARY);
    return d8;
}

// Blurs, cuts and softens a mask in place. A low threshold keeps the faint rim made by the blur,
// so spots grow; the box filter then turns the hard edge into a ramp for blending.
void finalMaskPart(cv::Mat& m, int blur, int threshold, int box) {
    gaussianBlur8(m, m, blur);
    cv::threshold(m, m, threshold, 255, cv::THRESH_BINARY);
    cv::blur(m, m, cv::Size(box, box), cv::Point(-1, -1), cv::BORDER_REFLECT_101);
}

}  // namespace

BlemishScales blemishScales(double rawEyeSize, double workScale) {
    BlemishScales b;
    // Both steps truncate: a raw size of 30.7 at scale 0.5 gives int(0.5 * 30) = 15, which selects
    // medians 3 and 17 and threshold 130.
    const int E0 = int(workScale * int(rawEyeSize));
    b.eyeSize = E0 < 10 ? 9 : E0;
    if (E0 < 10) {
        // The median sizes in this table are odd, as a median window needs a centre pixel; 2 *
        // mediumMedian - 1 is then odd too.
        b.smallMedian = 1, b.mediumMedian = 9, b.threshold = 132;
    } else if (b.eyeSize <= 16) {
        b.smallMedian = 3, b.mediumMedian = 17, b.threshold = 130;
    } else if (b.eyeSize <= 34) {
        b.smallMedian = 5, b.mediumMedian = 35, b.threshold = 132;
    } else {
        b.smallMedian = 7, b.mediumMedian = 71, b.threshold = 132;
    }
    return b;
}

double blemishRawEyeSize(const float* landmarks, int width) {
    // Multiplying by the width turns landmark distances given as fractions of it into pixels: two
    // diameters of 0.02 at width 4000 give 0.04 * 0.675 * 4000 * 0.25 = 27.
    return (double(dist(landmarks, 474, 476)) + double(dist(landmarks, 469, 471))) * 0.675 *
           double(width) * 0.25;
}

BlobLimits blobLimits(int eyeSize, bool luminance) {
    // For eye size 40, e is 1600: the lightness limits are 104, 404 and 1600, the red ones 220,
    // 820 and 3200. The added constants keep the limits from shrinking to almost nothing for small
    // eyes.
    const int e = eyeSize * eyeSize;
    if (luminance) return {e / 16 + 4, e / 4 + 4, e};
    return {e / 8 + 20, e / 2 + 20, 2 * e};
}

void blemishFilterCandidateBlobs(const cv::Mat& candidates, cv::Mat& smallOut, cv::Mat& mediumOut,
                                 cv::Mat& largeOut, int eyeSize, int minArea, bool luminance,
                                 bool dump, DEBUGRETOUCHParam* /*debug*/) {
    const BlobLimits limit = blobLimits(eyeSize, luminance);
    // Each output starts as a full copy and loses the blobs named in its removal list. A contour
    // that is in no list therefore stays in all three.
    smallOut = candidates.clone();
    mediumOut = candidates.clone();
    largeOut = candidates.clone();
    std::vector<std::vector<cv::Point>> contours;
    // Only outer outlines are taken, so a ring counts with its hole, both in its area and when it
    // is painted out.
    cv::findContours(candidates.clone(), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    std::vector<int> removeSmall, removeMedium, removeLarge;
    for (int i = 0; i < int(contours.size()); ++i) {
        const std::vector<cv::Point>& c = contours[size_t(i)];
        // The area is that of the polygon through the pixel centres: a 3 x 3 block measures 4, and
        // a single pixel or a one-pixel line measures 0.
        const float area = float(cv::contourArea(c));
        if (area < 1.0f) continue;
        const double perimeter = cv::arcLength(c, true);
        // Four pi times area over squared perimeter, which is 1 for a circle and falls for thin or
        // ragged shapes; the 0.1 prevents a division by zero. A square of side 10 gives 1256 /
        // 1608, about 0.78.
        const double circularity = area * 12.56 / ((perimeter + 0.1) * (perimeter + 0.1));
        const cv::RotatedRect box = cv::minAreaRect(c);
        const int w = int(box.size.width), h = int(box.size.height);
        if (w < 1 || h < 1) continue;
        const double fill = area / double(w * h + 1);
        const double aspect = double(std::min(w, h)) / double(std::max(w, h));
        const int side = std::max(w, h);
        const bool shapeFails = fill < 0.4 || aspect < 0.2 || circularity < 0.2;
        // The branches sort a blob into one size class by area. With lightness, eye size 40 and
        // minArea 49, an area of 300 lies between 104 and 404, so the blob is medium and leaves
        // the small and large images. If it then fails the shape test or is longer than 60, it
        // leaves the medium image as well and is not passed to another class.
        if (area <= float(minArea)) {
            removeSmall.push_back(i), removeMedium.push_back(i), removeLarge.push_back(i);
        } else if (area <= float(limit.a0)) {
            if (shapeFails || (luminance && side > 30)) removeSmall.push_back(i);
            removeMedium.push_back(i), removeLarge.push_back(i);
        } else if (area <= float(limit.a1)) {
            removeSmall.push_back(i);
            if (shapeFails || (luminance && side > 60)) removeMedium.push_back(i);
            removeLarge.push_back(i);
        } else if (area <= float(limit.a2)) {
            removeSmall.push_back(i), removeMedium.push_back(i);
            // In the large class the box area and the longer side are also bound to the eye size,
            // so a long streak of lightness is refused even when its own area fits.
            if (shapeFails || (luminance && (w * h > limit.a2 || side > eyeSize)))
                removeLarge.push_back(i);
        } else if (area < 500000.0f) {
            removeSmall.push_back(i), removeMedium.push_back(i), removeLarge.push_back(i);
        }
    }
    auto erase = [&contours](cv::Mat& out, const std::vector<int>& which) {
        for (int i : which)
            cv::drawContours(out, contours, i, cv::Scalar(0), cv::FILLED, cv::LINE_8);
    };
    erase(smallOut, removeSmall);
    erase(mediumOut, removeMedium);
    erase(largeOut, removeLarge);
    if (dump) {
        dumpMat("mat", candidates);
        dumpMat("mat1", smallOut);
        dumpMat("mat2", mediumOut);
        dumpMat("mat3", largeOut);
    }
}

void blemishBuildFinalsMasks(cv::Mat& final1, cv::Mat& final2, cv::Mat& final3,
                             const cv::Mat& brightS, const cv::Mat& brightM, const cv::Mat& brightL,
                             const cv::Mat& darkS, const cv::Mat& darkM, const cv::Mat& darkL,
                             const cv::Mat& redS, const cv::Mat& redM, const cv::Mat& redL,
                             int eyeSize, int limitLarge, int limitMedium, int limitSmall) {
    const int l = eyeSize < 5 ? 4 : eyeSize;
    int k1 = 7, k2 = 11, k3 = 15;
    // The box sizes follow the eye size. With limits 35, 17 and 9, an eye size of 30 takes 5, 7
    // and 9, and one of 40 keeps the defaults 7, 11 and 15.
    if (l <= limitSmall)
        k1 = 1, k2 = 3, k3 = 5;
    else if (l <= limitMedium)
        k1 = 3, k2 = 5, k3 = 7;
    else if (l <= limitLarge)
        k1 = 5, k2 = 7, k3 = 9;
    struct Row {
        const cv::Mat &bright, &dark, &red;
        cv::Mat& out;
        int blur, threshold, box;
    };
    // Setting the lowest bit makes each blur size odd, as a Gaussian kernel needs: eye size 40
    // gives 3, 5 and 11. The larger the class, the wider the blur and the higher the threshold.
    Row rows[3] = {{brightS, darkS, redS, final1, (l >> 4) | 1, 5, k1},
                   {brightM, darkM, redM, final2, (l >> 3) | 1, 10, k2},
                   {brightL, darkL, redL, final3, (l >> 2) | 1, 80, k3}};
    for (Row& r : rows) {
        // Red is cloned because finalMaskPart works in place and the candidate images belong to
        // the caller.
        cv::Mat lightness, red = r.red.clone();
        cv::bitwise_or(r.bright, r.dark, lightness);
        finalMaskPart(lightness, r.blur, r.threshold, r.box);
        finalMaskPart(red, r.blur, r.threshold, r.box);
        cv::bitwise_or(lightness, red, r.out);
    }
}

void mixGrayMatsWithMask(const cv::Mat& base, const cv::Mat& overlay, const cv::Mat& mask,
                         cv::Mat& output) {
    // The result is built in a new image, so output may be the same Mat as one of the inputs.
    cv::Mat out(base.size(), CV_8UC1);
    for (int y = 0; y < base.rows; ++y) {
        const uint8_t* b = base.ptr<uint8_t>(y);
        const uint8_t* o = overlay.ptr<uint8_t>(y);
        const uint8_t* m = mask.ptr<uint8_t>(y);
        uint8_t* d = out.ptr<uint8_t>(y);
        for (int x = 0; x < base.cols; ++x) {
            const float t = float(m[x]) / 255.0f;
            d[x] = uint8_t(int(t * float(o[x]) + (1.0f - t) * float(b[x])));
        }
    }
    output = out;
}

int scaleMedianSize(int size, int percent) {
    // A percent of 50 keeps an odd size as it is: 35 gives 17.5 + 17.5 = 35. At 100 it gives 52,
    // made odd as 53.
    return int(size * 0.5 + size * percent / 100.0) | 1;
}

void blemishFilterChannel(const cv::Mat& channel, cv::Mat& output, const cv::Mat* /*smallMedian*/,
                          const cv::Mat* mediumMedian, const cv::Mat* largeMedian,
                          const cv::Mat& final1, const cv::Mat& final2, const cv::Mat& final3,
                          int eyeSize, int percent) {
    cv::Mat Mm, Ml;
    // Both medians must be given to be used; with only one, both are made here from the eye size.
    if (mediumMedian && largeMedian) {
        Mm = *mediumMedian;
        Ml = *largeMedian;
    } else {
        // Integer division comes first: eye size 40 gives 1400 / 142 = 9, so m2 is 19 and the
        // window 37, while m3 is 41 with a window of 81. The lower bounds 7 and 9 hold the windows
        // at 13 and 17 or more.
        const int m2 = std::max(7, 2 * (eyeSize * 35 / 142) + 1);
        int m3 = eyeSize | 1;
        if (m3 < 10) m3 = 9;
        medianBlur8(channel, Mm, 2 * m2 - 1);
        medianBlur8(channel, Ml, 2 * m3 - 1);
    }
    // The share of the median in the repaired value: at 60 percent, a channel value of 180 over a
    // median of 150 becomes 72 + 90 = 162.
    const float t = float(percent) / 100.0f;
    cv::Mat c, mm, ml;
    channel.convertTo(c, CV_32F);
    Mm.convertTo(mm, CV_32F);
    Ml.convertTo(ml, CV_32F);
    const cv::Mat rest = c * (1.0f - t);
    cv::Mat S1, S2;
    cv::Mat(mm * t + rest).convertTo(S1, CV_8U);
    cv::Mat(ml * t + rest).convertTo(S2, CV_8U);
    const cv::Mat& S3 = S2;  // both repairs of the larger classes use the large median
    cv::Mat O1, O2;
    // Each pass blends over the result of the one before, so where masks overlap the larger class
    // has the last word. S1 and S2 themselves come from the unrepaired channel.
    mixGrayMatsWithMask(channel, S1, final1, O1);
    mixGrayMatsWithMask(O1, S2, final2, O2);
    mixGrayMatsWithMask(O2, S3, final3, output);
}

}  // namespace retouch

bool doBlemish(uint8_t* data, int width, int height, int stride, int is16bit, int isBGR,
               int hasAlpha, RetouchPrecalc* profile, bool showMask, int strength,
               DEBUGRETOUCHParam* debug, RetouchThreadParam* thread) {
    using namespace retouch;
    // 16-bit data is refused before anything is read or written.
    if (is16bit) return false;
    const int n = debug ? debug->maxSize : 1200;
    if (!profile || profile->getFaceCount() == 0) return true;
    const int bpp = hasAlpha ? 4 : 3;
    const int type = hasAlpha ? CV_8UC4 : CV_8UC3;
    const int forward = isBGR ? cv::COLOR_BGR2Lab : cv::COLOR_RGB2Lab;
    const int backward = isBGR ? cv::COLOR_Lab2BGR : cv::COLOR_Lab2RGB;
    // Full strength of 100 gives 60 percent of median, so part of the skin's own texture stays.
    const int sB = int(strength * 0.6);
    if (debug)
        std::snprintf(debug->debugText, sizeof debug->debugText, "%s",
                      "BLEMSH_DEBUG\nMin 16-19: small/med/large/all\n");
    bool result = true;
    std::vector<uint8_t> preview;
    for (int i : stageFaces(profile, thread)) {
        Profiler profiler("doBlemish internal", true);
        LMVFaceMeshRect record;
        std::memset(&record, 0, sizeof record);
        profile->getFaceRect(i, &record);
        StageFace face;
        const FaceStatus status =
            readStageFace(profile, i, data, width, height, stride, type, thread, &face);
        // A missing mask makes the whole call report false, yet the remaining faces are still
        // processed. Other states that are not ready just skip the face.
        if (status == FaceStatus::NoMask) result = false;
        if (status != FaceStatus::Ready) continue;
        const float* lm = profile->getFaceLandmarks(i);
        if (!lm) continue;
        profiler.clockTick("Blemish skinmask");
        const cv::Rect& r = face.roi;
        const cv::Mat F = faceMaskAtImageSize(face);
        const double raw = blemishRawEyeSize(lm, width);
        cv::Mat R = F;
        double s = 1.0;
        // The face is reduced only if both sides exceed n, and the scale comes from the width:
        // 2400 x 3000 with n = 1200 is worked on at 1200 x 1500.
        const bool shrink = n > 0 && n < F.cols && n < F.rows;
        if (shrink) {
            s = double(n) / double(F.cols);
            cv::resize(F, R, cv::Size(), s, s, cv::INTER_LINEAR);
        }
        // The eye size is scaled by the same factor as the pixels, so the median windows cover the
        // same part of the face at either resolution.
        BlemishScales sc = blemishScales(raw, s);
        if (debug && debug->blemishTuning)
            sc.mediumMedian = scaleMedianSize(sc.mediumMedian, debug->tuningPercent);
        const int V = sc.mediumMedian, E = sc.eyeSize;

        cv::Mat& P = face.image;
        cv::Mat W;
        if (shrink)
            cv::resize(P, W, cv::Size(), s, s, cv::INTER_LINEAR);
        else
            W = P.clone();
        cv::Mat lab;
        // The conversion gives three channels even from four-channel input; alpha takes no part in
        // the repair.
        cv::cvtColor(W, lab, forward);
        std::vector<cv::Mat> ch;
        cv::split(lab, ch);
        profiler.clockTick("Blemish rgb2Lab");
        cv::Mat Ll, Lm, Ls, al, am, as;
        // For a medium median of 35 the windows are 69, 35 and the small one. The differences
        // between them bring out spots of different widths.
        medianBlur8(ch[0], Ll, 2 * V - 1);
        medianBlur8(ch[0], Lm, V);
        medianBlur8(ch[0], Ls, sc.smallMedian);
        medianBlur8(ch[1], al, 2 * V - 1);
        medianBlur8(ch[1], am, V);
        medianBlur8(ch[1], as, sc.smallMedian);
        profiler.clockTick("Blemish 6 medians");

        // percentile8 gets a bare pointer and sizes without a row step, so the rows must lie
        // without gaps. The mask may share its pixels with R, so this has to come before R is
        // thresholded below.
        const cv::Mat mask = R.isContinuous() ? R : R.clone();
        const int limit = percentile8(ch[0], mask.data, mask.cols, mask.rows,
                                      record.skinType >= 4 ? 80.0f : 95.0f, nullptr, nullptr);
        cv::Mat I;
        // Marks the pixels up to the limit; the final masks are cut to it later, so brighter
        // highlights are left unrepaired.
        cv::inRange(ch[0], 0, limit, I);
        // Makes the soft mask 0 or 255, as the bitwise AND in spotDifference needs.
        cv::threshold(R, R, 127, 255, cv::THRESH_BINARY);
        const int T = sc.threshold;
        // The order matters below: 0 and 1 are bright, 2 and 3 dark with the operands swapped, 4
        // and 5 red. Index below 4 selects the lightness rules, and joined pairs entries 2 * kind
        // and 2 * kind + 1. Red is tested in one direction only, for skin redder than its
        // surroundings.
        const cv::Mat diffs[6] = {spotDifference(Ls, Lm, R, T), spotDifference(Ls, Ll, R, T),
                                  spotDifference(Lm, Ls, R, T), spotDifference(Ll, Ls, R, T),
                                  spotDifference(as, am, R, T), spotDifference(as, al, R, T)};
        profiler.clockTick("Blemish subtract medians");

        // Blobs no larger than the small median's window area are dropped, 25 for a size of 5.
        const int minArea = sc.smallMedian * sc.smallMedian;
        cv::Mat cls[6][3];
        for (int d = 0; d < 6; ++d)
            blemishFilterCandidateBlobs(diffs[d], cls[d][0], cls[d][1], cls[d][2], E, minArea,
                                        d < 4, false, nullptr);
        cv::Mat joined[3][3];  // bright, dark, red x small, medium, large
        for (int kind = 0; kind < 3; ++kind)
            for (int c = 0; c < 3; ++c)
                cv::bitwise_or(cls[2 * kind][c], cls[2 * kind + 1][c], joined[kind][c]);
        profiler.clockTick("Blemish filterCandidates");

        cv::Mat final1, final2, final3;
        blemishBuildFinalsMasks(final1, final2, final3, joined[0][0], joined[0][1], joined[0][2],
                                joined[1][0], joined[1][1], joined[1][2], joined[2][0],
                                joined[2][1], joined[2][2], E, 35, 17, 9);
        cv::bitwise_and(final1, I, final1);
        cv::bitwise_and(final2, I, final2);
        cv::bitwise_and(final3, I, final3);
        profiler.clockTick("Blemish morpho");

        // Preview mode shows a mask and skips the repair of the face. Views 16 to 20 replace the
        // skin mask with a repair mask, their union or the highlight limit.
        if (showMask) {
            if (debug) {
                const int view = int(debug->debugView);
                if (view == 16) R = final1;
                if (view == 17) R = final2;
                if (view == 18) R = final3;
                if (view == 19) {
                    cv::Mat all = final1 | final2 | final3;
                    cv::threshold(all, R, T, 255, cv::THRESH_BINARY);
                }
                if (view == 20) R = I;
            }
            cv::Mat shown = R;
            if (shrink) cv::resize(R, shown, r.size(), 0, 0, cv::INTER_LINEAR);
            if (!thread)
                paintMaskPreview(data, width, height, stride, bpp, preview, shown, r,
                                 i == profile->getFaceCount() - 1);
            continue;
        }

        const bool tuning = debug && debug->blemishTuning;
        cv::Mat L2, a2;
        // When tuning, the medians made above are passed in so that the adjusted medium size also
        // shapes the repair; otherwise the function makes its own.
        blemishFilterChannel(ch[0], L2, tuning ? &Ls : nullptr, tuning ? &Lm : nullptr,
                             tuning ? &Ll : nullptr, final1, final2, final3, E, sB);
        blemishFilterChannel(ch[1], a2, tuning ? &as : nullptr, tuning ? &am : nullptr,
                             tuning ? &al : nullptr, final1, final2, final3, E, sB);
        profiler.clockTick("Blemish apply");
        cv::Mat C, Ca;
        // The change map must be taken before ch[0] and ch[1] are replaced. It is nonzero where
        // lightness or red-green changed.
        cv::absdiff(L2, ch[0], C);
        cv::absdiff(a2, ch[1], Ca);
        cv::bitwise_or(C, Ca, C);
        ch[0] = L2;
        ch[1] = a2;
        cv::merge(ch, lab);
        cv::Mat Q;
        cv::cvtColor(lab, Q, backward);
        profiler.clockTick("Blemish lab2rgb");
        if (shrink) {
            // The repaired image and the change map are enlarged together, so they still match
            // pixel by pixel.
            cv::resize(Q, Q, r.size(), 0, 0, cv::INTER_LINEAR);
            cv::resize(C, C, r.size(), 0, 0, cv::INTER_LINEAR);
        }
        for (int y = 0; y < P.rows; ++y) {
            uint8_t* p = P.ptr<uint8_t>(y);
            const uint8_t* q = Q.ptr<uint8_t>(y);
            const uint8_t* c = C.ptr<uint8_t>(y);
            // Only changed pixels are copied, so the others avoid the rounding of the Lab
            // conversion and the blur of the resize. The source steps by 3 and the target by bpp,
            // which leaves alpha as it was.
            for (int x = 0; x < P.cols; ++x, p += bpp, q += 3)
                if (c[x]) std::memcpy(p, q, 3);
        }
        profiler.clockTick("Blemish done");
    }
    return result;
}
