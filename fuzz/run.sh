#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for the given number of seconds, all in
# parallel, on a copy of its seeds. Fails when any target finds a crash, a leak, a timeout or
# a memory blow-up; the finding is kept in build/fuzz/findings/<target>/.
#
#   fuzz/run.sh [SECONDS] [TARGET...]     (default 30 seconds, every target)
#   fuzz/run.sh --build-only              build the targets, run none
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_only=0
if [ "${1:-}" = "--build-only" ]; then build_only=1; shift; fi
seconds=${1:-30}
shift || true
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is not installed (tools/setup.sh installs it)" >&2
  exit 1
fi
build="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLMV_BUILD_TESTS=OFF -DLMV_FUZZ=ON > "$build.configure.log" 2>&1 ||
  { cat "$build.configure.log" >&2; exit 1; }
jobs=${FUZZ_BUILD_JOBS:-$(( $(nproc) > 8 ? 8 : $(nproc) ))}
cmake --build "$build" -j "$jobs" --target fuzz_all
[ "$build_only" = 1 ] && exit 0

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for seeds in "$root"/fuzz/seeds/*/; do targets+=("$(basename "$seeds")"); done
fi

# The sanitizer runtime is a shared library loaded after the programs' own ones.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1:verify_asan_link_order=0}
findings="$build/findings"
rm -rf "$findings"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$findings/$t" "$build/corpus/$t"
  cp -n "$root/fuzz/seeds/$t/"* "$build/corpus/$t/" 2>/dev/null || true
  # Bounded per input: 10 s and 2.5 GB (a picture at the size cap fits, a blow-up does not).
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
    -malloc_limit_mb=2560 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$findings/$t/" "$build/corpus/$t" > "$findings/$t.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${targets[$i]}: clean ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' \
      "$findings/${targets[$i]}.log" | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz ${targets[$i]}: FINDING (see $findings/${targets[$i]}.log)" >&2
    tail -n 30 "$findings/${targets[$i]}.log" >&2
    failed=1
  fi
done
exit $failed
