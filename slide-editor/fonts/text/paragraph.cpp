/*
 * Turns one paragraph of the model into character records with run, face, direction, glyphs and
 * advance, and adds the paragraph's own face and its bullet or number label. The text of the runs
 * is first joined into one scalar array, and levels, scripts, grapheme clusters and faces are all
 * computed against its indexes. Neighbours that agree on what the shaper needs are then shaped
 * together, and the glyphs are handed back to characters through byte offsets. The steps depend on
 * each other in this order: faces decide the items, items give the advances, and spacing and
 * stacking adjust those. Faces come from the one font database that font_database() returns.
 */
#include "slide-editor/fonts/text/paragraph.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "base/num.h"
#include "base/text.h"
#include "slide-editor/fonts/fontdb/database.h"
#include "slide-editor/fonts/fontdb/fallback.h"
#include "slide-editor/fonts/fontdb/family.h"
#include "slide-editor/fonts/fontdb/queries.h"
#include "slide-editor/fonts/fontdb/resolve.h"
#include "slide-editor/fonts/fontdb/scripts.h"
#include "slide-editor/fonts/fontdb/sfnt.h"
#include "slide-editor/fonts/text/bidi.h"
#include "slide-editor/fonts/text/numbering.h"
#include "slide-editor/fonts/text/run_style.h"
#include "slide-editor/fonts/text/shaping.h"
#include "slide-editor/fonts/text/symbols.h"
#include "slide-editor/fonts/text/unicode.h"
#include "slide-editor/model/inheritance.h"

namespace quarvelin::fonts {
namespace {

// A grapheme cluster is shaped with at most this many scalars; the rest of it (a pile of
// combining marks far past what any font stacks) stays in the text but draws nothing. The
// shaping engine's cost grows with the square of one cluster's length.
constexpr std::size_t kMaxShapedClusterScalars = 64;

// Bounds are inclusive. Half-width forms from 0xFF61 fall between two ranges and so are not
// upright.
bool is_east_asian_upright(char32_t c) {
  static constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0x1100, 0x11FF}, {0x2460, 0x24FF}, {0x2E80, 0x2FFF}, {0x3000, 0x303F}, {0x3040, 0x30FF},
      {0x3100, 0x312F}, {0x3130, 0x318F}, {0x3190, 0x31FF}, {0x3200, 0x33FF}, {0x3400, 0x4DBF},
      {0x4E00, 0x9FFF}, {0xA960, 0xA97F}, {0xAC00, 0xD7FF}, {0xF900, 0xFAFF}, {0xFE10, 0xFE1F},
      {0xFE30, 0xFE6F}, {0xFF01, 0xFF60}, {0xFFE0, 0xFFE6}, {0x1F000, 0x1FAFF}, {0x20000, 0x3FFFF}};
  for (const auto& [lo, hi] : kRanges) {
    if (c >= lo && c <= hi) return true;
  }
  return false;
}

// Characters that keep a Latin item's ligatures (emoji sequences and symbols).
bool keeps_ligatures(char32_t c) {
  return c == 0x200D || c == 0x20E3 || c == 0xFE0F || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x1F000 && c <= 0x1FAFF) ||
         (c >= 0xE0020 && c <= 0xE007F);
}

// Unpacks the tag from its highest byte down, giving the four-letter text that theme script
// entries are compared with.
std::string script_tag_text(ScriptTag tag) {
  std::string out(4, ' ');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((tag >> (24 - 8 * i)) & 0xFF);
  return out;
}

// Stands in for a first run in a paragraph without runs, so that an empty paragraph still gets a
// face and size from its end-of-paragraph properties.
model::TextRun end_run(const model::Paragraph& paragraph) {
  model::TextRun run;
  run.props = paragraph.end_run_props;
  run.kind = model::run::Text{};
  return run;
}

// Faces are only ever appended, so an index already stored in a character stays valid.
std::size_t face_index(std::vector<FaceHandle>& faces, const FaceHandle& face) {
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (faces[i] == face) return i;
  }
  faces.push_back(face);
  return faces.size() - 1;
}

// The reductions multiply: at size 20 a lowercase letter in a run with caps 1 is 16, and with a
// raised or lowered baseline 10.56. Glyph placement and ligature carets both scale by this, so
// they must agree on it.
double char_size(const ShapedParagraph& p, std::size_t i) {
  const ShapedChar& c = p.chars[i];
  if (c.run >= p.runs.size()) return 18;
  const ShapedRun& run = p.runs[c.run];
  double size = run.size;
  if (run.caps == 1 && is_lowercase(c.ch)) size *= 0.8;
  if (run.baseline != 0) size *= 0.66;
  return size;
}

// Byte codes of text in a symbol font become the characters the font's table means, so that
// an ordinary face draws them when the symbol font is not installed; an installed symbol font
// keeps them, under the code it holds the glyph at.
void map_symbol_codes(FontDatabase& db, const ShapedRun& run, std::u32string& piece) {
  if (!run.sym_typeface && !run.symbol_latin) return;
  std::map<std::string, FaceHandle> own_faces;  // null: not installed
  // Looks each family up once per piece. The returned reference stays good because map nodes do
  // not move when others are added.
  const auto own_face = [&](const std::string& family) -> const FaceHandle& {
    auto it = own_faces.find(family);
    if (it == own_faces.end()) {
      FaceHandle face;
      if (font_family_known(db, family)) face = font_query_with_defaults(db, family, run.style_name);
      it = own_faces.emplace(family, std::move(face)).first;
    }
    return it->second;
  };
  for (char32_t& c : piece) {
    // Private-use codes go to the run's symbol typeface first; the symbol Latin font also takes
    // plain codes from 0x20 to 0xFF. Tabs and line breaks lie below that range and pass unchanged.
    // Each scalar is replaced by exactly one other, so the length of the piece is kept.
    const bool private_use = c >= 0xF020 && c <= 0xF0FF;
    const std::string* family = nullptr;
    if (private_use && run.sym_typeface) {
      family = &*run.sym_typeface;
    } else if ((private_use || (c >= 0x20 && c <= 0xFF)) && run.symbol_latin) {
      family = &*run.symbol_latin;
    }
    if (family == nullptr) continue;
    if (const FaceHandle& face = own_face(*family)) {
      if (const auto own = symbol_face_char(*face, base::encode_utf8(c), *family)) {
        c = *own;
        continue;
      }
    }
    if (const auto mapped = symbol_code_to_unicode(*family, c)) c = *mapped;
  }
}

// A look-alike that stands in for a symbol font's bullet is scaled so that its ink is as tall
// as the symbol font's mark would be.
void size_substitute_bullet(FontDatabase& db, ShapedRun& run, std::string_view text, std::string_view font_name) {
  // The first scalar alone decides the scale, which suits a bullet of one mark. No factor leaves
  // the size as it was.
  if (text.empty() || !run.face) return;
  const auto factor = symbol_look_alike_scale(db, *run.face, base::decode_utf8_at(text, 0).scalar, font_name);
  if (factor) run.size = base::clamp_f64(run.size * *factor, 0.5, 4000);
}

}  // namespace

std::optional<std::string_view> theme_script_typeface(std::span<const model::ScriptFont> fonts,
                                                      std::string_view tag) {
  // The first matching entry wins, with ASCII case ignored. No match is not an error: the caller
  // just goes on without a theme candidate.
  for (const model::ScriptFont& f : fonts) {
    if (f.script.size() == tag.size() && base::equals_ignore_ascii_case(f.script, tag)) return f.typeface;
  }
  return std::nullopt;
}

// Handles the text as one unit, since a label is drawn with a single run and face. The present
// face is kept when it covers everything; otherwise it is passed on as the only candidate for the
// fallback search.
void ensure_run_face_covers(FontDatabase& db, ShapedRun& run, std::string_view text) {
  if (text.empty() || !run.face) return;
  const std::u32string chars = base::to_utf32(text);
  if (cluster_covered_by(*run.face, chars)) return;
  const FaceHandle current[] = {run.face};
  run.face = font_fallback_for_text(db, chars, current, run.style_name);
}

ShapedParagraph shape_paragraph_runs(const model::ColorContext& context, const model::Shape& shape,
                                     std::span<const model::Paragraph> paragraphs, std::size_t index, double scale,
                                     const TextLayoutOptions& options, std::optional<std::uint32_t> counter,
                                     VerticalMode vertical) {
  FontDatabase& db = font_database();
  ShapedParagraph out;
  // 1. Out of range.
  if (index >= paragraphs.size()) {
    // Callers still get a face to work with, but no characters, runs or label.
    out.face = font_query_with_defaults(db, "Inter", "Regular");
    return out;
  }
  const model::Paragraph& paragraph = paragraphs[index];
  const model::Theme& theme = context_theme_or_empty(context);

  // 2. Properties.
  out.props = model::text_resolve_paragraph_props(context, shape, paragraph);
  out.right_to_left = out.props.rtl.value_or(false);
  out.level = std::min<std::uint8_t>(paragraph.level, model::kMaxListLevel);
  std::vector<model::RunProps> run_props;
  // run_props and out.runs grow together, so one run index is good for both.
  run_props.reserve(paragraph.runs.size());
  for (const model::TextRun& run : paragraph.runs) {
    run_props.push_back(model::text_resolve_run_props(context, shape, paragraph, run));
    out.runs.push_back(resolve_run_font(context, run_props.back(), scale, options.color_override));
  }

  // 3. Paragraph text.
  std::u32string chars;
  // Maps each scalar to its run. It grows by the length of each piece, and the later steps read it
  // with positions in text.chars, so the two must stay equally long.
  std::vector<std::size_t> run_of;
  for (std::size_t r = 0; r < paragraph.runs.size(); ++r) {
    const model::TextRun& run = paragraph.runs[r];
    std::u32string piece;
    if (std::holds_alternative<model::run::LineBreak>(run.kind)) {
      // A line break takes up one character of its own, so it has a record and a run like any
      // other; glyph placement later keeps it from drawing.
      piece = U"\u000B";
    } else if (const auto* field = std::get_if<model::run::Field>(&run.kind)) {
      std::optional<std::string> given;
      if (options.field_provider) {
        const auto& lang = run_props[r].language;
        given = options.field_provider(field->field_type,
                                       lang ? std::optional<std::string_view>(*lang) : std::nullopt);
      }
      // Without a provider, or when it returns nothing, the text stored with the field is shown.
      piece = base::to_utf32(given ? *given : run.text);
    } else {
      piece = base::to_utf32(run.text);
    }
    if (r < out.runs.size()) map_symbol_codes(db, out.runs[r], piece);
    chars += piece;
    run_of.insert(run_of.end(), piece.size(), r);
  }
  const IndexedText text = indexed_text(chars);
  const std::size_t n = text.chars.size();

  // 4. Levels.
  std::vector<std::uint8_t> run_rtl(out.runs.size(), 0);
  // Worked out once per run and then spread over its characters, because bidi_levels takes one
  // flag per character.
  for (std::size_t r = 0; r < out.runs.size(); ++r) {
    const auto& lang = out.runs[r].language;
    run_rtl[r] = lang && language_is_rtl(*lang) ? 1 : 0;
  }
  std::vector<std::uint8_t> rtl_flags(n, 0);
  for (std::size_t i = 0; i < n; ++i) rtl_flags[i] = run_rtl[run_of[i]];
  const std::vector<std::uint8_t> levels = bidi_levels(text.utf8, text.chars, out.right_to_left, rtl_flags);
  // 5. Scripts.
  const std::vector<ScriptClass> scripts = char_script_classes(text.chars);
  // 6. Grapheme clusters.
  const std::vector<std::uint8_t> graphemes = grapheme_starts(text);
  // Half-open index pairs that cover whole clusters, including scalars past the shaping cap.
  std::vector<std::pair<std::size_t, std::size_t>> clusters;
  std::vector<std::uint8_t> unshaped(n, 0);  // past the cap of its cluster
  for (std::size_t i = 0; i < n; ++i) {
    if (!graphemes[i]) continue;
    std::size_t e = i + 1;
    while (e < n && !graphemes[e]) ++e;
    clusters.emplace_back(i, e);
    // A cluster of 70 scalars marks its last 6 here; shorter ones never enter the loop.
    for (std::size_t k = i + kMaxShapedClusterScalars; k < e; ++k) unshaped[k] = 1;
  }

  // 7. Face per grapheme cluster.
  std::vector<std::size_t> face_of(n, 0);
  // The candidate list depends only on run, font class and script, so clusters that share these
  // reuse it. Whether a face covers the cluster is still tested for each one.
  std::map<std::tuple<std::size_t, std::uint8_t, std::optional<ScriptTag>>, std::vector<FaceHandle>> candidates;
  FaceHandle current;
  for (const auto& [first, last] : clusters) {
    const std::size_t r = run_of[first];
    if (r >= out.runs.size()) continue;
    const ShapedRun& run = out.runs[r];
    // Coverage is judged on the scalars that will be shaped, not on the ones past the cap.
    const std::u32string_view cluster(text.chars.data() + first, std::min(last - first, kMaxShapedClusterScalars));
    // Neutral means that no scalar has a script of its own, that no emoji form is wanted and that
    // there is no text presentation selector 0xFE0E. Spaces and common punctuation are typical.
    bool neutral = !cluster_wants_emoji(cluster);
    for (std::size_t i = first; i < first + cluster.size() && neutral; ++i) {
      neutral = !char_script(text.chars[i]).has_value() && text.chars[i] != 0xFE0E;
    }
    FaceHandle chosen;
    // Private-use codes left in place for an installed symbol font are tried there first, because
    // the same code in another face need not be the same mark.
    if (run.sym_typeface && !cluster.empty() && cluster[0] >= 0xF000 && cluster[0] <= 0xF0FF &&
        font_family_known(db, *run.sym_typeface)) {
      FaceHandle symbol = font_query_with_defaults(db, *run.sym_typeface, run.style_name);
      if (cluster_covered_by(*symbol, cluster)) chosen = symbol;
    }
    // A neutral cluster stays with the face before it, so a space between two words in a fallback
    // face does not split the shaping item. This holds within one run only, and not after a colour
    // glyph face, which would otherwise also draw the punctuation that follows an emoji. The test
    // on first must stand before run_of[first - 1].
    if (!chosen && current && neutral && !font_face_has_color_glyphs(*current) &&
        cluster_covered_by(*current, cluster) && first > 0 && run_of[first - 1] == r) {
      chosen = current;
    }
    if (!chosen) {
      // The first scalar's class and script speak for the whole cluster.
      const ScriptClass& sc = scripts[first];
      auto key = std::make_tuple(r, sc.font_class, sc.script);
      auto it = candidates.find(key);
      if (it == candidates.end()) {
        std::vector<FaceHandle> list;
        // Candidates are listed from most to least specific: the run's slot for the script, the
        // theme's font for the script, then the run's own face. Null and repeated faces are left
        // out.
        const auto add = [&](const FaceHandle& f) {
          if (f && std::find(list.begin(), list.end(), f) == list.end()) list.push_back(f);
        };
        const bool east_asian = sc.font_class == kFontClassEastAsian;
        // Only East Asian and complex text has a slot here; other text goes straight on to the
        // theme and the run's face.
        const std::optional<std::string>& slot = east_asian                           ? run.ea_typeface
                                                 : sc.font_class == kFontClassComplex ? run.cs_typeface
                                                                                      : std::nullopt;
        if ((east_asian || sc.font_class == kFontClassComplex) && slot) {
          if (font_family_known(db, *slot)) {
            add(font_query_with_defaults(db, *slot, run.style_name));
          } else {
            // A missing typeface that says what kind of face it is: an installed one of that
            // kind for the script stands in for it.
            const std::string script = sc.script ? script_tag_text(*sc.script) : east_asian ? "Hani" : "";
            const std::string_view kin = font_script_kin(db, east_asian ? run.ea_class : run.cs_class, script);
            if (!kin.empty()) add(font_query_with_defaults(db, kin, run.style_name));
          }
        }
        if (sc.script) {
          // The run's major or minor setting picks the theme collection, so a heading falls back
          // to heading fonts.
          const auto& collection = run.major_font ? theme.font_scheme.major : theme.font_scheme.minor;
          const auto typeface = theme_script_typeface(collection.script_fonts, script_tag_text(*sc.script));
          if (typeface && font_family_known(db, *typeface)) add(font_query_with_defaults(db, *typeface, run.style_name));
        }
        add(run.face);
        it = candidates.emplace(key, std::move(list)).first;
      }
      chosen = font_fallback_for_text(db, cluster, it->second, run.style_name);
    }
    const std::size_t fi = face_index(out.faces, chosen);
    // Runs to the end of the cluster, past the cap too, so that one cluster never has two faces.
    for (std::size_t i = first; i < last; ++i) face_of[i] = fi;
    current = chosen;
  }
  if (out.faces.empty() && n > 0) {
    // Every cluster was skipped: keep the records consistent with one face.
    out.faces.push_back(out.runs.empty() ? font_query_with_defaults(db, "Inter", "Regular") : out.runs[0].face);
  }

  // 8. Character records.
  out.chars.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    ShapedChar& c = out.chars[i];
    c.run = run_of[i];
    c.face = face_of[i];
    // Each character begins as its own cluster; shaping later merges those that share glyphs.
    c.cluster_start = i;
    c.ch = text.chars[i];
    c.grapheme_start = graphemes[i];
    c.bidi_level = levels[i];
  }
  // 9. Upright flags.
  if (vertical != VerticalMode::None) {
    for (const auto& [first, last] : clusters) {
      const char32_t c = text.chars[first];
      // The first scalar decides for the cluster, and the flag is copied to all of it, since a
      // difference inside it would split the shaping item. The other vertical modes set everything
      // upright except white space.
      const bool up = vertical == VerticalMode::EastAsian ? is_east_asian_upright(c) : !base::is_white_space(c);
      for (std::size_t i = first; i < last; ++i) out.chars[i].upright = up ? 1 : 0;
    }
  }

  // 10. Shaping items.
  const auto same_item = [&](std::size_t a, std::size_t b) {
    const ShapedChar& x = out.chars[a];
    const ShapedChar& y = out.chars[b];
    const ShapedRun& rx = out.runs[x.run];
    const ShapedRun& ry = out.runs[y.run];
    // One shaping call takes a single face, direction, script, language and feature set, so a
    // change in any of these ends the item. A new run alone does not: runs that differ only in
    // size or colour are shaped together, and sizes are applied per character afterwards. Caps are
    // compared as on or off because the shaper is told no more than that.
    return x.bidi_level == y.bidi_level && x.face == y.face && scripts[a].script == scripts[b].script &&
           (rx.caps != 0) == (ry.caps != 0) && rx.language == ry.language && rx.kerning == ry.kerning &&
           x.upright == y.upright;
  };
  // Both are kept per character: the pen adds up the glyph advances of a cluster, and the count
  // tells a lone ligature glyph from several glyphs.
  std::vector<double> pen(n, 0);
  std::vector<std::size_t> glyph_count(n, 0);
  for (std::size_t item_start = 0; item_start < n;) {
    if (unshaped[item_start]) {
      // No glyphs and no advance: part of the shaped cluster before it.
      out.chars[item_start].cluster_start = out.chars[item_start - 1].cluster_start;
      ++item_start;
      continue;
    }
    std::size_t item_end = item_start + 1;
    while (item_end < n && !unshaped[item_end] && same_item(item_start, item_end)) ++item_end;
    const ShapedChar& first = out.chars[item_start];
    const ShapedRun& run = out.runs[first.run];
    const FaceHandle& face = out.faces[first.face];
    // 11. Shaping.
    ShapingParams params;
    params.language = run.language;
    params.script = scripts[item_start].script;
    // Odd bidi levels run right to left.
    params.right_to_left = (first.bidi_level & 1) != 0;
    if (!run.kerning) params.features.push_back(*font_feature_parse("-kern"));
    if (params.script && (*params.script == make_tag("Latn") || *params.script == make_tag("Grek") ||
                          *params.script == make_tag("Cyrl"))) {
      // Latin, Greek and Cyrillic text is shaped without ligatures. One emoji or joiner in the
      // item keeps them on for the whole item, because emoji sequences are formed by the same
      // substitutions.
      bool keep = false;
      for (std::size_t i = item_start; i < item_end && !keep; ++i) keep = keeps_ligatures(text.chars[i]);
      if (!keep) {
        params.features.push_back(*font_feature_parse("-liga"));
        params.features.push_back(*font_feature_parse("-clig"));
      }
    }
    // Passes the whole text with a byte range, so the cluster values that come back are byte
    // offsets into the paragraph, not into the item.
    const auto glyphs = shape_text_item(*face, text.utf8, text.byte_offsets[item_start], text.byte_offsets[item_end],
                                        params, run.caps != 0);
    // 12. Glyph placement.
    std::vector<std::size_t> starts;
    // Keeps a face that reports zero units per em from causing a division by zero.
    const double upem = std::max(face->units_per_em, 1.0);
    // The run's own face condensed where it stands in for a narrower family; fallback faces not.
    const double width = face == run.face ? run.width_scale : 1.0;
    for (const ShapedGlyph& g : glyphs) {
      // The last offset marks the end of the text and is left out of the search. A glyph whose
      // offset is not the start of a character in this item is dropped.
      const auto it = std::lower_bound(text.byte_offsets.begin(), text.byte_offsets.end() - 1, g.cluster);
      if (it == text.byte_offsets.end() - 1 || *it != g.cluster) continue;
      const auto ci = static_cast<std::size_t>(it - text.byte_offsets.begin());
      if (ci < item_start || ci >= item_end) continue;
      starts.push_back(ci);
      const char32_t ch = text.chars[ci];
      // Tabs and breaks are already noted as cluster starts, but they get no glyph and no advance
      // here.
      if (ch == 0x09 || ch == 0x0A || ch == 0x0B) continue;
      const double k = char_size(out, ci) / upem;
      // Fonts measure y upwards, and the placed glyph has it negated. At size 20 with 1000 units
      // per em the scale is 0.02, so an advance of 500 units moves the pen by 10.
      out.chars[ci].glyphs.push_back(PlacedGlyph{g.x_offset * k * width + pen[ci], g.glyph_id, -g.y_offset * k});
      pen[ci] += g.x_advance * k * width;
      ++glyph_count[ci];
    }
    // 13. Shaping clusters and advances.
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    for (std::size_t si = 0; si < starts.size(); ++si) {
      const std::size_t s = starts[si];
      const std::size_t e = si + 1 < starts.size() ? starts[si + 1] : item_end;
      const double total = pen[s];
      // Collects the grapheme starts inside the shaping cluster. These are the characters that
      // share its width; combining marks are not among them and keep a zero advance.
      std::vector<std::size_t> parts{s};
      for (std::size_t i = s; i < e; ++i) {
        out.chars[i].cluster_start = s;
        if (i > s && out.chars[i].grapheme_start) parts.push_back(i);
      }
      const std::size_t count = parts.size();
      std::vector<double> bounds;
      bounds.reserve(count + 1);
      std::vector<double> carets;
      // Ligature carets make sense only for several graphemes drawn by one glyph.
      if (count >= 2 && glyph_count[s] == 1 && total >= 0) {
        carets = glyph_ligature_carets(*face, out.chars[s].glyphs[0].glyph_id);
      }
      // Splitting needs one caret fewer than there are parts. With too few, the width is shared
      // evenly: 12 over three parts gives the bounds 0, 4, 8 and 12.
      if (count >= 2 && carets.size() >= count - 1) {
        const double k = char_size(out, s) / upem;
        bounds.push_back(0);
        for (std::size_t j = 0; j + 1 < count; ++j) bounds.push_back(std::clamp(carets[j] * k, 0.0, total));
        bounds.push_back(total);
      } else {
        for (std::size_t j = 0; j < count; ++j) bounds.push_back(static_cast<double>(j) * total / static_cast<double>(count));
        bounds.push_back(total);
      }
      const bool rtl = (first.bidi_level & 1) != 0;
      for (std::size_t k = 0; k < count; ++k) {
        // Bounds run left to right, so in right-to-left text the first character takes the last
        // slice. Bounds 0, 5, 12 give it 7 and the second character 5. Carets out of order give
        // zero, not a negative width.
        const std::size_t j = rtl ? count - 1 - k : k;
        out.chars[parts[k]].advance = std::max(bounds[j + 1] - bounds[j], 0.0);
      }
    }
    // 14. Letter spacing.
    for (std::size_t i = item_start; i < item_end; ++i) {
      ShapedChar& c = out.chars[i];
      if (!c.grapheme_start) continue;
      // Added once per grapheme, so the parts of a ligature each get it. Glyphs are looked up at
      // the cluster start because the later parts hold none. Tabs and breaks draw nothing and get
      // no spacing; a space gets it even without a glyph.
      if (!out.chars[c.cluster_start].glyphs.empty() || c.ch == 0x20) c.advance += out.runs[c.run].spacing;
    }
    item_start = item_end;
  }

  // 15. Stacked vertical text.
  if (vertical == VerticalMode::Stacked) {
    for (std::size_t i = 0; i < n; ++i) {
      ShapedChar& c = out.chars[i];
      // Handles each shaping cluster once, from its first character, and only where glyphs were
      // placed.
      if (!c.upright || c.cluster_start != i || c.glyphs.empty()) continue;
      const double size = c.run < out.runs.size() ? out.runs[c.run].size : 18;
      double total = c.advance;
      std::size_t j = i + 1;
      for (; j < n && out.chars[j].cluster_start == i; ++j) total += out.chars[j].advance;
      // Centres the cluster in a square of the run's size: 12 wide at size 20 moves right by 4.
      for (PlacedGlyph& g : c.glyphs) g.x += (size - total) / 2;
      // The cluster's first character now carries the full advance, so the others are cleared or
      // the cluster would count twice.
      c.advance = size;
      for (std::size_t k = i + 1; k < j; ++k) out.chars[k].advance = 0;
    }
  }

  // 16. Paragraph face.
  const model::RunProps first_props =
      paragraph.runs.empty() ? model::text_resolve_run_props(context, shape, paragraph, end_run(paragraph))
                             : run_props.front();
  {
    // Resolved from the first run, or from the end-of-paragraph properties when there is none, so
    // face and size are set even for a paragraph without text.
    const ShapedRun own = resolve_run_font(context, first_props, scale, options.color_override);
    out.face = own.face;
    out.size = own.size;
  }

  // 17. Label.
  if (!out.props.bullet) return out;
  // The bullet size is a factor on the text size: 20 with 0.75 gives 15. The layout scale is left
  // out here because resolve_run_font is given it separately.
  const auto label_size = [&](const model::RunProps& p) {
    return p.size.value_or(18) * out.props.bullet_size.value_or(1.0);
  };
  if (const auto* character = std::get_if<model::bullet::Character>(&*out.props.bullet)) {
    model::RunProps p = first_props;
    if (out.props.bullet_font) {
      p.latin = *out.props.bullet_font;
      p.latin_hint = out.props.bullet_font_hint;
    }
    // The mark starts from the first run's look but drops its weight, slant and decorations. A
    // bullet font or colour replaces the inherited one only when set.
    p.bold = false;
    p.italic = false;
    p.underline.reset();
    p.strike.reset();
    p.highlight.reset();
    if (out.props.bullet_color) p.fill = model::fill_solid(*out.props.bullet_color);
    p.size = label_size(first_props);
    ShapedRun run = resolve_run_font(context, p, scale, options.color_override);
    const std::optional<std::string_view> font =
        out.props.bullet_font ? std::optional<std::string_view>(*out.props.bullet_font) : std::nullopt;
    const std::string mapped = bullet_symbol_to_unicode(character->text, font);
    // Must run before the symbol lookup, because it can change the face that the lookup asks.
    ensure_run_face_covers(db, run, mapped);
    const auto own = symbol_face_char(*run.face, character->text, font);
    // When the chosen face holds the symbol under a code of its own, that code is used in place of
    // the Unicode look-alike.
    if (own) {
      out.bullet_text = base::encode_utf8(*own);
    } else {
      out.bullet_text = mapped;
    }
    // Last resort when the face still lacks the first character of the label.
    if (out.bullet_text.empty() || !font_face_has_char(*run.face, base::decode_utf8_at(out.bullet_text, 0).scalar)) {
      run.face = font_query_with_defaults(db, "Inter", "Regular");
    }
    // Comes after the last change of face because the scale is measured against the face that will
    // draw the mark. A glyph found by the symbol lookup keeps its size.
    if (!own && font && is_symbol_font(*font)) size_substitute_bullet(db, run, out.bullet_text, *font);
    out.bullet_run = std::move(run);
  } else if (const auto* number = std::get_if<model::bullet::AutoNumber>(&*out.props.bullet)) {
    // Numbers keep the bold and italic of the first run, unlike character bullets, and lose only
    // the underline.
    model::RunProps p = first_props;
    if (out.props.bullet_color) p.fill = model::fill_solid(*out.props.bullet_color);
    p.size = label_size(first_props);
    p.underline.reset();
    ShapedRun run = resolve_run_font(context, p, scale, options.color_override);
    const std::uint32_t start = std::max<std::uint32_t>(number->start_at, 1);
    // With a start of 5, the third item gives 3 + 5 - 1 = 7. The sum is made in 64 bits because a
    // large start could wrap in 32, and is then capped at the largest 32-bit value. A start of 0
    // counts as 1, and so does a missing counter.
    const std::uint64_t value = static_cast<std::uint64_t>(counter.value_or(1)) + start - 1;
    const auto n32 = static_cast<std::uint32_t>(std::min<std::uint64_t>(value, 0xFFFFFFFFULL));
    out.bullet_text = autonumber_text(number->scheme, n32);
    // The label is checked as a whole, so digits and punctuation come from the same face.
    ensure_run_face_covers(db, run, out.bullet_text);
    out.bullet_run = std::move(run);
  }
  return out;
}

}  // namespace quarvelin::fonts
