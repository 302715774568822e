/*
 * Turns a deck reference into the JSON that pages show. The reference is first reduced to a
 * presentation id, which then drives both the cached fetch and the editor address; a failure at
 * either step returns before any JSON is built.
 */
#include "google/deck/gslides_deck_preview.h"

#include "base/json.h"
#include "google/deck/gslides_describe.h"
#include "google/google_file_ids.h"
#include "google/google_refs.h"
#include "google/gslides_deck_cache.h"

namespace pelnor::google::deck {

using base::json::Json;

base::Result<Json> gslides_preview_deck(const platform::AppHandle& app, std::string_view preview_ref) {
  const std::string id = BASE_TRY(gslides_presentation_id(preview_ref));
  auto deck = gslides_fetch_deck(GoogleCall{app}, id);
  // The fetch error is a pair, of which only the text is passed on.
  if (!deck) return base::fail(std::move(deck.error().second));
  Json slides = Json::array();
  for (const GslidesSlide& slide : deck->slides)
    slides.push_back(Json{{"signature", slide.signature}, {"slide_id", slide.object_id}});
  Json out = Json::object();
  out["title"] = deck->title;
  out["presentation_url"] = google_ref_url("gslides:" + id);
  // The key is present even without a revision, as null.
  out["revision_id"] = deck->revision_id ? Json(*deck->revision_id) : Json(nullptr);
  out["slide_size_px"] = gslides_page_size_px_json(*deck);
  out["slides"] = std::move(slides);
  return out;
}

}  // namespace pelnor::google::deck
