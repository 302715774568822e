#pragma once
// The capability of the Hub's pages: which platform commands ("plugin:<family>|<command>") the
// shell admits, for the Hub's own pages in the windows "main", "presenter" and those whose labels
// begin with "chart-" or "popover-". Everything else is refused by the shell's admission test.
#include <array>
#include <string_view>

#include "platform/shell/invoke.h"

namespace pelnor::app {

inline constexpr std::array<std::string_view, 4> kCapabilityWindows = {"chart-*", "main", "popover-*", "presenter"};

// The one table of this build (118 commands in 13 families), built on first use.
const platform::PermissionTable& permission_table();

}  // namespace pelnor::app
