/*
 * Fills one tray configuration with the id, a copy of the default icon's pixels and the tooltip,
 * then moves it to the shell.
 */
#include "tray.h"

#include "app_config.h"

namespace pelnor {

base::Status tray_build(const platform::AppHandle& app) {
  platform::TrayIconConfig config;
  config.id = kTrayId;
  const WindowIcon& icon = default_window_icon();
  config.icon = platform::Image{kIconSize, kIconSize, platform::Bytes(icon.begin(), icon.end())};
  config.tooltip = std::string(kProductName);
  return app.add_tray(std::move(config));
}

}  // namespace pelnor
