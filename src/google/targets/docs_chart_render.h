#pragma once
// Chart pictures for Google Docs: a chart goes into a document as an inline PNG that carries its
// chart data. A render opens a hidden chart renderer window with the chart at its placed size,
// runs the edit's chart operations one by one, checks the layout, renders the PNG and always
// closes the window. Renders run one at a time (their own lock, taken inside a Docs commit).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/async.h"
#include "base/json.h"
#include "base/result.h"
#include "google/targets/docs_read.h"
#include "platform/shell/fwd.h"

namespace pelnor::google::targets {

struct DocsRenderRequest {
  base::json::Json chart_data;                // the chart's chart data document
  std::vector<base::json::Json> operations;  // {op, args}; empty for insert_chart
  std::int64_t width_emu = 0;                 // the placed size
  std::int64_t height_emu = 0;
};

struct DocsRenderResult {
  std::string png;
  std::vector<std::string> notes;                // "<op>: applied" per operation
  std::optional<base::json::Json> layout_problems;  // the layout check's object when it found any
};

// Renders one chart picture; the failure text is the edit's error.
using DocsChartRenderer = std::function<base::Task<base::Result<DocsRenderResult>>(DocsRenderRequest)>;

// Points to EMU, rounded half away from zero; not a number gives 0, beyond the range saturates.
std::int64_t docs_points_to_emu(double points);

// The canvas height / width clamped to 0.2..2.0; 0.6 without a usable canvas.
double chart_aspect_ratio(const base::json::Json& chart_data);

// The placed size of an insert_chart in points: width_pt, else the content width capped at 468,
// clamped to 36..1200; height_pt, else the aspect ratio times the width, clamped to 36..1600.
std::pair<double, double> gdocs_chart_size_pt(const base::json::Json& edit, const GDocsDocument& document,
                                              const base::json::Json& chart_data);

// The render in a hidden renderer window of this Hub. Failures: the renderer's texts,
// "ops[<n>] has no op", "ops[<n>] <op>: <why>".
base::Task<base::Result<DocsRenderResult>> gdocs_render_chart(platform::AppHandle app, DocsRenderRequest request);

// The renderer above bound to an application.
DocsChartRenderer gdocs_window_renderer(platform::AppHandle app);

}  // namespace pelnor::google::targets
