#pragma once
// Saving and exporting the pictures a chart window renders: PNG pictures that carry their chart
// document (checked, never re-encoded), SVG texts, and new names in the exports folder. Files are
// replaced atomically, so a failed write never leaves a chart half written.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/shell/app.h"

namespace pelnor::windows {

struct AppState;

// Puts a saved path first in Recent files.
using RecentTouch = std::function<void(const std::string& path)>;

// The bytes of a picture text: trimmed, everything up to its first "base64," dropped, then
// strict standard base64. Error: "invalid png base64: <reason>".
base::Result<std::string> chart_png_decode_text(std::string_view picture_text);
// `path` unchanged when its extension is `extension` in any ASCII case, else with ".<extension>"
// appended to the whole text.
std::string with_extension(std::string_view path, std::string_view extension);

// Checks that the picture carries a chart and writes it to `target` (".png" added when needed);
// the path written, as text. Errors: "invalid png base64: ...", the chart picture's reading
// texts, "png is missing Halvestrom data (prIv chunk)", "failed to write png: <OS text>".
base::Result<std::string> write_chart_png(std::string_view picture_text, std::string_view target);

// Saves to `file_path` (trimmed) or, when it is absent or blank, to a file chosen in the save
// dialog; nothing when the dialog was cancelled. Records the save for an assistant waiting on
// the window and touches Recent files. Error: write_chart_png's, "failed to lock pending mcp
// requests" (the file is written by then).
base::Result<std::optional<std::string>> save_chart(const platform::AppHandle& app, AppState& state,
                                                    const std::string& label, std::string_view picture_text,
                                                    std::optional<std::string> file_path,
                                                    const RecentTouch& touch_recent);
base::Result<std::optional<std::string>> save_chart_as(const platform::AppHandle& app, AppState& state,
                                                       const std::string& label, std::string_view picture_text,
                                                       const RecentTouch& touch_recent);
// Writes to `file_path` (trimmed) or a new "chart-export-" name; the window's state is untouched.
base::Result<std::string> export_chart_png(std::string_view picture_text, std::optional<std::string> file_path);
// The SVG text as it stands. Error: "failed to write svg export: <OS text>".
base::Result<std::string> export_chart_svg(std::string_view svg_text, std::optional<std::string> file_path);
// The chart of a picture picked in the open dialog, {"chartData","filePath"}; nothing when the
// dialog was cancelled or the picture holds no chart.
base::Result<std::optional<base::json::Json>> open_chart_file(const platform::AppHandle& app);

// New paths in the exports folder of the product home: "chart-save-<stamp>.png" and
// "chart-export-<stamp>.<extension>", the stamp "%Y%m%d-%H%M%S-%3f" in UTC. A name is never
// handed out twice in a process nor over an existing file ("-2", "-3" before the extension).
// Errors: the home folder's, "failed to create export directory: <OS text>".
base::Result<std::string> chart_save_path_new();
base::Result<std::string> chart_export_path_new(std::string_view extension);

}  // namespace pelnor::windows
