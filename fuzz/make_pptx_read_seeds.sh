#!/bin/bash
# Writes pptx_read's seed decks with the project's own tools: pelnor_blank_pptx_gen writes the
# blank deck, and pptx_edit turns copies of it into small decks that each hold something more
# for the reader (slides from several layouts, text with runs and bullets, preset shapes with
# fills, lines and rotation, pictures and chart pictures, reordered and deleted slides).
#   fuzz/make_pptx_read_seeds.sh BUILD_DIR OUT_DIR
# BUILD_DIR is a build of the default preset (its tools/ holds both tools).
set -eu -o pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR OUT_DIR" >&2
  exit 2
fi
tools=$1/tools
out=$2
for tool in pelnor_blank_pptx_gen pptx_edit; do
  if [ ! -x "$tools/$tool" ]; then
    echo "$0: $tools/$tool is not built" >&2
    exit 2
  fi
done
mkdir -p "$out"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$tools/pelnor_blank_pptx_gen" "$scratch/blank.pptx"
cp "$scratch/blank.pptx" "$out/blank.pptx"

# A 2 x 2 PNG (red, green, blue, half-clear white) for the picture.
python3 - "$scratch/dots.png" <<'EOF'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = b"\0\xff\0\0\xff\0\xff\0\xff" + b"\0\0\0\xff\xff\xff\xff\xff\x80"
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 6, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
EOF

# edit NAME EDITS_JSON: the blank deck with the edits applied, as OUT_DIR/NAME.pptx.
edit() {
  printf '%s' "$2" >"$scratch/$1.json"
  "$tools/pptx_edit" "$scratch/blank.pptx" "$scratch/$1.json" "$out/$1.pptx" >"$scratch/$1.report"
  if grep -q '"failed": [1-9]' "$scratch/$1.report"; then
    echo "$0: an edit of $1 failed:" >&2
    cat "$scratch/$1.report" >&2
    exit 1
  fi
}

edit text '[
  {"slide": 1, "ops": [
    {"op": "set_text", "shape": "Title 1", "text": "Quarterly review"},
    {"op": "set_text", "shape": "Body 2", "paragraphs": [
      {"text": "Revenue up", "bullet": true},
      {"runs": [{"text": "Costs ", "bold": true}, {"text": "flat", "italic": true, "color": "#C00000"}], "level": 1},
      {"text": "Next steps", "bullet": "number", "align": "right"},
      {"text": "\u00e9t\u00e9 \u2013 \u65e5\u672c \u0627\u0644\u0639\u0631\u0628\u064a\u0629", "font": "Georgia", "font_size": 28}]}]},
  {"op": "add_slide", "layout": "TITLE", "ops": [
    {"op": "add_text_box", "x": 40, "y": 40, "width": 300, "height": 60, "text": "Boxed", "wrap": false,
     "vertical_align": "middle", "autofit": "shrink"}]}
]'

edit shapes '[
  {"slide": 1, "ops": [
    {"op": "delete", "shape": "Title 1"},
    {"op": "add_shape", "geometry": "roundRect", "x": 20, "y": 20, "width": 200, "height": 100,
     "fill": "#4472C4", "line": {"width": 2, "color": "#1F3864"}, "text": "Rounded"},
    {"op": "add_shape", "geometry": "rightArrow", "x": 250, "y": 20, "width": 150, "height": 80, "fill": "#ED7D31"},
    {"op": "add_shape", "geometry": "star5", "x": 420, "y": 20, "width": 100, "height": 100},
    {"op": "add_shape", "geometry": "ellipse", "name": "Dot", "x": 20, "y": 200, "width": 80, "height": 80},
    {"op": "rotate", "shape": "Dot", "degrees": 30},
    {"op": "set_fill", "shape": "Dot", "fill": "#70AD47", "line": "#000000"},
    {"op": "z_order", "shape": "Dot", "to": "back"},
    {"op": "rename", "shape": "Dot", "description": "A green dot"}]}
]'

edit pictures '[
  {"slide": 1, "ops": [
    {"op": "add_picture", "path": "'"$scratch/dots.png"'", "x": 40, "y": 40, "width": 120, "height": 120,
     "description": "Four dots"},
    {"op": "insert_chart", "replace": "Body 2",
     "chart_data": {"chartType": "clusteredBar", "title": "Regions",
                    "seriesData": [["", "2025"], ["North", 12], ["South", 9]]}}]}
]'

edit slides '[
  {"op": "add_slide", "layout": "SECTION_HEADER"},
  {"op": "add_slide", "layout": "TITLE_AND_TWO_COLUMNS"},
  {"op": "add_slide", "layout": "BLANK", "ops": [{"op": "add_shape", "geometry": "triangle", "text": "Last"}]},
  {"op": "duplicate_slide", "slide": 1},
  {"op": "move_slide", "slide": 4, "position": 1},
  {"op": "delete_slide", "slide": 2}
]'
