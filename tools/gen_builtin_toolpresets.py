#!/usr/bin/env python3
"""Writes the built-in tool-preset files under app/resources/presets/ and their resource list
app/resources/toolpresets.qrc. Each file names its preset in seven languages; the keys follow
the order the program writes them in, indented by four spaces per level."""
import os
from xml.sax.saxutils import escape, quoteattr

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "resources")
LANGS = ["de", "en", "es", "fr", "pt", "ru", "zh"]

NO_LOOK = "0" * 32
# The guids the sky and foliage drop-downs give the built-in look tables (the MD5 of their
# prefixed relative paths).
SKY = "bd98b3177c439fd891269a67345139b0"
FOLIAGE_GREEN = "fba4a95b00e2dd358a8ecf11a640fa66"
FOLIAGE_BROWN = "69b05cca87e29f6b642f7cedb3a3d0e6"
FINISHING = ["Temp", "Tint", "Exposure", "Blacks", "Shadows", "Highlights", "Whites",
             "Saturation", "Vibrancy", "Contrast"]

NAMES = {
    "Clear White Background": {"de": "Klarer weißer Hintergrund", "es": "Fondo blanco limpio",
        "fr": "Fond blanc net", "pt": "Fundo branco limpo", "ru": "Чистый белый фон",
        "zh": "清晰的白色背景"},
    "Deep Blues": {"de": "Starke Blautöne", "es": "Azules oscuros", "fr": "Blues profond",
        "pt": "Azuis profundos", "ru": "Глубокий синий", "zh": "深蓝"},
    "Desaturated Greens": {"de": "Entsättigte Grüntöne", "es": "Verdes desaturados",
        "fr": "Verts désaturés", "pt": "Verdes dessaturados", "ru": "Ненасыщенный зеленый",
        "zh": "不饱和绿色"},
    "Desaturated Reds": {"de": "Entsättigte Rottöne", "es": "Rojos desaturados",
        "fr": "Rouges désaturés", "pt": "Vermelhos dessaturados", "ru": "Ненасыщенный красный",
        "zh": "不饱和红色"},
    "Teal & Orange": {"de": "Türkis & Orange", "es": "Turquesa y naranja",
        "fr": "Sarcelle et orange", "pt": "Azul-petróleo & Laranja",
        "ru": "Сине-зеленый и оранжевый", "zh": "青绿色 & 橙色"},
    "Heavy Portrait Vignette": {"de": "Starke Porträtvignette", "es": "Viñeta de retrato intensa",
        "fr": "Vignette portrait forte", "pt": "Vinheta de retrato forte",
        "ru": "Сильная портретная виньетка", "zh": "强烈人像暗角"},
    "Light Portrait Vignette": {"de": "Leichte Porträtvignette", "es": "Viñeta de retrato suave",
        "fr": "Vignette portrait légère", "pt": "Vinheta de retrato suave",
        "ru": "Лёгкая портретная виньетка", "zh": "轻微人像暗角"},
    "Brighten Edges Vignette": {"de": "Aufgehellte Ränder", "es": "Viñeta de bordes claros",
        "fr": "Vignette bords éclaircis", "pt": "Vinheta de bordas claras",
        "ru": "Виньетка светлых краёв", "zh": "提亮边缘暗角"},
    "Edge Depth Vignette": {"de": "Randtiefe-Vignette", "es": "Viñeta de profundidad de bordes",
        "fr": "Vignette profondeur des bords", "pt": "Vinheta de profundidade das bordas",
        "ru": "Виньетка глубины краёв", "zh": "边缘深度暗角"},
    "Center Boost Vignette": {"de": "Mitte betonen", "es": "Viñeta de realce central",
        "fr": "Vignette centre renforcé", "pt": "Vinheta de realce central",
        "ru": "Виньетка с усилением центра", "zh": "中心增强暗角"},
    "Reset Vignette": {"de": "Vignette zurücksetzen", "es": "Restablecer viñeta",
        "fr": "Réinitialiser la vignette", "pt": "Redefinir vinheta", "ru": "Сбросить виньетку",
        "zh": "重置暗角"},
    "Blue Sky Field Gradient": {"de": "Verlauf blauer Himmel über Feld",
        "es": "Degradado cielo azul y campo", "fr": "Dégradé ciel bleu et champ",
        "pt": "Gradiente céu azul e campo", "ru": "Градиент: голубое небо и поле",
        "zh": "蓝天田野渐变"},
    "Desert Landscape Gradient": {"de": "Verlauf Wüstenlandschaft",
        "es": "Degradado paisaje desértico", "fr": "Dégradé paysage désertique",
        "pt": "Gradiente paisagem desértica", "ru": "Градиент: пустынный пейзаж",
        "zh": "沙漠风景渐变"},
    "Amber Field Gradient": {"de": "Verlauf bernsteinfarbenes Feld",
        "es": "Degradado campo ámbar", "fr": "Dégradé champ ambré",
        "pt": "Gradiente campo âmbar", "ru": "Градиент: янтарное поле", "zh": "琥珀田野渐变"},
    "Waterfront Gradient": {"de": "Verlauf Uferlandschaft", "es": "Degradado costero",
        "fr": "Dégradé bord de l'eau", "pt": "Gradiente à beira d'água",
        "ru": "Градиент: набережная", "zh": "水岸渐变"},
    "Shadow Floor Gradient": {"de": "Verlauf schattiger Boden", "es": "Degradado suelo en sombra",
        "fr": "Dégradé sol ombragé", "pt": "Gradiente chão sombreado",
        "ru": "Градиент: тёмный низ", "zh": "阴影地面渐变"},
    "Reset Linear Gradient": {"de": "Linearen Verlauf zurücksetzen",
        "es": "Restablecer degradado lineal", "fr": "Réinitialiser le dégradé linéaire",
        "pt": "Redefinir gradiente linear", "ru": "Сбросить линейный градиент",
        "zh": "重置线性渐变"},
    "Finishing Tools": {"de": "Finalisierungstools", "es": "Herramientas de acabado",
        "fr": "Outils de finition", "pt": "Ferramentas de acabamento",
        "ru": "Инструменты завершения", "zh": "精修工具"},
}


def text(v):
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, float):
        return "%g" % v
    return str(v)


def document(root, english, keys):
    names = dict(NAMES[english])
    names["en"] = english
    out = ["<%s>" % root, "    <names>"]
    for lang in sorted(names):
        out.append("        <name lang=%s>%s</name>" % (quoteattr(lang), escape(names[lang])))
    out.append("    </names>")
    out.append("    <params>")

    def emit(items, depth):
        for key, value in items:
            pad = "    " * depth
            if isinstance(value, list):
                out.append("%s<%s>" % (pad, key))
                emit(value, depth + 1)
                out.append("%s</%s>" % (pad, key))
            else:
                out.append("%s<%s>%s</%s>" % (pad, key, escape(text(value)), key))

    emit(keys, 2)
    out.append("    </params>")
    out.append("</%s>" % root)
    return "\n".join(out) + "\n"


def selective(index, cold, warm, split, blocks):
    """The eight blocks are "r|a|m|p|H|S|L" texts."""
    keys = [("bSelectiveColor", True), ("bGroupSelectiveColor", True), ("bSplitColor", split),
            ("iSplitColorCold", cold), ("iSelectiveColorIndex", index), ("iSplitColorWarm", warm)]
    keys += [("SelectiveColor%d" % i, b) for i, b in enumerate(blocks)]
    return keys


def finishing(values):
    keys = []
    for name in FINISHING:
        v = values.get(name)
        keys += [("bFinish" + name, v is not None), ("iFinish" + name, v or 0)]
    return keys


def mask(kind, invert, width, height, feather):
    return [("mask.type", kind), ("mask.invert", invert), ("mask.centerX", 0.5),
            ("mask.centerY", 0.5), ("mask.width", width), ("mask.height", height),
            ("mask.radius", 0.0), ("mask.feather", feather), ("mask.angle", 0.0),
            ("mask.transparency", 0.0)]


def looks(sky=None, green=None, brown=None):
    """Each look is given by its strength; None leaves it off."""
    foliage = green is not None or brown is not None
    return [("bBuiltinInLutSky", sky is not None), ("iBuiltinInLutSky", sky or 0),
            ("guidBuiltinInlutSky", SKY if sky is not None else NO_LOOK),
            ("bBuiltinInLutFoliage", foliage),
            ("iBuiltinInLutFoliageGreen", green or 0),
            ("guidBuiltinInlutFoliageGreen", FOLIAGE_GREEN if green is not None else NO_LOOK),
            ("iBuiltinInLutFoliageBrown", brown or 0),
            ("guidBuiltinInlutFoliageBrown", FOLIAGE_BROWN if brown is not None else NO_LOOK)]


def graduated(masks, layer1, layer2, looks1, looks2):
    return [("correctionLayer1", masks[0] + finishing(layer1) + looks(**looks1)),
            ("correctionLayer2", masks[1] + finishing(layer2) + looks(**looks2))]


def vignette(width, height, feather, layer1, layer2):
    return graduated((mask(2, False, width, height, feather),
                      mask(2, True, width, height, feather)), layer1, layer2, {}, {})


def gradient(height, feather, layer1, layer2, looks1=None, looks2=None):
    return graduated((mask(3, False, 0.0, height, feather), mask(4, False, 0.0, height, feather)),
                     layer1, layer2, looks1 or {}, looks2 or {})


SELECTIVE = [
    ("Clear White Background", selective(5, 0, 0, False, [
        "337|352|7|22|0|0|0", "356|11|26|41|0|0|0", "36|51|66|81|0|-4|3",
        "97|112|127|142|0|0|0", "157|172|187|202|0|0|0", "215|230|245|260|0|-5|2",
        "256|271|286|301|0|-4|2", "297|312|327|342|0|0|0"])),
    ("Deep Blues", selective(4, 0, 0, False, [
        "337|352|7|22|0|0|0", "357|12|27|42|0|0|0", "36|51|66|81|0|0|0",
        "97|112|127|142|0|0|0", "152|167|182|197|7|-7|-12", "210|225|240|255|0|-7|-15",
        "183|198|213|228|4|-4|-9", "297|312|327|342|0|0|0"])),
    ("Desaturated Greens", selective(2, 0, 0, False, [
        "337|352|7|22|0|0|0", "357|12|27|42|0|0|0", "36|51|66|81|3|-5|-10",
        "96|111|126|141|5|-8|-10", "157|172|187|202|0|0|0", "217|232|247|262|0|0|0",
        "257|272|287|302|0|0|0", "297|312|327|342|0|0|0"])),
    ("Desaturated Reds", selective(7, 0, 0, False, [
        "337|352|7|22|0|-4|-3", "355|10|25|40|0|-1|1", "37|52|67|82|0|0|0",
        "97|112|127|142|0|0|0", "157|172|187|202|0|0|0", "217|232|247|262|0|0|0",
        "257|272|287|302|0|0|0", "296|311|326|341|0|-2|0"])),
    ("Teal & Orange", selective(5, -17, 13, True, [
        "337|352|7|22|8|0|0", "354|9|24|39|0|10|12", "33|48|63|78|-7|0|0",
        "95|110|125|140|25|0|0", "152|167|182|197|0|-15|-10", "213|228|243|258|-15|0|0",
        "257|272|287|302|0|0|0", "297|312|327|342|0|0|0"])),
]

VIGNETTES = [
    ("Heavy Portrait Vignette", vignette(1.1791, 1.1791, 0.8, {}, {
        "Exposure": -50, "Shadows": -50, "Highlights": 25, "Saturation": -40, "Contrast": -50})),
    ("Light Portrait Vignette", vignette(1.1791, 1.1791, 0.8, {}, {
        "Exposure": -25, "Shadows": 0, "Highlights": 15, "Whites": 0, "Saturation": -20,
        "Contrast": -25})),
    ("Brighten Edges Vignette", vignette(0.992366, 1.28047, 0.75, {}, {
        "Exposure": 30, "Blacks": -30, "Shadows": -60, "Highlights": 70, "Whites": 70,
        "Saturation": -25, "Vibrancy": -30, "Contrast": -40})),
    ("Edge Depth Vignette", vignette(1.12321, 1.53864, 0.7, {}, {
        "Exposure": -100, "Shadows": 50, "Whites": -40, "Saturation": -20, "Vibrancy": -100,
        "Contrast": 100})),
    ("Center Boost Vignette", vignette(1.01116, 1.01116, 0.6, {
        "Highlights": -15, "Whites": 70, "Saturation": 25, "Vibrancy": 50, "Contrast": 30}, {})),
    ("Reset Vignette", vignette(1.07834, 1.07834, 0.3, {}, {})),
]

GRADIENTS = [
    ("Blue Sky Field Gradient", gradient(0.25, 0.75, {
        "Exposure": -15, "Highlights": -20, "Whites": 20, "Vibrancy": -25, "Contrast": 20},
        {"Exposure": -5, "Highlights": -10, "Vibrancy": 20}, {"sky": 51}, {"green": 100})),
    ("Desert Landscape Gradient", gradient(0.25, 1.0, {"Exposure": -10},
        {"Saturation": 5, "Vibrancy": -25, "Contrast": 30}, {"sky": 50}, {"brown": 40})),
    ("Amber Field Gradient", gradient(0.5, 0.5, {
        "Exposure": -30, "Highlights": -50, "Whites": -25, "Saturation": 25, "Vibrancy": 50,
        "Contrast": 35}, {"Highlights": 10, "Saturation": -15, "Contrast": 25}, {"sky": 60},
        {"green": 30, "brown": 60})),
    ("Waterfront Gradient", gradient(0.25, 0.8, {
        "Temp": -20, "Exposure": -15, "Blacks": -10, "Shadows": 30, "Whites": 30, "Contrast": 25},
        {"Exposure": -5, "Highlights": -30, "Whites": 30}, None, {"sky": 75})),
    ("Shadow Floor Gradient", gradient(0.075, 1.0, {}, {
        "Exposure": -20, "Blacks": -30, "Shadows": -10, "Highlights": 35, "Whites": 30,
        "Vibrancy": -60, "Contrast": 40})),
    ("Reset Linear Gradient", gradient(0.5, 0.4, {}, {})),
]

FINISHING_PRESETS = [
    ("Finishing Tools", finishing({"Blacks": -7, "Shadows": 5, "Highlights": 7, "Contrast": 4})),
]


def write_set(folder, root, extension, presets, files):
    os.makedirs(os.path.join(ROOT, folder), exist_ok=True)
    for order, (name, keys) in enumerate(presets, start=1):
        relative = "%s/%d_%s.%s" % (folder, order, name, extension)
        with open(os.path.join(ROOT, relative), "w", encoding="utf-8") as f:
            f.write(document(root, name, keys))
        files.append(relative)


def main():
    files = []
    write_set("presets/SelectiveColor", "SelectiveColorPreset", "selectivecolor", SELECTIVE, files)
    write_set("presets/GraduatedFilter/1_Vignettes", "GraduatedFilterPreset", "graduatedfilter",
              VIGNETTES, files)
    write_set("presets/GraduatedFilter/2_Gradients", "GraduatedFilterPreset", "graduatedfilter",
              GRADIENTS, files)
    write_set("presets/FinishingTools", "FinishingToolsPreset", "finishingtools",
              FINISHING_PRESETS, files)
    with open(os.path.join(ROOT, "toolpresets.qrc"), "w", encoding="utf-8") as f:
        f.write("<!-- Written by tools/gen_builtin_toolpresets.py -->\n<RCC>\n"
                "    <qresource prefix=\"/\">\n")
        for relative in files:
            f.write("        <file>%s</file>\n" % escape(relative))
        f.write("    </qresource>\n</RCC>\n")


if __name__ == "__main__":
    main()
