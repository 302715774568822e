// Setting the Hub up in AI clients and importing the servers other clients know.
#include "commands/wrapper.h"

namespace pelnor::commands {

// The family is a function-local static, built once on the first call, so the returned reference
// stays valid for later callers.
const WrapperFamily& ai_client_wrappers() {
  using enum ArgKind;
  using enum ReplyForm;
  // Designated initializers must follow the fields' declaration order, and a field left out of a
  // row, such as .injected or .args, takes its default.
  static const WrapperFamily family{
      "AI-client set-up and connector import commands",
      {
          {.name = "mcp_restart_offer", .args = {{"providerId", Text}}, .reply = ValueOrMessage},
          {.name = "mcp_connect", .injected = {inject_app}, .args = {{"providerId", Text}}, .reply = ValueOrMessage},
          {.name = "mcp_disconnect", .injected = {inject_app}, .args = {{"providerId", Text}}, .reply = ValueOrMessage},
          {.name = "mcp_list_connections", .injected = {inject_app}, .reply = ValueOrMessage},
          {.name = "connectors_import_candidates", .injected = {inject_app}, .reply = Value},
      }};
  return family;
}

}  // namespace pelnor::commands
