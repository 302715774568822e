// The readers of `workspaces.json` and `recent-presentations.json`: any bytes give a record or
// one message, and what was read writes and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "projects/recent_files.h"
#include "projects/workspaces.h"

using namespace pelnor::projects;

FUZZ_TARGET(workspaces_fuzz) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto index = pelnor::projects::workspaces_from_text(text)) {
    const std::string written = pelnor::projects::workspaces_to_text(*index);
    auto again = pelnor::projects::workspaces_from_text(written);
    if (!again || pelnor::projects::workspaces_to_text(*again) != written) std::abort();
  }
  if (auto entries = pelnor::projects::recent_entries_from_text(text)) {
    const std::string written = pelnor::projects::recent_entries_to_text(*entries);
    auto again = pelnor::projects::recent_entries_from_text(written);
    if (!again || pelnor::projects::recent_entries_to_text(*again) != written) std::abort();
  }
  return 0;
}
