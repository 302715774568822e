// The user's templates for new documents. The Word and Excel commands share their bodies,
// which the wrappers hand the office kind; the pick commands wait for a dialog on a task.
#include "commands/wrapper.h"

namespace pelnor::commands {

// The rows only declare the commands; a body is attached to one by bind_wrapper under the same
// name. The keys here must match what that body asks for: reading "path" in a body whose row lists
// only "id" aborts the program.
const WrapperFamily& template_wrappers() {
  using enum ArgKind;
  using enum ReplyForm;
  // Used by the three pick rows. The other rows leave bound_as at its default, Sync, and so run on
  // the delivering thread, which a wait for a dialog would hold up.
  constexpr CommandKind dialog = CommandKind::Async;
  // Built once, on the first call, and kept until the program ends. That lifetime matters because
  // find_wrapper hands out pointers to single rows and bind_wrapper stores them in the command
  // table.
  static const WrapperFamily family{
      "Template commands",
      {
          {.name = "doc_templates_list", .injected = {inject_app}, .reply = ValueOrMessage},
          {.name = "doc_templates_open", .injected = {inject_app}, .args = {{"id", Text}}, .reply = NullOrMessage},
          {.name = "slide_templates_open", .injected = {inject_app}, .args = {{"id", Text}}, .reply = NullOrMessage},
          {.name = "pptx_templates_list", .injected = {inject_app}, .reply = ValueOrMessage},
          {.name = "pptx_templates_open", .injected = {inject_app}, .args = {{"id", Text}}, .reply = NullOrMessage},
          {.name = "pptx_templates_remove", .injected = {inject_app}, .args = {{"id", Text}}, .reply = NullOrMessage},
          {.name = "pptx_templates_add",
           .injected = {inject_app},
           .args = {{"name", Text}, {"path", Text}},
           .reply = ValueOrMessage},
          {.name = "pptx_template_file", .injected = {inject_app}, .args = {{"id", Text}}, .reply = RawOrMessage},
          {.name = "pptx_templates_shareable", .injected = {inject_app}, .reply = ValueOrMessage},
          {.name = "pptx_templates_pick", .reply = Optional, .bound_as = dialog},
          {.name = "docx_templates_list", .injected = {inject_app}, .reply = ValueOrMessage},
          {.name = "xlsx_templates_list", .injected = {inject_app}, .reply = ValueOrMessage},
          {.name = "docx_templates_open", .injected = {inject_app}, .args = {{"id", Text}}, .reply = NullOrMessage},
          {.name = "xlsx_templates_open", .injected = {inject_app}, .args = {{"id", Text}}, .reply = NullOrMessage},
          {.name = "docx_templates_remove", .injected = {inject_app}, .args = {{"id", Text}}, .reply = NullOrMessage},
          {.name = "xlsx_templates_remove", .injected = {inject_app}, .args = {{"id", Text}}, .reply = NullOrMessage},
          {.name = "docx_templates_add",
           .injected = {inject_app},
           .args = {{"name", Text}, {"path", Text}},
           .reply = ValueOrMessage},
          {.name = "xlsx_templates_add",
           .injected = {inject_app},
           .args = {{"name", Text}, {"path", Text}},
           .reply = ValueOrMessage},
          {.name = "docx_templates_pick", .reply = Optional, .bound_as = dialog},
          {.name = "xlsx_templates_pick", .reply = Optional, .bound_as = dialog},
      }};
  // wrapper_families() lists this reference, which is how the rows are found by name. A row whose
  // name also stands in an earlier family there would never be reached.
  return family;
}

}  // namespace pelnor::commands
