// Bringing open charts and presentations to the front, installing the browser extension and the
// browser bridge's state.
#include "commands/wrapper.h"

namespace pelnor::commands {

const WrapperFamily& live_presentation_wrappers() {
  using enum ArgKind;
  using enum ReplyForm;
  static const WrapperFamily family{
      "Live presentation and browser-extension commands",
      {
          {.name = "focus_hub_chart", .injected = {inject_app_handle}, .args = {{"windowLabel", Text}}, .reply = NullOrMessage},
          {.name = "focus_slides_presentation",
           .args = {{"url", Text}, {"presentationId", Text}},
           .reply = NullOrMessage},
          {.name = "focus_powerpoint_presentation",
           .args = {{"title", Text}, {"presentationId", OptionalText}},
           .reply = NullOrMessage},
          {.name = "install_chrome_extension",
           .injected = {inject_app},
           .reply = ValueOrMessage,
           .bound_as = CommandKind::Async},
          {.name = "hub_bridge_status", .injected = {inject_app}, .reply = Value},
      }};
  return family;
}

}  // namespace pelnor::commands
