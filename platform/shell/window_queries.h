#pragma once
// Questions about a window beside those of Window, and the desktop's pace in answering one of
// them: the fullscreen state, which a desktop may refuse to tell (fault "is_fullscreen") and
// reports only once a change has finished, and the client area's position. Windows that are gone
// fail with "window not found: <label>".
#include <string_view>

#include "base/result.h"
#include "platform/shell/app.h"

namespace pelnor::platform {

base::Result<bool> window_is_fullscreen(const AppHandle& app, std::string_view label);
// The top-left corner of the client area; the headless desktop draws no frame, so it is the
// window's own corner.
base::Result<LogicalPosition> window_inner_position(const AppHandle& app, std::string_view label);

// Scripts a desktop that takes time to enter or leave fullscreen: once a window's fullscreen
// state has changed, the next `questions` calls of window_is_fullscreen still give the old state
// (0, the default: the change is seen at once).
void set_fullscreen_delay(const AppHandle& app, int questions);

}  // namespace pelnor::platform
