/*
 * Converts between slider positions and the float geometry of a layer mask. Going out, the radial
 * branch turns shape and size into a width and height, and the linear branch turns size into a
 * height scaled by the centre's distance from an edge. Coming back, non-finite fields are replaced
 * first, the mask's type picks the branch, and the results other than the angle are rounded by one
 * shared rule. Nothing here keeps state.
 */
#include "GraduatedFilter.h"

#include <cmath>

namespace GraduatedFilter {

LMVMask defaultMask() {
    LMVMask mask{};
    mask.type = 0;
    mask.centerX = 0.5f;
    mask.centerY = 0.5f;
    mask.feather = 0.5f;
    return mask;
}

float scaleLinearly(float a, float b, float c, float d, float v) {
    const float difference = v - a;
    const float product = difference * (d - b);
    const float quotient = product / (c - a);
    return quotient + b;
}

void fillParamsMaskFromUI(LMVMask* mask, int position, bool radial, int shape, int size,
                          int feather, int rotation, float centerX, float centerY, int blend) {
    mask->centerX = centerX;
    mask->centerY = centerY;
    // Blend runs opposite to transparency: blend 100 stores 0, blend 30 stores 0.7 and blend 0
    // stores 1.
    mask->transparency = static_cast<float>(blend) / -100.0f + 1.0f;
    mask->radius = 0.0f;
    if (radial) {
        mask->type = 2;
        mask->invert = position == 2;
        // Shape becomes the ratio of width to height: 100 gives 10, 0 gives 1, -50 gives 0.55 and
        // -100 gives 0.1.
        const float k = shape >= 0 ? 9.0f : -0.9f;
        const float h = static_cast<float>(std::abs(shape)) * k / 100.0f + 1.0f;
        const float s = static_cast<float>(size) * 1.9f / 200.0f + 0.1f;
        const float hh1 = h * h + 1.0f;
        // Dividing by sqrt(h * h + 1) makes the diagonal of width and height equal s, so size and
        // shape can be read back independently.
        const float g =
            static_cast<float>(static_cast<double>(s) / std::sqrt(static_cast<double>(hh1)));
        mask->width = h * g;
        mask->height = g;
    } else {
        mask->width = 0.0f;
        mask->invert = false;
        const float r = static_cast<float>(200 - size);
        float e;
        if (position == 1) {
            mask->type = 3;
            e = 1.0f - centerY;
        } else {
            mask->type = 4;
            e = centerY;
        }
        // Amounts to e * size / 200: centerY 0.5 with size 100 gives 0.25.
        mask->height = (0.0f - e) * r / 200.0f + e;
    }
    mask->feather = static_cast<float>(feather) / 100.0f;
    mask->angle = static_cast<float>(rotation);
}

int roundHalfUp(float x) {
    if (x >= 0.0f) return static_cast<int>(x + 0.5f);
    // For -2.5, below is -3 and the second term is 1, giving -2. Casting x + 0.5 directly would
    // turn -2.6 into -2, because casts truncate towards zero.
    const int below = static_cast<int>(x - 1.0f);
    return below + static_cast<int>(x - static_cast<float>(below) + 0.5f);
}

Controls controlsFromMask(const LMVMask& stored) {
    const LMVMask fallback = defaultMask();
    LMVMask mask = stored;
    // Runs before the arithmetic because casting NaN or infinity to int is undefined.
    auto finite = [](float& field, float value) {
        if (!std::isfinite(field)) field = value;
    };
    finite(mask.centerX, fallback.centerX);
    finite(mask.centerY, fallback.centerY);
    finite(mask.width, fallback.width);
    finite(mask.height, fallback.height);
    finite(mask.feather, fallback.feather);
    finite(mask.angle, fallback.angle);
    finite(mask.transparency, fallback.transparency);

    Controls c;
    c.radial = mask.type == 2;
    c.feather = roundHalfUp(mask.feather * 100.0f);
    c.rotation = static_cast<int>(mask.angle);
    c.blend = roundHalfUp(scaleLinearly(1.0f, 0.0f, 0.0f, 100.0f, mask.transparency));
    c.centerX = mask.centerX;
    c.centerY = mask.centerY;
    float size;
    float shape;
    if (c.radial) {
        size = scaleLinearly(0.1f, 0.0f, 2.0f, 200.0f,
                             std::sqrt(mask.width * mask.width + mask.height * mask.height));
        float ratio = 1.0f;
        // A side of zero gives no usable ratio, so such a mask reads as shape 0.
        if (mask.height > 0.0f && mask.width > 0.0f) ratio = mask.width / mask.height;
        if (ratio > 1.0f)
            shape = scaleLinearly(1.0f, 0.0f, 10.0f, 100.0f, ratio);
        else
            shape = -scaleLinearly(0.1f, 100.0f, 1.0f, 0.0f, ratio);
    } else {
        shape = 0.0f;
        float d;
        float e;
        if (mask.type == 3) {
            d = e = 1.0f - mask.centerY;
        } else {
            d = 1.0f;
            e = mask.centerY;
        }
        // With e at 0 the stored height is 0 for every size, so the size cannot be recovered, and
        // scaleLinearly would divide by d.
        if (mask.type == 3 && std::abs(d) < 1e-6f)
            size = 100.0f;
        else
            size = 200.0f - scaleLinearly(0.0f, 0.0f, d, 200.0f, e - mask.height);
    }
    c.size = roundHalfUp(size);
    c.shape = roundHalfUp(shape);
    return c;
}

}  // namespace GraduatedFilter
