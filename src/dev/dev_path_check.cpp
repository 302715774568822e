#include "dev/dev_path_check.h"

#include <string>
#include <system_error>

#include "base/text.h"

namespace pelnor::dev {

namespace fs = std::filesystem;

namespace {

bool inside(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a root written with a trailing "/"
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

}  // namespace

base::Result<fs::path> dev_workspace_path_check(const std::vector<fs::path>& project_folders, std::string_view path) {
  const std::string given(path);
  const std::string_view trimmed = base::trim(path);
  if (!trimmed.starts_with('/')) return base::fail(given + ": give an absolute path inside a Hub workspace.");
  // Components as written, without "." and the empty one a trailing "/" leaves.
  fs::path current = "/";
  for (const fs::path& part : fs::path(std::string(trimmed)).relative_path()) {
    if (part == "..") return base::fail(given + ": \"..\" is not allowed; give the path itself.");
    if (part.empty() || part == ".") continue;
    current /= part;
  }
  std::vector<fs::path> missing;
  for (;;) {
    std::error_code ec;
    // A link counts as existing even when it points nowhere: it is resolved, never written through.
    if (fs::exists(fs::symlink_status(current, ec))) break;
    if (!current.has_filename() || current.parent_path() == current)
      return base::fail(given + ": no such folder.");
    missing.push_back(current.filename());
    current = current.parent_path();
  }
  std::error_code ec;
  fs::path full = fs::canonical(current, ec);
  if (ec) return base::fail(given + ": " + ec.message());
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) full /= *it;
  for (const fs::path& folder : project_folders) {
    std::error_code folder_ec;
    const fs::path root = fs::canonical(folder, folder_ec);
    if (!folder_ec && inside(full, root)) return full;
  }
  return base::fail(given + " is outside Hub's workspaces. The dev tools only work inside a workspace folder.");
}

}  // namespace pelnor::dev
