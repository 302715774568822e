/*
 * An application's data folder is worked out from the environment and a checked identifier;
 * nothing is created on disk.
 */
#include "platform/paths.h"

#include <cstdlib>

#include <fmt/format.h>

namespace pelnor::platform {

base::Status check_identifier(std::string_view identifier) {
  if (identifier.empty()) return base::fail("the application has no identifier");
  // A "/" would add path levels or, in front, replace the base folder altogether; a NUL would cut
  // the name short in system calls.
  if (identifier.find('/') != std::string_view::npos || identifier.find('\0') != std::string_view::npos ||
      identifier == "." || identifier == "..")
    return base::fail(fmt::format("invalid application identifier `{}`", identifier));
  return {};
}

base::Result<std::filesystem::path> default_app_data_dir(std::string_view identifier) {
  BASE_TRY_VOID(check_identifier(identifier));
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // The XDG rules ignore a relative value.
  if (xdg && *xdg == '/') return std::filesystem::path(xdg) / identifier;
  // Reached when XDG_DATA_HOME is unset, empty or relative. With HOME=/home/u, identifier "app"
  // gives /home/u/.local/share/app.
  const char* home = std::getenv("HOME");
  if (!home || !*home) return base::fail("neither XDG_DATA_HOME nor HOME is set");
  return std::filesystem::path(home) / ".local" / "share" / identifier;
}

}  // namespace pelnor::platform
