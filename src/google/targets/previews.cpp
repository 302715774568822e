#include "google/targets/previews.h"

#include <string>

#include "base/json.h"
#include "google/google_file_ids.h"
#include "google/google_refs.h"
#include "google/gslides_chart_ref.h"
#include "google/gslides_deck_cache.h"
#include "slides/document_preview.h"

namespace pelnor::google::targets {

using base::json::Json;

std::expected<Json, GoogleFailure> gslides_preview_open(const GoogleCall& call, std::string_view reference,
                                                        std::optional<std::uint32_t> slide,
                                                        projects::PresentationsState& state) {
  auto id = gslides_presentation_id(reference);
  if (!id) return std::unexpected(GoogleFailure{400, std::move(id).error()});
  auto deck = gslides_fetch_deck(call, *id);
  if (!deck) return std::unexpected(std::move(deck).error());
  auto reused = slides::presentation_preview_show(call.app, *id, deck->title, slide, false, true, state);
  if (!reused) return std::unexpected(GoogleFailure{500, std::move(reused).error()});
  const std::string preview_ref = std::string(kGSlidesRefPrefix) + *id;
  return Json{{"preview_ref", preview_ref},
              {"presentation_url", google_ref_url(preview_ref)},
              {"title", deck->title},
              {"slides", deck->slides.size()},
              {"reused", *reused}};
}

std::expected<Json, GoogleFailure> gslides_record_created(const Json& presentation, std::string_view fallback_title) {
  const auto member = [&](const char* key) -> const Json* {
    if (!presentation.is_object()) return nullptr;
    auto it = presentation.find(key);
    return it == presentation.end() ? nullptr : &*it;
  };
  const Json* id = member("presentationId");
  // An empty id names no deck: nothing could be opened or attached with it.
  if (id == nullptr || !id->is_string() || id->get_ref<const std::string&>().empty())
    return std::unexpected(GoogleFailure{502, "Google created no presentation id"});
  const Json* title = member("title");
  const Json* slides = member("slides");
  const std::string preview_ref = std::string(kGSlidesRefPrefix) + id->get<std::string>();
  return Json{{"presentation_url", google_ref_url(preview_ref)},
              {"preview_ref", preview_ref},
              {"title", title != nullptr && title->is_string() ? title->get<std::string>() : std::string(fallback_title)},
              {"slides", slides != nullptr && slides->is_array() ? slides->size() : 0}};
}

}  // namespace pelnor::google::targets
