/*
 * Moves theme data between Hub and the masters of a Google Slides deck. The two commands first
 * turn a template id into a stored record and then work on that record's file_id. Writing checks
 * edit rights, validates the colors into API pairs, fetches the deck to learn its masters, and
 * sends one batch. The readers at the end make no calls: they walk deck JSON already fetched and
 * step over members that are absent or of another type. Hex text becomes fractions from 0 to 1 on
 * the way out and hex again on the way in.
 */
#include "templates/google_template_theme.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "base/text.h"
#include "google/google_call.h"
#include "google/google_requests.h"
#include "templates/google_access_errors.h"
#include "templates/google_templates.h"
#include "templates/pptx_theme_colors.h"
#include "templates/template_edit_rights.h"

namespace pelnor::templates {

using base::json::Json;
using Kind = google::GoogleError::Kind;

namespace {

// Searches the Slides list only, so a Docs template's id and an unknown id both end in the
// caller's `not_slides` text. The record is returned as a copy because the loaded list dies here.
base::Result<GoogleTemplate> slides_template(const platform::AppHandle& app, std::string_view id,
                                             std::string_view not_slides) {
  const auto list = BASE_TRY(slide_templates_load(app));
  auto it = std::ranges::find(list, id, &GoogleTemplate::id);
  if (it == list.end()) return base::fail(std::string(not_slides));
  return *it;
}

bool google_template_theme_is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hex_value(char c) {
  // Expects a checked hex digit. Digits sort before letters in ASCII, so one comparison splits
  // them; 'C' gives 2 + 10 = 12.
  if (c <= '9') return c - '0';
  return base::ascii_lower(c) - 'a' + 10;
}

// Follows a path such as "/textRun/style" through nested objects, giving null at the first missing
// key or non-object; arrays are not indexed. The path must begin with '/', since reading starts at
// position 1. The result points into `value` and lives only as long as it does.
const Json* pointer(const Json& value, std::string_view path) {
  const Json* at = &value;
  std::size_t start = 1;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string key(path.substr(start, end - start));
    if (!at->is_object()) return nullptr;
    auto it = at->find(key);
    if (it == at->end()) return nullptr;
    at = &*it;
    // Steps past the slash; after the last key this is size + 1, which ends the loop.
    start = end + 1;
  }
  return at;
}

// Two hex digits for one channel given as a fraction. An absent or non-numeric channel counts as
// 0, so a color with only "red" still gets all six digits. Example: 0.5 * 255 = 127.5 rounds to
// 128, whose halves 8 and 0 give "80".
std::string channel_hex(const Json& color, const char* key) {
  double v = 0;
  if (auto it = color.find(key); it != color.end() && it->is_number()) v = it->get<double>();
  // NaN has to go before the cast below, because converting it to int is undefined.
  if (std::isnan(v)) v = 0;
  v = base::clamp_f64(v, 0.0, 1.0);
  const double byte = base::clamp_f64(base::round_half_away(v * 255.0), 0.0, 255.0);
  constexpr char digits[] = "0123456789ABCDEF";
  const int b = static_cast<int>(byte);
  return {digits[b >> 4], digits[b & 15]};
}

}  // namespace

base::Result<Json> presentation_template_theme(const platform::AppHandle& app, std::string_view id) {
  const GoogleTemplate t = BASE_TRY(slides_template(app, id, "Only Google Slides templates show their theme here."));
  auto fields = google::gslides_get_brand_fields(google::GoogleCall{app}, t.file_id);
  if (fields) return std::move(*fields);
  switch (fields.error().kind) {
    case Kind::NotSignedIn:
      return base::fail("Sign in to Google in Hub to see the theme.");
    case Kind::NeedsPermission:
    case Kind::ReauthRequired:
      return base::fail("Hub can't open this deck yet. Click the access prompt in Hub, then open this tab again.");
    default:
      return base::fail(google::google_error_message(fields.error()));
  }
}

// Stops at the first type that is missing or malformed, so callers get all the pairs or none. Keys
// in `colors` that are not theme color types are ignored.
base::Result<Json> theme_color_pairs(const Json& colors) {
  Json pairs = Json::array();
  for (std::string_view type : kThemeColorTypes) {
    const std::string key(type);
    const auto it = colors.is_object() ? colors.find(key) : colors.end();
    if (!colors.is_object() || it == colors.end()) return base::fail("The theme needs a color for " + key + ".");
    // A value that isn't a string is written out as JSON, so the error below can still quote it.
    // `digits` is a view into this text, which must therefore outlive it.
    const std::string text = it->is_string() ? it->get<std::string>() : base::json::write(*it);
    std::string_view digits = base::trim(text);
    while (digits.starts_with('#')) digits.remove_prefix(1);
    if (digits.size() != 6 || !std::ranges::all_of(digits, google_template_theme_is_hex_digit))
      return base::fail("\"" + text + "\" is not a color like #1A2B3C.");
    Json rgb = Json::object();
    const char* names[] = {"red", "green", "blue"};
    for (int i = 0; i < 3; ++i) {
      // For "#1A2B3C" red is 1 * 16 + 10 = 26, stored as 26 / 255, about 0.102. channel_hex rounds
      // that back to 1A.
      const int byte = hex_value(digits[2 * i]) * 16 + hex_value(digits[2 * i + 1]);
      rgb[names[i]] = static_cast<double>(byte) / 255.0;
    }
    pairs.push_back(Json{{"type", key}, {"color", rgb}});
  }
  return pairs;
}

base::Status presentation_template_set_theme_colors(const platform::AppHandle& app, std::string_view id,
                                                    const Json& colors) {
  // Every member of the space uses the deck: only those who may change the template change it.
  BASE_TRY_VOID(template_space_edit_check(app, id));
  const GoogleTemplate t = BASE_TRY(slides_template(app, id, "Only Google Slides templates have theme colors here."));
  const Json pairs = BASE_TRY(theme_color_pairs(colors));
  const google::GoogleCall call{app};
  // The deck is fetched only for its masters' object ids, which the update has to name.
  auto deck = google::gslides_get_brand_fields(call, t.file_id);
  if (!deck) return base::fail(google_deck_access_error(deck.error()));
  Json requests = Json::array();
  if (const Json* masters = base::json::find(*deck, {"masters"}); masters != nullptr && masters->is_array()) {
    for (const Json& master : *masters) {
      const Json* object_id = base::json::find(master, {"objectId"});
      if (object_id == nullptr || !object_id->is_string()) continue;
      // The same pairs go to each master. The field mask confines the write to the scheme's
      // colors, leaving the master's other page properties alone.
      requests.push_back(Json{{"updatePageProperties",
                               Json{{"objectId", *object_id},
                                    {"pageProperties", Json{{"colorScheme", Json{{"colors", pairs}}}}},
                                    {"fields", "colorScheme.colors"}}}});
    }
  }
  // Reached when the deck has no masters or none with a string id; an empty batch is never sent.
  if (requests.empty()) return base::fail("This presentation has no slide master.");
  auto sent = google::gslides_batch_update(call, t.file_id, requests, std::nullopt);
  if (!sent) return base::fail(google_deck_access_error(sent.error()));
  return {};
}

// Masters are tried in deck order, and colors from two masters are never mixed: the first one
// giving at least one requested color supplies the whole answer, even if a later one has more.
std::vector<std::string> slide_master_theme_read(const Json& deck, const std::vector<std::string_view>& types) {
  const Json* masters = base::json::find(deck, {"masters"});
  if (masters == nullptr || !masters->is_array()) return {};
  for (const Json& master : *masters) {
    const Json* scheme = pointer(master, "/pageProperties/colorScheme/colors");
    if (scheme == nullptr || !scheme->is_array()) continue;
    // One slot per requested type keeps the answer in the order asked, whatever the scheme's
    // order. Empty slots are dropped later, so a result's position need not match its position in
    // `types`.
    std::vector<std::optional<std::string>> slots(types.size());
    for (const Json& entry : *scheme) {
      const Json* type = base::json::find(entry, {"type"});
      const std::string name = type != nullptr && type->is_string() ? type->get<std::string>() : std::string();
      auto wanted = std::ranges::find(types, std::string_view(name));
      if (wanted == types.end()) continue;
      auto& slot = slots[static_cast<std::size_t>(wanted - types.begin())];
      // The first usable entry for a type wins; one without a readable color leaves the slot open
      // for a later duplicate.
      if (slot) continue;
      const Json* color = base::json::find(entry, {"color"});
      if (color == nullptr) continue;
      // The channels may sit under "rgbColor", under "opaqueColor/rgbColor" or directly in
      // "color", tried in that order.
      const Json* rgb = base::json::find(*color, {"rgbColor"});
      if (rgb == nullptr) rgb = pointer(*color, "/opaqueColor/rgbColor");
      if (rgb == nullptr || !rgb->is_object()) rgb = color;
      if (!rgb->is_object() || (!rgb->contains("red") && !rgb->contains("green") && !rgb->contains("blue"))) continue;
      slot = "#" + channel_hex(*rgb, "red") + channel_hex(*rgb, "green") + channel_hex(*rgb, "blue");
    }
    std::vector<std::string> out;
    for (auto& slot : slots)
      if (slot) out.push_back(std::move(*slot));
    if (!out.empty()) return out;
  }
  return {};
}

// Takes at most one font per shape and ranks the shapes by placeholder type. All masters are
// walked before choosing, so a body font on a later master still beats a title font on the first.
std::optional<std::string> slide_master_font_read(const Json& deck) {
  const Json* masters = base::json::find(deck, {"masters"});
  if (masters == nullptr || !masters->is_array()) return std::nullopt;
  std::optional<std::string> first, title, body;
  for (const Json& master : *masters) {
    const Json* elements = base::json::find(master, {"pageElements"});
    if (elements == nullptr || !elements->is_array()) continue;
    for (const Json& element : *elements) {
      const Json* shape = base::json::find(element, {"shape"});
      if (shape == nullptr) continue;
      const Json* runs = pointer(*shape, "/text/textElements");
      if (runs == nullptr || !runs->is_array() || runs->empty()) continue;
      std::optional<std::string> font;
      for (const Json& text_element : *runs) {
        const Json* style = pointer(text_element, "/textRun/style");
        if (style == nullptr) break;
        const Json* family = base::json::find(*style, {"fontFamily"});
        // The weighted form also carries the family name and is used when the plain field gives no
        // string.
        if (family == nullptr || !family->is_string()) family = pointer(*style, "/weightedFontFamily/fontFamily");
        if (family == nullptr || !family->is_string()) continue;
        // The assignment is intended: a name that font_name_clean turns down leaves `font` empty,
        // and the next run is tried.
        if ((font = font_name_clean(family->get<std::string>()))) break;
      }
      if (!font) continue;
      if (!first) first = font;
      const Json* placeholder = pointer(*shape, "/placeholder/type");
      const std::string kind = placeholder != nullptr && placeholder->is_string() ? placeholder->get<std::string>() : "";
      // The `!title` test keeps the earliest title font; later masters can't replace it. Body
      // works the same way.
      if ((kind == "TITLE" || kind == "CENTERED_TITLE") && !title) title = font;
      if (kind == "BODY" && !body) body = font;
    }
  }
  if (body) return body;
  if (title) return title;
  return first;
}

}  // namespace pelnor::templates
