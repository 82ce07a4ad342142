#!/usr/bin/env bash
# Saves pictures of the preprocessing, AI white-balance and background-balancing panels, drawn
# on an Xvfb screen with the program's style sheet, developer controls off and on, and of
# kestrum itself with a photograph and the preprocessing panel open, into the folder given
# (default ./screenshots).
# Usage: tools/edit_panels_screenshots.sh [FOLDER] [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-screenshots}")
build=$(realpath -m "${2:-$root/build/test}")
mkdir -p "$out"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${LMV_JOBS:-4}" --target edit_panels_harness kestrum
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  XDG_CACHE_HOME="$home/cache" QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1280x800x24" "$build/tests/tools/edit_panels_harness" "$out"

mkdir -p "$home/config/Lumora"
cat > "$home/config/Lumora/Lumora Kestrum v5.conf" <<'CONF'
[General]
SimpleMode=false
ShowPreprocessTool=true
WhatsNewDialog\LastShownVersion=5.1.0.3237
CONF
photo=/usr/share/doc/opencv-doc/examples/data/fruits.jpg
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    "$1" "$2" >"$3/kestrum.log" 2>&1 &
    pid=$!
    sleep "${KESTRUM_SCREENSHOT_WAIT:-20}"
    import -window root "$4/kestrum_preprocessing.png"
    kill "$pid"
    wait "$pid" || true
  ' _ "$build/bin/kestrum" "$photo" "$home" "$out"
ls -l "$out"/edit_panels_*.png "$out/kestrum_preprocessing.png"
