// Page commands on the user's PowerPoint, Word and Excel templates and the new files made from
// them. Records are answered with their declared key order; new-file results are run-time
// objects. The commands that show a dialog run as tasks.
#include "commands/table.h"
#include "commands/wrapper.h"
#include "templates/office_file_templates.h"
#include "templates/office_new_files.h"
#include "templates/pptx_template_resolve.h"
#include "templates/pptx_templates.h"
#include "templates/template_records.h"

namespace pelnor::commands {

namespace {

using templates::OfficeFileKind;

// Unwraps two layers: a failed result becomes the error, and a success without a value becomes
// null, so the page can tell "nothing was made" from a failure.
Outcome optional_answer(base::Result<std::optional<Json>> result) {
  if (!result) return base::fail(std::move(result).error());
  return *result ? Answer(std::move(**result)) : Answer(Json(nullptr));
}

// A success carries no value, so the page gets null; a failure keeps its text.
Outcome template_null_or(base::Status status) {
  if (!status) return base::fail(std::move(status).error());
  return Json(nullptr);
}

// Has no error path: missing text is answered as null.
Outcome text_or_null(std::optional<std::string> text) { return text ? Json(std::move(*text)) : Json(nullptr); }

// Binds the seven commands of one file kind, with names built from the prefix: "docx" gives
// "docx_templates_list" and "docx_create_blank". Each resulting name needs its own command row,
// and using a prefix twice aborts as a duplicate registration.
void register_office_kind(CommandTable& table, std::string_view prefix, OfficeFileKind kind) {
  const std::string p(prefix);
  // `kind` is captured by value because the bodies stay in the table long after this function has
  // returned.
  bind_wrapper(table, p + "_templates_list", [kind](WrappedCall& call) -> Outcome {
    const auto list = BASE_TRY(templates::office_file_templates_list(call.app(), kind));
    // Wrapped as an ordered record because a plain Json answer would lose the declared key order.
    return OrderedAnswer{templates::records_to_json(list, templates::office_template_to_json)};
  });
  bind_wrapper(table, p + "_templates_add", [kind](WrappedCall& call) -> Outcome {
    const auto added = BASE_TRY(templates::office_file_templates_add(call.app(), kind, call.text("name"), call.text("path")));
    return OrderedAnswer{templates::office_template_to_json(added)};
  });
  bind_wrapper(table, p + "_templates_open", [kind](WrappedCall& call) -> Outcome {
    return template_null_or(templates::office_file_templates_open(call.app(), kind, call.text("id")));
  });
  bind_wrapper(table, p + "_templates_remove", [kind](WrappedCall& call) -> Outcome {
    return template_null_or(templates::office_file_templates_remove(call.app(), kind, call.text("id")));
  });
  bind_wrapper(table, p + "_templates_pick", [kind](WrappedCall& call) -> Outcome {
    // When the dialog gives no path the page gets null, not an error.
    return text_or_null(templates::office_file_pick_dialog(call.app(), kind));
  });
  // The two commands that make a new file are bound directly as Async, so they run on the Hub
  // runtime and do not hold the thread that delivered the call.
  table.add(p + "_create_blank", CommandKind::Async, [kind](Invocation& call) -> Outcome {
    return optional_answer(templates::office_file_blank_create(call.app(), kind));
  });
  table.add(p + "_templates_copy", CommandKind::Async, [kind](Invocation& call) -> Outcome {
    // Bound without the wrapper, so the argument is read here and a bad one ends the command
    // before any copy is made.
    const std::string id = BASE_TRY(call.args().text("id"));
    return optional_answer(templates::office_file_template_copy_to_file(call.app(), kind, id));
  });
}

}  // namespace

void register_template_commands(CommandTable& table) {
  // PowerPoint has its own store functions, so its commands are written out here instead of going
  // through `register_office_kind`.
  bind_wrapper(table, "pptx_templates_list", [](WrappedCall& call) -> Outcome {
    const auto list = BASE_TRY(templates::pptx_templates_load(call.app()));
    return OrderedAnswer{templates::records_to_json(list, templates::pptx_template_to_json)};
  });
  bind_wrapper(table, "pptx_templates_add", [](WrappedCall& call) -> Outcome {
    const auto added = BASE_TRY(templates::pptx_templates_add(call.app(), call.text("name"), call.text("path")));
    return OrderedAnswer{templates::pptx_template_to_json(added)};
  });
  bind_wrapper(table, "pptx_templates_open", [](WrappedCall& call) -> Outcome {
    return template_null_or(templates::pptx_templates_open(call.app(), call.text("id")));
  });
  bind_wrapper(table, "pptx_templates_remove", [](WrappedCall& call) -> Outcome {
    return template_null_or(templates::pptx_templates_remove(call.app(), call.text("id")));
  });
  bind_wrapper(table, "pptx_template_file", [](WrappedCall& call) -> Outcome {
    const std::string bytes = BASE_TRY(templates::pptx_template_bytes_by_id(call.app(), call.text("id")));
    // Sent as raw bytes; a plain string would be answered as JSON text.
    return platform::Bytes(bytes.begin(), bytes.end());
  });
  bind_wrapper(table, "pptx_templates_pick",
               [](WrappedCall& call) -> Outcome { return text_or_null(templates::pptx_templates_pick(call.app())); });
  table.add("pptx_templates_copy", CommandKind::Async, [](Invocation& call) -> Outcome {
    const std::string id = BASE_TRY(call.args().text("id"));
    // A copy that yields no file is answered as null, as for the other kinds.
    return optional_answer(templates::pptx_templates_copy(call.app(), id));
  });
  // Word and Excel differ only in the name prefix and the kind handed to the shared functions.
  register_office_kind(table, "docx", OfficeFileKind::Word);
  register_office_kind(table, "xlsx", OfficeFileKind::Excel);
}

}  // namespace pelnor::commands
