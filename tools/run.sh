#!/usr/bin/env bash
# Sets up, builds and runs the program: `tools/run.sh [PHOTO ...]` starts Kestrum with the
# photographs; `tools/run.sh --batch [PHOTO ...]` runs the command-line corrector instead, which
# corrects the photographs given (or a few generated ones) into ./corrected and prints the
# timings.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
batch=0
if [ "${1:-}" = "--batch" ]; then
  batch=1
  shift
fi
"$root/tools/setup.sh"
"$root/tools/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DLMV_BUILD_TESTS=OFF
if [ "$batch" = 1 ]; then
  exec "$root/build/release/bench/lmv_correct" "$@"
fi
exec "$root/build/release/bin/kestrum" "$@"
