#!/usr/bin/env bash
# Functions of the code folders whose cyclomatic complexity (each if, loop, case, && and ||
# counts one; pmccabe's traditional figure) is over a limit, most complex first.
#   tools/complexity.sh [LIMIT]      the list and its count (LIMIT defaults to 25)
#   tools/complexity.sh --count [L]  the count alone
set -euo pipefail
cd "$(dirname "$0")/.."
count_only=0
if [[ "${1:-}" == "--count" ]]; then count_only=1; shift; fi
limit="${1:-25}"
command -v pmccabe >/dev/null || { echo "pmccabe is missing: run tools/setup.sh" >&2; exit 2; }
list=$(git ls-files 'library/*.cpp' 'library/*.h' 'app/*.cpp' 'app/*.h' 'standins/*.cpp' 'standins/*.h' \
  | xargs pmccabe 2>/dev/null \
  | awk -v lim="$limit" -F'\t' '$2 > lim { split($6, w, ": "); printf "%4d  %s  %s\n", $2, w[2], w[1] }' \
  | sort -rn)
if (( count_only )); then
  printf '%s\n' "$list" | grep -c . || true
else
  printf '%s\n' "$list"
  echo "$(printf '%s\n' "$list" | grep -c . || true) functions over $limit"
fi
