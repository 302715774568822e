#pragma once
// The state of the browser-extension and PowerPoint bridge that AppState carries, and the title
// rule that turns a chart window's title into its document name. The bridge fills the record's
// maps and flags; here it is created with its identity and start time.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/sync.h"

namespace pelnor::windows {

struct BridgeState {
  // A new UUID per Hub process, so peers can tell a restarted Hub from the one they knew.
  std::string hub_epoch;
  // Milliseconds since 1970 when the record was made; 0 when the clock is earlier.
  std::int64_t started_ms = 0;
  base::Guarded<std::string> bridge_token{"bridge token"};
};

BridgeState bridge_state_new(base::Clock& clock = base::real_clock());

// The document part of a window title: blanks, a leading bullet mark (U+2022) and the blanks
// after it removed, then everything from the first " – " on; "Untitled chart" when nothing is
// left or what is left reads "untitled" in any ASCII case.
std::string chart_title_from_window_title(std::string_view title);

}  // namespace pelnor::windows
