#!/usr/bin/env bash
# Starts kestrum on an Xvfb screen with a private home and one sample photograph, with the
# graduated-filter panel (and its finishing section) and the finishing-tools panel open, and
# saves a picture of the screen into the folder given (default ./screenshots) as
# localtools-panels.png. With FINISHING_ONLY=1 the graduated filter stays closed, so that the
# finishing-tools panel shows in full (localtools-finishing.png). SCROLL=N turns the wheel N
# notches down over the tool column before the picture is taken (default 12 for the graduated
# filter, 0 for the finishing tools), so that the panel's body is in view.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-screenshots}")
build="${KESTRUM_BUILD:-$root/build/dev}"
if [ -z "${KESTRUM_BUILD:-}" ]; then
  "$root/tools/setup.sh"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "${LMV_JOBS:-4}" --target kestrum
fi
gf=true
shot=localtools-panels.png
scroll=${SCROLL:-12}
if [ "${FINISHING_ONLY:-0}" = 1 ]; then
  gf=false
  shot=localtools-finishing.png
  scroll=${SCROLL:-0}
fi
mkdir -p "$out"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.config/Lumora"
{
  echo '[General]'
  echo 'SimpleMode=false'
  echo 'ShowSelectiveColorTool=false'
  echo "ShowGraduatedFilterTool=$gf"
  echo 'ShowGraduatedFilterFinishingToolsTool=true'
  echo 'ShowFinishingToolsTool=true'
  echo 'WhatsNewDialog\LastShownVersion=5.1.0.3237'
} > "$home/.config/Lumora/Lumora Kestrum v5.conf"
cp /usr/share/doc/opencv-doc/examples/data/building.jpg "$home/building.jpg"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_CACHE_HOME="$home/.cache" QT_QPA_PLATFORM=xcb SHOT="$out/$shot" SCROLL_NOTCHES="$scroll" \
  xvfb-run -a -s "-screen 0 1920x1400x24" bash -c '
    "$0" "${@:1}" & pid=$!
    sleep "${KESTRUM_SHOT_DELAY:-25}"
    if [ "$SCROLL_NOTCHES" -gt 0 ]; then
      wid=$(xdotool search --sync --onlyvisible --class kestrum | head -1)
      eval "$(xdotool getwindowgeometry --shell "$wid")"
      xdotool mousemove $((X + WIDTH - 170)) $((Y + HEIGHT / 2)) \
        click --repeat "$SCROLL_NOTCHES" --delay 100 5
      sleep 2
    fi
    import -window root "$SHOT"
    kill "$pid"; wait "$pid" || true' "$build/bin/kestrum" "$home/building.jpg"
ls -l "$out/$shot"
