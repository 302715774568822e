/*
 * Turns one DrawingML colour element into a model Color made of a base and an ordered list of
 * transforms. dml_read_color takes the base from the element's own name and attributes, then
 * collects transforms from its children; dml_read_first_color tries it on each child until one
 * yields a colour. Numeric forms (scrgbClr, hslClr) are converted to packed sRGB here, while
 * system, scheme and preset colours keep their identity.
 */
#include "slide-editor/pptx/dml_color.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/num.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

using model::Color;

constexpr size_t kMaxColorChildren = 32;

// Attributes count in 1/100000, so "50000" reads as 0.5.
double fraction_or_zero(const PptxXmlElement& e, std::string_view name) {
  const auto v = pptx_xml_attr_f64(e, name);
  return v ? *v / 100000.0 : 0.0;
}

// Applies the sRGB transfer curve, because scrgbClr channels are linear light: 0.5 becomes about
// 0.735, and 0.002 falls on the straight segment and becomes about 0.026. Input is clamped first,
// so out-of-range channels saturate.
double srgb_encode(double linear) {
  const double c = base::clamp_f64(linear, 0.0, 1.0);
  return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

std::optional<model::ColorBase> read_base(const PptxXmlElement& e, std::string_view local) {
  if (local == "srgbClr") {
    const auto hex = model::color_parse_hex(pptx_xml_attr(e, "val").value_or("000000"));
    return model::SrgbColor{hex.value_or(model::kOpaqueBlack)};
  }
  if (local == "scrgbClr") {
    return model::SrgbColor{model::color_pack_rgba(srgb_encode(fraction_or_zero(e, "r")),
                                                   srgb_encode(fraction_or_zero(e, "g")),
                                                   srgb_encode(fraction_or_zero(e, "b")), 1.0)};
  }
  if (local == "hslClr") {
    const auto hue = pptx_xml_attr_f64(e, "hue");
    // Hue is in 1/60000 degree, so 7200000 means 120 degrees.
    return model::SrgbColor{model::color_from_hsl(hue ? *hue / 60000.0 : 0.0, fraction_or_zero(e, "sat"),
                                                  fraction_or_zero(e, "lum"), 255)};
  }
  if (local == "sysClr") {
    const auto val = pptx_xml_attr(e, "val");
    model::SystemColor sys{std::string(val.value_or("windowText")), model::kOpaqueBlack};
    std::optional<model::Rgba> last;
    if (const auto text = pptx_xml_attr(e, "lastClr")) last = model::color_parse_hex(*text);
    // A lastClr that is missing or does not parse falls back by name: white for "window", black
    // for the rest, including an absent val.
    sys.last_color = last ? *last : (val && *val == "window" ? model::kOpaqueWhite : model::kOpaqueBlack);
    return sys;
  }
  if (local == "schemeClr") {
    std::optional<model::SchemeSlot> slot;
    if (const auto val = pptx_xml_attr(e, "val")) slot = model::scheme_color_index(*val);
    return model::SchemeColor{slot.value_or(model::SchemeSlot::kTx1)};
  }
  if (local == "prstClr") return model::PresetColor{std::string(pptx_xml_attr(e, "val").value_or("black"))};
  // No value here is what lets callers step over children that are not colours; a known element
  // with bad attributes gets a default instead.
  return std::nullopt;
}

int32_t transform_value(const PptxXmlElement& e) {
  const auto v = pptx_xml_attr_i64(e, "val");
  if (!v) return 0;
  // Clamped before narrowing, so 3000000000 becomes 2147483647 rather than wrapping to a negative
  // value.
  return static_cast<int32_t>(std::clamp<int64_t>(*v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

std::optional<Color> dml_read_color(const PptxXmlElement& e) {
  auto base = read_base(e, pptx_xml_local_name(e));
  if (!base) return std::nullopt;
  Color color{std::move(*base), {}};
  size_t examined = 0;
  for (const PptxXmlNode& node : e.children) {
    const PptxXmlElement* child = node.element();
    if (!child) continue;
    // Unrecognised elements use up the limit too, but text nodes do not. Transforms keep document
    // order.
    if (examined++ == kMaxColorChildren) break;
    // The value matters only for a recognised name, so it is read after the lookup.
    if (auto t = model::color_transform_kind(pptx_xml_local_name(*child), 0)) {
      t->value = transform_value(*child);
      color.transforms.push_back(*t);
    }
  }
  return color;
}

std::optional<Color> dml_read_first_color(const PptxXmlElement& e) {
  for (const PptxXmlNode& node : e.children) {
    if (const PptxXmlElement* child = node.element()) {
      if (auto color = dml_read_color(*child)) return color;
    }
  }
  return std::nullopt;
}

}  // namespace quarvelin::pptx
