#pragma once
// The state of the presentation preview commands as far as projects and Recent files need it:
// the active presentation and the Recent-files list, behind one lock. Lock order: this state
// first, then the workspace store; never the reverse.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/clock.h"
#include "base/sync.h"
#include "projects/recent_files.h"

namespace pelnor::projects {

struct PresentationsData {
  std::optional<std::string> active_path;  // the local file shown in the Hub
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
// the newest entry. Gives whether the list changed.
bool recent_presentations_touch(std::string_view path, PresentationsState& state = presentations_state());
// Records a Google Slides deck or Docs document as the newest entry.
void recent_presentations_add(std::string_view google_file_id, std::string title, bool document,
                              PresentationsState& state = presentations_state());
// ("pptx-file:" + id, path) of the active presentation when it is a local .pptx file.
std::optional<std::pair<std::string, std::string>> active_presentation_path(
    PresentationsState& state = presentations_state());
void set_active_presentation_path(std::optional<std::string> path, PresentationsState& state = presentations_state());

}  // namespace pelnor::projects
