/*
 * Reads character formatting and hyperlinks into the model. Attributes are converted to points or
 * fractions and clamped, then children supply outline, fill, effects, typefaces and links. A link
 * is resolved in two steps: its relationship is looked up in the part, then the action string
 * decides how that relationship is used and which kind of target results. Slide and custom show
 * targets depend on the tables in the read context, so slides have to be registered there before
 * links to them are read.
 */
#include "slide-editor/pptx/dml_run.h"

#include <string_view>

#include "base/num.h"
#include "base/text.h"
#include "slide-editor/pptx/dml_color.h"
#include "slide-editor/pptx/dml_fill.h"
#include "slide-editor/pptx/dml_outline.h"
#include "slide-editor/pptx/dml_units.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

namespace link = model::link;

// Maps the three-state attribute value to an optional, so that an unset attribute is not confused
// with an explicit false.
std::optional<bool> opt_bool(const PptxXmlElement& e, std::string_view name) {
  const uint8_t v = pptx_xml_attr_bool(e, name);
  if (v == kUnset) return std::nullopt;
  return v == kTrue;
}

// The bounds apply after the division, so they are in the result's unit. For sz, 1800 / 100 gives
// 18 points, while 50 / 100 = 0.5 is raised to 1. An unreadable value stays unset and is not
// clamped.
std::optional<double> scaled(const PptxXmlElement& e, std::string_view name, double divisor, double lo, double hi) {
  const auto v = pptx_xml_attr_f64(e, name);
  if (!v) return std::nullopt;
  return base::clamp_f64(*v / divisor, lo, hi);
}

// An empty name counts as absent, unlike the bullet font of a paragraph.
std::optional<std::string> typeface(const PptxXmlElement& e) {
  const auto face = pptx_xml_attr(e, "typeface");
  if (!face || face->empty()) return std::nullopt;
  return std::string(*face);
}

// Accepts both the signed and the unsigned spelling of a byte: -128 and 128 both give 128, -1 and
// 255 both give 255. Anything outside -128..255, such as 300, is dropped and not wrapped.
std::optional<uint8_t> signed_byte(const PptxXmlElement& e, std::string_view name) {
  const auto v = pptx_xml_attr_i64(e, name);
  if (!v || *v < -128 || *v > 255) return std::nullopt;
  return static_cast<uint8_t>(*v & 0xFF);
}

// The lookup goes through opc_part_key, so the registered keys must be in that same form.
std::optional<uint32_t> registered_slide(const ReadContext& ctx, const Relationship& rel) {
  return ctx.slide_ids.find(opc_part_key(rel.resolved));
}

// Splits the query at '&' and takes the first id and the first return; order does not matter and
// other parameters are skipped. "id=3&return=false" gives show 3 without returning. Without an id,
// "0" is looked up; without a return, or with a value other than "0" or "false", the show returns.
// An id with no known name is used as the name itself, so a target always results.
std::optional<model::HyperlinkTarget> custom_show_target(const ReadContext& ctx, std::string_view query) {
  std::optional<std::string_view> id;
  std::optional<std::string_view> ret;
  while (true) {
    const size_t amp = query.find('&');
    const std::string_view param = query.substr(0, amp);
    if (!id && param.starts_with("id=")) id = param.substr(3);
    if (!ret && param.starts_with("return=")) ret = param.substr(7);
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  const std::string show_id(id.value_or("0"));
  const bool return_after = !ret || (*ret != "0" && *ret != "false");
  const auto it = ctx.custom_show_names.find(show_id);
  return link::CustomShow{it != ctx.custom_show_names.end() ? it->second : show_id, return_after};
}

// An empty result makes dml_read_hyperlink drop the whole link. rel may be null: jumps, custom
// shows and media do not use it, and a program link then gets an empty text.
std::optional<model::HyperlinkTarget> hyperlink_target(const ReadContext& ctx, const Relationship* rel,
                                                       std::string_view action) {
  constexpr std::string_view kShowJump = "ppaction://hlinkshowjump?jump=";
  constexpr std::string_view kCustomShow = "ppaction://customshow?";
  if (action.empty() || action.starts_with("ppaction://hlinkfile")) {
    if (!rel || rel->resolved.empty()) return std::nullopt;
    // External targets are settled before the slide lookup, so an outside address cannot be
    // matched to a slide. An internal target that is no registered slide also ends as a Url.
    if (rel->external) return link::Url{rel->resolved};
    if (const auto slide = registered_slide(ctx, *rel)) return link::Slide{*slide};
    return link::Url{rel->resolved};
  }
  if (action.starts_with(kShowJump)) {
    const std::string_view jump = action.substr(kShowJump.size());
    if (jump == "firstslide") return link::FirstSlide{};
    if (jump == "lastslide") return link::LastSlide{};
    if (jump == "nextslide") return link::NextSlide{};
    if (jump == "previousslide") return link::PreviousSlide{};
    if (jump == "endshow") return link::EndShow{};
    if (jump == "lastslideviewed") return link::LastSlideViewed{};
    return std::nullopt;
  }
  if (action.starts_with("ppaction://hlinksldjump")) {
    if (!rel) return std::nullopt;
    if (const auto slide = registered_slide(ctx, *rel)) return link::Slide{*slide};
    return std::nullopt;
  }
  if (action.starts_with(kCustomShow)) return custom_show_target(ctx, action.substr(kCustomShow.size()));
  if (action.starts_with("ppaction://program")) return link::Program{rel ? rel->resolved : std::string()};
  if (action.starts_with("ppaction://media")) return link::MediaPlayback{};
  return std::nullopt;
}

}  // namespace

model::RunProps dml_read_run_props(ReadContext& ctx, const PartContext& part, const PptxXmlElement& e) {
  model::RunProps out;
  if (const auto v = pptx_xml_attr(e, "lang")) out.language = std::string(*v);
  out.size = scaled(e, "sz", 100.0, 1.0, 4000.0);
  out.bold = opt_bool(e, "b");
  out.italic = opt_bool(e, "i");
  if (const auto v = pptx_xml_attr(e, "u")) out.underline = std::string(*v);
  if (const auto v = pptx_xml_attr(e, "strike")) {
    // An unknown value gives an explicit kNone, whereas an absent attribute leaves strike unset.
    // Caps work the same way.
    out.strike = *v == "sngStrike"   ? model::TextStrike::kSingle
                 : *v == "dblStrike" ? model::TextStrike::kDouble
                                     : model::TextStrike::kNone;
  }
  out.baseline = scaled(e, "baseline", 100000.0, -10.0, 10.0);
  if (const auto v = pptx_xml_attr(e, "cap")) {
    out.caps = *v == "all" ? model::TextCaps::kAll : *v == "small" ? model::TextCaps::kSmall : model::TextCaps::kNone;
  }
  out.spacing = scaled(e, "spc", 100.0, -4000.0, 4000.0);
  out.kern = scaled(e, "kern", 100.0, 0.0, 4000.0);
  out.no_proof = opt_bool(e, "noProof");

  for (const PptxXmlNode& node : e.children) {
    const PptxXmlElement* c = node.element();
    if (!c) continue;
    const std::string_view name = pptx_xml_local_name(*c);
    if (name == "ln") {
      out.outline = dml_read_line(ctx, part, *c);
    } else if (dml_is_fill_name(name)) {
      out.fill = dml_read_fill_choice(ctx, part, *c);
    } else if (name == "effectLst") {
      // A whole list is taken over at once: an effect absent from this effectLst also clears one
      // set by an earlier list.
      model::EffectList fx = dml_read_effects(*c);
      out.soft_edge = fx.soft_edge;
      out.reflection = std::move(fx.reflection);
      out.outer_shadow = std::move(fx.outer_shadow);
      out.inner_shadow = std::move(fx.inner_shadow);
      out.glow = std::move(fx.glow);
    } else if (name == "highlight") {
      out.highlight = dml_read_first_color(*c);
    } else if (name == "uFill") {
      const PptxXmlElement* solid = pptx_xml_child(*c, "solidFill");
      // Only a solid underline fill has a colour to keep; another kind clears it.
      out.underline_color = solid ? dml_read_first_color(*solid) : std::nullopt;
    } else if (name == "latin") {
      out.latin = typeface(*c);
      if (out.latin) out.latin_hint = dml_read_typeface_hint(*c);
    } else if (name == "ea") {
      out.east_asian = typeface(*c);
      // Without a face name the hint is cleared too, so it cannot describe a font that is not set.
      out.east_asian_hint = out.east_asian ? dml_read_typeface_hint(*c) : std::nullopt;
    } else if (name == "cs") {
      out.complex_script = typeface(*c);
      out.complex_script_hint = out.complex_script ? dml_read_typeface_hint(*c) : std::nullopt;
    } else if (name == "sym") {
      out.symbol = typeface(*c);
    } else if (name == "hlinkClick") {
      out.click_link = dml_read_hyperlink(ctx, part, *c);
    } else if (name == "hlinkMouseOver") {
      out.hover_link = dml_read_hyperlink(ctx, part, *c);
    }
  }
  return out;
}

std::optional<model::TypefaceHint> dml_read_typeface_hint(const PptxXmlElement& e) {
  model::TypefaceHint hint;
  const std::string_view panose = base::trim(pptx_xml_attr(e, "panose").value_or(""));
  // Exactly 20 hex digits, two for each of ten bytes; otherwise panose is left out while the other
  // two values are still read.
  if (panose.size() == 20 && panose.find_first_not_of("0123456789ABCDEFabcdef") == std::string_view::npos) {
    hint.panose = std::string(panose);
  }
  hint.pitch_family = signed_byte(e, "pitchFamily");
  hint.charset = signed_byte(e, "charset");
  if (!hint.panose && !hint.pitch_family && !hint.charset) return std::nullopt;
  return hint;
}

std::optional<model::Hyperlink> dml_read_hyperlink(ReadContext& ctx, const PartContext& part,
                                                   const PptxXmlElement& e) {
  const auto rid = pptx_xml_attr(e, "r:id");
  const Relationship* rel = rid ? part.rel_by_id(*rid) : nullptr;
  // Decided before the rest is read, so a dropped link does not have its sound resolved.
  auto target = hyperlink_target(ctx, rel, pptx_xml_attr(e, "action").value_or(""));
  if (!target) return std::nullopt;
  model::Hyperlink out;
  out.target = std::move(*target);
  out.tooltip = dml_text(e, "tooltip", "");
  out.highlight_click = pptx_xml_attr_bool(e, "highlightClick") == kTrue;
  out.end_sound = pptx_xml_attr_bool(e, "endSnd") == kTrue;
  if (const PptxXmlElement* snd = pptx_xml_child(e, "snd")) out.sound = dml_resolve_blip_media(ctx, part, *snd);
  return out;
}

}  // namespace quarvelin::pptx
