// The look of a presentation template of either kind, for the chart editor: its theme font, its
// colour scheme and its accent colours. PowerPoint templates (Blank first) are read from their
// package; Google Slides templates from their masters: the font and accents waiting for a grant,
// the scheme muted (a deck not granted answers [] at once).
#include <algorithm>

#include "commands/table.h"
#include "google/google_call.h"
#include "google/targets/scoped_reads.h"
#include "templates/google_access_errors.h"
#include "templates/google_template_theme.h"
#include "templates/google_templates.h"
#include "templates/pptx_templates.h"
#include "templates/pptx_theme_colors.h"

namespace pelnor::commands {
namespace {

using Kind = google::GoogleError::Kind;

// The PowerPoint template with the id (first), else the Google Slides one.
struct PresentationTemplate {
  // Exactly one of the two is set in a successful result of presentation_template. The callers
  // test pptx and otherwise dereference slides unchecked, so a result with neither set would be
  // undefined behaviour there.
  std::optional<templates::PptxTemplate> pptx;
  std::optional<templates::GoogleTemplate> slides;
};

base::Result<PresentationTemplate> presentation_template(const platform::AppHandle& app, std::string_view id) {
  // The PowerPoint list is loaded first even for a Google Slides id, so a failure here ends the
  // lookup before the other list is tried.
  const auto pptx = BASE_TRY(templates::pptx_templates_load(app));
  if (auto it = std::ranges::find(pptx, id, &templates::PptxTemplate::id); it != pptx.end())
    return PresentationTemplate{*it, std::nullopt};
  // Reached only when no PowerPoint template has the id; an id found above never loads the Slides
  // list. If both lists held the same id, the PowerPoint template would win.
  const auto slides = BASE_TRY(templates::slide_templates_load(app));
  if (auto it = std::ranges::find(slides, id, &templates::GoogleTemplate::id); it != slides.end())
    return PresentationTemplate{std::nullopt, *it};
  return base::fail(std::string(templates::kTemplateNotSaved));
}

Json texts(const std::vector<std::string>& list) {
  Json out = Json::array();
  for (const auto& t : list) out.push_back(t);
  return out;
}

const std::vector<std::string_view>& scheme_types() {
  static const std::vector<std::string_view> types(std::begin(templates::kThemeColorTypes),
                                                   std::end(templates::kThemeColorTypes));
  return types;
}

const std::vector<std::string_view>& accent_types() {
  // Takes the entries at positions 4 to 9 of the full type list, six in all, since the end
  // position 10 is excluded. Reordering kThemeColorTypes or cutting it below ten entries breaks
  // this slice.
  static const std::vector<std::string_view> types(std::begin(templates::kThemeColorTypes) + 4,
                                                   std::begin(templates::kThemeColorTypes) + 10);
  return types;
}

constexpr std::string_view kNoFont = "This presentation has no theme font.";
constexpr std::string_view kNoColors = "This presentation has no theme colors.";

// Both branches leave their result in `font`, so a missing font ends in the same message for
// either kind. Failing to read the package or the masters returns earlier with its own error.
Outcome theme_font(const platform::AppHandle& app, std::string_view id) {
  const auto found = BASE_TRY(presentation_template(app, id));
  std::optional<std::string> font;
  if (found.pptx) {
    font = templates::pptx_theme_fonts(BASE_TRY(templates::pptx_template_bytes(app, *found.pptx)));
  } else {
    auto masters = google::google_scoped_call(app, [&](const google::GoogleCall& call) {
      return google::targets::gslides_get_master_fonts(call, found.slides->file_id);
    });
    if (!masters) return base::fail(templates::google_deck_access_error(masters.error()));
    font = templates::slide_master_font_read(*masters);
  }
  if (!font) return base::fail(std::string(kNoFont));
  return Json(std::move(*font));
}

Outcome theme_scheme(const platform::AppHandle& app, std::string_view id) {
  const auto found = BASE_TRY(presentation_template(app, id));
  // Unlike theme_colors, this command passes an empty scheme on as [] and does not turn it into
  // the kNoColors error.
  if (found.pptx) return texts(templates::pptx_theme_scheme(BASE_TRY(templates::pptx_template_bytes(app, *found.pptx))));
  auto scheme = google::google_muted_call(app, [&](const google::GoogleCall& call) {
    return google::targets::gslides_get_color_scheme(call, found.slides->file_id);
  });
  if (!scheme) {
    const Kind kind = scheme.error().kind;
    // Only these two kinds become an empty list, after the muted call. Any other failure, such as
    // one unrelated to access, still reaches the page as an error message.
    if (kind == Kind::NeedsPermission || kind == Kind::ReauthRequired) return Json::array();
    return base::fail(templates::google_deck_access_error(scheme.error()));
  }
  return texts(templates::slide_master_theme_read(*scheme, scheme_types()));
}

Outcome theme_colors(const platform::AppHandle& app, std::string_view id) {
  const auto found = BASE_TRY(presentation_template(app, id));
  std::vector<std::string> colors;
  if (found.pptx) {
    // Colours already stored with the template answer at once, without reading its package. The
    // package is read only when that stored list is empty.
    if (!found.pptx->colors.empty()) return texts(found.pptx->colors);
    colors = templates::pptx_theme_colors(BASE_TRY(templates::pptx_template_bytes(app, *found.pptx)));
  } else {
    auto scheme = google::google_scoped_call(app, [&](const google::GoogleCall& call) {
      return google::targets::gslides_get_color_scheme(call, found.slides->file_id);
    });
    if (!scheme) return base::fail(templates::google_deck_access_error(scheme.error()));
    // The scheme comes from the same read as in theme_scheme; passing accent_types() instead of
    // scheme_types() is what limits the result to the accent slice.
    colors = templates::slide_master_theme_read(*scheme, accent_types());
  }
  // Covers both kinds: a package or a master that was read without trouble but yielded no colours
  // is reported as an error, not as [].
  if (colors.empty()) return base::fail(std::string(kNoColors));
  return texts(colors);
}

}  // namespace

void register_template_theme_commands(CommandTable& table) {
  table.add("presentation_template_theme_font", CommandKind::Async, [](Invocation& call) -> Outcome {
    // BASE_TRY leaves the lambda when the id cannot be read, so theme_font never runs with a bad
    // argument. The two commands below work the same way.
    return theme_font(call.app(), BASE_TRY(call.args().text("id")));
  });
  table.add("presentation_template_theme_scheme", CommandKind::Async, [](Invocation& call) -> Outcome {
    return theme_scheme(call.app(), BASE_TRY(call.args().text("id")));
  });
  table.add("presentation_template_theme_colors", CommandKind::Async, [](Invocation& call) -> Outcome {
    return theme_colors(call.app(), BASE_TRY(call.args().text("id")));
  });
}

}  // namespace pelnor::commands
