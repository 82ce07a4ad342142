#!/usr/bin/env bash
# Starts kestrum on a private Xvfb screen with a portrait, closes the news dialog, opens crop
# mode with the crop panel's crop button and saves a picture of the screen as the file given
# (default ./crop-panel.png). Expects a built build/test tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-crop-panel.png}")
bin="$root/build/test/bin/kestrum"
photo=/usr/share/doc/opencv-doc/examples/data/messi5.jpg
home=$(mktemp -d)
trap 'kill $app $xvfb 2>/dev/null || true; rm -rf "$home"' EXIT
cp "$photo" "$home/portrait.jpg"
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp &
xvfb=$!
sleep 1
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  XDG_CACHE_HOME="$home/cache" DISPLAY="$display" QT_QPA_PLATFORM=xcb \
  "$bin" "$home/portrait.jpg" >"$home/log.txt" 2>&1 &
app=$!
for _ in $(seq 60); do
  grep -q "detected as" "$home/log.txt" && break
  sleep 1
done
sleep 3
click() { DISPLAY="$display" xdotool mousemove "$1" "$2" click 1; sleep 1; }
# Without a window manager keys do not reach the window: the screen positions of a 1600x1000
# screen. The first start's news dialog: Close. Then the crop button under the right bar.
click 471 715
click 1420 812
sleep 2
DISPLAY="$display" import -window root "$out"
echo "$out"
