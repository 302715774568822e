#include "api/handlers/client_identify.h"

#include <string>

#include "base/text.h"

namespace pelnor::api::handlers {
namespace {

bool has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A command named "claude", bare or as the last piece of a path, among the white-space words.
bool names_claude_command(std::string_view ancestors) {
  const std::u32string scalars = base::to_utf32(ancestors);
  std::u32string word;
  const auto check = [&] {
    const std::string w = base::from_utf32(word);
    word.clear();
    return w == "claude" || w.ends_with("/claude");
  };
  for (char32_t c : scalars) {
    if (base::is_white_space(c)) {
      if (!word.empty() && check()) return true;
    } else {
      word.push_back(c);
    }
  }
  return !word.empty() && check();
}

}  // namespace

std::optional<std::string_view> mcp_client_identify(std::string_view client_name, std::string_view ancestors) {
  const std::string name = base::ascii_lower(base::trim(client_name));
  if (has(name, "cursor")) return "cursor";
  if (has(name, "claude-code") || has(name, "claude code")) return "claude-code";
  if (has(name, "codex") || has(name, "chatgpt")) return "codex";
  if (has(name, "opencode") || has(name, "open-code")) return "opencode";
  if (has(name, "antigravity")) return "antigravity";
  if (has(name, "claude")) return "claude-desktop";

  const std::string a = base::ascii_lower(ancestors);
  if (has(a, "cursor")) return "cursor";
  if (has(a, "opencode")) return "opencode";
  if (has(a, "antigravity")) return "antigravity";
  if (has(a, "chatgpt") || has(a, "codex")) return "codex";
  if (has(a, "claude.app")) return "claude-desktop";
  if (names_claude_command(a)) return "claude-code";
  if (has(a, "claude")) return "claude-desktop";
  return std::nullopt;
}

}  // namespace pelnor::api::handlers
