#pragma once
// The page's answers about a drawing it made, measured on the boxes of everything the picture
// shows (the renderer's and the page's own, chart_drawing.h) and on its pixels:
//   check_chart: counts of clipped text (cut by the canvas, or larger than its room and running
//   over the plot) and legend entries left out, of colliding and unreadable text (too small, or
//   with characters drawn as empty boxes), and of degenerate series (no values, or nothing of
//   them in the picture), of data labels that do not show the parts asked for (chart_label_parts.h),
//   of misread numbers (value-axis ticks of different values written alike, data labels that read
//   as another number than their value), at most a dozen issue groups (the worst first, each naming its first
//   case), what was not measured, how the category labels fell back from the fit asked for and
//   how many were left out for want of room, and the largest free rectangle of the plot; a few
//   kilobytes whatever the chart. Texts are judged on their ink, and colliding pairs are counted
//   up to a bound for each pair of the kinds of box involved.
//   get_chart_layout: the geometry its tool description names (canvas, plot area, margins, axis
//   mappings, regions with stable ids and pixel and normalised boxes, overlaps, free space with
//   an occupancy grid), the legend entries left out, data marks and data labels when asked;
//   within its budget of bytes on the wire, summarising what would not fit and saying so.
// Both are measured on the drawing at the document's canvas size. Each takes the document's record
// (chart_record.h), or the document, which it reads.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "base/json.h"
#include "base/result.h"
#include "pages/chart_drawing.h"

namespace pelnor::pages {

// Text below this height (canvas pixels per line) counts as unreadable.
inline constexpr double kReadableLineHeight = 7;
// A pie or donut slice narrower than this along the rim (canvas pixels) counts as unreadable.
inline constexpr double kReadableSliceArc = 2;
// The most issue groups check_chart lists, and the most bytes its answer takes when written
// with indentation (as the MCP adapter writes it).
inline constexpr std::size_t kCheckIssueGroups = 12;
inline constexpr std::size_t kCheckReportBytes = 3800;
// The most bytes a get_chart_layout answer takes on the wire (its compact JSON as the text of a
// tool result, quotes and backslashes escaped, the message around it included) before it
// summarises.
inline constexpr std::size_t kLayoutReportBytes = 900 * 1024;

// {"ok", "counts": {"clipped", "collisions", "unreadable", "degenerate", "mislabelled", "misread"}, "countsNote"?,
//  "measured", "not_measured", "issues": [{"issue", "count", "summary", "regions"}], "more",
//  "categoryLabels"?, "labels"?, "largestFreeRect", "canvas"}.
base::json::Json chart_check_report(const ChartRecord& document, const Drawing& drawing);
base::json::Json chart_check_report(const base::json::Json& document, const Drawing& drawing);

// What a reply says when the category labels were not drawn as the domain axis's
// overflowStrategy asks (a fit that fell back to another, labels thinned or shortened); nothing
// when they were, when "wrap" found them fitting level and whole, when no strategy is set, or
// when the drawing does not say how they were drawn.
std::optional<std::string> category_label_fit_note(const ChartRecord& document,
                                                   const quarvelin::render::ChartLayout& layout);

struct LayoutRequest {
  bool include_segments = false;  // "seg:<col>:<series>" regions of bars and points
  bool include_labels = false;    // "label:<key>" regions of data labels
  int grid_cols = 8;              // the occupancy grid, 2..24 each way
  int grid_rows = 6;
  std::size_t byte_budget = kLayoutReportBytes;
};
// get_chart_layout's arguments (chart_ref and unknown members are ignored; numbers are bounded).
LayoutRequest layout_request_of(const base::json::Json& args);

// {"canvas", "plotArea", "margins", "axisMapping", "regions", "overlaps", "freeSpace", "counts",
//  "countsNote"?, "legendLeftOut"?: {"count", "shown", "entries"},
//  "categoryLabels"?: {"drawn", "total", "every", "shortened"}, "omitted"?, "summarised"?}.
base::json::Json chart_layout_report(const ChartRecord& document, const Drawing& drawing,
                                     const LayoutRequest& request = {});
base::json::Json chart_layout_report(const base::json::Json& document, const Drawing& drawing,
                                     const LayoutRequest& request = {});

struct LabelRequest {
  std::optional<std::string> label_id;              // one label, by its id as the list gives it
  std::optional<std::pair<double, double>> probe;  // a canvas point: which labels' boxes hold it
};
// explain_label_placement's arguments: "label_id" (a data label's id also without its "label:"),
// "probe_x" and "probe_y" (both finite numbers, else no probe); others are ignored. One of the
// two without the other is refused, naming the one missing.
base::Result<LabelRequest> label_request_of(const base::json::Json& args);

// explain_label_placement: every label (data labels, tick labels, legend entries), or the one
// asked for, with the box its text took and the room it was given, whether it ran out of it, and
// what it overlaps; for one label also the mark a data label belongs to and how labels are
// placed (at one place each: the renderer has no candidates); with a probe, the labels whose box
// holds the point. Fails, naming the id, when the chart has no label of that id.
base::Result<base::json::Json> chart_label_report(const ChartRecord& document, const Drawing& drawing,
                                                  const LabelRequest& request = {});
base::Result<base::json::Json> chart_label_report(const base::json::Json& document, const Drawing& drawing,
                                                  const LabelRequest& request = {});

}  // namespace pelnor::pages
