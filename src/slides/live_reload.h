#pragma once
// The active presentation: the item a page shows in the Hub. A local file is watched while it
// is active; 250 ms after the last change to it (when its modification time moved) every
// window gets "pptx-file-changed" {"preview_ref", "revision"}, revisions counting 1, 2, ...
// from each activation.
#include <string_view>

#include "base/clock.h"
#include "base/json_fwd.h"
#include "base/result.h"
#include "platform/file_watch.h"
#include "platform/shell/fwd.h"
#include "projects/presentations_state.h"

namespace pelnor::slides {

inline constexpr base::Duration kChangeCheckDelay = std::chrono::milliseconds(250);

struct LiveReloadDeps {
  base::Clock* clock = nullptr;                // null: the real clock
  platform::FileWatcher* watcher = nullptr;    // null: the process's watcher
};

// Makes the item active and returns its record (the reference as passed; a Google item's
// title as stored). Activating the active local item again keeps its watch and counters.
// Errors: the reference's ("That file is not in Recent files.", "... is not a presentation,
// spreadsheet, document or Markdown file."), leaving the slot as it was.
base::Result<base::json::Json> activate_presentation(const platform::AppHandle& app, std::string_view preview_ref,
                                                     projects::PresentationsState& state = projects::presentations_state(),
                                                     LiveReloadDeps deps = {});

// Empties the slot (the watching stops).
void deactivate_presentation(projects::PresentationsState& state = projects::presentations_state());

}  // namespace pelnor::slides
