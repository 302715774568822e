/*
 * Turns the attributes and children of a paragraph properties element into model::ParagraphProps,
 * converting units and clamping numbers on the way. Attributes are read first, then the children
 * in document order, so a later child of the same kind normally replaces an earlier one. Optional
 * fields stay empty when the markup says nothing, which keeps "not stated" apart from zero.
 * Picture bullets and default run properties need the read context and the part; the rest is read
 * from the element alone.
 */
#include "slide-editor/pptx/dml_paragraph.h"

#include <algorithm>

#include "base/num.h"
#include "base/text.h"
#include "slide-editor/pptx/dml_color.h"
#include "slide-editor/pptx/dml_fill.h"
#include "slide-editor/pptx/dml_run.h"
#include "slide-editor/pptx/dml_units.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

constexpr size_t kMaxTabStops = 64;
constexpr size_t kMaxBulletChars = 4;

// A percentage wins when both forms are present. spcPct val 90000 gives 0.9, and without a
// readable val it counts as 1.0. spcPts is in hundredths of a point, so 1200 gives 12 points, with
// a ceiling of 10,000 points. With neither child the spacing stays unset.
std::optional<model::Spacing> read_spacing(const PptxXmlElement& e) {
  if (const PptxXmlElement* pct = pptx_xml_child(e, "spcPct")) {
    return model::Spacing::percent(base::clamp_f64(dml_fraction(*pct, "val", 1.0), 0.0, 100.0));
  }
  if (const PptxXmlElement* pts = pptx_xml_child(e, "spcPts")) {
    const double v = pptx_xml_attr_f64(*pts, "val").value_or(0.0);
    return model::Spacing::points(base::clamp_f64(v, 0.0, 1'000'000.0) / 100.0);
  }
  return std::nullopt;
}

}  // namespace

std::vector<model::TabStop> dml_read_tab_stops(const PptxXmlElement& tab_lst) {
  std::vector<model::TabStop> out;
  for (const PptxXmlNode& node : tab_lst.children) {
    const PptxXmlElement* tab = node.element();
    if (!tab || !pptx_xml_is_named(*tab, "tab")) continue;
    // Checked after the name test, so other children do not use up the limit.
    if (out.size() == kMaxTabStops) break;
    out.push_back({dml_text(*tab, "algn", "l"), dml_length(*tab, "pos")});
  }
  return out;
}

DmlParagraphProps dml_read_paragraph_props(ReadContext& ctx, const PartContext& part, const PptxXmlElement& e) {
  DmlParagraphProps out;
  model::ParagraphProps& p = out.props;
  if (const auto v = pptx_xml_attr(e, "algn")) p.alignment = model::text_align_parse(*v);
  p.margin_left = dml_length_opt(e, "marL");
  p.margin_right = dml_length_opt(e, "marR");
  p.indent = dml_length_opt(e, "indent");
  p.rtl = pptx_xml_attr_opt_bool(e, "rtl");
  if (const auto v = pptx_xml_attr(e, "fontAlgn")) p.font_align = std::string(*v);
  p.east_asian_line_break = pptx_xml_attr_opt_bool(e, "eaLnBrk");
  p.latin_line_break = pptx_xml_attr_opt_bool(e, "latinLnBrk");
  p.hanging_punctuation = pptx_xml_attr_opt_bool(e, "hangingPunct");
  p.default_tab_size = dml_length_opt(e, "defTabSz");
  if (const auto lvl = pptx_xml_attr_i64(e, "lvl")) {
    // Clamped while still 64 bits wide; narrowing first would turn 256 into level 0.
    out.level = static_cast<uint8_t>(std::clamp<int64_t>(*lvl, 0, model::kMaxListLevel));
  }

  for (const PptxXmlNode& node : e.children) {
    const PptxXmlElement* c = node.element();
    if (!c) continue;
    const std::string_view name = pptx_xml_local_name(*c);
    if (name == "lnSpc") {
      p.line_spacing = read_spacing(*c);
    } else if (name == "spcBef") {
      p.space_before = read_spacing(*c);
    } else if (name == "spcAft") {
      p.space_after = read_spacing(*c);
    } else if (name == "buClr") {
      p.bullet_color = dml_read_first_color(*c);
    } else if (name == "buSzPct") {
      const auto v = pptx_xml_attr_f64(*c, "val");
      // Held between a quarter and four times the text size: 10000 becomes 0.25. An unreadable val
      // clears an earlier size.
      p.bullet_size = v ? std::optional(base::clamp_f64(*v / 100000.0, 0.25, 4.0)) : std::nullopt;
    } else if (name == "buNone") {
      p.bullet = model::bullet::None{};
    } else if (name == "buChar") {
      model::bullet::Character ch;
      if (const auto v = pptx_xml_attr(*c, "char")) ch.text = std::string(base::take_scalars(*v, kMaxBulletChars));
      p.bullet = std::move(ch);
    } else if (name == "buAutoNum") {
      model::bullet::AutoNumber num;
      num.scheme = dml_text(*c, "type", "arabicPeriod");
      // The clamp comes before the unsigned cast, so -5 becomes 1 and not a huge number.
      if (const auto v = pptx_xml_attr_i64(*c, "startAt")) num.start_at = static_cast<uint32_t>(std::clamp<int64_t>(*v, 1, 32767));
      p.bullet = std::move(num);
    } else if (name == "buBlip") {
      if (const PptxXmlElement* blip = pptx_xml_child(*c, "blip")) {
        // A picture that does not resolve leaves the bullet read so far in place.
        if (const auto media = dml_resolve_blip_media(ctx, part, *blip)) p.bullet = model::bullet::Picture{*media};
      }
    } else if (name == "buFont") {
      const auto face = pptx_xml_attr(*c, "typeface");
      p.bullet_font = face ? std::optional<std::string>(*face) : std::nullopt;
      // An empty typeface is still stored as the bullet font, but it gets no hint.
      p.bullet_font_hint = face && !face->empty() ? dml_read_typeface_hint(*c) : std::nullopt;
    } else if (name == "tabLst") {
      p.tab_stops = dml_read_tab_stops(*c);
    } else if (name == "defRPr") {
      p.default_run_props = dml_read_run_props(ctx, part, *c);
      // Lets dml_read_paragraph tell an empty defRPr from an absent one.
      out.has_default_run_props = true;
    }
  }
  return out;
}

}  // namespace quarvelin::pptx
