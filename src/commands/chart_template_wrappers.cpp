// Chart templates (chart defaults): every command answers the whole template view.
#include "commands/wrapper.h"

namespace pelnor::commands {

// Built on the first call and kept for the rest of the run, so callers may hold on to the
// reference.
const WrapperFamily& chart_template_wrappers() {
  using enum ArgKind;
  using enum ReplyForm;
  // Names, argument keys and kinds mirror what the handlers in chart_template_commands.cpp read:
  // OptionalText pairs with optional_text(), JsonValue with json() and Texts with texts(). A key
  // renamed or made optional on one side has to change on the other too.
  static const WrapperFamily family{
      "Chart template commands",
      {
          {.name = "chart_templates_list", .injected = {inject_app}, .reply = ValueOrMessage},
          {.name = "chart_templates_save",
           .injected = {inject_app},
           .args = {{"id", OptionalText}, {"name", Text}, {"style", JsonValue}, {"thumbnail", OptionalText}},
           .reply = ValueOrMessage},
          {.name = "chart_templates_remove", .injected = {inject_app}, .args = {{"id", Text}}, .reply = ValueOrMessage},
          {.name = "chart_templates_reorder", .injected = {inject_app}, .args = {{"ids", Texts}}, .reply = ValueOrMessage},
          {.name = "chart_templates_duplicate", .injected = {inject_app}, .args = {{"id", Text}}, .reply = ValueOrMessage},
          {.name = "chart_templates_ensure_first",
           .injected = {inject_app},
           .args = {{"style", JsonValue}, {"thumbnail", OptionalText}},
           .reply = ValueOrMessage},
      }};
  return family;
}

}  // namespace pelnor::commands
