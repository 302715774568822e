/*
 * Makes the Slides, Docs and Drive calls, each building its address from the current endpoints and
 * an escaped id. Reads and batch updates go through google_api_send, which hands back JSON.
 * Copying and tagging a file use send_once and judge the HTTP status themselves; the copy also
 * needs the token it was sent with. A token not tied to a file comes from the account service,
 * where the reply's own status text is read before the HTTP status.
 */
#include "google/google_requests.h"

#include "base/json.h"
#include "google/google_endpoints.h"
#include "google/google_pictures.h"
#include "google/google_send.h"
#include "google/google_tokens.h"

namespace pelnor::google {

using base::json::Json;

namespace {

// A Slides field mask: parentheses pick fields inside an object, so the reply holds just these
// parts of the deck. They must balance across the joined literals.
constexpr std::string_view kBrandFields =
    "title,pageSize,masters(objectId,pageProperties(colorScheme,pageBackgroundFill),"
    "pageElements(objectId,size,transform,image(contentUrl),shape(shapeType,placeholder(type),"
    "shapeProperties(shapeBackgroundFill(solidFill(color))),text(textElements(textRun(content,style(fontFamily,"
    "fontSize,bold,foregroundColor))))))"
    ")";

// rest is appended as it stands, so callers must escape any id inside it; it starts with its own
// separator, such as "/", "?" or ":".
std::string slides_url(std::string_view id, std::string_view rest = {}) {
  return google_endpoints().slides_base() + "/" + google_path_segment(id) + std::string(rest);
}

struct SentOnce {
  app::HttpResponse response;
  std::string token;  // the token it carried
};

// A request sent once with the file's token on the shared client.
GoogleResult<SentOnce> send_once(const GoogleCall& call, std::string_view file_id, std::string method,
                                          std::string url, const Json& body) {
  // Fetched before the request is built: if no token is granted, nothing is sent and that error is
  // returned.
  const std::string token = BASE_TRY(google_access_token(call, file_id));
  app::HttpRequest request;
  request.method = std::move(method);
  request.url = std::move(url);
  request.timeout = app::http_limits().shared_request;
  request.headers = {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}};
  request.body = base::json::write(body);
  app::HttpResponse response = BASE_TRY(google_http_send(request));
  return SentOnce{std::move(response), token};
}

}  // namespace

GoogleResult<Json> gslides_get_presentation(const GoogleCall& call, std::string_view presentation_id) {
  return google_api_send(call, presentation_id, "GET", slides_url(presentation_id));
}

GoogleResult<std::pair<std::string, std::string>> gslides_get_revision_and_slides(const GoogleCall& call,
                                                                                  std::string_view presentation_id) {
  const Json reply = BASE_TRY(google_api_send(call, presentation_id, "GET",
                                              slides_url(presentation_id, "?fields=revisionId,slides(objectId)")));
  std::string revision = base::json::text_or_empty(reply, {"revisionId"});
  const Json* slides = reply.is_object() && reply.contains("slides") ? &reply["slides"] : nullptr;
  // The order matters: the pointer, type and emptiness tests must pass before element 0 is read. A
  // deck without a first slide id is an error, so on success the id is never empty; the revision
  // may be.
  if (slides == nullptr || !slides->is_array() || slides->empty() ||
      base::json::text_or_empty((*slides)[0], {"objectId"}).empty())
    return std::unexpected(GoogleError::not_found("slides in this deck"));
  return std::pair{std::move(revision), base::json::text_or_empty((*slides)[0], {"objectId"})};
}

GoogleResult<Json> gslides_get_brand_fields(const GoogleCall& call, std::string_view presentation_id) {
  return google_api_send(call, presentation_id, "GET",
                         slides_url(presentation_id, "?fields=" + std::string(kBrandFields)));
}

GoogleResult<Json> gslides_page_thumbnail(const GoogleCall& call, std::string_view presentation_id,
                                          std::string_view page_id, bool large) {
  // The page id is escaped here because slides_url escapes the presentation id alone.
  const std::string rest = "/pages/" + google_path_segment(page_id) +
                           "/thumbnail?thumbnailProperties.mimeType=PNG&thumbnailProperties.thumbnailSize=" +
                           (large ? "LARGE" : "MEDIUM");
  return google_api_send(call, presentation_id, "GET", slides_url(presentation_id, rest));
}

GoogleResult<Json> gslides_batch_update(const GoogleCall& call, std::string_view presentation_id,
                                        const Json& requests, const std::optional<std::string>& required_revision_id) {
  Json body = Json::object();
  // Anything but an array is replaced by an empty list.
  body["requests"] = requests.is_array() ? requests : Json::array();
  // With this set, Slides refuses the whole batch if the deck has moved past that revision;
  // without it the batch applies to the deck as it is.
  if (required_revision_id) body["writeControl"] = Json{{"requiredRevisionId", *required_revision_id}};
  return google_api_send(call, presentation_id, "POST", slides_url(presentation_id, ":batchUpdate"), body);
}

GoogleResult<Json> gdocs_get_document_meta(const GoogleCall& call, std::string_view document_id) {
  // Marked before sending, so the mark is already in place when google_api_send runs;
  // gdocs_thumbnail_link keeps the same order.
  google_mark_document_file(document_id);
  return google_api_send(call, document_id, "GET",
                         google_endpoints().docs_base() + "/" + google_path_segment(document_id) +
                             "?fields=documentId,title,revisionId");
}

std::string thumbnail_link_at_800(std::string_view link) {
  // The last "=s" is taken as the size suffix, and only digits may follow: "pic=s220" becomes
  // "pic=s800", while "pic=s220-c" is returned unchanged. A bare "=s" at the end also becomes
  // "=s800", since the loop finds nothing to reject.
  const std::size_t at = link.rfind("=s");
  if (at == std::string_view::npos) return std::string(link);
  for (char c : link.substr(at + 2)) {
    if (c < '0' || c > '9') return std::string(link);
  }
  return std::string(link.substr(0, at)) + "=s800";
}

GoogleResult<std::vector<std::uint8_t>> gdocs_thumbnail_link(const GoogleCall& call, std::string_view document_id) {
  google_mark_document_file(document_id);
  const Json reply = BASE_TRY(google_api_send(call, document_id, "GET",
                                              google_endpoints().drive_base() + "/" +
                                                  google_path_segment(document_id) +
                                                  "?fields=thumbnailLink&supportsAllDrives=true"));
  if (!reply.is_object() || !reply.contains("thumbnailLink") || !reply["thumbnailLink"].is_string())
    return std::unexpected(GoogleError::not_found("thumbnail for this document yet"));
  return google_fetch_image_bytes(call, document_id, thumbnail_link_at_800(reply["thumbnailLink"].get<std::string>()));
}

GoogleResult<Json> drive_copy_file(const GoogleCall& call, std::string_view source_id, std::string_view name) {
  const std::string url = google_endpoints().drive_base() + "/" + google_path_segment(source_id) +
                          "/copy?supportsAllDrives=true&fields=id,name";
  // Sent once, because a repeated copy could leave a second file in Drive. The token is the one
  // for the source file.
  SentOnce sent = BASE_TRY(send_once(call, source_id, "POST", url, Json{{"name", std::string(name)}}));
  const app::HttpResponse& response = sent.response;
  const Json reply = google_reply_json(response);
  const auto status = static_cast<std::uint16_t>(response.status);
  if (response.status < 200 || response.status > 299) {
    // A single 429 is enough for the quota error here.
    if (response.status == 429) return std::unexpected(GoogleError::quota());
    return std::unexpected(GoogleError::api(status, google_json_text(reply, "/error/message")));
  }
  const std::string id = base::json::text_or_empty(reply, {"id"});
  // A success without an id is still an error, since neither the cache entry nor the result could
  // name the new file.
  if (id.empty()) return std::unexpected(GoogleError::api(status, "Google copied no presentation id"));
  // The token that made the copy is filed under the new id, so the cache has an entry for the copy
  // from the start.
  google_token_cache_put(id, std::move(sent.token));
  // Drive's name wins; the requested one is used if the reply has none.
  const std::string title = reply.is_object() && reply.contains("name") && reply["name"].is_string()
                                ? reply["name"].get<std::string>()
                                : std::string(name);
  return Json{{"presentationId", id}, {"title", title}};
}

GoogleResult<void> drive_tag_template_copy(const GoogleCall& call, std::string_view file_id,
                                           std::string_view template_id) {
  const std::string url =
      google_endpoints().drive_base() + "/" + google_path_segment(file_id) + "?supportsAllDrives=true&fields=id";
  // A Drive app property is visible only to the application that set it, so the tag does not show
  // up as part of the deck.
  const Json body{{"appProperties", Json{{"halvestromTemplate", std::string(template_id)}}}};
  const app::HttpResponse response = BASE_TRY(send_once(call, file_id, "PATCH", url, body)).response;
  // The reply body is not read; any 2xx counts as done.
  if (response.status >= 200 && response.status <= 299) return {};
  return std::unexpected(
      GoogleError::api(static_cast<std::uint16_t>(response.status), "tagging the copy with its template"));
}

GoogleResult<std::string> google_create_token(const platform::AppHandle& app) {
  const app::HttpRequest request = BASE_TRY(hub_backend_request(app, "POST", "/api/google/create-token"));
  const app::HttpResponse response = BASE_TRY(google_http_send(request));
  const Json reply = google_reply_json(response);
  const std::string status = base::json::text_or_empty(reply, {"status"});
  // The body's status text decides first: "authorized" with an access token succeeds, and
  // "reauth_required" yields the reconnect address even if the HTTP status is 401.
  if (status == "authorized") {
    std::string token = base::json::text_or_empty(reply, {"access_token"});
    if (token.empty())
      return std::unexpected(
          GoogleError::api(static_cast<std::uint16_t>(response.status), "the backend sent no Google token"));
    return token;
  }
  if (status == "reauth_required")
    return std::unexpected(GoogleError::reauth_required(base::json::text_or_empty(reply, {"reauth_url"})));
  if (response.status == 401) return std::unexpected(GoogleError::not_signed_in());
  if (response.status == 404)
    return std::unexpected(GoogleError::backend(
        "this Halvestrom server does not offer /api/google/create-token yet (404). Creating decks needs a backend "
        "update."));
  return std::unexpected(GoogleError::backend("HTTP " + std::to_string(response.status) + " from /api/google/create-token"));
}

}  // namespace pelnor::google
