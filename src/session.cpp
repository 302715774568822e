/*
 * Hands out a copy of the cached session, read under the state's mutex.
 */
#include "session.h"

namespace pelnor {

std::optional<Session> session_current(const platform::AppHandle& app) {
  auto state = app.try_state<SessionState>();
  if (!state) return std::nullopt;
  std::lock_guard lock(state->mutex);
  return state->cached;
}

}  // namespace pelnor
