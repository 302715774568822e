/*
 * Shapes a byte range of UTF-8 text into positioned glyphs. shape_text_item is the core: it hands
 * the range to HarfBuzz when the face offers a shaper, and otherwise maps characters to glyphs one
 * by one. Both roads report byte offsets into the original text as clusters and give right-to-left
 * glyphs in visual order, so callers need not know which was taken. The plain and simple variants
 * are built on it for text without features or language, and the caret query reads ligature data
 * from the same engine font.
 */
#include "slide-editor/fonts/text/shaping.h"

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/num.h"
#include "base/text.h"
#include "slide-editor/fonts/fontdb/glyph_tables.h"
#include "slide-editor/fonts/fontdb/sfnt.h"
#include "slide-editor/fonts/text/unicode.h"

namespace quarvelin::fonts {
namespace {

// Lets unique_ptr release the HarfBuzz buffer on every way out of the function, including early
// returns.
struct BufferCloser {
  void operator()(hb_buffer_t* b) const { hb_buffer_destroy(b); }
};

bool is_char_boundary(std::string_view text, std::size_t at) {
  if (at == 0 || at == text.size()) return true;
  if (at > text.size()) return false;
  // UTF-8 continuation bytes have the top bits 10. In "é" (C3 A9) offset 1 holds A9, so it is no
  // boundary and a range may not start or end there.
  return (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

char32_t caps_char(char32_t c, bool caps) {
  if (!caps) return c;
  // Replaces one character by at most one other; where upper_single has no answer the character
  // stays. This keeps one buffer entry per source character.
  return upper_single(c).value_or(c);
}

}  // namespace

// Used only when the item has a script but no language of its own. Scripts not listed get nothing,
// and the buffer then keeps the language HarfBuzz guessed.
std::optional<std::string> script_default_language(ScriptTag script) {
  if (script == make_tag("Arab")) return "ar";
  if (script == make_tag("Deva")) return "hi";
  if (script == make_tag("Hebr")) return "he";
  if (script == make_tag("Syrc")) return "syr";
  if (script == make_tag("Thai")) return "th";
  if (script == make_tag("Thaa")) return "dv";
  return std::nullopt;
}

std::vector<ShapedGlyph> shape_text_item(const FontFace& face, std::string_view text, std::size_t start,
                                         std::size_t end, const ShapingParams& params, bool caps) {
  std::vector<ShapedGlyph> out;
  if (start > end || end > text.size() || !is_char_boundary(text, start) || !is_char_boundary(text, end)) return out;
  // HarfBuzz takes text lengths as int, so a longer text would overflow the casts below.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return out;
  out.reserve(end - start);

  if (const auto engine = font_face_shaper_ref(face)) {
    std::unique_ptr<hb_buffer_t, BufferCloser> buffer(hb_buffer_create());
    if (!hb_buffer_allocation_successful(buffer.get())) return out;
    const int length = static_cast<int>(text.size());
    if (!caps) {
      // Passes the whole text with the item as a window into it, so that HarfBuzz sees the
      // neighbouring characters; Arabic letters need them to join across item borders.
      hb_buffer_add_utf8(buffer.get(), text.data(), length, static_cast<unsigned>(start),
                         static_cast<int>(end - start));
    } else {
      // Pre-context from the text before the item, then the replaced characters one by one
      // with their byte offsets as clusters, then the post-context after the item.
      hb_buffer_add_utf8(buffer.get(), text.data(), length, static_cast<unsigned>(start), 0);
      std::size_t at = start;
      while (at < end) {
        const auto d = base::decode_utf8_at(text, at);
        // The cluster is the offset in the source text, not in the capitalised one, so it stays
        // right even where a capital takes a different number of bytes.
        hb_buffer_add(buffer.get(), caps_char(d.scalar, true), static_cast<unsigned>(at));
        at += d.length;
      }
      hb_buffer_set_content_type(buffer.get(), HB_BUFFER_CONTENT_TYPE_UNICODE);
      hb_buffer_add_utf8(buffer.get(), text.data(), length, static_cast<unsigned>(end), 0);
    }
    // Fills in properties from the buffer's content, so it has to follow the text. The explicit
    // script, language and direction set afterwards override the guess.
    hb_buffer_guess_segment_properties(buffer.get());
    if (params.script) {
      const hb_script_t script = hb_script_from_iso15924_tag(static_cast<hb_tag_t>(*params.script));
      if (script != HB_SCRIPT_UNKNOWN && script != HB_SCRIPT_INVALID) hb_buffer_set_script(buffer.get(), script);
    }
    std::optional<std::string> language = params.language;
    if (!language && params.script) language = script_default_language(*params.script);
    if (language && !language->empty()) {
      const hb_language_t lang = hb_language_from_string(language->c_str(), static_cast<int>(language->size()));
      if (lang != HB_LANGUAGE_INVALID) hb_buffer_set_language(buffer.get(), lang);
    }
    hb_buffer_set_direction(buffer.get(), params.right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    std::vector<hb_feature_t> features;
    features.reserve(params.features.size());
    for (const FontFeature& f : params.features) features.push_back(hb_feature_t{f.tag, f.value, f.start, f.end});
    hb_shape(*engine, buffer.get(), features.data(), static_cast<unsigned>(features.size()));
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), nullptr);
    for (unsigned i = 0; i < count; ++i) {
      // After hb_shape the codepoint field holds a glyph id, no longer a character.
      out.push_back(ShapedGlyph{infos[i].cluster, infos[i].codepoint, positions[i].x_advance, positions[i].x_offset,
                                positions[i].y_offset});
    }
    return out;
  }

  // The character map road, for faces whose glyphs the engine does not see: one glyph per
  // character with the font's own advance.
  const auto font = font_face_font_ref(face);
  if (!font) return out;
  const auto map = CharMap::open(*font);
  std::size_t at = start;
  while (at < end) {
    const auto d = base::decode_utf8_at(text, at);
    const char32_t c = caps_char(d.scalar, caps);
    const std::uint32_t glyph = map ? map->glyph(c) : 0;
    const auto stated = hmtx_advance(*font, glyph);
    // A glyph without a stated advance gets half an em, 500 units in a face of 1000, so characters
    // do not pile up on one spot.
    const double advance = stated ? static_cast<double>(*stated) : face.units_per_em * 0.5;
    out.push_back(ShapedGlyph{at, glyph, base::saturating_cast<std::int32_t>(std::round(advance)), 0, 0});
    at += d.length;
  }
  // The loop ran in logical order; reversing matches the visual order that the engine returns for
  // right-to-left text.
  if (params.right_to_left) std::reverse(out.begin(), out.end());
  return out;
}

std::vector<ShapedGlyph> shape_text_item_plain(const FontFace& face, std::string_view text, std::size_t start,
                                               std::size_t end, bool right_to_left) {
  ShapingParams params;
  params.right_to_left = right_to_left;
  return shape_text_item(face, text, start, end, params, false);
}

SimpleShape shape_text_simple(const FontFace& face, double size, std::string_view text) {
  SimpleShape out;
  // Converts font units to the requested size: at size 18 with 1000 units per em, an advance of
  // 500 becomes 9. The lower bound of 1 prevents a division by zero.
  const double k = size / std::max(face.units_per_em, 1.0);
  for (const DirectionRun& run : split_direction_runs(text)) {
    auto glyphs = shape_text_item_plain(face, text, run.start, run.end, run.right_to_left);
    if (run.right_to_left) std::reverse(glyphs.begin(), glyphs.end());
    for (const ShapedGlyph& g : glyphs) {
      // The glyph sits at the pen position before its own advance, shifted by its offset; the pen
      // then moves on and carries over into the next direction run.
      out.glyphs.emplace_back(g.glyph_id, out.advance + g.x_offset * k);
      out.advance += g.x_advance * k;
    }
  }
  return out;
}

std::vector<double> glyph_ligature_carets(const FontFace& face, std::uint32_t glyph) {
  std::vector<double> out;
  hb_font_t* font = face.engine_font();
  if (font == nullptr) return out;
  hb_position_t carets[64];
  // Goes in as the array's capacity and comes back as the number written, so at most 64 carets are
  // returned, and none for a glyph without caret data.
  unsigned count = 64;
  hb_ot_layout_get_ligature_carets(font, HB_DIRECTION_LTR, glyph, 0, &count, carets);
  for (unsigned i = 0; i < count; ++i) out.push_back(static_cast<double>(carets[i]));
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace quarvelin::fonts
