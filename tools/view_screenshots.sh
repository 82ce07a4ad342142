#!/usr/bin/env bash
# Builds the view harness and saves pictures of the image area (spinner, split line with the
# clipping warnings, checkerboard, double view) and the tool panels' controls, drawn on an Xvfb
# screen, into the folder given (default ./screenshots).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-screenshots}")
"$root/tools/setup.sh"
cmake -S "$root" -B "$root/build/dev" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build/dev" -j "${LMV_JOBS:-4}" --target view_screens_harness
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$root/build/dev/tests/view/view_screens_harness" "$out"
ls "$out"
