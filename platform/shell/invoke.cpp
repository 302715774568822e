#include "platform/shell/invoke.h"

#include <cstdio>

#include <fmt/format.h>

#include "base/json.h"
#include "base/log.h"

namespace pelnor::platform {

using base::json::Json;
using base::json::OrderedJson;

Reply Reply::success(const Json& value) { return Reply{true, base::json::write(value), std::nullopt}; }
Reply Reply::success_ordered(const OrderedJson& value) { return Reply{true, base::json::write(value), std::nullopt}; }
Reply Reply::success_raw(Bytes bytes) { return Reply{true, {}, std::move(bytes)}; }
Reply Reply::failure(const Json& value) { return Reply{false, base::json::write(value), std::nullopt}; }
Reply Reply::error(std::string_view message) { return failure(Json(std::string(message))); }

Json Reply::value() const {
  if (raw) return Json(*raw);
  return Json::parse(json, nullptr, false);
}

struct Responder::State {
  std::string command;
  Sink sink;
  std::atomic<bool> answered{false};

  ~State() {
    // A call whose every copy of the responder went away unanswered would leave its page waiting.
    if (!answered.exchange(true) && sink) sink(Reply::error(fmt::format("Command {} was not answered", command)));
  }
};

Responder::Responder(std::string command, Sink sink) : state_(std::make_shared<State>()) {
  state_->command = std::move(command);
  state_->sink = std::move(sink);
}

bool Responder::respond(Reply reply) const {
  if (!state_) return false;
  if (state_->answered.exchange(true)) {
    base::logf("shell", "command {} answered twice; second answer dropped", state_->command);
    return false;
  }
  if (state_->sink) state_->sink(std::move(reply));
  return true;
}

bool Responder::answered() const { return state_ && state_->answered.load(); }

const Json& InvokeRequest::json() const {
  static const Json null_value;
  if (auto* j = std::get_if<Json>(&body)) return *j;
  return null_value;
}

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative matcher with backtracking to the last '*'.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::optional<PlatformCommandName> parse_platform_command(std::string_view name) {
  constexpr std::string_view prefix = "plugin:";
  if (!name.starts_with(prefix)) return std::nullopt;
  std::string_view rest = name.substr(prefix.size());
  const auto bar = rest.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  std::string_view command = rest.substr(bar + 1);
  if (const auto end = command.find('|'); end != std::string_view::npos) command = command.substr(0, end);
  return PlatformCommandName{rest.substr(0, bar), command};
}

bool admitted(const PermissionTable& table, std::string_view name, std::string_view window_label,
              std::string_view webview_label, bool is_local) {
  const bool platform = parse_platform_command(name).has_value();
  if (!platform && is_local) return true;  // own commands of local pages are not checked
  for (const auto& denied : table.denied)
    if (denied == name) return false;
  const auto it = table.allowed.find(name);
  if (it == table.allowed.end()) return false;
  for (const auto& entry : it->second) {
    if (entry.local_only && !is_local) continue;
    for (const auto& w : entry.webviews)
      if (glob_match(w, webview_label)) return true;
    for (const auto& w : entry.windows)
      if (glob_match(w, window_label)) return true;
  }
  return false;
}

std::string not_allowed_message(std::string_view name) { return fmt::format("Command {} not allowed by ACL", name); }
std::string not_found_message(std::string_view name) { return fmt::format("Command {} not found", name); }

}  // namespace pelnor::platform
