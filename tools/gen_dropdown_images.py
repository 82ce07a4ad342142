#!/usr/bin/env python3
"""Writes the pictures of the picture drop-downs and the resource file that lists them.

Usage: gen_dropdown_images.py OUTPUT_DIR

For every group and item: LmV_UIDropdown_Images_<group>_<item>.png (160 x 50), its highlighted
twin with "__Active" before ".png", and both at double resolution with "@2x" (320 x 100), under
OUTPUT_DIR/Style/Images, and OUTPUT_DIR/dropdown_images.qrc naming them as ":/Style/Images/...".
Each picture is a soft landscape of the group's colours; the highlighted one is brighter.
Only the standard library is used (zlib for the PNG data).
"""
import colorsys
import math
import os
import struct
import sys
import zlib

GROUPS = {
    "NOISE": ["Default", "Face", "NightSky", "CameraPhone", "Strongest"],
    "SKYENHANCE": ["Aquamarine", "Cerulean", "NightEnhance", "NightSky", "Royal", "Sunset"],
    "GREENFOLIAGE": ["Evergreen", "ForestGreen", "Goldenrod", "MaxGreen", "TropicalJungle"],
    "BROWNFOLIAGE": ["Autumn", "BurntSienna", "Clay", "Mahogany", "Sepia"],
    "EYES": ["BeautyDish", "Outdoors", "Ringlight", "Softbox", "Umbrella"],
    "LIPS": ["Coarse", "Fine", "Medium"],
    "SKINSMOOTHINGTYPE": ["Default", "Smooth", "Subtle"],
    "SKINSMOOTHINGAREA": ["Face"],
    "SKINSMOOTHINGFULLBODY": ["FullBody"],
    "SKINTONINGAREA": ["Face", "FullBody"],
}

# Base hue of each group (0..1).
HUES = {
    "NOISE": 0.60, "SKYENHANCE": 0.56, "GREENFOLIAGE": 0.30, "BROWNFOLIAGE": 0.07,
    "EYES": 0.75, "LIPS": 0.97, "SKINSMOOTHINGTYPE": 0.06, "SKINSMOOTHINGAREA": 0.05,
    "SKINSMOOTHINGFULLBODY": 0.04, "SKINTONINGAREA": 0.08,
}


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def picture(group, index, count, scale, active):
    width, height = 160 * scale, 50 * scale
    hue = (HUES[group] + 0.06 * (index - (count - 1) / 2.0)) % 1.0
    gain = 1.18 if active else 1.0
    rows = []
    for y in range(height):
        v = y / (height - 1)
        row = []
        for x in range(width):
            u = x / (width - 1)
            # A sky over a hill line that differs per item.
            hill = 0.55 + 0.18 * math.sin(u * math.pi * (1.5 + 0.5 * index) + index)
            if v < hill:
                s, l = 0.45, 0.62 - 0.25 * v
                h = hue
            else:
                s, l = 0.55, 0.38 - 0.15 * (v - hill)
                h = (hue + 0.08) % 1.0
            r, g, b = colorsys.hls_to_rgb(h, min(1.0, l * gain), s)
            row += [min(255, int(r * 255)), min(255, int(g * 255)), min(255, int(b * 255))]
        rows.append(row)
    return png(width, height, rows)


def main():
    out = sys.argv[1]
    images = os.path.join(out, "Style", "Images")
    os.makedirs(images, exist_ok=True)
    names = []
    for group, items in GROUPS.items():
        for index, item in enumerate(items):
            for active in (False, True):
                for scale in (1, 2):
                    name = "LmV_UIDropdown_Images_%s_%s%s%s.png" % (
                        group, item, "__Active" if active else "", "@2x" if scale == 2 else "")
                    path = os.path.join(images, name)
                    data = picture(group, index, len(items), scale, active)
                    if not os.path.exists(path) or open(path, "rb").read() != data:
                        with open(path, "wb") as f:
                            f.write(data)
                    names.append(name)
    qrc = ["<RCC>", '    <qresource prefix="/">']
    qrc += ["        <file>Style/Images/%s</file>" % n for n in names]
    qrc += ["    </qresource>", "</RCC>", ""]
    text = "\n".join(qrc)
    path = os.path.join(out, "dropdown_images.qrc")
    if not os.path.exists(path) or open(path).read() != text:
        with open(path, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
