#pragma once
// Local PowerPoint files as the guides refer to them: the resolved form that "made from" records
// of .pptx files use, and the fingerprint of a PowerPoint template's content that a copy compares
// with to tell whether its template changed since.
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell/fwd.h"

namespace pelnor::templates {

// The path resolved by the system (links followed, made absolute), or the text unchanged when it
// cannot be resolved (a missing file, for one).
std::string path_display_canonical(std::string_view path);

// SHA-256 (64 lower-case hex digits) of the PowerPoint template's bytes; nothing when there is no
// such template or its bytes cannot be read.
std::optional<std::string> pptx_template_fingerprint(const platform::AppHandle& app, std::string_view template_id);

}  // namespace pelnor::templates
