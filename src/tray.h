#pragma once
// The tray icon "hub-background". This first form shows the icon with the product's name;
// its menu and status items come with the tray and menus.
#include "base/result.h"
#include "platform/shell/app.h"

namespace pelnor {

inline constexpr const char* kTrayId = "hub-background";

base::Status tray_build(const platform::AppHandle& app);

}  // namespace pelnor
