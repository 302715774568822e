#!/usr/bin/env bash
# render_compare.sh BEFORE_RENDER AFTER_RENDER [OUTDIR]
#
# Draws every deck of the public corpus with two pelnor-render binaries and compares the slides
# pixel by pixel (build/slide-editor/render/pelnor-png-similarity: the share of pixels whose
# channels all stay within 24 of 255). Prints one line per slide whose similarity is below
# 1 - THRESHOLD, the worst first, then a summary; the pictures stay under OUTDIR/before and
# OUTDIR/after for looking at.
#
# Environment: CORPUS (default /work/shared/corpus/pptx-public), WIDTH (default 1280),
# THRESHOLD (default 0.01), JOBS (default 4), SIMILARITY (the comparing program).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
before_bin="${1:?usage: render_compare.sh BEFORE_RENDER AFTER_RENDER [OUTDIR]}"
after_bin="${2:?usage: render_compare.sh BEFORE_RENDER AFTER_RENDER [OUTDIR]}"
out="${3:-$(mktemp -d /tmp/render-compare.XXXXXX)}"
corpus="${CORPUS:-/work/shared/corpus/pptx-public}"
width="${WIDTH:-1280}"
threshold="${THRESHOLD:-0.01}"
jobs="${JOBS:-4}"
similarity="${SIMILARITY:-$here/build/slide-editor/render/pelnor-png-similarity}"
[ -x "$before_bin" ] && [ -x "$after_bin" ] || { echo "both pelnor-render binaries must be executable" >&2; exit 1; }
[ -x "$similarity" ] || { echo "$similarity is missing: build the target pelnor-png-similarity" >&2; exit 1; }
[ -d "$corpus" ] || { echo "no corpus at $corpus" >&2; exit 1; }
mkdir -p "$out/before" "$out/after"

render_one() {  # BIN SIDE DECK
  local name
  name="$(basename "$3" .pptx)"
  rm -rf "$out/$2/$name"
  "$1" "$3" "$out/$2/$name" --width "$width" >/dev/null 2>"$out/$2/$name.log" || true
}
export -f render_one
export out width

decks=()
while IFS= read -r -d '' deck; do decks+=("$deck"); done < <(find "$corpus" -maxdepth 1 -name '*.pptx' -print0 | sort -z)
for deck in "${decks[@]}"; do
  printf '%s\0%s\0%s\0' "$before_bin" before "$deck"
  printf '%s\0%s\0%s\0' "$after_bin" after "$deck"
done | xargs -0 -n 3 -P "$jobs" bash -c 'render_one "$@"' _

report="$out/similarity.txt"
: >"$report"
for deck in "${decks[@]}"; do
  name="$(basename "$deck" .pptx)"
  [ -d "$out/before/$name" ] || continue
  "$similarity" "$out/before/$name" "$out/after/$name" | while read -r slide value; do
    echo "$value $name ${slide#slide-}" >>"$report"
  done
done
slides=$(wc -l <"$report")
changed=$(awk -v t="$threshold" '$1 < 1 - t' "$report" | sort -n)
echo "similarity below $(awk -v t="$threshold" 'BEGIN { print 1 - t }') (slide: deck, slide-NNN.png, similarity):"
if [ -n "$changed" ]; then
  echo "$changed" | awk '{ printf "  %s %s %s\n", $2, $3, $1 }'
fi
echo "$slides slides of ${#decks[@]} decks compared; $(printf '%s' "$changed" | grep -c . || true) below; pictures in $out"
