#pragma once
// The per-user application data folder on Linux: $XDG_DATA_HOME/<identifier>, by default
// ~/.local/share/<identifier>.
#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace pelnor::platform {

inline constexpr std::string_view kAppIdentifier = "com.pelnor.app";

base::Result<std::filesystem::path> default_app_data_dir(std::string_view identifier = kAppIdentifier);

}  // namespace pelnor::platform
