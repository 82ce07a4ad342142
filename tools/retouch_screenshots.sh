#!/usr/bin/env bash
# Photographs kestrum on an Xvfb screen with the test portrait open, into the folder given
# (default ./screenshots): retouch-tab.png shows the retouch tab with its panels open,
# edit-tab.png the edit tab with the skin tone panel open, makeup.png the retouch tab with only
# the makeup panel open and switched on; all at device-pixel ratio 1, and retouch-tab@2x.png and
# makeup@2x.png (the panel as it starts) at ratio 2, on a screen twice as large.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-screenshots}")
build="${KESTRUM_BUILD:-$root/build/dev}"
if [ -z "${KESTRUM_BUILD:-}" ]; then
  "$root/tools/setup.sh"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "${LMV_JOBS:-4}" --target kestrum
fi
mkdir -p "$out"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cp /usr/share/doc/opencv-doc/examples/data/messi5.jpg "$home/portrait.jpg"
open_panels="ShowFaceSelectionTool ShowFaceTool ShowEyesTool ShowSkinTool ShowRetouchingTool ShowSkinToneTool"
# picture name, tab index, scale factor[, settings keys of the open panels[, screen points
# "x,y ..." clicked before the picture is taken]]
shoot() {
  local keys=${4:-$open_panels}
  mkdir -p "$home/.config/Lumora"
  cat > "$home/.config/Lumora/Lumora Kestrum v5.conf" <<CONF
[General]
ViewMode=0
SimpleMode=false
WhatsNewDialog\\LastShownVersion=5.1.0.3237
CurrentToolTab=$2
$(for key in $keys; do echo "$key=true"; done)
CONF
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$3" \
    xvfb-run -a -s "-screen 0 $((1920 * $3))x$((1080 * $3))x24" bash -c '
      "$0" "$1" & pid=$!
      sleep "${KESTRUM_SHOT_DELAY:-15}"
      for point in $3; do xdotool mousemove ${point/,/ } click 1; sleep 1; done
      import -window root "$2"
      kill "$pid"; wait "$pid" || true' "$build/bin/kestrum" "$home/portrait.jpg" "$out/$1" \
      "${5:-}"
}
shoot retouch-tab.png 1 1
shoot edit-tab.png 0 1
shoot retouch-tab@2x.png 1 2
# The makeup group and both rows on, the foundation swatches unfolded.
shoot makeup.png 1 1 ShowMakeupTool "1593,481 1317,521 1317,741 1564,601"
shoot makeup@2x.png 1 2 ShowMakeupTool
ls -l "$out"/retouch-tab*.png "$out"/edit-tab.png "$out"/makeup*.png
