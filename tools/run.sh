#!/usr/bin/env bash
# Sets up, builds and runs the main job: corrects the photographs given as arguments (or a few
# generated ones) into ./corrected and prints the timings.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
"$root/tools/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DLMV_BUILD_TESTS=OFF
exec "$root/build/release/bench/lmv_correct" "$@"
