// The account session: cancelling or reopening a sign-in, the session's token and status,
// signing out; and the sign-in itself, which runs as a task for as long as it takes.
#include "commands/wrapper.h"
#include "account/hub_login.h"

namespace pelnor::commands {

const WrapperFamily& session_wrappers() {
  using enum ArgKind;
  using enum ReplyForm;
  static const WrapperFamily family{
      "Account session and sign-in commands",
      {
          {.name = "hub_cancel_login", .injected = {inject_state<account::HubLoginState>()}, .reply = Null},
          {.name = "hub_reopen_login", .injected = {inject_state<account::HubLoginState>()}, .reply = NullOrMessage},
          {.name = "hub_clear_session", .injected = {inject_app}, .reply = Null},
          {.name = "hub_session_token", .injected = {inject_app}, .reply = Optional},
          {.name = "hub_session_status", .injected = {inject_app}, .reply = Value},
      }};
  return family;
}

const WrapperFamily& sign_in_wrappers() {
  using enum ArgKind;
  using enum ReplyForm;
  static const WrapperFamily family{
      "Account sign-in command",
      {
          {.name = "hub_login",
           .injected = {inject_app},
           .args = {{"baseUrl", Text}, {"method", OptionalText}},
           .reply = ValueOrMessage,
           .bound_as = CommandKind::Async},
      }};
  return family;
}

}  // namespace pelnor::commands
