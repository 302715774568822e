#!/usr/bin/env bash
# Makes the README's two pictures from material the project makes itself:
#   slide.png  the first slide of a deck built from the blank presentation with pptx_edit,
#              drawn by pelnor-render;
#   chart.png  a chart made with create_chart and exported with export_chart_png through
#              `pelnor --mcp`, drawn by the Hub's built-in chart page (evaluation mode, in a
#              home of its own that is removed afterwards).
# Then checks that both are PNG files of the expected size.
#
#   scripts/readme_pictures.sh           builds what it needs and rewrites docs/images/
#   scripts/readme_pictures.sh OUTDIR    writes into OUTDIR with the binaries named by PELNOR,
#                                        PELNOR_RENDER, PPTX_EDIT and BLANK_PPTX_GEN (default:
#                                        those of build/), and fails when a committed picture in
#                                        docs/images/ no longer looks like the one made now
#                                        (scripts/compare_png.py); the CTest test
#                                        `readme.Pictures` runs it so
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"

if [[ $# -eq 0 ]]; then
  "$root/scripts/build.sh" default pelnor pelnor-render pptx_edit pelnor_blank_pptx_gen >&2
  out="$root/docs/images"
elif [[ $# -eq 1 && "$1" != -* ]]; then
  out="$1"
else
  echo "usage: scripts/readme_pictures.sh [OUTDIR]" >&2
  exit 2
fi
pelnor="${PELNOR:-$build/src/pelnor}"
render="${PELNOR_RENDER:-$build/slide-editor/render/pelnor-render}"
pptx_edit="${PPTX_EDIT:-$build/tools/pptx_edit}"
blank_gen="${BLANK_PPTX_GEN:-$build/tools/pelnor_blank_pptx_gen}"

readonly slide_width=960 slide_height=540 chart_width=800 chart_height=450

fail() {
  echo "readme_pictures: $*" >&2
  exit 1
}
for tool in "$pelnor" "$render" "$pptx_edit" "$blank_gen"; do
  [[ -x "$tool" ]] || fail "$tool is not built"
done
mkdir -p "$out"
out="$(cd "$out" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/pelnor-readme.XXXXXX")"
hub_pid=""
finish() {
  if [[ -n "$hub_pid" ]]; then
    kill "$hub_pid" 2>/dev/null || true
    wait "$hub_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 1' INT TERM

# --- The slide -------------------------------------------------------------------------------
"$blank_gen" "$work/blank.pptx" >/dev/null
cat >"$work/edits.json" <<'EOF'
[{"slide": 1, "ops": [
  {"op": "set_text", "shape": "Title 1", "text": "Quarterly review"},
  {"op": "set_text", "shape": "Body 2", "paragraphs": [
    {"text": "Revenue up 14 % on the year, led by the North region"},
    {"text": "Two new product lines launched in the second quarter"},
    {"text": "Costs held flat while headcount grew by six"}]},
  {"op": "move", "shape": "Body 2", "x": 60, "y": 150, "width": 560, "height": 330},
  {"op": "add_shape", "geometry": "roundRect", "name": "Highlight", "x": 660, "y": 170, "width": 240, "height": 240,
   "fill": "#1F6FB2", "text": "+14 %"}
]}]
EOF
"$pptx_edit" "$work/blank.pptx" "$work/edits.json" "$work/deck.pptx" >"$work/edit-report.json" ||
  fail "pptx_edit failed: $(cat "$work/edit-report.json")"
grep -q '"failed": 0' "$work/edit-report.json" || fail "an edit failed: $(cat "$work/edit-report.json")"
"$render" "$work/deck.pptx" "$work/slides" --slide 1 --width "$slide_width" >"$work/render.txt" 2>&1 ||
  fail "pelnor-render failed: $(cat "$work/render.txt")"
cp "$work/slides/slide-001.png" "$work/slide.png"

# --- The chart -------------------------------------------------------------------------------
# A Hub of its own in evaluation mode, signed in through the evaluation session (the account
# service is not needed for charts), and an adapter that talks to it; the caller's own product
# variables are left out.
hub_env=(env)
for name in $(compgen -e); do
  [[ "$name" == HALVESTROM_* ]] && hub_env+=(-u "$name")
done
hub_env+=(HOME="$work/user" HALVESTROM_EVAL=1 HALVESTROM_HOME="$work/home"
  HALVESTROM_URL=http://127.0.0.1:9 HALVESTROM_SESSION_TOKEN=readme-pictures)
mkdir -p "$work/user" "$work/home"
"${hub_env[@]}" "$pelnor" </dev/null >"$work/hub.txt" 2>&1 &
hub_pid=$!
for _ in $(seq 200); do
  [[ -s "$work/home/mcp-port" ]] && break
  kill -0 "$hub_pid" 2>/dev/null || fail "the Hub stopped: $(cat "$work/hub.txt")"
  sleep 0.05
done
[[ -s "$work/home/mcp-port" ]] || fail "the Hub published no port within 10 s"

coproc adapter { "${hub_env[@]}" HALVESTROM_MCP_NO_AUTOLAUNCH=1 "$pelnor" --mcp 2>"$work/adapter.txt"; }
# Sends one request and prints its answer's line (notifications in between are skipped).
call() {
  local id="$1" method="$2" params="${3//$'\n'/}" line
  printf '{"jsonrpc":"2.0","id":%s,"method":"%s","params":%s}\n' "$id" "$method" "$params" >&"${adapter[1]}"
  while IFS= read -r -t 20 line <&"${adapter[0]}"; do
    if [[ "$line" == *"\"id\":$id,"* || "$line" == *"\"id\":$id}"* ]]; then
      printf '%s\n' "$line"
      return 0
    fi
  done
  fail "no answer to $method: $(cat "$work/adapter.txt")"
}
tool() {
  local answer
  answer="$(call "$1" tools/call "{\"name\":\"$2\",\"arguments\":$3}")"
  [[ "$answer" != *'"isError":true'* ]] || fail "$2 failed: $answer"
  printf '%s\n' "$answer"
}
call 1 initialize '{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"readme-pictures","version":"1"}}' >/dev/null
printf '{"jsonrpc":"2.0","method":"notifications/initialized"}\n' >&"${adapter[1]}"
created="$(tool 2 create_chart '{"type":"clusteredBar","title":"Revenue by region",
  "categories":["North","South","East","West"],
  "series":[{"name":"2025","values":[12,9,7,11]},{"name":"2026","values":[14,8,9,13]}]}')"
chart_ref="$(grep -o 'chart_ref: chart-[A-Za-z0-9_-]*' <<<"$created" | head -n 1)"
chart_ref="${chart_ref#chart_ref: }"
[[ -n "$chart_ref" ]] || fail "create_chart gave no chart_ref: $created"
tool 3 export_chart_png "{\"chart_ref\":\"$chart_ref\",\"file_path\":\"$work/chart.png\",
  \"dimensions\":{\"width\":$chart_width,\"height\":$chart_height}}" >/dev/null
adapter_pid=$adapter_PID
eval "exec ${adapter[1]}>&-"
wait "$adapter_pid" || true

# --- The check -------------------------------------------------------------------------------
# The width and height of a PNG file, or nothing when it is not one.
png_size() {
  local head
  head="$(od -An -tx1 -N24 -v "$1" | tr -d ' \n')"
  [[ "${head:0:16}" == 89504e470d0a1a0a && "${head:24:8}" == 49484452 ]] || return 0
  echo "$((16#${head:32:8}))x$((16#${head:40:8}))"
}
for picture in slide:"${slide_width}x${slide_height}" chart:"${chart_width}x${chart_height}"; do
  name="${picture%%:*}" want="${picture#*:}"
  [[ -f "$work/$name.png" ]] || fail "$name.png was not made"
  got="$(png_size "$work/$name.png")"
  [[ "$got" == "$want" ]] || fail "$name.png is ${got:-not a PNG file}, expected $want"
  cp "$work/$name.png" "$out/$name.png"
  echo "$out/$name.png $got $(stat -c %s "$out/$name.png") bytes"
done
[[ "$out" == "$root/docs/images" ]] && exit 0
stale=0
for name in slide chart; do
  python3 "$root/scripts/compare_png.py" "$root/docs/images/$name.png" "$out/$name.png" || stale=1
done
[[ "$stale" -eq 0 ]] || fail "the README's pictures are out of date: run scripts/readme_pictures.sh and commit docs/images/"
