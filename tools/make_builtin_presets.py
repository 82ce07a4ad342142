#!/usr/bin/env python3
"""Writes the nine built-in preset files of the program into app/resources/presets.

The correction values start from the program's default correction (app/resources/
default_correction.xml) and vary strength, contrast, colour and detail per preset. The AI-model
groups carry the uid of their scene model; their root presets have the scene classes as uids
(0 portrait, 1 landscape, 2 night, 3 general: the classes of our scene engine, then further
scenes), their sub-category presets uid + 1000. Run it again after changing the tables:

    tools/make_builtin_presets.py
"""
import os
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), '..'))
OUT = os.path.join(ROOT, 'app', 'resources', 'presets')

SCENES = ['Portrait', 'Landscape', 'Night', 'General', 'Beach', 'Snow', 'Sunset', 'Food',
          'Architecture', 'Pets', 'Group portrait', 'Indoor', 'Stage', 'Underwater', 'Flowers',
          'Macro', 'Cityscape', 'Forest', 'Desert', 'Sky', 'Backlit', 'Fireworks', 'Wedding',
          'Newborn', 'Product', 'Car', 'Document', 'Mountains', 'Waterfall', 'Autumn',
          'Interior', 'Concert', 'Street', 'Aerial', 'Birds', 'Sports', 'Fashion', 'Ceremony',
          'Stadium', 'Classroom', 'Team photo', 'Swimming', 'Ice rink', 'Gym', 'Ship deck',
          'Harbour', 'Museum', 'Theme park', 'Show', 'Dining', 'Cabin', 'Pool deck']
SUBCATEGORIES = ['dark skin', 'backlit', 'low light']

FOLDER_GROUPS = {
    'landscapes.preset': ('Landscapes', ['Vivid landscape', 'Golden hour', 'Blue hour',
                                         'Misty morning', 'Green valley', 'Seascape',
                                         'Mountain clarity']),
    'objects.preset': ('Objects', ['Product white', 'Still life', 'Food warm', 'Jewellery']),
    'people.preset': ('People', ['Natural portrait', 'Soft portrait', 'Warm skin', 'Cool skin',
                                 'Outdoor portrait', 'Studio portrait', 'High key',
                                 'Low key', 'Family', 'Children', 'Seniors', 'Couple',
                                 'Headshot', 'Party', 'Dark skin', 'Fair skin',
                                 'Group of people']),
    'other.preset': ('Other', ['Neutral', 'Subtle', 'Strong', 'Vintage', 'Faded',
                               'Black and white', 'Night out', "Vivra '21"]),
    'retouching.preset': ('Retouching 2.0', ['Retouching light', 'Retouching strong']),
}

AI_GROUPS = [
    ('sd.preset', 'Universal', '20211221', 52),
    ('sd-pro.preset', 'Pro', '20211221', 45),
    ('School_and_Sports.preset', 'School and Sports', '5000200', 24),
    ('attractions.preset', 'Attractions and Cruise Lines', '5000300', 20),
]

HAND_KEPT = {'retouching.preset'}

ORDER = ['sd.preset', 'sd-pro.preset', 'School_and_Sports.preset', 'attractions.preset',
         'landscapes.preset', 'objects.preset', 'people.preset', 'other.preset',
         'retouching.preset']


def base_correction():
    tree = ET.parse(os.path.join(ROOT, 'app', 'resources', 'default_correction.xml'))
    block = tree.getroot().find('profile/correction')
    return [(child.tag, child.text or '') for child in block]


BASE = base_correction()


def correction(seed, retouch=False, varied=True, own=None):
    values = dict(BASE)
    order = [tag for tag, _ in BASE]

    def put(tag, value):
        if tag not in values:
            order.append(tag)
        values[tag] = str(value)
    # The presets a new photograph gets keep the default correction's values (chosen with
    # bench/lmv_quality); the others vary them.
    if varied:
        put('strength', 50 + (seed * 7) % 40)
        put('contrast', 50 + (seed * 11) % 45)
        put('tintScale', 20 + (seed * 5) % 30)
        put('iFidelity', 40 + (seed * 3) % 30)
        put('noiseRemovalOn', 'true' if seed % 3 == 0 else 'false')
    for tag, value in (own or {}).items():
        put(tag, value)
    # The program's pipeline applies a correction only while its group is switched on.
    for group in ('bGroupTone', 'bGroupColor', 'bGroupDetails'):
        put(group, 'true')
    if retouch:
        put('bGroupSkintone', 'true')
        put('bSkintone', 'true')
    return ''.join('<%s>%s</%s>' % (tag, escape(values[tag]), tag) for tag in order)


def profile(name, uid, seed, description, retouch=False, default=None, varied=True, own=None):
    reference = ''
    if default:
        reference = ('   <defaultPreset><type>system</type><groupName>%s</groupName>'
                     '<presetName>%s</presetName></defaultPreset>\n') % (
                         escape(default[0]), escape(default[1]))
    return ('  <profile>\n'
            '   <names><name lang="en">%s</name></names>\n'
            '   <descriptions><description lang="en">%s</description></descriptions>\n'
            '   <uid>%d</uid><LMVersion>6</LMVersion><readonly>true</readonly>\n'
            '%s'
            '   <correction>%s</correction>\n'
            '  </profile>\n') % (escape(name), escape(description), uid, reference,
                                 correction(seed, retouch, varied, own))


# The built-in presets a scene starts from: the first four scenes by kind, the others in turn.
def plain_presets():
    result = []
    for name, presets in FOLDER_GROUPS.values():
        for i, preset in enumerate(presets):
            result.append((name, preset, i * 13 + len(name), name.startswith('Retouching')))
    return result


PLAIN = plain_presets()
SCENE_DEFAULTS = {'Portrait': ('People', 'Natural portrait'),
                  'Landscape': ('Landscapes', 'Vivid landscape'),
                  'Night': ('Other', 'Night out'),
                  'General': ('Other', 'Neutral')}


# Values of the scene presets that differ from the default correction (chosen with
# bench/lmv_quality, see default_correction.md).
SCENE_VALUES = {('Other', 'Night out'): {'iDynamic': '40'}}

# The default preset of new photographs, and the presets of the detected scenes.
START_PRESET = ('Other', "Vivra '21")
BENCH_PRESETS = set(SCENE_DEFAULTS.values()) | {START_PRESET}


def scene_default(scene, index):
    wanted = SCENE_DEFAULTS.get(scene)
    for entry in PLAIN:
        if wanted and (entry[0], entry[1]) == wanted:
            return entry
    return PLAIN[index % len(PLAIN)]


def scene_profile(name, uid, scene, index, description):
    group, preset, seed, retouch = scene_default(scene, index)
    return profile(name, uid, seed, description, retouch, (group, preset),
                   varied=(group, preset) not in BENCH_PRESETS,
                   own=SCENE_VALUES.get((group, preset)))


def ai_group(name, uuid, count):
    presets = []
    roots = 0
    # Roots first; every third root of the first ones also gets a sub-category preset.
    while len(presets) < count:
        scene = SCENES[roots % len(SCENES)]
        presets.append(scene_profile(scene, roots, scene, roots,
                                     'The %s scene of the %s model.' % (scene.lower(), name)))
        roots += 1
        if roots <= 12 and roots % 3 == 1 and len(presets) < count:
            sub = SUBCATEGORIES[(roots // 3) % len(SUBCATEGORIES)]
            presets.append(scene_profile('%s, %s' % (scene, sub), 1000 + roots - 1, scene,
                                         roots - 1, 'The %s scene, %s.' % (scene.lower(), sub)))
    return ('<group uuid="%s">\n <names><name lang="en">%s</name></names>\n'
            ' <default_uid>3</default_uid>\n%s <readonly5>true</readonly5>\n</group>\n') % (
                uuid, escape(name), ''.join(presets))


def plain_group(name, presets):
    body = ''.join(profile(p, i + 1, i * 13 + len(name), 'A preset of the %s group.' % name,
                           retouch=name.startswith('Retouching'),
                           varied=(name, p) not in BENCH_PRESETS,
                           own=SCENE_VALUES.get((name, p)))
                   for i, p in enumerate(presets))
    return ('<group>\n <names><name lang="en">%s</name></names>\n%s <readonly5>true</readonly5>\n'
            '</group>\n') % (escape(name), body)


def write(file_name, group_text):
    with open(os.path.join(OUT, file_name), 'w', encoding='utf-8') as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n<profiles>\n%s</profiles>\n' % group_text)


def main():
    os.makedirs(OUT, exist_ok=True)
    for file_name, name, uuid, count in AI_GROUPS:
        write(file_name, ai_group(name, uuid, count))
    for file_name, (name, presets) in FOLDER_GROUPS.items():
        # The Retouching 2.0 file is kept by hand (its presets carry their own layers).
        if file_name in HAND_KEPT:
            continue
        write(file_name, plain_group(name, presets))
    with open(os.path.join(ROOT, 'app', 'resources', 'presets.qrc'), 'w') as qrc:
        qrc.write('<RCC>\n    <qresource prefix="/">\n')
        for file_name in ORDER:
            qrc.write('        <file>presets/%s</file>\n' % file_name)
        qrc.write('    </qresource>\n</RCC>\n')


if __name__ == '__main__':
    main()
