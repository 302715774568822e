// The Google Slides template commands of the templates page: a template's picture, a new deck
// copied from a template and shown in the preview, and a deck added as a template. Each runs as
// a task; Google calls say their mode: the picture never prompts, the copy and the add wait for
// a grant.
#include <algorithm>

#include "commands/table.h"
#include "commands/template_args.h"
#include "commands/template_thumbnail_reply.h"
#include "google/google_call.h"
#include "google/google_file_ids.h"
#include "google/google_refs.h"
#include "google/google_tokens.h"
#include "google/targets/create.h"
#include "google/targets/scoped_reads.h"
#include "templates/google_access_errors.h"
#include "templates/google_template_hooks.h"
#include "templates/google_templates.h"
#include "templates/template_names.h"

namespace pelnor::commands {
namespace {

base::Result<templates::GoogleTemplate> slide_template(const platform::AppHandle& app, std::string_view id) {
  return templates::google_template_find(app, templates::GoogleTemplateKind::slides, id);
}

}  // namespace

void register_slide_template_commands(CommandTable& table) {
  table.add("slide_template_thumbnail", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("id"));
    const auto t = BASE_TRY(slide_template(call.app(), id));
    return google_template_thumbnail(call.app(), t);
  });

  table.add("slide_templates_copy", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("id"));
    const auto t = BASE_TRY(slide_template(call.app(), id));
    // The template is named by its id, which the lookup tries first.
    auto copy = google::google_scoped_call(call.app(), [&](const google::GoogleCall& scoped) {
      return google::targets::gslides_copy_template(scoped, t.id, std::nullopt, std::nullopt);
    });
    if (!copy) return base::fail(std::move(copy.error().second));
    const Json* title = base::json::find(*copy, {"title"});
    const Json* ref = base::json::find(*copy, {"preview_ref"});
    std::string copy_id;
    if (ref != nullptr && ref->is_string() && ref->get<std::string>().starts_with("gslides:"))
      copy_id = ref->get<std::string>().substr(8);
    // The copy exists even when it cannot be shown; the preview's text says so.
    const auto shown = templates::google_template_hooks().presentation_preview_show(
        call.app(), copy_id, title != nullptr && title->is_string() ? title->get<std::string>() : t.name, false);
    if (!shown) return base::fail(shown.error());
    return std::move(*copy);
  });

  table.add("slide_templates_add", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string name_arg = BASE_TRY(call.args().text("name"));
    const std::string url_arg = BASE_TRY(call.args().text("url"));
    const auto space = BASE_TRY(optional_space_ref(call.args(), "space"));
    const bool via_agent = BASE_TRY(call.args().optional_boolean("viaAgent")).value_or(false);
    std::string name = BASE_TRY(templates::template_name_check(name_arg));
    std::string presentation_id = BASE_TRY(google::gslides_presentation_id(url_arg));
    std::string url = google::google_ref_url("gslides:" + presentation_id);
    google::google_grant_prompt_clear(presentation_id);
    auto read = google::google_scoped_call(call.app(), [&](const google::GoogleCall& scoped) {
      return google::targets::gslides_get_presentation_scoped(scoped, presentation_id);
    });
    if (!read) return base::fail(templates::google_template_access_error(read.error()));
    const auto added = BASE_TRY(templates::google_template_add(call.app(), templates::GoogleTemplateKind::slides,
                                                               std::move(name), std::move(presentation_id),
                                                               std::move(url), space, via_agent));
    return OrderedAnswer{templates::google_template_to_json(added)};
  });
}

}  // namespace pelnor::commands
