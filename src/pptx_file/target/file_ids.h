#pragma once
// A .pptx on disk as a target: its file id (the same short id Recent files give it), the
// process-wide registry from ids to paths, and the resolution of a call's target from its
// file_path or preview_ref.
#include <optional>
#include <string>
#include <string_view>

#include "api/chart_ops.h"

namespace pelnor::pptx_file::target {

struct FileTarget {
  std::string file_id;
  std::string path;  // canonical
  bool operator==(const FileTarget&) const = default;
};

// The first 5 bytes of the SHA-256 of the path's text, as 10 lower-case hex digits.
std::string pptx_file_id(std::string_view canonical_path);

// The registry first, then a Recent-files entry of that id naming a .pptx (which is then
// registered). Failure: (404, "No presentation with id <id> is known to Hub. Call list_charts
// with file_path to read the deck first.").
api::ApiResult<std::string> pptx_file_path_for_id(std::string_view file_id);

// A file_path that is not blank wins: the previews' path check (400 with its message), then the
// id of the canonical path, registered. Else a preview_ref that is not blank (an optional
// "pptx-file:", the text up to its first "/"). Neither: (400, "Pass file_path (an absolute path
// to a .pptx) or preview_ref.").
api::ApiResult<FileTarget> pptx_file_resolve_target(const std::optional<std::string>& file_path,
                                                    const std::optional<std::string>& preview_ref);

}  // namespace pelnor::pptx_file::target
