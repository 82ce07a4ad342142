#!/usr/bin/env python3
"""Writes the built-in lookup tables of the look catalogue as 17-point cube files.

  sky/Sky.cube                deepens blue skies: bluish colours lose some red and green
  foliage/green/Green.cube    fresher foliage: green-dominant colours gain green saturation
  foliage/brown/Brown.cube    autumn foliage: green-dominant colours turn toward brown

  vibrancy/Vibrancy.cube             output vibrancy: saturation x (1 + 0.25 (1 - s)), where s is
                                     the colour's spread max - min; saturated colours change least
  skintone/DarkSkin.cube             skin hues (red > green > blue, hue below 50 degrees) lifted
                                     toward white by up to 12 %, weighted by how skin-like the hue is
  density/NeutralDensity.cube        one third of a stop darker: every channel x 0.8 in linear light
                                     (gamma 2.2), hue and saturation kept
  finishing/SaturationMinus.cube     saturation x 0.6 around the Rec. 709 luma
  finishing/SaturationPlus.cube      saturation x 1.4 around the luma
  finishing/TempMinus.cube           cooler: red x 0.92, blue x 1.08
  finishing/TempPlus.cube            warmer: red x 1.08, blue x 0.92
  finishing/TintMinus.cube           toward green: green x 1.06
  finishing/TintPlus.cube            toward magenta: green x 0.94
  finishing/VibranceMinus.cube       saturation x (1 - 0.35 (1 - s))
  finishing/VibrancePlus.cube        saturation x (1 + 0.35 (1 - s))
  splitcolor/WarmPlus.cube           warm highlights: red + 0.06 h, blue - 0.06 h, with
                                     h = clamp(2 (luma - 0.5)) the highlight weight
  splitcolor/WarmMinus.cube          cool highlights: red - 0.06 h, blue + 0.06 h
  splitcolor/ColdPlus.cube           cold shadows: blue + 0.06 d, red - 0.03 d, with
                                     d = clamp(2 (0.5 - luma)) the shadow weight
  splitcolor/ColdMinus.cube          warm shadows: blue - 0.06 d, red + 0.03 d

  sky/Royal.cube, Cerulean.cube, Sunset.cube, NightSky.cube
                              named sky looks (9-point): deeper blue, lighter cyan blue, warm
                              evening sky, darker night sky
  foliage/green/MaxGreen.cube, Evergreen.cube, ForestGreen.cube
                              named green looks (9-point): strongest, cooler, darker green
  foliage/brown/Autumn.cube, Sepia.cube, Mahogany.cube
                              named brown looks (9-point): orange, faded brown, red brown

The sky and foliage tables leave colours outside their hue range unchanged; the effect grows
smoothly with how much the range's channel dominates the other two. Values are encoded RGB in
0..1; results are clipped to that range.

Usage: tools/gen_builtin_luts.py [output folder, default app/platform/lut]
"""
import os
import sys

N = 17


def clamp(v, lo=0.0, hi=1.0):
    return max(lo, min(hi, v))


def dominance(main, a, b):
    return clamp((main - max(a, b)) * 4.0)


def sky(r, g, b):
    w = dominance(b, r, g)
    return r - 0.12 * w * r, g - 0.06 * w * g, b


def green(r, g, b):
    w = dominance(g, r, b)
    return r - 0.08 * w * r, clamp(g + 0.04 * w), b - 0.08 * w * b


def brown(r, g, b):
    w = dominance(g, r, b)
    return clamp(r + 0.25 * w * (g - r)), g - 0.10 * w * g, b - 0.10 * w * b


def toward(weight, target, strength):
    """Moves the colours that `weight` picks toward a target colour."""
    def transform(r, g, b):
        w = strength * weight(r, g, b)
        return tuple(c + w * (t - c) for c, t in zip((r, g, b), target))
    return transform


def blue_weight(r, g, b):
    return dominance(b, r, g)


def green_weight(r, g, b):
    return dominance(g, r, b)


def luma(r, g, b):
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def saturate(r, g, b, k):
    y = luma(r, g, b)
    return tuple(y + k * (c - y) for c in (r, g, b))


def spread(r, g, b):
    return max(r, g, b) - min(r, g, b)


def vibrance(amount):
    return lambda r, g, b: saturate(r, g, b, 1.0 + amount * (1.0 - spread(r, g, b)))


def saturation(k):
    return lambda r, g, b: saturate(r, g, b, k)


def gains(gr, gg, gb):
    return lambda r, g, b: (r * gr, g * gg, b * gb)


def neutral_density(r, g, b):
    k = 0.8 ** (1 / 2.2)
    return r * k, g * k, b * k


def dark_skin(r, g, b):
    if not (r > g > b):
        return r, g, b
    hue = 60.0 * (g - b) / (r - b)  # 0..60 degrees between red and yellow
    w = clamp((50.0 - hue) / 25.0) * clamp((r - b) * 4.0)
    return tuple(c + 0.12 * w * (1.0 - c) for c in (r, g, b))


def split(highlights, sign):
    def transform(r, g, b):
        y = luma(r, g, b)
        if highlights:
            h = clamp(2.0 * (y - 0.5))
            return r + sign * 0.06 * h, g, b - sign * 0.06 * h
        d = clamp(2.0 * (0.5 - y))
        return r - sign * 0.03 * d, g, b + sign * 0.06 * d
    return transform


TABLES = [
    ("sky/Sky.cube", "Sky", sky),
    ("foliage/green/Green.cube", "Green foliage", green),
    ("foliage/brown/Brown.cube", "Brown foliage", brown),
    ("vibrancy/Vibrancy.cube", "Vibrancy", vibrance(0.25)),
    ("skintone/DarkSkin.cube", "Skin tone", dark_skin),
    ("density/NeutralDensity.cube", "Neutral density", neutral_density),
    ("finishing/SaturationMinus.cube", "Saturation -", saturation(0.6)),
    ("finishing/SaturationPlus.cube", "Saturation +", saturation(1.4)),
    ("finishing/TempMinus.cube", "Temperature -", gains(0.92, 1.0, 1.08)),
    ("finishing/TempPlus.cube", "Temperature +", gains(1.08, 1.0, 0.92)),
    ("finishing/TintMinus.cube", "Tint -", gains(1.0, 1.06, 1.0)),
    ("finishing/TintPlus.cube", "Tint +", gains(1.0, 0.94, 1.0)),
    ("finishing/VibranceMinus.cube", "Vibrance -", vibrance(-0.35)),
    ("finishing/VibrancePlus.cube", "Vibrance +", vibrance(0.35)),
    ("splitcolor/WarmPlus.cube", "Split colour warm +", split(True, 1.0)),
    ("splitcolor/WarmMinus.cube", "Split colour warm -", split(True, -1.0)),
    ("splitcolor/ColdPlus.cube", "Split colour cold +", split(False, 1.0)),
    ("splitcolor/ColdMinus.cube", "Split colour cold -", split(False, -1.0)),
]

# Named sky and foliage looks of the colour panel, written with fewer points.
NAMED_LOOKS = [
    ("sky/Royal.cube", "Royal", toward(blue_weight, (0.10, 0.20, 0.65), 0.35)),
    ("sky/Cerulean.cube", "Cerulean", toward(blue_weight, (0.20, 0.55, 0.85), 0.35)),
    ("sky/Sunset.cube", "Sunset", toward(blue_weight, (0.75, 0.45, 0.45), 0.30)),
    ("sky/NightSky.cube", "Night Sky", toward(blue_weight, (0.05, 0.08, 0.25), 0.40)),
    ("foliage/green/MaxGreen.cube", "Max Green", toward(green_weight, (0.15, 0.80, 0.15), 0.35)),
    ("foliage/green/Evergreen.cube", "Evergreen", toward(green_weight, (0.10, 0.45, 0.30), 0.35)),
    ("foliage/green/ForestGreen.cube", "Forest Green",
     toward(green_weight, (0.13, 0.40, 0.13), 0.35)),
    ("foliage/brown/Autumn.cube", "Autumn", toward(green_weight, (0.80, 0.45, 0.10), 0.45)),
    ("foliage/brown/Sepia.cube", "Sepia", toward(green_weight, (0.55, 0.45, 0.30), 0.45)),
    ("foliage/brown/Mahogany.cube", "Mahogany", toward(green_weight, (0.55, 0.20, 0.12), 0.45)),
]
NAMED_SIZE = 9


def write(path, title, transform, n=N):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as out:
        out.write('TITLE "%s"\n' % title)
        out.write("# Built-in look, written by tools/gen_builtin_luts.py\n")
        out.write("LUT_3D_SIZE %d\n\n" % n)
        for bi in range(n):
            for gi in range(n):
                for ri in range(n):
                    rgb = transform(ri / (n - 1), gi / (n - 1), bi / (n - 1))
                    out.write("%.6f %.6f %.6f\n" % tuple(clamp(v) for v in rgb))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "app", "platform", "lut")
    for relative, title, transform in TABLES:
        write(os.path.join(folder, relative), title, transform)
    for relative, title, transform in NAMED_LOOKS:
        write(os.path.join(folder, relative), title, transform, NAMED_SIZE)


if __name__ == "__main__":
    main()
