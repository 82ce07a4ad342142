#!/usr/bin/env bash
# Sets up, builds and runs every test twice: an optimised build, then a build with
# AddressSanitizer and UndefinedBehaviorSanitizer. A test that hangs is stopped after five minutes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

echo "== optimised build"
"$root/tools/build.sh" "$root/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir "$root/build/test" --output-on-failure --timeout 300 -j "$jobs"

echo "== sanitizer build"
"$root/tools/build.sh" "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DLMV_SANITIZE=ON
# With LMV_FUZZ_BUILD_ALONGSIDE=1 (as CI runs it) the fuzz targets build at the lowest priority
# while the sanitizer tests run, on the cores those leave idle.
fuzz_build=""
if [ "${LMV_FUZZ_BUILD_ALONGSIDE:-0}" = 1 ]; then
  nice -n 19 "$root/fuzz/run.sh" --build-only > "$root/build/fuzz.build.log" 2>&1 &
  fuzz_build=$!
fi
# Each sanitized window test loads real photographs several times slower: half as many at once.
# OpenCV's OpenCL runtime stays unloaded (nothing here runs on OpenCL): the leak check misreads
# the small dynamic thread-local block of the OpenCL loader and faults at exit, depending on
# where that block happens to land.
OPENCV_OPENCL_RUNTIME=disabled \
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build/asan" --output-on-failure --timeout 300 -j "$(( (jobs + 1) / 2 ))"
if [ -n "$fuzz_build" ] && ! wait "$fuzz_build"; then
  echo "== the fuzz build failed" >&2
  tail -n 40 "$root/build/fuzz.build.log" >&2
  exit 1
fi
