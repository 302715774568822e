#pragma once
// What a Google Slides commit answers: one row per edit and per chart, the slides it changed and,
// after a write, the deck read back so that each written chart is checked to carry its chart
// data again. Dry runs write each rendered PNG to a preview file (mode 0600, in the Hub's private
// temporary folder; never deleted by the Hub) and name it in the row.
#include <cstdint>
#include <string>
#include <vector>

#include "base/async.h"
#include "base/json.h"
#include "google/gslides_deck.h"
#include "google/targets/commit_run.h"

namespace pelnor::google::targets {

// {"edit" (from 1), "status", "ops", "slide_id"?, "op"?, "notes"?}.
base::json::Json gslides_edit_row(const PreparedSlideEdit& edit, std::string_view status);

// The numbers (from 1) in `deck` of the slides that the edits name, then the replaced charts'
// and the inserted charts' slides; ascending, each once.
std::vector<std::uint64_t> gslides_slides_changed(const GslidesDeck& deck, const std::vector<PreparedSlideEdit>& prepared,
                                                  const std::vector<ChartReplacement>& replacements,
                                                  const std::vector<ChartInsert>& inserts);

bool chart_row_is_rendered(const base::json::Json& row);
bool chart_row_is_written(const base::json::Json& row);

// Stable, by "edit" as an unsigned integer (missing or anything else counts 0).
void edit_rows_sort(std::vector<base::json::Json>& rows);

// The reply of a dry run.
base::json::Json gslides_dry_run_reply(SlidesCommitRun& run, bool had_slide_edits);

// The reply after the write, with the read-back when something was written, the change event
// for the Hub's preview and the notes.
base::Task<base::json::Json> gslides_written_reply(SlidesCommitRun& run, bool had_slide_edits);

}  // namespace pelnor::google::targets
