#pragma once
// The file state of a window, read under a window-state lock the caller already holds.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/sync.h"
#include "windows/app_state.h"

namespace pelnor::windows {

using WindowStatesGuard = base::Guarded<std::unordered_map<std::string, WindowState>>::Guard;

// A copy of the label's file path and unsaved flag, or nothing when none is recorded. Takes the
// held lock over and releases it before returning, in every case.
std::optional<WindowState> window_state_lookup(WindowStatesGuard held, std::string_view label);

}  // namespace pelnor::windows
