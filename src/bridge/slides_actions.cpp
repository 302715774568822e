/*
 * Sends a chart window to the active Slides tab through the browser extension, and opens a
 * presentation by address or id. The first path is a coroutine that checks connection, profile and
 * tab in that order, then sends one request and waits for its reply. The second is synchronous,
 * uses no bridge state and builds an address only when none was given.
 */
#include "bridge/slides_actions.h"

#include "account/outside_links.h"
#include "base/crypto.h"
#include "base/text.h"
#include "bridge/bridge_rpc.h"
#include "bridge/live_lists.h"
#include "bridge/payloads.h"
#include "google/google_refs.h"

namespace pelnor::bridge {

using base::json::Json;

// Both parameters are taken by value because the coroutine suspends at co_await; references to the
// caller's objects could dangle by the time it resumes.
base::Task<base::Result<std::string>> send_chart_to_slides(std::shared_ptr<windows::BridgeState> state,
                                                           std::string window_label) {
  if (!state->extension_connected.load()) co_return std::unexpected(std::string("Chrome extension is not connected"));
  auto bridge_id = single_bridge_id(*state);
  if (!bridge_id) co_return std::unexpected(std::move(bridge_id).error());
  const auto tab = active_slides_tab(*state);
  if (!tab) co_return std::unexpected(std::string("No active Google Slides tab reported by the extension"));
  const std::string request_id = base::uuid_v4();
  // slideId is sent as null when the tab has none, so the key is present either way.
  Json payload{{"windowLabel", window_label},
               {"presentationId", tab->tab.presentation_id},
               {"slideId", tab->tab.slide_id ? Json(*tab->tab.slide_id) : Json(nullptr)},
               {"tabId", tab->tab.tab_id}};
  Json message = bridge_request_message("open_chart", request_id, std::move(payload));
  auto reply = co_await browser_bridge_rpc(request_id, std::move(message), state, *bridge_id, kBridgeCreateTimeoutMs);
  if (!reply) co_return std::unexpected(std::move(reply).error());
  co_return send_to_slides_reply_json(SendToSlidesReply{reply->ok, reply->error, reply->object_id});
}

base::Status focus_slides_presentation(std::string_view url, std::string_view presentation_id) {
  const std::string_view id = base::trim(presentation_id);
  if (base::trim(url).empty() && id.empty()) return base::fail("That Slides presentation has no address.");
  // The id lands in one path segment of the address and cannot leave it.
  std::string target(url);
  // An address made only of spaces counts as none. With the url " " and the id " a/b ", the id is
  // trimmed and encoded, so the path becomes /presentation/d/a%2Fb/edit.
  if (base::trim(url).empty()) {
    target = google::kGoogleEditorOrigin;
    target += "/presentation/d/";
    target += base::percent_encode(id);
    target += "/edit";
  }
  // The address comes from the extension: only web addresses are opened.
  if (auto opened = account::hub_open_external_url(target); !opened) {
    return base::fail("Could not open that presentation: " + opened.error());
  }
  return {};
}

}  // namespace pelnor::bridge
