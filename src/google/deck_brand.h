#pragma once
// The look of a Google Slides deck: chart palette, the first master's logos and footers, title
// and body text defaults, page background and whether it is dark. Read from the presentation
// JSON with every deck; new text takes these defaults, new text boxes keep clear of the
// decorations, and assistants are shown them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "google/gslides_transform.h"

namespace pelnor::google {

struct BrandTextStyle {
  std::optional<std::string> font;   // a font family
  std::optional<std::string> color;  // "#rrggbb"
  std::optional<bool> bold;
  bool operator==(const BrandTextStyle&) const = default;
};

struct MasterDecoration {
  std::string name;  // title, else object id, else "master element"
  EmuFrame frame;
  bool operator==(const MasterDecoration&) const = default;
};

struct DeckBrand {
  std::vector<std::string> chart_palette;       // at most 6, "#rrggbb", in order of preference
  std::vector<MasterDecoration> decorations;    // first master's sized non-placeholder elements
  BrandTextStyle title;
  BrandTextStyle body;
  std::optional<std::string> background;        // "#rrggbb"
  bool dark_background = false;                 // background luminance below 0.35
  bool operator==(const DeckBrand&) const = default;
};

// Infallible; every key may be missing or mistyped.
DeckBrand deck_brand_read(const base::json::Json& presentation);

// `title` for "TITLE" and "CENTERED_TITLE" in any ASCII case, else (another type, none) `body`.
const BrandTextStyle& brand_text_style_for_placeholder(const DeckBrand& brand,
                                                       std::optional<std::string_view> placeholder_type);
// {"bold", "color", "font"}, each when set (bold true or false); {} when nothing is set.
base::json::Json brand_text_style_json(const BrandTextStyle& style);
// "font Inter, colour #333333, bold": the parts that apply, in that order.
std::string brand_text_style_summary(const BrandTextStyle& style);
// As `brand_text_style_json`, but "bold" only when true.
base::json::Json brand_text_style_export_json(const BrandTextStyle& style);
// {"body", "chart_palette", "dark_background", "title"}: the brand as assistants see it.
base::json::Json brand_json(const DeckBrand& brand);
// Chart style defaults for a chart made for the deck; {} when no text default is set.
base::json::Json brand_chart_style_json(const DeckBrand& brand);

}  // namespace pelnor::google
