#pragma once
// The state of the presentation previews: the Recent-files list, the active presentation and the
// presentation waiting to be shown, behind one lock (the Recent-files lock). Lock order: this
// state first, then the workspace store; never the reverse.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/clock.h"
#include "base/sync.h"
#include "platform/shell/fwd.h"
#include "projects/recent_files.h"

namespace pelnor::projects {

// What keeps the active file watched; dropping it stops the watching. Drop it after the lock is
// released: stopping waits for a change report in progress.
class PresentationWatch {
 public:
  virtual ~PresentationWatch() = default;
};

// The item a page shows in the Hub.
struct ActivePresentation {
  std::string id;    // the reference without its prefix
  std::string path;  // empty for a Google item
  bool google = false;
  std::unique_ptr<PresentationWatch> watch;
};

// The last "presentation-open" payload, until a page takes it.
struct PendingPresentation {
  std::string preview_ref;
  std::optional<std::uint32_t> slide;
};

struct PresentationsData {
  std::optional<ActivePresentation> active;
  std::optional<PendingPresentation> pending;
  RecentList recent;
};

class PresentationsState {
 public:
  explicit PresentationsState(base::Clock& clock = base::real_clock()) : clock_(clock) {}

  base::Result<base::Guarded<PresentationsData>::Guard> lock() { return data_.lock(); }
  base::Clock& clock() const { return clock_; }

 private:
  base::Clock& clock_;
  base::Guarded<PresentationsData> data_{"presentations state"};
};

PresentationsState& presentations_state();

// Records a local file (canonicalised; nothing happens when that fails) unless it is already
// the newest entry. Gives whether the list changed; the caller then tells the pages
// ("recent-presentations-changed"), as the overload with the application does.
bool recent_presentations_touch(std::string_view path, PresentationsState& state = presentations_state());
void recent_presentations_touch(const platform::AppHandle& app, std::string_view path,
                                PresentationsState& state = presentations_state());
// Records a Google Slides deck or Docs document as the newest entry.
void recent_presentations_add(std::string_view google_file_id, std::string title, bool document,
                              PresentationsState& state = presentations_state());
// ("pptx-file:" + id, path) of the active presentation when it is a local .pptx file.
std::optional<std::pair<std::string, std::string>> active_presentation_path(
    PresentationsState& state = presentations_state());
// Whether the active presentation is the Google item with exactly this id.
bool active_presentation_is(std::string_view google_file_id, PresentationsState& state = presentations_state());

}  // namespace pelnor::projects
