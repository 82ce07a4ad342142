// Eye circles: lightens the shadowed skin under each eye while keeping its texture.
#include <algorithm>
#include <cstdio>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "eye_region.h"
#include "eye_stages.h"
#include "face_features.h"
#include "facemesh.h"
#include "retouch-common.h"
#include "retouch_precalc.h"
#include "retouch_stages.h"

// Lightens under-eye skin by splitting its luma into a blurred base and a detail layer, raising
// the dark tones of the base through a curve and adding the detail back. For each face,
// doEyeCircles first measures both eyes on a working-size image, evens out their weights and then
// corrects them one after the other in the face image. Masks are inverted throughout: 0 means full
// effect and 255 none. The tone statistics must be taken from the sharp outline, before the mask
// is blurred in place.
EyeCircleStrength eyeCircleStrength(int strength) {
    EyeCircleStrength out{60, strength};
    if (strength >= 51) {
        // Beyond 50 the mask setting grows and the strength rises at about half speed: 75 gives 76
        // and 62, 100 gives 92 and 74.
        out.maskSize = int(60.0 + double(strength - 50) * 32.0 / 50.0);
        out.strength = int(double(strength - 50) * 0.48 + 50.0);
    }
    return out;
}

// Builds a luma histogram weighted by the inverted mask and reads the tone range from its tails.
// low is the first bin, from 1 up, at which the share passes percentile; high lies 95% of the way
// from low to the upper tail, so tails of 80 and 160 give 156. With no weight at all the shares
// are NaN, the comparisons fail, and the defaults lead to low 0, high 242 and v 0.05.
bool calcEyeCircle(const uint8_t* luma, int width, int height, const uint8_t* mask, int maskStride,
                   float* v, int* low, int* high, float percentile) {
    float hist[256] = {0};
    float total = 0, sumY = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* l = luma + size_t(y) * size_t(width);
        const uint8_t* m = mask + size_t(y) * size_t(maskStride);
        for (int x = 0; x < width; ++x) {
            float w = 1.0f - float(m[x]) / 255.0f;
            // Pixels that the mask covers by more than half are left out of the statistics
            // altogether.
            if (w < 0.5f) w = 0;
            hist[l[x]] += w;
            total += w;
            sumY += w * float(l[x]);
        }
    }
    int lo = 0, median = 0;
    float c = 0;
    for (int j = 1; j < 256; ++j) {
        c += hist[j];
        if (lo == 0 && c / total > percentile) lo = j;
        if (median == 0 && c > total * 0.5f) median = j;
    }
    const float mean = sumY / total;
    int hi = 255;
    float t = 0;
    for (int j = 255; j >= 0; --j) {
        t += hist[j];
        if (t / total > percentile) {
            hi = j + 1;
            break;
        }
    }
    // The tonal spread relative to the dark end sets the weight: a wide spread gets a smaller one.
    // Tails 79 and 160 give 80 / 80 = 1 and keep 0.6.
    const float ratio = float(hi - lo - 1) / float(lo + 1);
    float weight = 0.6f;
    if (ratio > 1.0f && ratio <= 1.5f)
        weight = 0.4f;
    else if (ratio > 1.5f)
        weight = 0.3f;
    if (lo > 25) {
        const int mid = (hi + lo) / 2 + 1;
        // The weight found above survives only if both median and mean lie over the middle of the
        // range, so that the dark tones are a minority; otherwise it is 0.3.
        if (!(float(median) > float(mid) && mean > float(mid))) weight = 0.3f;
    } else {
        // Very dark skin tones replace the weight by a line through 0.05 at lo = 0 and 0.3 at lo =
        // 25; lo = 10 gives 0.15.
        weight = float(double(lo) / 25.0 * 0.25 + 0.05);
    }
    *v = weight;
    *low = lo;
    *high = int(float(hi - lo) * 0.95f + float(lo));
    std::fflush(stdout);
    return true;
}

// The larger weight is pulled 70% of the way to the smaller, which stays as it is, so the two eyes
// do not differ visibly: 0.6 and 0.3 become 0.39 and 0.3.
void balanceEyeCircles(float* vLeft, float* vRight) {
    if (*vLeft >= *vRight)
        *vLeft = float(0.3 * double(*vLeft) + 0.7 * double(*vRight));
    else
        *vRight = float(0.7 * double(*vLeft) + 0.3 * double(*vRight));
}

// Compresses the tones from low to high towards high and leaves those above high alone. The knee
// adds a steep joining line below low, so darker tones do not jump. With low 80, high 160, amount
// 0.5 and knee 0.4 the line starts at 48: 48 stays 48, 80 becomes 118, 120 becomes 139 and 200
// stays 200.
int eyeCircleCurve(int x, float low, float high, float amount, float kneeFraction) {
    const float L = low, H = high, A = amount, t = kneeFraction;
    float P = L, Q = L, k = 1;
    if (t > 0 && t < 1) {
        P = L + 1;
        Q = (1 - t) * L;
        k = (H * A + (((L + 1) - L) * (1 - A) + (1 - A) * L) - Q) / ((L + 1) - Q);
    }
    const float xf = float(x);
    float y = xf;
    if (P <= xf && xf <= H)
        y = H * A + (1 - A) * L + (1 - A) * (xf - P);
    else if (Q <= xf && xf < P)
        y = Q + k * (xf - Q);
    return int(std::min(255.0f, std::max(0.0f, y)));
}

bool applyEyeCircles(uint8_t* region, int width, int height, int stride, int is16bit, int isBGR,
                     int hasAlpha, uint8_t* yuv, const uint8_t* mask, int maskStride,
                     float faceScale, float v, float low, float high, int skinType, int strength,
                     int referenceHeight, int splitBlur, int toneBlur, float kneeFraction) {
    // Blur sizes are given for a face of referenceHeight and shrink or grow with the real one: a
    // face height of 1200 against 2400 halves 19 and 32 to 9 and 16.
    const float scale = faceScale / float(referenceHeight);
    // Y wraps the first plane of yuv without copying, so writing Y at the end changes what the RGB
    // conversion reads.
    cv::Mat Y(height, width, CV_8UC1, yuv, size_t(width));
    cv::Mat base = Y.clone();
    retouch::gaussianBlur8(base, base, int(scale * float(splitBlur)));
    cv::Mat detail(height, width, CV_8UC1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            detail.at<uint8_t>(y, x) =
                uint8_t(Y.at<uint8_t>(y, x) - base.at<uint8_t>(y, x) + 127);  // wraps
    // At strength 100 the values reach at most 74 * 0.6 / 50 = 0.888. Staying below 1 keeps the
    // curve rising, as its slope between low and high is 1 - amount.
    const float amount = float(strength) * v / 50.0f;
    uint8_t curve[256];
    for (int x = 0; x < 256; ++x)
        curve[x] = uint8_t(eyeCircleCurve(x, low, high, amount, kneeFraction));
    for (int y = 0; y < height; ++y) {
        uint8_t* b = base.ptr<uint8_t>(y);
        for (int x = 0; x < width; ++x) b[x] = curve[b[x]];
    }
    // The curve steepens transitions in the base; this second blur evens them out while the
    // detail, held apart, stays sharp.
    retouch::gaussianBlur8(base, base, int(float(toneBlur) * scale));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            Y.at<uint8_t>(y, x) =
                uint8_t(retouch::clip(base.at<uint8_t>(y, x) + detail.at<uint8_t>(y, x) - 127));
    retouch::YUVplanar8_To_RGB(region, width, height, stride, is16bit, isBGR, hasAlpha, yuv, mask,
                               maskStride, true, 1, skinType);
    return true;
}

namespace {

struct EyeStats {
    bool valid = false;
    float v = 0;
    int low = 0, high = 0;
    cv::Mat mask;
};

// The blurred mask (0 where the correction acts fully, 255 where not at all) fades out within a
// fifth of the blur's width beyond the under-eye outline, so the lightening stays under the
// eye and does not run down the nose's side or over the cheek.
void keepNearOutline(cv::Mat& mask, const cv::Mat& outline, float faceLength, int blurRadius) {
    const int k = int(2.0f * faceLength / 2400.0f * float(blurRadius));
    if (k < 8) return;
    cv::Mat limit;
    // With a blur width of 60 the kernel is 31: the erosion moves the outline's zero area 15
    // pixels outward, and the box blur then softens its edge by 15 pixels to either side.
    const int grow = std::max(3, k / 2) | 1;
    cv::erode(outline, limit, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(grow, grow)));
    cv::blur(limit, limit, cv::Size(grow, grow));
    for (int y = 0; y < mask.rows; ++y) {
        uint8_t* m = mask.ptr<uint8_t>(y);
        const uint8_t* l = limit.ptr<uint8_t>(y);
        // The two effects, 255 minus each mask, are multiplied, so the limit can weaken the
        // lightening but not add any: 55 and 155 leave 200 * 100 / 255 = 78, stored as 177.
        for (int x = 0; x < mask.cols; ++x) m[x] = uint8_t(255 - (255 - m[x]) * (255 - l[x]) / 255);
    }
}

// The skin mask with its edge drawn inside the skin over about `width` pixels: excluding what
// is not skin then fades the lightening out before the mask's edge instead of cutting it there,
// and what is not skin still stays as it is.
cv::Mat featheredSkin(const cv::Mat& skin, int width) {
    if (skin.empty() || width < 1) return skin;
    cv::Mat inner, soft;
    cv::erode(skin, inner,
              cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * width + 1, 2 * width + 1)));
    cv::GaussianBlur(inner, soft, cv::Size(), 0.5 * width);
    // Taking the minimum keeps pixels that are 0 in the skin mask at 0, although the blur spreads
    // outward.
    cv::min(soft, skin, soft);
    return soft;
}

}  // namespace

bool doEyeCircles(uint8_t* data, int width, int height, int stride, int is16bit, int isBGR,
                  int hasAlpha, RetouchPrecalc* profile, bool showMask, int strength,
                  DEBUGRETOUCHParam* debug, RetouchThreadParam* thread) {
    const EyeCircleStrength st = eyeCircleStrength(strength);
    const int faces = profile ? profile->getFaceCount() : 0;
    if (faces <= 0 || is16bit) return true;
    const int channels = hasAlpha ? 4 : 3;
    cv::Mat image(height, width, CV_8UC(channels), data, size_t(stride));
    const cv::Mat skin = eyeStageSkinMask(profile, width, height);
    if (debug)
        for (int64_t& d : debug->durations) d = 0;
    for (int face = 0; face < faces; ++face) {
        if (thread && thread->faceIndex != face) continue;
        retouch::Profiler profiler("EyeCircles", true);
        const float* landmarks = profile->getFaceLandmarks(face);
        if (!landmarks) continue;
        LMVFaceMeshRect record{};
        profile->getFaceRect(face, &record);
        const int skinType = record.skinType;
        if (debug) {
            std::copy(record.faceRect, record.faceRect + 4, debug->faceRect);
            debug->faceValue = float(skinType);
        }
        EyeFaceWork work;
        if (!prepareEyeFace(image, skin, profile, face, debug ? debug->maxSize : 600, thread,
                            &work))
            continue;
        const float F = faceHeightFactor(landmarks) * float(height);
        const float Fs = F * work.scale;
        const int cols = work.work.cols, rows = work.work.rows;

        EyeStats eyes[2];
        for (int e = 0; e < 2; ++e) {  // left, then right
            const std::string n = std::to_string(e + 1);
            EyeStats& eye = eyes[e];
            eye.mask = cv::Mat(rows, cols, CV_8UC1, cv::Scalar(255));
            retouch::addFaceFeatureMaskOpenCV(eye.mask.data, cols, rows, Fs, landmarks, st.maskSize,
                                              retouch::FEATURE_UNDER_EYE, 0.0f, e == 1, &work.crop);
            profiler.clockTick(("addFaceFeatureMaskOpenCV " + n).c_str());
            int x0, x1, y0, y1;
            // An eye without mask pixels stays invalid, so neither the balancing nor the
            // correction uses its zeroed statistics.
            if (!findMaskBounds(cols, rows, eye.mask.data, &x0, &x1, &y0, &y1)) continue;
            const int bw = x1 - x0, bh = y1 - y0;
            std::vector<uint8_t> plane(size_t(3) * size_t(bw) * size_t(bh));
            retouch::RGB_To_YUVplanar8(work.work.ptr<uint8_t>(y0) + size_t(x0) * size_t(channels),
                                       bw, bh, int(work.work.step), 0, isBGR, hasAlpha,
                                       plane.data(), true);
            calcEyeCircle(plane.data(), bw, bh, eye.mask.ptr<uint8_t>(y0) + x0, cols, &eye.v,
                          &eye.low, &eye.high, 0.024f);
            eye.valid = true;
            profiler.clockTick(("calcEyeCircle " + n).c_str());
            // The blur overwrites eye.mask, so the sharp outline has to be copied first for
            // keepNearOutline.
            const cv::Mat outline = eye.mask.clone();
            retouch::blurMaskOpenCV(eye.mask.data, cols, rows, Fs, st.maskSize);
            keepNearOutline(eye.mask, outline, Fs, st.maskSize);
            profiler.clockTick(("blurMaskOpenCV " + n).c_str());
        }
        if (eyes[0].valid && eyes[1].valid) balanceEyeCircles(&eyes[0].v, &eyes[1].v);
        // The skin that bounds the lightening, feathered over a fifth of the mask's blur.
        EyeFaceWork bounded = work;
        // Only the copy's skin mask is replaced; work keeps its own. At Fs 1200 and mask size 60
        // the feather is 60 / 5 = 12 pixels.
        bounded.workSkin =
            featheredSkin(work.workSkin, std::max(3, int(2.0f * Fs / 2400.0f * st.maskSize) / 5));

        if (showMask) {
            cv::Mat shown(height, width, CV_8UC1, cv::Scalar(255));
            for (EyeStats& eye : eyes) showEyeMask(image, shown, eye.mask, work.region);
            continue;
        }

        for (int e = 0; e < 2; ++e) {
            EyeStats& eye = eyes[e];
            if (!eye.valid) continue;
            const std::string n = std::to_string(e + 1);
            int x0, x1, y0, y1;
            if (!eyeMaskArea(bounded, eye.mask, &x0, &x1, &y0, &y1)) continue;
            {
                // What is not skin stays out, and the mask keeps no step of a pixel's width.
                cv::Mat kept = eye.mask.clone();
                cv::GaussianBlur(eye.mask, eye.mask, cv::Size(), 1.0);
                // A higher mask value means less effect, so the maximum lets the small blur weaken
                // the lightening but not extend it.
                cv::max(eye.mask, kept, eye.mask);
            }
            profiler.clockTick(("excludeFromMask " + n).c_str());
            const int aw = x1 - x0, ah = y1 - y0;
            uint8_t* area = work.face.ptr<uint8_t>(y0) + size_t(x0) * size_t(channels);
            const int areaStride = int(work.face.step);
            std::vector<uint8_t> yuv(size_t(3) * size_t(aw) * size_t(ah));
            retouch::RGB_To_YUVplanar8(area, aw, ah, areaStride, 0, isBGR, hasAlpha, yuv.data(),
                                       false);
            profiler.clockTick(("RGB_To_YUVplanar8 " + n).c_str());
            // From eyeMaskArea on, x0 and y0 address both the mask and the face image, so the blur
            // sizes follow the full-size height F and not the working-size Fs.
            applyEyeCircles(area, aw, ah, areaStride, 0, isBGR, hasAlpha, yuv.data(),
                            eye.mask.ptr<uint8_t>(y0) + x0, int(eye.mask.step), F, eye.v,
                            float(eye.low), float(eye.high), skinType, st.strength, 2400, 19, 32,
                            0.4f);
            profiler.clockTick(("applyEyeCircles " + n).c_str());
        }
    }
    return true;
}
