#pragma once
// Chart-defaults styles in the flat form of the chart-settings catalogue: the catalogue row of a
// key, the colour test, and the normalisation every stored, received or looked-up style passes.
#include <string_view>

#include "base/json_fwd.h"
#include "documents/chart_settings_catalog.h"

namespace pelnor::templates {

// The first catalogue row whose id equals `key` byte for byte and that may be kept in a set of
// chart defaults; null when there is none ("Font.Family" names no row).
const documents::SettingDef* chart_setting_lookup(std::string_view key);

// Whether the text, trimmed of white space and without one leading "#", is exactly six
// hexadecimal digits.
bool is_hex_color(std::string_view text);

// Any JSON value to the flat style: an object of catalogue keys with values in their catalogue
// form (integers rounded half away from zero, saturated and clamped; texts trimmed and cut to
// their limit in characters; enum aliases replaced; colours given their "#"). The older nested
// layout (house_style, furniture, layout, number_formats, axes) is flattened first, its values
// winning over flat members of the same key. A value that does not fit is dropped; nothing
// fails, and a value that is not an object gives the empty object.
base::json::Json chart_template_style_normalize(const base::json::Json& style);

}  // namespace pelnor::templates
