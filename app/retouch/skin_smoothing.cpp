// Skin smoothing: inside each face's soft skin mask, the middle-frequency detail bands of the
// brightness whose amplitude lies in the skin's own range are attenuated, the finest band
// (pores) is kept, and the colour planes lose a band of blotchy variation.
#include "skin_smoothing.h"

#include <cstdio>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "retouch-common.h"
#include "retouch_face.h"
#include "retouch_precalc.h"
#include "retouch_stages.h"
#include "skinmask.h"

namespace retouch {

namespace {

inline int oddAtLeast(int v, int minimum) {
    v |= 1;
    return v < minimum ? minimum : v;
}

// (a - b) + 127, saturated to 8 bits.
cv::Mat band(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat d;
    // The signed 16-bit type keeps negative differences, which an 8-bit subtraction would cut to
    // 0. With the offset, a = 100 and b = 90 give 137, and equal inputs give 127.
    cv::subtract(a, b, d, cv::noArray(), CV_16S);
    cv::add(d, cv::Scalar(127), d);
    cv::Mat out;
    d.convertTo(out, CV_8U);
    return out;
}

void resizeTo(cv::Mat& m, const cv::Size& size) {
    if (m.size() != size) cv::resize(m, m, size, 0, 0, cv::INTER_LINEAR);
}

cv::Mat asFloat(const cv::Mat& m) {
    cv::Mat f;
    m.convertTo(f, CV_32F);
    return f;
}

// Range mask of one band: where its amplitude lies within [lo, hi], grown and softened in
// proportion to the band's size; e is 1 / its largest value (0 when empty).
cv::Mat rangeMask(const cv::Mat& D, int lo, int hi, int c, int d0Cols, float* e) {
    cv::Mat R;
    cv::inRange(D, double(lo), double(hi), R);
    // c is a size in pixels of the finest band. For a band 500 columns wide beside a finest one of
    // 2000, c = 21 becomes 5, so the mask grows by the same distance on the face at each level.
    const int grow = std::max(1, D.cols * c / d0Cols);
    cv::dilate(R, R, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(grow, grow)),
               cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
    const int box = std::max(1, D.cols * 4 * c / d0Cols);
    cv::boxFilter(R, R, -1, cv::Size(box, box), cv::Point(-1, -1), true, cv::BORDER_REFLECT_101);
    double largest = 0;
    // Blurring can leave a small area with a peak below 255. Scaling by that peak lets the weight
    // e x R still reach 1.
    cv::minMaxLoc(R, nullptr, &largest);
    *e = largest > 0 ? float(1.0 / largest) : 0.0f;
    return R;
}

// A = t x A + (1 - t) x G with t = e x R, after bringing A and R to G's size.
void blendToward(cv::Mat& A, cv::Mat R, const cv::Mat& G, float e) {
    // Where the mask is high the attenuated A stays; where it is 0, G replaces it and the detail
    // removed so far returns. An empty mask has e = 0, so G is taken everywhere. R is passed by
    // value, so resizing it does not change the caller's matrix.
    resizeTo(A, G.size());
    resizeTo(R, G.size());
    cv::Mat t = asFloat(R) * e;
    cv::Mat inverse;
    cv::subtract(cv::Scalar(1.0f), t, inverse);
    A = A.mul(t) + asFloat(G).mul(inverse);
}

// A += weight x (D - 127), after bringing A to D's size.
void addBand(cv::Mat& A, const cv::Mat& D, float weight) {
    resizeTo(A, D.size());
    A += (asFloat(D) - 127.0f) * weight;
}

// X + X3 - X2 with three chained box filters, clamped to 0..255.
void colourBand(cv::Mat& X, int c1, int c2, int c3) {
    cv::Mat X1, X2, X3;
    cv::boxFilter(X, X1, -1, cv::Size(c1, c1), cv::Point(-1, -1), true, cv::BORDER_REFLECT_101);
    cv::boxFilter(X1, X2, -1, cv::Size(c2, c2), cv::Point(-1, -1), true, cv::BORDER_REFLECT_101);
    cv::boxFilter(X2, X3, -1, cv::Size(c3, c3), cv::Point(-1, -1), true, cv::BORDER_REFLECT_101);
    for (int y = 0; y < X.rows; ++y) {
        uint8_t* x = X.ptr<uint8_t>(y);
        const uint8_t* x2 = X2.ptr<uint8_t>(y);
        const uint8_t* x3 = X3.ptr<uint8_t>(y);
        // Subtracts the band between the second and third blur and leaves finer and coarser
        // variation in place: x = 150, x2 = 140 and x3 = 130 give 140.
        for (int i = 0; i < X.cols; ++i) x[i] = uint8_t(clip(int(x[i]) + x3[i] - x2[i]));
    }
}

}  // namespace

SmoothingKernels smoothingKernels(float faceScale, float workScale) {
    // A face scale of 2000 at working scale 1 gives sizes 3, 9, 17 and 35. Setting the lowest bit
    // makes each size odd, so the kernel has a centre pixel.
    const float a = workScale * faceScale / 2000.0f;
    SmoothingKernels k;
    k.k0 = int(a * 3) | 1;
    k.k1 = int(a * 9) | 1;
    k.k2 = int(a * 17) | 1;
    if (k.k2 < 4) k.k2 = 3;
    k.k3 = int(a * 35) | 1;
    if (k.k3 < 8) k.k3 = 7;
    return k;
}

// A tuningPercent of 50 turns off both the brightness pyramid and the smaller colour planes.
SmoothingPath smoothingPath(int faceColumns, int colourColumns, const DEBUGRETOUCHParam* debug) {
    SmoothingPath p;
    p.allowed = !(debug && debug->tuningPercent == 50);
    p.multiResolution = p.allowed && faceColumns >= 1000;
    p.z = faceColumns < 2000 ? 2 : 4;
    const int n = colourColumns;
    // Half width up to 2399 columns, then a quarter but not below 1200: 2000 gives 1000, 4000
    // gives 1200 (scale 0.3) and 6000 gives 1500.
    const int m = n <= 2399 ? n / 2 : std::max(n / 4, 1200);
    p.colourColumns = (p.allowed && m < n) ? m : n;
    p.colourScale = (p.allowed && m < n) ? float(m) / float(n) : 1.0f;
    return p;
}

// Blurs Y into four ever softer levels, takes the difference of neighbouring levels as bands, and
// rebuilds the plane from the coarsest level up with the bands weakened. Before each finer band is
// added, the range mask decides per pixel whether the weakened sum or the plain level goes on.
void smoothLuma(cv::Mat& Y, const cv::Mat& skin, const SmoothingKernels& k, bool multi, int z) {
    cv::Mat G0, G1, G2, G3;
    gaussianBlur8(Y, G0, k.k0);
    if (multi) {
        // With z = 2 the second level keeps full size and the next two are half and quarter; with
        // z = 4 they are half, quarter and eighth. The kernels are divided by the same factors so
        // that they cover the same distance on the face.
        if (z == 2) {
            gaussianBlur8(G0, G1, k.k1);
        } else {
            cv::resize(G0, G1, cv::Size(), 0.5, 0.5, cv::INTER_LINEAR);
            gaussianBlur8(G1, G1, k.k1 / 2);
        }
        cv::resize(G1, G2, cv::Size(), 0.5, 0.5, cv::INTER_LINEAR);
        gaussianBlur8(G2, G2, k.k2 / z);
        cv::resize(G2, G3, cv::Size(), 0.5, 0.5, cv::INTER_LINEAR);
        gaussianBlur8(G3, G3, k.k3 / (2 * z));
    } else {
        gaussianBlur8(G0, G1, k.k1);
        gaussianBlur8(G1, G2, k.k2);
        gaussianBlur8(G2, G3, k.k3);
    }

    // Each band has to be taken before its finer level is shrunk. The shrunk levels are used again
    // below: G0 then has the size of D1, G1 that of D2 and G2 that of D3.
    const cv::Mat D0 = band(Y, G0);
    resizeTo(G0, G1.size());
    const cv::Mat D1 = band(G0, G1);
    resizeTo(G1, G2.size());
    const cv::Mat D2 = band(G1, G2);
    resizeTo(G2, G3.size());
    const cv::Mat D3 = band(G2, G3);

    // calcMinMax reads the mask as rows of mask.cols bytes without padding, so a mask with gaps is
    // copied first.
    cv::Mat mask = skin.isContinuous() ? skin : skin.clone();
    // Entry 0 stays unused, since the finest band is added back whole and needs no range.
    int low[4] = {0, 0, 0, 0}, high[4] = {0, 0, 0, 0};
    const cv::Mat* D[4] = {&D0, &D1, &D2, &D3};
    for (int j = 1; j <= 3; ++j)
        calcMinMax(*D[j], mask.data, mask.cols, mask.rows, 0.01f, &low[j], &high[j]);

    const int c = 3 * k.k0;
    float e1 = 0, e2 = 0, e3 = 0;
    // The range covers part of the amplitude found on the skin, plus a small margin round the
    // neutral 127. For low 107 and high 157 it runs from 122 - 8 = 114 to 12 + 129 = 141. Stronger
    // detail such as edges falls outside and is kept.
    const cv::Mat R1 = rangeMask(D1, 122 - int(float(127 - low[1]) * 0.4f),
                                 int(float(high[1] - 127) * 0.4f) + 129, c, D0.cols, &e1);
    const cv::Mat R2 = rangeMask(D2, 125 - int(float(127 - low[2]) * 0.3f),
                                 int(float(high[2] - 127) * 0.3f) + 129, c, D0.cols, &e2);
    const cv::Mat R3 = rangeMask(D3, 125 - int(float(127 - low[3]) * 0.2f),
                                 int(float(high[3] - 127) * 0.2f) + 129, c, D0.cols, &e3);

    resizeTo(G3, D3.size());
    // Starts from the coarsest level with half of its band, the first step of the rebuild.
    cv::Mat A = asFloat(G3) + (asFloat(D3) - 127.0f) * 0.5f;
    blendToward(A, R3, G2, e3);
    addBand(A, D2, 0.3f);
    blendToward(A, R2, G1, e2);
    addBand(A, D1, 0.35f);
    blendToward(A, R1, G0, e1);
    // Weight 1 keeps the finest detail. On the full-size path a pixel outside R1 is G0 plus Y - G0
    // here, so it returns to its old value unless the band was saturated.
    addBand(A, D0, 1.0f);
    for (int y = 0; y < Y.rows; ++y) {
        const float* a = A.ptr<float>(y);
        uint8_t* out = Y.ptr<uint8_t>(y);
        for (int x = 0; x < Y.cols; ++x) {
            const float v = a[x];
            out[x] = uint8_t(v <= 0.0f ? 0 : (v >= 255.0f ? 255 : int(v)));
        }
    }
}

void smoothColour(cv::Mat& Cr, cv::Mat& Cb, const SmoothingKernels& k, const SmoothingPath& p) {
    const cv::Size full = Cr.size();
    const float u = p.colourScale;
    // The reduced planes save work on the wide filters; the kernel sizes below carry the same
    // factor u, so the filtered distance stays alike.
    if (u != 1.0f) {
        cv::resize(Cr, Cr, cv::Size(), u, u, cv::INTER_LINEAR);
        cv::resize(Cb, Cb, cv::Size(), u, u, cv::INTER_LINEAR);
    }
    const int c1 = int(float(k.k1) * 1.8f * u) | 1;
    const int c2 = int(float(k.k2) * 1.8f * u) | 1;
    const int c3 = int(float(k.k3) * 1.8f * u) | 1;
    colourBand(Cr, c1, c2, c3);
    colourBand(Cb, c1, c2, c3);
    if (u != 1.0f) {
        // Resized to the stored size rather than by 1 / u, because rounding could miss it by a
        // pixel and the planes must match the brightness for merging.
        cv::resize(Cr, Cr, full, 0, 0, cv::INTER_LINEAR);
        cv::resize(Cb, Cb, full, 0, 0, cv::INTER_LINEAR);
    }
}

void paintMaskPreview(uint8_t* image, int width, int height, int stride, int bpp,
                      std::vector<uint8_t>& whole, const cv::Mat& faceMask, const cv::Rect& roi,
                      bool last) {
    // `whole` gathers the masks over several calls, so the caller has to pass the same vector for
    // each face. The region must lie inside the image, as the writes are not checked against its
    // borders.
    if (whole.empty()) whole.assign(size_t(width) * size_t(height), 0);
    for (int y = 0; y < faceMask.rows; ++y) {
        const uint8_t* m = faceMask.ptr<uint8_t>(y);
        uint8_t* w = whole.data() + size_t(roi.y + y) * size_t(width) + size_t(roi.x);
        // Zeros are skipped so that a face does not erase the mask of an overlapping one painted
        // earlier.
        for (int x = 0; x < faceMask.cols; ++x)
            if (m[x]) w[x] = m[x];
    }
    if (!last) return;
    for (int y = 0; y < height; ++y) {
        uint8_t* p = image + size_t(y) * size_t(stride);
        const uint8_t* w = whole.data() + size_t(y) * size_t(width);
        // Pixels outside the painted masks turn black; a value of 200 under a mask of 128 becomes
        // 100.
        for (int x = 0; x < width; ++x, p += bpp)
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(p[c] * w[x] / 255);
    }
}

}  // namespace retouch

// Smooths one face after another and blends each result into face.image by mask and strength.
// Returns 0 for 16-bit data and when a face has no mask, though the remaining faces are still
// processed; having no faces counts as success.
int doSkinSmoothing(uint8_t* data, int width, int height, int stride, int is16bit, int isBGR,
                    int hasAlpha, RetouchPrecalc* profile, bool showMask, int strength,
                    DEBUGRETOUCHParam* debug, RetouchThreadParam* thread) {
    using namespace retouch;
    if (is16bit) return 0;
    if (!profile || profile->getFaceCount() == 0) return 1;
    const int bpp = hasAlpha ? 4 : 3;
    const int type = hasAlpha ? CV_8UC4 : CV_8UC3;
    const int forward = isBGR ? cv::COLOR_BGR2YCrCb : cv::COLOR_RGB2YCrCb;
    const int backward = isBGR ? cv::COLOR_YCrCb2BGR : cv::COLOR_YCrCb2RGB;
    // Folds the mask's 255 and the percentage into one factor: strength 100 with mask 255 gives a
    // blend weight of 1, strength 50 gives one half.
    const float b = float(strength) / 25500.0f;
    int result = 1;
    std::vector<uint8_t> preview;
    const std::vector<int> faces = stageFaces(profile, thread);
    for (int i : faces) {
        Profiler profiler("doSkinSmoothing internal", true);
        StageFace face;
        const FaceStatus status =
            readStageFace(profile, i, data, width, height, stride, type, thread, &face);
        if (status == FaceStatus::NoMask) result = 0;
        if (status != FaceStatus::Ready) continue;
        profiler.clockTick("skinmask");
        const cv::Mat F = faceMaskAtImageSize(face);
        if (showMask) {
            if (!thread)
                paintMaskPreview(data, width, height, stride, bpp, preview, F, face.roi,
                                 i == profile->getFaceCount() - 1);
            continue;
        }
        cv::Mat& P = face.image;
        // W shares P's pixels until it is resized. The colour conversion writes to another matrix,
        // so P still holds the original for the blend at the end.
        cv::Mat W = P;
        float s = 1.0f;
        if (debug && debug->maxSize > 0 && debug->maxSize < P.cols && debug->maxSize < P.rows) {
            s = float(debug->maxSize) / float(P.cols);
            cv::resize(P, W, cv::Size(), s, s, cv::INTER_LINEAR);
        }
        // The working scale enters the kernel sizes so that a reduced copy is smoothed over the
        // same part of the face.
        const SmoothingKernels k = smoothingKernels(face.scale, s);
        cv::Mat ycrcb;
        cv::cvtColor(W, ycrcb, forward);
        std::vector<cv::Mat> planes;
        cv::split(ycrcb, planes);
        profiler.clockTick("cvtColor");
        const SmoothingPath path = smoothingPath(P.cols, planes[1].cols, debug);
        smoothLuma(planes[0], face.small, k, path.multiResolution, path.z);
        profiler.clockTick("final Y");
        smoothColour(planes[1], planes[2], k, path);
        profiler.clockTick("CbCr");
        cv::Mat Q;
        cv::merge(planes, ycrcb);
        cv::cvtColor(ycrcb, Q, backward);
        if (Q.size() != P.size()) cv::resize(Q, Q, P.size(), 0, 0, cv::INTER_CUBIC);
        profiler.clockTick("convert-resize");
        for (int y = 0; y < P.rows; ++y) {
            uint8_t* p = P.ptr<uint8_t>(y);
            const uint8_t* q = Q.ptr<uint8_t>(y);
            const uint8_t* m = F.ptr<uint8_t>(y);
            // The result has three channels while the picture may have four, hence the two step
            // widths; a fourth byte is left as it was.
            for (int x = 0; x < P.cols; ++x, p += bpp, q += 3) {
                if (!m[x]) continue;
                // With strength 100 and a mask of 128, t is about 0.502, and a smoothed 180 over
                // an original 200 gives 189 after truncation.
                const float t = float(m[x]) * b;
                for (int c = 0; c < 3; ++c)
                    p[c] = uint8_t(clip(int(t * float(q[c]) + (1.0f - t) * float(p[c]))));
            }
        }
        profiler.clockTick("final convert");
    }
    return result;
}
