#pragma once
// The chart edits of one update_presentation call on a .pptx file or a Google Slides deck: each
// loads new chart data and runs its chart operations on the chart as the Hub holds it, then
// checks the chart. A failed edit leaves its chart as the presentation holds it: a chart opened
// for this edit alone is closed, and one that already held unwritten changes from earlier calls
// gets its earlier document loaded back, so that only this edit's changes are undone.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/async.h"
#include "base/json.h"
#include "mcp/hub_client.h"

namespace pelnor::mcp::tools {

// Which charts hold changes that are not written to their file or deck yet, as the Hub listed
// its open file and deck sessions. When the list could not be read every chart counts.
struct UnwrittenCharts {
  bool all = false;
  std::set<std::string> refs;
  bool holds(const std::string& chart_ref) const { return all || refs.contains(chart_ref); }
};

// GET /mcp/file/sessions once: the "chart_ref" of every entry of "sessions" and of
// "google_slides"."sessions" whose "unwritten_changes" is true.
base::Task<UnwrittenCharts> unwritten_file_charts(HubClient& hub, std::uint16_t port);

// What the chart edits of one call share and leave behind.
struct ChartEditRun {
  bool google_slides = false;       // the call's target is a Google Slides deck
  bool check = true;                // run check_chart after each successful edit
  UnwrittenCharts unwritten;
  std::vector<std::string> edited;  // references whose edit succeeded, in that order
  std::size_t failures = 0;
  std::vector<std::string> report;  // the lines of every chart edit
};

// One chart edit (an element with "chart_ref") at position `index` of "edits". Adds its lines
// to run.report; a failure never ends the call.
base::Task<void> run_chart_edit(HubClient& hub, std::uint16_t port, const base::json::Json& edit, std::size_t index,
                                ChartEditRun& run);

}  // namespace pelnor::mcp::tools
