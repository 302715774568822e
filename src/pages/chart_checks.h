#pragma once
// The page's answers about a drawing it made: check_chart counts clipped, colliding and
// unreadable text and degenerate series from the boxes the chart renderer placed; get_chart_layout
// gives the plot area, margins, axis mappings, every placed box, the overlaps between texts and
// the free space of the plot area (read from the pixels). Both are measured on the drawing at the
// document's canvas size.
#include "base/json.h"
#include "pages/chart_drawing.h"

namespace pelnor::pages {

// Text below this height (canvas pixels per line) counts as unreadable.
inline constexpr double kReadableLineHeight = 7;

// {"ok", "counts": {"clipped", "collisions", "unreadable", "degenerate", "illegalBreaks"},
//  "issues": [...], "measured": [...]}.
base::json::Json chart_check_report(const base::json::Json& document, const Drawing& drawing);

// {"canvas", "plotArea", "margins", "regions", "axes", "categoryAxis", "overlaps", "freeSpace",
//  "title", "legend", "dataLabels"}.
base::json::Json chart_layout_report(const base::json::Json& document, const Drawing& drawing);

// explain_label_placement: every label (data labels, tick labels, legend entries) with the box
// its text took and the room it was given, whether it ran out of it, and what it overlaps.
base::json::Json chart_label_report(const Drawing& drawing);

}  // namespace pelnor::pages
