#!/usr/bin/env python3
"""Writes the looks that come with the program, copied into an empty looks folder at start:

  Output/Film/localize.xml     a catalogue of four film-like looks with their order
  Output/Film/*.cube           Warm Film, Cool Film, Faded and Rich Contrast
  Output/My Looks/*.cube       two plain tables, the user's own looks (Sepia, Teal and Orange)
  Input/Corrective/*.cube      two input looks for the corrective filter (Less Warm, Less Cool)

Each table has 9 points per side; values are encoded RGB in 0..1, clipped to that range.

Usage: tools/gen_bundled_looks.py [output folder, default app/looks/bundled]
"""
import os
import sys

N = 9


def clamp(v):
    return max(0.0, min(1.0, v))


def luma(r, g, b):
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def warm(r, g, b):
    return r * 1.08 + 0.02, g * 1.01, b * 0.86


def cool(r, g, b):
    return r * 0.9, g * 0.99, b * 1.1 + 0.02


def faded(r, g, b):
    return tuple(0.1 + 0.8 * v for v in (r, g, b))


def contrast(r, g, b):
    def s(v):
        return 0.5 + (v - 0.5) * 1.3
    y = luma(r, g, b)
    return tuple(s(y + (v - y) * 1.2) for v in (r, g, b))


def sepia(r, g, b):
    return (0.393 * r + 0.769 * g + 0.189 * b, 0.349 * r + 0.686 * g + 0.168 * b,
            0.272 * r + 0.534 * g + 0.131 * b)


def teal_orange(r, g, b):
    y = luma(r, g, b)
    return r + 0.12 * (y - 0.3), g + 0.02, b - 0.12 * (y - 0.5)


def write(path, title, transform):
    with open(path, "w", newline="\n") as out:
        out.write('TITLE "%s"\n' % title)
        out.write("# Written by tools/gen_bundled_looks.py\n")
        out.write("LUT_3D_SIZE %d\n\n" % N)
        for b in range(N):
            for g in range(N):
                for r in range(N):
                    rgb = transform(r / (N - 1), g / (N - 1), b / (N - 1))
                    out.write("%.4f %.4f %.4f\n" % tuple(clamp(v) for v in rgb))


FILM = [("Warm Film", "warm-film.cube", warm, {"de": "Warmer Film"}),
        ("Cool Film", "cool-film.cube", cool, {"de": "Kühler Film"}),
        ("Faded", "faded.cube", faded, {"de": "Verblasst"}),
        ("Rich Contrast", "rich-contrast.cube", contrast, {"de": "Satter Kontrast"})]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join("app", "looks", "bundled")
    film = os.path.join(root, "Output", "Film")
    mine = os.path.join(root, "Output", "My Looks")
    os.makedirs(film, exist_ok=True)
    os.makedirs(mine, exist_ok=True)
    looks = []
    for order, (name, file_name, transform, names) in enumerate(FILM):
        write(os.path.join(film, file_name), name, transform)
        entries = "".join('<name lang="%s">%s</name>' % (k, v)
                          for k, v in sorted(dict(names, en=name).items()))
        looks.append("<look><names>%s</names><filename>%s</filename><order>%d</order></look>"
                     % (entries, file_name, order))
    with open(os.path.join(film, "localize.xml"), "w", encoding="utf-8", newline="\n") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?><looks><group><names>'
                  '<name lang="de">Film</name><name lang="en">Film</name></names>%s'
                  '</group></looks>\n' % "".join(looks))
    corrective = os.path.join(root, "Input", "Corrective")
    os.makedirs(corrective, exist_ok=True)
    write(os.path.join(corrective, "Less Warm.cube"), "Less Warm", cool)
    write(os.path.join(corrective, "Less Cool.cube"), "Less Cool", warm)
    write(os.path.join(mine, "Sepia.cube"), "Sepia", sepia)
    write(os.path.join(mine, "Teal and Orange.cube"), "Teal and Orange", teal_orange)


if __name__ == "__main__":
    main()
