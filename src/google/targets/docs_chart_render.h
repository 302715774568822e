#pragma once
// Chart pictures for Google Docs: a chart goes into a document as an inline PNG that carries its
// chart data. A render opens a hidden chart renderer window with the chart at its placed size,
// runs the edit's chart operations one by one, checks the layout, renders the PNG and always
// closes the window. Renders run one at a time (their own lock, taken inside a Docs commit).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/async.h"
#include "base/json.h"
#include "base/result.h"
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

// The render in a hidden renderer window of this Hub. Failures: the renderer's texts,
// "ops[<n>] has no op", "ops[<n>] <op>: <why>".
base::Task<base::Result<DocsRenderResult>> gdocs_render_chart(platform::AppHandle app, DocsRenderRequest request);

// The renderer above bound to an application.
DocsChartRenderer gdocs_window_renderer(platform::AppHandle app);

}  // namespace pelnor::google::targets
