#pragma once
// Work that signing in and out starts in the layers above the account. The composition root
// fills the hooks once at start-up, before any sign-in; a hook left empty is skipped.
#include <functional>

#include "platform/shell/fwd.h"

namespace pelnor::account {

struct AccountHooks {
  // Brings the Hub's windows forward: once the browser has handed back its answer, and again
  // at the end of a sign-in.
  std::function<void(const platform::AppHandle&)> raise_windows;
  // A new session was stored: chart defaults, the registration flag, the sharing sync.
  std::function<void(const platform::AppHandle&)> signed_in;
  // The session was cleared: what was cached for the signed-in user elsewhere.
  std::function<void()> signed_out;
};

// The process-wide hooks.
AccountHooks& account_hooks();

}  // namespace pelnor::account
