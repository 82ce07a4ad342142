#!/usr/bin/env bash
# Saves pictures of the Tone, Color, Details and Smart editing panels, each with its developer
# controls hidden and shown, and of the running program in its edit mode with a photograph and
# those panels open, all drawn on an Xvfb screen, into the folder given (default ./screenshots).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-screenshots}")
build="${KESTRUM_BUILD:-$root/build/dev}"
photo=/usr/share/doc/opencv-doc/examples/data/fruits.jpg
mkdir -p "$out"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${LMV_JOBS:-4}" --target panel_screens_harness kestrum

# Both run in a private home; its settings open the program's edit mode and the panels.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config/Lumora" "$home/runtime"
chmod 700 "$home/runtime"
cat >"$home/config/Lumora/Lumora Kestrum v5.conf" <<'CONF'
[General]
SimpleMode=false
ShowToneTool=true
ShowColorTool=true
ShowDetailsTool=false
enableMagicalZenthoDeveloperMode=true

[WhatsNewDialog]
LastShownVersion=5.1.0.3237
CONF
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1600x1200x24" bash -c '
    "$1" "$2" >/dev/null 2>&1 &
    program=$!
    sleep 15
    # No window manager: the window is fitted to the screen by hand.
    for window in $(xdotool search --onlyvisible --name "Lumora Kestrum"); do
      xdotool windowmove "$window" 0 0 windowsize "$window" 1600 1200
    done
    sleep 2
    import -window root "$3/kestrum_tone_color.png"
    xdotool search --onlyvisible --name "Lumora Kestrum" windowfocus --sync key t key d
    sleep 3
    import -window root "$3/kestrum_color_details.png"
    kill "$program"
    wait "$program" || true' _ "$build/bin/kestrum" "$photo" "$out"
# The harness opens every panel in the same settings, after the program.
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/tools/panel_screens_harness" "$out"
ls "$out"
