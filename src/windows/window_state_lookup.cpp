#include "windows/window_state_lookup.h"

namespace pelnor::windows {

std::optional<WindowState> window_state_lookup(WindowStatesGuard held, std::string_view label) {
  // `held` goes out of scope on every path, which releases the lock.
  if (held->empty()) return std::nullopt;
  auto it = held->find(std::string(label));
  if (it == held->end()) return std::nullopt;
  return it->second;
}

}  // namespace pelnor::windows
