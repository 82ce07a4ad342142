/*
 * Builds tone curves for density, channel deltas, gamma and contrast and applies them in place to
 * packed 8- or 16-bit pixels, followed by a saturation step. Each curve is an array of samples at
 * x = 0, 0.01, ..., 1 that is read with linear interpolation. dp2_apply has dp2_fill_luts256 chain
 * the active curves into one 256-entry table per colour, so the curve work is done once per image.
 * Saturation mixes the channels, so it cannot use such tables and runs on their result.
 */
#include "density_balance.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

const double dp2_contrast_k[37] = {
    0,         -0.008643, -0.016381, -0.023799, -0.030635, -0.037531, -0.041554, -0.044070,
    -0.044055, -0.045128, -0.046065, -0.048841, -0.050922, -0.052573, -0.052472, -0.051201,
    -0.050306, -0.050197, -0.050364, -0.049760, -0.047779, -0.046300, -0.043877, -0.041973,
    -0.038974, -0.037379, -0.035028, -0.032334, -0.028256, -0.024125, -0.020900, -0.018116,
    -0.015859, -0.012241, -0.007325, -0.001024, 0.005296};

// Lift that positive contrast adds at samples 57 to 99, scaled by F.
const double dp2_contrast_q[43] = {
    0.013713,    0.019915581, 0.026539163, 0.033684744, 0.040004326, 0.045506907, 0.049567488,
    0.05415607,  0.059072651, 0.064033233, 0.068475814, 0.071579395, 0.074753977, 0.077489558,
    0.07989514,  0.081320721, 0.082299302, 0.083193884, 0.084094465, 0.085497047, 0.086489628,
    0.086695209, 0.085054791, 0.083448372, 0.082204953, 0.081872535, 0.081048116, 0.079788698,
    0.078562279, 0.07778286,  0.077504442, 0.076315023, 0.073860605, 0.069590186, 0.064440767,
    0.059234349, 0.05372093,  0.046046512, 0.038372093, 0.030697674, 0.023023256, 0.015348837,
    0.0076744186};

namespace {

const int kLast = DP2_CURVE_SAMPLES - 1;  // sample at x = 1

inline int clamp100(int v) {
    return v < -100 ? -100 : v > 100 ? 100 : v;
}

// Position (0..1) where an increasing curve reaches y, interpolating between samples.
double inverseAt(const double* curve, double y) {
    if (y <= curve[0]) return 0.0;
    if (y >= curve[kLast]) return 1.0;
    for (int j = 0; j < kLast; ++j) {
        if (y <= curve[j + 1]) {
            double span = curve[j + 1] - curve[j];
            double f = span > 0 ? (y - curve[j]) / span : 0.0;
            return (j + f) / 100.0;
        }
    }
    return 1.0;
}

// Straight line from the value before sample n to 1 at x = 1, written from sample n on.
void lineToWhite(double* curve, int n) {
    // Needs n >= 1. Sample n repeats the value before it: with n = 80 and curve[79] = 0.82, sample
    // 80 is 0.82, sample 90 is 0.91 and sample 100 is 1.
    double o = curve[n - 1];
    for (int i = n; i < kLast; ++i) curve[i] = o + (1.0 - o) / (1.0 - n / 100.0) * (i - n) / 100.0;
    curve[kLast] = 1.0;
}

// Brightening curve in three parts: a toe up to sample K, the identity lifted by s up to P, and a
// shoulder to white. For J = 50, K is 28, P is 53 and s is 0.2, so sample 40 becomes 0.60.
void positiveDeltaCurve(int J, double* curve) {
    DP2DeltaParams p = dp2_delta_params(J);
    const double O = p.K / 100.0, N = p.s + O, s = p.s;
    for (int i = 0; i < p.K && i <= kLast; ++i) {
        double x = i / 100.0;
        // Both toes reach O + s at x = O, where the middle part begins. The parabola used above J
        // = 40 also arrives with slope 1, so it joins without a kink.
        curve[i] = J <= 40 ? (N / O) * x : (2 * s / O + 1) * x - (s / (O * O)) * x * x;
    }
    for (int i = p.K; i < p.P && i <= kLast; ++i) curve[i] = i / 100.0 + s;
    if (p.P > 98) {
        // No last segment: the middle one runs to the end (only the unlifted rows, J 0 and 1).
        for (int i = p.P; i <= kLast; ++i) curve[i] = i / 100.0 + s;
        return;
    }
    // The shoulder solves x = R y^2 + B y + C for y. The coefficients make it leave (P / 100, Q)
    // with slope 1 and end at (1, 1). For J = 50, Q is 0.73 and x = 0.80 gives about 0.911.
    const double Q = s + p.P / 100.0;
    const double R = s / ((1 - Q) * (1 - Q));
    const double B = 1 - 2 * Q * R;
    const double C = 1 - R - B;
    int i = p.P;
    if (R != 0) {
        for (; i <= kLast; ++i) {
            double x = i / 100.0;
            double D = B * B - 4 * R * (C - x);
            if (D < 0) break;
            curve[i] = (std::sqrt(D) - B) / (2 * R);
        }
    }
    if (i <= kLast) lineToWhite(curve, i);
    curve[kLast] = 1.0;  // both forms end at (1, 1); keep white exact
}

}  // namespace

DP2DeltaParams dp2_delta_params(int J) {
    switch (J) {
        case 0:
        case 1:
            return {0, 100, 0.0};
        case 2:
            return {25, 79, 0.0078};
        case 3:
            return {17, 88, 0.0078};
        case 4:
            return {28, 74, 0.0157};
        case 5:
            return {22, 81, 0.0157};
        case 6:
            return {28, 73, 0.025};
        case 7:
            return {28, 77, 0.025};
        case 9:
            return {28, 65, 0.036};
        case 10:
            return {28, 69, 0.04};
        default:
            // Serves J = 8 and J from 11 up. The division drops the fraction: J = 8 gives 2944 /
            // 80 = 36, so P is 69. At J = 100, P is 33, still above K.
            return {28, (3200 - 32 * J) / 80 + 33, 0.004 * J};
    }
}

double dp2_curve_lookup(const double* curve, double v) {
    double u = 100.0 * v;
    // The negated test also catches NaN, which must not reach the integer conversion.
    if (!(u > 0.0)) return curve[0];
    if (u >= kLast) return curve[kLast];
    int k = static_cast<int>(std::floor(u));
    return (k + 1 - u) * curve[k] + (u - k) * curve[k + 1];
}

void dp2_delta_curve(int delta, double* curve) {
    // Deltas beyond +-100 would put the last segment before the first.
    int J = std::abs(clamp100(delta));
    if (delta >= 0) {
        positiveDeltaCurve(J, curve);
        return;
    }
    double positive[DP2_CURVE_SAMPLES];
    positiveDeltaCurve(J, positive);
    DP2DeltaParams p = dp2_delta_params(J);
    const double O = p.K / 100.0, N = p.s + O, s = p.s;
    if (J > 40) {
        // Strong darkening samples the inverse of the brightening curve: for -50, that curve maps
        // 0.40 to 0.60, so sample 60 becomes 0.40.
        for (int i = 0; i <= kLast; ++i) curve[i] = inverseAt(positive, i / 100.0);
        return;
    }
    int i = 0;
    // Input and output swap roles against the positive curve, so the parts now end at N and P /
    // 100 + s. For delta -20, s is 0.08 and sample 50 becomes 0.5 - 0.0784 = 0.4216.
    for (; i <= kLast && i < N * 100.0; ++i) curve[i] = (O / N) * (i / 100.0);
    for (; i <= kLast && i <= (p.P / 100.0 + s) * 100.0; ++i) curve[i] = i / 100.0 - 0.98 * s;
    // Taken for delta -1, where K = 0, P = 100 and s = 0 let the middle loop fill the whole curve.
    if (i > kLast) return;
    int n = i;
    // The line has to be in place first, because the next loop mixes 40 percent of it with 60
    // percent of the inverse.
    lineToWhite(curve, n);
    for (; i <= kLast; ++i) curve[i] = 0.4 * curve[i] + 0.6 * inverseAt(positive, i / 100.0);
}

// The middle line has slope t and turns around x = 0.37, which it leaves unchanged. At contrast
// -100 the slope is 0 and the whole curve lies at 0.37.
void dp2_contrast_curve(int contrast, double* curve) {
    const int c = clamp100(contrast);
    const double t = 1 + c / 100.0;
    if (c > 0) {
        double C = t < 1.4 ? (t - 1) * 0.8 / 0.4 + 0.2 : 1.0;
        double I = t * C / 1.5;
        for (int i = 0; i <= 36; ++i) curve[i] = i / 100.0 + I * dp2_contrast_k[i];
        for (int i = 37; i <= 56; ++i) curve[i] = (1 - t) * 0.37 + t * (i / 100.0);
        double v = (1 - t) * 0.37 + 0.57 * t;
        double E = (1 - v) / 0.43;
        if (t > 1.6) C = 1 - (t - 1.6) * 0.5 / 0.4;
        double F = t * C / 1.5;
        for (int i = 57; i <= kLast; ++i) {
            double q = i - 57 < 43 ? dp2_contrast_q[i - 57] : 0.0;  // the lift ends at x = 1
            curve[i] = v + E * (i / 100.0 - 0.57) + F * q;
        }
        curve[kLast] = 1.0;  // v + E x 0.43, without rounding
        return;
    }
    // Raised black level: 0 down to contrast -20, about 0.069 at -50 and 0.37 at -100.
    double u = t < 0.8 ? (0.8 - t) * 0.5 * 0.37 / 0.8 : 0.0;
    if (t < 0.25) u = (0.25 - t) * 0.243 * 4 + 0.127;
    // D and a make the toe start at u and meet the middle line at x = 0.37 with the same value and
    // slope.
    double D = ((t - 1) * 0.37 + u) / 0.1369;
    double a = t - 2 * D * 0.37;
    for (int i = 0; i <= 36; ++i) {
        double x = i / 100.0;
        curve[i] = u + a * x + D * x * x;
    }
    for (int i = 37; i <= 76; ++i) curve[i] = (1 - t) * 0.37 + t * (i / 100.0);
    double v = (1 - t) * 0.37 + 0.77 * t;
    curve[77] = v;
    // Level of white at x = 1: 0.95 at contrast -20, 0.8 at -50 and 0.37 at -100.
    double h = t < 0.25  ? 0.37 + 0.92 * t
               : t < 0.5 ? 0.6 + (t - 0.25) * 0.8
               : t < 0.8 ? 0.8 + (t - 0.5) * 0.15 / 0.3
                         : 0.95 + (t - 0.8) * 0.05 / 0.2;
    // The shoulder takes the value v with slope t at x = 0.78 and ends at h.
    double w = (t + v - 0.78 * t - h) / -0.0484;
    double b = t - 1.56 * w;
    double e = h - w - t + 1.56 * w;
    for (int i = 78; i <= kLast; ++i) {
        double x = i / 100.0;
        curve[i] = e + b * x + w * x * x;
    }
}

// The curves act in the order channel, gamma, contrast, each reading the previous result. With
// none active the tables are filled with the identity directly, which avoids rounding.
void dp2_fill_luts256(DP2Param param, unsigned char* lutR, unsigned char* lutG, unsigned char* lutB,
                      bool linear) {
    unsigned char* luts[3] = {lutR, lutG, lutB};
    // Density is subtracted, so raising it darkens all three channels: a delta of 30 with density
    // 10 gives 20. A delta of 80 with density -60 would give 140 and is held at 100.
    const int deltas[3] = {clamp100(param.iDeltaR - param.iDensity),
                           clamp100(param.iDeltaG - param.iDensity),
                           clamp100(param.iDeltaB - param.iDensity)};
    double channel[3][DP2_CURVE_SAMPLES];
    bool hasChannel[3];
    bool any = false;
    for (int k = 0; k < 3; ++k) {
        hasChannel[k] = deltas[k] != 0;
        if (!hasChannel[k]) continue;
        any = true;
        if (linear) {
            // Two straight lines that meet at x = 0.75. For delta -20, t is 0.8: sample 50 is
            // 0.40, sample 75 is 0.60 and sample 90 is 0.84.
            float t = 1.0f + static_cast<float>(deltas[k]) / 100.0f;
            for (int i = 0; i <= kLast; ++i)
                channel[k][i] =
                    i <= 74 ? t * i / 100.0 : 0.75 * t + (1 - 0.75 * t) * 4 * (i - 75) / 100.0;
            channel[k][kLast] = 1.0;  // the formula's value at x = 1, without rounding
        } else {
            dp2_delta_curve(deltas[k], channel[k]);
        }
    }
    double gamma[DP2_CURVE_SAMPLES];
    const bool hasGamma = param.fGamma != 1.0f;
    if (hasGamma) {
        any = true;
        for (int i = 0; i <= kLast; ++i) gamma[i] = std::pow(i / 100.0, param.fGamma);
    }
    double contrast[DP2_CURVE_SAMPLES];
    const bool hasContrast = param.iContrast != 0;
    if (hasContrast) {
        any = true;
        dp2_contrast_curve(param.iContrast, contrast);
    }
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 256; ++i) {
            if (!any) {
                luts[k][i] = static_cast<unsigned char>(i);
                continue;
            }
            double x = i / 255.0;
            double v = hasChannel[k] ? dp2_curve_lookup(channel[k], x) : x;
            if (hasGamma) v = dp2_curve_lookup(gamma, v);
            if (hasContrast) v = dp2_curve_lookup(contrast, v);
            v *= 255.0;
            // NaN (a NaN gamma) gives 0.
            luts[k][i] = static_cast<unsigned char>(v > 255.0 ? 255.0 : v > 0.0 ? v : 0.0);
        }
    }
}

namespace {

inline int readSample(const unsigned char* p, bool is16) {
    return is16 ? (p[0] | p[1] << 8) : p[0];
}

inline void writeSample(unsigned char* p, bool is16, int v) {
    if (is16) {
        p[0] = static_cast<unsigned char>(v & 0xFF);
        p[1] = static_cast<unsigned char>(v >> 8);
    } else {
        p[0] = static_cast<unsigned char>(v);
    }
}

// NaN and values up to 0 give 0, and values from full upwards give full, so the conversion stays
// in range.
inline int toSample(float v, float full) {
    float scaled = v * full;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= full) return static_cast<int>(full);
    return static_cast<int>(std::floor(scaled));
}

}  // namespace

// stride is in bytes, and the fourth sample of pixels with alpha is left as it is.
void dp2_apply(DP2Param param, unsigned char* pixels, int width, int height, int stride,
               int is16bit, int hasAlpha, int isBGR, bool linear) {
    if (!pixels || width <= 0 || height <= 0) return;
    const bool is16 = is16bit != 0;
    const int samples = hasAlpha ? 4 : 3;
    const int sampleBytes = is16 ? 2 : 1;
    const int pixelBytes = samples * sampleBytes;
    const bool curves = param.iDensity != 0 || param.iDeltaR != 0 || param.iDeltaG != 0 ||
                        param.iDeltaB != 0 || param.iContrast != 0 || param.fGamma != 1.0f;
    if (curves) {
        unsigned char lutR[256], lutG[256], lutB[256];
        dp2_fill_luts256(param, lutR, lutG, lutB, linear);
        // Tables in memory order, so index c fits the c-th sample of a pixel; in BGR data the
        // first is blue.
        const unsigned char* order[3] = {isBGR ? lutB : lutR, lutG, isBGR ? lutR : lutB};
        for (int y = 0; y < height; ++y) {
            unsigned char* row = pixels + static_cast<ptrdiff_t>(y) * stride;
            for (int x = 0; x < width; ++x) {
                unsigned char* px = row + static_cast<ptrdiff_t>(x) * pixelBytes;
                for (int c = 0; c < 3; ++c) {
                    unsigned char* s = px + c * sampleBytes;
                    if (is16) {
                        // The high byte alone selects the entry and the low byte becomes 0: 0x8034
                        // is replaced by entry 0x80 times 256. A channel holds at most 256
                        // distinct values afterwards.
                        writeSample(s, true, order[c][s[1]] << 8);
                    } else {
                        s[0] = order[c][s[0]];
                    }
                }
            }
        }
    }
    if (param.iSaturation == 0) return;
    const double fullD = is16 ? 65535.0 : 255.0;
    const float full = static_cast<float>(fullD);
    const float s = 1.0f + static_cast<float>(param.iSaturation) / 100.0f;
    const float yOffset = 16.0f / 255.0f, cOffset = 128.0f / 255.0f;
    const int r = isBGR ? 2 : 0, b = isBGR ? 0 : 2;
    for (int y = 0; y < height; ++y) {
        unsigned char* row = pixels + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            unsigned char* px = row + static_cast<ptrdiff_t>(x) * pixelBytes;
            float R = static_cast<float>(readSample(px + r * sampleBytes, is16) / fullD);
            float G = static_cast<float>(readSample(px + sampleBytes, is16) / fullD);
            float B = static_cast<float>(readSample(px + b * sampleBytes, is16) / fullD);
            float Ys = 0.257f * R + 0.504f * G + 0.098f * B + yOffset;
            // Only the colour differences are scaled, not Ys. Their weights sum to 0, so a grey
            // pixel stays grey at any s, and a saturation of -100 makes s zero and turns every
            // pixel grey.
            float Crs = s * (0.439f * R - 0.368f * G - 0.071f * B) + cOffset;
            float Cbs = s * (-0.148f * R - 0.291f * G + 0.439f * B) + cOffset;
            float Y = 1.164f * (Ys - yOffset);
            float Cr = Crs - cOffset;
            float Cb = Cbs - cOffset;
            float R2 = Y + 1.596f * Cr;
            float G2 = Y - 0.392f * Cb - 0.813f * Cr;
            float B2 = Y + 2.017f * Cb;
            writeSample(px + r * sampleBytes, is16, toSample(R2, full));
            writeSample(px + sampleBytes, is16, toSample(G2, full));
            writeSample(px + b * sampleBytes, is16, toSample(B2, full));
        }
    }
}
