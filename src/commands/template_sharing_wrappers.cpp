// The Hub page's lists of sharing state, templates and decks waiting for access, and the
// Recent-files entries it opens or shows.
#include "commands/wrapper.h"

namespace pelnor::commands {

const WrapperFamily& template_sharing_recent_wrappers() {
  using enum ArgKind;
  using enum ReplyForm;
  static const WrapperFamily family{
      "Template, sharing and recent-file commands",
      {
          {.name = "sharing_state", .injected = {inject_app}, .reply = Value},
          {.name = "template_guides_list", .injected = {inject_app}, .reply = Value},
          {.name = "slide_templates_list", .injected = {inject_app}, .reply = ValueOrMessage},
          {.name = "gslides_pending_grants", .reply = Value},
          {.name = "open_recent_in_app", .injected = {inject_app}, .args = {{"previewRef", Text}}, .reply = NullOrMessage},
          {.name = "reveal_recent_file", .injected = {inject_app}, .args = {{"previewRef", Text}}, .reply = NullOrMessage},
      }};
  return family;
}

}  // namespace pelnor::commands
