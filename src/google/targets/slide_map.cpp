#include "google/targets/slide_map.h"

#include <algorithm>

#include "base/json.h"
#include "base/text.h"
#include "google/google_file_ids.h"
#include "google/gslides_deck_cache.h"
#include "google/targets/slide_summary.h"
#include "google/targets/thumbnails.h"

namespace pelnor::google::targets {

using base::json::Json;

namespace {

bool has_slide(const GslidesDeck& deck, std::string_view slide_id) {
  return std::ranges::find(deck.slides, slide_id, &GslidesSlide::object_id) != deck.slides.end();
}

}  // namespace

std::expected<Json, GoogleFailure> gslides_deck_slide_map(const GoogleCall& call, std::string_view reference) {
  auto id = gslides_presentation_id(reference);
  if (!id) return std::unexpected(GoogleFailure{400, std::move(id.error())});
  auto deck = gslides_fetch_deck(call, *id);
  if (!deck) return std::unexpected(std::move(deck.error()));
  Json slides = Json::array();
  for (const GslidesSlide& slide : deck->slides) slides.push_back(gslides_slide_summary(*deck, slide));
  return Json{{"presentation_id", *id}, {"title", deck->title}, {"slides", std::move(slides)}};
}

std::expected<std::string, GoogleFailure> gslides_template_thumbnail(const GoogleCall& call, std::string_view reference,
                                                                     std::string_view slide_id) {
  auto id = gslides_presentation_id(reference);
  if (!id) return std::unexpected(GoogleFailure{400, std::move(id.error())});
  std::optional<GslidesDeck> deck = gslides_cached_deck(*id);
  if (!deck || !has_slide(*deck, slide_id)) {
    auto fetched = gslides_fetch_deck(call, *id);
    if (!fetched) return std::unexpected(std::move(fetched.error()));
    deck = std::move(*fetched);
  }
  if (!has_slide(*deck, slide_id))
    return std::unexpected(GoogleFailure{404, "the presentation has no slide " + std::string(slide_id) + "."});
  auto path = gslides_thumbnail_png(call, *id, *deck, slide_id);
  if (!path) return std::unexpected(google_error_response(std::move(path.error())));
  // Paths on this system are bytes; the page reads them as UTF-8 text.
  const std::string text = path->string();
  if (!base::is_valid_utf8(text)) return std::unexpected(GoogleFailure{500, "the thumbnail path is not valid UTF-8"});
  return text;
}

}  // namespace pelnor::google::targets
