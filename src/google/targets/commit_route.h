#pragma once
// What /mcp/file/commit hands the Slides commit: which bodies name a deck, and the request made
// of one.
#include "api/file_records.h"
#include "google/targets/commit.h"

namespace pelnor::google::targets {

// Whether the body names a Google Slides deck: a non-blank `presentation_url`, or a
// `preview_ref` (without one, the first chart reference) that starts with "gslides:".
bool file_commit_targets_gslides(const api::FileCommitBody& body);

// What the Slides commit is given for a body: a non-blank `presentation_url` as the target, else
// `preview_ref` (none without it: the commit then takes the deck of the first chart reference),
// the chart references, the edits and the dry-run flag.
GslidesCommitRequest file_commit_gslides_request(api::FileCommitBody body);

}  // namespace pelnor::google::targets
