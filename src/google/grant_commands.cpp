#include "google/grant_commands.h"

#include "account/outside_links.h"
#include "base/json.h"
#include "google/google_access.h"
#include "google/google_endpoints.h"
#include "google/google_file_ids.h"
#include "google/google_refs.h"
#include "google/google_requests.h"
#include "google/google_send.h"
#include "google/google_tokens.h"

namespace pelnor::google {

using base::json::Json;

namespace {

std::unexpected<std::string> failure(const GoogleError& error) { return base::fail(google_error_message(error)); }

// One GET of the document's HTML export, with no retry and no token eviction.
GoogleResult<std::string> gdocs_export_html(std::string_view document_id, const std::string& token) {
  app::HttpRequest request;
  request.url = google_endpoints().drive_base() + "/" + google_path_segment(document_id) + "/export?mimeType=text/html";
  request.timeout = app::http_limits().shared_request;
  request.headers.emplace_back("Authorization", "Bearer " + token);
  const app::HttpResponse response = BASE_TRY(google_http_send(request));
  if (response.status >= 200 && response.status <= 299) return response.body;
  if (response.status == 429) return std::unexpected(GoogleError::quota());
  return std::unexpected(GoogleError::api(static_cast<std::uint16_t>(response.status),
                                          google_json_text(google_reply_json(response), "/error/message")));
}

}  // namespace

bool gslides_check_grant(const platform::AppHandle& app, std::string_view presentation_id) {
  return google_access_token_once(app, presentation_id).has_value();
}

base::Result<bool> gslides_open_grant_page(const platform::AppHandle& app, std::string_view presentation_id) {
  auto token = google_access_token_once(app, presentation_id);
  if (token) return true;
  const GoogleError& error = token.error();
  if (error.kind != GoogleError::Kind::NeedsPermission && error.kind != GoogleError::Kind::ReauthRequired)
    return failure(error);
  BASE_TRY_VOID(account::open_url_in_browser(error.url));
  return false;
}

base::Result<std::string> gdocs_preview_html(const platform::AppHandle& app, std::string_view preview_ref) {
  const std::string id = BASE_TRY(gdocs_document_id(preview_ref));
  google_mark_document_file(id);
  auto token = google_access_token(GoogleCall{app}, id);
  if (!token) return failure(token.error());
  auto html = gdocs_export_html(id, *token);
  if (!html) return failure(html.error());
  return std::move(*html);
}

base::Result<Json> gdocs_preview_doc(const platform::AppHandle& app, std::string_view preview_ref) {
  const std::string id = BASE_TRY(gdocs_document_id(preview_ref));
  auto meta = gdocs_get_document_meta(GoogleCall{app}, id);
  if (!meta) return failure(meta.error());
  Json out = Json::object();
  out["title"] = meta->is_object() && meta->contains("title") && (*meta)["title"].is_string() ? (*meta)["title"]
                                                                                             : Json("");
  out["document_url"] = google_ref_url("gdocs:" + id);
  out["revision_id"] = meta->is_object() && meta->contains("revisionId") ? (*meta)["revisionId"] : Json(nullptr);
  return out;
}

}  // namespace pelnor::google
