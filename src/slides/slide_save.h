#pragma once
// Saving what a page's embedded editor produced: the new file as the raw body, the Recent-files
// entry it belongs to in "x-preview-ref" and an optional copy target in "x-copy-path". The saver
// of the entry's kind writes it on the blocking pool, with dated backups under the product home.
#include <map>
#include <string>

#include "base/json_fwd.h"
#include "base/result.h"
#include "documents/document_jobs.h"
#include "platform/shell/invoke.h"
#include "projects/presentations_state.h"
#include "projects/workspaces.h"

namespace pelnor::slides {

// A header value as the save reads it: only tab and 0x20..0x7E, then percent-decoded (lossy);
// none when absent, refused or empty after decoding. Header names match without ASCII case.
std::optional<std::string> save_header_value(const std::map<std::string, std::string>& headers, std::string_view name);

// A copy path that the target's saver would refuse (documents::copy_path_accepted) is dropped
// and the target is saved. Errors: "expected the presentation bytes as the request body", "missing x-preview-ref",
// "That file is no longer in Recent files.", the product home's, "save failed: <why>", and the
// saver's own texts.
base::Result<base::json::Json> save_presentation_file(const platform::InvokeBody& body,
                                                      const std::map<std::string, std::string>& headers,
                                                      const documents::DocumentServices& services,
                                                      projects::PresentationsState& state = projects::presentations_state(),
                                                      projects::WorkspaceStore& store = projects::workspace_store());

}  // namespace pelnor::slides
