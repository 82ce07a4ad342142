#!/usr/bin/env bash
# Starts kestrum on an Xvfb screen with a private home, five sample photographs on a six-up page
# and the quick-correct controls switched on, and saves a picture of the screen into the folder
# given (default ./screenshots) as pages-six-up.png.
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
mkdir -p "$home/.config/Lumora"
cat > "$home/.config/Lumora/Lumora Kestrum v5.conf" <<'CONF'
[General]
ViewMode=2
SimpleMode=false
QuickCorrectEnabled=true
ShowAllQuickCorrect=true
WhatsNewDialog\LastShownVersion=5.1.0.3237
CONF
data=/usr/share/doc/opencv-doc/examples/data
photos=()
for name in fruits baboon building butterfly home; do
  cp "$data/$name.jpg" "$home/$name.jpg"
  photos+=("$home/$name.jpg")
done
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_CACHE_HOME="$home/.cache" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1920x1200x24" bash -c '
    "$0" "${@:2}" & pid=$!
    sleep "${KESTRUM_SHOT_DELAY:-25}"
    import -window root "'"$out"'/pages-six-up.png"
    kill "$pid"; wait "$pid" || true' "$build/bin/kestrum" "${photos[@]}"
ls -l "$out/pages-six-up.png"
