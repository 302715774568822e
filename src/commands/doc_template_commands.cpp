// The Google Docs template commands of the templates pages: a template's picture, a new
// document copied from a template and shown in the preview, and a document added as a template.
// Each runs as a task; Google calls say their mode: the picture never prompts, the copy and the
// add wait for a grant.
#include "base/text.h"
#include "commands/table.h"
#include "commands/template_args.h"
#include "commands/template_thumbnail_reply.h"
#include "google/google_call.h"
#include "google/google_file_ids.h"
#include "google/google_refs.h"
#include "google/google_tokens.h"
#include "google/targets/scoped_reads.h"
#include "templates/gdocs_from_template.h"
#include "templates/google_access_errors.h"
#include "templates/google_templates.h"
#include "templates/template_names.h"

namespace pelnor::commands {

void register_doc_template_commands(CommandTable& table) {
  table.add("doc_template_thumbnail", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("id"));
    const auto t = BASE_TRY(templates::doc_template_find(call.app(), id));
    return google_template_thumbnail(call.app(), t);
  });

  table.add("doc_templates_copy", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("id"));
    const auto t = BASE_TRY(templates::doc_template_find(call.app(), id));
    // The template is named by its id, which the lookup tries first.
    auto copy = google::google_scoped_call(call.app(), [&](const google::GoogleCall& scoped) {
      return templates::gdocs_copy_template(scoped, t.id, std::nullopt, std::nullopt);
    });
    if (!copy) return base::fail(std::move(copy.error().second));
    BASE_TRY_VOID(templates::google_doc_preview_open(call.app(), *copy, t.name));
    return std::move(*copy);
  });

  table.add("doc_templates_add", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string name_arg = BASE_TRY(call.args().text("name"));
    const std::string url_arg = BASE_TRY(call.args().text("url"));
    const auto space = BASE_TRY(optional_space_ref(call.args(), "space"));
    const bool via_agent = BASE_TRY(call.args().optional_boolean("viaAgent")).value_or(false);
    std::string name = BASE_TRY(templates::template_name_check(name_arg));
    std::string document_id = BASE_TRY(google::gdocs_document_id(url_arg));
    std::string url = google::google_ref_url("gdocs:" + document_id);
    google::google_grant_prompt_clear(document_id);
    auto read = google::google_scoped_call(call.app(), [&](const google::GoogleCall& scoped) {
      return google::targets::gdocs_get_document_scoped(scoped, document_id);
    });
    if (!read) return base::fail(templates::google_template_access_error(read.error()));
    const auto added = BASE_TRY(templates::google_template_add(call.app(), templates::GoogleTemplateKind::docs,
                                                               std::move(name), std::move(document_id),
                                                               std::move(url), space, via_agent));
    return OrderedAnswer{templates::google_template_to_json(added)};
  });
}

}  // namespace pelnor::commands
