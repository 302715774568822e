#pragma once
// Pictures of a Google Slides commit. Google takes a picture only by its address, so every PNG
// goes up to the account service's bucket first (a dry run puts a placeholder address in its
// place and uploads nothing). Three jobs: chart data that insert_chart ops borrow from another
// chart, the pictures and charts that compiled edits create, and the charts of `chart_refs`
// re-rendered from their chart data and written back over their pictures.
#include <string>
#include <vector>

#include "api/chart_ops.h"
#include "base/async.h"
#include "base/json.h"
#include "google/targets/commit_run.h"

namespace pelnor::google::targets {

// Largest picture file an add_picture op may name.
inline constexpr std::uint64_t kPlacedPictureLimit = 64ull << 20;

// Uploads the PNG and keeps its upload for the clean-up; the download address, or the
// (status, message) of the Google error.
base::Task<api::ApiResult<std::string>> gslides_image_upload(platform::AppHandle app, std::string png,
                                                             std::vector<BucketUpload>& uploads);

// Gives every insert_chart op that names `from_chart_ref` (and has no "chart_data" key, null
// counting as present) the chart data of that chart: "gslides:" and "pptx-file:" references are
// read from their deck or file, "ce:" and "pptx:" ones through the bridge, anything else is a
// Hub chart window. A failure ends the commit: (400, parse message), the lookup's failure, or
// (400, "<ref> returned no chart data.").
base::Task<api::ApiResult<void>> gslides_borrow_chart_data(platform::AppHandle app, std::vector<base::json::Json>& edits);

// Renders or reads the picture of each placement of `edit` in order, gives it an address and
// writes that into its createImage request; chart placements add their ChartInsert. Stops at the
// first failure, whose message it returns; uploads made so far stay in `run.uploads`.
base::Task<api::ApiResult<void>> gslides_prepare_placements(SlidesCommitRun& run, PreparedSlideEdit& edit);

// Checks and renders every entry of `chart_refs`: each gets a chart row, the usable ones a
// ChartReplacement. Outside a dry run their PNGs are then uploaded; a failed upload fails its row
// and drops its replacement.
base::Task<void> gslides_prepare_replacements(SlidesCommitRun& run, std::vector<std::string> chart_refs);

}  // namespace pelnor::google::targets
