#pragma once
// Whether Chrome and PowerPoint are installed and running, as the bridge status shows them.
// Each answer is kept for 2 s, so the status refresh probes at most once per period; the work
// runs outside the cache's lock. Until the install and browser checks of this platform are in
// place, the probes answer: nothing installed, nothing running, Chrome "unmanaged".
#include <functional>
#include <string>

#include "base/clock.h"

namespace pelnor::bridge {

struct ChromeStatus {
  bool extension_installed = false;
  bool running = false;
  std::string management = "unmanaged";  // "unmanaged", "managed_by_other" or "managed_by_hub"
  bool operator==(const ChromeStatus&) const = default;
};

struct PowerPointStatus {
  bool addin_installed = false;
  bool running = false;
  bool operator==(const PowerPointStatus&) const = default;
};

ChromeStatus detect_chrome(base::Clock& clock);
PowerPointStatus powerpoint_detect(base::Clock& clock);

// Replaces the probes (a null one restores the built-in answer) and forgets the kept answers.
void detection_probes_set(std::function<ChromeStatus()> chrome, std::function<PowerPointStatus()> powerpoint);

}  // namespace pelnor::bridge
