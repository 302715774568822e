#include "windows/bridge_state.h"

#include "base/crypto.h"
#include "base/text.h"

namespace pelnor::windows {

BridgeState bridge_state_new(base::Clock& clock) {
  const std::int64_t now = clock.unix_ms();
  // Built in place: the record holds locks and is never copied or moved.
  return BridgeState{base::uuid_v4(), now > 0 ? now : 0};
}

std::string chart_title_from_window_title(std::string_view title) {
  constexpr std::string_view kBullet = "\u2022";
  constexpr std::string_view kSeparator = " \u2013 ";
  std::string_view rest = base::trim(title);
  if (rest.starts_with(kBullet)) rest = base::trim_start(rest.substr(kBullet.size()));
  if (const auto at = rest.find(kSeparator); at != std::string_view::npos) rest = rest.substr(0, at);
  rest = base::trim(rest);
  if (rest.empty() || base::equals_ignore_ascii_case(rest, "untitled")) return "Untitled chart";
  return std::string(rest);
}

}  // namespace pelnor::windows
