/*
 * Resolves the named file, then compares its written and its resolved place with the project roots
 * in one pass.
 */
#include "projects/project_file_check.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/fs.h"
#include "projects/workspaces.h"

namespace pelnor::projects {

namespace fs = std::filesystem;

base::Status project_file_path_check(std::string_view path) {
  const fs::path given{std::string(path)};
  std::error_code ec;
  const fs::path resolved = fs::canonical(given, ec);
  if (ec) return base::fail("Could not read " + std::string(path) + ": " + base::errno_text(ec.value()));
  bool given_inside = false;
  for (const std::string& root : workspace_roots()) {
    const fs::path stored{root};
    const fs::path canonical_root = fs::canonical(stored, ec);
    const bool resolvable = !ec;
    if (resolvable && base::path_is_within(canonical_root, resolved)) return {};
    // Both spellings of the root count, as the page may name the file through either.
    if (base::path_is_within(stored, given) || (resolvable && base::path_is_within(canonical_root, given)))
      given_inside = true;
  }
  // With the only root /p, /p/a leading to /x/a is refused, while /x/a named directly passes.
  if (!given_inside && resolved == given) return {};
  return base::fail(std::string(path) + " is not inside the project folder (it may be a link to a file elsewhere).");
}

}  // namespace pelnor::projects
