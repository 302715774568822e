#pragma once
// The control panel's first size and place, from the primary display's work area.
#include <optional>

#include "platform/shell/app.h"

namespace pelnor::windows {

// Logical pixels.
struct ControlPanelGeometry {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const ControlPanelGeometry&) const = default;
};

// 1180 / 1512 of the work area's width, kept within 960 to 1400 but never wider than the area;
// the area's full height (at least 560); centred horizontally at the area's top. A scale below 1
// counts as 1. Without a display: 1180 x 900 at (80, 40).
ControlPanelGeometry control_panel_geometry(const std::optional<platform::Monitor>& primary);

// The monitor that holds the screen origin, else the one the desktop calls primary.
std::optional<platform::Monitor> control_panel_display(const platform::AppHandle& app);

}  // namespace pelnor::windows
