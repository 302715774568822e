#pragma once
// The pages' commands on Recent files: list, open in its own program or the browser, reveal,
// read the bytes, take the presentation waiting to be shown, open a chart picture's chart.
// Lookups run under the Recent-files lock; programs, file reads, windows and events after it.
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "base/result.h"
#include "platform/shell/fwd.h"
#include "projects/presentations_state.h"

namespace pelnor::slides {

// "presentation", "spreadsheet", "document", "markdown" or "chart", by extension.
std::string document_kind_for_path(std::string_view path);
// The last component (invalid UTF-8 replaced), or "Presentation" when there is none.
std::string file_display_name(std::string_view path);
// Whether the path names a regular file now (stat follows links).
bool regular_file_exists(std::string_view path);

// {"exists", "file_name", "file_path", "kind", "preview_ref"} of one entry.
base::json::Json recent_record(const projects::RecentEntry& entry);
// The record of a local file under a given reference.
base::json::Json local_record(std::string_view preview_ref, std::string_view path);
// The web editor address of a Google entry.
std::string google_entry_url(std::string_view id, bool document);

base::json::Json list_recent_presentations(projects::PresentationsState& state = projects::presentations_state());
base::Status open_recent_in_app(std::string_view preview_ref, projects::PresentationsState& state = projects::presentations_state());
base::Status reveal_recent_file(std::string_view preview_ref, projects::PresentationsState& state = projects::presentations_state());
// The file's bytes. Errors: the reference's, "Could not read <path>: <why>".
base::Result<std::string> read_presentation_file(std::string_view preview_ref,
                                                 projects::PresentationsState& state = projects::presentations_state());
// The pending "presentation-open" payload, once; null when none.
base::json::Json take_pending_presentation(projects::PresentationsState& state = projects::presentations_state());
base::Status open_recent_chart(const platform::AppHandle& app, std::string_view preview_ref,
                               projects::PresentationsState& state = projects::presentations_state());

// {"preview_ref", "slide"} as pages receive it with "presentation-open".
base::json::Json pending_payload(const projects::PendingPresentation& pending);

}  // namespace pelnor::slides
