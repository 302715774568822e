/*
 * Writes the pictures and SVG texts a chart window hands over and reads a picked picture back. PNG
 * texts pass through one path: decode the base64, check that the bytes hold a chart, fix the
 * extension, then replace the file, so a text refused on the way never touches the target.
 * save_chart and save_chart_as go on to record the result in AppState, answer a waiting assistant
 * and touch the recent list, whereas the exports only write. Generated file names are reserved in
 * a set shared by the whole process.
 */
#include "windows/chart_save.h"

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>

#include "app/app_paths.h"
#include "app/hub_runtime.h"
#include "base/encode.h"
#include "base/fs.h"
#include "base/text.h"
#include "documents/chart_png.h"
#include "windows/app_state.h"

namespace pelnor::windows {

namespace {

namespace fs = std::filesystem;

// Why strict standard base64 refused a text.
std::string base64_refusal(std::string_view text) {
  // Runs after decoding has failed and looks for the first cause in order. "ab*d" gives byte 42 at
  // offset 2, "abc" gives the length text, and "ab=c", whose characters and length both pass,
  // gives the last one.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                          c == '/' || c == '=';
    // Without the cast a byte above 127 could print as a negative number where char is signed.
    if (!alphabet) return fmt::format("invalid byte {}, offset {}", static_cast<unsigned char>(c), i);
  }
  if (text.size() % 4 != 0) return "invalid length (padding missing or incomplete)";
  return "invalid padding or trailing bits";
}

// Replaces the file at `path` with `bytes` through a temporary file, keeping the replaced
// file's mode and writing through a link to where it points; the errno text on failure. A file
// Hub may not replace (read-only, immutable, another user's in a shared folder) is left as it is:
// "<path> is read-only; nothing was written."
base::Status replace_file(const std::string& path, std::string_view bytes, std::string_view prefix) {
  base::WriteReport report;
  base::WriteOptions options;
  options.keep_mode = true;
  options.follow_link = true;
  options.refuse_protected = true;
  options.report = &report;
  if (auto written = base::write_file_atomic_errno(fs::path(path), bytes, options); !written) {
    // A refusal carries its own text, so it is checked before the errno and goes out without the
    // prefix.
    if (report.refused) return base::fail(*report.refused + "; nothing was written.");
    return base::fail(std::string(prefix) + base::errno_text(written.error()));
  }
  return {};
}

std::optional<std::string> trimmed_path(const std::optional<std::string>& file_path) {
  if (!file_path) return std::nullopt;
  const std::string_view trimmed = base::trim(*file_path);
  // A path of blanks counts as absent, which sends the callers to the dialog or to a new export
  // name.
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::string> pick_save_target(const platform::AppHandle& app) {
  platform::FileDialog dialog;
  dialog.kind = platform::DialogKind::SaveFile;
  dialog.filters = {{"Halvestrom PNG", {"png"}}};
  dialog.file_name = "Untitled.png";
  auto picked = app.file_dialog_blocking(std::move(dialog));
  if (!picked || picked->empty()) return std::nullopt;
  return picked->front();
}

// C: the save itself and what it leaves for an assistant waiting on the window.
base::Result<std::optional<std::string>> save_to(AppState& state, const std::string& label,
                                                 std::string_view picture_text, const std::string& target,
                                                 const RecentTouch& touch_recent) {
  // Nothing below happens unless the write succeeded, so a failed save leaves no result, answers
  // no waiter and touches no recent entry.
  const std::string written = BASE_TRY(write_chart_png(picture_text, target));
  const WindowSaveResult saved{std::nullopt, written, false};
  // A failed lock only loses this record; the save still goes on to the waiter below.
  if (auto guard = state.mcp_results.lock()) (**guard)[label] = saved;
  auto waiting = BASE_TRY(take_pending(state.pending_mcp_requests, label, "failed to lock pending mcp requests"));
  if (waiting) (void)waiting->set(saved);
  // An empty callback is allowed. Otherwise it gets the path actually written, with any added
  // extension.
  if (touch_recent) touch_recent(written);
  return std::optional<std::string>(written);
}

std::string export_stamp() {
  using namespace std::chrono;
  const sys_time<milliseconds> now{milliseconds(app::hub_runtime().clock().unix_ms())};
  // Rounding down to the day keeps the time of day from going negative before 1970. 90,061,005 ms
  // falls on day 1 with 3,661,005 ms left, which prints as 19700102-010101-005.
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> time{now - day};
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}-{:03}", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), time.hours().count(),
                     time.minutes().count(), time.seconds().count(), time.subseconds().count());
}

// A name in the exports folder not handed out before in this process and not on disk.
base::Result<std::string> export_path_new(std::string_view stem, std::string_view extension) {
  const fs::path home = BASE_TRY(app::product_home_dir());
  const fs::path folder = home / "exports";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return base::fail("failed to create export directory: " + ec.message());
  static std::mutex mutex;
  static std::set<std::string> handed_out;
  const std::string base_name = std::string(stem) + export_stamp();
  // Held from the check to the insert, so two callers with the same stamp can't get one name:
  // after the stem, the first gets "<stamp>.png" and the second "<stamp>-2.png".
  std::lock_guard lock(mutex);
  for (int n = 1;; ++n) {
    const std::string name = n == 1 ? fmt::format("{}.{}", base_name, extension)
                                    : fmt::format("{}-{}.{}", base_name, n, extension);
    const std::string path = base::path_text(folder / name);
    // The set covers names given out but not written yet. symlink_status doesn't follow links, so
    // a dangling link also counts as taken.
    if (handed_out.contains(path) || fs::exists(fs::symlink_status(path, ec))) continue;
    handed_out.insert(path);
    return path;
  }
}

}  // namespace

base::Result<std::string> chart_png_decode_text(std::string_view picture_text) {
  std::string_view text = base::trim(picture_text);
  constexpr std::string_view kMarker = "base64,";
  // A comma is not a base64 character, so the marker can't occur inside the data itself.
  // "data:image/png;base64,QUJD" leaves "QUJD".
  if (const auto at = text.find(kMarker); at != std::string_view::npos) text = text.substr(at + kMarker.size());
  auto bytes = base::base64_decode(text);
  // Offsets in the reason count from the text after the marker: a blank right behind it is byte 32
  // at offset 0.
  if (!bytes) return base::fail("invalid png base64: " + base64_refusal(text));
  return std::move(*bytes);
}

std::string with_extension(std::string_view path, std::string_view extension) {
  // Only the part after the last slash is looked at: "a.png/b" becomes "a.png/b.png". "b.PNG"
  // stays and "b.v2" becomes "b.v2.png". The extension is compared as given, so it must be lower
  // case.
  const auto slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = last.rfind('.');
  // A name whose only dot is its first character (".png") has no extension.
  if (dot != std::string_view::npos && dot > 0 && base::ascii_lower(last.substr(dot + 1)) == extension)
    return std::string(path);
  return std::string(path) + "." + std::string(extension);
}

base::Result<std::string> write_chart_png(std::string_view picture_text, std::string_view target) {
  const std::string bytes = BASE_TRY(chart_png_decode_text(picture_text));
  // The document only proves that the picture is a chart.
  auto chart = BASE_TRY(documents::png_chart_data(bytes));
  if (!chart) return base::fail("png is missing Halvestrom data (prIv chunk)");
  const std::string path = with_extension(target, "png");
  BASE_TRY_VOID(replace_file(path, bytes, "failed to write png: "));
  return base::path_text(fs::path(path));
}

base::Result<std::optional<std::string>> save_chart(const platform::AppHandle& app, AppState& state,
                                                    const std::string& label, std::string_view picture_text,
                                                    std::optional<std::string> file_path,
                                                    const RecentTouch& touch_recent) {
  std::optional<std::string> target = trimmed_path(file_path);
  // An explicit path skips the dialog, which otherwise blocks until the user answers.
  if (!target) target = pick_save_target(app);
  if (!target) return std::optional<std::string>();
  return save_to(state, label, picture_text, *target, touch_recent);
}

base::Result<std::optional<std::string>> save_chart_as(const platform::AppHandle& app, AppState& state,
                                                       const std::string& label, std::string_view picture_text,
                                                       const RecentTouch& touch_recent) {
  auto target = pick_save_target(app);
  if (!target) return std::optional<std::string>();
  return save_to(state, label, picture_text, *target, touch_recent);
}

base::Result<std::string> export_chart_png(std::string_view picture_text, std::optional<std::string> file_path) {
  std::optional<std::string> target = trimmed_path(file_path);
  // The new name already ends in ".png", so write_chart_png adds nothing to it.
  if (!target) target = BASE_TRY(chart_export_path_new("png"));
  return write_chart_png(picture_text, *target);
}

base::Result<std::string> export_chart_svg(std::string_view svg_text, std::optional<std::string> file_path) {
  std::optional<std::string> target = trimmed_path(file_path);
  if (!target) target = BASE_TRY(chart_export_path_new("svg"));
  const std::string path = with_extension(*target, "svg");
  BASE_TRY_VOID(replace_file(path, svg_text, "failed to write svg export: "));
  return base::path_text(fs::path(path));
}

// Unlike open_chart_in_new_window, this hands the chart to the caller and opens no window.
base::Result<std::optional<base::json::Json>> open_chart_file(const platform::AppHandle& app) {
  platform::FileDialog dialog;
  dialog.kind = platform::DialogKind::OpenFile;
  dialog.filters = {{"Halvestrom PNG", {"png"}}};
  auto picked = app.file_dialog_blocking(std::move(dialog));
  if (!picked || picked->empty()) return std::optional<base::json::Json>();
  const std::string& path = picked->front();
  auto chart = BASE_TRY(documents::chart_png_read_file(path));
  if (!chart) return std::optional<base::json::Json>();
  base::json::Json out = base::json::Json::object();
  out["chartData"] = std::move(*chart);
  out["filePath"] = base::path_text(fs::path(path));
  return std::optional<base::json::Json>(std::move(out));
}

// Only reserves the name; creating the file is left to a later write.
base::Result<std::string> chart_save_path_new() { return export_path_new("chart-save-", "png"); }

base::Result<std::string> chart_export_path_new(std::string_view extension) {
  return export_path_new("chart-export-", extension);
}

}  // namespace pelnor::windows
