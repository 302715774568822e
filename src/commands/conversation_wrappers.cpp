// Conversations inside projects, and the files attached to them. An attachment arrives as a
// raw body with its project and name in headers, and is read back as raw bytes.
#include "commands/wrapper.h"

namespace pelnor::commands {

const WrapperFamily& conversation_wrappers() {
  using enum ArgKind;
  using enum ReplyForm;
  static const WrapperFamily family{
      "Conversation and attachment commands",
      {
          {.name = "create_conversation", .injected = {inject_app}, .args = {{"workspaceId", Text}}, .reply = ValueOrMessage},
          {.name = "load_conversation", .injected = {inject_app}, .args = {{"conversationId", Text}}, .reply = ValueOrMessage},
          {.name = "save_conversation",
           .injected = {inject_app},
           .args = {{"conversationId", Text}, {"title", Text}, {"body", JsonValue}},
           .reply = NullOrMessage},
          {.name = "delete_conversation", .injected = {inject_app}, .args = {{"conversationId", Text}}, .reply = NullOrMessage},
          {.name = "set_conversation_merged",
           .injected = {inject_app},
           .args = {{"conversationId", Text}, {"into", OptionalText}},
           .reply = NullOrMessage},
          // Reads no keys: the bytes and the headers go to the body whole.
          {.name = "add_workspace_attachment",
           .injected = {inject_app, inject_request},
           .reply = ValueOrMessage,
           .bound_as = CommandKind::Async},
          {.name = "read_workspace_attachment",
           .injected = {inject_app},
           .args = {{"workspaceId", Text}, {"path", Text}},
           .reply = RawOrMessage,
           .bound_as = CommandKind::Async},
      }};
  return family;
}

}  // namespace pelnor::commands
