/*
 * Turns a deck on disk into a file id and an id back into a path. A call that names a path has it
 * checked, hashed and remembered in a process-wide map, so that a later call can name the deck by
 * its id alone. An id that the map lacks is looked for among the recent files and, once found,
 * remembered too.
 */
#include "pptx_file/target/file_ids.h"

#include <map>
#include <mutex>

#include "base/text.h"
#include "documents/document_kind.h"
#include "projects/presentations_state.h"
#include "projects/recent_files.h"
#include "slides/document_preview.h"

namespace pelnor::pptx_file::target {
namespace {

struct Registry {
  std::mutex mutex;
  // The transparent comparison lets a string_view be looked up without building a string first.
  std::map<std::string, std::string, std::less<>> paths;
};

Registry& registry() {
  static Registry r;
  return r;
}

void registry_put(const std::string& id, const std::string& path) {
  Registry& r = registry();
  std::lock_guard l(r.mutex);
  r.paths[id] = path;
}

bool is_pptx_path(std::string_view path) {
  const auto extension = documents::path_extension(path);
  return extension && base::equals_ignore_ascii_case(*extension, "pptx");
}

std::optional<std::string> recent_pptx_path(std::string_view file_id) {
  auto guard = projects::presentations_state().lock();
  // A state that gives no guard reads as "not found", which the caller turns into a 404.
  if (!guard) return std::nullopt;
  for (const projects::RecentEntry& entry : projects::recent_entries_loaded((*guard)->recent)) {
    if (entry.id == file_id && !entry.google && is_pptx_path(entry.path)) return entry.path;
  }
  return std::nullopt;
}

}  // namespace

std::string pptx_file_id(std::string_view canonical_path) {
  return projects::sha256_hex(base::utf8_lossy(canonical_path));
}

api::ApiResult<std::string> pptx_file_path_for_id(std::string_view file_id) {
  {
    // This lock must end before the code below: registry_put takes the same mutex, which is not
    // recursive.
    Registry& r = registry();
    std::lock_guard l(r.mutex);
    if (auto it = r.paths.find(file_id); it != r.paths.end()) return it->second;
  }
  auto path = recent_pptx_path(file_id);
  if (!path) {
    return api::api_failure(404, "No presentation with id " + std::string(file_id) +
                                     " is known to Hub. Call list_charts with file_path to read the deck first.");
  }
  registry_put(std::string(file_id), *path);
  return *path;
}

api::ApiResult<FileTarget> pptx_file_resolve_target(const std::optional<std::string>& file_path,
                                                    const std::optional<std::string>& preview_ref) {
  if (file_path && !base::trim(*file_path).empty()) {
    // A file_path that fails the check ends the call; preview_ref is not tried in its place.
    auto canonical = slides::pptx_local_path_check(base::trim(*file_path));
    if (!canonical) return api::api_failure(400, canonical.error());
    FileTarget target{pptx_file_id(*canonical), *canonical};
    registry_put(target.file_id, target.path);
    return target;
  }
  if (preview_ref && !base::trim(*preview_ref).empty()) {
    std::string_view rest = base::trim(*preview_ref);
    if (rest.starts_with("pptx-file:")) rest.remove_prefix(10);
    // "pptx-file:ab12cd34ef/3" gives "ab12cd34ef"; without a "/" find returns npos and the whole
    // rest is the id.
    const std::string id(rest.substr(0, rest.find('/')));
    auto path = pptx_file_path_for_id(id);
    if (!path) return std::unexpected(path.error());
    return FileTarget{id, std::move(*path)};
  }
  return api::api_failure(400, "Pass file_path (an absolute path to a .pptx) or preview_ref.");
}

}  // namespace pelnor::pptx_file::target
