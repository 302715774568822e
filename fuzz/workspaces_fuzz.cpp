// The readers of `workspaces.json` and `recent-presentations.json`: any bytes give a record or
// one message, and what was read writes and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "projects/recent_files.h"
#include "projects/workspaces.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto index = pelnor::workspaces_from_text(text)) {
    const std::string written = pelnor::workspaces_to_text(*index);
    auto again = pelnor::workspaces_from_text(written);
    if (!again || pelnor::workspaces_to_text(*again) != written) std::abort();
  }
  if (auto entries = pelnor::recent_entries_from_text(text)) {
    const std::string written = pelnor::recent_entries_to_text(*entries);
    auto again = pelnor::recent_entries_from_text(written);
    if (!again || pelnor::recent_entries_to_text(*again) != written) std::abort();
  }
  return 0;
}
