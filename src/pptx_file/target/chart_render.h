#pragma once
// What the file target asks of a hidden chart renderer window: one chart operation, the warm-up
// after opening, a PNG render at the size the chart is placed at, and the layout check. The
// pictures go to the Hub's private temporary folder (mode 0700, never the shared one: they hold
// the whole chart data) under names the Hub picks, and only those files are read and deleted.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "api/chart_ops.h"
#include "base/async.h"
#include "base/json_fwd.h"
#include "base/result.h"
#include "base/clock.h"
#include "platform/shell/fwd.h"
#include "pptx_file/chart_read.h"

namespace pelnor::pptx_file::target {

struct RenderedChart {
  std::string png;
  std::uint32_t width = 0;   // as the window reported it, 0 when it did not
  std::uint32_t height = 0;
};

inline constexpr std::uint64_t kWarmUpReadyMs = 30000;

// $XDG_RUNTIME_DIR/pelnor, else "tmp" in the app data folder; made with mode 0700 when missing.
// Error: "could not make the temporary folder <path>: <why>".
base::Result<std::filesystem::path> render_temp_folder();
// <folder>/<prefix><uuid>.png in the private temporary folder.
base::Result<std::filesystem::path> render_temp_file(std::string_view prefix);

// A dry run's preview pictures are handed to the assistant, which may read them a while after
// the reply: each is kept for a day, then removed by the sweep at the Hub's start or at a
// later dry run. Every other temporary of the folder is removed when its use ends; one that a
// stopped Hub left is removed by the sweep once it is an hour old (another Hub on this
// machine may share the folder).
inline constexpr std::chrono::hours kDryRunPreviewKept{24};
inline constexpr std::string_view kDryRunPreviewPrefix = "halvestrom-dry-run-";
// A new dry-run preview file's path; sweeps the folder first, at most once a minute.
base::Result<std::filesystem::path> dry_run_preview_file(base::Clock& clock);
// Removes the previews older than a day and the other temporaries older than an hour, by their
// modification time against `clock`'s wall time. Gives how many files it removed.
std::size_t render_temp_sweep(base::Clock& clock);

// One chart operation in the window: the report's details (an empty object when it has none).
// A report with ok false is (500, its error or "chart op failed"); delivery errors as they come.
base::Task<api::ApiResult<base::json::Json>> mcp_chart_op_run(platform::AppHandle app, std::string label,
                                                              std::string op, base::json::Json args);

// floor(clamp(1600 / width, 0.25, 4) * 100) / 100; 4 for a width of 0 or less.
double chart_render_scale(double width);

// Waits for the window (30 s: "the chart renderer did not start (<why>)" with the wait's status),
// then exports once to a file that is deleted again; the export's outcome does not matter.
base::Task<api::ApiResult<void>> chart_renderer_warm_up(platform::AppHandle app, std::string label);

// Renders the window's chart at the placed size of `frame` (dimensions only when the canvas is
// more than 1 px off it). Failures: the export's, (500, "could not read the render: <why>"),
// (500, "could not read the render: the chart window wrote another file").
base::Task<api::ApiResult<RenderedChart>> pptx_file_render_chart(platform::AppHandle app, std::string label,
                                                                 std::optional<EmuFrame> frame);

// The layout-check answer of a check_chart result: none unless its "ok" is the boolean false;
// else {"found": "2 clipped, 1 unreadable" or "empty plot", "ok": false, "labels"?, "illegalBreaks"?}, where
// "labels" says how the data labels differ from what was asked.
std::optional<base::json::Json> layout_check_answer(const base::json::Json& result);
// Runs check_chart in the window; a failed operation gives none.
base::Task<std::optional<base::json::Json>> chart_layout_check(platform::AppHandle app, std::string label);

}  // namespace pelnor::pptx_file::target
