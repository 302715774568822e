#pragma once
// The native colour panel: this platform has none, so every request fails with a fixed text.
#include <optional>
#include <string>

#include "base/result.h"

namespace pelnor::app {

inline constexpr std::string_view kNativeColorUnavailable = "Native color panel is only available on macOS";

// `initial_hex` is accepted and not used.
base::Result<std::string> pick_native_color(const std::optional<std::string>& initial_hex);

}  // namespace pelnor::app
