/*
 * Keeps the chart windows opened for pictures of Slides decks and answers requests about those
 * charts. A session ties a chart reference's text to a window label, a frame and a flag for
 * unwritten changes, in a map in the shared target state guarded by its own lock. Opening a chart
 * reads the deck, finds the picture, takes the chart data from its image, opens a renderer window,
 * records the session and waits for the window to warm up. Reading and rendering build on the same
 * steps and use an open session first. The sessions lock is held only for short map accesses, not
 * across a wait.
 */
#include "google/targets/chart_sessions.h"

#include <exception>
#include <utility>

#include "api/handlers/bridge_charts.h"
#include "app/hub_runtime.h"
#include "base/json.h"
#include "bridge/live_lists.h"
#include "google/google_refs.h"
#include "google/gslides_deck_cache.h"
#include "google/targets/chart_discovery.h"
#include "pptx_file/chart_list.h"
#include "pptx_file/target/chart_helpers.h"
#include "slides/slide_ops_geometry.h"
#include "windows/chart_windows.h"

namespace pelnor::google::targets {

using base::json::Json;

namespace {

// Carries the Google status and message over unchanged.
std::unexpected<api::ApiFailure> failure(GoogleFailure f) {
  return std::unexpected(api::ApiFailure{f.first, std::move(f.second)});
}

// Copies the label out, so the caller can look at the window without holding the sessions lock.
std::optional<std::string> session_label(const std::string& key) {
  auto sessions = gslides_target_state().sessions.lock_ignoring_poison();
  auto it = sessions->find(key);
  if (it == sessions->end()) return std::nullopt;
  return it->second.window_label;
}

// None stands both for a missing session and for a session without a frame.
std::optional<EmuFrame> session_frame(const std::string& key) {
  auto sessions = gslides_target_state().sessions.lock_ignoring_poison();
  auto it = sessions->find(key);
  if (it == sessions->end()) return std::nullopt;
  return it->second.frame;
}

// The whole deck, read on the blocking pool.
base::Task<api::ApiResult<GslidesDeck>> fetch_deck(platform::AppHandle app, std::string presentation_id) {
  auto job = [app, presentation_id] { return gslides_fetch_deck(GoogleCall{app}, presentation_id); };
  std::optional<std::expected<GslidesDeck, GoogleFailure>> done;
  std::string stopped;
  try {
    done.emplace(co_await app::hub_runtime().async().run_blocking(std::move(job)));
  } catch (const std::exception& e) {
    stopped = e.what();
  }
  // Empty only when the job threw, which becomes a 500; a failure reported by Google keeps its own
  // status in the next check.
  if (!done) co_return api::api_failure(500, "the deck read stopped: " + stopped);
  if (!*done) co_return failure(std::move(done->error()));
  co_return std::move(**done);
}

// The picture's chart data, or the 422 naming why there is none.
base::Task<api::ApiResult<Json>> picture_chart_data(platform::AppHandle app, GSlidesChartRef ref,
                                                     GslidesElement element) {
  auto reading = gslides_image_chart_data(GoogleCall{app}, ref.presentation_id, element);
  auto result = co_await std::move(reading);
  if (auto* data = std::get_if<ImageChartData>(&result)) co_return std::move(data->chart_data);
  co_return failure(gslides_chart_unreadable_error(ref.presentation_id, ref.slide_id, ref.image_id, element, result));
}

// The picture in a fresh read of the deck and its chart data; the failures of either.
struct PictureChart {
  GslidesElement element;
  Json chart_data;
};
// Locating comes first, so a slide or picture that is gone gives its 404 before any image is
// downloaded.
base::Task<api::ApiResult<PictureChart>> located_picture_chart(platform::AppHandle app, GSlidesChartRef ref) {
  auto locating = gslides_chart_locate(app, ref);
  auto located = co_await std::move(locating);
  if (!located) co_return std::unexpected(located.error());
  auto reading = picture_chart_data(app, ref, located->element);
  auto data = co_await std::move(reading);
  if (!data) co_return std::unexpected(data.error());
  co_return PictureChart{std::move(located->element), std::move(*data)};
}

}  // namespace

// An entry alone is not enough: when its window has gone the answer is none, and
// gslides_open_chart then opens a new window whose entry replaces the old one.
std::optional<std::string> gslides_chart_session(const platform::AppHandle& app, const GSlidesChartRef& ref) {
  auto label = session_label(gslides_chart_ref_text(ref));
  if (!label) return std::nullopt;
  auto window = app.window(*label);
  if (!window || !window->exists()) return std::nullopt;
  return label;
}

bool gslides_has_session(const platform::AppHandle& app, const GSlidesChartRef& ref) {
  return gslides_chart_session(app, ref).has_value();
}

// Does nothing without a session. The flag shows up in gslides_sessions_report, and a newly opened
// session starts with it cleared.
void gslides_mark_unwritten(const GSlidesChartRef& ref) {
  auto sessions = gslides_target_state().sessions.lock_ignoring_poison();
  auto it = sessions->find(gslides_chart_ref_text(ref));
  if (it != sessions->end()) it->second.unwritten_changes = true;
}

// True means that an entry was removed; the result of closing the window is ignored.
bool gslides_chart_session_close(const platform::AppHandle& app, const GSlidesChartRef& ref) {
  std::optional<std::string> label;
  {
    // This block ends before the window is closed, so anything the closing sets off can take the
    // sessions lock itself.
    auto sessions = gslides_target_state().sessions.lock_ignoring_poison();
    auto it = sessions->find(gslides_chart_ref_text(ref));
    if (it == sessions->end()) return false;
    // Taken before the erase, which destroys the entry holding the label.
    label = std::move(it->second.window_label);
    sessions->erase(it);
  }
  (void)windows::chart_window_force_close(app, *label);
  return true;
}

base::Task<api::ApiResult<LocatedChart>> gslides_chart_locate(platform::AppHandle app, GSlidesChartRef ref) {
  auto reading = fetch_deck(app, ref.presentation_id);
  auto deck = co_await std::move(reading);
  if (!deck) co_return std::unexpected(deck.error());
  const std::string text = gslides_chart_ref_text(ref);
  for (const GslidesSlide& slide : deck->slides) {
    if (slide.object_id != ref.slide_id) continue;
    for (const GslidesElement& element : slide.elements) {
      if (element.object_id == ref.image_id && element.kind == "picture") {
        // The slide and element refer into the deck, so they are taken before it is moved. The
        // move empties the list being looped over, so the function must return at once.
        LocatedChart located{{}, slide, element};
        located.deck = std::move(*deck);
        co_return located;
      }
    }
    // The slide was found, so no other is searched. An element with the right id that is not a
    // picture ends here too.
    co_return api::api_failure(404, text + ": slide " + std::to_string(slide.number) + " has no image " +
                                        ref.image_id + " any more.");
  }
  co_return api::api_failure(404, text + ": the presentation has no slide " + ref.slide_id + " any more.");
}

// Does not itself keep two openings of one reference apart; gslides_open_chart calls it while
// holding the render lock.
base::Task<api::ApiResult<std::string>> gslides_open_chart_window(platform::AppHandle app, GSlidesChartRef ref,
                                                                  std::optional<EmuFrame> frame, Json chart_data) {
  Json chart = std::move(chart_data);
  // Has to come before the chart is moved into the renderer.
  pptx_file::target::chart_canvas_size_json(chart, frame);
  auto label = pptx_file::target::chart_renderer_open(app, std::move(chart));
  if (!label) co_return std::unexpected(label.error());
  const std::string text = gslides_chart_ref_text(ref);
  {
    auto sessions = gslides_target_state().sessions.lock_ignoring_poison();
    // Recorded before the warm-up, because the failure path below closes the window through this
    // entry. An entry left by a window that has gone is replaced.
    sessions->insert_or_assign(text, GslidesSession{frame, *label, false});
  }
  auto warming = pptx_file::target::chart_renderer_warm_up(app, *label);
  auto warmed = co_await std::move(warming);
  // Removing the session along with the window keeps a later opening from finding one that never
  // became ready. The warm-up's status is passed on, with the chart reference put before its
  // message.
  if (!warmed) {
    (void)gslides_chart_session_close(app, ref);
    co_return api::api_failure(warmed.error().status, text + ": " + warmed.error().message);
  }
  co_return *label;
}

base::Task<api::ApiResult<std::string>> gslides_open_chart(platform::AppHandle app, GSlidesChartRef ref) {
  // A chart that is already open is answered without waiting for the render lock, which another
  // chart's opening may hold through its download and warm-up.
  if (auto label = gslides_chart_session(app, ref)) co_return *label;
  // Released on every path by `held`: openings run one at a time, and the second lookup makes
  // two openings of one reference share one window.
  auto held = co_await gslides_target_state().chart_render_lock.acquire();
  if (auto label = gslides_chart_session(app, ref)) co_return *label;
  auto reading = located_picture_chart(app, ref);
  auto picture = co_await std::move(reading);
  if (!picture) co_return std::unexpected(picture.error());
  auto opening = gslides_open_chart_window(app, ref, picture->element.frame, std::move(picture->chart_data));
  co_return co_await std::move(opening);
}

// An open window is asked first, since it can hold changes not yet written to the picture. Without
// one, the data comes from the image and no window is opened; "source" tells the caller which it
// was.
base::Task<api::ApiResult<Json>> gslides_get_chart_data(platform::AppHandle app, GSlidesChartRef ref) {
  if (auto label = gslides_chart_session(app, ref)) {
    auto running = pptx_file::target::mcp_chart_op_run(app, *label, "get_chart_data", Json::object());
    auto reply = co_await std::move(running);
    if (!reply) co_return std::unexpected(reply.error());
    // Stays null when the reply is not an object or has no "chart_data"; the answer still counts
    // as a success.
    Json data = nullptr;
    if (reply->is_object()) {
      if (auto it = reply->find("chart_data"); it != reply->end()) data = *it;
    }
    co_return Json{{"chart_data", std::move(data)}, {"source", "session"}};
  }
  auto reading = located_picture_chart(app, ref);
  auto picture = co_await std::move(reading);
  if (!picture) co_return std::unexpected(picture.error());
  co_return Json{{"chart_data", std::move(picture->chart_data)}, {"source", "png"}};
}

// Opens the chart first if it has no session, so a render can leave a new window and session
// behind.
base::Task<api::ApiResult<pptx_file::target::RenderedChart>> gslides_render_session_chart(platform::AppHandle app,
                                                                                          GSlidesChartRef ref) {
  auto opening = gslides_open_chart(app, ref);
  auto label = co_await std::move(opening);
  if (!label) co_return std::unexpected(label.error());
  const std::string text = gslides_chart_ref_text(ref);
  // The frame is looked up after the opening, when a session just created is in the map. If the
  // session was closed in between, the frame is none.
  auto rendering = pptx_file::target::pptx_file_render_chart(app, *label, session_frame(text));
  auto rendered = co_await std::move(rendering);
  if (!rendered) co_return api::api_failure(rendered.error().status, text + ": " + rendered.error().message);
  co_return std::move(*rendered);
}

// Without a result the payload stays "unread". A picture whose read failed gives "unreadable" with
// an "error" member, and one read without finding chart data gives "none".
Json gslides_chart_summary(std::string_view presentation_id, const GslidesSlide& slide, const GslidesElement& element,
                           const std::optional<ImageChartResult>& result) {
  const GSlidesChartRef ref{std::string(presentation_id), slide.object_id, element.object_id};
  Json out = Json::object();
  out["chart_ref"] = gslides_chart_ref_text(ref);
  out["slide"] = slide.number;
  out["slide_id"] = slide.object_id;
  out["shape_id"] = element.object_id;
  out["name"] = element.title.empty() ? element.object_id : element.title;
  if (!element.description.empty()) out["description"] = element.description;
  if (element.frame) out["frame_px"] = slides::shape_frame_px_json(*element.frame);
  std::string payload = "unread";
  if (result) {
    if (const auto* data = std::get_if<ImageChartData>(&*result)) {
      payload = "png";
      const Json& chart = data->chart_data;
      // Chart data that is not an object gets no "chart_type", but still counts as "png" and
      // editable.
      if (chart.is_object()) {
        if (auto it = chart.find("chartType"); it != chart.end() && it->is_string()) out["chart_type"] = *it;
      }
      if (auto title = pptx_file::chart_data_title_text(chart)) out["title"] = *title;
    } else if (std::holds_alternative<ImageNoChartData>(*result)) {
      payload = "none";
    } else {
      payload = "unreadable";
      out["error"] = std::get<ImageReadFailed>(*result).message;
    }
  }
  // Must come before the next line, which moves `payload` away.
  out["editable"] = payload == "png";
  out["payload"] = std::move(payload);
  return out;
}

// Sessions are listed as stored, without checking their windows.
Json gslides_sessions_report(const platform::AppHandle& app) {
  Json sessions = Json::array();
  {
    // The lock covers only the copying of the entries and is released before the bridge is asked.
    auto map = gslides_target_state().sessions.lock_ignoring_poison();
    for (const auto& [key, session] : *map)
      sessions.push_back(Json{{"chart_ref", key}, {"unwritten_changes", session.unwritten_changes}});
  }
  Json open_in_chrome = Json::array();
  // Without a bridge state the list stays an empty array, so both members are present in the
  // report either way.
  if (auto state = api::handlers::app_bridge_state(app)) {
    for (const Json& tab : bridge::slides_presentations_list(*state)) {
      // A tab with presentationId "abc" is turned into a URL by way of the reference
      // "gslides:abc"; a missing title becomes an empty string.
      open_in_chrome.push_back(Json{{"presentation_url", google_ref_url("gslides:" + tab.value("presentationId", ""))},
                                    {"title", tab.value("title", "")}});
    }
  }
  return Json{{"open_in_chrome", std::move(open_in_chrome)}, {"sessions", std::move(sessions)}};
}

}  // namespace pelnor::google::targets
