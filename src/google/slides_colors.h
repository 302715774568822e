#pragma once
// Colours of Google Slides decks: RGB objects and theme colours resolved to "#rrggbb" (lower
// case), and the relative luminance and contrast ratio of such colours.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"

namespace pelnor::google {

// Theme colour type as the API names it (DARK1, LIGHT1, ACCENT1, ...) to "#rrggbb".
using ThemeColorMap = std::map<std::string, std::string, std::less<>>;

// {"red", "green", "blue"} in 0..1; a missing or non-numeric channel is 0.
std::string slides_rgb_hex(const base::json::Json& rgb);
// {"rgbColor": ...} or {"themeColor": type} (BACKGROUND1/2 and TEXT1/2 fall back to LIGHT1/2 and
// DARK1/2); none otherwise.
std::optional<std::string> slides_color_resolve(const base::json::Json& color, const ThemeColorMap& theme);
// The theme colours of "/masters/0/pageProperties/colorScheme/colors".
ThemeColorMap slides_theme_colors(const base::json::Json& presentation);
// The red, green and blue channels of "#rrggbb" in 0..1 (a pair that is not hex counts as 0).
std::array<double, 3> hex_color_channels(std::string_view color);
// Relative luminance of "#rrggbb" (a pair that is not hex counts as 0).
double hex_color_luminance(std::string_view color);
// (L1 + 0.05) / (L2 + 0.05), the lighter colour's luminance first.
double hex_color_contrast_ratio(std::string_view a, std::string_view b);

}  // namespace pelnor::google
