#!/usr/bin/env bash
# Builds the preset library harness and saves pictures of the presets panel with its marks, an
# open preset menu and the name dialog with an error, taken of an Xvfb screen with ImageMagick's
# import, into the folder given (default ./screenshots).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-screenshots}")
cmake -S "$root" -B "$root/build/dev" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build/dev" -j "${LMV_JOBS:-4}" --target preset_library_harness
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" \
  "$root/build/dev/tests/presetlibrary/preset_library_harness" "$out"
ls "$out"
