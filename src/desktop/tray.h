#pragma once
// The tray icon "hub-background": its menu with the agent-readiness line, the theme-following
// glyph and the click rules (left release opens the control panel, right click shows the menu).
#include <cstdint>
#include <span>
#include <string_view>

#include "base/result.h"
#include "platform/shell/fwd.h"

namespace pelnor::desktop {

inline constexpr const char* kTrayId = "hub-background";
inline constexpr const char* kTrayStatusItemId = "tray_agent_status";

// Builds the tray once at start-up, stores its handles in LifecycleState, records the theme and
// starts the status ticker. Each failing step gives its own text.
base::Status tray_build(const platform::AppHandle& app);

// The 44 x 44 tray glyph as RGBA; with `invert`, red, green and blue are complemented.
base::Result<platform::Image> tray_template_icon(bool invert);
// Decodes PNG bytes to RGBA (any colour type, 8 bits a channel out).
base::Result<platform::Image> png_decode_rgba(std::span<const std::uint8_t> png);

// The 32 x 32 readiness dot: green when ready, red when not, a disc fading out between 4.5 and
// 5.5 pixels from the centre.
platform::Image agent_status_dot(bool ready);

// The desktop's theme: true for light.
bool system_uses_light_theme(const platform::AppHandle& app);

// Sets the status line's text and dot.
base::Status tray_set_status_item(const platform::AppHandle& app, std::string_view tray_id,
                                  std::string_view item_id, bool ready);

// A right press swallows the next left release; any other left release refreshes the hub
// status and opens the control panel.
void tray_icon_event_handler(const platform::AppHandle& app, const platform::TrayEvent& event);

}  // namespace pelnor::desktop
