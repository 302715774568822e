/*
 * Lists the chart pictures of a deck, either a Google presentation or a .pptx on disk, with counts
 * and the state of open chart sessions. `mcp_file_charts` picks the side with `names_google_deck`:
 * `deck_charts` takes the pictures from the file services, while `file_charts` reads the package
 * and scans it on the blocking pool. Both sides mark their items with `add_session` and count the
 * editable ones the same way. The blank test, the deck test and the rewording of an unknown
 * preview_ref have external linkage, and other handlers use them to treat their targets alike.
 */
#include <map>
#include <utility>

#include "api/handlers/bridge_charts.h"
#include "api/handlers/file_routes.h"
#include "api/handlers/file_services.h"
#include "api/handlers/handler_frame.h"
#include "api/replies.h"
#include "app/hub_runtime.h"
#include "base/text.h"
#include "bridge/request_routing.h"
#include "google/google_file_ids.h"
#include "google/google_refs.h"
#include "pptx_file/chart_list.h"
#include "pptx_file/chart_read.h"

namespace pelnor::api::handlers {
namespace {

using base::json::Json;

// "editing" and "unwritten_changes" when the item's chart has an open session.
void add_session(Json& item, const SessionFlags& sessions) {
  // With no open sessions the item's reference need not be read at all.
  if (sessions.empty()) return;
  const auto it = sessions.find(base::json::text_or_empty(item, {"chart_ref"}));
  if (it == sessions.end()) return;
  item["editing"] = true;
  // The session map is keyed by chart reference, and its value is the flag for changes not yet
  // written.
  item["unwritten_changes"] = it->second;
}

// Only a boolean true counts. Three items with "editable" true, false and absent give 1, so the
// reply says 1 chart among 3 pictures.
std::size_t editable_count(const Json& items) {
  std::size_t n = 0;
  for (const Json& item : items) {
    const auto it = item.find("editable");
    if (it != item.end() && it->is_boolean() && it->get<bool>()) ++n;
  }
  return n;
}

// slide id -> "ce:" reference of an extension chart session on this deck.
std::map<std::string, std::string> extension_sessions_by_slide(const platform::AppHandle& app,
                                                              const std::string& presentation_id) {
  std::map<std::string, std::string> out;
  auto state = app_bridge_state(app);
  // Without a bridge state the map is empty, and the listing simply carries no
  // "open_in_chrome_editor" keys.
  if (!state) return out;
  for (const Json& session : bridge::bridge_chart_sessions(*state)) {
    if (base::json::text_or_empty(session, {"presentationId"}) != presentation_id) continue;
    const std::string slide = base::json::text_or_empty(session, {"slideId"});
    // A session without a slide cannot be matched to a picture, so it is left out.
    if (slide.empty()) continue;
    // `emplace` keeps an existing entry, so of two sessions on one slide the first one listed is
    // reported.
    out.emplace(slide, base::json::text_or_empty(session, {"chartRef"}));
  }
  return out;
}

base::Task<ApiResult<Json>> deck_charts(platform::AppHandle app, FileTargetBody body) {
  const auto services = file_services();
  // Dereferencing preview_ref relies on `names_google_deck`: when the URL is blank, that test
  // passed only because preview_ref is present and starts with "gslides:".
  const std::string& named = !is_blank(body.presentation_url) ? *body.presentation_url : *body.preview_ref;
  auto id = google::gslides_presentation_id(named);
  if (!id) co_return api_failure(400, std::move(id).error());
  auto reading = services->deck_pictures(app, *id);
  auto deck = co_await std::move(reading);
  if (!deck) co_return std::unexpected(std::move(deck).error());

  const auto in_chrome = extension_sessions_by_slide(app, *id);
  // The session flags are read after the deck has arrived, so they reflect the sessions at the end
  // of that wait rather than before it.
  const SessionFlags sessions = services->gslides.sessions();
  Json items = Json::array();
  for (DeckPictures::Item& picture : deck->items) {
    Json item = std::move(picture.entry);
    add_session(item, sessions);
    if (auto it = in_chrome.find(picture.slide_id); it != in_chrome.end()) item["open_in_chrome_editor"] = it->second;
    items.push_back(std::move(item));
  }
  // The prefix is what `names_google_deck` looks for, so a later call that passes this reference
  // comes back to the Google side.
  const std::string preview_ref = "gslides:" + *id;
  // The counts are taken here because `items` is moved into the reply further down.
  Json reply{{"charts", editable_count(items)},
             {"pictures", items.size()},
             {"presentation_url", google::google_ref_url(preview_ref)},
             {"preview_ref", preview_ref},
             {"slides", deck->slides},
             {"title", deck->title}};
  reply["items"] = std::move(items);
  co_return reply;
}

// The items of a deck on disk. The session map is a copy, so the folder searches for chart
// sources never hold up the chart sessions.
ApiResult<Json> file_items(const pptx_file::PptxPackage& package, const PptxTarget& target,
                           const SessionFlags& sessions) {
  auto slides = pptx_file::pptx_slide_id_list(package);
  if (!slides) return api_failure(400, std::move(slides).error());
  auto pictures = pptx_file::pptx_scan_slides(package);
  if (!pictures) return api_failure(400, std::move(pictures).error());
  Json items = Json::array();
  for (const pptx_file::ChartPictureData& picture : *pictures) {
    Json item = pptx_file::pptx_list_charts(picture, target.file_id);
    add_session(item, sessions);
    // A picture without chart data may still have its source PNG near the deck; if one is found,
    // its path tells the assistant where to recover from.
    if (!picture.data) {
      if (auto source = pptx_file::pptx_find_source_png(target.path, picture)) {
        item["recover_from"] = source->string();
      }
    }
    items.push_back(std::move(item));
  }
  // "slides" comes from the deck's slide list, not from the pictures, so slides without a chart
  // picture are counted too.
  Json reply{{"charts", editable_count(items)}, {"pictures", items.size()}, {"slides", slides->size()}};
  reply["items"] = std::move(items);
  return reply;
}

base::Task<ApiResult<Json>> file_charts(FileTargetBody body) {
  const auto services = file_services();
  auto reading = pptx_deck_read(services, body.file_path, body.preview_ref);
  auto deck = co_await std::move(reading);
  if (!deck) co_return std::unexpected(unknown_preview_ref_named(std::move(deck).error(), body.file_path, body.preview_ref));
  // Copied before `deck` is moved into the closure below, since `add_deck_file_keys` needs the
  // target after the scan.
  const PptxTarget target = deck->target;
  SessionFlags sessions = services->pptx.sessions();
  // The scan and the folder searches read files: on the blocking pool.
  auto build = [deck = std::move(*deck), sessions = std::move(sessions)] {
    return file_items(deck.package, deck.target, sessions);
  };
  auto building = app::hub_runtime().async().run_blocking(std::move(build));
  auto reply = co_await std::move(building);
  if (!reply) co_return reply;
  add_deck_file_keys(*reply, target, *services);
  co_return reply;
}

base::Task<Reply> file_charts_route(ApiCall call) {
  auto listing = mcp_file_charts(call.app, record_of<FileTargetBody>(call));
  co_return reply_of(co_await std::move(listing));
}

}  // namespace

// Absent, empty and whitespace-only text all count as not given.
bool is_blank(const std::optional<std::string>& text) { return !text || base::trim(*text).empty(); }

ApiFailure unknown_preview_ref_named(ApiFailure failure, const std::optional<std::string>& file_path,
                                     const std::optional<std::string>& preview_ref) {
  // The rewording applies only when preview_ref alone named the deck and the lookup failed with
  // this 404. It recognises that failure by the beginning of its message, so a change to that
  // wording would let the original text through.
  if (failure.status != 404 || failure.refused || !failure.message.starts_with("No presentation with id ") ||
      !is_blank(file_path) || is_blank(preview_ref)) {
    return failure;
  }
  return ApiFailure{404,
                    "unknown preview_ref \"" + base::escape_control_chars(base::trim(*preview_ref)) +
                        "\": Hub knows no presentation by it (a preview_ref names a deck that inspect_presentation, "
                        "list_charts or open_presentation_preview read in this Hub). Pass file_path, the deck's "
                        "absolute path, instead.",
                    true};
}

bool names_google_deck(const std::optional<std::string>& presentation_url,
                       const std::optional<std::string>& preview_ref) {
  // A filled presentation_url settles it whatever it contains; otherwise the prefix of preview_ref
  // decides. " gslides:abc" is a Google deck after the trim, while "abc" goes to the local side.
  if (!is_blank(presentation_url)) return true;
  return preview_ref && base::trim(*preview_ref).starts_with("gslides:");
}

base::Task<ApiResult<Json>> mcp_file_charts(platform::AppHandle app, FileTargetBody body) {
  if (names_google_deck(body.presentation_url, body.preview_ref)) {
    auto listing = deck_charts(std::move(app), std::move(body));
    co_return co_await std::move(listing);
  }
  auto listing = file_charts(std::move(body));
  co_return co_await std::move(listing);
}

void bind_file_charts_route(HandlerTable& table) { table["handle_mcp_file_charts"] = file_charts_route; }

}  // namespace pelnor::api::handlers
