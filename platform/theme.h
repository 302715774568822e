#pragma once
// The desktop's light-theme setting as the Hub reads it: missing, 0 (dark) or non-zero (light).
// Headless: a scriptable value, missing by default.
#include <cstdint>
#include <optional>

namespace pelnor::platform {

std::optional<std::uint32_t> apps_use_light_theme();
void set_apps_use_light_theme(std::optional<std::uint32_t> value);

}  // namespace pelnor::platform
