#!/usr/bin/env python3
"""Writes standins/aiengine/face_template.cpp: the face-mesh template that our AI engine fits to
the 68 landmarks of dlib's shape predictor.

The template lives in face units: the eye centres at (0.3, 0.4) and (0.7, 0.4). The 68 landmarks
of the template are the mean of the predictor's landmarks on the test portraits, made symmetric.
The mesh points that have a landmark counterpart (face oval, eyelids, lips, brows, nose ridge and
wings) are placed on the landmark outlines; the forehead arc is an ellipse through the temples;
every other point of the 468 is the mean of its neighbours in the tesselation (a harmonic fill,
so each point keeps its place between the outlines); the ten iris points sit on the eyes. Depth
is a rounded face with a raised nose. Run by hand after changing this script:

    tools/gen_face_template.py
"""
import math
import os
import re
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
TESSELATION = os.path.join(ROOT, "app", "retouch", "facemesh_tesselation.cpp")
OUT = os.path.join(ROOT, "standins", "aiengine", "face_template.cpp")

# Mean landmarks of the predictor on five portraits, eyes moved to (0.3, 0.4) and (0.7, 0.4).
MEAN68 = [
    (0.0784, 0.3582), (0.0748, 0.4798), (0.0782, 0.6061), (0.0962, 0.7276),
    (0.1363, 0.8477), (0.1970, 0.9551), (0.2763, 1.0463), (0.3736, 1.1254),
    (0.4867, 1.1481), (0.6041, 1.1343), (0.7149, 1.0684), (0.8195, 0.9854),
    (0.9064, 0.8842), (0.9648, 0.7634), (0.9959, 0.6313), (1.0054, 0.4946),
    (1.0058, 0.3595), (0.1375, 0.3291), (0.1845, 0.2778), (0.2637, 0.2725),
    (0.3451, 0.2925), (0.4208, 0.3296), (0.5504, 0.3262), (0.6335, 0.2870),
    (0.7236, 0.2692), (0.8136, 0.2707), (0.8895, 0.3132), (0.4818, 0.3999),
    (0.4782, 0.4912), (0.4741, 0.5832), (0.4688, 0.6758), (0.3850, 0.7000),
    (0.4264, 0.7237), (0.4758, 0.7423), (0.5311, 0.7233), (0.5806, 0.7030),
    (0.2256, 0.3957), (0.2719, 0.3789), (0.3290, 0.3821), (0.3801, 0.4088),
    (0.3238, 0.4180), (0.2696, 0.4165), (0.6196, 0.4078), (0.6713, 0.3801),
    (0.7263, 0.3799), (0.7775, 0.3959), (0.7302, 0.4176), (0.6750, 0.4187),
    (0.3165, 0.8190), (0.3784, 0.8066), (0.4335, 0.8020), (0.4794, 0.8141),
    (0.5276, 0.8042), (0.5964, 0.8117), (0.6700, 0.8261), (0.5976, 0.8800),
    (0.5299, 0.9052), (0.4799, 0.9081), (0.4308, 0.9026), (0.3750, 0.8780),
    (0.3420, 0.8255), (0.4339, 0.8314), (0.4812, 0.8373), (0.5292, 0.8331),
    (0.6437, 0.8305), (0.5280, 0.8483), (0.4798, 0.8527), (0.4317, 0.8470),
]

# Mirror partner of each landmark.
MIRROR = list(range(68))
for a, b in ([(i, 16 - i) for i in range(8)] + [(17 + i, 26 - i) for i in range(5)] +
             [(31, 35), (32, 34), (36, 45), (37, 44), (38, 43), (39, 42), (40, 47), (41, 46),
              (48, 54), (49, 53), (50, 52), (55, 59), (56, 58), (60, 64), (61, 63), (65, 67)]):
    MIRROR[a], MIRROR[b] = b, a


def symmetric(points):
    out = []
    for i, (x, y) in enumerate(points):
        mx, my = points[MIRROR[i]]
        out.append(((x + 1.0 - mx) / 2, (y + my) / 2))
    return out


def along(points, fractions):
    """Points at the given fractions of the arc length of a polyline."""
    lengths = [0.0]
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        lengths.append(lengths[-1] + math.hypot(bx - ax, by - ay))
    out = []
    for f in fractions:
        target = f * lengths[-1]
        k = 0
        while k < len(points) - 2 and lengths[k + 1] < target:
            k += 1
        span = lengths[k + 1] - lengths[k]
        t = (target - lengths[k]) / span if span > 0 else 0.0
        (ax, ay), (bx, by) = points[k], points[k + 1]
        out.append((ax + t * (bx - ax), ay + t * (by - ay)))
    return out


def spread(indices, polyline):
    """Mesh points `indices` spread evenly from the start to the end of `polyline`."""
    n = len(indices)
    return dict(zip(indices, along(polyline, [i / (n - 1) for i in range(n)])))


def offset(points, dx, dy):
    return [(x + dx, y + dy) for x, y in points]


# Rings round the eyes: outer corner, lower arc from the outer side, inner corner, upper arc
# from the inner side; first the ring next to the lids, then the next one out.
RIGHT_EYE_RINGS = (
    (130, [25, 110, 24, 23, 22, 26, 112], 243, [190, 56, 28, 27, 29, 30, 247]),
    (226, [31, 228, 229, 230, 231, 232, 233], 244, [189, 221, 222, 223, 224, 225, 113]),
)
LEFT_EYE_RINGS = (
    (359, [255, 339, 254, 253, 252, 256, 341], 463, [414, 286, 258, 257, 259, 260, 467]),
    (446, [261, 448, 449, 450, 451, 452, 453], 464, [413, 441, 442, 443, 444, 445, 342]),
)


def fixed_points(lm):
    p = lambda *ids: [lm[i] for i in ids]
    fixed = {}
    # Face oval: the jaw from ear to chin on both sides, the forehead arc over the top.
    fixed.update(spread([127, 234, 93, 132, 58, 172, 136, 150, 149, 176, 148, 152],
                        p(*range(0, 9))))
    fixed.update(spread([356, 454, 323, 361, 288, 397, 365, 379, 378, 400, 377, 152],
                        p(*range(16, 7, -1))))
    cx = (lm[0][0] + lm[16][0]) / 2
    cy = (lm[0][1] + lm[16][1]) / 2
    rx = (lm[16][0] - lm[0][0]) / 2
    ry = cy - (-0.08)
    arc = [(cx - rx * math.cos(a), cy - ry * math.sin(a))
           for a in [math.pi * k / 64 for k in range(65)]]
    fixed.update(spread([127, 162, 21, 54, 103, 67, 109, 10, 338, 297, 332, 284, 251, 389, 356],
                        arc))
    # Eyelids: the eye on the picture's left (33 outer corner, 133 inner), then the other.
    fixed.update(spread([33, 7, 163, 144, 145, 153, 154, 155, 133], p(36, 41, 40, 39)))
    fixed.update(spread([133, 173, 157, 158, 159, 160, 161, 246, 33], p(39, 38, 37, 36)))
    fixed.update(spread([362, 382, 381, 380, 374, 373, 390, 249, 263], p(42, 47, 46, 45)))
    fixed.update(spread([263, 466, 388, 387, 386, 385, 384, 398, 362], p(45, 44, 43, 42)))
    # Two rings round each eye: at the lid crease and under the lid, then halfway to the brow
    # and over the cheek (where dark circles lie).
    for eye, rings in ((range(36, 42), RIGHT_EYE_RINGS), (range(42, 48), LEFT_EYE_RINGS)):
        ex = sum(lm[i][0] for i in eye) / 6
        ey = sum(lm[i][1] for i in eye) / 6
        a = abs(lm[eye[3]][0] - lm[eye[0]][0]) / 2
        up = ey - min(lm[i][1] for i in eye)
        down = max(lm[i][1] for i in eye) - ey
        outer = -1 if eye[0] == 36 else 1  # direction of the outer corner
        for (corner_out, lower, corner_in, upper), (grow, grow_up, grow_down) in zip(
                rings, ((0.02, 0.016, 0.016), (0.05, 0.04, 0.055))):
            aa, bu, bd = a + grow, up + grow_up, down + grow_down
            fixed[corner_out] = (ex + outer * aa, ey)
            fixed[corner_in] = (ex - outer * aa, ey + 0.004)
            for k, i in enumerate(lower):
                t = math.pi * (k + 1) / (len(lower) + 1)
                fixed[i] = (ex + outer * aa * math.cos(t), ey + bd * math.sin(t))
            for k, i in enumerate(upper):
                t = math.pi * (k + 1) / (len(upper) + 1)
                fixed[i] = (ex - outer * aa * math.cos(t), ey - bu * math.sin(t))
    # Lips: outer and inner outlines, corner to corner.
    fixed.update(spread([61, 146, 91, 181, 84, 17, 314, 405, 321, 375, 291],
                        p(48, 59, 58, 57, 56, 55, 54)))
    fixed.update(spread([61, 185, 40, 39, 37, 0, 267, 269, 270, 409, 291],
                        p(48, 49, 50, 51, 52, 53, 54)))
    fixed.update(spread([78, 95, 88, 178, 87, 14, 317, 402, 318, 324, 308], p(60, 67, 66, 65, 64)))
    fixed.update(spread([78, 191, 80, 81, 82, 13, 312, 311, 310, 415, 308], p(60, 61, 62, 63, 64)))
    # Brows: the upper edge on the landmarks, the lower edge a brow's thickness below.
    thick = 0.035
    fixed.update(spread([70, 63, 105, 66, 107], p(17, 18, 19, 20, 21)))
    fixed.update(spread([46, 53, 52, 65, 55], offset(p(17, 18, 19, 20, 21), 0.01, thick)))
    fixed.update(spread([300, 293, 334, 296, 336], p(26, 25, 24, 23, 22)))
    fixed.update(spread([276, 283, 282, 295, 285], offset(p(26, 25, 24, 23, 22), -0.01, thick)))
    # Nose: the ridge from between the eyes to the tip, the tip's underside and the wings.
    fixed.update(spread([168, 6, 197, 195, 5, 4, 1], p(27, 28, 29, 30)))
    fixed[2] = lm[33]
    fixed[98] = lm[31]
    fixed[327] = lm[35]
    fixed[64] = (lm[31][0] - 0.012, lm[31][1] - 0.02)
    fixed[294] = (lm[35][0] + 0.012, lm[35][1] - 0.02)
    return fixed


def read_triangles():
    with open(TESSELATION, encoding="utf-8") as f:
        text = f.read()
    body = text[text.index("faceMeshTesselation"):]
    pairs = [(int(a), int(b)) for a, b in re.findall(r"\{(\d+),\s*(\d+)\}", body)]
    if len(pairs) != 2556:
        raise SystemExit("expected 2556 edges in %s, found %d" % (TESSELATION, len(pairs)))
    return [(pairs[3 * t][0], pairs[3 * t + 1][0], pairs[3 * t + 2][0]) for t in range(852)]


def harmonic(fixed, triangles):
    neighbours = [set() for _ in range(468)]
    for a, b, c in triangles:
        for u, v in ((a, b), (b, c), (c, a)):
            neighbours[u].add(v)
            neighbours[v].add(u)
    pos = {i: fixed.get(i, (0.5, 0.55)) for i in range(468)}
    free = [i for i in range(468) if i not in fixed]
    for _ in range(4000):
        change = 0.0
        for i in free:
            n = neighbours[i]
            x = sum(pos[j][0] for j in n) / len(n)
            y = sum(pos[j][1] for j in n) / len(n)
            change = max(change, abs(x - pos[i][0]) + abs(y - pos[i][1]))
            pos[i] = (x, y)
        if change < 1e-9:
            break
    return pos


def depth(x, y, lm):
    # A rounded face: deepest at the oval, nearest at the middle, with the nose raised.
    r2 = ((x - 0.54) / 0.5) ** 2 + ((y - 0.58) / 0.66) ** 2
    z = -0.12 * max(0.0, 1.0 - r2)
    top, tip = lm[27], lm[30]
    t = max(0.0, min(1.0, (y - top[1]) / (tip[1] - top[1] + 1e-9)))
    ridge_x = top[0] + t * (tip[0] - top[0])
    across = abs(x - ridge_x)
    if top[1] - 0.03 <= y <= lm[33][1] + 0.03:
        z -= 0.09 * t * math.exp(-(across / 0.06) ** 2)
    return z


def main():
    lm = symmetric(MEAN68)
    triangles = read_triangles()
    pos = harmonic(fixed_points(lm), triangles)
    flipped = sum(1 for a, b, c in triangles
                  if (pos[a][0] - pos[b][0]) * (pos[b][1] - pos[c][1]) -
                  (pos[a][1] - pos[b][1]) * (pos[b][0] - pos[c][0]) > 0)
    points = [(pos[i][0], pos[i][1], depth(pos[i][0], pos[i][1], lm)) for i in range(468)]
    # Irises: centre on the eye's middle, then right, up, left and down a fifth of its width.
    for centre, eye in ((468, range(36, 42)), (473, range(42, 48))):
        ex = sum(lm[i][0] for i in eye) / 6
        ey = sum(lm[i][1] for i in eye) / 6
        first, last = lm[eye[0]], lm[eye[3]]
        r = 0.2 * math.hypot(last[0] - first[0], last[1] - first[1])
        points.append((ex, ey, depth(ex, ey, lm) - 0.01))
        for dx, dy in ((r, 0), (0, -r), (-r, 0), (0, r)):
            points.append((ex + dx, ey + dy, depth(ex, ey, lm) - 0.01))
    lines = [
        "// Face-mesh template of our AI engine: 478 points in face units (eye centres at",
        "// (0.3, 0.4) and (0.7, 0.4)) and the 68 landmarks of the same face.",
        "//",
        "// Written by tools/gen_face_template.py. Do not edit by hand.",
        "#include \"face_mesh_fit.h\"",
        "",
        "namespace lmvfaces {",
        "",
        "const float kTemplateMesh[478][3] = {",
    ]
    for x, y, z in points:
        lines.append("    {%.5ff, %.5ff, %.5ff}," % (x, y, z))
    lines += ["};", "", "const float kTemplateLandmarks[68][2] = {"]
    for x, y in lm:
        lines.append("    {%.5ff, %.5ff}," % (x, y))
    lines += ["};", "", "}  // namespace lmvfaces", ""]
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    subprocess.run(["clang-format", "-i", OUT], check=True)  # as tools/check_format.sh wants
    print("wrote %s (%d of 852 triangles turned over)" % (OUT, flipped))


if __name__ == "__main__":
    main()
