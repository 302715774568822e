#include "google/targets/create.h"

#include <utility>

#include "account/hub_request.h"
#include "base/json.h"
#include "base/log.h"
#include "base/text.h"
#include "google/google_endpoints.h"
#include "google/google_refs.h"
#include "google/google_requests.h"
#include "google/google_send.h"
#include "google/google_tokens.h"
#include "google/gslides_chart_ref.h"
#include "google/targets/previews.h"
#include "templates/guide_naming.h"
#include "templates/template_api_error.h"
#include "templates/template_lookup.h"
#include "templates/template_origins.h"

namespace pelnor::google::targets {

using base::json::Json;

namespace {

std::string copy_name(const platform::AppHandle& app, const templates::GoogleTemplate& slide_template,
                      const std::optional<std::string>& title) {
  std::string name;
  if (title && !base::trim(*title).empty()) {
    name = std::string(base::trim(*title));
  } else if (auto proposed = templates::template_guide_naming_apply(app, slide_template.id)) {
    name = std::move(*proposed);
  } else {
    name = slide_template.name;
  }
  return std::string(base::take_scalars(name, kCopyNameMaxChars));
}

void record_edition(const platform::AppHandle& app, const templates::GoogleTemplate& slide_template,
                    std::string_view presentation_id, std::string_view name) {
  if (!slide_template.space || slide_template.space->type != "project") return;
  const std::string path = "/api/projects/" + base::percent_encode(slide_template.space->id) + "/template-editions";
  std::string deck_url(kGoogleEditorOrigin);
  deck_url.append("/presentation/d/").append(presentation_id).append("/edit");
  const Json edition{{"template_id", slide_template.id},
                     {"guide_version", slide_template.guide_version},
                     {"deck_url", std::move(deck_url)},
                     {"title", std::string(name)}};
  if (auto sent = account::hub_call(app, "POST", path, edition); !sent)
    base::log("template-guides", "could not record the edition for the project: " + sent.error());
}

}  // namespace

std::expected<Json, GoogleFailure> gslides_create_presentation(const GoogleCall& call, std::string_view title) {
  auto token = google_create_token(call.app);
  if (!token) return std::unexpected(google_error_response(std::move(token).error()));

  app::HttpRequest request;
  request.method = "POST";
  request.url = google_endpoints().slides_base();
  request.timeout = app::http_limits().shared_request;
  request.headers = {{"Authorization", "Bearer " + *token}, {"Content-Type", "application/json"}};
  request.body = base::json::write(Json{{"title", std::string(title)}});
  auto response = google_http_send(request);
  if (!response) return std::unexpected(google_error_response(std::move(response).error()));

  const Json reply = google_reply_json(*response);
  if (response->status < 200 || response->status > 299) {
    GoogleError error = response->status == 429
                            ? GoogleError::quota()
                            : GoogleError::api(static_cast<std::uint16_t>(response->status),
                                               google_json_text(reply, "/error/message"));
    return std::unexpected(google_error_response(std::move(error)));
  }
  Json created = BASE_TRY(gslides_record_created(reply, title));
  // The new deck's first calls need no token request of their own.
  google_token_cache_put(reply["presentationId"].get<std::string>(), std::move(*token));
  return created;
}

std::expected<Json, GoogleFailure> gslides_copy_template(const GoogleCall& call, std::string_view template_ref,
                                                         std::optional<std::string> hint,
                                                         std::optional<std::string> title) {
  auto found = templates::slide_template_resolve(call.app, template_ref, hint);
  if (!found) return std::unexpected(GoogleFailure{400, std::move(found).error()});
  const templates::GoogleTemplate& slide_template = *found;
  const std::string name = copy_name(call.app, slide_template, title);

  auto copy = drive_copy_file(call, slide_template.file_id, name);
  if (!copy) return std::unexpected(templates::google_error_to_api_error(slide_template.space, std::move(copy).error()));
  Json reply = BASE_TRY(gslides_record_created(*copy, name));

  const Json& preview_ref = reply["preview_ref"];
  if (preview_ref.is_string() && preview_ref.get_ref<const std::string&>().starts_with(kGSlidesRefPrefix)) {
    const std::string id = preview_ref.get<std::string>().substr(kGSlidesRefPrefix.size());
    templates::template_origin_record(call.app, "slides", id, slide_template.id);
    record_edition(call.app, slide_template, id, name);
    if (auto tagged = drive_tag_template_copy(call, id, slide_template.id); !tagged)
      base::log("gslides", "tag copy with template: " + google_error_message(tagged.error()));
    if (auto deck = gslides_get_presentation(call, id)) {
      const Json* slides = deck->is_object() && deck->contains("slides") ? &(*deck)["slides"] : nullptr;
      reply["slides"] = slides != nullptr && slides->is_array() ? slides->size() : 0;
      if (deck->is_object() && deck->contains("title") && (*deck)["title"].is_string()) reply["title"] = (*deck)["title"];
    }
  }
  reply["template"] = slide_template.name;
  return reply;
}

}  // namespace pelnor::google::targets
