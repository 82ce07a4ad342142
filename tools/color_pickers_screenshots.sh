#!/usr/bin/env bash
# Builds the colour-picker harness and takes pictures of an Xvfb screen showing the foundation
# and blush swatch lists and the HSB colour sliders, into the folder given (default
# ./screenshots): color-pickers.png at device-pixel ratio 1, color-pickers@2x.png at ratio 2.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-screenshots}")
build="${KESTRUM_BUILD:-$root/build/dev}"
if [ -z "${KESTRUM_BUILD:-}" ]; then
  "$root/tools/setup.sh"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "${LMV_JOBS:-4}" --target color_pickers_screen_harness
harness="$build/tests/facetools/color_pickers_screen_harness"
mkdir -p "$out"
shoot() {  # picture name, scale factor, screen size
  QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$2" xvfb-run -a -s "-screen 0 $3x24" \
    sh -c "\"$harness\" 6 & sleep 3; import -window root \"$out/$1\"; wait"
}
shoot color-pickers.png 1 520x480
shoot color-pickers@2x.png 2 1040x960
echo "$out"
