// The Hub's own commands: its connection status, its windows, feature flags, the native menus'
// theme, the pending hub command, an AI client's restart, chart data in a slide picture and the
// editor window's replies to file tools.
#include "commands/wrapper.h"

namespace pelnor::commands {

const WrapperFamily& hub_window_wrappers() {
  using enum ArgKind;
  using enum ReplyForm;
  static const WrapperFamily family{
      "Hub and window commands",
      {
          {.name = "hub_connection_status", .injected = {inject_app_handle}, .reply = Value},
          {.name = "hub_show_current_window", .injected = {inject_window}, .reply = NullOrMessage},
          {.name = "feature_flags", .reply = Value},
          {.name = "set_menu_theme", .injected = {inject_app}, .args = {{"choice", Text}}, .reply = Null},
          {.name = "take_hub_command", .injected = {inject_app}, .reply = Optional},
          {.name = "mcp_restart_client", .args = {{"providerId", Text}}, .reply = NullOrMessage},
          {.name = "slide_chart_decode", .args = {{"payload", Text}}, .reply = ValueOrMessage},
          {.name = "mcp_editor_reply", .injected = {inject_window}, .args = {{"requestId", Text}, {"reply", JsonValue}}, .reply = Null},
          {.name = "mcp_editor_ack", .injected = {inject_window}, .args = {{"requestId", Text}}, .reply = Null},
      }};
  return family;
}

}  // namespace pelnor::commands
