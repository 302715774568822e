/*
 * Gets a token for one file and runs the grant prompts around it. google_access_token loops over
 * google_access_token_once, which tries the token cache, then asks the account service and turns
 * the reply into a token or a typed error. Grant errors go to google_grant_prompt, which records
 * the prompt and emits an event; a later token for the same file takes that record back and emits
 * the closing event. Cache and prompt records are keyed by file id, so separate calls for one file
 * share them.
 */
#include "google/google_access.h"

#include <chrono>

#include "account/hub_request.h"
#include "account/session.h"
#include "app/hub_runtime.h"
#include "base/json.h"
#include "base/text.h"
#include "google/google_tokens.h"

namespace pelnor::google {

using base::json::Json;

namespace {

constexpr std::string_view kAccessTokenPath = "/api/google/access-token";
constexpr auto kGrantWaitStep = std::chrono::seconds(2);
constexpr int kGrantWaitSeconds = 45;

GoogleResult<app::HttpResponse> send_token_request(const platform::AppHandle& app, const char* key,
                                                   std::string_view file_id) {
  app::HttpRequest request = BASE_TRY(hub_backend_request(app, "POST", kAccessTokenPath));
  request.body = base::json::write(Json{{key, std::string(file_id)}});
  request.headers.emplace_back("Content-Type", "application/json");
  return google_http_send(request);
}

// Swaps only the path part and keeps the query: "/drive-picker-google-origin?a=1" becomes
// "/drive-picker?a=1". An address without that path, question mark included, comes back unchanged.
std::string picker_address(std::string url) {
  constexpr std::string_view from = "/drive-picker-google-origin?";
  if (auto at = url.find(from); at != std::string::npos) url.replace(at, from.size(), "/drive-picker?");
  return url;
}

}  // namespace

GoogleResult<app::HttpRequest> hub_backend_request(const platform::AppHandle& app, std::string_view method,
                                                   std::string_view path) {
  auto session = account::session_current(app);
  if (!session) return std::unexpected(GoogleError::not_signed_in());
  const std::string base = account::hub_base_url();
  // The session token travels only over TLS or to this machine.
  if (!app::secure_or_loopback(base))
    return std::unexpected(GoogleError::network("the account service address must use https"));
  app::HttpRequest request;
  request.method = std::string(method);
  request.url = base + std::string(path);
  request.timeout = app::http_limits().shared_request;
  request.headers = account::hub_request_headers(session->token);
  return request;
}

// A reply with an error status such as 422 is still a success here; callers judge the status
// themselves.
GoogleResult<app::HttpResponse> google_http_send(const app::HttpRequest& request) {
  auto sent = app::shared_http_client().send(request);
  if (!sent) return std::unexpected(google_network_error(std::move(sent).error()));
  return std::move(*sent);
}

Json google_reply_json(const app::HttpResponse& response) {
  if (response.body.empty()) return nullptr;
  auto parsed = base::json::parse(response.body);
  return parsed ? std::move(*parsed) : Json(nullptr);
}

GoogleResult<std::string> google_access_token_once(const platform::AppHandle& app, std::string_view file_id) {
  if (auto cached = google_token_cache_fresh(file_id)) return std::move(*cached);

  const bool document = google_is_document_file(file_id);
  app::HttpResponse response = BASE_TRY(send_token_request(app, document ? "documentId" : "presentationId", file_id));
  // A service that does not know the file as a document is asked once more for a presentation.
  if (document && response.status == 422) response = BASE_TRY(send_token_request(app, "presentationId", file_id));

  const Json reply = google_reply_json(response);
  const auto status = static_cast<std::uint16_t>(response.status);
  // The status word in the body is judged before the HTTP code, so a 401 reply that says
  // reauth_required becomes that error and not NotSignedIn. The 401 test further down handles
  // replies without a known status word.
  if (reply.is_object()) {
    if (auto s = reply.find("status"); s != reply.end() && s->is_string()) {
      const std::string& value = s->get_ref<const std::string&>();
      if (value == "reauth_required")
        return std::unexpected(GoogleError::reauth_required(base::json::text_or_empty(reply, {"reauth_url"})));
      if (value == "needs_permission")
        return std::unexpected(
            GoogleError::needs_permission(picker_address(base::json::text_or_empty(reply, {"picker_url"}))));
      if (value == "authorized") {
        std::string token = base::json::text_or_empty(reply, {"access_token"});
        if (token.empty())
          return std::unexpected(GoogleError::api(status, "the backend authorized the file but sent no token"));
        // Stored before the event goes out, so a listener that asks for the file at once can be
        // served from the cache.
        google_token_cache_put(file_id, token);
        google_grant_granted_emit(app, file_id);
        return token;
      }
    }
  }
  if (response.status == 401) return std::unexpected(GoogleError::not_signed_in());
  if (reply.is_object()) {
    if (auto m = reply.find("message"); m != reply.end()) return std::unexpected(GoogleError::api(status, base::json::write(*m)));
  }
  return std::unexpected(GoogleError::api(status, "the backend refused a Google token"));
}

GoogleResult<std::string> google_access_token(const GoogleCall& call, std::string_view file_id) {
  const bool wait = call.grant_wait();
  base::Clock& clock = app::hub_runtime().clock();
  const base::SteadyTime start = clock.now();
  for (;;) {
    auto token = google_access_token_once(call.app, file_id);
    if (token) return token;
    const GoogleError::Kind kind = token.error().kind;
    // Only the two errors that the user can clear by granting access are prompted for and retried;
    // a network or API error ends the loop at once.
    if (kind != GoogleError::Kind::NeedsPermission && kind != GoogleError::Kind::ReauthRequired) return token;
    google_grant_prompt(call, file_id, token.error());
    // Whole seconds, rounded down, and tested before the sleep: with instant attempts, the one at
    // 44 s still sleeps and the one at 46 s gives up.
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(clock.now() - start).count();
    if (!wait || waited >= kGrantWaitSeconds) return token;
    // An unfinished sleep ends the wait with the last grant error.
    if (!app::hub_runtime().sleep(kGrantWaitStep)) return token;
  }
}

void google_grant_prompt(const GoogleCall& call, std::string_view file_id, const GoogleError& error) {
  if (call.grant_prompts_muted()) return;
  const GrantKind kind = error.kind == GoogleError::Kind::ReauthRequired ? GrantKind::connect : GrantKind::picker;
  // The wait loop comes here on each failed turn; when the record call returns false, neither the
  // event nor the raise is repeated.
  if (!google_grant_prompt_record(file_id, kind)) return;
  (void)call.app.emit_ordered("gslides-grant-needed", pending_grant_to_json({std::string(file_id), kind}));
  if (call.grant_wait()) control_panel_raise(call.app);
}

void google_grant_granted_emit(const platform::AppHandle& app, std::string_view file_id) {
  // Called for each newly fetched token, so the event must depend on a recorded prompt. Document
  // ids travel under "presentation_id" too.
  if (!google_grant_prompt_take(file_id)) return;
  (void)app.emit("gslides-grant-granted", Json{{"presentation_id", std::string(file_id)}});
}

}  // namespace pelnor::google
