#pragma once
// The sharing sync's PowerPoint step: each PowerPoint template that a sharing space lists is
// brought into agreement with its file here by comparing three checksums (the local file, the
// file as of the last sync, the shared file): download, upload, refresh, conflict or nothing.
// Shared templates that no space lists any more are then removed with their files. Nothing
// here fails the run: failures are lines on standard error.
#include "base/json_fwd.h"
#include "platform/shell/fwd.h"

namespace pelnor::templates {

// `spaces`: the "data" array of GET /api/document-templates.
void pptx_templates_sync_step(const platform::AppHandle& app, const base::json::Json& spaces);

}  // namespace pelnor::templates
