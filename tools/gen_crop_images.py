#!/usr/bin/env python3
"""Writes the crop panel's line-art icons into app/resources/Style/Images."""
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "app", "resources", "Style", "Images")
OFF, ON, HOVER = "#9A9CA3", "#4FA3F7", "#FFFFFF"


def svg(body, colour, size=20):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 20 20" fill="none" stroke="{colour}" stroke-width="1.4" '
            f'stroke-linecap="round" stroke-linejoin="round">{body}</svg>\n')


SHAPES = {
    "histogram": '<path d="M2 17h16"/><path d="M3 17V11M6 17V6M9 17V9M12 17V4M15 17V10M17 17v-4"/>',
    "crop": '<path d="M5 1v14h14"/><path d="M1 5h14v14"/>',
    "face_icon": '<rect x="2" y="2" width="16" height="16" rx="3"/><circle cx="7" cy="8" r="1"/>'
                 '<circle cx="13" cy="8" r="1"/><path d="M6.5 13c2 2 5 2 7 0"/>',
    "flip-v": '<path d="M2 10h16"/><path d="M5 8l5-6 5 6z"/><path d="M5 12l5 6 5-6" stroke-dasharray="2 1.5"/>',
    "flip-h": '<path d="M10 2v16"/><path d="M8 5l-6 5 6 5z"/><path d="M12 5l6 5-6 5" stroke-dasharray="2 1.5"/>',
    "rotate-CW": '<path d="M15.5 6.5A7 7 0 1 0 17 11"/><path d="M16 2v5h-5"/>',
    "crop-apply": '<path d="M5 1v14h14"/><path d="M1 5h14v14"/><path d="M8 10l2 2 4-4"/>',
    "copy": '<rect x="6" y="6" width="11" height="11" rx="1.5"/><path d="M3 13V4a1 1 0 0 1 1-1h9"/>',
    "crop-preset-menu": '<circle cx="4" cy="10" r="1.2"/><circle cx="10" cy="10" r="1.2"/><circle cx="16" cy="10" r="1.2"/>',
    "trashcan": '<path d="M3 5h14M8 5V3h4v2M5 5l1 12h8l1-12M8.5 8v6M11.5 8v6"/>',
}

FRAMES = {  # 40x40 guide-style buttons
    "crop_3x3": '<rect x="6" y="6" width="28" height="28"/><path d="M15.3 6v28M24.7 6v28M6 15.3h28M6 24.7h28"/>',
    "crop_aspect_ratio": '<rect x="6" y="6" width="28" height="28"/><path d="M16.7 6v28M23.3 6v28M6 16.7h28M6 23.3h28"/>',
    "crop_simple": '<rect x="6" y="6" width="28" height="28"/><path d="M11.6 6v28M17.2 6v28M22.8 6v28M28.4 6v28'
                   'M6 11.6h28M6 17.2h28M6 22.8h28M6 28.4h28" stroke-width="0.8"/>',
    "crop_golden_ratio": '<rect x="6" y="6" width="28" height="28"/><path d="M6 34A17.3 17.3 0 0 1 23.3 16.7'
                         'A10.7 10.7 0 0 1 34 27.4A6.6 6.6 0 0 1 27.4 34"/>',
}


def frame(body, colour):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40" viewBox="0 0 40 40" '
            f'fill="none" stroke="{colour}" stroke-width="1.4">{body}</svg>\n')


def write(name, text):
    with open(os.path.join(OUT, name), "w") as f:
        f.write(text)


def main():
    for name in ("histogram", "crop", "face_icon", "crop-apply"):
        write(f"{name}.svg", svg(SHAPES[name], OFF))
        write(f"{name}-on.svg", svg(SHAPES[name], ON))
    for name in ("flip-v", "flip-h", "rotate-CW", "trashcan", "crop-preset-menu"):
        write(f"{name}.svg", svg(SHAPES[name], OFF))
    write("copy.svg", svg(SHAPES["copy"], OFF))
    write("copy_on.svg", svg(SHAPES["copy"], HOVER))
    for name, body in FRAMES.items():
        write(f"{name}_default.svg", frame(body, OFF))
        write(f"{name}_active.svg", frame(body, ON))
    write("crop_3x3_hover.svg", frame(FRAMES["crop_3x3"], HOVER))
    write("Zentho.svg", '<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" '
          'viewBox="0 0 16 16"><circle cx="8" cy="8" r="7" fill="#4FA3F7"/>'
          '<path d="M5 5h6L5 11h6" fill="none" stroke="#FFFFFF" stroke-width="1.6" '
          'stroke-linejoin="round"/></svg>\n')


if __name__ == "__main__":
    main()
