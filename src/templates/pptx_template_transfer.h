#pragma once
// Bringing a shared PowerPoint template's file down from the account service, and settling a
// conflict between the user's change and a colleague's by keeping the user's file aside.
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/shell/fwd.h"
#include "templates/shared_file.h"

namespace pelnor::templates {

// GET /api/document-templates/<id>/file gives "/data/download/url"; the bytes fetched from that
// link (at most 100 MB) must have the entry's sha256. Writes nothing. Errors: the request's
// texts, "The server sent no download link.", "Download failed: <why>", "Download failed with
// HTTP <status>.", "The downloaded file does not match its checksum.".
base::Result<std::string> pptx_template_download(const platform::AppHandle& app, const SharedPptxTemplate& shared);

// A local edit that lost to a newer shared file: the local bytes are kept beside the template
// as "<id>.unsynced-<seconds>.pptx", the shared file replaces the template's file, the template
// is recorded with that copy and "pptx-template-conflict" {id, name, unsynced_copy} is sent.
// A failed download changes nothing.
base::Status pptx_template_conflict_keep_copy(const platform::AppHandle& app, const SharedPptxTemplate& shared,
                                              std::string_view local_bytes);

}  // namespace pelnor::templates
