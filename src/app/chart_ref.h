#pragma once
// Chart references: the text that names one chart wherever it lives. The prefix gives the
// kind; the rest is handed to the kind's owner (window label, session id, file or deck path).
#include <array>
#include <string>
#include <string_view>

namespace pelnor::app {

// The order is part of the interface: the tool table lists allowed kinds by these numbers.
enum class ChartRefKind : int {
  hub = 0,        // a chart window label; the rest is the whole reference
  ce = 1,         // "ce:" + browser-extension session id
  pptx = 2,       // "pptx:" + PowerPoint add-in session id
  pptx_file = 3,  // "pptx-file:" + file id / slide id / shape id
  gslides = 4,    // "gslides:" + presentation id / slide id / image id
};

inline constexpr std::array<ChartRefKind, 5> kAllChartRefKinds = {
    ChartRefKind::hub, ChartRefKind::ce, ChartRefKind::pptx, ChartRefKind::pptx_file, ChartRefKind::gslides};

// The kind's name as printed to users and assistants: "hub", "ce", "pptx", "pptx_file", "gslides".
std::string_view chart_ref_kind_name(ChartRefKind kind);

struct ClassifiedChartRef {
  ChartRefKind kind;
  std::string rest;  // the text after the prefix (not trimmed again, may be empty)
};

// Trims Unicode white space around the reference and tells the kinds apart by their exact,
// case-sensitive prefix; everything else (the empty text and "gdocs:" references included)
// is a hub window label. Never fails.
ClassifiedChartRef chart_ref_classify(std::string_view reference);

// What a tool needs of the host of its chart. The order is part of the interface, like the kinds'.
enum class ChartCapability : int {
  read_chart,
  write_chart,
  render,
  export_png,
  export_svg,
  native_dialog,
  browser_bridge,
  presentation_access,
};
std::string_view chart_capability_name(ChartCapability capability);

// The error text of a tool called on a chart whose host cannot serve it, as compact JSON:
// {"error":{"capability":..,"code":"halvestrom.capability_unavailable","head":..,"tool":..}}.
// The local API defines it and the tool layer puts it into its messages; it lives here, below
// both, so that there is one.
std::string mcp_capability_error(std::string_view tool, ChartRefKind head, ChartCapability capability);

}  // namespace pelnor::app
