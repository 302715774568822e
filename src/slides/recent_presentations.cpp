/*
 * Answers the pages' commands by turning a preview reference into a local path or a Google address
 * and handing that to whatever opens, reveals or reads it. The commands that act on one entry copy
 * the result out under the state's lock and release it before the slow part. Records sent to pages
 * come from recent_record, which uses local_record for files on disk.
 */
#include "slides/recent_presentations.h"

#include <sys/stat.h>

#include <filesystem>

#include "account/outside_links.h"
#include "app/status_notify.h"
#include "base/clock.h"
#include "base/json.h"
#include "base/text.h"
#include "base/time_text.h"
#include "documents/chart_png.h"
#include "documents/document_kind.h"
#include "documents/file_reveal.h"
#include "google/google_refs.h"
#include "platform/shell/app.h"
#include "pptx_file/package.h"
#include "projects/document_path.h"
#include "projects/project_files.h"
#include "projects/recent_files.h"
#include "windows/chart_windows.h"

namespace pelnor::slides {

using base::json::Json;

std::string document_kind_for_path(std::string_view path) { return documents::document_kind_for_path(path); }

std::string file_display_name(std::string_view path) {
  // A path that ends in a slash, such as "/decks/", has an empty last component and gets the
  // fallback name.
  const std::string name = std::filesystem::path(path).filename().string();
  if (name.empty()) return "Presentation";
  return base::utf8_lossy(name);
}

bool regular_file_exists(std::string_view path) {
  struct stat st {};
  // stat needs a terminated string, which a string_view does not promise, hence the copy. Any
  // failure of stat counts as absent, also one caused by a folder that may not be searched.
  return ::stat(std::string(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string google_entry_url(std::string_view id, bool document) {
  return google::google_ref_url((document ? "gdocs:" : "gslides:") + std::string(id));
}

Json local_record(std::string_view preview_ref, std::string_view path) {
  // file_path has invalid UTF-8 replaced, so for such a name it is not the path on disk;
  // preview_ref is what the other commands take back. `exists` holds only for the moment of the
  // call.
  return Json{{"preview_ref", preview_ref},
              {"kind", document_kind_for_path(path)},
              {"file_name", file_display_name(path)},
              {"file_path", base::utf8_lossy(path)},
              {"exists", regular_file_exists(path)}};
}

Json recent_record(const projects::RecentEntry& entry) {
  // Local entries get the "pptx-file:" prefix whatever their kind, a chart picture included.
  if (!entry.google) return local_record("pptx-file:" + entry.id, entry.path);
  const bool document = entry.google->document;
  std::string name = entry.google->title;
  if (name.empty()) name = document ? "Google Doc" : "Google Slides deck";
  // `exists` is true without asking Google, as there is no local file to look for.
  return Json{{"preview_ref", (document ? "gdocs:" : "gslides:") + entry.id},
              {"kind", document ? "google_docs" : "google_slides"},
              {"file_name", std::move(name)},
              {"file_path", google_entry_url(entry.id, document)},
              {"exists", true}};
}

Json list_recent_presentations(projects::PresentationsState& state) {
  Json out = Json::array();
  auto guard = state.lock();
  // The return type has no room for an error, so a failed lock looks like an empty list.
  if (!guard) return out;
  // The lock is held while the records are built, which includes one stat for each local entry.
  for (const auto& entry : projects::recent_entries_loaded((*guard)->recent)) out.push_back(recent_record(entry));
  return out;
}

namespace {

// A Google entry's address, or the local path; both under the lock.
struct Resolved {
  // Decides which field counts: when it is set, `path` is empty and must not be used.
  std::optional<std::string> google_url;
  std::string path;
};

base::Result<Resolved> resolve_entry(std::string_view preview_ref, projects::PresentationsState& state) {
  auto guard = BASE_TRY(state.lock());
  // Google entries are tried first because they have no path; other references go on to the path
  // lookup, whose error is passed to the caller.
  if (auto google = projects::recent_find_by_ref(guard->recent, preview_ref))
    return Resolved{google_entry_url(google->id, google->document), {}};
  std::string path = BASE_TRY(projects::recent_entry_resolve(guard->recent, preview_ref, projects::workspace_store()));
  return Resolved{std::nullopt, std::move(path)};
}

}  // namespace

base::Status open_recent_in_app(std::string_view preview_ref, projects::PresentationsState& state) {
  const Resolved found = BASE_TRY(resolve_entry(preview_ref, state));
  if (found.google_url) return account::open_url_in_browser(*found.google_url);
  // Checked again here, since the file may have gone after the list was made; the error names the
  // path.
  if (!regular_file_exists(found.path)) return base::fail(found.path + " is not on disk.");
  return projects::open_with_default_app(found.path);
}

base::Status reveal_recent_file(std::string_view preview_ref, projects::PresentationsState& state) {
  const Resolved found = BASE_TRY(resolve_entry(preview_ref, state));
  // A Google entry has no folder to show, so revealing it does the same as opening it.
  if (found.google_url) return account::open_url_in_browser(*found.google_url);
  return documents::reveal_in_explorer(found.path);
}

base::Result<std::string> read_presentation_file(std::string_view preview_ref, projects::PresentationsState& state) {
  std::string path;
  {
    // The braces end the lock before the file is read, so a large deck does not hold up other
    // commands.
    auto guard = BASE_TRY(state.lock());
    path = BASE_TRY(projects::recent_document_resolve(*guard, preview_ref));
  }
  // Bounded by the largest deck any reader opens; the size is checked before reading.
  return pptx_file::read_deck_file(path);
}

Json pending_payload(const projects::PendingPresentation& pending) {
  return Json{{"preview_ref", pending.preview_ref},
              {"slide", pending.slide ? Json(*pending.slide) : Json(nullptr)}};
}

Json take_pending_presentation(projects::PresentationsState& state) {
  auto guard = state.lock();
  if (!guard || !(*guard)->pending) return Json(nullptr);
  // Taking and clearing happen under one lock, so two pages asking at once cannot both get the
  // presentation.
  const projects::PendingPresentation taken = *std::exchange((*guard)->pending, std::nullopt);
  return pending_payload(taken);
}

base::Status open_recent_chart(const platform::AppHandle& app, std::string_view preview_ref,
                               projects::PresentationsState& state) {
  std::string path;
  {
    auto guard = BASE_TRY(state.lock());
    path = BASE_TRY(projects::recent_entry_resolve(guard->recent, preview_ref, projects::workspace_store()));
  }
  // Sent once the reference resolves, even if opening the chart fails further down.
  app::hub_status_changed(app);
  // A chart that already has a window is brought forward, and its file is not read again.
  if (auto label = windows::chart_window_find_by_path(app, path)) return windows::chart_window_focus(app, *label);
  // Two separate outcomes: a failed read returns its own error here, while an empty result means
  // the picture was read but carries no chart.
  auto chart = BASE_TRY(documents::chart_png_read_file(path));
  if (!chart) return base::fail(path + " has no Halvestrom chart data.");
  const std::int64_t now_ms = state.clock().unix_ms();
  // Rounds down for times before 1970 too: -1 ms gives second -1 and 999 ms, where plain division
  // would give second 0 and -1 ms.
  const std::int64_t seconds = now_ms >= 0 ? now_ms / 1000 : (now_ms - 999) / 1000;
  // Lies between 0 and 999, so the nanoseconds below reach at most 999,000,000 and fit in 32 bits.
  const auto millis = static_cast<std::uint32_t>(now_ms - seconds * 1000);
  Json payload{{"initialCd", std::move(*chart)},
               {"initialFilePath", path},
               {"documentCreatedAt", base::rfc3339_utc(seconds, millis * 1'000'000)}};
  BASE_TRY_VOID(windows::chart_window_open(app, std::move(payload)));
  return {};
}

}  // namespace pelnor::slides
