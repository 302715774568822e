/*
 * Reads the outline, effect and transform elements of a shape into model records. dml_read_line
 * walks the children of a line element once and hands fills, line ends and custom dashes to their
 * own readers; dml_read_effects does the same for an effect list, sending all three shadow kinds
 * through dml_read_shadow. dml_read_xfrm stands apart and returns the frame together with the
 * child coordinate space of a group. Absent attributes either get a default or leave the field as
 * the record was created.
 */
#include "slide-editor/pptx/dml_outline.h"

#include <algorithm>

#include "base/num.h"
#include "slide-editor/pptx/dml_color.h"
#include "slide-editor/pptx/dml_fill.h"
#include "slide-editor/pptx/dml_units.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

constexpr size_t kMaxDashStops = 64;

model::Color first_color_or_black(const PptxXmlElement& e) {
  auto c = dml_read_first_color(e);
  return c ? std::move(*c) : model::Color::srgb(model::kOpaqueBlack);
}

// Used for radii and extents, where a negative value is raised to 0; offsets and distances use
// dml_length directly and may stay negative.
double non_negative_length(const PptxXmlElement& e, std::string_view name) {
  return std::max(dml_length(e, name), 0.0);
}

// Takes the first child that gives a usable fill. A solidFill without a readable colour is passed
// over and the search continues, unlike dml_read_fill_choice, which would make it black. The blend
// mode is read from the overlay element itself, not from the fill.
std::optional<model::FillOverlay> read_fill_overlay(const PptxXmlElement& e) {
  for (const PptxXmlNode& node : e.children) {
    const PptxXmlElement* c = node.element();
    if (!c) continue;
    std::optional<model::Fill> fill;
    if (pptx_xml_is_named(*c, "gradFill")) {
      fill = dml_read_gradient_fill(*c);
    } else if (pptx_xml_is_named(*c, "solidFill")) {
      if (auto color = dml_read_first_color(*c)) fill = model::SolidFill{std::move(*color)};
    }
    if (fill) return model::FillOverlay{std::move(*fill), dml_text(e, "blend", "over")};
  }
  return std::nullopt;
}

}  // namespace

model::LineProps dml_read_line(ReadContext& ctx, const PartContext& part, const PptxXmlElement& ln) {
  model::LineProps out;
  // Assigned only when the attribute yields a length, so an unspecified width stays distinct from
  // a width of 0. The same holds for cap and cmpd below, where a value that is present but unknown
  // becomes flat or single.
  if (const auto w = dml_length_opt(ln, "w")) out.width = base::clamp_f64(*w, 0.0, 2000.0);
  if (const auto cap = pptx_xml_attr(ln, "cap")) {
    out.cap = *cap == "rnd" ? model::kLineCapRound : *cap == "sq" ? model::kLineCapSquare : model::kLineCapFlat;
  }
  if (const auto cmpd = pptx_xml_attr(ln, "cmpd")) {
    out.compound = *cmpd == "dbl"         ? model::kCompoundDouble
                   : *cmpd == "thickThin" ? model::kCompoundThickThin
                   : *cmpd == "thinThick" ? model::kCompoundThinThick
                   : *cmpd == "tri"       ? model::kCompoundTriple
                                          : model::kCompoundSingle;
  }
  bool fill_seen = false;
  for (const PptxXmlNode& node : ln.children) {
    const PptxXmlElement* c = node.element();
    if (!c) continue;
    const std::string_view name = pptx_xml_local_name(*c);
    if (dml_is_fill_name(name)) {
      // The first fill wins: with solidFill followed by noFill the line stays solid. Joins, ends
      // and dashes behave the other way round, the last one replacing earlier ones; prstDash and
      // custDash share one field, so the later of the two decides.
      if (!fill_seen) out.fill = dml_read_fill_choice(ctx, part, *c);
      fill_seen = true;
    } else if (name == "round") {
      out.join = model::kLineJoinRound;
    } else if (name == "bevel") {
      out.join = model::kLineJoinBevel;
    } else if (name == "miter") {
      out.join = model::kLineJoinMiter;
    } else if (name == "headEnd") {
      out.head_end = dml_read_line_end(*c);
    } else if (name == "tailEnd") {
      out.tail_end = dml_read_line_end(*c);
    } else if (name == "prstDash") {
      out.dash = model::PresetDash{dml_text(*c, "val", "solid")};
    } else if (name == "custDash") {
      out.dash = model::CustomDash{dml_read_custom_dash(*c)};
    }
  }
  return out;
}

model::LineEnd dml_read_line_end(const PptxXmlElement& e) {
  return model::LineEnd{dml_text(e, "type", "none"), dml_text(e, "w", "med"), dml_text(e, "len", "med")};
}

std::vector<model::DashStop> dml_read_custom_dash(const PptxXmlElement& cust_dash) {
  std::vector<model::DashStop> out;
  for (const PptxXmlNode& node : cust_dash.children) {
    const PptxXmlElement* ds = node.element();
    if (!ds || !pptx_xml_is_named(*ds, "ds")) continue;
    // Counts accepted ds elements only, so other children do not use up the limit.
    if (out.size() == kMaxDashStops) break;
    out.push_back({dml_fraction(*ds, "d", 1.0), dml_fraction(*ds, "sp", 1.0)});
  }
  return out;
}

// Shared by all shadow kinds. The caller passes inner, since the element's name is not examined
// here; the flag is stored in the record and also selects the default alignment.
model::Shadow dml_read_shadow(const PptxXmlElement& e, bool inner) {
  model::Shadow s;
  s.color = first_color_or_black(e);
  s.blur_radius = non_negative_length(e, "blurRad");
  s.distance = dml_length(e, "dist");
  s.direction = dml_angle(e, "dir", 0.0);
  s.scale_x = dml_fraction(e, "sx", 1.0);
  s.scale_y = dml_fraction(e, "sy", 1.0);
  s.skew_x = dml_angle(e, "kx", 0.0);
  s.skew_y = dml_angle(e, "ky", 0.0);
  s.alignment = dml_text(e, "algn", inner ? "" : "b");
  s.rotate_with_shape = pptx_xml_attr_bool(e, "rotWithShape") != kFalse;
  s.inner = inner;
  return s;
}

model::EffectList dml_read_effects(const PptxXmlElement& effect_lst) {
  model::EffectList out;
  for (const PptxXmlNode& node : effect_lst.children) {
    const PptxXmlElement* c = node.element();
    if (!c) continue;
    const std::string_view name = pptx_xml_local_name(*c);
    if (name == "outerShdw") {
      out.outer_shadow = dml_read_shadow(*c, false);
    } else if (name == "prstShdw") {
      // A preset shadow is stored in the same field as outerShdw, so if a list holds both, the
      // later one remains. Its alignment is overwritten after reading, which discards any algn it
      // carries.
      model::Shadow shadow = dml_read_shadow(*c, false);
      shadow.alignment.assign(1, 'b');  // a preset shadow always hangs at the bottom
      out.outer_shadow = std::move(shadow);
    } else if (name == "innerShdw") {
      out.inner_shadow = dml_read_shadow(*c, true);
    } else if (name == "glow") {
      out.glow = model::Glow{first_color_or_black(*c), non_negative_length(*c, "rad")};
    } else if (name == "softEdge") {
      out.soft_edge = non_negative_length(*c, "rad");
    } else if (name == "reflection") {
      // With no attributes the reflection fades from alpha 1 at the start to alpha 0 at end
      // position 1.
      model::Reflection r;
      r.blur_radius = dml_length(*c, "blurRad");
      r.start_alpha = dml_fraction(*c, "stA", 1.0);
      r.end_alpha = dml_fraction(*c, "endA", 0.0);
      r.end_position = dml_fraction(*c, "endPos", 1.0);
      r.distance = dml_length(*c, "dist");
      out.reflection = r;
    } else if (name == "fillOverlay") {
      out.fill_overlay = read_fill_overlay(*c);
    }
  }
  return out;
}

// Position and size are read separately, so an element with only one of off and ext still
// contributes that half.
DmlFrame dml_read_xfrm(const PptxXmlElement& e) {
  DmlFrame out;
  if (const PptxXmlElement* off = pptx_xml_child(e, "off")) {
    out.xfrm.x = dml_length(*off, "x");
    out.xfrm.y = dml_length(*off, "y");
  }
  if (const PptxXmlElement* ext = pptx_xml_child(e, "ext")) {
    out.xfrm.cx = non_negative_length(*ext, "cx");
    out.xfrm.cy = non_negative_length(*ext, "cy");
  }
  out.xfrm.rotation = dml_angle(e, "rot", 0.0);
  out.xfrm.flip_h = pptx_xml_attr_bool(e, "flipH") == kTrue;
  out.xfrm.flip_v = pptx_xml_attr_bool(e, "flipV") == kTrue;
  const PptxXmlElement* ch_off = pptx_xml_child(e, "chOff");
  const PptxXmlElement* ch_ext = pptx_xml_child(e, "chExt");
  // The child space needs both its origin and its extent; with only chOff or only chExt,
  // child_frame is left unset rather than half filled.
  if (ch_off && ch_ext) {
    model::Xfrm child;
    child.x = dml_length(*ch_off, "x");
    child.y = dml_length(*ch_off, "y");
    child.cx = non_negative_length(*ch_ext, "cx");
    child.cy = non_negative_length(*ch_ext, "cy");
    out.child_frame = child;
  }
  return out;
}

}  // namespace quarvelin::pptx
