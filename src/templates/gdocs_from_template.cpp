/*
 * Creates Google Docs documents, either as a copy of a saved template or empty with a title.
 * Copying resolves the template, settles a name, has Drive make the copy and then records which
 * template it came from. Creating sends one POST to the Docs endpoint with a token obtained for
 * it. Both end in the same kind of reply and turn failures into a GoogleFailure.
 */
#include "templates/gdocs_from_template.h"

#include "app/http_client.h"
#include "base/log.h"
#include "base/text.h"
#include "google/gdocs_created_reply.h"
#include "google/google_access.h"
#include "google/google_endpoints.h"
#include "google/google_requests.h"
#include "google/google_send.h"
#include "google/google_tokens.h"
#include "templates/google_template_hooks.h"
#include "templates/template_lookup.h"
#include "templates/template_origins.h"
#include "templates/template_api_error.h"

namespace pelnor::templates {

using base::json::Json;
using google::GoogleError;
using google::GoogleFailure;

namespace {

std::unexpected<GoogleFailure> failure(int status, std::string message) {
  return std::unexpected(GoogleFailure{status, std::move(message)});
}

}  // namespace

std::expected<Json, GoogleFailure> gdocs_copy_template(const google::GoogleCall& call, std::string_view reference,
                                                       const std::optional<std::string>& title,
                                                       const std::optional<std::string>& project_hint) {
  auto resolved = doc_template_resolve(call.app, reference, project_hint);
  // A reference that can't be resolved is reported as 400, before any copy is requested.
  if (!resolved) return failure(400, std::move(resolved).error());
  const GoogleTemplate& t = *resolved;

  std::string name;
  // A blank title counts as none. The order is the given title, then the name the template's guide
  // suggests, then the template's own name; "  Q3 plan " becomes "Q3 plan" and the hook is not
  // asked.
  if (title && !base::trim(*title).empty()) {
    name = std::string(base::trim(*title));
  } else if (auto guided = google_template_hooks().template_guide_naming_apply(call.app, t.id)) {
    name = std::move(*guided);
  } else {
    name = t.name;
  }
  // Applied after the choice, so the limit holds for a guided or template name as well as for a
  // typed one.
  name = std::string(base::take_scalars(name, kCopyNameMaxChars));

  google::google_mark_document_file(t.file_id);
  auto copied = google::drive_copy_file(call, t.file_id, name);
  if (!copied) return std::unexpected(google_error_to_api_error(t.space, std::move(copied).error()));
  const std::string id = base::json::text_or_empty(*copied, {"presentationId"});
  if (!id.empty()) google::google_mark_document_file(id);
  // The title in Google's reply wins over the name that was sent, which serves only when the reply
  // has no text there.
  const std::string copy_title = base::json::find(*copied, {"title"}) != nullptr && (*copied)["title"].is_string()
                                     ? (*copied)["title"].get<std::string>()
                                     : name;
  // Stops before the origin is recorded, so no record is made under an empty id.
  if (id.empty()) return failure(502, "Google copied no document id");

  // Recorded before the tag is tried, so the link to the template does not depend on that request.
  // A failed tag is only logged: the document exists by now, and an error would hide it from the
  // caller.
  template_origin_record(call.app, "docs", id, t.id);
  if (auto tagged = google::drive_tag_template_copy(call, id, t.id); !tagged)
    base::logf("gdocs", "tag copy with template: {}", google::google_error_message(tagged.error()));

  Json reply = google::gdocs_created_document_reply(id, copy_title);
  reply["template"] = t.name;
  return reply;
}

std::expected<Json, GoogleFailure> gdocs_create_document(const platform::AppHandle& app, std::string_view title) {
  auto token = google::google_create_token(app);
  if (!token) return std::unexpected(google::google_error_response(std::move(token).error()));
  app::HttpRequest request;
  request.method = "POST";
  request.url = google::google_endpoints().docs_base();
  request.headers = {{"Authorization", "Bearer " + *token}, {"Content-Type", "application/json"}};
  request.body = base::json::write(Json{{"title", std::string(title)}});
  auto sent = google::google_http_send(request);
  if (!sent) return std::unexpected(google::google_error_response(std::move(sent).error()));
  // Read before the status is examined, because both outcomes need it: success for the id and
  // title, failure for the message.
  const Json body = google::google_reply_json(*sent);
  const int status = sent->status;
  if (status >= 200 && status <= 299) {
    const std::string id = base::json::text_or_empty(body, {"documentId"});
    if (!id.empty()) {
      google::google_mark_document_file(id);
      // Stored under the new id, so the token that created the document can be found for it again.
      google::google_token_cache_put(id, *token);
    }
    // A success status without an id is still a failure, as the reply can't be built without one.
    if (id.empty()) return failure(502, "Google created no document id");
    const Json* named = base::json::find(body, {"title"});
    return google::gdocs_created_document_reply(
        id, named != nullptr && named->is_string() ? named->get<std::string>() : std::string(title));
  }
  // Too many requests gets the quota error and the text in the body is not used. Any other status
  // keeps its number and Google's message, so a 403 stays a 403.
  if (status == 429) return std::unexpected(google::google_error_response(GoogleError::quota()));
  return std::unexpected(google::google_error_response(
      GoogleError::api(static_cast<std::uint16_t>(status), google::google_json_text(body, "/error/message"))));
}

}  // namespace pelnor::templates
