#pragma once
// Putting a PowerPoint template's file on the account service: registering the template in a
// project when asked, announcing the file with its checksums, sending the bytes to the storage
// link the service hands out, and waiting until the service accepted the file. Also the texts
// the user sees for the service's refusals and for the size limit. Blocking.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "base/result.h"
#include "platform/shell/fwd.h"

namespace pelnor::templates {

struct TemplateUpload {
  std::string_view id;
  std::string_view name;   // sent only when registering
  std::string_view bytes;  // the whole file; callers keep it within kMaxTemplateFileBytes
  std::optional<std::string> project_id;  // register the template in this project first
  std::optional<uint64_t> base_version;   // the shared version the bytes were based on
  bool via_agent = false;
};

// The file record the service answers. Errors: the account service's texts, "The server sent no
// file id.", "The server sent no upload link.", "Upload failed: <why>", "Upload failed with HTTP
// <status>.", "The server could not use this file.", "409 <message>", "The server is still
// checking the file. It will show up after the next sync.", and those of writing the file.
base::Result<base::json::Json> pptx_template_upload(const platform::AppHandle& app, const TemplateUpload& upload);

// {"sha256", "size", "content_md5", "base_version" (only when given and not 0)}.
base::json::Json template_upload_checksums(std::string_view bytes, std::optional<uint64_t> base_version);

// "A template can be at most 100 MB." [" This one is <n> MB."] " Compress its pictures in
// PowerPoint (File, Compress Pictures) and try again." (n rounded up).
std::string template_size_limit_error(std::optional<uint64_t> size);

// The text the user sees for a failed upload.
std::string pptx_template_upload_error(std::string_view error);

}  // namespace pelnor::templates
