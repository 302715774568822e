#pragma once
// Whether Chrome runs, whether the product's extension is in one of its profiles, and who
// controls its extension policy; the answer is kept for 2 s. It never fails: what cannot be read
// counts as not found.
#include <filesystem>
#include <vector>

#include "base/clock.h"
#include "bridge/chrome_policy.h"
#include "bridge/probe_cache.h"

namespace pelnor::bridge {

struct ChromeStatus {
  bool extension_installed = false;
  bool running = false;
  ChromeManagement management = ChromeManagement::unmanaged;
  bool operator==(const ChromeStatus&) const = default;
};

// Chrome's user-data folders, in order: "ce-chrome" in the product home (left out when there is
// none), then $XDG_CONFIG_HOME/google-chrome, by default ~/.config/google-chrome (left out when
// neither is known).
std::vector<std::filesystem::path> chrome_user_data_dirs();

// The answer, reused while fewer than 2 s old; the work runs outside the cache's lock.
ChromeStatus detect_chrome(base::Clock& clock);

ProbeCache<ChromeStatus>& chrome_detection_cache();

}  // namespace pelnor::bridge
