#pragma once
// Writing a new presentation from a saved PowerPoint template or the built-in Blank.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "base/result.h"
#include "platform/shell/fwd.h"

namespace pelnor::templates {

// `path` must be absolute, end in .pptx, not be a folder and, unless `overwrite`, not exist.
// No template means the built-in Blank; otherwise the name of a saved PowerPoint template
// (ASCII case ignored) or its id. Writes the file (missing folders created), adds it to Recent
// files (through `add_to_recent`, given the canonical path) and answers {"file_path": canonical
// path, "slides", "template": the template's name}.
using RecentAdd = std::function<void(const std::string& file_path)>;
base::Result<base::json::Json> pptx_template_resolve(const platform::AppHandle& app,
                                                     const std::optional<std::string>& template_text,
                                                     std::string_view path, bool overwrite,
                                                     const RecentAdd& add_to_recent);

}  // namespace pelnor::templates
