#pragma once
// The note a chart tool adds after changing a chart that is not saved yet.
#include <string>
#include <string_view>

namespace pelnor::mcp::tools {

// A chart in a presentation file or a Google Slides deck: "note: not written to the
// presentation yet (...)"; every other chart: "note: not saved to disk (use save_chart to
// persist)".
std::string chart_unsaved_note(std::string_view chart_ref);

}  // namespace pelnor::mcp::tools
