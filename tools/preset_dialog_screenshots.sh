#!/usr/bin/env bash
# Builds the preset dialog harness and saves pictures of the tool-preset naming dialog and the
# preset migration message, drawn on an Xvfb screen, into the folder given (default ./screenshots).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-screenshots}")
"$root/tools/setup.sh"
cmake -S "$root" -B "$root/build/dev" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build/dev" -j 6 --target preset_dialogs_harness
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" \
  "$root/build/dev/tests/presetfiles/preset_dialogs_harness" "$out"
ls "$out"
