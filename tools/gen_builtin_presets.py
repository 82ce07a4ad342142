#!/usr/bin/env python3
"""Writes the nine built-in preset files of the program into app/resources/presets/.

Each file holds one read-only group; every preset starts from the base correction below and
changes a few values. Run it again after changing the table; the output is committed."""
import os
from xml.sax.saxutils import escape

BASE = {
    "tintOn": "true", "tintMethod": "3", "tintScale": "25", "iBlackEnhance": "12",
    "TCCOn": "true", "TCC": "3", "exposureOn": "true", "strength": "60", "ASSOn": "true",
    "bFAE": "true", "aggressive": "0", "governor": "40", "MinStrength": "0",
    "contrastOn": "true", "contrastMode": "1", "contrast": "60", "skinDepthOn": "false",
    "skinDepthBias": "5", "skinDepth": "76", "sharpenOn": "true", "shrp_scal_1": "1.0",
    "skinToneCorrectionOn": "true", "skinToneScale": "1.0", "lightDiffusionOn": "false",
    "iLightDiffusion": "20", "iDynamicRangeMode": "1", "DCFOn": "false", "DCF": "0",
    "iFidelity": "50", "bLocalContrast": "true", "iLocalContrast": "15",
    "noiseRemovalOn": "true", "presetNumber": "4", "noiseStrength": "0", "noiseDetail": "0",
    "bGroupTone": "true", "bGroupColor": "true", "bGroupDetails": "true",
    "iOutLUTstrength": "100", "iDynamic": "50",
}

# file, group name, uuid (or None), presets as (name, uid, changes)
GROUPS = [
    ("sd.preset", "Universal", "20211221", [
        ("Vivra '21", 0, {}),
        ("People", 1, {"skinDepthOn": "true", "contrast": "45"}),
        ("Landscape", 2, {"contrast": "70", "iLocalContrast": "25", "bDynamic": "true"}),
        ("Night", 3, {"strength": "80", "noiseStrength": "40"}),
        ("Objects", 4, {"contrast": "55", "iLocalContrast": "10"}),
        ("Animals", 5, {"iLocalContrast": "20"}),
    ]),
    ("sd-pro.preset", "Pro", "20211221", [
        ("Pro Natural", 0, {"strength": "45", "contrast": "40"}),
        ("Pro Portrait", 1, {"strength": "50", "skinDepthOn": "true", "contrast": "35"}),
        ("Pro Landscape", 2, {"strength": "50", "contrast": "65", "iLocalContrast": "30"}),
    ]),
    ("School_and_Sports.preset", "School and Sports", "5000200", [
        ("School Portrait", 0, {"skinDepthOn": "true", "contrast": "40"}),
        ("Team Sports", 1, {"contrast": "65", "iLocalContrast": "20"}),
        ("Indoor Gym", 2, {"strength": "75", "noiseStrength": "30"}),
    ]),
    ("attractions.preset", "Attractions and Cruise Lines", "5000300", [
        ("Ride Photo", 0, {"strength": "70", "contrast": "65"}),
        ("Deck Portrait", 1, {"skinDepthOn": "true"}),
        ("Evening Show", 2, {"strength": "85", "noiseStrength": "40"}),
    ]),
    ("landscapes.preset", "Landscapes", None, [
        ("Vivid Landscape", 1, {"contrast": "75", "iLocalContrast": "30", "bDynamic": "true"}),
        ("Soft Landscape", 2, {"contrast": "40", "iLocalContrast": "10"}),
    ]),
    ("objects.preset", "Objects", None, [
        ("Product", 1, {"contrast": "55", "tintScale": "40"}),
        ("Food", 2, {"contrast": "50", "iLocalContrast": "20"}),
    ]),
    ("people.preset", "People", None, [
        ("Natural Portrait", 1, {"skinDepthOn": "true", "contrast": "40"}),
        ("Bright Portrait", 2, {"strength": "75", "skinDepthOn": "true"}),
        ("Group Photo", 3, {"contrast": "50"}),
    ]),
    ("other.preset", "Other", None, [
        ("Neutral", 1, {"strength": "40", "contrast": "30", "iLocalContrast": "5"}),
        ("Strong", 2, {"strength": "90", "contrast": "80"}),
    ]),
]

RETOUCH_COMMON = {
    "bGroupFace": "true", "fbTeethOn": "true", "fbTeeth": "60", "fbDepthVolumeOn": "true",
    "fbDepthVolume": "70", "bGroupEyes": "true", "fbEyeEnhanceOn": "true", "fbEyeEnhance": "50",
    "fbEyeCirclesOn": "true", "fbEyeCircles": "50", "bGroupSkin": "true", "fbSmoothOn": "true",
    "fbSmooth": "40", "fbSmoothMode": "1", "fbSmoothType": "1", "fbBlemishOn": "true",
    "fbBlemish": "80", "fbDeflashOn": "true", "fbDeflash": "50", "skinToneCorrectionOn": "true",
    "skinToneScale": "1", "tintScale": "49", "strength": "10", "bFAE": "true",
    "iDynamicRangeMode": "1", "iBlackEnhance": "12", "iOutLUTstrength": "100",
}


def profile(name, uid, values, lines):
    lines.append("  <profile>")
    lines.append('    <names><name lang="en">%s</name></names>' % escape(name))
    lines.append("    <uid>%d</uid>" % uid)
    lines.append("    <LMVersion>6</LMVersion>")
    lines.append("    <correction>")
    for key, value in values.items():
        lines.append("      <%s>%s</%s>" % (key, value, key))
    lines.append("    </correction>")
    lines.append("  </profile>")


def write(path, group, uuid, presets, readonly="true", lang="en"):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<profiles>"]
    lines.append("<group%s>" % (' uuid="%s"' % uuid if uuid else ""))
    lines.append('  <names><name lang="%s">%s</name></names>' % (lang, escape(group)))
    for name, uid, values in presets:
        profile(name, uid, values, lines)
    lines.append("  <readonly>%s</readonly>" % readonly)
    lines.append("  <readonly5>%s</readonly5>" % readonly)
    lines.append("</group>")
    lines.append("</profiles>")
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "resources",
                        "presets")
    os.makedirs(root, exist_ok=True)
    for file_name, group, uuid, presets in GROUPS:
        write(os.path.join(root, file_name), group, uuid,
              [(n, u, {**BASE, **c}) for n, u, c in presets])
    retouch = [("Default New", 0, {**RETOUCH_COMMON, "bComplexionAdjustment": "true"}),
               ("Default Current", 1, {**RETOUCH_COMMON, "bComplexionAdjustment": "false"})]
    write(os.path.join(root, "retouching.preset"), "Retouching 2.0", None, retouch, "false", "user")


if __name__ == "__main__":
    main()
