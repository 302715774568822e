/*
 * Turns the fill and line values of an op into one Slides property update. The line value is read
 * first, then the properties and the fields mask are filled side by side, and one_update joins
 * them. Google changes just the properties the mask names, so a property set without its mask
 * entry would have no effect. Line elements and shapes take separate branches, since their
 * properties have different names and a line can be neither filled nor hidden.
 */
#include "google/deck/gslides_fill_requests.h"

#include <charconv>
#include <string>

#include <fmt/core.h>

#include "base/num.h"
#include "mcp/arg_schema.h"
#include "google/deck/gslides_compile_output.h"
#include "google/gslides_deck.h"

namespace pelnor::google::deck {

using base::json::Json;

namespace {

// The fields mask: property paths in the order they were set, joined by ",".
struct FieldMask {
  std::string text;
  void add(std::string_view field) {
    if (!text.empty()) text += ',';
    text += field;
  }
};

Json points(double width) { return Json{{"magnitude", width}, {"unit", "PT"}}; }

// An update without fields is refused by Google, and the whole batch with it: such a request
// (a line value with neither colour nor width) is left out.
std::vector<Json> one_update(std::string_view name, const std::string& object_id, std::string_view properties_key,
                             Json properties, FieldMask mask) {
  if (mask.text.empty()) return {};
  return {Json{{name, {{"objectId", object_id}, {properties_key, std::move(properties)}, {"fields", std::move(mask.text)}}}}};
}

}  // namespace

// mcp::arg_hex_color checks the text; the offsets 0, 2 and 4 count on six digits without a leading
// #. For #1B7A6E the bytes are 27, 122 and 110: 27 / 255 = 0.10588 is rounded to 0.106, and the
// others become 0.478 and 0.431.
base::Result<Json> gslides_rgb_color(std::string_view color) {
  const std::string hex = BASE_TRY(mcp::arg_hex_color(color));
  const auto channel = [&](std::size_t at) {
    unsigned byte = 0;
    std::from_chars(hex.data() + at, hex.data() + at + 2, byte, 16);
    return base::round_half_away(static_cast<double>(byte) / 255.0 * 1000.0) / 1000.0;
  };
  return Json{{"rgbColor", {{"red", channel(0)}, {"green", channel(2)}, {"blue", channel(4)}}}};
}

base::Result<std::optional<Json>> gslides_color_fill(const Json& value, std::string_view label) {
  if (!value.is_string()) {
    return base::fail(fmt::format("{} must be a hex color like \"#1B7A6E\" or \"none\".", label));
  }
  const auto& text = value.get_ref<const std::string&>();
  // An empty optional is a success that means "hide", which callers must tell apart from an error.
  // The comparison is exact, so "None" goes on to the hex check.
  if (text == "none") return std::optional<Json>{};
  Json color = BASE_TRY(gslides_rgb_color(text));
  return std::optional<Json>{Json{{"solidFill", {{"color", std::move(color)}}}}};
}

base::Result<std::vector<Json>> gslides_fill_outline_requests(const GslidesElement& element,
                                                              const std::optional<Json>& fill,
                                                              const std::optional<Json>& line) {
  std::optional<Json> line_color;
  std::optional<double> line_width;
  // The line value is either an object with color and width, both optional, or a bare colour.
  if (line) {
    if (line->is_object()) {
      if (const auto it = line->find("color"); it != line->end()) line_color = *it;
      if (const auto it = line->find("width"); it != line->end()) {
        if (!it->is_number()) return base::fail("line.width must be points");
        line_width = it->get<double>();
      }
    } else {
      line_color = *line;
    }
  }
  FieldMask mask;
  if (element.kind == "line") {
    if (fill) return base::fail("a line has no fill; set line instead.");
    Json properties = Json::object();
    if (line_color) {
      // The whole {"solidFill": ...} object becomes lineFill, which is why the mask path runs
      // through lineFill.solidFill.
      auto solid = BASE_TRY(gslides_color_fill(*line_color, "line.color"));
      if (!solid) return base::fail("a line cannot be hidden; delete it instead.");
      properties["lineFill"] = std::move(*solid);
      mask.add("lineFill.solidFill.color");
    }
    if (line_width) {
      properties["weight"] = points(*line_width);
      mask.add("weight");
    }
    return one_update("updateLineProperties", element.object_id, "lineProperties", std::move(properties),
                      std::move(mask));
  }
  if (element.kind != "shape" && element.kind != "text_box" && element.kind != "placeholder") {
    return base::fail(fmt::format("\"{}\" is a {}; only shapes, text boxes and lines have a fill in Google Slides.",
                                  gslides_element_label(element), element.kind));
  }
  Json properties = Json::object();
  if (fill) {
    auto solid = BASE_TRY(gslides_color_fill(*fill, "fill"));
    if (!solid) {
      properties["shapeBackgroundFill"] = Json{{"propertyState", "NOT_RENDERED"}};
      mask.add("shapeBackgroundFill.propertyState");
    } else {
      // RENDERED is written along with the colour so that a fill hidden earlier shows again. The
      // inner solidFill is lifted out because it sits beside propertyState here, while outlineFill
      // below takes the whole object.
      properties["shapeBackgroundFill"] = Json{{"propertyState", "RENDERED"}, {"solidFill", (*solid)["solidFill"]}};
      mask.add("shapeBackgroundFill.propertyState");
      mask.add("shapeBackgroundFill.solidFill.color");
    }
  }
  Json outline = Json::object();
  if (line_color) {
    auto solid = BASE_TRY(gslides_color_fill(*line_color, "line"));
    if (!solid) {
      outline["propertyState"] = "NOT_RENDERED";
      mask.add("outline.propertyState");
    } else {
      outline["propertyState"] = "RENDERED";
      outline["outlineFill"] = std::move(*solid);
      mask.add("outline.propertyState");
      mask.add("outline.outlineFill.solidFill.color");
    }
  }
  // Independent of the colour: a width alone masks only outline.weight and so leaves the outline's
  // colour and visibility as they were.
  if (line_width) {
    outline["weight"] = points(*line_width);
    mask.add("outline.weight");
  }
  // With a fill alone, the request carries no outline key.
  if (line_color || line_width) properties["outline"] = std::move(outline);
  return one_update("updateShapeProperties", element.object_id, "shapeProperties", std::move(properties),
                    std::move(mask));
}

}  // namespace pelnor::google::deck
