#include "platform/paths.h"

#include <cstdlib>

namespace pelnor::platform {

base::Result<std::filesystem::path> default_app_data_dir(std::string_view identifier) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // The XDG rules ignore a relative value.
  if (xdg && *xdg == '/') return std::filesystem::path(xdg) / identifier;
  const char* home = std::getenv("HOME");
  if (!home || !*home) return base::fail("neither XDG_DATA_HOME nor HOME is set");
  return std::filesystem::path(home) / ".local" / "share" / identifier;
}

}  // namespace pelnor::platform
