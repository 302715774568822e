#pragma once
// New presentations from PowerPoint templates: every new .pptx is a byte-for-byte copy of a
// catalogue template (the built-in Blank when none is named) written to a path the caller chose.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "base/result.h"
#include "platform/shell/fwd.h"
#include "templates/template_store.h"

namespace pelnor::templates {

// `path` must be absolute, end in .pptx, not be a folder and, unless `overwrite`, not exist.
// No template name means Blank; otherwise the first catalogue entry whose trimmed name equals
// the trimmed text ignoring ASCII case. Writes the file (missing folders created; without
// overwrite a file that appears meanwhile is kept and the call fails), hands its path to
// `add_to_recent`, records its origin and answers {"file_path": its origin key, "slides",
// "template": the template's name}. A file at the path that Hub may not replace
// (base::file_write_refusal: read-only, immutable or append-only, another user's in a shared
// folder) is never replaced, also when its rights change while the new one is written:
// "<path> is read-only; nothing was written." with overwrite, "<path> is read-only. Choose another
// file_path." without. An overwrite that could not keep all of the old file (another name of it,
// its access list, its owner) says so in "notes", a list of texts.
using RecentAdd = std::function<void(const std::string& file_path)>;
base::Result<base::json::Json> pptx_template_resolve(const platform::AppHandle& app,
                                                     const std::optional<std::string>& template_text,
                                                     std::string_view path, bool overwrite,
                                                     const RecentAdd& add_to_recent);

// The first catalogue entry whose trimmed name equals the trimmed `name`, ASCII case ignored.
std::optional<PptxTemplate> pptx_template_find_by_name(const std::vector<PptxTemplate>& catalogue,
                                                       std::string_view name);

// The copy command: proposes "{name} {date}.pptx", asks where to save it (nothing when
// cancelled), writes it over any file there and opens it in the preview, whose error is the
// command's; otherwise the result of `pptx_template_resolve`.
base::Result<std::optional<base::json::Json>> pptx_templates_copy(const platform::AppHandle& app, std::string_view id);

}  // namespace pelnor::templates
