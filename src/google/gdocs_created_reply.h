#pragma once
// The reply that describes a Google Docs document the Hub has just created or copied: what the
// creation routes and commands hand back, so a caller can open, preview and edit it.
#include <string_view>

#include "base/json_fwd.h"

namespace pelnor::google {

// {"document_url": the document's editor address, "preview_ref": "gdocs:<id>", "title": the
// given title, "kind": "google_docs"}. Never fails.
base::json::Json gdocs_created_document_reply(std::string_view document_id, std::string_view title);

}  // namespace pelnor::google
