/*
 * Reads decks from disk on the blocking pool and turns a chart reference into its picture, its
 * data, a session window or a PNG. Reading data and rendering both ask for an open session first
 * and go to the deck only when there is none. Rendering goes through opening, so asking for a PNG
 * leaves a session behind. The session table and the open lock are shared state: the lookup, the
 * opening and the recording of a session have to happen under one hold of that lock.
 */
#include "pptx_file/target/file_charts.h"

#include <exception>

#include "app/hub_runtime.h"
#include "base/crypto.h"
#include "base/json.h"
#include "pptx_file/chart_list.h"
#include "pptx_file/target/chart_helpers.h"
#include "pptx_file/target/chart_sessions.h"
#include "pptx_file/target/file_ids.h"

namespace pelnor::pptx_file::target {

using base::json::Json;

base::Task<api::ApiResult<PptxPackage>> pptx_file_blocking(std::filesystem::path path, std::stop_token stop) {
  co_return co_await pptx_file_blocking_through(std::move(path), -1, std::move(stop));
}

base::Task<api::ApiResult<PptxPackage>> pptx_file_blocking_through(std::filesystem::path path, int fd, std::stop_token stop) {
  // The bool tells whether a stop had been requested by the time the opening ended; it is what
  // separates a 503 from a 400 below. The path is captured by value because the job runs on
  // another thread.
  auto job = [path, fd](std::stop_token token) -> std::pair<base::Result<PptxPackage>, bool> {
    if (fd < 0) {
      auto package = pptx_package_open_file(path, token);
      return {std::move(package), token.stop_requested()};
    }
    auto source = pptx_deck_source(path, fd);
    // A descriptor that gives no source reports false, so this failure is a 400 even when a stop
    // came meanwhile.
    if (!source) return {std::unexpected(std::move(source.error())), false};
    auto package = pptx_package_open(std::move(*source), path, token);
    return {std::move(package), token.stop_requested()};
  };
  // Stays empty only when the job threw, which keeps a job that stopped (500) apart from one that
  // ran and returned an error.
  std::optional<std::pair<base::Result<PptxPackage>, bool>> done;
  std::string stopped;
  try {
    auto running = app::hub_runtime().async().run_blocking_stoppable(std::move(job), std::move(stop));
    done.emplace(co_await std::move(running));
  } catch (const std::exception& e) {
    stopped = e.what();
  }
  if (!done) co_return api::api_failure(500, "the file job stopped: " + stopped);
  // The stop flag counts only for a failed opening: a package that opened fully is returned even
  // if the stop arrived at the end.
  if (!done->first) co_return api::api_failure(done->second ? 503 : 400, std::move(done->first.error()));
  co_return std::move(*done->first);
}

base::Task<api::ApiResult<LoadedPicture>> pptx_file_load_picture(platform::AppHandle app, PptxFileChartRef ref) {
  (void)app;
  auto path = pptx_file_path_for_id(ref.file_id);
  if (!path) co_return std::unexpected(path.error());
  auto reading = pptx_file_blocking(*path);
  auto package = co_await std::move(reading);
  if (!package) co_return std::unexpected(package.error());
  auto picture = pptx_find_picture(*package, ref.slide_id, ref.shape_id);
  if (!picture) co_return api::api_failure(404, picture.error());
  co_return LoadedPicture{std::move(*path), std::move(*picture)};
}

base::Task<api::ApiResult<Json>> pptx_file_get_chart_data(platform::AppHandle app, PptxFileChartRef ref) {
  if (auto label = pptx_file_chart_session(app, ref)) {
    auto running = mcp_chart_op_run(app, *label, "get_chart_data", Json::object());
    auto result = co_await std::move(running);
    if (!result) co_return std::unexpected(result.error());
    // Stays null when the session's answer is not an object or has no chart_data; the call still
    // succeeds then.
    Json data = nullptr;
    if (result->is_object()) {
      if (auto it = result->find("chart_data"); it != result->end()) data = *it;
    }
    co_return Json{{"chart_data", std::move(data)}, {"source", "session"}};
  }
  auto loading = pptx_file_load_picture(app, ref);
  auto loaded = co_await std::move(loading);
  if (!loaded) co_return std::unexpected(loaded.error());
  // No source PNG is searched for here, unlike in pptx_file_open_chart, so the message gets none.
  if (!loaded->picture.data) co_return std::unexpected(pptx_file_no_chart_data_message(ref, loaded->picture, std::nullopt));
  co_return Json{{"chart_data", *loaded->picture.data},
                 {"source", loaded->picture.source ? Json(*loaded->picture.source) : Json(nullptr)}};
}

base::Task<api::ApiResult<std::string>> pptx_file_open_chart_window(platform::AppHandle app, PptxFileChartRef ref,
                                                                    std::string deck_path, ChartPictureData picture,
                                                                    Json chart_data, bool unwritten) {
  Json chart = std::move(chart_data);
  chart_canvas_size_json(chart, picture.picture.frame);
  auto label = chart_renderer_open(app, std::move(chart));
  if (!label) co_return std::unexpected(label.error());
  PptxChartSession session;
  session.frame = picture.picture.frame;
  session.window_label = *label;
  session.deck_path = deck_path;
  session.chart_ref = ref;
  // A picture's own non-empty id is kept as the key; a missing or empty one gets a fresh uuid. A
  // commit later writes this key into the picture as its chart id.
  session.chart_key = picture.chart_id && !picture.chart_id->empty() ? *picture.chart_id : base::uuid_v4();
  session.unwritten_changes = unwritten;
  // Recorded before the warm-up, so that a failed warm-up can close the session by its reference.
  pptx_file_chart_session_insert(std::move(session));
  auto warming = chart_renderer_warm_up(app, *label);
  auto warmed = co_await std::move(warming);
  if (!warmed) {
    (void)pptx_file_chart_session_close(app, ref);
    co_return api::api_failure(warmed.error().status, pptx_file_chart_ref_text(ref) + ": " + warmed.error().message);
  }
  co_return *label;
}

base::Task<api::ApiResult<std::string>> pptx_file_open_chart(platform::AppHandle app, PptxFileChartRef ref) {
  if (auto label = pptx_file_chart_session(app, ref)) co_return *label;
  // Held until this coroutine ends, so it covers the deck read, the window and its warm-up.
  auto held = co_await pptx_file_open_lock().acquire();
  // Looked up again because another caller may have opened the chart during the wait: of two calls
  // for one reference, the second returns the first's label here instead of opening a second
  // window.
  if (auto label = pptx_file_chart_session(app, ref)) co_return *label;
  auto loading = pptx_file_load_picture(app, ref);
  auto loaded = co_await std::move(loading);
  if (!loaded) co_return std::unexpected(loaded.error());
  if (!loaded->picture.data) {
    const auto source = pptx_find_source_png(loaded->deck_path, loaded->picture);
    co_return std::unexpected(pptx_file_no_chart_data_message(ref, loaded->picture, source));
  }
  // Copied out first, since the picture that holds the data is moved into the same call.
  Json data = *loaded->picture.data;
  auto opening = pptx_file_open_chart_window(app, ref, loaded->deck_path, std::move(loaded->picture), std::move(data), false);
  co_return co_await std::move(opening);
}

base::Task<api::ApiResult<RenderedChart>> pptx_file_chart_png(platform::AppHandle app, PptxFileChartRef ref) {
  auto opening = pptx_file_open_chart(app, ref);
  auto label = co_await std::move(opening);
  if (!label) co_return std::unexpected(label.error());
  std::optional<EmuFrame> frame;
  // Without a record the frame stays empty, and the renderer is called with no frame.
  if (auto record = pptx_file_chart_session_record(ref)) frame = record->frame;
  auto rendering = pptx_file_render_chart(app, *label, frame);
  auto rendered = co_await std::move(rendering);
  if (!rendered) {
    co_return api::api_failure(rendered.error().status, pptx_file_chart_ref_text(ref) + ": " + rendered.error().message);
  }
  co_return std::move(*rendered);
}

}  // namespace pelnor::pptx_file::target
