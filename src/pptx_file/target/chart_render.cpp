/*
 * Drives a chart renderer window through short exchanges: wait until it is ready, run an
 * operation, or have it export a PNG to a path chosen here. A render asks the window for its
 * canvas, compares that with the placed frame size, picks a scale, exports, reads the file into
 * memory and deletes it. Temporary files share one private folder, and a sweep by age clears what
 * was left behind. The time of the last sweep is the one piece of state kept between calls, and a
 * mutex guards it.
 */
#include "pptx_file/target/chart_render.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "app/app_paths.h"
#include "base/crypto.h"
#include "base/fs.h"
#include "base/json.h"
#include "base/num.h"
#include "pptx_file/target/chart_helpers.h"
#include "windows/chart_windows.h"

namespace pelnor::pptx_file::target {
namespace {

using base::json::Json;
namespace fs = std::filesystem;

// The render's own bound: a chart PNG of 2400 px at scale 4 stays far below it.
constexpr std::uint64_t kMaxRenderBytes = 256ull << 20;

// The error code overload does not throw for a file that is missing or cannot be removed, so it
// fits on failure paths.
void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

}  // namespace

// Where the private temporary folder is, made or not.
static base::Result<fs::path> render_temp_folder_path() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A relative value is ignored, because it would make the folder depend on the working directory.
  if (runtime != nullptr && *runtime != '\0' && fs::path(runtime).is_absolute()) return fs::path(runtime) / "pelnor";
  return BASE_TRY(app::app_data_dir()) / "tmp";
}

base::Result<fs::path> render_temp_folder() {
  const fs::path folder = BASE_TRY(render_temp_folder_path());
  std::error_code ec;
  // A failure here is not checked because the mkdir below then fails and reports it. The folder
  // itself is left to mkdir so that it starts with mode 0700.
  fs::create_directories(folder.parent_path(), ec);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return base::fail("could not make the temporary folder " + base::path_text(folder) + ": " + base::errno_text(errno));
  }
  // A folder made earlier by anything else is narrowed to its owner, like a new one.
  struct stat st {};
  // EEXIST also comes up for a file or a link. lstat looks at the entry itself, so a link to a
  // folder is refused instead of followed.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return base::fail("could not make the temporary folder " + base::path_text(folder) + ": not a folder");
  }
  if ((st.st_mode & 0777) != 0700) (void)::chmod(folder.c_str(), 0700);
  return folder;
}

// Makes the folder but not the file. The prefix should begin with "halvestrom-", or the sweep will
// pass over a file left behind; the uuid keeps parallel renders apart.
base::Result<fs::path> render_temp_file(std::string_view prefix) {
  const fs::path folder = BASE_TRY(render_temp_folder());
  return folder / (std::string(prefix) + base::uuid_v4() + ".png");
}

std::size_t render_temp_sweep(base::Clock& clock) {
  auto folder = render_temp_folder_path();
  if (!folder) return 0;
  // As where the folder is made: a link or a file in its place is no folder of ours, and a link
  // followed would have the sweep remove the files of another folder.
  struct stat folder_st {};
  // The folder is not made for a sweep: a missing one gives 0.
  if (::lstat(folder->c_str(), &folder_st) != 0 || !S_ISDIR(folder_st.st_mode)) return 0;
  const std::int64_t now_ms = clock.unix_ms();
  std::size_t removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with("halvestrom-")) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const std::int64_t modified_ms = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
    const auto kept = name.starts_with(kDryRunPreviewPrefix) ? std::chrono::milliseconds(kDryRunPreviewKept)
                                                             : std::chrono::milliseconds(std::chrono::hours(1));
    // The age must exceed the limit: a render of exactly 3,600,000 ms stays and one of 3,600,001
    // ms goes. A modification time in the future gives a negative age and the file stays.
    if (now_ms - modified_ms <= kept.count()) continue;
    // Counts just the files this call removed, not one that another process took first.
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

base::Result<fs::path> dry_run_preview_file(base::Clock& clock) {
  // One sweep a minute at most: a dry run that previews many charts reads the folder once.
  static std::mutex mutex;
  static std::optional<std::int64_t> swept_ms;
  bool sweep = false;
  {
    std::lock_guard lock(mutex);
    const std::int64_t now_ms = clock.unix_ms();
    // The last test handles a wall clock set back, which would otherwise hold off sweeps until the
    // old time came round again. The time is stored before sweeping, so a second caller within the
    // minute skips it, and the lock is released before the folder is read.
    if (!swept_ms || now_ms - *swept_ms >= 60'000 || now_ms < *swept_ms) {
      swept_ms = now_ms;
      sweep = true;
    }
  }
  if (sweep) (void)render_temp_sweep(clock);
  return render_temp_file(kDryRunPreviewPrefix);
}

base::Task<api::ApiResult<Json>> mcp_chart_op_run(platform::AppHandle app, std::string label, std::string op, Json args) {
  auto sending = api::chart_window_op_send(std::move(app), std::move(label), std::move(op), std::move(args));
  auto report = co_await std::move(sending);
  if (!report) co_return std::unexpected(report.error());
  if (!report->ok) co_return api::api_failure(500, report->error ? *report->error : "chart op failed");
  co_return report->details ? std::move(*report->details) : Json::object();
}

// A width of 1280 gives 1.25, and 80 gives 20, cut to 4. Rounding down keeps the product at or
// under 1600 where no limit applies: 2400 gives 0.66, so 1584 px. The negated test also catches
// NaN.
double chart_render_scale(double width) {
  if (!(width > 0.0)) return 4.0;
  return std::floor(base::clamp_f64(1600.0 / width, 0.25, 4.0) * 100.0) / 100.0;
}

base::Task<api::ApiResult<void>> chart_renderer_warm_up(platform::AppHandle app, std::string label) {
  auto waiting = api::chart_window_wait_ready(app, label, kWarmUpReadyMs);
  auto ready = co_await std::move(waiting);
  if (!ready) {
    co_return api::api_failure(ready.error().status, "the chart renderer did not start (" + ready.error().message + ")");
  }
  auto path = render_temp_file("halvestrom-warm-up-");
  // With no place for the trial export the warm-up still succeeds, as the window is already ready.
  if (!path) co_return api::ApiResult<void>();
  auto exporting = api::chart_window_png_export(app, label, base::path_text(*path), 1.0, std::nullopt, std::nullopt);
  (void)co_await std::move(exporting);
  remove_quietly(*path);
  co_return api::ApiResult<void>();
}

base::Task<api::ApiResult<RenderedChart>> pptx_file_render_chart(platform::AppHandle app, std::string label,
                                                                 std::optional<EmuFrame> frame) {
  std::optional<std::pair<double, double>> canvas;
  {
    auto reading = mcp_chart_op_run(app, label, "get_chart_data", Json::object());
    auto data = co_await std::move(reading);
    // A failed or odd answer is no error here: the canvas stays unknown and the frame serves as
    // reference below.
    if (data && data->is_object()) {
      if (auto it = data->find("chart_data"); it != data->end()) canvas = windows::chart_canvas_size(*it);
    }
  }
  bool resize = false;
  std::uint32_t w = 0, h = 0;
  if (frame && frame->cx >= 1 && frame->cy >= 1) {
    std::tie(w, h) = chart_placed_px_size(frame->cx, frame->cy);
    const double ref_w = canvas ? canvas->first : static_cast<double>(frame->cx) / kEmuPerPx;
    const double ref_h = canvas ? canvas->second : static_cast<double>(frame->cy) / kEmuPerPx;
    // A canvas of 800 by 600 in a frame of 400 by 300 px is resized. Without a canvas the frame is
    // compared with its own placed size: rounding moves a side by at most half a pixel, so a
    // resize then means the size limits changed it, as when 40 by 1000 becomes 80 by 2000.
    resize = std::abs(ref_w - w) > 1.0 || std::abs(ref_h - h) > 1.0;
  }
  // The scale must follow the width the window will really draw: the new one when resizing, else
  // the canvas, else the frame. 1280 stands in when none is known.
  double scale_width = 1280.0;
  if (resize) {
    scale_width = w;
  } else if (canvas) {
    scale_width = canvas->first;
  } else if (frame) {
    scale_width = static_cast<double>(frame->cx) / kEmuPerPx;
  }
  auto path = render_temp_file("halvestrom-file-");
  if (!path) co_return api::api_failure(500, path.error());
  std::optional<api::ExportDimensionsBody> dimensions;
  if (resize) dimensions = api::ExportDimensionsBody{w, h};
  const std::string chosen = base::path_text(*path);
  auto exporting = api::chart_window_png_export(app, label, chosen, chart_render_scale(scale_width), std::nullopt,
                                                dimensions);
  auto report = co_await std::move(exporting);
  if (!report) {
    remove_quietly(*path);  // whatever a failed render left there
    co_return std::unexpected(report.error());
  }
  // Only the file the Hub named is read and deleted: a window reporting any other path is
  // refused rather than trusted with a read and a delete anywhere on disk.
  if (report->png_path && *report->png_path != chosen) {
    // Deletes the chosen path, not the reported one. A report without a path passes, and the
    // chosen file is then read.
    remove_quietly(*path);
    co_return api::api_failure(500, "could not read the render: the chart window wrote another file");
  }
  auto bytes = base::read_file_bounded(*path, kMaxRenderBytes);
  if (!bytes) {
    remove_quietly(*path);
    // Error number 0 marks a file over the size bound; other values are system errors.
    const std::string why = bytes.error() == 0 ? "the picture is too large" : base::file_read_error_text(bytes.error());
    co_return api::api_failure(500, "could not read the render: " + why);
  }
  remove_quietly(*path);
  co_return RenderedChart{std::move(*bytes), report->width.value_or(0), report->height.value_or(0)};
}

std::optional<Json> layout_check_answer(const Json& result) {
  if (!result.is_object()) return std::nullopt;
  auto ok = result.find("ok");
  // A result without a boolean "ok" counts as no finding, the same as true.
  if (ok == result.end() || !ok->is_boolean() || ok->get<bool>()) return std::nullopt;
  std::string found;
  if (auto counts = result.find("counts"); counts != result.end() && counts->is_object()) {
    for (const char* key : {"clipped", "collisions", "unreadable", "degenerate", "mislabelled", "misread"}) {
      auto it = counts->find(key);
      if (it == counts->end() || !it->is_number_integer()) continue;
      // An unsigned count too large for the signed type is capped instead of wrapping to a
      // negative number, which the next test would drop.
      const std::int64_t n = it->is_number_unsigned() ? base::saturating_cast<std::int64_t>(it->get<double>())
                                                      : it->get<std::int64_t>();
      if (n <= 0) continue;
      if (!found.empty()) found += ", ";
      found += std::to_string(n) + " " + key;
    }
  }
  // Counts of 2 clipped, 0 collisions and 1 unreadable read "2 clipped, 1 unreadable". A failed
  // check without a positive count reads "empty plot".
  Json answer{{"ok", false}, {"found", found.empty() ? std::string("empty plot") : found}};
  if (auto labels = result.find("labels"); labels != result.end() && labels->is_string()) answer["labels"] = *labels;
  if (auto breaks = result.find("illegalBreaks"); breaks != result.end() && breaks->is_array() && !breaks->empty()) {
    answer["illegalBreaks"] = *breaks;
  }
  return answer;
}

base::Task<std::optional<Json>> chart_layout_check(platform::AppHandle app, std::string label) {
  auto running = mcp_chart_op_run(std::move(app), std::move(label), "check_chart", Json::object());
  auto result = co_await std::move(running);
  // The caller cannot tell a check that failed to run from one that found nothing.
  if (!result) co_return std::nullopt;
  co_return layout_check_answer(*result);
}

}  // namespace pelnor::pptx_file::target
