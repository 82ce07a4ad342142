#!/usr/bin/env python3
"""Writes the plain pictures of the main window into app/resources: the program icon, the view
and tool-bar icons (SVG) and the home screen's drop pictures (PNG, through ImageMagick's
convert). Run it again after changing a picture; the output is committed."""
import os
import subprocess

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "resources")
STROKE = "#c8ccd4"
ON = "#46d2f2"


def svg(body, w=28, h=22, colour=STROKE):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" '
            'fill="none" stroke="%s" stroke-width="1.6" stroke-linecap="round">%s</svg>\n'
            % (w, h, w, h, colour, body))


ICONS = {
    "minus": ('<line x1="8" y1="15" x2="22" y2="15"/>', 30, 30),
    "plus": ('<line x1="8" y1="15" x2="22" y2="15"/><line x1="15" y1="8" x2="15" y2="22"/>', 30, 30),
    "view-single": ('<rect x="5" y="4" width="18" height="14" rx="1"/>', 28, 22),
    "view-dual": ('<rect x="3" y="4" width="10" height="12" rx="1"/>'
                  '<rect x="15" y="4" width="10" height="12" rx="1"/>', 28, 20),
    "view-6up": (''.join('<rect x="%d" y="%d" width="6" height="5"/>' % (3 + 8 * c, 4 + 7 * r)
                         for r in range(2) for c in range(3)), 28, 20),
    "view-reset": ('<path d="M8 11a6 6 0 1 0 2-4.5"/><polyline points="8,4 9,7 12,6"/>', 28, 22),
    "dev-mode": ('<polyline points="9,6 4,11 9,16"/><polyline points="19,6 24,11 19,16"/>', 28, 22),
    "zoom-lock": ('<rect x="9" y="10" width="10" height="8"/><path d="M11 10V7a3 3 0 0 1 6 0v3"/>',
                  28, 22),
    "zoom-fill": ('<rect x="5" y="4" width="18" height="14"/><polyline points="8,7 12,11 8,15"/>',
                  28, 22),
    "warning": ('<path d="M14 3 L25 19 H3 Z"/><line x1="14" y1="8" x2="14" y2="13"/>', 28, 22),
    "quick-correct": ('<circle cx="14" cy="11" r="7"/><line x1="14" y1="7" x2="14" y2="15"/>'
                      '<line x1="10" y1="11" x2="18" y2="11"/>', 28, 22),
    "undo": ('<path d="M6 9h8a5 5 0 0 1 0 10H9"/><polyline points="9,5 5,9 9,13"/>', 20, 20),
    "redo": ('<path d="M14 9H6a5 5 0 0 0 0 10h5"/><polyline points="11,5 15,9 11,13"/>', 20, 20),
    "save-32": ('<rect x="6" y="6" width="20" height="20" rx="2"/><rect x="11" y="6" width="10" '
                'height="7"/>', 32, 32),
    "save-black": ('<rect x="6" y="6" width="20" height="20" rx="2"/><rect x="11" y="6" '
                   'width="10" height="7"/>', 32, 32),
    "question-circle": ('<circle cx="12" cy="12" r="9"/><path d="M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3'
                        'c-.7.3-1 .8-1 1.5v.7"/><line x1="12" y1="17" x2="12" y2="17.2"/>', 24, 24),
    "tab1": ('<line x1="5" y1="7" x2="19" y2="7"/><line x1="5" y1="12" x2="19" y2="12"/>'
             '<line x1="5" y1="17" x2="19" y2="17"/><circle cx="9" cy="7" r="2"/>'
             '<circle cx="15" cy="12" r="2"/><circle cx="11" cy="17" r="2"/>', 24, 24),
    "tab2": ('<circle cx="12" cy="10" r="5"/><path d="M4 21c1-4 4-6 8-6s7 2 8 6"/>', 24, 24),
    "tab3": ('<circle cx="9" cy="10" r="5"/><circle cx="15" cy="10" r="5"/>'
             '<circle cx="12" cy="15" r="5"/>', 24, 24),
    "eyedropper_cursor": ('<path d="M14 3l3 3-9 9H5v-3z"/>', 20, 20),
}

TWO_STATE = ["dev-mode", "zoom-lock", "zoom-fill", "warning", "quick-correct"]
DISABLED = ["undo", "redo"]

DROP_TEXT = {
    "en": "Drop photos here or click to open them",
    "de": "Fotos hierher ziehen oder zum \u00d6ffnen klicken",
    "fr": "D\u00e9posez des photos ici ou cliquez pour les ouvrir",
    "es": "Suelte las fotos aqu\u00ed o haga clic para abrirlas",
    "ru": "\u041f\u0435\u0440\u0435\u0442\u0430\u0449\u0438\u0442\u0435 \u0444\u043e\u0442\u043e "
          "\u0441\u044e\u0434\u0430 \u0438\u043b\u0438 \u0449\u0451\u043b\u043a\u043d\u0438\u0442\u0435",
    "zh": "\u5c06\u7167\u7247\u62d6\u5230\u6b64\u5904\u6216\u5355\u51fb\u6253\u5f00",
}


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


def main():
    images = os.path.join(ROOT, "Style", "Images")
    files = []
    for name, (body, w, h) in ICONS.items():
        if name.startswith("tab"):
            write(os.path.join(images, name + "-off.svg"), svg(body, w, h))
            write(os.path.join(images, name + "-on.svg"), svg(body, w, h, ON))
            files += [name + "-off.svg", name + "-on.svg"]
            continue
        write(os.path.join(images, name + ".svg"), svg(body, w, h))
        files.append(name + ".svg")
        if name in TWO_STATE:
            write(os.path.join(images, name + "-on.svg"), svg(body, w, h, ON))
            files.append(name + "-on.svg")
        if name in DISABLED:
            write(os.path.join(images, name + "-disabled.svg"), svg(body, w, h, "#5a5e66"))
            files.append(name + "-disabled.svg")

    # PNG pictures are drawn with ImageMagick's own primitives (no SVG delegate needed).
    os.makedirs(os.path.join(ROOT, "images"), exist_ok=True)
    for name, size in (("kestrum-icon.png", 256), ("lmv-icon.png", 128), ("LmV-identity.png", 48)):
        k = size / 256.0
        subprocess.run(["convert", "-size", "%dx%d" % (size, size), "xc:none",
                        "-fill", "#1f2228", "-draw",
                        "roundrectangle %d,%d %d,%d %d,%d" % (8 * k, 8 * k, 248 * k, 248 * k,
                                                              48 * k, 48 * k),
                        "-fill", "none", "-stroke", ON, "-strokewidth", str(max(2, 20 * k)),
                        "-draw", "circle %d,%d %d,%d" % (128 * k, 128 * k, 128 * k, 52 * k),
                        "-stroke", "none", "-fill", ON, "-draw",
                        "rectangle %d,%d %d,%d" % (124 * k, 60 * k, 132 * k, 196 * k),
                        os.path.join(ROOT, "images", name)], check=True)
    for lang, text in DROP_TEXT.items():
        if lang == "zh":
            text = DROP_TEXT["en"]  # no CJK font is installed to draw the translation
        subprocess.run(["convert", "-size", "1000x560", "xc:none", "-fill", "none",
                        "-stroke", "#6b7280", "-strokewidth", "6", "-draw",
                        "roundrectangle 10,10 990,550 36,36", "-stroke", ON, "-strokewidth", "14",
                        "-draw", "stroke-linecap round line 500,150 500,320",
                        "-draw", "stroke-linecap round stroke-linejoin round "
                        "polyline 430,250 500,320 570,250",
                        "-stroke", "none", "-fill", "#c8ccd4", "-font", "DejaVu-Sans",
                        "-pointsize", "40", "-gravity", "south", "-annotate", "+0+100", text,
                        os.path.join(images, "drop-image_%s.png" % lang)], check=True)
        files.append("drop-image_%s.png" % lang)

    entries = "".join("        <file>Style/Images/%s</file>\n" % f for f in sorted(files))
    entries += "".join("        <file>images/%s</file>\n" % f
                       for f in ("kestrum-icon.png", "lmv-icon.png", "LmV-identity.png"))
    entries += "        <file>Style/stylesheet.css</file>\n"
    write(os.path.join(ROOT, "window_images.qrc"),
          "<RCC>\n    <qresource prefix=\"/\">\n%s    </qresource>\n</RCC>\n" % entries)


if __name__ == "__main__":
    main()
