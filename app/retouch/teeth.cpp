// Teeth whitening: the library's selective colour on the mouth opening, with lips, gums and
// tongue kept out of the mask by an Otsu split of Lab a*.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "eye_region.h"
#include "eye_stages.h"
#include "face_features.h"
#include "retouch_precalc.h"
#include "retouch_stages.h"
#include "retouch_types.h"

// Otsu split of the channel over the pixels whose mask is at most 244; mask points at the pixel
// matching the channel's top left corner. The result is the last value of the lower class, so the
// upper class is strictly above it. Half the pixels at 130 and half at 150 give 130. Without
// counted pixels, or with a single value among them, the result is 0.
double otsuThresh(const cv::Mat& channel, const uint8_t* mask, int maskStride) {
    double hist[256] = {0};
    double n = 0;
    for (int y = 0; y < channel.rows; ++y) {
        const uint8_t* c = channel.ptr<uint8_t>(y);
        const uint8_t* m = mask + size_t(y) * size_t(maskStride);
        for (int x = 0; x < channel.cols; ++x)
            if (m[x] <= 244) {
                hist[c[x]] += 1;
                n += 1;
            }
    }
    if (n == 0) return 0;
    double mu = 0;
    for (int i = 0; i < 256; ++i) mu += i * (hist[i] / n);
    double q1 = 0, mu1 = 0, best = 0, T = 0;
    for (int i = 0; i < 256; ++i) {
        const double p = hist[i] / n;
        // Turns the lower class's mean back into a sum before bin i joins it; q1 must still be the
        // old weight here.
        mu1 *= q1;
        q1 += p;
        const double q2 = 1.0 - q1;
        // Skips splits that leave one class practically empty, which would divide by about zero
        // below.
        if (std::min(q1, q2) < 1.1920928955078125e-07 || std::max(q1, q2) > 0.9999998807907104)
            continue;
        mu1 = (mu1 + i * p) / q1;
        const double mu2 = (mu - q1 * mu1) / q2;
        const double sigma = q1 * q2 * (mu1 - mu2) * (mu1 - mu2);
        // On a tie the lowest threshold stays, so empty bins between two peaks do not move T.
        if (sigma > best) {
            best = sigma;
            T = i;
        }
    }
    return T;
}

// Raises the mask towards 255, which means left out, where a* lies above the Otsu threshold of the
// box. Note the argument order: x1 comes before x0. The box is half-open and must lie inside the
// image, and the mask is packed, with width as its row pitch.
void refineTeethMask(const uint8_t* image, uint8_t* mask, int width, int height, int stride,
                     int /*reserved*/, int isBGR, int hasAlpha, int x1, int x0, int y0, int y1) {
    const cv::Mat view(height, width, CV_8UC(hasAlpha ? 4 : 3), const_cast<uint8_t*>(image),
                       size_t(stride));
    cv::Mat lab;
    cv::cvtColor(view(cv::Rect(x0, y0, x1 - x0, y1 - y0)), lab,
                 isBGR ? cv::COLOR_BGR2Lab : cv::COLOR_RGB2Lab);
    cv::Mat channels[3];
    cv::split(lab, channels);
    const cv::Mat& a = channels[1];
    uint8_t* m0 = mask + size_t(y0) * size_t(width) + size_t(x0);
    const double T = otsuThresh(a, m0, width);
    for (int y = 0; y < a.rows; ++y) {
        const uint8_t* av = a.ptr<uint8_t>(y);
        uint8_t* m = m0 + size_t(y) * size_t(width);
        for (int x = 0; x < a.cols; ++x) {
            if (!(double(av[x]) > T)) continue;
            const float d = float(double(av[x]) - T);
            // A ramp over 10 steps of a* avoids a hard edge: with T = 140, a* 145 gives k = 0.5
            // and lifts a mask value of 0 to 127, while anything above 150 becomes 255.
            const float k = d > 10.0f ? 1.0f : 0.1f * d;
            m[x] = uint8_t(int(k * 255.0f + (1.0f - k) * float(m[x])));
        }
    }
}

// Replaces v by 255 - v, for example 200 by 55, and leaves row padding beyond width as it is.
void invertMask(uint8_t* mask, int width, int height, int stride) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t& v = mask[size_t(y) * size_t(stride) + size_t(x)];
            v = uint8_t(~v);
        }
}

// Marks a plain half-open box with 0 and the rest of the buffer, padding included, with 255. The
// box is not clipped, so it must fit the buffer.
void fakeMask(uint8_t* mask, int /*width*/, int rows, int rowLength, int x0, int x1, int y0,
              int y1) {
    std::memset(mask, 255, size_t(rows) * size_t(rowLength));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) mask[size_t(y) * size_t(rowLength) + size_t(x)] = 0;
}

// Returns false for 16-bit pixels and true otherwise, even when a face is skipped or there is
// none. With a thread parameter one face is handled: its mask is still built from data at full
// image size, but the whitening goes into the face's own copy.
bool doTeethWhitening(uint8_t* data, int width, int height, int stride, int is16bit, int isBGR,
                      int hasAlpha, RetouchPrecalc* profile, int strength, uint8_t* externalMask,
                      int externalMaskStride, bool showMask, DEBUGRETOUCHParam* /*debug*/,
                      RetouchThreadParam* thread) {
    if (is16bit != 0) return false;
    const int faces = profile ? profile->getFaceCount() : 0;
    if (faces <= 0) return true;
    const int bpp = hasAlpha ? 4 : 3;
    std::vector<uint8_t> mask(size_t(width) * size_t(height));
    for (int face = 0; face < faces; ++face) {
        if (thread && thread->faceIndex != face) continue;
        const float* lm = profile->getFaceLandmarks(face);
        if (!lm) continue;
        // The buffer is shared by the faces, so it is reset to keep an earlier mouth out of this
        // one.
        std::memset(mask.data(), 255, mask.size());
        const float faceScale = retouch::dist(lm, 152, 10) * float(height);
        retouch::addFaceFeatureMaskOpenCV(mask.data(), width, height, faceScale, lm, 30,
                                          retouch::FEATURE_MOUTH, 0.0f, false, nullptr);
        int x0 = 0, x1 = width, y0 = 0, y1 = height;
        if (!findMaskBounds(width, height, mask.data(), &x0, &x1, &y0, &y1)) {
            std::printf("FAILED get teeth ROI\n");
            continue;
        }
        refineTeethMask(data, mask.data(), width, height, stride, 0, isBGR, hasAlpha, x1, x0, y0,
                        y1);
        // The preview multiplies the colours by the mask in place of whitening: 0 turns black, 255
        // stays, and alpha is not touched. An external mask counts the other way round, hence 1
        // minus its value.
        if (showMask) {
            for (int y = 0; y < height; ++y) {
                uint8_t* p = data + size_t(y) * size_t(stride);
                for (int x = 0; x < width; ++x) {
                    const float k =
                        externalMask
                            ? 1.0f -
                                  externalMask[size_t(y) * size_t(externalMaskStride) + x] / 255.0f
                            : mask[size_t(y) * size_t(width) + size_t(x)] / 255.0f;
                    for (int c = 0; c < 3; ++c) p[x * bpp + c] = uint8_t(float(p[x * bpp + c]) * k);
                }
            }
            continue;
        }
        const uint8_t* m = mask.data();
        int maskStride = width;
        std::vector<uint8_t> external;
        // The inversion works on a copy, so the caller's mask stays intact for the next face. The
        // external mask replaces the refined one, but the box still comes from the landmarks.
        if (externalMask) {
            external.assign(externalMask,
                            externalMask + size_t(height) * size_t(externalMaskStride));
            invertMask(external.data(), width, height, externalMaskStride);
            m = external.data();
            maskStride = externalMaskStride;
        }
        uint8_t* target = data;
        size_t targetStride = size_t(stride);
        cv::Rect box(x0, y0, x1 - x0, y1 - y0);
        if (thread) {
            // Only the part of the mouth inside the face's own copy can be whitened there.
            box &= thread->roi;
            if (box.empty()) continue;
            target = thread->faceImage.data;
            targetStride = thread->faceImage.step;
        }
        // The target is addressed relative to the face's copy, the mask in image coordinates: with
        // roi.x = 300 and box.x = 340 the target column is 40 and the mask column 340.
        const int tx = thread ? box.x - thread->roi.x : box.x;
        const int ty = thread ? box.y - thread->roi.y : box.y;
        lmvApplyRetouch(target + size_t(ty) * targetStride + size_t(tx) * size_t(bpp), box.width,
                        box.height, int(targetStride), 0, isBGR, hasAlpha,
                        m + size_t(box.y) * size_t(maskStride) + size_t(box.x), maskStride,
                        strength, 2, nullptr, 0.0f);
    }
    return true;
}
