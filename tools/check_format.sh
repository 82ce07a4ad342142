#!/usr/bin/env bash
# Fails when a tracked C or C++ source file differs from what .clang-format makes of it, or when
# a Qt form holds a line over 400 characters (a form is stored one element a line, indented; a
# line holding a single text alone may be longer). tools/check_format.sh --fix rewrites the
# sources instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
if [ "${1:-}" = "--fix" ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 32 clang-format -i
  exit 0
fi
mapfile -t forms < <(git ls-files -- '*.ui')
long=$(awk 'length($0) > 400 && $0 !~ /^[ \t]*<string[^>]*>[^<]*<\/string>[ \t]*$/ {
  print FILENAME ":" FNR ": " length($0) " characters"
}' "${forms[@]}")
if [ -n "$long" ]; then
  echo "forms with lines over 400 characters (store them one element a line, indented):"
  echo "$long"
  exit 1
fi
bad=$(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 32 sh -c \
  'for f; do clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh)
if [ -n "$bad" ]; then
  echo "not formatted as .clang-format says (tools/check_format.sh --fix):"
  echo "$bad"
  exit 1
fi
echo "format: ${#files[@]} files as .clang-format says, ${#forms[@]} forms one element a line"
