#pragma once
// Bringing a connected PowerPoint presentation forward by opening its file again.
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace pelnor::bridge {

// The file path a presentation id names: after "file://" the rest, percent-decoded (a "%" not
// followed by two hexadecimal digits stays) and read as UTF-8 lossily; an id that starts with
// "/" or whose second character is ":" as it stands; nothing otherwise. The id is trimmed first.
std::optional<std::string> powerpoint_presentation_path(std::string_view presentation_id);

// Opens the presentation's file with the desktop's default program. Only an existing regular
// file (links followed) with a PowerPoint extension (pptx, pptm, ppt, potx, potm, ppsx, ppsm,
// pps; any ASCII case) is opened: the id comes from the add-in, and opening any other file could
// run it. Every failure is "Could not bring that PowerPoint window forward.".
base::Status focus_powerpoint_presentation(std::string_view title, const std::optional<std::string>& presentation_id);

}  // namespace pelnor::bridge
