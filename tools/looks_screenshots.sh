#!/usr/bin/env bash
# Starts kestrum on an Xvfb screen with a sample photograph and a fresh home with the looks
# panel open, waits for the look thumbnails, selects a tile and saves pictures of the
# window, and a picture of the open tree drop-down, into the folder given (default
# ./screenshots).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-screenshots}")
build=${LMV_BUILD:-$root/build/test}
photo=${LMV_PHOTO:-/usr/share/doc/opencv-doc/examples/data/fruits.jpg}
mkdir -p "$out"
home=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
unset DBUS_SESSION_BUS_ADDRESS
# Edit mode with the looks tab, no What's New dialog.
mkdir -p "$home/config/Lumora"
cat >"$home/config/Lumora/Lumora Kestrum v5.conf" <<'CONF'
[General]
SimpleMode=false
CurrentToolTab=2
ShowLooksPanel=true
WhatsNewDialog\LastShownVersion=99.0.0
CONF
Xvfb :77 -screen 0 1920x1200x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=:77 QT_QPA_PLATFORM=xcb
# The tree drop-down of the input looks, open, with the built-in groups.
"$build/tests/looks/looks_picker_harness" "$out/look-picker.png"
"$build/bin/kestrum" "$photo" >"$out/kestrum.log" 2>&1 &
pid=$!
for _ in $(seq 60); do grep -q "detected as:" "$out/kestrum.log" && break; sleep 1; done
window=$(xdotool search --sync --onlyvisible --name "Kestrum" | head -1)
xdotool windowsize "$window" 1900 1180 || true
sleep 1
sleep 8
import -window root "$out/looks-panel.png"
# The first tile of the open group ("My Looks"): picked, its look corrects the photograph; the
# pointer stays over it, so its menu button shows.
xdotool mousemove "${LMV_TILE_X:-1640}" "${LMV_TILE_Y:-320}" click 1
sleep 4
import -window root "$out/looks-selected.png"
# The title of the first group ("Film") opens it and closes the other.
xdotool mousemove "${LMV_GROUP_X:-1600}" "${LMV_GROUP_Y:-217}" click 1
sleep 0.05
import -window root "$out/looks-other-group-loading.png"
sleep 8
import -window root "$out/looks-other-group.png"
ls "$out"
