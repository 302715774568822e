#include "bridge/powerpoint_install_guide.h"

#include <system_error>

#include "app/product_hosts.h"
#include "bridge/shell_open.h"

namespace pelnor::bridge {

namespace fs = std::filesystem;

base::Status powerpoint_install_guide_open(std::span<const fs::path> folders) {
  if (shell_open_target(app::kPowerPointInstallLink)) return {};
  for (const fs::path& folder : folders) {
    const fs::path guide = folder / kInstallGuideFile;
    std::error_code ec;
    if (!fs::is_regular_file(guide, ec)) continue;
    if (shell_open_target(guide.string())) return {};
    return base::fail("failed to open install guide");
  }
  return base::fail("PowerPoint install guide is not in this Hub build.");
}

}  // namespace pelnor::bridge
