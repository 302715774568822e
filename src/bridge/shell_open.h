#pragma once
// Opening a link or a file with the desktop's default program, as the add-in's commands do.
#include <string_view>

namespace pelnor::bridge {

// A target that names a scheme before any "/" (as in "ms-powerpoint:...") is opened as a link,
// anything else as a file, through the process-wide opener (an argument vector, never a shell
// string); whether it started.
bool shell_open_target(std::string_view target);

}  // namespace pelnor::bridge
