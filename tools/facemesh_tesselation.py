#!/usr/bin/env python3
"""Writes app/retouch/facemesh_tesselation.cpp, the face-mesh tesselation edge list.

The table is taken from the JavaScript of the npm package @mediapipe/face_mesh (Apache-2.0):
only its FACEMESH_TESSELATION edge list, none of the package's model files. Run by hand when
the table is to be refreshed; the build only compiles the written source.

    tools/facemesh_tesselation.py [face_mesh.js | package.tgz]

Without an argument the package is fetched with `npm pack` into a temporary folder.
"""
import json
import os
import re
import subprocess
import sys
import tarfile
import tempfile

PACKAGE = "@mediapipe/face_mesh"
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "app", "retouch", "facemesh_tesselation.cpp")


def read_package(path):
    """(face_mesh.js text, package version) from a tarball or a face_mesh.js file."""
    if path.endswith(".js"):
        with open(path, encoding="utf-8") as f:
            return f.read(), "unknown"
    with tarfile.open(path) as tar:
        js = tar.extractfile("package/face_mesh.js").read().decode("utf-8")
        meta = json.loads(tar.extractfile("package/package.json").read().decode("utf-8"))
    if meta.get("license") != "Apache-2.0":
        sys.exit("unexpected licence: %r" % meta.get("license"))
    return js, meta.get("version", "unknown")


def fetch():
    tmp = tempfile.mkdtemp(prefix="facemesh-")
    name = subprocess.run(["npm", "pack", PACKAGE], cwd=tmp, check=True, capture_output=True,
                          text=True).stdout.strip().splitlines()[-1]
    return os.path.join(tmp, name)


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else fetch()
    js, version = read_package(source)
    m = re.search(r'"FACEMESH_TESSELATION",(\[\[[0-9,\[\]\s]*\]\])', js)
    if not m:
        sys.exit("no FACEMESH_TESSELATION table in " + source)
    edges = json.loads(m.group(1))
    if len(edges) != 2556 or any(len(e) != 2 for e in edges):
        sys.exit("expected 2556 index pairs, found %d" % len(edges))
    for t in range(852):
        a, b, c = edges[3 * t], edges[3 * t + 1], edges[3 * t + 2]
        if a[1] != b[0] or b[1] != c[0] or c[1] != a[0]:
            sys.exit("edges %d..%d do not close a triangle" % (3 * t, 3 * t + 2))
    if max(max(e) for e in edges) >= 468 or min(min(e) for e in edges) < 0:
        sys.exit("index outside the 468 mesh points")

    rows = []
    for i in range(0, len(edges), 6):
        rows.append("    " + " ".join("{%d, %d}," % (e[0], e[1]) for e in edges[i:i + 6]))
    text = """\
// Face-mesh tesselation: 852 triangles over the first 468 landmarks, as 2556 edges (a, b),
// (b, c), (c, a) per triangle, in the published order.
//
// Written by tools/facemesh_tesselation.py from the FACEMESH_TESSELATION table of the npm
// package %(package)s %(version)s. Do not edit by hand.
//
// Copyright The MediaPipe Authors.
// SPDX-License-Identifier: Apache-2.0
// Licensed under the Apache License, Version 2.0 (the "License"); you may not use this file
// except in compliance with the License. You may obtain a copy of the License at
//     http://www.apache.org/licenses/LICENSE-2.0
// Unless required by applicable law or agreed to in writing, software distributed under the
// License is distributed on an "AS IS" BASIS, WITHOUT WARRANTIES OR CONDITIONS OF ANY KIND,
// either express or implied. See the License for the specific language governing permissions
// and limitations under the License.
#include "face_regions.h"

namespace retouch {

const int32_t faceMeshTesselation[kTesselationEdges][2] = {
%(rows)s
};

}  // namespace retouch
""" % {"package": PACKAGE, "version": version, "rows": "\n".join(rows)}
    with open(OUT, "w", encoding="utf-8") as f:
        f.write(text)
    print("wrote", os.path.normpath(OUT))


if __name__ == "__main__":
    main()
