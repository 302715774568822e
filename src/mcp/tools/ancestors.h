#pragma once
// The names of the adapter's process and its ancestors, nearest first, as the process lister
// tells them; reported once per run so that the Hub knows which AI client it serves.
#include <string>

#include "base/clock.h"

namespace pelnor::mcp::tools {

// Up to eight names joined by single blanks; the empty text when nothing could be learned.
// Each run of the lister is bounded to two seconds on `clock`; a run that outlives it is
// killed, reaped and counts as one that printed nothing.
std::string mcp_client_parent_process(base::Clock& clock);
std::string mcp_client_parent_process();

// Test seam: the lister's path in place of /bin/ps (nothing restores it).
void mcp_set_ps_path_for_tests(std::string path);

}  // namespace pelnor::mcp::tools
