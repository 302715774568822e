#pragma once
// Glyph runs on the layout test font (every glyph a 400 x 700 box on a 1000-unit em, 500
// wide) for drawing tests, and the fixture font folder for the whole binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "slide-editor/fonts/fontdb/database.h"
#include "slide-editor/fonts/fontdb/queries.h"
#include "slide-editor/fonts/fontdb/resolve.h"
#include "slide-editor/fonts/text/tests/text_fixtures.h"
#include "slide-editor/render/canvas.h"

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

}  // namespace quarvelin::render::testing
