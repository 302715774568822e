#pragma once
// Glyph runs on the layout test font (every glyph a 400 x 700 box on a 1000-unit em, 500
// wide) for drawing tests, and the fixture font folder for the whole binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "slide-editor/fonts/fontdb/database.h"
#include "slide-editor/fonts/fontdb/queries.h"
#include "slide-editor/fonts/fontdb/resolve.h"
#include "slide-editor/fonts/text/tests/text_fixtures.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/fills.h"
#include "slide-editor/render/outline.h"
#include "slide-editor/render/text/text_draw.h"

namespace quarvelin::render::testing {

inline fonts::FaceHandle layout_test_face() {
  return fonts::font_resolve_family(fonts::font_database(), "Layout Test", "Regular");
}

// A run of `count` glyphs of letter 'A' at size 20 on baseline y, starting at x.
inline fonts::GlyphRun box_run(double x, double y, int count = 1, std::uint64_t paragraph = 0) {
  fonts::GlyphRun run;
  run.face = layout_test_face();
  run.size = 20;
  run.paragraph = paragraph;
  run.color = 0xFF0000FFu;  // opaque red
  const std::uint32_t glyph = fonts::font_face_glyph_for_char(*run.face, U'A');
  for (int i = 0; i < count; ++i) run.glyphs.push_back({x + 10.0 * i, glyph, y});
  return run;
}

inline std::vector<const CanvasOp*> ops_of(const CanvasLog& log, CanvasOp::Kind kind) {
  std::vector<const CanvasOp*> out;
  for (const auto& op : log) {
    if (op.kind == kind) out.push_back(&op);
  }
  return out;
}

inline std::size_t count_of(const CanvasLog& log, CanvasOp::Kind kind) { return ops_of(log, kind).size(); }

// The run "Lucida Sans Unicode" bold gives where that family is not installed: its stand-in's
// regular face, synthetic bold, the glyphs of `text` from x at their advances on baseline y.
inline fonts::GlyphRun stand_in_bold_run(std::string_view text, double size, double x, double y) {
  fonts::FontDatabase& db = fonts::font_database();
  fonts::GlyphRun run;
  run.face = fonts::font_resolve_family(db, "Lucida Sans Unicode",
                                        fonts::font_stand_in_style(db, "Lucida Sans Unicode", true, false));
  EXPECT_TRUE(run.face);
  if (!run.face) return run;
  run.size = size;
  run.color = 0xFF000000u;
  run.synthetic_bold = run.face->weight < 550;
  const double s = size / std::max(run.face->units_per_em, 1.0);
  for (const char c : text) {
    const std::uint32_t glyph = fonts::font_face_glyph_for_char(*run.face, static_cast<unsigned char>(c));
    run.glyphs.push_back({x, glyph, y});
    x += fonts::font_face_glyph_advance(*run.face, glyph) * s;
  }
  return run;
}

// The ink of one fill: its bounds and area on the device, under the transform set before it
// (the area by the shoelace sum over its flattened contours, holes counted out).
struct FillInk {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  double area = 0;
  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
  // How much of its bounds the ink covers: unchanged by any scale or shear of the fill.
  double fullness() const { return area / (width() * height()); }
};

inline std::vector<FillInk> fill_inks(const CanvasLog& log) {
  std::vector<FillInk> out;
  Affine transform{};
  for (const auto& op : log) {
    if (op.kind == CanvasOp::Kind::set_transform) transform = op.affine;
    if (op.kind != CanvasOp::Kind::fill_path) continue;
    FillInk ink;
    double twice = 0;
    Point start{}, last{};
    for (const auto& seg : flatten_path(path_mapped(op.path, transform), 1e-3)) {
      if (seg.kind == geom::SegmentKind::close) continue;
      const Point p = seg.end();
      if (seg.kind == geom::SegmentKind::move) {
        twice += last.x * start.y - start.x * last.y;
        start = last = p;
      } else {
        twice += last.x * p.y - p.x * last.y;
        last = p;
      }
      ink.x0 = std::min(ink.x0, p.x), ink.y0 = std::min(ink.y0, p.y);
      ink.x1 = std::max(ink.x1, p.x), ink.y1 = std::max(ink.y1, p.y);
    }
    twice += last.x * start.y - start.x * last.y;
    ink.area = std::abs(twice) / 2;
    out.push_back(ink);
  }
  return out;
}

// The fills of a layout of these runs drawn as plain text (no warp) in a 200 x 100 box.
inline std::vector<FillInk> plain_text_inks(std::vector<fonts::GlyphRun> runs) {
  fonts::TextLayout layout;
  layout.runs = std::move(runs);
  CanvasLog log;
  RenderCanvas canvas(200, 100, &log);
  draw_text_layout(canvas, layout, Box{0, 0, 200, 100}, Affine{}, {});
  return fill_inks(log);
}

}  // namespace quarvelin::render::testing
