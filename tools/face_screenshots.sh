#!/usr/bin/env bash
# Photographs kestrum with the test portrait on an Xvfb screen, into the folder given (default
# ./screenshots), switching the face displays on the way a user does:
#   faces-list.png       the retouch tab with the face selection panel open (face thumbnails);
#   faces-frames.png     its "Show & Adjust Control Points" box clicked: the editable faces;
#   faces-detection.png  View > "Face, Blink, Smile Detection" (Ctrl+U);
#   faces-mesh.png       the crop panel's face button: the face mesh, with the detection boxes.
# The click positions are those of the window on a 1920 x 1080 screen.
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
control_points="mousemove 1313 502 click 1"
face_button="mousemove 1448 264 click 1"
shoot() {  # picture name, xdotool commands before the picture
  mkdir -p "$home/.config/Lumora"
  cat > "$home/.config/Lumora/Lumora Kestrum v5.conf" <<'CONF'
[General]
ViewMode=0
SimpleMode=false
WhatsNewDialog\LastShownVersion=5.1.0.3237
CurrentToolTab=1
ShowFaceSelectionTool=true
CONF
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
      "$0" "$1" & pid=$!
      sleep "${KESTRUM_SHOT_DELAY:-15}"
      if [ -n "$3" ]; then
        wid=$(xdotool search --sync --onlyvisible --class kestrum | head -1)
        xdotool windowfocus --sync "$wid"
        xdotool $3; sleep 3
      fi
      import -window root "$2"
      kill "$pid"; wait "$pid" || true' "$build/bin/kestrum" "$home/portrait.jpg" "$out/$1" "${2:-}"
}
shoot faces-list.png
shoot faces-frames.png "$control_points"
shoot faces-detection.png "key ctrl+u"
shoot faces-mesh.png "$face_button"
ls -l "$out"/faces-*.png
