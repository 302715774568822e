#pragma once
// The signed-in account: the sign-in in progress and the cached session. Registered at
// start-up empty; signing in and the stored session come with the account subsystem.
#include <mutex>
#include <optional>
#include <string>

#include "platform/shell/app.h"

namespace pelnor {

struct HubLoginState {
  std::mutex mutex;
  bool in_progress = false;
};

struct Session {
  std::string token;
  std::string email;
};

struct SessionState {
  std::mutex mutex;
  std::optional<Session> cached;
  bool authenticated = false;
};

// The current session, if any. No session is stored yet, so there is none.
std::optional<Session> session_current(const platform::AppHandle& app);

}  // namespace pelnor
