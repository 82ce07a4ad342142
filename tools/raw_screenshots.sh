#!/usr/bin/env bash
# Saves pictures of kestrum with a generated Bayer DNG (RAW panel with camera and lens) and with
# a JPEG (RAW panel saying "not supported"), drawn on an Xvfb screen, into the folder given
# (default ./screenshots).
# Usage: tools/raw_screenshots.sh [FOLDER] [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-screenshots}")
build=$(realpath -m "${2:-$root/build/test}")
mkdir -p "$out"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${LMV_JOBS:-4}" --target write_test_dng kestrum
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  XDG_CACHE_HOME="$home/cache" QT_QPA_PLATFORM=xcb
"$build/tests/rawpanels/write_test_dng" "$home/shot.dng" 600 400

shoot() {  # shoot NAME FILE
  mkdir -p "$home/config/Lumora"
  cat > "$home/config/Lumora/Lumora Kestrum v5.conf" <<'CONF'
[General]
SimpleMode=false
ShowRawTool=true
WhatsNewDialog\LastShownVersion=5.1.0.3237
CONF
  xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
      "$1" "$2" >"$3/kestrum_$5.log" 2>&1 &
      pid=$!
      sleep "${KESTRUM_SCREENSHOT_WAIT:-20}"
      import -window root "$4/kestrum_$5.png"
      kill "$pid"
      wait "$pid" || true
    ' _ "$build/bin/kestrum" "$2" "$home" "$out" "$1"
  cp "$home/kestrum_$1.log" "$out/" || true
}
shoot raw_dng "$home/shot.dng"
shoot raw_jpeg /usr/share/doc/opencv-doc/examples/data/fruits.jpg
ls -l "$out"/kestrum_raw_*.png
