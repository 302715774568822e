#pragma once
// Bodies of the page commands about access to a Google file and about Google Docs previews.
// Blocking: the command layer runs them as tasks.
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "base/result.h"
#include "platform/shell/app.h"

namespace pelnor::google {

// Whether the Hub has been given the file: one token attempt, no prompt; every failure is false.
bool gslides_check_grant(const platform::AppHandle& app, std::string_view presentation_id);

// True when already granted; otherwise opens the picker or reconnect page and gives false.
base::Result<bool> gslides_open_grant_page(const platform::AppHandle& app, std::string_view presentation_id);

// The document as HTML, exported by Drive (sent once).
base::Result<std::string> gdocs_preview_html(const platform::AppHandle& app, std::string_view preview_ref);

// {"title", "document_url", "revision_id"} of the document.
base::Result<base::json::Json> gdocs_preview_doc(const platform::AppHandle& app, std::string_view preview_ref);

}  // namespace pelnor::google
