/*
 * Keeps the process-wide presentations state and the short operations on it, which take its lock
 * and work on the Recent list or the active presentation. When the lock cannot be had they change
 * nothing, and those with an answer give false or nothing.
 */
#include "projects/presentations_state.h"

#include "base/fs.h"
#include "base/json.h"
#include "platform/shell/app.h"
#include "documents/document_kind.h"
#include "projects/workspaces.h"

namespace pelnor::projects {

PresentationsState& presentations_state() {
  static PresentationsState state;
  return state;
}

bool recent_presentations_touch(std::string_view path, PresentationsState& state) {
  // Resolved before the lock is taken, so this disk lookup holds up no other user of the state.
  // Different spellings of one file end in the same canonical path and so in one id.
  auto canonical = base::canonical_path_text(path);
  if (!canonical) return false;
  auto guard = state.lock();
  if (!guard) return false;
  const std::string id = sha256_hex(*canonical);
  auto& entries = recent_entries_loaded((*guard)->recent);
  // A repeated touch leaves the entry and its time as they are, and the false spares the pages an
  // event.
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

void recent_presentations_touch(const platform::AppHandle& app, std::string_view path, PresentationsState& state) {
  // The other overload has released the lock by now, so a listener may take it.
  if (recent_presentations_touch(path, state)) (void)app.emit("recent-presentations-changed", base::json::Json(nullptr));
}

std::optional<std::pair<std::string, std::string>> active_presentation_path(PresentationsState& state) {
  auto guard = state.lock();
  if (!guard || !(*guard)->active) return std::nullopt;
  const ActivePresentation& active = *(*guard)->active;
  if (active.google || documents::document_kind_for_path(active.path) != "presentation") return std::nullopt;
  return std::pair{"pptx-file:" + active.id, active.path};
}

bool active_presentation_is(std::string_view google_file_id, PresentationsState& state) {
  auto guard = state.lock();
  if (!guard || !(*guard)->active) return false;
  const ActivePresentation& active = *(*guard)->active;
  return active.google && active.id == google_file_id;
}

}  // namespace pelnor::projects
