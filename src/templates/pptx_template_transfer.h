#pragma once
// Moving a shared PowerPoint template's file to and from the account service.
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "base/result.h"
#include "platform/shell/fwd.h"
#include "templates/shared_file.h"

namespace pelnor::templates {

// GET /api/document-templates/{id}/file gives "/data/download/url"; the bytes fetched from
// there must have the template's sha256. Writes nothing.
base::Result<std::string> pptx_template_download(const platform::AppHandle& app, const SharedPptxTemplate& shared);

// POST /api/document-templates/{id}/file with the name, the bytes (base64), their sha256 and
// the version this computer last saw. Answers the service's record of the stored file, whose
// "version" is the new file version; a stale version is refused with a text beginning "409".
base::Result<base::json::Json> pptx_template_upload(const platform::AppHandle& app, std::string_view id,
                                                    std::string_view name, std::string_view bytes,
                                                    std::optional<uint64_t> version);

// A local edit that lost to a newer shared file: the local bytes are kept beside the template
// as "{id}.unsynced-{seconds}.pptx", the shared file replaces the template's file, the template
// is recorded with that copy and "pptx-template-conflict" {id, name, unsynced_copy} is sent.
base::Status pptx_template_conflict_keep_copy(const platform::AppHandle& app, const SharedPptxTemplate& shared,
                                              std::string_view local_bytes);

}  // namespace pelnor::templates
