/*
 * Derives a deck's look from its presentation JSON: background, title and body text style, master
 * decorations and chart colours. deck_brand_read resolves the theme colours first, because each
 * later step turns colour references into hex through them. Text styles come from a vote over the
 * runs, with slides preferred to layouts and masters. The background is found before the rest
 * since it decides whether missing text colours become light and which chart colours have enough
 * contrast.
 */
#include "google/deck_brand.h"

#include <algorithm>
#include <array>
#include <map>

#include "base/json.h"
#include "base/text.h"
#include "google/gslides_json_read.h"
#include "google/slides_colors.h"

namespace pelnor::google {

using base::json::Json;
using base::json::find;

namespace {

// A background luminance below this counts as dark.
constexpr double kDarkLuminance = 0.35;
// The least contrast ratio a chart colour needs against the background.
constexpr double kMinPaletteContrast = 3.0;
constexpr double kMinPaletteSaturation = 0.25;
constexpr std::size_t kPaletteSize = 6;
// The order carries meaning twice: it is the search order for the background, and index 0 must
// stay slides because the text vote tests for kind 0. for_each_top_level_element also counts on
// exactly three entries.
constexpr const char* kPageKinds[] = {"slides", "layouts", "masters"};

// Counts of the fonts, colours and boldness that runs state.
struct StyleTally {
  std::map<std::string, int> fonts;
  std::map<std::string, int> colors;
  std::map<bool, int> bold;
};

// The most frequent value; ties go to the smallest (maps iterate in ascending order).
template <typename K>
std::optional<K> most_frequent(const std::map<K, int>& counts) {
  std::optional<K> best;
  int best_count = 0;
  for (const auto& [value, count] : counts) {
    // The strict comparison keeps the first of equal counts: two runs with bold false and two with
    // true give false. An empty map gives no value.
    if (count > best_count) {
      best = value;
      best_count = count;
    }
  }
  return best;
}

// The second map is used only when the first is empty, so a single vote on a slide outweighs any
// number on layouts and masters.
template <typename K>
std::optional<K> choose(const std::map<K, int>& first, const std::map<K, int>& second) {
  if (!first.empty()) return most_frequent(first);
  return most_frequent(second);
}

// Each attribute is chosen by itself, so the font may come from slides and the colour from a
// layout.
BrandTextStyle brand_text_style_choose(const StyleTally& on_slides, const StyleTally& elsewhere) {
  BrandTextStyle style;
  style.font = choose(on_slides.fonts, elsewhere.fonts);
  style.color = choose(on_slides.colors, elsewhere.colors);
  style.bold = choose(on_slides.bold, elsewhere.bold);
  return style;
}

void tally_runs(const Json& element, const ThemeColorMap& theme, StyleTally& tally) {
  const Json* runs = json_array_at(element, {"shape", "text", "textElements"});
  if (runs == nullptr) return;
  for (const Json& entry : *runs) {
    const std::string* content = json_text_at(entry, {"textRun", "content"});
    const Json* style = find(entry, {"textRun", "style"});
    // Runs of white space would vote for a style nobody sees. Each remaining run is one vote
    // whatever its length.
    if (content == nullptr || style == nullptr || base::trim(*content).empty()) continue;
    if (const std::string* font = json_text_at(*style, {"fontFamily"})) ++tally.fonts[*font];
    if (const Json* color = find(*style, {"foregroundColor", "opaqueColor"})) {
      // Colours are counted after resolving, so a theme reference and a literal colour with the
      // same hex value share one count.
      if (auto resolved = slides_color_resolve(*color, theme)) ++tally.colors[*resolved];
    }
    if (const Json* bold = find(*style, {"bold"}); bold != nullptr && bold->is_boolean()) ++tally.bold[bold->get<bool>()];
  }
}

// Takes the first page, in document order, whose background is a rendered solid fill with a colour
// that resolves; other pages are passed over.
std::optional<std::string> page_background_color(const Json& presentation, const char* key, const ThemeColorMap& theme) {
  const Json* pages = json_array_at(presentation, {key});
  if (pages == nullptr) return std::nullopt;
  for (const Json& page : *pages) {
    const Json* fill = find(page, {"pageProperties", "pageBackgroundFill"});
    if (fill == nullptr) continue;
    const std::string* state = json_text_at(*fill, {"propertyState"});
    if (state != nullptr && *state == "NOT_RENDERED") continue;
    const Json* color = find(*fill, {"solidFill", "color"});
    if (color == nullptr) continue;
    if (auto resolved = slides_color_resolve(*color, theme)) return resolved;
  }
  return std::nullopt;
}

// Calls f(element, page kind index) for every top-level element of every slide, layout and master.
template <typename F>
void for_each_top_level_element(const Json& presentation, F&& f) {
  for (int kind = 0; kind < 3; ++kind) {
    const Json* pages = json_array_at(presentation, {kPageKinds[kind]});
    if (pages == nullptr) continue;
    for (const Json& page : *pages) {
      const Json* elements = json_array_at(page, {"pageElements"});
      if (elements == nullptr) continue;
      for (const Json& element : *elements) f(element, kind);
    }
  }
}

// Saturated enough to stand for a chart series: not black, grey or washed out.
bool palette_worthy(const std::string& color) {
  // Saturation is the spread of the channels over the largest one: 0.8, 0.4, 0.4 give 0.5 and
  // pass, while 0.8, 0.7, 0.7 give 0.125 and fail. The test for max above 0 keeps black from
  // dividing by zero.
  const std::array<double, 3> c = hex_color_channels(color);
  const double max = std::max({c[0], c[1], c[2]});
  const double min = std::min({c[0], c[1], c[2]});
  return max > 0 && (max - min) / max >= kMinPaletteSaturation;
}

std::vector<MasterDecoration> master_decorations(const Json& presentation) {
  std::vector<MasterDecoration> out;
  const Json* masters = json_array_at(presentation, {"masters"});
  // Only the first master is read, even when the presentation has several.
  if (masters == nullptr || masters->empty()) return out;
  const Json* elements = json_array_at(masters->front(), {"pageElements"});
  if (elements == nullptr) return out;
  for (const Json& element : *elements) {
    // Placeholders are slots for content, not decoration. Elements without a readable width and
    // height are left out too, because no frame can be computed for them.
    if (find(element, {"shape", "placeholder"}) != nullptr) continue;
    const Json* size = find(element, {"size"});
    if (size == nullptr) continue;
    const std::optional<double> width = gslides_dimension_emu(find(*size, {"width"}));
    const std::optional<double> height = gslides_dimension_emu(find(*size, {"height"}));
    if (!width || !height) continue;
    MasterDecoration decoration;
    decoration.frame = affine_transform_frame(affine_transform_from_json(find(element, {"transform"})), *width, *height);
    const std::string* title = json_text_at(element, {"title"});
    const std::string* id = json_text_at(element, {"objectId"});
    // A title that is not empty wins, then the object id, then a fixed name, so a decoration is
    // not left unnamed when the title is missing.
    decoration.name = title != nullptr && !title->empty() ? *title : id != nullptr ? *id : std::string("master element");
    out.push_back(std::move(decoration));
  }
  return out;
}

}  // namespace

DeckBrand deck_brand_read(const Json& presentation) {
  DeckBrand brand;
  const ThemeColorMap theme = slides_theme_colors(presentation);
  // Stops at the first kind of page that gives a colour, so a layout's background counts only when
  // no slide has a usable one.
  for (const char* key : kPageKinds) {
    if ((brand.background = page_background_color(presentation, key, theme))) break;
  }
  if (brand.background) brand.dark_background = hex_color_luminance(*brand.background) < kDarkLuminance;

  StyleTally title_slides, title_others, body_slides, body_others;
  for_each_top_level_element(presentation, [&](const Json& element, int kind) {
    const bool on_slide = kind == 0;
    if (const std::string* type = json_text_at(element, {"shape", "placeholder", "type"})) {
      const bool title = *type == "TITLE" || *type == "CENTERED_TITLE";
      // Every placeholder type other than the two title types votes for the body style.
      StyleTally& tally = title ? (on_slide ? title_slides : title_others) : (on_slide ? body_slides : body_others);
      tally_runs(element, theme, tally);
      return;
    }
    const std::string* shape_type = json_text_at(element, {"shape", "shapeType"});
    // Plain text boxes count for the body only on slides; on layouts and masters they are ignored.
    if (on_slide && shape_type != nullptr && *shape_type == "TEXT_BOX") tally_runs(element, theme, body_slides);
  });
  brand.title = brand_text_style_choose(title_slides, title_others);
  brand.body = brand_text_style_choose(body_slides, body_others);

  const auto any_set = [](const BrandTextStyle& s) { return s.font || s.color || s.bold; };
  // If runs on a dark deck state no colour, dark text would be unreadable, so light text is filled
  // in. One attribute found in either style is enough to fill both; when nothing was found at all,
  // both stay empty.
  if (brand.dark_background && (any_set(brand.title) || any_set(brand.body))) {
    const auto light1 = theme.find("LIGHT1");
    const std::string light = light1 != theme.end() ? light1->second : std::string("#ffffff");
    if (!brand.title.color) brand.title.color = light;
    if (!brand.body.color) brand.body.color = light;
  }

  brand.decorations = master_decorations(presentation);

  std::map<std::string, int> fills;
  for_each_top_level_element(presentation, [&](const Json& element, int) {
    // Chart colours come from filled shapes on slides, layouts and masters alike, but not from
    // placeholders.
    if (find(element, {"shape", "placeholder"}) != nullptr) return;
    const Json* fill = find(element, {"shape", "shapeProperties", "shapeBackgroundFill"});
    if (fill == nullptr) return;
    const std::string* state = json_text_at(*fill, {"propertyState"});
    if (state != nullptr && *state == "NOT_RENDERED") return;
    const Json* color = find(*fill, {"solidFill", "color"});
    if (color == nullptr) return;
    const std::optional<std::string> resolved = slides_color_resolve(*color, theme);
    if (resolved && palette_worthy(*resolved)) ++fills[*resolved];
  });
  std::vector<std::pair<std::string, int>> candidates(fills.begin(), fills.end());
  // The map hands the colours over in ascending order and the stable sort keeps that order among
  // equal counts, so the same deck gives the same palette each time.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::string> ordered;
  for (auto& [color, count] : candidates) ordered.push_back(color);
  // Theme accents step in only when no fill qualified, not when the fills found fail the contrast
  // test below. They skip the saturation test.
  if (ordered.empty()) {
    for (const char* accent : {"ACCENT1", "ACCENT2", "ACCENT3", "ACCENT4", "ACCENT5", "ACCENT6"}) {
      if (auto found = theme.find(accent); found != theme.end()) ordered.push_back(found->second);
    }
  }
  // Contrast is measured against the deck's background, else the theme's LIGHT1, else white.
  std::string reference = "#ffffff";
  if (brand.background) {
    reference = *brand.background;
  } else if (auto light1 = theme.find("LIGHT1"); light1 != theme.end()) {
    reference = light1->second;
  }
  // The most used colours come first and the list stops at six. It can be shorter or empty when
  // few colours stand out from the background.
  for (const std::string& color : ordered) {
    if (brand.chart_palette.size() >= kPaletteSize) break;
    if (hex_color_contrast_ratio(color, reference) >= kMinPaletteContrast) brand.chart_palette.push_back(color);
  }
  return brand;
}

// A missing type gets the body style. The reference points into brand, so it is valid only as long
// as brand is.
const BrandTextStyle& brand_text_style_for_placeholder(const DeckBrand& brand, std::optional<std::string_view> type) {
  if (type && (base::equals_ignore_ascii_case(*type, "TITLE") || base::equals_ignore_ascii_case(*type, "CENTERED_TITLE")))
    return brand.title;
  return brand.body;
}

}  // namespace pelnor::google
