/*
 * Reads DrawingML fill elements into model fills and resolves their pictures to media ids.
 * dml_read_fill_in finds the first fill child and passes it to dml_read_fill_choice, which
 * branches on the element name to the gradient and picture readers or builds the simpler fills
 * itself. Picture references go through dml_resolve_blip_media, which looks up the part's
 * relationships and interns the target through the read context, so the part passed in must be the
 * one that contains the element. Missing attributes and colours get defaults; a picture that
 * cannot be resolved makes dml_read_blip_fill return none.
 */
#include "slide-editor/pptx/dml_fill.h"

#include <algorithm>
#include <array>

#include "base/num.h"
#include "slide-editor/pptx/dml_color.h"
#include "slide-editor/pptx/dml_units.h"
#include "slide-editor/pptx/media_intern.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

using model::Color;
using model::RelativeRect;

constexpr size_t kMaxGradientStops = 256;

// A null element gives the default rectangle, so callers can pass an optional child straight in.
// The bounds lo and hi matter only when clamp is set; with bounds -10 and 1, a side of 1.5 becomes
// 1 and a side of -0.5 stays.
RelativeRect read_rect(const PptxXmlElement* e, double lo, double hi, bool clamp) {
  RelativeRect r;
  if (!e) return r;
  auto side = [&](std::string_view name) {
    const double v = dml_fraction(*e, name, 0.0);
    return clamp ? base::clamp_f64(v, lo, hi) : v;
  };
  r.left = side("l");
  r.top = side("t");
  r.right = side("r");
  r.bottom = side("b");
  return r;
}

Color first_color_or(const PptxXmlElement* container, model::Rgba fallback) {
  if (container) {
    if (auto c = dml_read_first_color(*container)) return std::move(*c);
  }
  return Color::srgb(fallback);
}

// Fills in only the fields whose elements are present and leaves the others as they were. When an
// element is repeated, the later one overwrites the earlier.
void read_blip_adjustments(const PptxXmlElement& blip, model::BlipFill& out) {
  for (const PptxXmlNode& node : blip.children) {
    const PptxXmlElement* c = node.element();
    if (!c) continue;
    const std::string_view name = pptx_xml_local_name(*c);
    if (name == "lum") {
      out.brightness = base::clamp_f64(dml_fraction(*c, "bright", 0.0), -1.0, 1.0);
      out.contrast = base::clamp_f64(dml_fraction(*c, "contrast", 0.0), -1.0, 1.0);
    } else if (name == "alphaModFix") {
      out.alpha = base::clamp_f64(dml_fraction(*c, "amt", 1.0), 0.0, 1.0);
    } else if (name == "alphaInv") {
      out.alpha_invert = true;
    } else if (name == "grayscl") {
      out.grayscale = true;
    } else if (name == "biLevel") {
      out.bi_level_threshold = base::clamp_f64(dml_fraction(*c, "thresh", 0.5), 0.0, 1.0);
    } else if (name == "clrChange") {
      if (const PptxXmlElement* from = pptx_xml_child(*c, "clrFrom")) {
        if (auto color = dml_read_first_color(*from)) {
          // A colour key needs a concrete value, so scheme, system and preset colours are ignored.
          // scrgbClr and hslClr do work, since the colour reader has already turned them into
          // sRGB. Transforms on the colour are not applied.
          if (const auto* srgb = std::get_if<model::SrgbColor>(&color->base)) out.color_key = srgb->value;
        }
      }
    } else if (name == "duotone") {
      std::vector<Color> colors;
      for (const PptxXmlNode& n : c->children) {
        const PptxXmlElement* ce = n.element();
        if (!ce) continue;
        if (auto color = dml_read_color(*ce)) {
          colors.push_back(std::move(*color));
          // Reading stops at the third colour rather than the second, so that the size test below
          // can tell exactly two colours from too many; one or three colours leave the duotone
          // unset.
          if (colors.size() > 2) break;
        }
      }
      if (colors.size() == 2) out.duotone = std::pair{std::move(colors[0]), std::move(colors[1])};
    }
  }
}

std::optional<model::ArtisticEffect> read_artistic_effect(ReadContext& ctx, const PartContext& part,
                                                          const PptxXmlElement& blip) {
  const PptxXmlElement* ext_lst = pptx_xml_child(blip, "extLst");
  if (!ext_lst) return std::nullopt;
  // The effect sits at an unfixed depth inside the extension list, hence the descendant search.
  // The imgLayer element both holds the effects and carries the relationship id of its own
  // picture.
  const PptxXmlElement* layer = pptx_xml_find_descendant(*ext_lst, "imgLayer");
  if (!layer) return std::nullopt;
  std::optional<std::string> name;
  for (const PptxXmlNode& node : layer->children) {
    const PptxXmlElement* effect = node.element();
    if (!effect || !pptx_xml_is_named(*effect, "imgEffect")) continue;
    for (const PptxXmlNode& n : effect->children) {
      if (const PptxXmlElement* c = n.element()) {
        // The assignment inside the condition is intended: name stays empty until a child begins
        // with "artistic", and the first match ends both loops.
        if ((name = dml_artistic_effect_name(*c))) break;
      }
    }
    if (name) break;
  }
  if (!name) return std::nullopt;
  // Resolved only once an effect name is known, because resolving interns the picture; a layer
  // without a recognised effect adds no media.
  const auto media = dml_resolve_blip_media(ctx, part, *layer);
  if (!media) return std::nullopt;
  return model::ArtisticEffect{std::move(*name), *media};
}

std::optional<uint32_t> resolve_rel(ReadContext& ctx, const PartContext& part, std::string_view id) {
  const Relationship* rel = part.rel_by_id(id);
  if (!rel) return std::nullopt;
  // An external target is recorded as a link by its raw target, an internal one by its resolved
  // part name.
  if (rel->external) return media_intern_link(ctx, rel->target);
  return media_intern(ctx, rel->resolved);
}

}  // namespace

// Must list the same names that dml_read_fill_choice handles: dml_read_fill_in and the outline
// reader use this test to decide which child to pass on.
bool dml_is_fill_name(std::string_view n) {
  return n == "noFill" || n == "solidFill" || n == "gradFill" || n == "blipFill" || n == "pattFill" ||
         n == "grpFill";
}

std::optional<model::Fill> dml_read_fill_in(ReadContext& ctx, const PartContext& part, const PptxXmlElement& e) {
  for (const PptxXmlNode& node : e.children) {
    const PptxXmlElement* c = node.element();
    if (c && dml_is_fill_name(pptx_xml_local_name(*c))) return dml_read_fill_choice(ctx, part, *c);
  }
  return std::nullopt;
}

std::optional<model::Fill> dml_read_fill_choice(ReadContext& ctx, const PartContext& part,
                                                const PptxXmlElement& e) {
  const std::string_view name = pptx_xml_local_name(e);
  if (name == "noFill") return model::NoFill{};
  if (name == "solidFill") return model::SolidFill{first_color_or(&e, model::kOpaqueBlack)};
  if (name == "gradFill") return dml_read_gradient_fill(e);
  if (name == "blipFill") {
    auto blip = dml_read_blip_fill(ctx, part, e);
    // The element was present, so the result is an explicit NoFill rather than none, which would
    // read as no fill element at all.
    if (!blip) return model::NoFill{};
    // dml_read_blip_fill reports a stretch whenever there is no tile child, so a blipFill with
    // neither element is switched to a default tile here. Code that calls dml_read_blip_fill
    // directly gets the stretch.
    if (!pptx_xml_child(e, "stretch") && !pptx_xml_child(e, "tile")) blip->placement = model::BlipTile{};
    return std::move(*blip);
  }
  if (name == "pattFill") {
    model::PatternFill p;
    p.preset = std::string(pptx_xml_attr(e, "prst").value_or("pct5"));
    p.foreground = first_color_or(pptx_xml_child(e, "fgClr"), model::kOpaqueBlack);
    p.background = first_color_or(pptx_xml_child(e, "bgClr"), model::kOpaqueWhite);
    return p;
  }
  if (name == "grpFill") return model::GroupFill{};
  return std::nullopt;
}

model::GradientFill dml_read_gradient_fill(const PptxXmlElement& g) {
  model::GradientFill out;
  if (const PptxXmlElement* list = pptx_xml_child(g, "gsLst")) {
    for (const PptxXmlNode& node : list->children) {
      const PptxXmlElement* gs = node.element();
      if (!gs || !pptx_xml_is_named(*gs, "gs")) continue;
      if (out.stops.size() == kMaxGradientStops) break;
      out.stops.push_back({base::clamp_f64(dml_fraction(*gs, "pos", 0.0), 0.0, 1.0),
                           first_color_or(gs, model::kOpaqueBlack)});
    }
    // Stable insertion: stops of equal position keep document order (at most 256 stops).
    for (auto it = out.stops.begin(); it != out.stops.end(); ++it) {
      // The range before it is already sorted. For positions 0, 1, 0.5 the third stop finds the
      // slot of 1, and the rotate moves it there while shifting 1 right. Searching for the upper
      // bound places a stop after its equals.
      const auto at = std::upper_bound(out.stops.begin(), it, it->position,
                                       [](double pos, const model::GradientStop& s) { return pos < s.position; });
      std::rotate(at, it, it + 1);
    }
  }
  // lin takes precedence over path when both are present; with neither, the shade is linear at 90
  // degrees.
  if (const PptxXmlElement* lin = pptx_xml_child(g, "lin")) {
    out.shade = model::LinearShade{dml_angle(*lin, "ang", 0.0), pptx_xml_attr_bool(*lin, "scaled") == kTrue};
  } else if (const PptxXmlElement* path = pptx_xml_child(g, "path")) {
    out.shade = model::PathShade{std::string(pptx_xml_attr(*path, "path").value_or("circle")),
                                 read_rect(pptx_xml_child(*path, "fillToRect"), 0, 0, false)};
  } else {
    out.shade = model::LinearShade{90.0, false};
  }
  out.tile_rect = read_rect(pptx_xml_child(g, "tileRect"), -10.0, 10.0, true);
  // Only an explicit false turns this off; an absent attribute means the fill rotates with the
  // shape.
  out.rotate_with_shape = pptx_xml_attr_bool(g, "rotWithShape") != kFalse;
  return out;
}

std::optional<model::BlipFill> dml_read_blip_fill(ReadContext& ctx, const PartContext& part,
                                                  const PptxXmlElement& e) {
  const PptxXmlElement* blip = pptx_xml_child(e, "blip");
  if (!blip) return std::nullopt;
  // The main picture is resolved before anything else, so a fill that fails here has not interned
  // an artistic layer either.
  const auto media = dml_resolve_blip_media(ctx, part, *blip);
  if (!media) return std::nullopt;
  model::BlipFill out;
  out.media = *media;
  out.rotate_with_shape = pptx_xml_attr_bool(e, "rotWithShape") != kFalse;
  out.artistic_effect = read_artistic_effect(ctx, part, *blip);
  read_blip_adjustments(*blip, out);
  out.source_rect = read_rect(pptx_xml_child(e, "srcRect"), -10.0, 1.0, true);
  // tile wins if stretch is present as well.
  if (const PptxXmlElement* tile = pptx_xml_child(e, "tile")) {
    model::BlipTile t;
    t.offset_x = dml_length(*tile, "tx");
    t.offset_y = dml_length(*tile, "ty");
    t.scale_x = dml_fraction(*tile, "sx", 1.0);
    t.scale_y = dml_fraction(*tile, "sy", 1.0);
    t.flip = std::string(pptx_xml_attr(*tile, "flip").value_or("none"));
    t.alignment = std::string(pptx_xml_attr(*tile, "algn").value_or("tl"));
    out.placement = std::move(t);
  } else {
    const PptxXmlElement* stretch = pptx_xml_child(e, "stretch");
    out.placement =
        model::BlipStretch{read_rect(stretch ? pptx_xml_child(*stretch, "fillRect") : nullptr, -10.0, 1.0, true)};
  }
  return out;
}

std::optional<uint32_t> dml_resolve_blip_media(ReadContext& ctx, const PartContext& part, const PptxXmlElement& e) {
  if (const auto embed = pptx_xml_attr(e, "r:embed"); embed && !embed->empty()) {
    // An embed id that does not resolve is not final: control falls through to r:link.
    if (auto id = resolve_rel(ctx, part, *embed)) return id;
  }
  const auto link = pptx_xml_attr(e, "r:link");
  if (!link || link->empty()) return std::nullopt;
  return resolve_rel(ctx, part, *link);
}

std::optional<std::string> dml_artistic_effect_name(const PptxXmlElement& e) {
  const std::string_view name = pptx_xml_local_name(e);
  if (!name.starts_with("artistic")) return std::nullopt;
  return std::string(name);
}

}  // namespace quarvelin::pptx
