// Page commands on the Google Slides and Docs templates: listing, opening and removing them,
// blank decks and documents, a deck template's theme and colours, copies and moves of shared
// templates, and the chart defaults of templates and documents.
#include "commands/table.h"
#include "commands/template_args.h"
#include "commands/wrapper.h"
#include "templates/template_records.h"
#include "templates/chart_defaults_resolve.h"
#include "templates/google_template_theme.h"
#include "templates/google_templates.h"
#include "templates/shared_templates_remote.h"

namespace pelnor::commands {
namespace {

using templates::GoogleTemplateKind;

// Turns a service's status into a command's answer: the error is passed on with its text
// unchanged, and success becomes null because there is nothing to report.
Outcome null_or(base::Status status) {
  if (!status) return base::fail(std::move(status).error());
  return Json(nullptr);
}

// Shared by both list commands, which differ only in the kind they pass. A failed load becomes the
// command's error rather than an empty list.
Outcome list_of(const platform::AppHandle& app, GoogleTemplateKind kind) {
  const auto list = BASE_TRY(templates::google_templates_load(app, kind));
  return OrderedAnswer{templates::records_to_json(list, templates::google_template_to_json)};
}

// Adds the remove command of one kind. The name is built from the prefix: "slide" gives
// "slide_templates_remove" and "doc" gives "doc_templates_remove".
void register_kind(CommandTable& table, std::string_view prefix, GoogleTemplateKind kind) {
  const std::string p(prefix);
  // `kind` is captured by value because the handler stays in the table after this function has
  // returned.
  table.add(p + "_templates_remove", CommandKind::Async, [kind](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("id"));
    // A missing "viaAgent" counts as false, but a value that cannot be read as a boolean is still
    // an error: value_or applies only after BASE_TRY has let the argument through.
    const bool via_agent = BASE_TRY(call.args().optional_boolean("viaAgent")).value_or(false);
    return null_or(templates::google_templates_remove(call.app(), kind, id, via_agent));
  });
}

}  // namespace

void register_google_template_commands(CommandTable& table) {
  table.add("slide_templates_list", CommandKind::Sync,
            [](Invocation& call) -> Outcome { return list_of(call.app(), GoogleTemplateKind::slides); });
  // The document list is bound through the wrapper and the slide list through the table directly,
  // yet both end in list_of and answer in the same form.
  bind_wrapper(table, "doc_templates_list",
               [](WrappedCall& call) -> Outcome { return list_of(call.app(), GoogleTemplateKind::docs); });
  bind_wrapper(table, "slide_templates_open", [](WrappedCall& call) -> Outcome {
    return null_or(templates::google_templates_open(call.app(), GoogleTemplateKind::slides, call.text("id")));
  });
  bind_wrapper(table, "doc_templates_open", [](WrappedCall& call) -> Outcome {
    return null_or(templates::google_templates_open(call.app(), GoogleTemplateKind::docs, call.text("id")));
  });
  // Each call must use its own prefix, since the prefix alone keeps the two command names apart.
  register_kind(table, "slide", GoogleTemplateKind::slides);
  register_kind(table, "doc", GoogleTemplateKind::docs);

  // Creating a blank deck takes no arguments; what the service returns on success is wrapped as
  // the JSON answer, and its error ends the command.
  table.add("slide_decks_create_blank", CommandKind::Async,
            [](Invocation& call) -> Outcome { return Json(BASE_TRY(templates::slide_decks_create_blank(call.app()))); });
  table.add("doc_create_blank", CommandKind::Async,
            [](Invocation& call) -> Outcome { return Json(BASE_TRY(templates::doc_create_blank(call.app()))); });

  table.add("presentation_template_theme", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("id"));
    return Json(BASE_TRY(templates::presentation_template_theme(call.app(), id)));
  });
  table.add("presentation_template_set_theme_colors", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("id"));
    // The colours are handed on as raw JSON; nothing here looks at their shape.
    const Json colors = BASE_TRY(call.args().json("colors"));
    return null_or(templates::presentation_template_set_theme_colors(call.app(), id, colors));
  });

  table.add("document_template_copy_to", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("id"));
    // Space and name are both optional for a copy. When left out they are passed on as empty
    // optionals, so the service, not this handler, settles what that means.
    const auto space = BASE_TRY(optional_space_ref(call.args(), "space"));
    const auto name = BASE_TRY(call.args().optional_text("name"));
    const bool via_agent = BASE_TRY(call.args().optional_boolean("viaAgent")).value_or(false);
    return null_or(templates::document_template_copy_to(call.app(), id, space, name, via_agent));
  });
  table.add("document_template_move", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("id"));
    // Unlike the copy above, a move reads the space as a required record, because there is no move
    // without a destination.
    const auto space = BASE_TRY(call.args().record<templates::SpaceRef>("space", space_ref_read));
    return null_or(templates::document_template_move(call.app(), id, space));
  });

  table.add("chart_defaults_for_file", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string ref = BASE_TRY(call.args().text("previewRef"));
    auto id = templates::chart_defaults_for_file(call.app(), ref);
    // A file without chart defaults is answered with null, not with an error, so the page has to
    // expect both a value and null.
    return id ? Json(std::move(*id)) : Json(nullptr);
  });
  table.add("presentation_template_set_chart_defaults", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("id"));
    // The id may be absent; the empty optional is passed on instead of being refused here.
    const auto chart_defaults_id = BASE_TRY(call.args().optional_text("chartDefaultsId"));
    return null_or(templates::presentation_template_set_chart_defaults(call.app(), id, chart_defaults_id));
  });
}

}  // namespace pelnor::commands
