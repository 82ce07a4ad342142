#!/usr/bin/env bash
# Builds the selector harness and takes a picture of an Xvfb screen showing the open-file bar
# and a tool-preset selector with its menu open: FILE (default ./selector.png).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-selector.png}")
"$root/tools/setup.sh"
cmake -S "$root" -B "$root/build/dev" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build/dev" -j "${LMV_JOBS:-4}" --target selector_screen_harness
harness="$root/build/dev/tests/openfiles/selector_screen_harness"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 640x480x24" \
  sh -c "\"$harness\" 6 & sleep 3; import -window root \"$out\"; wait"
echo "$out"
