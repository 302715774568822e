// Fuzzes the reader of the changed slides in a write report.
// Checks: nothing crashes; a report without the line gives no slides.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "mcp/catalogue/chart_listing.h"

FUZZ_TARGET(tool_slides_changed_text_fuzz) {
  const std::string_view report(reinterpret_cast<const char*>(data), size);
  const auto slides = pelnor::mcp::catalogue::tool_slides_changed_text(report);
  if (!slides.empty() && report.find("slides_changed: [") == std::string_view::npos) std::abort();
  return 0;
}
