#pragma once
// Reading a Google Docs document from Google: the whole document in one request.
#include <string_view>

#include "google/google_access.h"
#include "google/targets/docs_read.h"

namespace pelnor::google::targets {

// Marks the id as a document for token requests, GETs the whole document (no field selection,
// the id percent-encoded as one path segment) and builds its structure. Blocking.
GoogleResult<GDocsDocument> gdocs_get_document(const GoogleCall& call, std::string_view document_id);

}  // namespace pelnor::google::targets
