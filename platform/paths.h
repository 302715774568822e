#pragma once
// Per-user folders of an application on Linux, named by the application's identifier (which the
// application gives the shell in its context; platform/ has none of its own).
#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace pelnor::platform {

// An identifier names folders, so it is a plain folder name: not empty, no "/", not "." or "..".
// Fails with "the application has no identifier" or "invalid application identifier `<id>`".
base::Status check_identifier(std::string_view identifier);

// $XDG_DATA_HOME/<identifier> (when that variable is absolute), else ~/.local/share/<identifier>.
base::Result<std::filesystem::path> default_app_data_dir(std::string_view identifier);

}  // namespace pelnor::platform
