#!/usr/bin/env bash
# Photographs the faces drawn over the test portrait on an Xvfb screen, into the folder given
# (default ./screenshots): faces-detection.png is kestrum itself after Ctrl+U (face, blink and
# smile detection); faces-frames.png and faces-mesh.png are the program with the editable faces,
# and with the face mesh and the detection rectangles, switched on as the face panels switch
# them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-screenshots}")
build="${KESTRUM_BUILD:-$root/build/dev}"
if [ -z "${KESTRUM_BUILD:-}" ]; then
  "$root/tools/setup.sh"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "${LMV_JOBS:-4}" --target kestrum faces_window_harness
fi
mkdir -p "$out"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.config/Lumora"
cat > "$home/.config/Lumora/Lumora Kestrum v5.conf" <<'CONF'
[General]
ViewMode=0
WhatsNewDialog\LastShownVersion=5.1.0.3237
CONF
cp /usr/share/doc/opencv-doc/examples/data/messi5.jpg "$home/portrait.jpg"
shoot() {  # program, picture name, keys to press before the picture, face modes
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" QT_QPA_PLATFORM=xcb KESTRUM_FACES_DELAY_MS=8000 \
    KESTRUM_FACE_MODES="${4:-}" \
    xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
      "$0" "$1" & pid=$!
      sleep "${KESTRUM_SHOT_DELAY:-15}"
      if [ -n "$3" ]; then
        wid=$(xdotool search --sync --onlyvisible --class kestrum | head -1)
        xdotool windowfocus --sync "$wid" key "$3"; sleep 3
      fi
      import -window root "$2"
      kill "$pid"; wait "$pid" || true' "$1" "$home/portrait.jpg" "$out/$2" "${3:-}"
}
shoot "$build/bin/kestrum" faces-detection.png ctrl+u
shoot "$build/bin/faces_window_harness" faces-frames.png "" faces
shoot "$build/bin/faces_window_harness" faces-mesh.png "" detection,mesh
ls -l "$out"/faces-*.png
