#version 330 core
// Dynamic tone correction: global and local tone curves (gain, offset per knot and channel,
// strength already folded in) fused by a 16 x 16 weight map.

in vec2 textureCoordinate;
out vec4 fragColor;

uniform sampler2D inputImageTexture;
uniform sampler2DRect globalTransform;  // 64 x 1: texel 5 + 6 knot + 2 channel + (0 gain, 1 offset)
uniform sampler2DRect localTransform;   // 512 x 16: texel 40 + 27 column + 3 knot + channel
uniform sampler2DRect fusionTransform;  // 256 x 1: texel 16 row + column
uniform float divider;
uniform int displayMode;
uniform float whiteBalance;
uniform int orientation;

vec2 globalPair(int knot, int ch) {
    int t = 5 + 6 * knot + 2 * ch;
    return vec2(texelFetch(globalTransform, ivec2(t, 0)).r,
                texelFetch(globalTransform, ivec2(t + 1, 0)).r);
}

vec2 localPair(int row, int column, int knot, int ch) {
    return texelFetch(localTransform, ivec2(40 + 27 * column + 3 * knot + ch, row)).rg;
}

float fusionAt(int row, int column) {
    return texelFetch(fusionTransform, ivec2(16 * row + column, 0)).r;
}

float curveOf(vec2 lo, vec2 hi, float w0, float w1, float c) {
    vec2 p = w0 * lo + w1 * hi;
    return p.x * c + p.y;
}

void main() {
    vec4 c = texture(inputImageTexture, textureCoordinate);
    vec2 uv = textureCoordinate;

    bool original = false;
    if (orientation == 90)
        original = 1.0 - uv.y < divider;
    else if (orientation == 180)
        original = 1.0 - uv.x < divider;
    else if (orientation == 270)
        original = uv.y > divider;
    else
        original = uv.x < divider;
    if (original) {
        fragColor = c;
        return;
    }

    vec2 g = clamp(uv, 0.0, 1.0) * (15.0 - 1e-7);
    int row = min(int(floor(g.y)), 14);
    int column = min(int(floor(g.x)), 14);
    float fy = g.y - float(row);
    float fx = g.x - float(column);
    float w00 = (1.0 - fy) * (1.0 - fx);
    float w01 = (1.0 - fy) * fx;
    float w10 = fy * (1.0 - fx);
    float w11 = fy * fx;

    vec3 globalValue;
    vec3 localValue;
    for (int ch = 0; ch < 3; ++ch) {
        float z = clamp(c[ch], 0.0, 1.0) * (8.0 - 1e-7);
        int i = min(int(floor(z)), 7);
        float k0 = float(i + 1) - z;
        float k1 = z - float(i);
        globalValue[ch] = curveOf(globalPair(i, ch), globalPair(i + 1, ch), k0, k1, c[ch]);
        localValue[ch] =
            w00 * curveOf(localPair(row, column, i, ch), localPair(row, column, i + 1, ch), k0, k1, c[ch]) +
            w01 * curveOf(localPair(row, column + 1, i, ch), localPair(row, column + 1, i + 1, ch), k0, k1, c[ch]) +
            w10 * curveOf(localPair(row + 1, column, i, ch), localPair(row + 1, column, i + 1, ch), k0, k1, c[ch]) +
            w11 * curveOf(localPair(row + 1, column + 1, i, ch), localPair(row + 1, column + 1, i + 1, ch), k0, k1, c[ch]);
    }
    float fusion = w00 * fusionAt(row, column) + w01 * fusionAt(row, column + 1) +
                   w10 * fusionAt(row + 1, column) + w11 * fusionAt(row + 1, column + 1);

    if (displayMode == 1) {
        fragColor = vec4(clamp(globalValue, 0.0, 1.0), c.a);
    } else if (displayMode == 2) {
        fragColor = vec4(clamp(localValue, 0.0, 1.0), c.a);
    } else if (displayMode == 3) {
        fragColor = vec4(vec3(fusion), c.a);
    } else if (displayMode == 4) {
        vec3 value = clamp(globalValue, 0.0, 1.0);
        float z = uv.x * (8.0 - 1e-7);
        int i = min(int(floor(z)), 7);
        float k0 = float(i + 1) - z;
        float k1 = z - float(i);
        for (int ch = 0; ch < 3; ++ch) {
            float curve = curveOf(globalPair(i, ch), globalPair(i + 1, ch), k0, k1, uv.x);
            if (abs(uv.y - (1.0 - curve)) < 0.001) {
                value = vec3(0.0);
                value[ch] = 1.0;
            }
        }
        if (abs(uv.y - (1.0 - uv.x)) < 0.001)
            value = vec3(1.0);
        fragColor = vec4(value, c.a);
    } else {
        vec3 r = clamp(mix(globalValue, localValue, fusion), 0.0, 1.0);
        // The small constant keeps black pixels black.
        float exposure = (r.r + r.g + r.b) / (c.r + c.g + c.b + 1.0 / 255.0);
        vec3 outColor = clamp(c.rgb * exposure * (1.0 - whiteBalance) + whiteBalance * r, 0.0, 1.0);
        fragColor = vec4(outColor, c.a);
    }
}
