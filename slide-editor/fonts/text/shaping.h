#pragma once
// Text item shaping: one item of a paragraph's text (one face, script, direction and set of
// properties) through the OpenType shaping engine, or through the face's character map when
// the engine sees no glyphs in it; and the plain shaping of short labels.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "slide-editor/fonts/fontdb/queries.h"
#include "slide-editor/fonts/fontdb/scripts.h"
#include "slide-editor/fonts/text/types.h"

namespace quarvelin::fonts {

struct ShapingParams {
  std::optional<std::string> language;
  std::vector<FontFeature> features;
  std::optional<ScriptTag> script;
  bool right_to_left = false;
};

// Glyphs in the engine's (visual) order; empty for an invalid byte range.
std::vector<ShapedGlyph> shape_text_item(const FontFace& face, std::string_view text, std::size_t start,
                                         std::size_t end, const ShapingParams& params, bool caps);
std::vector<ShapedGlyph> shape_text_item_plain(const FontFace& face, std::string_view text, std::size_t start,
                                               std::size_t end, bool right_to_left);
std::optional<std::string> script_default_language(ScriptTag script);

struct SimpleShape {
  double advance = 0;
  std::vector<std::pair<std::uint32_t, double>> glyphs;  // (glyph id, x)
};
// The text in runs of one direction, each shaped without features, right-to-left glyphs put
// back in logical order, scaled to `size`.
SimpleShape shape_text_simple(const FontFace& face, double size, std::string_view text);

// Caret positions (font units, ascending) of a ligature glyph from the font's GDEF table.
std::vector<double> glyph_ligature_carets(const FontFace& face, std::uint32_t glyph);

}  // namespace quarvelin::fonts
