#!/usr/bin/env bash
# Starts kestrum on an Xvfb screen with a photograph, in edit mode with the selective colour
# panel open and switched on, and saves a picture of the screen as
# <folder>/selective-color.png (default folder ./screenshots).
# Usage: tools/selective_color_screenshot.sh [FOLDER] [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-screenshots}")
build=$(realpath -m "${2:-$root/build/test}")
mkdir -p "$out"
if [ ! -x "$build/bin/kestrum" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "${LMV_JOBS:-4}" --target kestrum
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config/Lumora"
cat > "$home/config/Lumora/Lumora Kestrum v5.conf" <<'CONF'
[General]
SimpleMode=false
ShowSelectiveColorTool=true
WhatsNewDialog\LastShownVersion=5.1.0.3237
CONF
photo=/usr/share/doc/opencv-doc/examples/data/fruits.jpg
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
XDG_CACHE_HOME="$home/cache" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    "$1" "$2" >"$3/kestrum.log" 2>&1 &
    pid=$!
    sleep "${KESTRUM_SCREENSHOT_WAIT:-20}"
    import -window root "$3/selective-color.png"
    kill "$pid"
    wait "$pid" || true
  ' _ "$build/bin/kestrum" "$photo" "$home"
cp "$home/selective-color.png" "$out/"
ls -l "$out/selective-color.png"
