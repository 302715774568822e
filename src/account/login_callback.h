#pragma once
// The sign-in callback's request as the loopback listener reads it: only the first line of what
// one read delivered, and of its query only "code", "state" and "error". The bytes come from
// whatever connects to the listener, so the parser accepts any input.
#include <optional>
#include <string>
#include <string_view>

namespace pelnor::account {

struct CallbackRequest {
  bool malformed = false;  // fewer than two pieces on the request line
  std::optional<std::string> code;
  std::optional<std::string> state;
  std::optional<std::string> error;
};
CallbackRequest parse_callback_request(std::string_view bytes);

// "+" becomes a space, then "%XX" escapes become bytes; malformed escapes stay; lossy UTF-8.
std::string callback_value_decode(std::string_view value);

}  // namespace pelnor::account
