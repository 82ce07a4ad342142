#!/usr/bin/env bash
# Counts the code files (.c/.cpp/.h/.ui/.py under the source folders) that name a field of the
# library's correction record by one of its names (whole words), and the longest positional
# argument list of the engine's correction entries.
# Usage: tools/field_spread.sh [ROOT]; VERBOSE=1 lists the files.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
folders=(library app standins tests bench fuzz tools)
count() {
    local label=$1
    shift
    local pattern
    pattern=$(printf '%s|' "$@")
    pattern=${pattern%|}
    local files
    files=$(grep -rlwE "$pattern" "${folders[@]}" --include='*.c' --include='*.cpp' \
        --include='*.h' --include='*.ui' --include='*.py' 2>/dev/null | sort || true)
    printf '%-24s %3d files: library %2d, app %2d, tests and benches %2d\n' "$label" \
        "$(grep -c . <<<"$files" || true)" "$(grep -c '^library/' <<<"$files" || true)" \
        "$(grep -c '^app/' <<<"$files" || true)" "$(grep -cE '^(tests|bench)/' <<<"$files" || true)"
    if [[ -n ${VERBOSE:-} ]]; then sed 's/^/    /' <<<"$files"; fi
}
count "highlight preservation" iHighlightPreservation bHighlightPreservation
count "light diffusion" bLightDiffusion fLightDiffusion iLightDiffusion lightDiffusionOn
count "black enhancement" iBlackEnhancement iBlackEnhance
count "fidelity" bDCF fDCF eDCFMode iFidelity DCFOn
count "tint scale" fTintScale tintScale
count "infrared" bInfrared fInfrared skinToneCorrectionOn skinToneScale

# Longest parameter list of the four correction entries: commas at depth 1 of the definition.
python3 - <<'PY'
import re
src = open("library/engine/unified_correction.cpp").read()
for name in ["unifiedParam8", "ApplyImageUnifiedParam8", "ApplyImageUnifiedParam16",
             "ApplyImageParamMT"]:
    m = re.search(r"\n[\w:*<> ]*\b" + name + r"\(", src)
    if not m:
        print(f"{name:26s} not found"); continue
    i = m.end(); depth = 1; args = 1; start = i
    while depth:
        c = src[i]
        if c in "(<": depth += 1
        elif c in ")>": depth -= 1
        elif c == "," and depth == 1: args += 1
        i += 1
    if not src[start:i - 1].strip(): args = 0
    print(f"{name:26s} {args:3d} arguments")
PY
