#!/usr/bin/env bash
# Builds the shell dialog harness and saves pictures of the message box, What's New, About, the
# styled inputs and the AI-model panel, drawn on an Xvfb screen, into the folder given (default
# ./screenshots).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-screenshots}")
"$root/tools/setup.sh"
cmake -S "$root" -B "$root/build/dev" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build/dev" -j 6 --target shell_dialogs_harness
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$root/build/dev/tests/shell/shell_dialogs_harness" "$out"
ls "$out"
