#pragma once
// Single reads of one Google resource for the Hub window's commands, each run in the call mode
// its caller chooses (a user who waits, or muted background work). Each answers Google's JSON
// unchanged, or the Google error for the caller to word. Blocking: run on a worker.
#include <string_view>

#include "base/json_fwd.h"
#include "google/google_access.h"

namespace pelnor::google::targets {

// {"documentId", "title", "revisionId"} of a document.
GoogleResult<base::json::Json> gdocs_get_document_scoped(const GoogleCall& call, std::string_view document_id);
// Where a file lives in Drive: {"driveId", "ownedByMe", "owners": [{"displayName"}]}, as given.
GoogleResult<base::json::Json> drive_file_info_scoped(const GoogleCall& call, std::string_view file_id);
// The font families of the masters' placeholder text.
GoogleResult<base::json::Json> gslides_get_master_fonts(const GoogleCall& call, std::string_view presentation_id);
// The masters' colour schemes.
GoogleResult<base::json::Json> gslides_get_color_scheme(const GoogleCall& call, std::string_view presentation_id);
// The whole presentation.
GoogleResult<base::json::Json> gslides_get_presentation_scoped(const GoogleCall& call,
                                                               std::string_view presentation_id);

}  // namespace pelnor::google::targets
