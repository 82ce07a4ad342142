#!/usr/bin/env bash
# Starts Kestrum on an Xvfb screen with six large generated photographs and a truncated one,
# rests the pointer on the second thumbnail of the film strip and saves the screen (hover
# buttons, the warning badges of thumbnails read from the files, the preview popup, the loading
# picture of the unreadable photograph) as PNG into the folder given (default ./screenshots).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-screenshots}")
build=${LMV_BUILD_DIR:-$root/build/dev}
"$root/tools/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${LMV_JOBS:-4}" --target kestrum

work=$(mktemp -d)
trap 'kill "${kpid:-}" "${xpid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$out" "$work/home/config/Lumora"
printf '[WhatsNewDialog]\nLastShownVersion=5.1.0.3237\n' >"$work/home/config/Lumora/Lumora Kestrum v5.conf"
for colour in c06030 3070c0 40a050 d0b040 8040a0 30a0a0; do
  convert -size 5000x3400 plasma:"#$colour"-"#202020" -seed 5 -quality 90 "$work/photo_$colour.jpg"
done
cp "$root/tests/data/malformed/jpeg-cut-in-scan-without-eoi.jpg" "$work/cut.jpg"

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
while [ ! -s "$work/display" ]; do sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")" QT_QPA_PLATFORM=xcb HOME="$work/home"
export XDG_CONFIG_HOME="$work/home/config" XDG_RUNTIME_DIR="$work/home"
"$build/bin/kestrum" "$work"/photo_*.jpg "$work/cut.jpg" >"$work/kestrum.log" 2>&1 &
kpid=$!
# Early enough that some thumbnails still come from the files.
sleep "${WAIT:-5}"
xdotool mousemove 343 790
sleep 0.3
xdotool mousemove 345 790
sleep 1.8
import -window root "$out/filmstrip-window.png"
convert "$out/filmstrip-window.png" -crop 1100x200+60+700 +repage "$out/filmstrip.png"
ls "$out"
