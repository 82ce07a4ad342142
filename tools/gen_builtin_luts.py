#!/usr/bin/env python3
"""Writes the built-in lookup tables of the look catalogue as 17-point cube files.

  sky/Sky.cube                deepens blue skies: bluish colours lose some red and green
  foliage/green/Green.cube    fresher foliage: green-dominant colours gain green saturation
  foliage/brown/Brown.cube    autumn foliage: green-dominant colours turn toward brown

Each table leaves colours outside its hue range unchanged; the effect grows smoothly with how
much the range's channel dominates the other two.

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


TABLES = [
    ("sky/Sky.cube", "Sky", sky),
    ("foliage/green/Green.cube", "Green foliage", green),
    ("foliage/brown/Brown.cube", "Brown foliage", brown),
]


def write(path, title, transform):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as out:
        out.write('TITLE "%s"\n' % title)
        out.write("# Built-in look, written by tools/gen_builtin_luts.py\n")
        out.write("LUT_3D_SIZE %d\n\n" % N)
        for bi in range(N):
            for gi in range(N):
                for ri in range(N):
                    rgb = transform(ri / (N - 1), gi / (N - 1), bi / (N - 1))
                    out.write("%.6f %.6f %.6f\n" % tuple(clamp(v) for v in rgb))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "app", "platform", "lut")
    for relative, title, transform in TABLES:
        write(os.path.join(folder, relative), title, transform)


if __name__ == "__main__":
    main()
