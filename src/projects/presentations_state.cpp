#include "projects/presentations_state.h"

#include "base/fs.h"
#include "documents/document_kind.h"
#include "projects/workspaces.h"

namespace pelnor::projects {

PresentationsState& presentations_state() {
  static PresentationsState state;
  return state;
}

bool recent_presentations_touch(std::string_view path, PresentationsState& state) {
  auto canonical = base::canonical_path_text(path);
  if (!canonical) return false;
  auto guard = state.lock();
  if (!guard) return false;
  const std::string id = sha256_hex(*canonical);
  auto& entries = recent_entries_loaded((*guard)->recent);
  if (!entries.empty() && entries.front().id == id) return false;
  recent_add_path((*guard)->recent, id, *canonical, state.clock().unix_ms());
  return true;
}

void recent_presentations_add(std::string_view google_file_id, std::string title, bool document,
                              PresentationsState& state) {
  auto guard = state.lock();
  if (!guard) return;
  RecentEntry entry{std::string(recent_ref_key(google_file_id)), "", state.clock().unix_ms(),
                    GoogleDeck{std::move(title), document}};
  recent_push((*guard)->recent, std::move(entry));
}

std::optional<std::pair<std::string, std::string>> active_presentation_path(PresentationsState& state) {
  auto guard = state.lock();
  if (!guard || !(*guard)->active_path) return std::nullopt;
  const std::string& path = *(*guard)->active_path;
  if (documents::document_kind_for_path(path) != "presentation") return std::nullopt;
  return std::pair{"pptx-file:" + sha256_hex(path), path};
}

void set_active_presentation_path(std::optional<std::string> path, PresentationsState& state) {
  auto guard = state.lock();
  if (guard) (*guard)->active_path = std::move(path);
}

}  // namespace pelnor::projects
