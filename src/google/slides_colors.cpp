/*
 * Resolves the colours of a Slides deck to hex strings and measures such strings.
 * slides_theme_colors builds the map that slides_color_resolve later looks theme names up in, and
 * both format through slides_rgb_hex. The luminance and contrast functions work on the finished
 * strings, parsing them back into channels. Bad input gives zero channels or no colour, not an
 * error.
 */
#include "google/slides_colors.h"

#include <algorithm>
#include <cmath>

#include "base/json.h"
#include "base/num.h"
#include "google/gslides_json_read.h"

namespace pelnor::google {

using base::json::Json;

namespace {

// Clamping to 0..255 keeps both digit lookups in slides_rgb_hex inside their table. A channel of
// 0.5 scales to 127.5, rounds to 128 and is written "80".
int channel_byte(const Json& rgb, std::string_view key) {
  const Json* value = base::json::find(rgb, {key});
  if (value == nullptr || !value->is_number()) return 0;
  const double scaled = base::round_half_away(value->get<double>() * 255.0);
  return static_cast<int>(base::clamp_f64(scaled, 0, 255));
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The channel at `offset` of "#rrggbb" in 0..1; a pair that is not hex (or missing) counts as 0.
double channel_unit(std::string_view color, std::size_t offset) {
  // Short forms are not expanded: "#fff" has a red of 1, but its green and blue pairs are cut off
  // and count as 0.
  if (color.size() < offset + 2) return 0;
  const int high = hex_digit(color[offset]);
  const int low = hex_digit(color[offset + 1]);
  if (high < 0 || low < 0) return 0;
  return (high * 16 + low) / 255.0;
}

// Undoes the sRGB gamma curve, which is a straight line near black and a power above it.
double linear(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

std::string_view theme_alias(std::string_view type) {
  if (type == "BACKGROUND1") return "LIGHT1";
  if (type == "BACKGROUND2") return "LIGHT2";
  if (type == "TEXT1") return "DARK1";
  if (type == "TEXT2") return "DARK2";
  return {};
}

}  // namespace

std::string slides_rgb_hex(const Json& rgb) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "#";
  for (std::string_view key : {"red", "green", "blue"}) {
    const int v = channel_byte(rgb, key);
    out += kDigits[v / 16];
    out += kDigits[v % 16];
  }
  return out;
}

// An explicit RGB value wins over a theme name. The name is looked up as it stands before its
// alias, so a theme with its own TEXT1 entry uses that and not DARK1.
std::optional<std::string> slides_color_resolve(const Json& color, const ThemeColorMap& theme) {
  if (const Json* rgb = base::json::find(color, {"rgbColor"})) return slides_rgb_hex(*rgb);
  const std::string* type = json_text_at(color, {"themeColor"});
  if (type == nullptr || theme.empty()) return std::nullopt;
  if (auto found = theme.find(*type); found != theme.end()) return found->second;
  const std::string_view alias = theme_alias(*type);
  if (alias.empty()) return std::nullopt;
  if (auto found = theme.find(alias); found != theme.end()) return found->second;
  return std::nullopt;
}

// Reads the first master only. A missing part of the path gives an empty map, with which
// slides_color_resolve finds no theme colour; a type listed twice keeps its last colour.
ThemeColorMap slides_theme_colors(const Json& presentation) {
  ThemeColorMap theme;
  const Json* masters = json_array_at(presentation, {"masters"});
  if (masters == nullptr || masters->empty()) return theme;
  const Json* colors = json_array_at(masters->front(), {"pageProperties", "colorScheme", "colors"});
  if (colors == nullptr) return theme;
  for (const Json& entry : *colors) {
    const std::string* type = json_text_at(entry, {"type"});
    const Json* color = base::json::find(entry, {"color"});
    if (type == nullptr || color == nullptr) continue;
    theme[*type] = slides_rgb_hex(*color);
  }
  return theme;
}

std::array<double, 3> hex_color_channels(std::string_view color) {
  return {channel_unit(color, 1), channel_unit(color, 3), channel_unit(color, 5)};
}

// The weights add up to 1, so white has luminance 1 and black 0.
double hex_color_luminance(std::string_view color) {
  const std::array<double, 3> c = hex_color_channels(color);
  return 0.2126 * linear(c[0]) + 0.7152 * linear(c[1]) + 0.0722 * linear(c[2]);
}

// Runs from 1 for equal luminances to 21 for black on white, (1 + 0.05) / (0 + 0.05), whichever
// colour comes first.
double hex_color_contrast_ratio(std::string_view a, std::string_view b) {
  const double la = hex_color_luminance(a);
  const double lb = hex_color_luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace pelnor::google
