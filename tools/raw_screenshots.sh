#!/usr/bin/env bash
# Saves pictures of kestrum with a generated Bayer DNG (RAW panel with camera and lens) and with
# a JPEG (RAW panel saying "not supported"), and of the RAW editor window alone over three DNGs
# (opened with "Reprocess All Raw Files") at scale factors 1 and 2, and of the editor before and
# after its temperature is set to 3000 K on a DNG made from a photograph, drawn on an Xvfb
# screen, into the folder given (default ./screenshots).
# Usage: tools/raw_screenshots.sh [FOLDER] [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-screenshots}")
build=$(realpath -m "${2:-$root/build/test}")
mkdir -p "$out"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${LMV_JOBS:-4}" --target write_test_dng kestrum raw_editor_harness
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

shots=()
for i in 1 2 3; do
  "$build/tests/rawpanels/write_test_dng" "$home/shot$i.dng" $((300 + 40 * i)) 280
  shots+=("$home/shot$i.dng")
done
shoot_editor() {  # shoot_editor SCALE SCREEN
  sed -i 's/^ShowRawTool=true$/ShowRawTool=true\nAlwaysOpenRawEditor=1/' \
    "$home/config/Lumora/Lumora Kestrum v5.conf"
  QT_SCALE_FACTOR=$1 xvfb-run -a -s "-screen 0 $2x24" bash -c '
      "$1" "${@:5}" >"$2/editor_$4.log" 2>&1 &
      pid=$!
      sleep "${KESTRUM_SCREENSHOT_WAIT:-20}"
      wid=$(xdotool search --onlyvisible --name "Raw Editor" | head -1)
      import -window "${wid:-root}" "$3/raw_editor_scale$4.png"
      kill "$pid"
      wait "$pid" || true
    ' _ "$build/bin/raw_editor_harness" "$home" "$out" "$1" "${shots[@]}"
  cp "$home/editor_$1.log" "$out/" || true
}
shoot_editor 1 1600x1000
shoot_editor 2 2600x1700

"$build/tests/rawpanels/write_test_dng" "$home/building.dng" \
  --photo /usr/share/doc/opencv-doc/examples/data/building.jpg
KESTRUM_EDITOR_TEMPERATURE=3000 KESTRUM_EDITOR_EDIT_DELAY_MS=12000 \
  xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
    "$1" "$2/building.dng" >"$2/editor_temperature.log" 2>&1 &
    pid=$!
    sleep 16
    wid=$(xdotool search --onlyvisible --name "Raw Editor" | head -1)
    import -window "${wid:-root}" "$3/raw_editor_temperature_before.png"
    sleep 14
    import -window "${wid:-root}" "$3/raw_editor_temperature_3000K.png"
    kill "$pid"
    wait "$pid" || true
  ' _ "$build/bin/raw_editor_harness" "$home" "$out"
ls -l "$out"/kestrum_raw_*.png "$out"/raw_editor_*.png
