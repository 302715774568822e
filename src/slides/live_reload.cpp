/*
 * Keeps one presentation active in a shared, locked slot and, for a local file, tells the windows
 * when it changes on disk. Folder events restart a timer; when it fires, the file's modification
 * time is compared with the last one seen, and an event goes out only if they differ. The watch
 * belongs to the slot's entry, so replacing or clearing the entry ends it. An entry taken out of
 * the slot is destroyed only after the lock is released.
 */
#include "slides/live_reload.h"

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>

#include "base/json.h"
#include "base/log.h"
#include "base/text.h"
#include "platform/shell/app.h"
#include "projects/document_path.h"
#include "projects/recent_files.h"
#include "slides/recent_presentations.h"
#include "slides/restartable_timer.h"

namespace pelnor::slides {

using base::json::Json;

namespace {

// Equality takes both parts, so a time that moves back, as after restoring an older copy, counts
// as a change too.
struct FileTime {
  std::int64_t seconds = 0;
  std::int64_t nanos = 0;
  bool operator==(const FileTime&) const = default;
};

std::optional<FileTime> modification_time(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileTime{st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

class LiveReloadWatch final : public projects::PresentationWatch {
 public:
  // last_time_ is read from the member path_, already filled because members initialise in
  // declaration order; the parameter has been moved from by then.
  LiveReloadWatch(platform::AppHandle app, std::filesystem::path path, std::string preview_ref, base::Clock& clock)
      : app_(std::move(app)),
        path_(std::move(path)),
        name_(path_.filename().string()),
        preview_ref_(std::move(preview_ref)),
        last_time_(modification_time(path_)),
        timer_(clock, kChangeCheckDelay, [this] { check(); }) {}

  ~LiveReloadWatch() override {
    folder_watch_.reset();  // no more events, then the timer stops with its members
  }

  // Watches the folder, not the file, so a save that puts a new file under the same name is still
  // seen. The callback holds this, so the object must stay at one address.
  base::Status start(platform::FileWatcher& watcher) {
    folder_watch_ = BASE_TRY(watcher.watch_folder(path_.parent_path(), [this](const platform::WatchEvent& e) { on_event(e); }));
    return {};
  }

 private:
  void on_event(const platform::WatchEvent& event) {
    // Reading the file does not change it and must not put off a pending check.
    if (event.kind == platform::WatchEventKind::Access) return;
    // Lost events may have hidden a change; the time check silences it when nothing changed.
    if (event.kind == platform::WatchEventKind::Overflow) return timer_.restart();
    // Each match starts the delay afresh: writes at 0 and 200 ms lead to one check, at about 450
    // ms.
    for (const std::string& name : event.names) {
      if (name == name_) return timer_.restart();
    }
  }

  void check() {
    const auto now = modification_time(path_);
    // The file may be gone for a moment during a save; the old time stays, so its return with
    // another time is still reported.
    if (!now) return;
    {
      std::lock_guard lock(time_mutex_);
      if (last_time_ == now) return;
      last_time_ = now;
    }
    const std::uint64_t revision = ++revision_;
    (void)app_.emit("pptx-file-changed", Json{{"preview_ref", preview_ref_}, {"revision", revision}});
  }

  platform::AppHandle app_;
  const std::filesystem::path path_;
  const std::string name_;
  const std::string preview_ref_;
  std::mutex time_mutex_;
  std::optional<FileTime> last_time_;
  std::atomic<std::uint64_t> revision_{0};
  RestartableTimer timer_;                               // stopped before the members above go
  std::unique_ptr<platform::FolderWatch> folder_watch_;  // stopped first
};

// A watch of the file, or nothing after logging why live reload is off.
std::unique_ptr<projects::PresentationWatch> watch_file(const platform::AppHandle& app, const std::string& path,
                                                        std::string_view preview_ref, const LiveReloadDeps& deps) {
  const std::filesystem::path file(path);
  std::string reason;
  if (!file.has_parent_path()) {
    reason = "the file has no parent directory";
  } else if (!file.has_filename()) {
    reason = "the path has no file name";
  } else {
    auto watch = std::make_unique<LiveReloadWatch>(app, file, std::string(preview_ref),
                                                   deps.clock ? *deps.clock : base::real_clock());
    auto started = watch->start(deps.watcher ? *deps.watcher : platform::file_watcher());
    if (started) return watch;
    reason = started.error();
  }
  base::log("presentations", fmt::format("live reload is off for {}: {}", base::utf8_lossy(path), reason));
  return nullptr;
}

}  // namespace

base::Result<Json> activate_presentation(const platform::AppHandle& app, std::string_view preview_ref,
                                         projects::PresentationsState& state, LiveReloadDeps deps) {
  std::optional<projects::ActivePresentation> replaced;  // dropped after the lock is released
  Json record;
  {
    auto guard = BASE_TRY(state.lock());
    projects::PresentationsData& data = *guard;
    if (auto google = projects::recent_find_by_ref(data.recent, preview_ref)) {
      replaced = std::exchange(data.active, projects::ActivePresentation{google->id, "", true, nullptr});
      return Json{{"preview_ref", preview_ref},
                  {"kind", google->document ? "google_docs" : "google_slides"},
                  {"file_name", google->title},
                  {"file_path", google_entry_url(google->id, google->document)},
                  {"exists", true}};
    }
    // Resolved before the slot is touched, so a bad reference leaves the active item running.
    const std::string path = BASE_TRY(projects::recent_document_resolve(data, preview_ref));
    const std::string id(projects::recent_ref_key(preview_ref));
    // Compared as paths, so /a//b.pptx and /a/b.pptx are the same file and its watch goes on.
    const bool same = data.active && !data.active->google && data.active->id == id &&
                      std::filesystem::path(data.active->path) == std::filesystem::path(path);
    if (!same) {
      // A null watch does not fail the activation: the item becomes active without change events.
      auto watch = watch_file(app, path, preview_ref, deps);
      replaced = std::exchange(data.active, projects::ActivePresentation{id, path, false, std::move(watch)});
    }
    record = local_record(preview_ref, path);
  }
  return record;
}

void deactivate_presentation(projects::PresentationsState& state) {
  std::optional<projects::ActivePresentation> ended;
  if (auto guard = state.lock()) ended = std::exchange((*guard)->active, std::nullopt);
}

}  // namespace pelnor::slides
