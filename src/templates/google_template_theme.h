#pragma once
// The theme of a Google Slides template: its deck's fields as the templates page shows them, the
// twelve theme colours set on every master in one batch update, and the readers that pick the
// theme colours and the main font out of a deck's masters.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "platform/shell/fwd.h"

namespace pelnor::templates {

// The Slides API's theme colour types, in the order they are written.
inline constexpr std::string_view kThemeColorTypes[] = {
    "DARK1",   "LIGHT1",  "DARK2",   "LIGHT2",   "ACCENT1",   "ACCENT2",
    "ACCENT3", "ACCENT4", "ACCENT5", "ACCENT6", "HYPERLINK", "FOLLOWED_HYPERLINK"};

// Command `presentation_template_theme`: the deck's brand fields, unchanged.
base::Result<base::json::Json> presentation_template_theme(const platform::AppHandle& app, std::string_view id);

// The twelve theme colour pairs {"type", "color": {"red", "green", "blue"}} (channels byte / 255)
// from `colors` (type -> "#1A2B3C"; blanks around and any leading "#" ignored). Errors: "The
// theme needs a color for {}." and ""{}" is not a color like #1A2B3C.".
base::Result<base::json::Json> theme_color_pairs(const base::json::Json& colors);

// Command `presentation_template_set_theme_colors`. A shared template the user may not change is
// refused first; nothing is fetched before all twelve colours are valid; then one
// updatePageProperties request per master with an id, sent in one batch.
base::Status presentation_template_set_theme_colors(const platform::AppHandle& app, std::string_view id,
                                                    const base::json::Json& colors);

// The colours ("#RRGGBB") of the requested types from the first master whose scheme gives any,
// in the order asked; types without a colour left out.
std::vector<std::string> slide_master_theme_read(const base::json::Json& deck,
                                                 const std::vector<std::string_view>& types);
// The body placeholder's font, else the title's, else the first found, else none.
std::optional<std::string> slide_master_font_read(const base::json::Json& deck);

}  // namespace pelnor::templates
