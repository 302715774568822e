/*
 * Turns a chart source, be it a picked file, a dropped path, raw bytes or a JSON document, into a
 * boot payload and hands that to chart_window_open, which gives back the new window's label.
 * Pictures are read first, and a window is opened only once a chart has been found in them.
 * Failures travel up as the Result's error, while a cancelled dialog or a picture without a chart
 * is an ordinary empty or false answer.
 */
#include "windows/chart_open.h"

#include "documents/chart_png.h"
#include "windows/chart_reports.h"
#include "windows/chart_windows.h"

namespace pelnor::windows {

namespace {

std::optional<std::string> pick_chart_picture(const platform::AppHandle& app) {
  platform::FileDialog dialog;
  dialog.kind = platform::DialogKind::OpenFile;
  dialog.filters = {{"Halvestrom PNG", {"png"}}};
  auto picked = app.file_dialog_blocking(std::move(dialog));
  if (!picked || picked->empty()) return std::nullopt;
  return picked->front();
}

}  // namespace

base::Result<std::optional<std::string>> open_chart_in_new_window(const platform::AppHandle& app) {
  auto path = pick_chart_picture(app);
  if (!path) return std::optional<std::string>();
  auto chart = BASE_TRY(documents::chart_png_read_file(*path));
  if (!chart) return std::optional<std::string>();
  return std::optional<std::string>(
      BASE_TRY(chart_window_open(app, chart_boot_payload_for_picture(std::move(*chart), *path))));
}

base::Result<std::string> create_chart_window(const platform::AppHandle& app, base::json::Json chart_data,
                                              std::optional<bool> use_chart_defaults) {
  return chart_window_open(app, chart_boot_payload_new(std::move(chart_data), use_chart_defaults.value_or(false)));
}

base::Result<std::string> create_new_chart_window(const platform::AppHandle& app) {
  // The null document has no canvas, so chart_window_size falls back to its default size.
  return chart_window_open(app, chart_boot_payload_new(nullptr, true));
}

base::Result<bool> open_chart_dropped_path(const platform::AppHandle& app, const std::string& path) {
  // The user dropped it, so it is read wherever it lies.
  auto chart = BASE_TRY(documents::chart_png_read_file(path));
  if (!chart) return false;
  BASE_TRY(chart_window_open(app, chart_boot_payload_for_picture(std::move(*chart), path)));
  return true;
}

base::Result<bool> open_chart_from_bytes(const platform::AppHandle& app, std::string_view bytes) {
  auto chart = BASE_TRY(documents::png_chart_data(bytes));
  if (!chart) return false;
  // Bytes come without a path, so initialFilePath is null in the payload.
  BASE_TRY(chart_window_open(app, chart_boot_payload_for_picture(std::move(*chart), std::nullopt)));
  return true;
}

std::optional<std::string> chart_open_file_dialog(const platform::AppHandle& app) {
  auto opened = open_chart_in_new_window(app);
  // Only a failure gives text; a cancelled dialog gives nothing, just as an opened window does.
  if (!opened) return opened.error();
  return std::nullopt;
}

}  // namespace pelnor::windows
