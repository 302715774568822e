#pragma once
// How long one call of the Hub's editor may take, shared by the Hub, which gives up on the call
// then, and the adapter, which waits that long (and a margin) for the reply: the two waits are
// one, so no call the adapter has given up on keeps a file's or a project's turn in the Hub.
#include <chrono>
#include <string_view>

namespace pelnor::mcp {

// From the moment the Hub takes the call, its turn on the file and the page's reply included.
inline constexpr std::chrono::seconds kEditorFileCallLimit{55};
inline constexpr std::chrono::seconds kEditorProjectCallLimit{300};
// The adapter's allowance for what the Hub does before and after the editor's part (sign-in
// check, the reply on its way back).
inline constexpr std::chrono::seconds kEditorReplyMargin{15};

constexpr std::chrono::seconds editor_call_limit(std::string_view action) {
  return action == "project_call" ? kEditorProjectCallLimit : kEditorFileCallLimit;
}

// The adapter's time-out for a POST /mcp/file/editor of that action.
constexpr std::chrono::milliseconds editor_reply_wait(std::string_view action) {
  return editor_call_limit(action) + kEditorReplyMargin;
}

}  // namespace pelnor::mcp
