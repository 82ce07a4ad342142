#include "RawWhiteBalance.h"

#include <algorithm>
#include <cmath>

namespace rawwb {

namespace {

using Xy = std::array<double, 2>;

// Cubic approximations of the Planckian locus in xy (1667 K … 25000 K).
Xy planckian(double t) {
    const double t2 = t * t, t3 = t2 * t;
    const double x = t <= 4000 ? -0.2661239e9 / t3 - 0.2343589e6 / t2 + 0.8776956e3 / t + 0.179910
                               : -3.0258469e9 / t3 + 2.1070379e6 / t2 + 0.2226347e3 / t + 0.240390;
    const double x2 = x * x, x3 = x2 * x;
    double y;
    if (t <= 2222)
        y = -1.1063814 * x3 - 1.34811020 * x2 + 2.18555832 * x - 0.20219683;
    else if (t <= 4000)
        y = -0.9549476 * x3 - 1.37418593 * x2 + 2.09137015 * x - 0.16748867;
    else
        y = 3.0817580 * x3 - 5.87338670 * x2 + 3.75112997 * x - 0.37001483;
    return {x, y};
}

// The CIE daylight locus (4000 K … 25000 K).
Xy daylight(double t) {
    const double t2 = t * t, t3 = t2 * t;
    const double x = t <= 7000 ? 0.244063 + 0.09911e3 / t + 2.9678e6 / t2 - 4.6070e9 / t3
                               : 0.237040 + 0.24748e3 / t + 1.9018e6 / t2 - 2.0064e9 / t3;
    return {x, -3.0 * x * x + 2.87 * x - 0.275};
}

Xy locus(double t) {
    if (t <= 4000) return planckian(t);
    if (t >= 5000) return daylight(t);
    const double w = (t - 4000) / 1000;
    const Xy a = planckian(t), b = daylight(t);
    return {a[0] + w * (b[0] - a[0]), a[1] + w * (b[1] - a[1])};
}

Xy toUv(const Xy& xy) {
    const double d = -2 * xy[0] + 12 * xy[1] + 3;
    return {4 * xy[0] / d, 6 * xy[1] / d};
}

Xy fromUv(const Xy& uv) {
    const double d = 2 * uv[0] - 8 * uv[1] + 4;
    return {3 * uv[0] / d, 2 * uv[1] / d};
}

// One tint unit moves the white point this far in CIE 1960 uv (±150 is ±0.045).
constexpr double kTintStep = 0.0003;

// XYZ to linear sRGB (D65): the camera matrix of a camera whose channels are sRGB.
constexpr float kSrgbFromXyz[3][3] = {{3.2404542f, -1.5371385f, -0.4985314f},
                                      {-0.9692660f, 1.8760108f, 0.0415560f},
                                      {0.0556434f, -0.2040259f, 1.0572252f}};

bool rowIsZero(const float row[3]) {
    return row[0] == 0 && row[1] == 0 && row[2] == 0;
}

}  // namespace

bool presetIlluminant(int mode, Illuminant* out) {
    Illuminant light{};
    switch (mode) {
        case Incandescent:
            light = {2850, 0};
            break;
        case Fluorescent:
            light = {3800, 10};
            break;
        case Sunny:
            light = {5500, 0};
            break;
        case Cloudy:
            light = {6500, 0};
            break;
        case Shady:
            light = {7500, 0};
            break;
        case Flash:
            light = {5800, 0};
            break;
        default:
            return false;
    }
    if (out) *out = light;
    return true;
}

std::array<double, 2> whitePoint(double temperature, double tint) {
    const double t = std::clamp(std::isfinite(temperature) ? temperature : 6500.0, 1500.0, 25000.0);
    const Xy uv = toUv(locus(t));
    // The locus's normal in uv, turned toward green (larger v).
    const double dt = std::max(1.0, t * 0.01);
    const Xy a = toUv(locus(std::max(1500.0, t - dt))), b = toUv(locus(std::min(25000.0, t + dt)));
    double nu = -(b[1] - a[1]), nv = b[0] - a[0];
    if (nv < 0) {
        nu = -nu;
        nv = -nv;
    }
    const double length = std::hypot(nu, nv);
    if (length > 0) {
        nu /= length;
        nv /= length;
    }
    // Positive tint compensates a greenish light: the white point lies on the green side.
    const double shift = (std::isfinite(tint) ? tint : 0.0) * kTintStep;
    return fromUv({uv[0] + shift * nu, uv[1] + shift * nv});
}

std::array<float, 4> multipliers(const float camXyz[4][3], int colors, double temperature,
                                 double tint) {
    const Xy xy = whitePoint(temperature, tint);
    const double xyz[3] = {xy[0] / xy[1], 1.0, (1.0 - xy[0] - xy[1]) / xy[1]};
    const bool known =
        camXyz && !(rowIsZero(camXyz[0]) && rowIsZero(camXyz[1]) && rowIsZero(camXyz[2]));
    const int rows = (known && colors == 4 && !rowIsZero(camXyz[3])) ? 4 : 3;
    double cam[4] = {0, 0, 0, 0};
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 3; ++c)
            cam[r] += double(known ? camXyz[r][c] : kSrgbFromXyz[r][c]) * xyz[c];
    std::array<float, 4> mul{1.f, 1.f, 1.f, 1.f};
    // A channel that would see no light keeps a multiplier of 1 rather than an infinite one.
    for (int r = 0; r < rows; ++r) mul[size_t(r)] = cam[r] > 1e-6 ? float(1.0 / cam[r]) : 1.f;
    const float green = mul[1] > 0 ? mul[1] : 1.f;
    for (float& m : mul) m /= green;
    if (rows == 3) mul[3] = mul[1];
    return mul;
}

}  // namespace rawwb
