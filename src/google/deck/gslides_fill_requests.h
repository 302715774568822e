#pragma once
// Fill and outline of a shape, and colour and weight of a line, as one update request; the
// Slides colour forms of hex colours.
#include <optional>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace pelnor::google {
struct GslidesElement;
}  // namespace pelnor::google

namespace pelnor::google::deck {

// The "updateShapeProperties" or "updateLineProperties" request of a set_fill (or of
// add_shape's fill and line), in a list: one request, or none when nothing would change (a line
// object with neither colour nor width and no fill), since Google refuses an update without
// fields. Errors: "line.width must be points", "a line has no
// fill; set line instead.", "a line cannot be hidden; delete it instead.", "\"<label>\" is a
// <kind>; only shapes, text boxes and lines have a fill in Google Slides.", and the colour texts.
base::Result<std::vector<base::json::Json>> gslides_fill_outline_requests(const GslidesElement& element,
                                                                          const std::optional<base::json::Json>& fill,
                                                                          const std::optional<base::json::Json>& line);

// {"solidFill": {"color": {"rgbColor": ...}}} for a hex colour, nothing for "none". Errors:
// "<label> must be a hex color like \"#1B7A6E\" or \"none\"." (not a text), the hex colour text.
base::Result<std::optional<base::json::Json>> gslides_color_fill(const base::json::Json& value, std::string_view label);

// {"rgbColor": {"red", "green", "blue"}}, each channel byte / 255 to three decimals. Error:
// "color \"<text>\" must be a hex color like #1B7A6E".
base::Result<base::json::Json> gslides_rgb_color(std::string_view color);

}  // namespace pelnor::google::deck
