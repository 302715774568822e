// The deck brand written out: text defaults as run style members, as a note, as assistants see
// them, and as chart style defaults.
#include "base/json.h"
#include "google/deck_brand.h"

namespace pelnor::google {

using base::json::Json;

namespace {

// Bold set to false counts as set here: the test is whether the optional holds a value, not what
// that value is.
bool any_set(const BrandTextStyle& style) { return style.font || style.color || style.bold; }

}  // namespace

Json brand_text_style_json(const BrandTextStyle& style) {
  // Starting from an object makes an empty style come out as {} and not as null.
  Json out = Json::object();
  if (style.font) out["font"] = *style.font;
  if (style.color) out["color"] = *style.color;
  if (style.bold) out["bold"] = *style.bold;
  return out;
}

std::string brand_text_style_summary(const BrandTextStyle& style) {
  std::string out;
  const auto add = [&out](std::string_view part) {
    if (!out.empty()) out += ", ";
    out += part;
  };
  if (style.font) add("font " + *style.font);
  if (style.color) add("colour " + *style.color);
  // False and unset read alike here, so a style that sets only bold to false gives an empty note.
  if (style.bold.value_or(false)) add("bold");
  return out;
}

Json brand_text_style_export_json(const BrandTextStyle& style) {
  Json out = Json::object();
  if (style.font) out["font"] = *style.font;
  if (style.color) out["color"] = *style.color;
  if (style.bold.value_or(false)) out["bold"] = true;
  return out;
}

Json brand_json(const DeckBrand& brand) {
  Json out = Json::object();
  out["dark_background"] = brand.dark_background;
  if (!brand.chart_palette.empty()) out["chart_palette"] = brand.chart_palette;
  if (any_set(brand.title)) out["title"] = brand_text_style_export_json(brand.title);
  if (any_set(brand.body)) out["body"] = brand_text_style_export_json(brand.body);
  return out;
}

Json brand_chart_style_json(const DeckBrand& brand) {
  Json out = Json::object();
  // Returns before the palette step, so a brand with a palette but no text defaults still gives
  // {}.
  if (!any_set(brand.title) && !any_set(brand.body)) return out;
  // Font and colour fall back separately: a body with font Inter and no colour, beside a title
  // with colour #333333, gives fontFamily Inter and fontColor #333333.
  if (const auto& font = brand.body.font ? brand.body.font : brand.title.font) out["fontFamily"] = *font;
  if (const auto& color = brand.body.color ? brand.body.color : brand.title.color) {
    for (const char* key : {"title", "subtitle", "footnote", "axisLabels", "legend", "dataLabels", "totals"})
      out[key] = Json{{"fontColor", *color}};
  }
  if (!brand.chart_palette.empty()) out["palette"] = brand.chart_palette;
  return out;
}

}  // namespace pelnor::google
