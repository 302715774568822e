#pragma once
// The files a chart window drags out: the chart picture and the drag cursor's preview, written
// into a new private folder under the system's temporary folder, which the Hub never deletes.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace pelnor::commands {

struct DragExportFiles {
  std::string file_path;  // the chart picture
  std::string icon_path;  // "drag-preview.png"
};

// The name the dragged file gets: the last part of `file_name` read as a path (split on "/" and
// "\", empty and "." parts dropped) when it ends in ".png" in any ASCII case; "chart.png" for no
// name, a blank one, one ending in "..", or any other ending.
std::string drag_file_name(std::optional<std::string_view> file_name);

// Decodes a picture argument: trimmed, an exact "data:image/png;base64," prefix dropped, then
// strict base64. Error: "invalid png base64: <reason>".
base::Result<std::string> drag_png_bytes(std::string_view text);

// Writes the chart picture (`png_base64`) and its preview (`icon_png_base64`, or the chart
// itself when it is absent or empty) into "halvestrom-drag-<uuid>" in `temp_root` (mode 0700),
// both files created new. Errors: "png payload is empty", "invalid png base64: <reason>",
// "failed to create temp dir: <reason>", "failed to write drag png: <reason>",
// "failed to write drag icon: <reason>".
base::Result<DragExportFiles> prepare_drag_export_files(std::string_view png_base64,
                                                        std::optional<std::string_view> file_name,
                                                        std::optional<std::string_view> icon_png_base64,
                                                        const std::filesystem::path& temp_root);

}  // namespace pelnor::commands
